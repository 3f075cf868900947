// kolbrite-sql: a command-line SQL client for an ERP database file.
//   kolbrite-sql --db FILE [--create] [--user NAME] [--csv] [FILE...]
//   kolbrite-sql --new FILE | --demo FILE | --upgrade FILE
// --db opens an existing database file; with --create a missing one is made (blank, without the
// ERP's schemas). --new creates an empty ERP database with every schema, --demo one with the demo
// plant, --upgrade applies the schema files an existing one lacks.
// Statements come from the files or from standard input. A statement ends with ";" at the end of
// a line; a block (BEGIN/DECLARE/CREATE TRIGGER...) ends with a line holding only "/". Queries
// print a header and their rows, other statements the number of rows they changed. An error
// prints the database's message on standard error and ends the run with status 1, as does a
// script that cannot be read to its end. A statement (its lines and the line breaks between them)
// holds at most 1 MiB: a longer one is refused before it is read whole, and the run ends there.
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "db/Session.h"
#include "db/TUpdateSQL.h"
#include "erp/TestDatabase.h"
#include "erp/Users.h"
#include "forms/core/SysUtils.h"

namespace {

struct Options {
  std::string db;
  std::string user;
  bool create = false;
  bool csv = false;
  std::vector<std::string> files;
};

// The one place where the client's session is made.
std::unique_ptr<db::Session> OpenSession(const Options& o) {
  return erp::OpenSession(o.db, o.user.empty() ? "SYSTEM" : o.user);
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The first words of a text, upper-cased, comments and blanks skipped.
std::vector<std::string> FirstWords(const std::string& s, size_t count) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < s.size() && words.size() < count) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (s.compare(i, 2, "--") == 0) {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (s.compare(i, 2, "/*") == 0) {
      size_t end = s.find("*/", i + 2);
      i = end == std::string::npos ? s.size() : end + 2;
    } else if (std::isalnum(c) || c == '_') {
      size_t j = i;
      while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_')) ++j;
      words.push_back(Upper(s.substr(i, j - i)));
      i = j;
    } else {
      words.push_back(std::string(1, s[i]));
      ++i;
    }
  }
  return words;
}

// Whether the statement begun in `text` is a block, which only a "/" line ends.
bool IsBlock(const std::string& text) {
  auto w = FirstWords(text, 5);
  if (w.empty()) return false;
  if (w[0] == "DECLARE") return true;
  if (w[0] == "BEGIN") {
    // "begin;" and "begin transaction;" open a transaction.
    static const char* tx[] = {"TRANSACTION", "DEFERRED", "IMMEDIATE", "EXCLUSIVE", ";"};
    if (w.size() == 1) return false;
    for (const char* t : tx)
      if (w[1] == t) return false;
    return true;
  }
  if (w[0] == "CREATE") {
    size_t k = 1;
    if (k + 1 < w.size() && w[k] == "OR" && w[k + 1] == "REPLACE") k += 2;
    while (k < w.size() && (w[k] == "TEMP" || w[k] == "TEMPORARY")) ++k;
    if (k < w.size())
      return w[k] == "TRIGGER" || w[k] == "PROCEDURE" || w[k] == "FUNCTION" || w[k] == "PACKAGE" ||
             w[k] == "TYPE";
  }
  return false;
}

