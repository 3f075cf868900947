#include "erp/EndpointPasswords.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "db/EDatabaseError.h"
#include "db/Session.h"
#include "forms/core/Folders.h"
#include "forms/core/SysUtils.h"

namespace erp {

namespace {

struct Stored {
  db::Variant id;
  std::string name, password;
};

// The file open for appending, locked against other processes moving passwords at once.
class LockedFile {
 public:
  explicit LockedFile(const std::string& path) : path_(path) {}
  ~LockedFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  // Opens (creating it owner-only in an owner-only folder when missing) and checks it as its
  // reader does: a regular file closed to group and others. Empty on success, else why not.
  std::string Open() {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
      std::filesystem::create_directories(folder, ec);
      if (!ec) std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
    }
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) return std::strerror(errno);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return "is not a regular file";
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) return "can be read by other users";
    if (::flock(fd_, LOCK_EX) != 0) return std::strerror(errno);
    return "";
  }
  // The names (trimmed, upper-cased) of the lines the file holds now.
  std::vector<std::string> Names() const {
    std::string text;
    char buf[4096];
    ssize_t n;
    for (off_t at = 0; (n = ::pread(fd_, buf, sizeof buf, at)) > 0; at += n)
      text.append(buf, static_cast<size_t>(n));
    std::vector<std::string> names;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      const size_t equals = line.find('=');
      if (equals != std::string::npos) names.push_back(forms::UpperCase(forms::Trim(line.substr(0, equals))));
      start = end + 1;
    }
    return names;
  }
  bool EndsWithLineBreak() const {
    struct stat st {};
    char last = '\n';
    if (::fstat(fd_, &st) == 0 && st.st_size > 0) ::pread(fd_, &last, 1, st.st_size - 1);
    return last == '\n';
  }
  // Appends the text and syncs it to the disk; empty on success, else why not.
  std::string Append(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::strerror(errno);
      done += static_cast<size_t>(n);
    }
    if (::fsync(fd_) != 0) return std::strerror(errno);
    return "";
  }

 private:
  std::string path_;
  int fd_ = -1;
};

std::string Notice(const Stored& s, const std::string& outcome) {
  return "The password of integration endpoint " + s.name +
         " was kept in clear in the database (VESKA_MAT.INTEGRACAO_API.SENHA); " + outcome + ".";
}

}  // namespace

std::string EndpointPasswordsFile() {
  return forms::ConfigurationFile("KOLBRITE_ENDPOINT_PASSWORDS_FILE", "endpoint-passwords");
}

std::vector<std::string> MoveStoredEndpointPasswords(db::Session& session) {
  std::lock_guard<std::recursive_mutex> lock(session.Mutex());
  // A file without the table (a blank one, one made before the integration schema) has nothing
  // to move.
  if (sqlite3_table_column_metadata(session.Handle(), "main", "VESKA_MAT.INTEGRACAO_API", "SENHA", nullptr,
                                    nullptr, nullptr, nullptr, nullptr) != SQLITE_OK)
    return {};
  // Most files hold no password there: a look through SQLite itself (any value not null, a wider
  // test than the dialect's) spares the translated query then.
  {
    sqlite3_stmt* any = nullptr;
    const bool none =
        sqlite3_prepare_v2(session.Handle(),
                           "SELECT 1 FROM \"VESKA_MAT.INTEGRACAO_API\" WHERE SENHA IS NOT NULL LIMIT 1", -1,
                           &any, nullptr) == SQLITE_OK &&
        sqlite3_step(any) == SQLITE_DONE;
    sqlite3_finalize(any);
    if (none) return {};
  }
  std::vector<Stored> stored;
  {
    auto st = session.Prepare(
        "SELECT ID_INTEGRACAO_API, NOME, SENHA FROM VESKA_MAT.INTEGRACAO_API WHERE SENHA IS NOT NULL "
        "ORDER BY ID_INTEGRACAO_API");
    while (st->Step()) stored.push_back({st->Column(0), st->Column(1).AsString(), st->Column(2).AsString()});
  }
  if (stored.empty()) return {};

  const std::string path = EndpointPasswordsFile();
  LockedFile file(path);
  const std::string unusable = file.Open();
  std::vector<std::string> notices;
  const bool inTransaction = session.InTransaction();
  for (Stored& s : stored) {
    const std::string name = forms::Trim(s.name);
    const std::string password = forms::Trim(s.password);
    std::string outcome;
    bool clear = false;
    if (password.empty()) {
      clear = true;
      outcome = "it was blank and is cleared";
    } else if (!unusable.empty()) {
      outcome = "it stays there: the endpoints' password file " + path + " " + unusable;
    } else if (name.empty() || name.find_first_of("=\r\n") != std::string::npos ||
               password.find_first_of("\r\n") != std::string::npos) {
      outcome = "it stays there: no line of " + path + " can hold this endpoint's name and password";
    } else {
      const std::string key = forms::UpperCase(name);
      bool present = false;
      for (const std::string& n : file.Names()) present = present || n == key;
      if (present) {
        clear = true;
        outcome = "cleared from the database, as " + path + " holds this endpoint's password already";
      } else {
        const std::string error =
            file.Append((file.EndsWithLineBreak() ? "" : "\n") + name + "=" + password + "\n");
        if (error.empty()) {
          clear = true;
          outcome = "moved to " + path + " and cleared from the database";
        } else {
          outcome = "it stays there: " + path + " cannot be written: " + error;
        }
      }
    }
    if (clear) {
      if (inTransaction) {
        // The session's owner decides its transaction: the value is cleared at the next opening.
        outcome += " at the next opening of the database (a transaction is open now)";
      } else {
        try {
          session.Execute(
              "UPDATE VESKA_MAT.INTEGRACAO_API SET SENHA = NULL WHERE ID_INTEGRACAO_API = :id AND SENHA = "
              ":senha",
              {{"id", s.id}, {"senha", db::Variant(s.password)}});
        } catch (const db::EDatabaseError& e) {
          outcome += ", but clearing it failed (" + e.Message() + "); it is tried again at the next opening";
        }
      }
    }
    notices.push_back(Notice(s, outcome));
  }
  return notices;
}

}  // namespace erp
