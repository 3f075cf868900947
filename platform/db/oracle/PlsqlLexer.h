#pragma once
// Tokens of PL/SQL text. Comments and blanks are skipped; every token keeps its place in the
// text, so that the SQL statements of a block are cut out of the text with their comments.
#include <string>
#include <vector>

namespace db::plsql {

enum class TokType { Ident, QuotedIdent, String, Number, Bind, Op, End };

struct Token {
  TokType type = TokType::End;
  std::string text;   // as written (strings: the value without quotes; binds: the name)
  std::string upper;  // upper-case text of identifiers and operators
  size_t pos = 0;     // first byte in the source
  size_t end = 0;     // one past the last byte
  int line = 1;
  int col = 1;
  bool Is(const char* word) const { return (type == TokType::Ident || type == TokType::Op) && upper == word; }
};

// Splits the text; the last token is always End. Raises db::EDatabaseError for an unterminated
// string or comment.
std::vector<Token> Tokenize(const std::string& text);

}  // namespace db::plsql
