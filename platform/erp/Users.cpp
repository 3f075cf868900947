#include "erp/Users.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "db/Session.h"
#include "db/TDatabase.h"
#include "db/oracle/PlsqlLexer.h"
#include "erp/EndpointPasswords.h"
#include "erp/OracleSession.h"
#include "erp/Packages.h"
#include "erp/Query.h"
#include "forms/core/Folders.h"

namespace erp {

namespace {

constexpr int kDefaultIterations = 600000;

// The PBKDF2 iteration count new hashes get: KOLBRITE_PASSWORD_ITERATIONS when it holds a
// positive number (test runs lower it), else 600,000.
int Iterations() {
  if (const char* env = std::getenv("KOLBRITE_PASSWORD_ITERATIONS"); env && *env) {
    char* end = nullptr;
    long n = std::strtol(env, &end, 10);
    if (*end == '\0' && n > 0 && n <= 100000000) return static_cast<int>(n);
  }
  return kDefaultIterations;
}

// The iteration count of a stored hash (0 when it is not one of ours).
int StoredIterations(const std::string& stored) {
  size_t a = stored.find('$');
  if (a == std::string::npos || stored.compare(0, a, "pbkdf2-sha256") != 0) return 0;
  return std::atoi(stored.c_str() + a + 1);
}

std::string Hex(const unsigned char* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += d[p[i] >> 4];
    out += d[p[i] & 15];
  }
  return out;
}

// The password cryptography module beside this library (crypto/PasswordCrypto.cpp), loaded on
// first use.
struct CryptoModule {
  int (*pbkdf2)(const char*, int, const unsigned char*, int, int, unsigned char*) = nullptr;
  int (*randomBytes)(unsigned char*, int) = nullptr;
  int (*compare)(const void*, const void*, size_t) = nullptr;
};

const CryptoModule& Crypto() {
  static CryptoModule m;
  static std::once_flag once;
  std::call_once(once, [] {
    void* h =
        forms::OpenModuleBeside(reinterpret_cast<const void*>(&HashPassword), "libkb_password_crypto.so");
    if (!h) return;
    m.pbkdf2 = reinterpret_cast<int (*)(const char*, int, const unsigned char*, int, int, unsigned char*)>(
        dlsym(h, "kb_pbkdf2_sha256"));
    m.randomBytes = reinterpret_cast<int (*)(unsigned char*, int)>(dlsym(h, "kb_random_bytes"));
    m.compare =
        reinterpret_cast<int (*)(const void*, const void*, size_t)>(dlsym(h, "kb_constant_time_compare"));
  });
  if (!m.pbkdf2 || !m.randomBytes || !m.compare)
    throw db::EDatabaseError(
        "ORA-00600: internal error: the password module libkb_password_crypto.so is missing");
  return m;
}

std::string Derive(const std::string& password, const std::string& salt, int iterations) {
  unsigned char key[32];
  Crypto().pbkdf2(password.data(), static_cast<int>(password.size()),
                  reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                  iterations, key);
  return Hex(key, sizeof key);
}

std::string RandomHex(size_t bytes) {
  std::string buf(bytes, '\0');
  if (Crypto().randomBytes(reinterpret_cast<unsigned char*>(buf.data()), static_cast<int>(bytes)) != 1)
    throw db::EDatabaseError("ORA-00600: internal error: no random bytes");
  return Hex(reinterpret_cast<const unsigned char*>(buf.data()), bytes);
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

const char* const kRoleState = "KB.ENABLED_ROLE";

}  // namespace

std::string HashPassword(const std::string& password) {
  std::string salt = RandomHex(16);
  int iterations = Iterations();
  return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + salt + "$" +
         Derive(password, salt, iterations);
}

bool VerifyPassword(const std::string& password, const std::string& stored) {
  size_t a = stored.find('$'), b = stored.find('$', a + 1), c = stored.find('$', b + 1);
  if (a == std::string::npos || b == std::string::npos || c == std::string::npos) return false;
  if (stored.compare(0, a, "pbkdf2-sha256") != 0) return false;
  int iterations = std::atoi(stored.c_str() + a + 1);
  if (iterations <= 0) return false;
  std::string expected = stored.substr(c + 1);
  std::string got = Derive(password, stored.substr(b + 1, c - b - 1), iterations);
  return got.size() == expected.size() && Crypto().compare(got.data(), expected.data(), got.size()) == 0;
}

std::unique_ptr<db::Session> OpenSession(const std::string& path, const std::string& user) {
  RegisterPackages();
  auto s = db::Session::Open(path, MakeOracleDialect(), Upper(user));
  // A file of an earlier version may still hold endpoint passwords in clear: they move to their
  // setting file now, and whoever opened the file is told.
  if (!path.empty() && path != ":memory:" && path.rfind("file:", 0) != 0) {
    try {
      for (const std::string& notice : MoveStoredEndpointPasswords(*s))
        std::fprintf(stderr, "kolbrite: %s\n", notice.c_str());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "kolbrite: the database's stored endpoint passwords could not be checked: %s\n",
                   e.what());
    }
  }
  return s;
}

