#pragma once
// Tokens of Oracle SQL text for the dialect translator. Blanks and comments are kept as the
// leading text of the next token, so that a translated statement keeps every comment in place.
#include <cstdint>
#include <string>
#include <vector>

namespace db::oracle {

enum class Tok : uint8_t { Ident, QuotedIdent, String, Number, Bind, Op, Synthetic };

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

// A token as its place in the text, [begin, end); its blanks and comments are the text between
// the end of the token before (or the start) and `begin`.
struct SqlSpan {
  Tok type = Tok::Op;
  bool lower = false;           // a name or bind variable with an ASCII lower-case letter
  uint32_t begin = 0, end = 0;  // a text of at most 4 GiB (ScanSql refuses a longer one)
};
static_assert(sizeof(SqlSpan) == 12);

// The places of the text's tokens (a list a fifth the size of the tokens, which a caller makes one
// at a time); `trailing`: where the blanks and comments after the last token start. Raises as
// TokenizeSql.
void ScanSql(const std::string& text, std::vector<SqlSpan>& out, size_t& trailing);
// The token at a place of `text`, with `pre` the blanks and comments before it.
void MakeToken(const std::string& text, const SqlSpan& span, size_t preBegin, SqlToken& out);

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
