// The names the plug-in writes into its SQL keep within the 30 bytes that an Oracle server before
// 12.2 takes for a name (ORA-00972): every bind variable and alias of src/, read from the string
// literals of its units.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestPaths.h"

namespace dialect_test {
namespace {

constexpr size_t kMaxName = 30;

struct Literal {
  int line = 0;
  std::string text;  // escapes decoded
};

// The string literals of a C++ source, outside comments and preprocessor lines.
std::vector<Literal> Literals(const std::string& s) {
  std::vector<Literal> out;
  int line = 1;
  bool lineStart = true;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\n') {
      ++line;
      lineStart = true;
      continue;
    }
    if (lineStart && c == '#') {  // a preprocessor line: its file names are no SQL
      while (i + 1 < s.size() && s[i + 1] != '\n') ++i;
      continue;
    }
    if (!std::isspace(static_cast<unsigned char>(c))) lineStart = false;
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i + 1 < s.size() && s[i + 1] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const size_t end = s.find("*/", i + 2);
      for (size_t k = i; k < std::min(end, s.size()); ++k) line += s[k] == '\n';
      i = end == std::string::npos ? s.size() : end + 1;
      continue;
    }
    if (c == '\'') {  // a character literal ('"' among them)
      for (++i; i < s.size() && s[i] != '\''; ++i)
        if (s[i] == '\\') ++i;
      continue;
    }
    if (c != '"') continue;
    Literal lit;
    lit.line = line;
    if (i > 0 && s[i - 1] == 'R') {  // R"delimiter(...)delimiter"
      const size_t open = s.find('(', i);
      const std::string close = ")" + s.substr(i + 1, open - i - 1) + "\"";
      const size_t end = s.find(close, open);
      lit.text = s.substr(open + 1, end - open - 1);
      for (char ch : lit.text) line += ch == '\n';
      i = end + close.size() - 1;
    } else {
      for (++i; i < s.size() && s[i] != '"'; ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
          ++i;
          const char e = s[i];
          lit.text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
          continue;
        }
        lit.text += s[i];
      }
    }
    out.push_back(std::move(lit));
  }
  return out;
}

bool NameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#';
}

// Whether a literal holds SQL: a keyword of a statement, or a name qualified by its table.
bool HoldsSql(const std::string& t) {
  std::string upper;
  for (char c : t) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const char* word : {"SELECT", "FROM", "WHERE", "INTO", "VALUES", "UPDATE", "DECODE", "NVL"}) {
    const std::string w = word;
    for (size_t at = upper.find(w); at != std::string::npos; at = upper.find(w, at + 1)) {
      const bool before = at == 0 || !NameChar(upper[at - 1]);
      const bool after = at + w.size() >= upper.size() || !NameChar(upper[at + w.size()]);
      if (before && after) return true;
    }
  }
  for (size_t dot = t.find('.'); dot != std::string::npos; dot = t.find('.', dot + 1))
    if (dot > 0 && dot + 1 < t.size() && std::isalpha(static_cast<unsigned char>(t[dot - 1])) &&
        std::isalpha(static_cast<unsigned char>(t[dot + 1])))
      return true;
  return false;
}

struct Finding {
  std::string where;
  std::string name;
};