std::unique_ptr<db::Session> Logon(const std::string& path, const std::string& user,
                                   const std::string& password) {
  auto s = OpenSession(path, user);
  db::Variant stored =
      QueryValue(*s, "SELECT PASSWORD_HASH FROM KB_USERS WHERE USERNAME = :u", {{"u", Upper(user)}});
  if (stored.IsNull() || !VerifyPassword(password, stored.AsString()))
    throw db::EDatabaseError("ORA-01017: invalid username/password; logon denied");
  // A hash made with fewer iterations than are configured now is made again from the password
  // just proved. The logon does not depend on it: a busy database leaves it for the next one,
  // at once (a station's start never waits for another's writes).
  if (StoredIterations(stored.AsString()) < Iterations()) {
    struct RestoreWait {
      db::Session& s;
      int ms;
      ~RestoreWait() { s.SetBusyTimeout(ms); }
    } restore{*s, s->BusyTimeout()};
    s->SetBusyTimeout(0);
    try {
      std::lock_guard<std::recursive_mutex> lock(s->Mutex());
      if (!s->InTransaction())
        s->Execute("UPDATE KB_USERS SET PASSWORD_HASH = :h WHERE USERNAME = :u AND PASSWORD_HASH = :old",
                   {{"h", HashPassword(password)}, {"u", Upper(user)}, {"old", stored.AsString()}});
    } catch (const db::EDatabaseError&) {
    }
  }
  return s;
}

void InstallSessionFactory() {
  db::TDatabase::SetSessionFactory([](const db::TDatabase& d) {
    return Logon(d.Params.Values("SERVER NAME"), d.Params.Values("USER NAME"), d.Params.Values("PASSWORD"));
  });
}

void CreateUser(db::Session& s, const std::string& user, const std::string& password) {
  std::lock_guard<std::recursive_mutex> lock(s.Mutex());
  std::string name = Upper(user);
  std::string hash = HashPassword(password);
  if (s.Execute("UPDATE KB_USERS SET PASSWORD_HASH = :h WHERE USERNAME = :u", {{"h", hash}, {"u", name}}) ==
      0)
    s.Execute(
        "INSERT INTO KB_USERS (USERNAME, USER_ID, PASSWORD_HASH, CREATED) "
        "SELECT :u, NVL(MAX(USER_ID), 100) + 1, :h, SYSDATE FROM KB_USERS",
        {{"h", hash}, {"u", name}});
}

bool CheckPassword(db::Session& s, const std::string& user, const std::string& password) {
  db::Variant stored =
      QueryValue(s, "SELECT PASSWORD_HASH FROM KB_USERS WHERE USERNAME = :u", {{"u", Upper(user)}});
  return !stored.IsNull() && VerifyPassword(password, stored.AsString());
}

void SetRolePassword(db::Session& s, const std::string& role, const std::string& password) {
  std::lock_guard<std::recursive_mutex> lock(s.Mutex());
  std::string name = Upper(role);
  std::string hash = HashPassword(password);
  if (s.Execute("UPDATE KB_ROLES SET PASSWORD_HASH = :h WHERE ROLE = :r", {{"h", hash}, {"r", name}}) == 0)
    s.Execute("INSERT INTO KB_ROLES (ROLE, PASSWORD_HASH) VALUES (:r, :h)", {{"h", hash}, {"r", name}});
}

