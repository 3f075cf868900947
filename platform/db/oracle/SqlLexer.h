#pragma once
// Tokens of Oracle SQL text for the dialect translator. Blanks and comments are kept as the
// leading text of the next token, so that a translated statement keeps every comment in place.
#include <string>
#include <vector>

namespace db::oracle {

enum class Tok { Ident, QuotedIdent, String, Number, Bind, Op, Synthetic };

struct SqlToken {
  Tok type = Tok::Op;
  std::string text;   // as written (strings and quoted names with their quotes)
  std::string upper;  // upper-case text of identifiers and operators; value of quoted names
  std::string pre;    // blanks and comments before the token
  bool Is(const char* word) const { return (type == Tok::Ident || type == Tok::Op) && upper == word; }
};

struct SqlTokens {
  std::vector<SqlToken> tokens;
  std::string trailing;  // blanks and comments after the last token
};

// Splits the text. Raises db::EDatabaseError ("ORA-01756: quoted string not properly
// terminated") for an unterminated literal or comment.
SqlTokens TokenizeSql(const std::string& text);
// The same into `out`, whose storage is reused (a caller that keeps it tokenizes a long statement
// into memory it already has).
void TokenizeSql(const std::string& text, SqlTokens& out);

// ASCII upper case.
std::string UpperAscii(const std::string& s);

// The text between quotes (' for literals, " for names), quotes inside doubled.
std::string QuoteText(const std::string& s, char quote);

}  // namespace db::oracle