std::string RightTrimmed(const std::string& s) {
  size_t end = s.find_last_not_of(" \t\r\n");
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

std::string NumberText(double v) {
  if (v == std::floor(v) && std::fabs(v) < 1e15) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return std::string(buf) == "-0" ? "0" : buf;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  if (std::string(buf).find('e') == std::string::npos) return buf;
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

std::string DateText(double dt) {
  int y, m, d, h, n, s, ms;
  forms::DecodeDate(dt, y, m, d);
  forms::DecodeTime(dt, h, n, s, ms);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, h, n, s);
  return buf;
}

std::string ValueText(const db::Variant& v) {
  switch (v.Type()) {
    case db::VarType::Null:
      return std::string();
    case db::VarType::Integer:
    case db::VarType::Boolean:
      return std::to_string(v.AsInteger());
    case db::VarType::Float:
      return NumberText(v.AsFloat());
    case db::VarType::DateTime:
      return DateText(v.AsFloat());
    case db::VarType::String:
    case db::VarType::Blob:
      return std::string(v.Bytes());
  }
  return std::string();
}

std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

class Client {
 public:
  Client(db::Session& session, bool csv) : session_(session), csv_(csv) {}

  // Runs one statement; false after an error (already reported).
  bool Run(const std::string& sql) {
    if (db::OnlyComments(sql)) return true;
    try {
      // Oracle SQL has no statement that opens a transaction: "begin;" and "begin transaction;"
      // are the client's own.
      auto w = FirstWords(sql, 3);
      if (!w.empty() && w[0] == "BEGIN" && !IsBlock(sql)) {
        session_.StartTransaction();
        std::cout << "Transaction started.\n";
        return true;
      }
      auto st = session_.Prepare(sql);
      switch (st->Kind()) {
        case db::Translation::Kind::Commit:
          st->Step();
          std::cout << "Committed.\n";
          return true;
        case db::Translation::Kind::Rollback:
          st->Step();
          std::cout << "Rolled back.\n";
          return true;
        case db::Translation::Kind::Block:
          st->Step();
          std::cout << "Block done.\n";
          return true;
        default:
          break;
      }
      if (st->ColumnCount() > 0) {
        PrintRows(*st);
      } else {
        int64_t n = st->Execute();
        std::cout << n << (n == 1 ? " row changed.\n" : " rows changed.\n");
      }
      std::cout.flush();
      return true;
    } catch (const std::bad_alloc&) {
      std::cout.flush();
      std::cerr << "kolbrite-sql: out of memory running the statement\n";
      return false;
    } catch (const std::exception& e) {
      std::cout.flush();
      std::cerr << e.what() << "\n";
      return false;
    }
  }

 private:
  void PrintRows(db::Statement& st) {
    const char* sep = csv_ ? "," : "|";
    const char* eol = csv_ ? "\r\n" : "\n";
    std::string out;
    for (int i = 0; i < st.ColumnCount(); ++i) {
      if (i) out += sep;
      out += csv_ ? CsvField(st.ColumnName(i)) : st.ColumnName(i);
    }
    out += eol;
    db::Variant v;
    while (st.Step()) {
      for (int i = 0; i < st.ColumnCount(); ++i) {
        if (i) out += sep;
        st.ColumnInto(i, v);
        out += csv_ ? CsvField(ValueText(v)) : ValueText(v);
      }
      out += eol;
      if (out.size() > 65536) {
        std::cout << out;
        out.clear();
      }
    }
    std::cout << out;
  }

  db::Session& session_;
  bool csv_;
};

// The most a statement's text may hold, in bytes.
constexpr size_t kMaxStatement = 1024 * 1024;

enum class LineRead { Line, End, TooLong };

// Reads the next line (without its line break), of at most `max` bytes: a longer one is never
// read whole (TooLong, with what was read of it dropped).
LineRead ReadLine(std::istream& in, std::string& line, size_t max) {
  line.clear();
  char chunk[4096];
  for (;;) {
    in.getline(chunk, sizeof chunk);
    const auto n = static_cast<size_t>(in.gcount());
    if (in.bad()) return LineRead::End;
    if (in.eof()) {
      line.append(chunk, n);
      if (line.size() > max) return LineRead::TooLong;
      return line.empty() ? LineRead::End : LineRead::Line;
    }
    if (in.fail()) {  // the chunk is full and the line goes on
      line.append(chunk, n);
      if (line.size() > max) return LineRead::TooLong;
      in.clear();
      continue;
    }
    line.append(chunk, n - 1);  // the line break was taken, not stored
    return line.size() > max ? LineRead::TooLong : LineRead::Line;
  }
}

// Splits the input into statements and runs them; false after the first failure.
bool RunScript(std::istream& in, const std::string& name, Client& client) {
  std::string buffer, line;
  size_t lineNumber = 0, statementLine = 1;
  for (;;) {
    // The buffer holds the statement's lines so far, each with its line break: the next line may
    // fill what they leave.
    const size_t room = buffer.size() < kMaxStatement ? kMaxStatement - buffer.size() : 0;
    const LineRead read = ReadLine(in, line, room);
    if (read == LineRead::End) break;
    ++lineNumber;
    if (read == LineRead::TooLong || buffer.size() > kMaxStatement) {
      std::cerr << "kolbrite-sql: " << name << ": the statement at line " << statementLine
                << " is longer than " << kMaxStatement << " bytes\n";
      return false;
    }
    std::string trimmed = RightTrimmed(line);
    if (trimmed == "/") {  // ends a block, or a statement written without its ";"
      bool ok = client.Run(buffer);
      buffer.clear();
      statementLine = lineNumber + 1;
      if (!ok) return false;
      continue;
    }
    if (buffer.empty()) statementLine = lineNumber;
    buffer += line;
    buffer += '\n';
    if (IsBlock(buffer)) continue;
    if (!trimmed.empty() && trimmed.back() == ';') {
      std::string sql = RightTrimmed(buffer);
      sql.pop_back();
      buffer.clear();
      statementLine = lineNumber + 1;
      if (!client.Run(sql)) return false;
    }
  }
  // A read that failed (not the end of the input) leaves the script unfinished: never a success.
  // The standard input reads through C's stdin, which keeps its error there.
  if (in.bad() || (&in == &std::cin && std::ferror(stdin))) {
    std::cerr << "kolbrite-sql: cannot read " << name << ": " << std::strerror(errno) << "\n";
    return false;
  }
  if (!db::OnlyComments(buffer)) return client.Run(buffer);
  return true;
}

// ":memory:" and "file:" URIs name no file to check: the engine opens them as given.
bool IsMemoryOrUri(const std::string& db) {
  return db == ":memory:" || db.rfind("file:", 0) == 0;
}

int Usage() {
  std::cerr << "usage: kolbrite-sql --db FILE [--create] [--user NAME] [--csv] [FILE...]\n"
               "       kolbrite-sql --new FILE | --demo FILE | --upgrade FILE\n";
  return 2;
}

int Main(int argc, char** argv) {
  Options o;
  bool created = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--db" && i + 1 < argc)
      o.db = argv[++i];
    else if (a == "--user" && i + 1 < argc)
      o.user = argv[++i];
    else if ((a == "--new" || a == "--demo" || a == "--upgrade") && i + 1 < argc) {
      std::string file = argv[++i];
      try {
        if (a == "--new")
          erp::DemoDatabase::CreateEmpty(file);
        else if (a == "--demo")
          erp::DemoDatabase::Create(file);
        else
          erp::DemoDatabase::Upgrade(file);
      } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
      }
      created = true;
    } else if (a == "--csv")
      o.csv = true;
    else if (a == "--create")
      o.create = true;
    else if (a.rfind("--", 0) == 0)
      return Usage();
    else
      o.files.push_back(a);
  }
  if (o.db.empty()) return created && !o.create ? 0 : Usage();
  std::unique_ptr<db::Session> session;
  try {
    // What stands at the path is judged first, with or without --create: a link, a pipe, a
    // device, a socket or a folder is neither opened nor made into a database.
    db::CheckDatabasePath(o.db);
    // A mistyped path must not become a new, empty database: only --create makes one.
    struct stat st {};
    if (!o.create && !IsMemoryOrUri(o.db) && ::lstat(o.db.c_str(), &st) != 0) {
      std::cerr << "kolbrite-sql: " << o.db << ": " << std::strerror(errno)
                << " (--create makes a new database file)\n";
      return 1;
    }
    session = OpenSession(o);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  Client client(*session, o.csv);
  if (o.files.empty()) return RunScript(std::cin, "the standard input", client) ? 0 : 1;
  for (const auto& f : o.files) {
    std::ifstream in(f);
    if (!in) {
      std::cerr << "kolbrite-sql: cannot read " << f << ": " << std::strerror(errno) << "\n";
      return 1;
    }
    if (!RunScript(in, f, client)) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Memory that runs out ends the run with a message and status 1, never with an abort.
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("kolbrite-sql: out of memory\n", stderr);
    return 1;
  }
}