// The names of one unit longer than Oracle takes.
void CheckUnit(const std::string& path, const std::string& source, std::vector<Finding>& out) {
  const std::vector<Literal> literals = Literals(source);
  // A unit that makes the old-value binds of an update object by writing ":OLD_" before the names
  // it binds (":OLD_" + name): each of its binds must fit with that prefix too.
  bool oldValues = false;
  for (const Literal& l : literals)
    if (l.text.size() >= 5 && l.text.compare(l.text.size() - 5, 5, ":OLD_") == 0) oldValues = true;
  for (const Literal& l : literals) {
    const std::string& t = l.text;
    const std::string where = path + ":" + std::to_string(l.line);
    size_t words = 0;
    std::vector<std::string> longWords;
    for (size_t i = 0; i < t.size();) {
      if (!NameChar(t[i])) {
        ++i;
        continue;
      }
      size_t e = i;
      while (e < t.size() && NameChar(t[e])) ++e;
      const std::string word = t.substr(i, e - i);
      ++words;
      const bool bind = i > 0 && t[i - 1] == ':' && (i < 2 || (!NameChar(t[i - 2]) && t[i - 2] != ':'));
      if (bind && !std::isdigit(static_cast<unsigned char>(word[0]))) {
        if (word.size() > kMaxName) out.push_back({where, ":" + word});
        if (oldValues && word.compare(0, 4, "OLD_") != 0 && word.size() + 4 > kMaxName)
          out.push_back({where, ":OLD_" + word});
      } else if (word.size() > kMaxName && std::isalpha(static_cast<unsigned char>(word[0]))) {
        // Names of SQL are of one letter case; mixed case is a C++ name (a unit, a component).
        bool lower = false, upper = false;
        for (char c : word) {
          lower = lower || std::islower(static_cast<unsigned char>(c));
          upper = upper || std::isupper(static_cast<unsigned char>(c));
        }
        if (!(lower && upper)) longWords.push_back(word);
      }
      i = e;
    }
    // A lone name is no SQL (an environment variable, a field looked up by a name its SQL gives).
    if (words > 1)
      for (const std::string& w : longWords) out.push_back({where, w});
    if (!HoldsSql(t)) continue;
    for (size_t q = t.find('"'); q != std::string::npos;) {
      const size_t e = t.find('"', q + 1);
      if (e == std::string::npos) break;
      if (e - q - 1 > kMaxName) out.push_back({where, t.substr(q, e - q + 1)});
      q = t.find('"', e + 1);
    }
  }
}

TEST(PluginNames, BindsAndAliasesOfTheLibraryFitOraclesThirtyBytes) {
  const std::filesystem::path root = std::filesystem::path(KB_SOURCE_DIR) / "src";
  ASSERT_TRUE(std::filesystem::is_directory(root)) << root;
  std::vector<Finding> found;
  size_t units = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    CheckUnit(std::filesystem::relative(entry.path(), root).string(), text.str(), found);
    ++units;
  }
  EXPECT_GT(units, 0u);
  for (const Finding& f : found) ADD_FAILURE() << f.where << ": " << f.name << " is longer than 30 bytes";
}

// The reader of the literals finds what it is meant to, and nothing in comments, characters or
// file names.
TEST(PluginNames, TheReaderFindsLongNamesWhereSqlHoldsThem) {
  const std::string name31 = "ABCDEFGHIJ_ABCDEFGHIJ_ABCDEFGH";  // 30 bytes
  struct {
    std::string source;
    std::vector<std::string> names;
  } cases[] = {
      {"q.SQL.Add(\"WHERE x = :" + name31 + "X\");", {":" + name31 + "X"}},
      {"q.SQL.Add(\"WHERE x = :" + name31 + "\");", {}},
      {"q.SQL.Add(\"SELECT a " + name31 + "X FROM t\");", {name31 + "X"}},
      {"q.SQL.Add(\"SELECT a \\\"Descrição Motivo Devoluçãos\\\" FROM t\");",
       {"\"Descrição Motivo Devoluçãos\""}},
      {"Msg(\"o parâmetro \\\"Utiliza Transferência de Produtos Rastreados\\\"\");", {}},
      {"// a comment with :" + name31 + "X\n#include \"" + name31 + "X.h\"\nchar c = '\"';", {}},
      {"getenv(\"" + name31 + "X\");", {}},
      {"f(\"HH24:MI\", \"U_Recepcao_Produto_Detalhe_Fornecedor cb\");", {}},
      {"a(\"x = :CURTO\"); b(\"DECODE(c, :OLD_\" + n);", {}},
      {"a(\"x = :SEQUENCIAL_PEDIDO_EXPORT_LOCAL\"); b(\"DECODE(c, :OLD_\" + n);",
       {":OLD_SEQUENCIAL_PEDIDO_EXPORT_LOCAL"}},
      {"s = R\"(SELECT :" + name31 + "X FROM t)\";", {":" + name31 + "X"}},
  };
  for (const auto& c : cases) {
    std::vector<Finding> found;
    CheckUnit("unit.cpp", c.source, found);
    std::vector<std::string> names;
    for (const Finding& f : found) names.push_back(f.name);
    EXPECT_EQ(names, c.names) << c.source;
  }
}

}  // namespace
}  // namespace dialect_test