std::string EnabledRole(const db::Session& s) {
  db::Variant v = s.State(kRoleState);
  return v.IsNull() ? std::string() : v.AsString();
}

void SetRole(db::Session& s, const std::string& command) {
  auto t = db::plsql::Tokenize(command);
  if (t[0].Is("NONE") && t[1].type == db::plsql::TokType::End) {
    s.SetState(kRoleState, db::Variant());
    return;
  }
  if (t[0].type != db::plsql::TokType::Ident && t[0].type != db::plsql::TokType::QuotedIdent)
    throw db::EDatabaseError("ORA-00990: missing or invalid privilege");
  std::string role = t[0].upper;
  std::string password;
  bool identified = false;
  if (t[1].Is("IDENTIFIED") && t[2].Is("BY") && t[3].type != db::plsql::TokType::End) {
    // The password is one name: in double quotes (any text but a double quote), or without them
    // a letter followed by letters, digits, "_", "$" and "#", as Oracle reads it.
    identified = true;
    password = command.substr(t[3].pos);
    size_t e = password.find_last_not_of(" \t\r\n;");
    password.erase(e == std::string::npos ? 0 : e + 1);
    const bool quoted = t[3].type == db::plsql::TokType::QuotedIdent;
    if (quoted && password.size() >= 2 && password.front() == '"' && password.back() == '"' &&
        password.find('"', 1) == password.size() - 1) {
      password = password.substr(1, password.size() - 2);
    } else {
      auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
      bool valid = !quoted && !password.empty() && letter(password[0]);
      for (char c : password)
        valid = valid && (letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#');
      if (!valid) throw db::EDatabaseError("ORA-00988: missing or invalid password(s)");
    }
  }
  db::Variant exists = QueryValue(s, "SELECT COUNT(*) FROM KB_ROLES WHERE ROLE = :r", {{"r", role}});
  if (exists.AsInteger() == 0) throw db::EDatabaseError("ORA-01919: role '" + role + "' does not exist");
  db::Variant stored = QueryValue(s, "SELECT PASSWORD_HASH FROM KB_ROLES WHERE ROLE = :r", {{"r", role}});
  if (!identified || stored.IsNull() || !VerifyPassword(password, stored.AsString()))
    throw db::EDatabaseError("ORA-01979: missing or invalid password for role '" + role + "'");
  s.SetState(kRoleState, db::Variant(role));
}

std::string ConfiguredRolePassword() {
  namespace fs = std::filesystem;
  fs::path file;
  if (const char* named = std::getenv("KOLBRITE_ROLE_PASSWORD_FILE"); named && *named) {
    file = named;
  } else {
    fs::path dir;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
      dir = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
      dir = fs::path(home) / ".config";
    else
      throw db::EDatabaseError(
          "No configuration folder for the role password (name its file with KOLBRITE_ROLE_PASSWORD_FILE)");
    file = dir / "kolbrite" / "role-password";
  }
  static std::mutex m;
  std::lock_guard<std::mutex> lock(m);
  // The library reads the same file and refuses it when others may read it: so is it refused here.
  if (struct stat st{}; ::stat(file.c_str(), &st) == 0) {
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
      throw db::EDatabaseError("The role password file " + file.string() +
                               " must be readable by its owner only");
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
      line.pop_back();
    if (!line.empty()) return line;
  }
  if (file.has_parent_path()) fs::create_directories(file.parent_path());
  // A letter first, then hexadecimal digits: a valid Oracle password, quoted or not.
  std::string password = "k" + RandomHex(12);
  // Created readable by its owner only, before anything is written to it.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, S_IRUSR | S_IWUSR);
  if (fd < 0) throw db::EDatabaseError("Cannot write " + file.string());
  std::string line = password + "\n";
  bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  if (!ok) throw db::EDatabaseError("Cannot write " + file.string());
  return password;
}

}  // namespace erp
