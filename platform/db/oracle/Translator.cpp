#include "db/oracle/Translator.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string_view>
#include <type_traits>

#include "db/EDatabaseError.h"
#include "db/oracle/Functions.h"
#include "db/oracle/Packages.h"
#include "db/oracle/SqlLexer.h"

namespace db::oracle {

namespace {

using namespace std::string_view_literals;

// Where the texts of one translation's rewritten and made-up tokens (and the upper-case forms of
// names written in lower case) are kept: blocks of the thread's, reused by its next translation.
// A token of the statement as written points into the statement's own text.
class TextPool {
 public:
  const char* Copy(std::string_view s) {
    if (s.empty()) return "";
    if (cap_ - used_ < s.size()) Grow(s.size());
    char* p = blocks_.back().get() + used_;
    std::memcpy(p, s.data(), s.size());
    used_ += s.size();
    return p;
  }
  // Called when no token of the thread's translations is left: the first block stays.
  void Reset() {
    if (blocks_.empty()) return;
    if (firstSize_ > kKeep) {
      blocks_.clear();
      cap_ = used_ = firstSize_ = 0;
      return;
    }
    blocks_.resize(1);
    cap_ = firstSize_;
    used_ = 0;
  }

 private:
  static constexpr size_t kBlock = 16 * 1024, kKeep = 1024 * 1024;
  void Grow(size_t need) {
    const size_t size = std::max(need, std::min(kKeep, std::max(kBlock, cap_ * 2)));
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    if (blocks_.size() == 1) firstSize_ = size;
    cap_ = size;
    used_ = 0;
  }
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t cap_ = 0, used_ = 0, firstSize_ = 0;
};

// The pool of this thread's translations; `depth` counts those running (a translation may start
// another), and the last to end empties the pool.
struct PoolUse {
  static TextPool& Pool() {
    static thread_local TextPool pool;
    return pool;
  }
  static int& Depth() {
    static thread_local int depth = 0;
    return depth;
  }
  PoolUse() { ++Depth(); }
  ~PoolUse() {
    if (--Depth() == 0) Pool().Reset();
  }
  PoolUse(const PoolUse&) = delete;
  PoolUse& operator=(const PoolUse&) = delete;
};

// A text a token holds, 12 bytes: a place in the statement's text, a literal, or a copy in the
// translation's pool (made from a std::string, which may go away).
struct __attribute__((packed)) TextRef {
  const char* p = "";
  uint32_t n = 0;
  TextRef() = default;
  TextRef(const char* lit) : p(lit), n(static_cast<uint32_t>(std::strlen(lit))) {}  // NOLINT: a literal
  TextRef(const std::string& s) : p(PoolUse::Pool().Copy(s)), n(static_cast<uint32_t>(s.size())) {}  // NOLINT
  // `s` lives at least as long as the translation (the statement's text, the pool).
  static TextRef Of(std::string_view s) {
    TextRef t;
    t.p = s.data();
    t.n = static_cast<uint32_t>(s.size());
    return t;
  }
  operator std::string_view() const { return {p, n}; }  // NOLINT
  std::string_view view() const { return {p, n}; }
  std::string str() const { return std::string(p, n); }
  bool empty() const { return n == 0; }
  size_t size() const { return n; }
  char operator[](size_t i) const { return p[i]; }
  void clear() { *this = TextRef(); }
};
static_assert(sizeof(TextRef) == 12);

// `t` in ASCII upper case: `t` itself when it has no lower-case letter, else a copy in the pool.
TextRef UpperRef(TextRef t) {
  const std::string_view v = t;
  size_t k = 0;
  while (k < v.size() && !(v[k] >= 'a' && v[k] <= 'z')) ++k;
  if (k == v.size()) return t;
  std::string u(v);
  for (size_t j = k; j < u.size(); ++j)
    if (u[j] >= 'a' && u[j] <= 'z') u[j] = static_cast<char>(u[j] - 'a' + 'A');
  return TextRef(u);
}

// A token of the tree: its texts point into the statement or the pool.
struct __attribute__((packed)) Token {
  TextRef text;   // as written (strings and quoted names with their quotes)
  TextRef upper;  // upper-case text of identifiers and operators; value of quoted names
  TextRef pre;    // blanks and comments before the token
  Tok type = Tok::Op;
};

struct Node;

// The nodes of a group or run: one pointer in every node, and a list only for the nodes that have
// one (most nodes are tokens, which have none). Used as the std::vector<Node> it holds.
class Kids {
 public:
  using List = std::vector<Node>;
  Kids() = default;
  Kids(const Kids& o);
  Kids(Kids&&) noexcept = default;
  Kids& operator=(const Kids& o);
  Kids& operator=(Kids&&) noexcept = default;
  Kids& operator=(List&& list);
  List& list();
  const List& list() const;
  operator List&() { return list(); }              // NOLINT: used as the list it holds
  operator const List&() const { return list(); }  // NOLINT
  size_t size() const;
  bool empty() const;
  Node& operator[](size_t i);
  const Node& operator[](size_t i) const;
  Node& front();
  const Node& front() const;
  void pop_back();
  void push_back(Node&& n);
  Node& emplace_back();
  void reserve(size_t n);
  Node* begin();
  Node* end();
  const Node* begin() const;
  const Node* end() const;

 private:
  std::unique_ptr<List> v_;
};

// A token, a parenthesized group, a CASE ... END group, or a run of nodes built by a rewrite.
struct Node {
  enum Kind : uint8_t { Leaf, Paren, Case, Seq };
  Token tok;  // Leaf: the token; Paren: "("; Case: "CASE"
  Kind kind = Leaf;
  Kids kids;
  // What the name rewrite learnt of a name (shared, never changed once made).
  struct Info {
    std::string tableAlias;  // a schema table name: the alias it gets in a FROM list
    std::string tableKey;    // a schema table name: "SCHEMA.TABLE"
    std::string dotted;      // "SCHEMA.X.Y" without parentheses: a column of SCHEMA.X or a call
    std::string dottedColumn;
    std::string refAlias;  // a resolved column reference: the table alias it names
  };
  // One pointer for what a group and a name need: a group has no Info, a name no close token.
  union {
    const Token* close;          // Paren: ")"; Case: "END" (never changed once made)
    const Info* info = nullptr;  // Leaf, Seq
  };
  const std::string& Get(std::string Info::*field) const {
    static const std::string none;
    return info && kind != Paren && kind != Case ? (*info).*field : none;
  }
};
static_assert(std::is_nothrow_move_constructible_v<Node>);
static_assert(sizeof(Node) == 56 && sizeof(Token) == 37);

// Defined once Node is whole (a list of nodes is used only then).
inline Kids::Kids(const Kids& o) : v_(o.empty() ? nullptr : std::make_unique<List>(*o.v_)) {}
inline Kids& Kids::operator=(const Kids& o) {
  if (this != &o) v_ = o.empty() ? nullptr : std::make_unique<List>(*o.v_);
  return *this;
}
inline Kids& Kids::operator=(List&& list) {
  if (v_)
    *v_ = std::move(list);
  else
    v_ = std::make_unique<List>(std::move(list));
  return *this;
}
inline Kids::List& Kids::list() {
  if (!v_) v_ = std::make_unique<List>();
  return *v_;
}
inline const Kids::List& Kids::list() const {
  static const List none;
  return v_ ? *v_ : none;
}
inline size_t Kids::size() const {
  return v_ ? v_->size() : 0;
}
inline bool Kids::empty() const {
  return !v_ || v_->empty();
}
inline Node& Kids::operator[](size_t i) {
  return (*v_)[i];
}
inline const Node& Kids::operator[](size_t i) const {
  return (*v_)[i];
}
inline Node& Kids::front() {
  return v_->front();
}
inline const Node& Kids::front() const {
  return v_->front();
}
inline void Kids::pop_back() {
  v_->pop_back();
}
inline void Kids::push_back(Node&& n) {
  list().push_back(std::move(n));
}
inline Node& Kids::emplace_back() {
  return list().emplace_back();
}
inline void Kids::reserve(size_t n) {
  list().reserve(n);
}
inline Node* Kids::begin() {
  return v_ ? v_->data() : nullptr;
}
inline Node* Kids::end() {
  return v_ ? v_->data() + v_->size() : nullptr;
}
inline const Node* Kids::begin() const {
  return v_ ? v_->data() : nullptr;
}
inline const Node* Kids::end() const {
  return v_ ? v_->data() + v_->size() : nullptr;
}

using Nodes = std::vector<Node>;

// What the nodes of one translation point to (close tokens, what was learnt of names), kept until
// the translation ends: a plain pointer in each node instead of a shared owner keeps nodes small.
struct Store {
  std::deque<Token> tokens;
  std::deque<Node::Info> infos;
  const Token* Keep(Token&& t) { return &tokens.emplace_back(std::move(t)); }
  const Node::Info* Keep(Node::Info&& i) { return &infos.emplace_back(std::move(i)); }
};

// Sets and maps of the few names of one query block (aliases, tables, outer joins), in key order
// like std::set and std::map: sorted lists, one allocation each instead of one per name.
class NameSet {
 public:
  using const_iterator = std::vector<std::string>::const_iterator;
  const_iterator begin() const { return names_.begin(); }
  const_iterator end() const { return names_.end(); }
  bool empty() const { return names_.empty(); }
  size_t size() const { return names_.size(); }
  size_t count(const std::string& name) const { return std::binary_search(begin(), end(), name) ? 1 : 0; }
  void insert(const std::string& name) {
    auto it = std::lower_bound(names_.begin(), names_.end(), name);
    if (it == names_.end() || *it != name) names_.insert(it, name);
  }
  void insert(const_iterator b, const_iterator e) {
    for (; b != e; ++b) insert(*b);
  }
  void erase(const std::string& name) {
    auto it = std::lower_bound(names_.begin(), names_.end(), name);
    if (it != names_.end() && *it == name) names_.erase(it);
  }

 private:
  std::vector<std::string> names_;
};

template <typename V>
class NameMap {
 public:
  using Entry = std::pair<std::string, V>;
  using iterator = typename std::vector<Entry>::iterator;
  using const_iterator = typename std::vector<Entry>::const_iterator;
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  bool empty() const { return entries_.empty(); }
  const_iterator find(const std::string& key) const {
    auto it = Lower(key);
    return it != entries_.end() && it->first == key ? it : entries_.end();
  }
  size_t count(const std::string& key) const { return find(key) != end() ? 1 : 0; }
  // The value of `key`, made empty first when there is none (valid until the next key is added).
  V& operator[](const std::string& key) {
    auto it = entries_.begin() + (Lower(key) - entries_.cbegin());
    if (it == entries_.end() || it->first != key) it = entries_.insert(it, Entry(key, V()));
    return it->second;
  }

 private:
  const_iterator Lower(const std::string& key) const {
    return std::lower_bound(entries_.begin(), entries_.end(), key,
                            [](const Entry& e, const std::string& k) { return e.first < k; });
  }
  std::vector<Entry> entries_;
};

// What the statement's tokens hold anywhere: rewrites that look for these through the whole tree
// are skipped when there is nothing to find (a walk of a long statement's tree is mostly memory
// traffic).
struct Facts {
  bool outerMarks = false;    // "(+)"
  bool rownum = false;        // ROWNUM
  bool dotted = false;        // SCHEMA.X.Y
  bool rowid = false;         // ROWID
  bool grouping = false;      // aggregates, GROUP BY, HAVING, DISTINCT
  bool cast = false;          // CAST
  bool nestedSelect = false;  // "(SELECT" or "(WITH"
  bool sequence = false;      // NEXTVAL, CURRVAL
  Store* store = nullptr;     // where the rewrites keep what their nodes point to
};

// The words the rewrites take for keywords, in byte order: a table in read-only data, searched by
// halves (nothing to build at the first translation).
constexpr std::string_view kKeywords[] = {
    "ALL"sv,     "AND"sv,        "AS"sv,        "ASC"sv,        "BETWEEN"sv,   "BY"sv,      "CASE"sv,
    "CHECK"sv,   "COLLATE"sv,    "CONNECT"sv,   "CONSTRAINT"sv, "CREATE"sv,    "CROSS"sv,   "CURRENT"sv,
    "DEFAULT"sv, "DELETE"sv,     "DESC"sv,      "DISTINCT"sv,   "ELSE"sv,      "END"sv,     "ESCAPE"sv,
    "EXCEPT"sv,  "EXISTS"sv,     "FIRST"sv,     "FOLLOWING"sv,  "FOR"sv,       "FROM"sv,    "FULL"sv,
    "GROUP"sv,   "HAVING"sv,     "IN"sv,        "INDEX"sv,      "INNER"sv,     "INSERT"sv,  "INTERSECT"sv,
    "INTO"sv,    "IS"sv,         "JOIN"sv,      "KEY"sv,        "LAST"sv,      "LEFT"sv,    "LIKE"sv,
    "LIMIT"sv,   "MINUS"sv,      "NOT"sv,       "NULLS"sv,      "OFFSET"sv,    "ON"sv,      "OR"sv,
    "ORDER"sv,   "OUTER"sv,      "OVER"sv,      "PARTITION"sv,  "PRECEDING"sv, "PRIMARY"sv, "PRIOR"sv,
    "RANGE"sv,   "REFERENCES"sv, "RETURNING"sv, "RIGHT"sv,      "ROW"sv,       "ROWS"sv,    "SELECT"sv,
    "SET"sv,     "START"sv,      "TABLE"sv,     "THEN"sv,       "UNBOUNDED"sv, "UNION"sv,   "UNIQUE"sv,
    "UPDATE"sv,  "USING"sv,      "VALUES"sv,    "VIEW"sv,       "WHEN"sv,      "WHERE"sv,   "WITH"sv,
};
static_assert(std::is_sorted(std::begin(kKeywords), std::end(kKeywords)));

// Where the keywords of each first letter start in kKeywords (26 for the end).
constexpr auto kKeywordStart = [] {
  std::array<uint8_t, 27> start{};
  size_t k = 0;
  for (char c = 'A'; c <= 'Z'; ++c) {
    start[static_cast<size_t>(c - 'A')] = static_cast<uint8_t>(k);
    while (k < std::size(kKeywords) && kKeywords[k][0] == c) ++k;
  }
  start[26] = static_cast<uint8_t>(k);
  return start;
}();
static_assert(kKeywordStart[26] == std::size(kKeywords));

bool IsSchemaText(std::string_view u);  // one of the ERP's schemas (upper case)

// Equality of two texts, written out so that it is inlined in the long passes over a list (as a
// call it was a fifth of their cost); a literal's length is compared first, and its bytes inline.
[[gnu::always_inline]] inline bool Same(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

bool IsKeywordText(std::string_view u) {
  if (u.empty() || u[0] < 'A' || u[0] > 'Z') return false;
  const size_t c = static_cast<size_t>(u[0] - 'A');
  for (size_t k = kKeywordStart[c]; k < kKeywordStart[c + 1]; ++k)
    if (Same(kKeywords[k], u)) return true;
  return false;
}

// Every pass over a list asks these of each node: the lengths are compared before the bytes (a
// literal's length is known where it is written).
bool IsWord(const Node& n, std::string_view w) {
  return n.kind == Node::Leaf && n.tok.type == Tok::Ident && Same(n.tok.upper, w);
}
bool IsOp(const Node& n, std::string_view op) {
  return n.kind == Node::Leaf && n.tok.type == Tok::Op && Same(n.tok.text, op);
}
bool IsName(const Node& n) {
  return n.kind == Node::Leaf && (n.tok.type == Tok::Ident || n.tok.type == Tok::QuotedIdent);
}
bool IsKeyword(const Node& n) {
  return n.kind == Node::Leaf && n.tok.type == Tok::Ident && IsKeywordText(n.tok.upper);
}

bool IsOuterMark(const Node& n) {
  return n.kind == Node::Paren && n.kids.size() == 1 && n.kids[0].kind == Node::Leaf &&
         Same(n.kids[0].tok.text, "+"sv);
}

Node MakeLeaf(TextRef text, Tok type = Tok::Synthetic, TextRef pre = " ") {
  Node n;
  n.tok.type = type;
  n.tok.upper = type == Tok::Ident || type == Tok::Op ? UpperRef(text) : text;
  n.tok.text = text;
  n.tok.pre = pre;
  return n;
}

// The ")" written without blanks before it: one token that every such group shares.
const Token* PlainClose() {
  static const Token close = [] {
    Token t;
    t.type = Tok::Op;
    t.text = t.upper = ")";
    return t;
  }();
  return &close;
}

Node MakeParen(Nodes kids, TextRef pre = "") {
  Node n;
  n.kind = Node::Paren;
  n.tok.type = Tok::Op;
  n.tok.text = n.tok.upper = "(";
  n.tok.pre = pre;
  n.close = PlainClose();
  n.kids = std::move(kids);
  return n;
}

Node MakeSeq(Nodes kids) {
  Node n;
  n.kind = Node::Seq;
  n.kids = std::move(kids);
  return n;
}

Node MakeSeq2(Node a, Node b) {
  Nodes kids;
  kids.reserve(2);
  kids.push_back(std::move(a));
  kids.push_back(std::move(b));
  return MakeSeq(std::move(kids));
}

TextRef& FirstPre(Node& n) {
  if (n.kind == Node::Seq && !n.kids.empty()) return FirstPre(n.kids.front());
  return n.tok.pre;
}

void Write(const Node& n, std::string& out) {
  switch (n.kind) {
    case Node::Leaf:
      out += n.tok.pre;
      out += n.tok.text;
      break;
    case Node::Paren:
    case Node::Case:
      out += n.tok.pre;
      out += n.tok.text;
      for (const Node& k : n.kids) Write(k, out);
      out += n.close->pre;
      out += n.close->text;
      break;
    case Node::Seq:
      for (const Node& k : n.kids) Write(k, out);
      break;
  }
}

std::string Text(const Nodes& nodes) {
  std::string s;
  for (const Node& n : nodes) Write(n, s);
  return s;
}

[[noreturn]] void Fail(const std::string& message) {
  throw EDatabaseError(message);
}

// The statement's tokens as places in its text (see ScanSql), each made into a token only when the
// tree takes it: the list of places is a fifth the size of a list of tokens, and the tree's lists
// take the pages such a list would have touched. A DELETE without FROM gets one after its first
// word.
class StatementTokens {
 public:
  StatementTokens(const std::string& sql, const std::vector<SqlSpan>& spans) : sql_(sql), spans_(spans) {}
  size_t size() const { return spans_.size() + (from_ ? 1 : 0); }
  void InsertFrom() { from_ = true; }
  Tok Type(size_t i) const { return IsFrom(i) ? Tok::Ident : spans_[Index(i)].type; }
  std::string_view Text(size_t i) const {
    if (IsFrom(i)) return "FROM"sv;
    const SqlSpan& t = spans_[Index(i)];
    return {sql_.data() + t.begin, static_cast<size_t>(t.end - t.begin)};  // inside the text
  }
  std::string_view Pre(size_t i) const {
    if (IsFrom(i)) return " "sv;
    const size_t b = PreBegin(Index(i));
    return {sql_.data() + b, spans_[Index(i)].begin - b};
  }
  // Operators are one or two characters.
  bool IsOp(size_t i, std::string_view op) const {
    if (IsFrom(i)) return false;
    const SqlSpan& t = spans_[Index(i)];
    if (t.type != Tok::Op || t.end - t.begin != op.size()) return false;
    const char* p = sql_.data() + t.begin;
    return p[0] == op[0] && (op.size() == 1 || std::string_view(p, op.size()) == op);
  }
  // An identifier whose upper-case text is `word` (upper case).
  bool IsWord(size_t i, std::string_view word) const {
    if (Type(i) != Tok::Ident) return false;
    const std::string_view t = Text(i);
    if (t.size() != word.size()) return false;
    for (size_t k = 0; k < t.size(); ++k) {
      const char c = t[k] >= 'a' && t[k] <= 'z' ? static_cast<char>(t[k] - 'a' + 'A') : t[k];
      if (c != word[k]) return false;
    }
    return true;
  }
  // An identifier's upper-case text ("" for another token).
  std::string Word(size_t i) const {
    return i < size() && Type(i) == Tok::Ident ? UpperAscii(std::string(Text(i))) : std::string();
  }
  // The token at `i`: its texts are places in the statement, but for the upper case of a name
  // written in lower case and the value of a quoted name with doubled quotes (kept in the pool).
  void Take(size_t i, Token& out) const {
    if (IsFrom(i)) {
      out.type = Tok::Ident;
      out.text = out.upper = "FROM";
      out.pre = " ";
      return;
    }
    const size_t k = Index(i);
    const SqlSpan& span = spans_[k];
    out.type = span.type;
    out.text = TextRef::Of(Text(i));
    out.pre = TextRef::Of(Pre(i));
    switch (span.type) {
      case Tok::String:
        out.upper = TextRef();
        break;
      case Tok::QuotedIdent: {  // the value between the quotes, doubled quotes single
        const std::string_view t = out.text;
        const char q = t[0];
        const std::string_view inner = t.substr(1, t.size() >= 2 ? t.size() - 2 : 0);
        if (inner.find(q) == std::string_view::npos) {
          out.upper = TextRef::Of(inner);
          break;
        }
        std::string v;
        for (size_t c = 1; c + 1 < t.size(); ++c) {
          v += t[c];
          if (t[c] == q) ++c;
        }
        out.upper = TextRef(v);
        break;
      }
      case Tok::Ident:
      case Tok::Bind:
        out.upper = span.lower ? UpperRef(out.text) : out.text;
        break;
      default:
        out.upper = out.text;
        break;
    }
  }

 private:
  bool IsFrom(size_t i) const { return from_ && i == 1; }
  size_t Index(size_t i) const { return from_ && i > 1 ? i - 1 : i; }
  size_t PreBegin(size_t k) const { return k ? spans_[k - 1].end : 0; }
  const std::string& sql_;
  const std::vector<SqlSpan>& spans_;
  bool from_ = false;
};

// An IN list holds at most 1,000 expressions (ORA-01795): the group just closed, the last node of
// `parent`, after IN.
constexpr size_t kMaxListExpressions = 1000;
void CheckInList(const Nodes& parent) {
  const size_t n = parent.size();
  if (n < 2 || parent[n - 1].kind != Node::Paren || !IsWord(parent[n - 2], "IN")) return;
  size_t expressions = 1;
  for (const Node& k : parent[n - 1].kids) expressions += IsOp(k, ",") ? 1 : 0;
  if (expressions > kMaxListExpressions) Fail("ORA-01795: maximum number of expressions in a list is 1000");
}

// Groups parentheses and CASE ... END.
// A first pass over the tokens checks the grouping and counts each group's children; the second
// moves every token once into a list of its group's exact size, so the tree costs the statement's
// length however long a single group (an IN list, a select list) is.
Nodes BuildTree(const StatementTokens& tokens, Store& store) {
  enum Role : uint8_t { Element, OpenParen, OpenCase, Close };
  std::vector<Role> role(tokens.size(), Element);
  std::vector<uint32_t> count(tokens.size(), 0);  // an opening token: its group's children
  uint32_t topCount = 0, topCommas = 0;
  {
    std::vector<size_t> open;  // token index of each open group
    for (size_t i = 0; i < tokens.size(); ++i) {
      const bool caseOpen = !open.empty() && role[open.back()] == OpenCase;
      if (tokens.IsOp(i, "("sv)) {
        role[i] = OpenParen;
      } else if (tokens.IsWord(i, "CASE"sv)) {
        role[i] = OpenCase;
      } else if (tokens.IsOp(i, ")"sv) || (caseOpen && tokens.IsWord(i, "END"sv))) {
        bool paren = tokens.Type(i) == Tok::Op;
        if (open.empty() || (role[open.back()] == OpenParen) != paren)
          Fail(paren ? "ORA-00933: SQL command not properly ended" : "ORA-00905: missing keyword");
        role[i] = Close;
        open.pop_back();
        continue;
      }
      if (open.empty()) {
        ++topCount;
        if (tokens.IsOp(i, ","sv)) ++topCommas;
      } else {
        ++count[open.back()];
      }
      if (role[i] != Element) open.push_back(i);
    }
    if (!open.empty())
      Fail(role[open.back()] == OpenParen ? "ORA-00907: missing right parenthesis"
                                          : "ORA-00905: missing keyword");
  }
  Nodes top;
  // Room for an alias after each item of a select list (the headings are added in place), and for
  // the few nodes the block rewrites add (a table's alias, a clause's word): a long list that grew
  // by one node would be moved whole to fresh pages.
  top.reserve(topCount + topCommas + 1 + 16);
  std::vector<Node*> open;  // each list is sized first, so its nodes stay where they are
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (role[i] == Close) {
      if (tokens.Type(i) == Tok::Op && tokens.Pre(i).empty()) {
        open.back()->close = PlainClose();
      } else {
        Token t;
        tokens.Take(i, t);
        open.back()->close = store.Keep(std::move(t));
      }
      const Node* group = open.back();
      open.pop_back();
      if (group->kids.size() > 2 * kMaxListExpressions - 1)
        CheckInList(open.empty() ? top : open.back()->kids);
      continue;
    }
    Node& n = (open.empty() ? top : open.back()->kids).emplace_back();
    tokens.Take(i, n.tok);
    if (role[i] == Element) continue;
    n.kind = role[i] == OpenParen ? Node::Paren : Node::Case;
    n.kids.reserve(count[i]);
    open.push_back(&n);
  }
  return top;
}

// Calls every function on each list of the tree, innermost first.
template <typename F>
void ForEachList(Nodes& list, F&& f) {
  for (Node& n : list)
    if (n.kind != Node::Leaf) ForEachList(n.kids, f);
  f(list);
}

// ---------------------------------------------------------------------------------------------
// Names: schema tables, package calls, sequences, pseudo-columns.

std::string QuoteName(const std::string& name) {
  return QuoteText(name, '"');
}
std::string SqlString(const std::string& s) {
  return QuoteText(s, '\'');
}

std::string NamePart(const Node& n) {
  return n.tok.upper.str();
}

// A call of a registered routine: kb_call('NAME', args...). `args` is the call's group or null.
Node MakeCall(const std::string& name, Node* args, TextRef pre) {
  Node fn = MakeLeaf("kb_call", Tok::Synthetic, pre);
  fn.tok.upper = name;
  Nodes kids;
  kids.push_back(MakeLeaf(SqlString(name), Tok::String, ""));
  if (args) {
    if (!args->kids.empty()) {
      kids.push_back(MakeLeaf(",", Tok::Op, ""));
      for (Node& k : args->kids) kids.push_back(std::move(k));
    }
    Node paren = MakeParen(std::move(kids), args->tok.pre);
    paren.close = args->close;
    return MakeSeq2(std::move(fn), std::move(paren));
  }
  return MakeSeq2(std::move(fn), MakeParen(std::move(kids)));
}

void MapNames(Nodes& list, bool ddl, Store& store) {
  std::string_view prev = "(";  // views into the statement, the pool or literals
  bool inFrom = false;
  // The list is compacted in place as dotted names take the tokens after them: `w` nodes are
  // kept so far (an erase per name would move the rest of the list every time).
  size_t w = 0;
  auto keep = [&](size_t k) {
    if (w != k) list[w] = std::move(list[k]);
    ++w;
  };
  for (size_t i = 0; i < list.size(); ++i) {
    Node& n = list[i];
    if (n.kind != Node::Leaf) {
      MapNames(n.kids, ddl, store);
      prev = n.kind == Node::Paren ? ")" : "END";
      keep(i);
      continue;
    }
    bool afterDot = w > 0 && IsOp(list[w - 1], ".");
    auto at = [&](size_t k) -> Node* { return k < list.size() ? &list[k] : nullptr; };
    if (n.tok.type == Tok::Ident && !afterDot) {
      const std::string_view u = n.tok.upper;
      // TABLE(SCHEMA.PKG.FUNCTION(args)) in a FROM list: the table function's own table.
      if (Same(u, "TABLE"sv) &&
          (Same(prev, "FROM"sv) || Same(prev, "JOIN"sv) || (inFrom && Same(prev, ","sv))) && at(i + 1) &&
          list[i + 1].kind == Node::Paren) {
        Nodes& inner = list[i + 1].kids;
        std::string dotted;
        size_t k = 0;
        for (; k < inner.size() && inner[k].kind == Node::Leaf; ++k) {
          if (k % 2 == 0 && IsName(inner[k]))
            dotted += NamePart(inner[k]);
          else if (k % 2 == 1 && IsOp(inner[k], "."))
            dotted += ".";
          else
            break;
        }
        if (k >= 3 && k % 2 == 1 && k + 1 == inner.size() && inner[k].kind == Node::Paren) {
          Node args = std::move(inner[k]);
          args.tok.pre = "";
          Node name = MakeLeaf(QuoteName(dotted), Tok::QuotedIdent, n.tok.pre);
          name.tok.upper = dotted;
          list[i] = std::move(name);
          list[i + 1] = std::move(args);
          MapNames(list[i + 1].kids, ddl, store);
          keep(i);
          keep(i + 1);
          ++i;
          prev = ")";
          continue;
        }
      }
      // SCHEMA.NAME[.NAME]
      if (IsSchemaText(u) && at(i + 2) && IsOp(list[i + 1], ".") && IsName(list[i + 2])) {
        std::vector<std::string> parts = {std::string(u), NamePart(list[i + 2])};
        std::string lastWritten = list[i + 2].tok.text.str();
        size_t j = i + 3;
        if (at(j + 1) && IsOp(list[j], ".") && IsName(list[j + 1])) {
          parts.push_back(NamePart(list[j + 1]));
          lastWritten = list[j + 1].tok.text.str();
          j += 2;
        }
        const TextRef pre = n.tok.pre;
        Node repl;
        bool consumesGroup = false;
        if (parts.size() == 3 && (Same(parts[2], "NEXTVAL"sv) || Same(parts[2], "CURRVAL"sv))) {
          repl = MakeLeaf(std::string(Same(parts[2], "NEXTVAL"sv) ? "kb_nextval(" : "kb_currval(") +
                              SqlString(parts[0] + "." + parts[1]) + ")",
                          Tok::Synthetic, pre);
          repl.tok.upper = parts[2];
        } else {
          std::string dotted = parts[0] + "." + parts[1] + (parts.size() == 3 ? "." + parts[2] : "");
          bool tablePos =
              parts.size() == 2 &&
              (Same(prev, "FROM"sv) || Same(prev, "JOIN"sv) || Same(prev, "INTO"sv) ||
               Same(prev, "UPDATE"sv) || Same(prev, "TABLE"sv) || Same(prev, "VIEW"sv) ||
               Same(prev, "INDEX"sv) || Same(prev, "REFERENCES"sv) || Same(prev, "DELETE"sv) ||
               Same(prev, "SEQUENCE"sv) || (ddl && Same(prev, "ON"sv)) || (inFrom && Same(prev, ","sv)));
          if (tablePos) {
            repl = MakeLeaf(QuoteName(dotted), Tok::QuotedIdent, pre);
            repl.tok.upper = dotted;
            repl.info = store.Keep(Node::Info{parts[1], dotted, "", "", ""});
          } else if (at(j) && list[j].kind == Node::Paren && !IsOuterMark(list[j])) {
            repl = MakeCall(dotted, &list[j], pre);
            consumesGroup = true;
          } else {
            repl = MakeCall(dotted, nullptr, pre);
            if (parts.size() == 3) {
              repl.info = store.Keep(Node::Info{"", "", parts[0] + "." + parts[1], lastWritten, ""});
            }
          }
        }
        size_t end = consumesGroup ? j + 1 : j;
        list[i] = std::move(repl);
        if (consumesGroup) MapNames(list[i].kids[1].kids, ddl, store);
        keep(i);
        i = end - 1;
        prev = "NAME";
        continue;
      }
      // SEQ.NEXTVAL without a schema
      if (at(i + 2) && IsOp(list[i + 1], ".") &&
          (IsWord(list[i + 2], "NEXTVAL") || IsWord(list[i + 2], "CURRVAL"))) {
        std::string fn = Same(list[i + 2].tok.upper, "NEXTVAL"sv) ? "kb_nextval(" : "kb_currval(";
        Node repl = MakeLeaf(fn + SqlString(std::string(u)) + ")", Tok::Synthetic, n.tok.pre);
        repl.tok.upper = list[i + 2].tok.upper;
        list[i] = std::move(repl);
        keep(i);
        i += 2;
        prev = "NAME";
        continue;
      }
      // PACKAGE.FUNCTION(...) without a schema: a dotted name before "(" is always a call.
      if (at(i + 3) && IsOp(list[i + 1], ".") && IsName(list[i + 2]) && list[i + 3].kind == Node::Paren &&
          !IsOuterMark(list[i + 3]) && !Same(prev, "INTO"sv) && !Same(prev, "TABLE"sv) &&
          !(ddl && Same(prev, "ON"sv))) {
        std::string dotted = std::string(u) + "." + NamePart(list[i + 2]);
        Node repl = MakeCall(dotted, &list[i + 3], n.tok.pre);
        list[i] = std::move(repl);
        MapNames(list[i].kids[1].kids, ddl, store);
        keep(i);
        i += 3;
        prev = "NAME";
        continue;
      }
      bool beforeDot = at(i + 1) && IsOp(list[i + 1], ".");
      bool beforeParen = at(i + 1) && list[i + 1].kind == Node::Paren;
      if (Same(u, "SYSDATE"sv) && !beforeDot) {
        n.tok.text = "kb_sysdate()";
      } else if (Same(u, "USER"sv) && !beforeDot && !beforeParen) {
        n.tok.text = "kb_user()";
      } else if (Same(u, "MINUS"sv)) {
        n.tok.text = "EXCEPT";
      } else if (Same(u, "UNIQUE"sv) && Same(prev, "SELECT"sv)) {
        n.tok.text = "DISTINCT";
      } else if (Same(u, "NVL"sv) && beforeParen) {
        n.tok.text = "coalesce";
      }
      if (Same(u, "FROM"sv)) inFrom = true;
      if (Same(u, "WHERE"sv) || Same(u, "GROUP"sv) || Same(u, "ORDER"sv) || Same(u, "HAVING"sv) ||
          Same(u, "UNION"sv) || Same(u, "MINUS"sv) || Same(u, "INTERSECT"sv) || Same(u, "SET"sv) ||
          Same(u, "VALUES"sv) || Same(u, "ON"sv) || Same(u, "CONNECT"sv))
        inFrom = false;
      prev = beforeDot ? "NAME" : (IsKeywordText(u) || Same(u, "SEQUENCE"sv) ? u : "NAME");
      keep(i);
      continue;
    }
    if (n.tok.type == Tok::String && Same(n.tok.text, "''"sv)) {
      n.tok.text = "NULL";
      n.tok.type = Tok::Ident;
      n.tok.upper = "NULL";
    }
    prev = n.tok.type == Tok::Op ? n.tok.text : "NAME";
    keep(i);
  }
  list.erase(list.begin() + static_cast<long>(w), list.end());
}

// ---------------------------------------------------------------------------------------------
// Expressions: "||" as a NULL-ignoring concatenation with Oracle's precedence (that of + and -),
// and "/" as a division of real numbers.

bool IsArith(const Node& n) {
  if (n.kind != Node::Leaf || n.tok.type != Tok::Op) return false;
  const std::string_view t = n.tok.text;
  return t.size() == 1 ? t[0] == '+' || t[0] == '-' || t[0] == '*' || t[0] == '/' : Same(t, "||"sv);
}

// Index past the primary starting at i.
size_t SkipPrimary(const Nodes& list, size_t i) {
  ++i;
  while (i + 1 < list.size() && IsOp(list[i], ".") && (IsName(list[i + 1]) || IsOp(list[i + 1], "*"))) i += 2;
  if (i < list.size() && list[i].kind == Node::Paren && i > 0 && list[i - 1].kind != Node::Paren) ++i;
  if (i + 1 < list.size() && IsWord(list[i], "OVER") && list[i + 1].kind == Node::Paren) i += 2;
  return i;
}

Node BuildConcat(Nodes run) {
  std::vector<Nodes> terms(1);
  std::vector<Node> ops;
  bool expect = true;
  for (size_t i = 0; i < run.size();) {
    Node& n = run[i];
    if (!expect && (IsOp(n, "+") || IsOp(n, "-") || IsOp(n, "||"))) {
      ops.push_back(std::move(n));
      terms.emplace_back();
      expect = true;
      ++i;
      continue;
    }
    if (IsArith(n)) {
      terms.back().push_back(std::move(n));
      expect = true;
      ++i;
      continue;
    }
    size_t e = SkipPrimary(run, i);
    for (size_t k = i; k < e; ++k) terms.back().push_back(std::move(run[k]));
    i = e;
    expect = false;
  }
  Nodes acc = std::move(terms[0]);
  for (size_t k = 0; k < ops.size();) {
    if (Same(ops[k].tok.text, "||"sv)) {
      const TextRef pre = acc.empty() ? TextRef() : FirstPre(acc.front());
      if (!acc.empty()) FirstPre(acc.front()).clear();
      Nodes kids = std::move(acc);
      while (k < ops.size() && Same(ops[k].tok.text, "||"sv)) {
        kids.push_back(MakeLeaf(",", Tok::Op, ""));
        for (Node& t : terms[k + 1]) kids.push_back(std::move(t));
        ++k;
      }
      Node fn = MakeLeaf("kb_concat", Tok::Synthetic, pre);
      acc.clear();
      acc.push_back(std::move(fn));
      acc.push_back(MakeParen(std::move(kids)));
    } else {
      acc.push_back(std::move(ops[k]));
      for (Node& t : terms[k + 1]) acc.push_back(std::move(t));
      ++k;
    }
  }
  return MakeSeq(std::move(acc));
}

Node Wrapped(Nodes& list, size_t b, size_t e, const char* fn);

// A division by zero is ORA-01476 where SQLite answers NULL: a divisor other than a number
// literal that is not zero is checked as it runs (kb_divisor).
void GuardDivisors(Nodes& list) {
  Nodes out;
  size_t copied = 0;
  for (size_t i = 0; i + 1 < list.size(); ++i) {
    if (!IsOp(list[i], "/")) continue;
    size_t d = i + 1;
    while (d + 1 < list.size() && (IsOp(list[d], "-") || IsOp(list[d], "+"))) ++d;
    const size_t e = SkipPrimary(list, d);
    const Node& first = list[i + 1];
    if (e == i + 2 && first.kind == Node::Leaf && first.tok.type == Tok::Number &&
        std::strtod(first.tok.text.str().c_str(), nullptr) != 0)
      continue;
    if (out.empty()) out.reserve(list.size());
    for (; copied <= i; ++copied) out.push_back(std::move(list[copied]));
    out.push_back(Wrapped(list, i + 1, e, "kb_divisor"));
    copied = e;
    i = e - 1;
  }
  if (copied == 0) return;
  for (; copied < list.size(); ++copied) out.push_back(std::move(list[copied]));
  list = std::move(out);
}

void RewriteExpressions(Nodes& list) {
  GuardDivisors(list);
  struct Run {
    size_t b, e;
  };
  std::vector<Run> runs;
  size_t start = 0;
  bool expect = true, concat = false;
  auto close = [&](size_t e) {
    if (concat && e > start) runs.push_back({start, e});
    concat = false;
  };
  for (size_t i = 0; i < list.size();) {
    Node& n = list[i];
    bool boundary =
        IsKeyword(n) || (n.kind == Node::Leaf && n.tok.type == Tok::Op && !IsArith(n) &&
                         !Same(n.tok.text, "."sv) && !Same(n.tok.text, "("sv) && !Same(n.tok.text, ")"sv));
    if (boundary) {
      close(i);
      start = i + 1;
      expect = true;
      ++i;
      continue;
    }
    if (IsArith(n)) {
      if (!expect) {
        if (Same(n.tok.text, "||"sv)) concat = true;
        if (Same(n.tok.text, "/"sv)) n.tok.text = "* 1.0 /";
        expect = true;
      } else if (!IsOp(n, "+") && !IsOp(n, "-")) {
        close(i);
        start = i + 1;
      }
      ++i;
      continue;
    }
    if (!expect) {  // an alias or another word after a complete operand
      close(i);
      start = i + 1;
      expect = true;
      ++i;
      continue;
    }
    i = SkipPrimary(list, i);
    expect = false;
  }
  close(list.size());
  if (runs.empty()) return;
  // One pass that compacts the list in place with each run replaced by its one node (the runs are
  // in order and none is empty, so `w` never passes what is still to be read).
  size_t w = 0, next = 0;
  auto keep = [&](size_t k) {
    if (w != k) list[w] = std::move(list[k]);
    ++w;
  };
  for (const Run& r : runs) {
    for (; next < r.b; ++next) keep(next);
    Nodes run(std::make_move_iterator(list.begin() + static_cast<long>(r.b)),
              std::make_move_iterator(list.begin() + static_cast<long>(r.e)));
    list[w++] = BuildConcat(std::move(run));
    next = r.e;
  }
  for (; next < list.size(); ++next) keep(next);
  list.erase(list.begin() + static_cast<long>(w), list.end());
}

// Oracle sorts NULLs last ascending and first descending.
// The places of the marks are found first; the list then grows at its end and is moved back from
// the last node, each mark put in as its place is reached (an insert per item would move the rest
// of the list every time, and a copy would be a second list of its length).
void OrderNulls(Nodes& list) {
  bool any = false;
  for (size_t i = 0; i + 1 < list.size() && !any; ++i)
    any = IsWord(list[i], "ORDER") && IsWord(list[i + 1], "BY");
  if (!any) return;
  std::vector<std::pair<size_t, bool>> marks;  // (before which node, descending)
  size_t i = 0;
  while (i < list.size()) {
    if (!(i + 1 < list.size() && IsWord(list[i], "ORDER") && IsWord(list[i + 1], "BY"))) {
      ++i;
      continue;
    }
    size_t j = i + 2;  // the current item: list[j, k)
    auto endItem = [&](size_t k) {
      if (k <= j) return;
      const Node& last = list[k - 1];
      if ((IsWord(last, "FIRST") || IsWord(last, "LAST")) && k - 1 > j && IsWord(list[k - 2], "NULLS"))
        return;
      marks.emplace_back(k, IsWord(last, "DESC"));
    };
    size_t k = i + 2;
    for (; k < list.size(); ++k) {
      const Node& n = list[k];
      if (IsWord(n, "LIMIT") || IsWord(n, "OFFSET") || IsWord(n, "ROWS") || IsWord(n, "RANGE") ||
          IsWord(n, "FOR") || IsOp(n, ";"))
        break;
      if (IsOp(n, ",")) {
        endItem(k);
        j = k + 1;
      }
    }
    endItem(k);
    i = k;
  }
  size_t r = list.size();
  list.resize(r + marks.size());
  size_t to = list.size();
  for (size_t m = marks.size(); m-- > 0;) {
    while (r > marks[m].first) list[--to] = std::move(list[--r]);
    list[--to] = MakeLeaf(TextRef(marks[m].second ? "NULLS FIRST" : "NULLS LAST"), Tok::Ident);
    list[to].tok.upper = "NULLS";
  }
}

// ---------------------------------------------------------------------------------------------
// Query blocks: FROM lists, "(+)" outer joins, DUAL, ROWNUM, ROWID.

std::vector<std::pair<size_t, size_t>> SplitTop(const Nodes& list, size_t b, size_t e, const char* sep) {
  std::vector<std::pair<size_t, size_t>> parts;
  size_t s = b;
  for (size_t i = b; i < e; ++i)
    if (IsOp(list[i], sep)) {
      parts.push_back({s, i});
      s = i + 1;
    }
  parts.push_back({s, e});
  return parts;
}

void CollectRefs(const Nodes& nodes, const NameSet& aliases, NameSet& refs) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Node& n = nodes[i];
    if (n.kind != Node::Leaf) {
      CollectRefs(n.kids, aliases, refs);
      continue;
    }
    if (!n.Get(&Node::Info::refAlias).empty()) refs.insert(n.Get(&Node::Info::refAlias));
    if (IsName(n) && i + 1 < nodes.size() && IsOp(nodes[i + 1], ".") && !(i > 0 && IsOp(nodes[i - 1], "."))) {
      std::string a = UpperAscii((n.tok.type == Tok::QuotedIdent ? n.tok.upper : n.tok.text).str());
      if (aliases.count(a)) refs.insert(a);
    }
  }
}

// Removes the "(+)" marks of a condition and records the tables they mark.
void TakeOuterMarks(Nodes& nodes, NameSet& marked, bool& unqualified) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    Node& n = nodes[i];
    if (n.kind == Node::Paren && n.kids.size() == 1 && IsOp(n.kids[0], "+")) {
      if (i >= 3 && IsOp(nodes[i - 2], ".") && IsName(nodes[i - 3])) {
        const Node& a = nodes[i - 3];
        marked.insert(UpperAscii((a.tok.type == Tok::QuotedIdent ? a.tok.upper : a.tok.text).str()));
      } else if (i >= 1 && !nodes[i - 1].Get(&Node::Info::refAlias).empty()) {
        marked.insert(nodes[i - 1].Get(&Node::Info::refAlias));
      } else {
        unqualified = true;
      }
      nodes.erase(nodes.begin() + static_cast<long>(i));
      --i;
      continue;
    }
    if (n.kind != Node::Leaf) TakeOuterMarks(n.kids, marked, unqualified);
  }
}

bool HasOuterMark(const Node& n) {
  if (n.kind == Node::Leaf) return false;
  if (n.kind == Node::Paren && n.kids.size() == 1 && IsOp(n.kids[0], "+")) return true;
  for (const Node& k : n.kids)
    if (HasOuterMark(k)) return true;
  return false;
}

bool ContainsWord(const Nodes& nodes, const char* word, bool intoSelects) {
  for (const Node& n : nodes) {
    if (IsWord(n, word)) return true;
    if (n.kind != Node::Leaf) {
      if (!intoSelects && !n.kids.empty() && IsWord(n.kids[0], "SELECT")) continue;
      if (ContainsWord(n.kids, word, intoSelects)) return true;
    }
  }
  return false;
}

void ReplaceRownum(Nodes& nodes) {
  for (Node& n : nodes) {
    if (IsWord(n, "ROWNUM")) {
      n.tok.text = "ROW_NUMBER() OVER ()";
      n.tok.type = Tok::Synthetic;
    } else if (n.kind != Node::Leaf && !(n.kids.size() && IsWord(n.kids[0], "SELECT"))) {
      ReplaceRownum(n.kids);
    }
  }
}

void ResolveDotted(Nodes& nodes, const NameMap<std::string>& tables, Store& store) {
  for (Node& n : nodes) {
    if (!n.Get(&Node::Info::dotted).empty()) {
      auto it = tables.find(n.Get(&Node::Info::dotted));
      if (it != tables.end()) {
        const TextRef pre = FirstPre(n);
        Node col = MakeLeaf(it->second + "." + n.Get(&Node::Info::dottedColumn), Tok::Synthetic, pre);
        col.info = store.Keep(Node::Info{"", "", "", "", it->second});
        n = std::move(col);
      }
      continue;
    }
    if (n.kind != Node::Leaf) ResolveDotted(n.kids, tables, store);
  }
}

Nodes Slice(Nodes& list, size_t b, size_t e) {
  return Nodes(std::make_move_iterator(list.begin() + static_cast<long>(b)),
               std::make_move_iterator(list.begin() + static_cast<long>(e)));
}

void Append(Nodes& to, Nodes&& from) {
  for (Node& n : from) to.push_back(std::move(n));
}

// Moves list[b, e) to the end of `to` (no list of its own in between).
void AppendRange(Nodes& to, Nodes& list, size_t b, size_t e) {
  to.insert(to.end(), std::make_move_iterator(list.begin() + static_cast<long>(b)),
            std::make_move_iterator(list.begin() + static_cast<long>(e)));
}

// Rewrites one SELECT block (list starts with SELECT). `compound`: part of a UNION and the like.
Nodes RewriteBlock(Nodes list, bool compound, const Facts& facts) {
  // Clause positions: the first of each, found in one pass over the block.
  size_t end = list.size();
  size_t from = end, where = end, group = end, having = end, order = end, forUpdate = end;
  for (size_t i = 1; i < end; ++i) {
    const Node& n = list[i];
    if (n.kind != Node::Leaf || n.tok.type != Tok::Ident) continue;
    const std::string_view u = n.tok.upper;
    auto nextIs = [&](const char* w2) { return i + 1 < end && IsWord(list[i + 1], w2); };
    if (Same(u, "FROM"sv)) {
      if (from == end) from = i;
    } else if (Same(u, "WHERE"sv)) {
      if (where == end) where = i;
    } else if (Same(u, "GROUP"sv)) {
      if (group == end && nextIs("BY")) group = i;
    } else if (Same(u, "HAVING"sv)) {
      if (having == end) having = i;
    } else if (Same(u, "ORDER"sv)) {
      if (order == end && nextIs("BY")) order = i;
    } else if (Same(u, "FOR"sv)) {
      if (forUpdate == end && nextIs("UPDATE")) forUpdate = i;
    }
  }
  // The clauses the rewrites below move between need their order: no WHERE before the FROM.
  if (where < end && (from >= end || where < from)) Fail("ORA-00933: SQL command not properly ended");
  // Nor a WHERE after GROUP BY, HAVING or ORDER BY, nor either of those after the ORDER BY.
  if (where < end && (where > group || where > having || where > order))
    Fail("ORA-00933: SQL command not properly ended");
  if (order < end && ((group < end && group > order) || (having < end && having > order)))
    Fail("ORA-00933: SQL command not properly ended");
  auto nextClause = [&](size_t after) {
    size_t r = end;
    for (size_t c : {from, where, group, having, order, forUpdate})
      if (c > after && c < r) r = c;
    return r;
  };
  if (forUpdate < end) {  // row locks mean nothing to a single-writer engine
    list.erase(list.begin() + static_cast<long>(forUpdate), list.end());
    end = list.size();
  }

  // FROM items: DUAL, aliases of schema tables, dotted column references.
  std::vector<std::pair<size_t, size_t>> items;
  std::vector<std::string> itemAlias;
  NameSet aliases;
  NameMap<std::string> tables;
  bool ansiJoin = false;
  if (from < end) {
    size_t fromEnd = nextClause(from);
    items = SplitTop(list, from + 1, fromEnd, ",");
    // DUAL and schema tables without an alias get a name after them: noted first, then put in
    // with one move of the list (an insert per item would move the rest of the list every time).
    std::vector<std::pair<size_t, Node>> added;  // (position before any is put in, name)
    for (auto& [b, e] : items) {
      for (size_t k = b; k < e; ++k)
        if (IsWord(list[k], "JOIN")) ansiJoin = true;
      if (e == b) {
        if (items.size() > 1) Fail("ORA-00903: invalid table name");  // an empty item: FROM a, , b
        continue;
      }
      Node& first = list[b];
      if (IsWord(first, "DUAL") && e - b <= 2) {
        const TextRef pre = first.tok.pre;
        first = MakeLeaf("(SELECT 'X' AS DUMMY)", Tok::Synthetic, pre);
        if (e - b == 1) added.emplace_back(e, MakeLeaf("DUAL", Tok::Ident));
      } else if (!first.Get(&Node::Info::tableAlias).empty() && e - b == 1) {
        added.emplace_back(e, MakeLeaf(first.Get(&Node::Info::tableAlias), Tok::Ident));
      }
    }
    const size_t shift = added.size();
    if (!added.empty()) {
      // The list grows at its end (into the room the tree left for aliases) and is moved back from
      // the last node, each name put in as its place is reached.
      size_t r = list.size();
      list.resize(r + added.size());
      size_t to = list.size();
      for (size_t a = added.size(); a-- > 0;) {
        while (r > added[a].first) list[--to] = std::move(list[--r]);
        list[--to] = std::move(added[a].second);
      }
      size_t a = 0;
      for (auto& [b, e] : items) {
        b += a;
        e += a;
        if (a < added.size() && added[a].first + a == e) {
          ++e;
          ++a;
        }
      }
    }
    for (auto& [b, e] : items) {
      if (e == b) {
        itemAlias.emplace_back();  // one alias per item, so the join rewrite stays aligned
        continue;
      }
      std::string alias;
      if (e - b == 1 && IsName(list[b]))
        alias =
            UpperAscii((list[b].tok.type == Tok::QuotedIdent ? list[b].tok.upper : list[b].tok.text).str());
      if (e - b >= 2 && IsName(list[e - 1]))
        alias = UpperAscii(
            (list[e - 1].tok.type == Tok::QuotedIdent ? list[e - 1].tok.upper : list[e - 1].tok.text).str());
      if (!alias.empty() && list[b].kind == Node::Leaf && !list[b].Get(&Node::Info::tableKey).empty() &&
          e - b == 2)
        tables[list[b].Get(&Node::Info::tableKey)] = alias;
      itemAlias.push_back(alias);
      if (!alias.empty()) aliases.insert(alias);
    }
    where += shift;
    group += shift;
    having += shift;
    order += shift;
    end = list.size();
    forUpdate = end;
    if (where > end) where = end;
    if (group > end) group = end;
    if (having > end) having = end;
    if (order > end) order = end;
  }
  if (!tables.empty() && facts.dotted) ResolveDotted(list, tables, *facts.store);

  // WHERE conjuncts.
  std::vector<Nodes> conjuncts;
  std::vector<TextRef> conjPre;
  size_t whereEnd = where < end ? nextClause(where) : end;
  bool splitWhere = false;
  if (where < end) {
    bool topOr = false;
    for (size_t k = where + 1; k < whereEnd; ++k)
      if (IsWord(list[k], "OR")) topOr = true;
    bool hasPlus = false, hasRownum = false;
    for (size_t k = where + 1; k < whereEnd; ++k) {
      if (IsWord(list[k], "ROWNUM")) hasRownum = true;
      if (facts.outerMarks && HasOuterMark(list[k])) hasPlus = true;
    }
    if ((hasPlus || hasRownum) && !topOr) {
      splitWhere = true;
      size_t s = where + 1;
      bool between = false;
      for (size_t k = where + 1; k <= whereEnd; ++k) {
        if (k < whereEnd && IsWord(list[k], "BETWEEN")) between = true;
        if (k == whereEnd || IsWord(list[k], "AND")) {
          if (k < whereEnd && between) {
            between = false;
            continue;
          }
          Nodes c = Slice(list, s, k);
          conjPre.push_back(k < whereEnd ? list[k].tok.pre : TextRef());
          conjuncts.push_back(std::move(c));
          s = k + 1;
        }
      }
    }
  }

  // ROWNUM limits.
  Nodes limit;
  if (splitWhere) {
    for (size_t c = 0; c < conjuncts.size(); ++c) {
      Nodes& cj = conjuncts[c];
      bool direct = false;
      for (const Node& n : cj)
        if (IsWord(n, "ROWNUM")) direct = true;
      if (!direct) continue;
      if (cj.size() != 3) Fail("ORA-00900: invalid SQL statement");
      bool left = IsWord(cj[0], "ROWNUM");
      Node& value = left ? cj[2] : cj[0];
      std::string op = cj[1].tok.text.str();
      if (!left) op = op == ">="sv ? "<=" : op == ">"sv ? "<" : op == "<="sv ? ">=" : op == "<"sv ? ">" : op;
      std::string v;
      Write(value, v);
      if (op == "<="sv)
        limit = {MakeLeaf("LIMIT", Tok::Ident), MakeLeaf("(" + v + ")")};
      else if (op == "<"sv)
        limit = {MakeLeaf("LIMIT", Tok::Ident), MakeLeaf("(" + v + ") - 1")};
      else if (op == "="sv && value.kind == Node::Leaf && Same(value.tok.text, "1"sv))
        limit = {MakeLeaf("LIMIT", Tok::Ident), MakeLeaf("1")};
      else
        Fail("ORA-00900: invalid SQL statement");
      conjuncts.erase(conjuncts.begin() + static_cast<long>(c));
      conjPre.erase(conjPre.begin() + static_cast<long>(c));
      --c;
    }
  }

  // "(+)" outer joins.
  Nodes newFrom;
  bool rebuildFrom = false;
  if (splitWhere && from < end) {
    NameMap<std::vector<size_t>> onConds;
    NameMap<NameSet> deps;
    std::vector<bool> keep(conjuncts.size(), true);
    for (size_t c = 0; c < conjuncts.size(); ++c) {
      NameSet marked;
      bool unqualified = false;
      TakeOuterMarks(conjuncts[c], marked, unqualified);
      if (marked.empty() && !unqualified) continue;
      NameSet refs;
      CollectRefs(conjuncts[c], aliases, refs);
      if (unqualified) {
        // A mark on a column without its table: the one table of the FROM list the condition
        // does not name otherwise.
        std::vector<std::string> others;
        for (const std::string& a : aliases)
          if (!refs.count(a)) others.push_back(a);
        if (others.size() != 1) Fail("ORA-00918: column ambiguously defined");
        marked.insert(others[0]);
      }
      if (marked.size() > 1) Fail("ORA-01468: a predicate may reference only one outer-joined table");
      const std::string outer = *marked.begin();
      if (!aliases.count(outer)) Fail("ORA-00904: \"" + outer + "\": invalid identifier");
      refs.erase(outer);
      onConds[outer].push_back(c);
      deps[outer].insert(refs.begin(), refs.end());
      keep[c] = false;
    }
    if (!onConds.empty()) {
      // The blanks and comments before the comma that preceded an item.
      auto SeparatorPre = [&](size_t k) -> TextRef {
        if (k == 0 || items[k].first == 0) return " ";
        const Node& sep = list[items[k].first - 1];
        return IsOp(sep, ",") && !sep.tok.pre.empty() ? sep.tok.pre : TextRef(" ");
      };
      if (ansiJoin) Fail("ORA-25156: old style outer join (+) cannot be used with ANSI joins");
      rebuildFrom = true;
      // Room for the items and, per item, a separator or LEFT JOIN, ON and its conditions.
      newFrom.reserve(nextClause(from) - from + 2 * items.size() + 2 * conjuncts.size());
      NameSet placed;
      std::vector<bool> done(items.size(), false);
      bool firstItem = true;
      for (size_t k = 0; k < items.size(); ++k) {
        if (onConds.count(itemAlias[k])) continue;
        if (!firstItem) newFrom.push_back(MakeLeaf(",", Tok::Op, SeparatorPre(k)));
        AppendRange(newFrom, list, items[k].first, items[k].second);
        placed.insert(itemAlias[k]);
        done[k] = true;
        firstItem = false;
      }
      for (bool progress = true; progress;) {
        progress = false;
        for (size_t k = 0; k < items.size(); ++k) {
          if (done[k]) continue;
          const std::string& a = itemAlias[k];
          bool ready = true;
          for (const std::string& d : deps[a])
            if (!placed.count(d)) ready = false;
          if (!ready) continue;
          newFrom.push_back(MakeLeaf(TextRef(firstItem ? "" : "LEFT JOIN"), Tok::Ident,
                                     firstItem ? TextRef() : SeparatorPre(k)));
          AppendRange(newFrom, list, items[k].first, items[k].second);
          newFrom.push_back(MakeLeaf("ON", Tok::Ident));
          bool firstCond = true;
          for (size_t c : onConds[a]) {
            if (!firstCond) newFrom.push_back(MakeLeaf("AND", Tok::Ident));
            Nodes cond = std::move(conjuncts[c]);
            if (!cond.empty()) FirstPre(cond.front()) = "";
            newFrom.push_back(MakeParen(std::move(cond), " "));
            firstCond = false;
          }
          placed.insert(a);
          done[k] = true;
          firstItem = false;
          progress = true;
        }
      }
      for (size_t k = 0; k < items.size(); ++k)
        if (!done[k]) Fail("ORA-01416: two tables cannot be outer-joined to each other");
      std::vector<Nodes> rest;
      std::vector<TextRef> restPre;
      for (size_t c = 0; c < conjuncts.size(); ++c)
        if (keep[c]) {
          rest.push_back(std::move(conjuncts[c]));
          restPre.push_back(conjPre[c]);
        }
      conjuncts = std::move(rest);
      conjPre = std::move(restPre);
    }
  }

  // ROWNUM elsewhere numbers the rows before ORDER BY, as Oracle does.
  for (auto& c : conjuncts)
    if (ContainsWord(c, "ROWNUM", false)) Fail("ORA-00900: invalid SQL statement");

  // Nothing moves: the block stays as it is (the common case).
  bool rowidInList = false;
  for (size_t k = 1; facts.rowid && k < (from < end ? from : end); ++k)
    if (IsWord(list[k], "ROWID")) rowidInList = true;
  if (!splitWhere && !rowidInList) {
    if (facts.rownum) ReplaceRownum(list);
    return list;
  }

  // Reassemble. The select list stays where it is (or is replaced by its ROWID rewrite); the
  // clauses after it are put together in a list of their exact size and then moved in after it
  // (a copy of the whole block would be a second list of its length, on fresh pages).
  size_t selEnd = from < end ? from : (where < end ? where : end);
  Nodes selectPart;
  if (rowidInList) {
    // ROWID in the select list: the row id as text.
    selectPart = Slice(list, 0, selEnd);
    size_t s = 1;
    while (s < selectPart.size() && (IsWord(selectPart[s], "DISTINCT") || IsWord(selectPart[s], "ALL"))) ++s;
    auto parts = SplitTop(selectPart, s, selectPart.size(), ",");
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
      auto [b, e] = *it;
      size_t len = e - b;
      bool plain = len >= 1 && IsWord(selectPart[b], "ROWID");
      bool qualified = len >= 3 && IsName(selectPart[b]) && IsOp(selectPart[b + 1], ".") &&
                       IsWord(selectPart[b + 2], "ROWID");
      size_t used = plain ? 1 : qualified ? 3 : 0;
      if (!used) continue;
      std::string ref;
      Nodes refNodes(selectPart.begin() + static_cast<long>(b),
                     selectPart.begin() + static_cast<long>(b + used));
      const TextRef pre = FirstPre(refNodes.front());
      FirstPre(refNodes.front()).clear();
      Write(MakeSeq(refNodes), ref);
      Node cast = MakeLeaf("CAST(" + ref + " AS TEXT)", Tok::Synthetic, pre);
      selectPart.erase(selectPart.begin() + static_cast<long>(b),
                       selectPart.begin() + static_cast<long>(b + used));
      selectPart.insert(selectPart.begin() + static_cast<long>(b), std::move(cast));
      if (len == used)
        selectPart.insert(selectPart.begin() + static_cast<long>(b + 1),
                          MakeLeaf("\"ROWID\"", Tok::QuotedIdent));
    }
  }
  const size_t fromEnd = from < end ? nextClause(from) : end;
  size_t restStart = where < end ? whereEnd : (from < end ? fromEnd : selEnd);
  size_t restEnd = order < end && !limit.empty() ? order : end;
  size_t clauses = restStart < restEnd ? restEnd - restStart : 0;
  if (from < end) clauses += rebuildFrom ? 1 + newFrom.size() : fromEnd - from;
  if (where < end && !splitWhere) clauses += whereEnd - where;
  if (where < end && splitWhere && !conjuncts.empty()) {
    clauses += conjuncts.size();  // WHERE and the ANDs between
    for (const Nodes& c : conjuncts) clauses += c.size();
  }
  // The ORDER BY that goes outside a ROWNUM limit, and the WHERE word: taken before the rest of
  // the block moves.
  Nodes orderBy;
  if (!limit.empty() && order < end) orderBy = Slice(list, order, end);
  Node whereWord;
  if (where < end && splitWhere && !conjuncts.empty()) whereWord = std::move(list[where]);
  // With the select list where it was, the clauses are written over the list itself: the rest of
  // the block goes to its final place first (its room is known), then the FROM and WHERE clauses
  // go before it, where only nodes already taken were. Otherwise they are put together apart.
  const bool inPlace = !rowidInList;
  const size_t restLen = restStart < restEnd ? restEnd - restStart : 0;
  Nodes tail;
  size_t w = selEnd;  // in place: where the next node goes
  const size_t restAt = selEnd + clauses - restLen;
  if (inPlace) {
    const size_t total = selEnd + clauses;
    if (total > list.size()) list.resize(total);
    if (restAt > restStart) {
      for (size_t k = restLen; k-- > 0;) list[restAt + k] = std::move(list[restStart + k]);
    } else if (restAt < restStart) {
      for (size_t k = 0; k < restLen; ++k) list[restAt + k] = std::move(list[restStart + k]);
    }
  } else {
    tail.reserve(clauses);
  }
  auto put = [&](Node&& n) {
    if (!inPlace) {
      tail.push_back(std::move(n));
    } else {
      if (&list[w] != &n) list[w] = std::move(n);
      ++w;
    }
  };
  auto putRange = [&](size_t b, size_t e) {
    for (size_t k = b; k < e; ++k) put(std::move(list[k]));
  };
  if (from < end) {
    if (rebuildFrom) {
      put(std::move(list[from]));
      for (Node& n : newFrom) put(std::move(n));
    } else {
      putRange(from, fromEnd);
    }
  }
  if (where < end) {
    if (splitWhere) {
      if (!conjuncts.empty()) {
        put(std::move(whereWord));
        for (size_t c = 0; c < conjuncts.size(); ++c) {
          if (c > 0) put(MakeLeaf("AND", Tok::Ident, conjPre[c - 1].empty() ? TextRef(" ") : conjPre[c - 1]));
          for (Node& n : conjuncts[c]) put(std::move(n));
        }
      }
    } else {
      putRange(where, whereEnd);
    }
  }
  Nodes out;
  if (inPlace) {
    assert(w == restAt);
    list.resize(restAt + restLen);
    out = std::move(list);
  } else {
    putRange(restStart, restEnd);
    out = std::move(selectPart);
    AppendRange(out, tail, 0, tail.size());
  }
  if (facts.rownum) ReplaceRownum(out);
  if (!limit.empty()) {
    if (order < end || compound) {
      Nodes wrapped;
      wrapped.push_back(MakeLeaf("SELECT * FROM", Tok::Ident, FirstPre(out.front())));
      wrapped.back().tok.upper = "SELECT";
      FirstPre(out.front()) = "";
      RewriteExpressions(out);
      Append(out, std::move(limit));
      // The limited rows are materialized first: SQLite would otherwise merge the LIMIT with the
      // outer ORDER BY.
      Nodes cte;
      cte.push_back(MakeLeaf("WITH kb_rownum AS MATERIALIZED", Tok::Synthetic, ""));
      cte.push_back(MakeParen(std::move(out), " "));
      cte.push_back(MakeLeaf("SELECT * FROM kb_rownum", Tok::Synthetic, " "));
      wrapped.push_back(MakeParen(std::move(cte), " "));
      if (order < end) {
        // The outer ORDER BY names the inner block's columns.
        Nodes plain;
        for (size_t k = 0; k < orderBy.size(); ++k) {
          if (k + 2 < orderBy.size() && IsName(orderBy[k]) && IsOp(orderBy[k + 1], ".") &&
              IsName(orderBy[k + 2])) {
            orderBy[k + 2].tok.pre = orderBy[k].tok.pre;
            ++k;
            continue;
          }
          plain.push_back(std::move(orderBy[k]));
        }
        Append(wrapped, std::move(plain));
      }
      return wrapped;
    }
    Append(out, std::move(limit));
  }
  return out;
}

// The query blocks of a list that holds SELECT (`setWord`: and UNION, INTERSECT or EXCEPT).
void RewriteQueries(Nodes& list, bool setWord, const Facts& facts) {
  // Parts of a compound query.
  std::vector<std::pair<size_t, size_t>> parts;
  size_t s = 0;
  for (size_t i = 0; setWord && i < list.size(); ++i)
    if (IsWord(list[i], "UNION") || IsWord(list[i], "INTERSECT") || IsWord(list[i], "EXCEPT") ||
        IsWord(list[i], "MINUS")) {
      parts.push_back({s, i});
      s = i + 1;
      if (i + 1 < list.size() && IsWord(list[i + 1], "ALL")) s = i + 2;
    }
  parts.push_back({s, list.size()});
  bool compound = parts.size() > 1;
  // The rewritten blocks and what lies between them are written back over the list as it is read
  // (a block seldom comes out longer than it went in; once one would overrun what is still to be
  // read, the rest goes to a new list), so that a compound query of many parts costs its length,
  // not parts times length, and no second list of its length is made.
  Nodes out;
  bool inPlace = true;
  size_t w = 0, pos = 0;  // in place: nodes written, nodes read (w <= pos)
  auto put = [&](Node&& n) {
    if (!inPlace) {
      out.push_back(std::move(n));
      return;
    }
    if (&list[w] != &n) list[w] = std::move(n);
    ++w;
  };
  for (size_t p = 0; p < parts.size(); ++p) {
    size_t b = parts[p].first;
    // Leading words before SELECT (INSERT INTO t (...) SELECT, CREATE VIEW v AS SELECT).
    while (b < parts[p].second && !IsWord(list[b], "SELECT")) ++b;
    if (b >= parts[p].second) continue;
    size_t e = parts[p].second;
    // The ORDER BY of the last part belongs to the whole compound query.
    size_t tail = e;
    if (compound && p + 1 == parts.size()) {
      for (size_t k = b; k + 1 < e; ++k)
        if (IsWord(list[k], "ORDER") && IsWord(list[k + 1], "BY")) tail = k;
    }
    if (b == 0 && tail == list.size()) {
      // The block is the whole list (a plain query): rewritten where it stands.
      list = RewriteBlock(std::move(list), compound, facts);
      return;
    }
    for (; pos < b; ++pos) put(std::move(list[pos]));
    Nodes block = RewriteBlock(Slice(list, b, tail), compound, facts);
    if (inPlace && w + block.size() > tail) {
      inPlace = false;
      out.reserve(list.size() + block.size());
      for (size_t k = 0; k < w; ++k) out.push_back(std::move(list[k]));
    }
    for (Node& n : block) put(std::move(n));
    pos = tail;
  }
  for (; pos < list.size(); ++pos) put(std::move(list[pos]));
  if (inPlace)
    list.erase(list.begin() + static_cast<long>(w), list.end());
  else
    list = std::move(out);
}

// Every list of the tree, innermost first. One pass over a list notes which rewrites have
// anything to do in it (the query rewrite moves no SELECT, "/", "||" or ORDER into a list).
void Rewrite(Nodes& list, const Facts& facts) {
  bool select = false, setWord = false, arith = false, order = false;
  for (Node& n : list) {
    if (n.kind != Node::Leaf) {
      Rewrite(n.kids, facts);
    } else if (n.tok.type == Tok::Ident) {
      const std::string_view u = n.tok.upper;
      select = select || Same(u, "SELECT"sv);
      // MINUS is written EXCEPT by then, its upper-case form kept.
      setWord = setWord || Same(u, "UNION"sv) || Same(u, "INTERSECT"sv) || Same(u, "EXCEPT"sv) ||
                Same(u, "MINUS"sv);
      order = order || Same(u, "ORDER"sv);
    } else if (n.tok.type == Tok::Op) {
      arith = arith || Same(n.tok.text, "/"sv) || Same(n.tok.text, "||"sv);
    }
  }
  if (select) RewriteQueries(list, setWord, facts);
  if (arith) RewriteExpressions(list);
  if (order) OrderNulls(list);
}

// ---------------------------------------------------------------------------------------------
// Grouping: what Oracle refuses of a query block's aggregates, GROUP BY and DISTINCT, where SQLite
// takes the statement (a column that is neither grouped nor aggregated reads one of its rows).

bool HasAlias(const Nodes& list, size_t b, size_t e);

// The text of a run of nodes for comparing expressions: names in upper case, no blanks or comments.
void AppendNormal(const Node& n, std::string& out) {
  switch (n.kind) {
    case Node::Leaf:
      out += n.tok.type == Tok::Ident || n.tok.type == Tok::Op ? n.tok.upper : n.tok.text;
      out += ' ';
      return;
    case Node::Paren:
    case Node::Case:
      out += n.tok.upper;
      out += ' ';
      for (const Node& k : n.kids) AppendNormal(k, out);
      out += n.close->upper;
      out += ' ';
      return;
    case Node::Seq:
      for (const Node& k : n.kids) AppendNormal(k, out);
      return;
  }
}

std::string NormalText(const Nodes& list, size_t b, size_t e) {
  std::string out;
  for (size_t i = b; i < e; ++i) AppendNormal(list[i], out);
  return out;
}

bool IsAggregateName(const Node& n) {
  static constexpr std::string_view kAggregates[] = {
      "AVG"sv, "COUNT"sv, "LISTAGG"sv, "MAX"sv, "MEDIAN"sv, "MIN"sv, "STDDEV"sv, "SUM"sv, "VARIANCE"sv};
  if (n.kind != Node::Leaf || n.tok.type != Tok::Ident) return false;
  for (std::string_view a : kAggregates)
    if (Same(n.tok.upper, a)) return true;
  return false;
}

// Words that name no column where an expression may hold them.
bool IsNonColumnWord(const Node& n) {
  static constexpr std::string_view kWords[] = {
      "SYSDATE"sv,  "SYSTIMESTAMP"sv, "USER"sv,    "UID"sv,      "ROWNUM"sv, "LEVEL"sv, "NULL"sv,
      "ROWID"sv,    "CURRENT_DATE"sv, "LEADING"sv, "TRAILING"sv, "BOTH"sv,   "YEAR"sv,  "MONTH"sv,
      "DAY"sv,      "HOUR"sv,         "MINUTE"sv,  "SECOND"sv,   "TRUE"sv,   "FALSE"sv, "DATE"sv,
      "INTERVAL"sv, "TIMESTAMP"sv,    "NEXTVAL"sv, "CURRVAL"sv,  "WITHIN"sv, "DUAL"sv};
  if (IsKeyword(n)) return true;
  for (std::string_view w : kWords)
    if (Same(n.tok.upper, w)) return true;
  return false;
}

bool HoldsSelect(const Node& n) {
  return n.kind == Node::Paren && !n.kids.empty() &&
         (IsWord(n.kids[0], "SELECT") || IsWord(n.kids[0], "WITH"));
}

// What an expression holds outside subqueries: aggregates, and the column references outside
// them that no group expression covers (each as its text, for the message).
struct GroupScan {
  const std::set<std::string>* groups = nullptr;  // normal texts of the GROUP BY items (null: none)
  bool aggregate = false;
  std::vector<std::string> loose;
};

void ScanExpression(const Nodes& list, size_t b, size_t e, GroupScan& scan) {
  auto covered = [&](size_t from, size_t to) {
    return scan.groups && scan.groups->count(NormalText(list, from, to)) > 0;
  };
  if (b < e && covered(b, e)) return;
  for (size_t i = b; i < e; ++i) {
    const Node& n = list[i];
    if (n.kind == Node::Paren) {
      if (HoldsSelect(n) || covered(i, i + 1)) continue;
      // Each argument (or the one expression) on its own.
      for (auto [ab, ae] : SplitTop(n.kids, 0, n.kids.size(), ",")) ScanExpression(n.kids, ab, ae, scan);
      continue;
    }
    if (n.kind == Node::Case) {
      if (!covered(i, i + 1)) ScanExpression(n.kids, 0, n.kids.size(), scan);
      continue;
    }
    if (n.kind == Node::Seq) {
      if (!covered(i, i + 1)) ScanExpression(n.kids, 0, n.kids.size(), scan);
      continue;
    }
    if (!IsName(n)) continue;
    if (i > b && IsWord(list[i - 1], "AS")) continue;  // CAST's type, an alias
    // A (dotted) name, then perhaps the parentheses of a call.
    size_t end = i + 1;
    while (end + 1 < e && IsOp(list[end], ".") && IsName(list[end + 1])) end += 2;
    const bool call = end < e && list[end].kind == Node::Paren;
    if (call) {
      const bool analytic = end + 1 < e && IsWord(list[end + 1], "OVER");
      if (IsAggregateName(n) && end == i + 1 && !analytic) {
        scan.aggregate = true;
        i = end;
        // LISTAGG(...) WITHIN GROUP (ORDER BY ...)
        if (i + 2 < e && IsWord(list[i + 1], "WITHIN") && IsWord(list[i + 2], "GROUP")) i += 2;
        if (i + 1 < e && list[i + 1].kind == Node::Paren && IsWord(list[i], "GROUP")) ++i;
        continue;
      }
      if (covered(i, end + 1)) {
        i = end;
        if (analytic && i + 2 < e) i += 2;
        continue;
      }
      i = end - 1;  // the arguments are scanned as the next node
      continue;
    }
    if (end == i + 1 && (n.tok.type == Tok::Ident && IsNonColumnWord(n))) continue;
    if (end > i + 1 && IsNonColumnWord(list[end - 1])) {  // SEQUENCE.NEXTVAL
      i = end - 1;
      continue;
    }
    if (i + 1 < e && list[i + 1].kind == Node::Leaf && list[i + 1].tok.type == Tok::String &&
        n.tok.type == Tok::Ident)
      continue;  // DATE '...'
    const std::string full = NormalText(list, i, end);
    const std::string last = NormalText(list, end - 1, end);
    if (!scan.groups || (!scan.groups->count(full) && !scan.groups->count(last))) scan.loose.push_back(full);
    i = end - 1;
  }
}

// The top-level ranges of a clause's comma-separated items.
std::vector<std::pair<size_t, size_t>> ClauseItems(const Nodes& list, size_t b, size_t e) {
  return SplitTop(list, b, e, ",");
}

// An item's value without its alias ("expr alias", "expr AS alias").
size_t ValueEnd(const Nodes& list, size_t b, size_t e) {
  if (HasAlias(list, b, e)) --e;
  if (e > b && IsWord(list[e - 1], "AS")) --e;
  return e;
}

// An ORDER BY item's value without ASC, DESC, NULLS FIRST or NULLS LAST.
size_t OrderValueEnd(const Nodes& list, size_t b, size_t e) {
  while (e > b &&
         (IsWord(list[e - 1], "ASC") || IsWord(list[e - 1], "DESC") || IsWord(list[e - 1], "FIRST") ||
          IsWord(list[e - 1], "LAST") || IsWord(list[e - 1], "NULLS")))
    --e;
  return e;
}

// Checks the query block starting at `s` (SELECT) of `list`.
void CheckGroupingBlock(const Nodes& list, size_t s) {
  size_t from = list.size(), where = list.size(), group = list.size(), having = list.size(),
         order = list.size(), end = list.size();
  bool compound = false;
  for (size_t i = s + 1; i < list.size(); ++i) {
    const Node& n = list[i];
    if (n.kind != Node::Leaf || n.tok.type != Tok::Ident) continue;
    if ((IsWord(n, "FROM") || IsWord(n, "INTO") || IsWord(n, "BULK")) && from == list.size())
      from = i;
    else if (IsWord(n, "WHERE") && where == list.size())
      where = i;
    else if (IsWord(n, "GROUP") && i + 1 < list.size() && IsWord(list[i + 1], "BY"))
      group = i;
    else if (IsWord(n, "HAVING"))
      having = i;
    else if (IsWord(n, "ORDER") && i + 1 < list.size() && IsWord(list[i + 1], "BY"))
      order = i;
    else if (IsWord(n, "UNION") || IsWord(n, "INTERSECT") || IsWord(n, "MINUS") || IsWord(n, "EXCEPT")) {
      compound = true;
      end = i;
      break;
    }
  }
  if (from > end) from = end;
  size_t itemsBegin = s + 1;
  bool distinct = false;
  while (itemsBegin < from && (IsWord(list[itemsBegin], "DISTINCT") || IsWord(list[itemsBegin], "UNIQUE") ||
                               IsWord(list[itemsBegin], "ALL"))) {
    distinct = distinct || !IsWord(list[itemsBegin], "ALL");
    ++itemsBegin;
  }
  auto clauseEnd = [&](size_t at) {
    size_t stop = end;
    for (size_t c : {where, group, having, order})
      if (c > at && c < stop) stop = c;
    return stop;
  };
  const auto items = ClauseItems(list, itemsBegin, from);
  std::set<std::string> groups;
  std::set<std::string> bareGroups;  // GROUP BY items that are one name
  std::set<std::string> aliases;
  for (auto [b, e] : items)
    if (HasAlias(list, b, e)) aliases.insert(NormalText(list, e - 1, e));
  if (group < end) {
    for (auto [b, e] : ClauseItems(list, group + 2, clauseEnd(group + 1))) {
      if (e == b + 2 && list[b].kind == Node::Leaf &&
          (IsWord(list[b], "ROLLUP") || IsWord(list[b], "CUBE")) && list[b + 1].kind == Node::Paren) {
        for (auto [gb, ge] : ClauseItems(list[b + 1].kids, 0, list[b + 1].kids.size()))
          groups.insert(NormalText(list[b + 1].kids, gb, ge));
        continue;
      }
      groups.insert(NormalText(list, b, e));
      if (e == b + 1 && IsName(list[b])) bareGroups.insert(NormalText(list, b, e));
      // A grouped column is covered whether written with its table's alias or without.
      if (e > b + 2 && IsOp(list[e - 2], ".") && IsName(list[e - 1]))
        groups.insert(NormalText(list, e - 1, e));
    }
  }
  const bool grouped = group < end;
  GroupScan scan;
  scan.groups = grouped ? &groups : nullptr;
  bool star = false;
  for (auto [b, e] : items) {
    if (e > b && IsOp(list[e - 1], "*")) {
      star = true;  // t.* in a grouped block is Oracle's to check against the table's columns
      continue;
    }
    ScanExpression(list, b, ValueEnd(list, b, e), scan);
  }
  if (grouped || scan.aggregate || having < end) {
    // HAVING holds what the select list may: group expressions and aggregates (a select alias
    // names nothing there).
    if (having < end) {
      GroupScan byHaving;
      byHaving.groups = scan.groups;
      ScanExpression(list, having + 1, clauseEnd(having), byHaving);
      for (const std::string& loose : byHaving.loose) {
        if (aliases.count(loose))
          Fail("ORA-00904: \"" + loose.substr(0, loose.size() - 1) + "\": invalid identifier");
        scan.loose.push_back(loose);
      }
      scan.aggregate = scan.aggregate || byHaving.aggregate;
    }
    // ORDER BY those, or an item of the select list, its alias or its position (the items are
    // looked at only for what the groups do not cover).
    if (order < end && !star) {
      const auto orderItems = ClauseItems(list, order + 2, clauseEnd(order + 1));
      auto scanOrder = [&](const std::set<std::string>& orderable) {
        GroupScan byOrder;
        byOrder.groups = &orderable;
        for (auto [b, e] : orderItems) {
          const size_t v = OrderValueEnd(list, b, e);
          if (v == b + 1 && list[b].kind == Node::Leaf && list[b].tok.type == Tok::Number) continue;
          ScanExpression(list, b, v, byOrder);
        }
        return byOrder.loose;
      };
      if (!scanOrder(groups).empty()) {
        std::set<std::string> orderable = groups;
        for (auto [b, e] : items) {
          orderable.insert(NormalText(list, b, ValueEnd(list, b, e)));
          if (HasAlias(list, b, e)) orderable.insert(NormalText(list, e - 1, e));
        }
        const std::vector<std::string> loose = scanOrder(orderable);
        scan.loose.insert(scan.loose.end(), loose.begin(), loose.end());
      }
    }
    if (!scan.loose.empty()) {
      if (!grouped) Fail("ORA-00937: not a single-group group function");
      // A select alias in GROUP BY names nothing there.
      for (const std::string& g : bareGroups)
        if (aliases.count(g)) {
          std::string name = g.substr(0, g.size() - 1);
          Fail("ORA-00904: \"" + name + "\": invalid identifier");
        }
      Fail("ORA-00979: not a GROUP BY expression");
    }
  }
  // SELECT DISTINCT: ORDER BY takes only what the list selects (an item, its alias, its position).
  if (distinct && !compound && order < end && !star) {
    std::set<std::string> selected;
    for (auto [b, e] : items) {
      const size_t v = ValueEnd(list, b, e);
      selected.insert(NormalText(list, b, v));
      if (v > b + 2 && IsOp(list[v - 2], ".") && IsName(list[v - 1]))
        selected.insert(NormalText(list, v - 1, v));
      if (HasAlias(list, b, e)) selected.insert(NormalText(list, e - 1, e));
    }
    for (auto [b, e] : ClauseItems(list, order + 2, clauseEnd(order + 1))) {
      const size_t v = OrderValueEnd(list, b, e);
      if (v == b + 1 && list[b].kind == Node::Leaf && list[b].tok.type == Tok::Number) continue;
      const std::string text = NormalText(list, b, v);
      const bool column = v > b + 2 && IsOp(list[v - 2], ".") && IsName(list[v - 1]);
      if (!selected.count(text) && !(column && selected.count(NormalText(list, v - 1, v))))
        Fail("ORA-01791: not a SELECTed expression");
    }
  }
}

// Every query block of the statement.
void CheckGrouping(Nodes& list) {
  ForEachList(list, [](Nodes& l) {
    for (size_t i = 0; i < l.size(); ++i)
      if (IsWord(l[i], "SELECT")) CheckGroupingBlock(l, i);
  });
}

bool IsSetOperator(const Node& n) {
  return IsWord(n, "UNION") || IsWord(n, "INTERSECT") || IsWord(n, "MINUS") || IsWord(n, "EXCEPT");
}

// Every query block has its FROM clause (ORA-00923; SQLite takes SELECT 1 alone), and a FROM list
// writes a table's alias without AS (ORA-00933).
void CheckQueryBlocks(Nodes& list) {
  ForEachList(list, [](Nodes& l) {
    for (size_t s = 0; s < l.size(); ++s) {
      if (!IsWord(l[s], "SELECT")) continue;
      size_t i = s + 1;
      while (i < l.size() && !IsWord(l[i], "FROM") && !IsSetOperator(l[i])) ++i;
      if (i == l.size() || !IsWord(l[i], "FROM")) Fail("ORA-00923: FROM keyword not found where expected");
      for (++i; i < l.size(); ++i) {
        const Node& n = l[i];
        if (IsWord(n, "WHERE") || IsWord(n, "GROUP") || IsWord(n, "ORDER") || IsWord(n, "HAVING") ||
            IsWord(n, "CONNECT") || IsWord(n, "START") || IsWord(n, "FOR") || IsSetOperator(n))
          break;
        if (IsWord(n, "AS") && !(i + 1 < l.size() && IsWord(l[i + 1], "OF")))  // AS OF: a flashback
          Fail("ORA-00933: SQL command not properly ended");
      }
      s = i - 1;
    }
  });
}

// NEXTVAL and CURRVAL where Oracle takes them (ORA-02287 elsewhere): the select list of a query
// that is no subquery, no view's query and no part of a compound query, without DISTINCT, GROUP BY
// or ORDER BY; the VALUES of an INSERT; the SET of an UPDATE. `allowed`: whether the list is
// such a place.
void CheckSequenceUses(const Nodes& l, bool allowed) {
  bool compound = false;
  for (const Node& n : l) compound = compound || IsSetOperator(n);
  bool here = allowed;
  for (size_t i = 0; i < l.size(); ++i) {
    const Node& n = l[i];
    if (n.kind != Node::Leaf) {
      // INSERT INTO t (columns) (SELECT ...): the statement's own query.
      const bool source =
          i > 0 && (l[i - 1].kind == Node::Paren || (IsName(l[i - 1]) && !IsKeyword(l[i - 1])));
      CheckSequenceUses(n.kids, HoldsSelect(n) ? allowed && source : here);
      continue;
    }
    if (IsWord(n, "SELECT")) {
      here = allowed && !compound;
      if (i + 1 < l.size() && (IsWord(l[i + 1], "DISTINCT") || IsWord(l[i + 1], "UNIQUE"))) here = false;
      for (size_t k = i + 1; k + 1 < l.size() && !IsSetOperator(l[k]); ++k)
        if ((IsWord(l[k], "GROUP") || IsWord(l[k], "ORDER")) && IsWord(l[k + 1], "BY")) here = false;
    } else if (IsWord(n, "FROM") || IsWord(n, "WHERE") || IsWord(n, "ON") || IsWord(n, "GROUP") ||
               IsWord(n, "HAVING") || IsWord(n, "ORDER") || IsWord(n, "CONNECT") || IsWord(n, "START")) {
      here = false;
    } else if (IsWord(n, "SET") || IsWord(n, "VALUES")) {
      here = allowed;
    } else if ((IsWord(n, "NEXTVAL") || IsWord(n, "CURRVAL")) && i > 0 && IsOp(l[i - 1], ".") && !here) {
      Fail("ORA-02287: sequence number not allowed here");
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Result column types of the first query block.

enum class Hint { Unknown, Date, Text };

// What Classify knows of the tables of the query: alias -> table, and the declared types.
struct HintContext {
  NameMap<std::string> tables;  // upper-case alias -> table name
  const ColumnTypes* types = nullptr;
  bool IsDate(const std::string& alias, const std::string& column) const {
    if (!types || !*types) return false;
    auto isDate = [&](const std::string& table) {
      std::string d = UpperAscii((*types)(table, column));
      return d.rfind("DATE", 0) == 0 || d.rfind("TIMESTAMP", 0) == 0;
    };
    if (!alias.empty()) {
      auto it = tables.find(alias);
      return it != tables.end() && isDate(it->second);
    }
    int found = 0;
    for (const auto& [a, table] : tables) found += isDate(table) ? 1 : 0;
    return found == 1;
  }
};

// A run of nodes looked at in place (the classification and the headings copy nothing).
using NodeSpan = std::span<const Node>;

Hint Classify(NodeSpan e, const HintContext& hc);

Hint ClassifyArg(const Node& paren, size_t index, const HintContext& hc) {
  auto args = SplitTop(paren.kids, 0, paren.kids.size(), ",");
  if (index >= args.size()) return Hint::Unknown;
  return Classify(NodeSpan(paren.kids).subspan(args[index].first, args[index].second - args[index].first),
                  hc);
}

std::string NameOf(const Node& n) {
  return (n.tok.type == Tok::QuotedIdent ? n.tok.upper : n.tok.text).str();
}

Hint Classify(NodeSpan e, const HintContext& hc) {
  if (e.empty()) return Hint::Unknown;
  for (const Node& n : e)
    if (IsOp(n, "||")) return Hint::Text;
  // date + n, date - n
  size_t split = 0;
  for (size_t i = 1; i < e.size(); ++i)
    if ((IsOp(e[i], "+") || IsOp(e[i], "-")) && !IsArith(e[i - 1])) {
      split = i;
      break;
    }
  if (split) {
    NodeSpan a = e.first(split);
    NodeSpan b = e.subspan(split + 1);
    if (Classify(a, hc) == Hint::Date && Classify(b, hc) != Hint::Date) return Hint::Date;
    return Hint::Unknown;
  }
  const Node& f = e[0];
  if (e.size() == 1) {
    if (f.kind == Node::Leaf && Same(f.tok.upper, "SYSDATE"sv)) return Hint::Date;
    if (f.kind == Node::Paren) return Classify(f.kids, hc);
    if (f.kind == Node::Seq) return Classify(f.kids, hc);
    if (IsName(f) && !IsKeyword(f) && hc.IsDate("", NameOf(f))) return Hint::Date;
    return Hint::Unknown;
  }
  if (e.size() == 3 && IsName(f) && IsOp(e[1], ".") && IsName(e[2]))
    return hc.IsDate(UpperAscii(NameOf(f)), NameOf(e[2])) ? Hint::Date : Hint::Unknown;
  if (e.size() == 2 && f.kind == Node::Leaf && e[1].kind == Node::Paren) {
    const std::string_view fn = f.tok.upper;
    if (fn == "TO_DATE"sv || fn == "ADD_MONTHS"sv || fn == "LAST_DAY"sv) return Hint::Date;
    if (fn == "TO_CHAR"sv || fn == "LPAD"sv || fn == "RPAD"sv) return Hint::Text;
    if (fn == "TRUNC"sv || fn == "ROUND"sv || fn == "MAX"sv || fn == "MIN"sv)
      return ClassifyArg(e[1], 0, hc) == Hint::Date ? Hint::Date : Hint::Unknown;
    if (fn == "NVL"sv || fn == "COALESCE"sv || fn == "GREATEST"sv || fn == "LEAST"sv)
      return ClassifyArg(e[1], 0, hc) == Hint::Date || ClassifyArg(e[1], 1, hc) == Hint::Date ? Hint::Date
                                                                                              : Hint::Unknown;
  }
  return Hint::Unknown;
}

void AppendUpper(std::string_view s, std::string& out) {
  for (char c : s) out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

void AppendHeading(const Node& n, std::string& out) {
  if (n.kind == Node::Leaf) {
    if (n.tok.type == Tok::QuotedIdent)
      out += n.tok.text;
    else
      AppendUpper(n.tok.text, out);
    return;
  }
  if (n.kind == Node::Paren)
    out += "(";
  else if (n.kind != Node::Seq)
    AppendUpper(n.tok.text, out);
  for (const Node& k : n.kids) AppendHeading(k, out);
  if (n.kind == Node::Paren) out += ")";
  if (n.kind == Node::Case) out += "END";
}

// Oracle names an expression column by its text: upper case, without blanks and comments.
std::string OracleHeading(NodeSpan item) {
  std::string out;
  for (const Node& n : item) AppendHeading(n, out);
  return out;
}

// The items of a select list that starts at s, split at its commas in the pass that finds its end
// (the FROM, or the list's end): [begin, end) ranges.
std::vector<std::pair<size_t, size_t>> ItemsUntilFrom(const Nodes& list, size_t s, size_t& e) {
  std::vector<std::pair<size_t, size_t>> parts;
  size_t b = s;
  for (e = s; e < list.size() && !IsWord(list[e], "FROM"); ++e)
    if (IsOp(list[e], ",")) {
      parts.push_back({b, e});
      b = e + 1;
    }
  parts.push_back({b, e});
  return parts;
}

// Select items of the first block of a query: [begin, end) ranges.
std::vector<std::pair<size_t, size_t>> SelectItems(const Nodes& list, size_t& listEnd) {
  size_t s = 0;
  while (s < list.size() && !IsWord(list[s], "SELECT")) ++s;
  listEnd = s;
  if (s >= list.size()) return {};
  ++s;
  while (s < list.size() &&
         (IsWord(list[s], "DISTINCT") || IsWord(list[s], "ALL") || IsWord(list[s], "UNIQUE")))
    ++s;
  return ItemsUntilFrom(list, s, listEnd);
}

// An item's last name is its alias when an expression ends before it: not after an operator or a
// dot, and not NULL (the expression's own last word).
bool HasAlias(const Nodes& list, size_t b, size_t e) {
  if (e - b < 2 || !IsName(list[e - 1]) || IsKeyword(list[e - 1]) || IsWord(list[e - 1], "NULL"))
    return false;
  const Node& before = list[e - 2];
  return !(before.kind == Node::Leaf && before.tok.type == Tok::Op);
}

// Expression columns keep Oracle's names although their text changes in translation.
void NameExpressionColumns(Nodes& list, const std::vector<std::string>& headings) {
  size_t end = 0;
  auto items = SelectItems(list, end);
  if (items.size() != headings.size()) return;
  size_t aliases = 0;
  for (const std::string& h : headings) aliases += h.empty() ? 0 : 1;
  if (aliases == 0) return;
  // One pass from the back that moves each node once to its place with the aliases after their
  // items (an insert per item would move the rest of the list every time; a copy of the list would
  // double its memory).
  size_t src = list.size();
  list.resize(src + aliases);
  size_t dst = list.size();
  for (size_t k = items.size(); k-- > 0 && dst > src;) {  // dst == src: every alias placed
    const size_t e = items[k].second;
    while (src > e) list[--dst] = std::move(list[--src]);
    if (headings[k].empty()) continue;
    Node alias = MakeLeaf(QuoteText(headings[k], '"'), Tok::QuotedIdent);
    alias.tok.upper = headings[k];
    list[--dst] = std::move(alias);
  }
}

// The headings Oracle gives the columns without an alias: an expression's text, a column's name
// in upper case when written without quotes ("" for a quoted name, *, ROWID and aliased items).
// An alias written without quotes becomes the same alias quoted in upper case, as Oracle names
// the column.
std::vector<std::string> ExpressionHeadings(Nodes& list) {
  size_t end = 0;
  std::vector<std::string> out;
  for (auto [b, e] : SelectItems(list, end)) {
    bool pseudo =
        e - b == 1 && (IsWord(list[b], "SYSDATE") || IsWord(list[b], "USER") || IsWord(list[b], "ROWNUM"));
    bool plain = e - b == 1 && !pseudo && (IsName(list[b]) || IsOp(list[b], "*"));
    bool qualified = e - b == 3 && IsName(list[b]) && IsOp(list[b + 1], ".") &&
                     (IsName(list[b + 2]) || IsOp(list[b + 2], "*"));
    bool rowid = (e - b == 1 && IsWord(list[b], "ROWID")) || (qualified && IsWord(list[b + 2], "ROWID"));
    // A name written with lower-case letters (SQLite would name the column as written).
    auto lower = [](const Node& n) { return n.tok.type == Tok::Ident && !Same(n.tok.text, n.tok.upper); };
    if ((plain || qualified) && !rowid && list[e - 1].kind == Node::Leaf && lower(list[e - 1])) {
      out.push_back(list[e - 1].tok.upper.str());
      continue;
    }
    if (HasAlias(list, b, e) && lower(list[e - 1])) {
      Node& alias = list[e - 1];
      const std::string upper = alias.tok.upper.str();
      const TextRef pre = alias.tok.pre;
      alias = MakeLeaf(QuoteText(upper, '"'), Tok::QuotedIdent, pre);
      alias.tok.upper = upper;
      out.emplace_back();
      continue;
    }
    if (plain || qualified || rowid || HasAlias(list, b, e) || e == b) {
      out.emplace_back();
      continue;
    }
    out.push_back(OracleHeading(NodeSpan(list).subspan(b, e - b)));
  }
  return out;
}

bool EndsFromList(const Node& n);

// Whether the node at `i` of `l` stands in a FROM list: the nearest clause's word before it is
// FROM (looked for only at a subquery, so that the passes over every node do no more).
bool InFromList(const Nodes& l, size_t i) {
  while (i-- > 0) {
    const Node& n = l[i];
    if (n.kind != Node::Leaf || n.tok.type != Tok::Ident) continue;
    if (IsWord(n, "FROM")) return true;
    if (EndsFromList(n) || IsWord(n, "SELECT") || IsWord(n, "EXCEPT")) return false;
  }
  return false;
}

// The query blocks whose columns a reader names (inline views of a FROM list, the queries of a WITH,
// a view's query in parentheses) name them as Oracle does: upper case unless quoted, an
// expression by its text, so that * of such a block gives Oracle's names.
void NameInlineViewColumns(Nodes& list) {
  for (size_t i = 0; i < list.size(); ++i) {
    Node& n = list[i];
    if (n.kind == Node::Leaf) continue;
    if (i > 0 && HoldsSelect(n)) {
      const Node& before = list[i - 1];
      if (IsWord(before, "FROM") || IsWord(before, "JOIN") || IsWord(before, "AS") ||
          (IsOp(before, ",") && InFromList(list, i - 1))) {
        const std::vector<std::string> headings = ExpressionHeadings(n.kids);
        NameExpressionColumns(n.kids, headings);
      }
    }
    NameInlineViewColumns(n.kids);
  }
}

std::vector<FieldType> Hints(const Nodes& list, const ColumnTypes& types) {
  std::vector<FieldType> out;
  size_t s = 0;
  while (s < list.size() && !IsWord(list[s], "SELECT")) {
    if (list[s].kind == Node::Paren && s == 0) return Hints(list[s].kids, types);
    ++s;
  }
  if (s >= list.size()) return out;
  ++s;
  while (s < list.size() &&
         (IsWord(list[s], "DISTINCT") || IsWord(list[s], "ALL") || IsWord(list[s], "UNIQUE")))
    ++s;
  size_t e = s;
  const auto items = ItemsUntilFrom(list, s, e);
  // Tables of the FROM list, by alias.
  HintContext hc;
  hc.types = &types;
  if (e < list.size()) {
    size_t fe = e + 1;
    while (fe < list.size() && !IsWord(list[fe], "WHERE") && !IsWord(list[fe], "GROUP") &&
           !IsWord(list[fe], "ORDER") && !IsWord(list[fe], "UNION") && !IsWord(list[fe], "MINUS") &&
           !IsWord(list[fe], "HAVING"))
      ++fe;
    for (auto [b, x] : SplitTop(list, e + 1, fe, ",")) {
      if (x - b < 1 || x - b > 2 || !IsName(list[b])) continue;
      std::string table = list[b].Get(&Node::Info::tableKey);
      if (table.empty()) table = NameOf(list[b]);
      std::string alias = x - b == 2 ? NameOf(list[b + 1]) : list[b].Get(&Node::Info::tableAlias);
      if (alias.empty()) alias = table;
      hc.tables[UpperAscii(alias)] = table;
    }
  }
  bool any = false;
  for (auto [b, x] : items) {
    NodeSpan item = NodeSpan(list).subspan(b, x - b);
    if (item.size() >= 2 && IsName(item.back()) && !IsKeyword(item.back()) &&
        !IsOp(item[item.size() - 2], ".")) {
      item = item.first(item.size() - 1);
      if (!item.empty() && IsWord(item.back(), "AS")) item = item.first(item.size() - 1);
    }
    Hint h = Classify(item, hc);
    out.push_back(h == Hint::Date   ? FieldType::DateTime
                  : h == Hint::Text ? FieldType::String
                                    : FieldType::Unknown);
    any = any || h != Hint::Unknown;
  }
  if (!any) out.clear();
  return out;
}

// ---------------------------------------------------------------------------------------------
// Comparisons: Oracle compares a text with a number as numbers (the text converted, ORA-01722
// when it holds no number) and a text with a date as dates; SQLite compares them as texts or
// finds them never equal. Where one side is a column of a known declared type and the other a
// literal or a column of another kind, the side Oracle converts is wrapped in TO_NUMBER or
// TO_DATE. Binds are left as they come (their type is known only when they are bound).

enum class Kind { Unknown, Number, Text, Date };

Kind KindOfDeclaration(const std::string& decl) {
  if (decl.empty()) return Kind::Unknown;
  const ColumnRule r = RuleOfDeclaration(decl);
  switch (r.kind) {
    case ColumnRule::Number:
      return Kind::Number;
    case ColumnRule::Text:
      return Kind::Text;
    case ColumnRule::Date:
      return Kind::Date;
    default:
      return Kind::Unknown;
  }
}

// The tables of a block's FROM list by alias (upper case), as Hints finds them.
struct BlockTables {
  NameMap<std::string> byAlias;
  const ColumnTypes* types = nullptr;
  HintContext hints;
  // The binds compared with a text column (see BindColumn), null where none are looked for.
  std::vector<std::string>* numberBinds = nullptr;
  const HintContext& Hints() const { return hints; }
  // The kind of the column `column` of the table of `alias` ("" for any table of the block, when
  // exactly one declares it).
  Kind Of(const std::string& alias, const std::string& column) const {
    if (!types || !*types) return Kind::Unknown;
    if (!alias.empty()) {
      auto it = byAlias.find(alias);
      return it == byAlias.end() ? Kind::Unknown : KindOfDeclaration((*types)(it->second, column));
    }
    Kind found = Kind::Unknown;
    int count = 0;
    for (const auto& [a, table] : byAlias) {
      const std::string decl = (*types)(table, column);
      if (!decl.empty()) {
        found = KindOfDeclaration(decl);
        ++count;
      }
    }
    return count == 1 ? found : Kind::Unknown;
  }
};

// Where the primary ending at `at` starts (a column, SYSDATE, a call, a group), or `at` for none.
size_t PrimaryBefore(const Nodes& list, size_t begin, size_t at) {
  if (at == begin) return at;
  size_t b = at - 1;
  if (list[b].kind == Node::Paren || list[b].kind == Node::Case) {
    if (list[b].kind == Node::Paren && b > begin && IsName(list[b - 1]) && !IsKeyword(list[b - 1])) --b;
    return b;
  }
  if (!IsName(list[b]) || IsKeyword(list[b])) return at;
  while (b >= begin + 2 && IsOp(list[b - 1], ".") && IsName(list[b - 2])) b -= 2;
  return b;
}

// Where the primary starting at `at` ends, or `at` for none.
size_t PrimaryAfter(const Nodes& list, size_t at, size_t end) {
  if (at >= end) return at;
  if (list[at].kind == Node::Paren || list[at].kind == Node::Case) return at + 1;
  if (!IsName(list[at]) || IsKeyword(list[at])) return at;
  size_t e = at + 1;
  while (e + 1 < end && IsOp(list[e], ".") && IsName(list[e + 1])) e += 2;
  if (e < end && list[e].kind == Node::Paren) ++e;
  return e;
}

// An operand of a comparison: [b, e) of its list and what it is.
struct Operand {
  size_t b = 0, e = 0;
  Kind kind = Kind::Unknown;
  bool column = false, literal = false;
  bool bind = false;  // a lone bind (its type is the bound value's)
};

bool IsComparison(const Node& n) {
  return IsOp(n, "=") || IsOp(n, "<>") || IsOp(n, "!=") || IsOp(n, "<") || IsOp(n, ">") || IsOp(n, "<=") ||
         IsOp(n, ">=") || IsOp(n, "^=");
}

// The operand ending just before `at` (a column, a literal), or none.
Operand OperandBefore(const Nodes& list, size_t begin, size_t at, const BlockTables& bt) {
  Operand o;
  if (at == begin) return o;
  const Node& last = list[at - 1];
  if (last.kind == Node::Leaf && last.tok.type == Tok::Bind) {
    if (at - 1 > begin && (IsArith(list[at - 2]) || IsOp(list[at - 2], "||"))) return o;
    o.b = at - 1;
    o.e = at;
    o.bind = true;
    return o;
  }
  if (last.kind == Node::Leaf && (last.tok.type == Tok::Number || last.tok.type == Tok::String)) {
    o = {at - 1, at, last.tok.type == Tok::Number ? Kind::Number : Kind::Text, false, true};
    if (o.kind == Kind::Number && at - 1 > begin && IsOp(list[at - 2], "-") &&
        (at - 2 == begin || !IsName(list[at - 3]) || IsKeyword(list[at - 3])))
      o.b = at - 2;
    return o;
  }
  if (!IsName(last) || IsKeyword(last)) return o;
  if (at - begin >= 3 && IsOp(list[at - 2], ".") && IsName(list[at - 3])) {
    if (at - begin >= 4 && IsOp(list[at - 4], ".")) return o;  // three-part names: left as they are
    o = {at - 3, at, bt.Of(UpperAscii(NameOf(list[at - 3])), UpperAscii(NameOf(last))), true, false};
    return o;
  }
  if (at - 1 > begin && IsOp(list[at - 2], ".")) return o;
  o = {at - 1, at, bt.Of("", UpperAscii(NameOf(last))), true, false};
  return o;
}

// The operand starting at `at`, or none.
Operand OperandAfter(const Nodes& list, size_t at, size_t end, const BlockTables& bt) {
  Operand o;
  if (at >= end) return o;
  const Node& first = list[at];
  size_t i = at;
  if (IsOp(first, "-") && at + 1 < end && list[at + 1].kind == Node::Leaf &&
      list[at + 1].tok.type == Tok::Number)
    ++i;
  const Node& n = list[i];
  if (n.kind == Node::Leaf && n.tok.type == Tok::Bind && i == at) {
    if (i + 1 < end && (IsArith(list[i + 1]) || IsOp(list[i + 1], "||"))) return o;
    o.b = at;
    o.e = at + 1;
    o.bind = true;
    return o;
  }
  if (n.kind == Node::Leaf && (n.tok.type == Tok::Number || n.tok.type == Tok::String)) {
    if (i + 1 < end && (IsArith(list[i + 1]) || IsOp(list[i + 1], "||"))) return o;
    return {at, i + 1, n.tok.type == Tok::Number ? Kind::Number : Kind::Text, false, true};
  }
  if (!IsName(n) || IsKeyword(n) || i != at) return o;
  size_t e = at + 1;
  std::string alias, column = UpperAscii(NameOf(n));
  if (e + 1 < end && IsOp(list[e], ".") && IsName(list[e + 1])) {
    alias = column;
    column = UpperAscii(NameOf(list[e + 1]));
    e += 2;
    if (e < end && IsOp(list[e], ".")) return o;
  }
  if (e < end &&
      (list[e].kind == Node::Paren || IsArith(list[e]) || IsOp(list[e], "||") || IsOp(list[e], "(")))
    return o;
  return {at, e, bt.Of(alias, column), true, false};
}

// The nodes of [b, e) as the argument of a call of `fn`.
Node Wrapped(Nodes& list, size_t b, size_t e, const char* fn) {
  const TextRef pre = FirstPre(list[b]);
  FirstPre(list[b]) = "";
  Nodes args = Slice(list, b, e);
  return MakeSeq2(MakeLeaf(fn, Tok::Synthetic, pre), MakeParen(std::move(args)));
}

// What Oracle converts when comparing `a` with `b`: the function to wrap `a` in, or null.
const char* ConversionOf(const Operand& a, const Operand& b) {
  // A bind against a NUMBER or DATE column: a text bound converts (a number or date passes).
  if (a.bind) {
    if (!b.column) return nullptr;
    return b.kind == Kind::Number ? "TO_NUMBER" : b.kind == Kind::Date ? "TO_DATE" : nullptr;
  }
  if (a.kind != Kind::Text || b.kind == Kind::Unknown || b.kind == Kind::Text) return nullptr;
  if (!a.column && !a.literal) return nullptr;
  if (!b.column && !b.literal) return nullptr;
  if (a.literal && b.literal) return nullptr;
  return b.kind == Kind::Number ? "TO_NUMBER" : "TO_DATE";
}

// ---------------------------------------------------------------------------------------------
// CHAR values: CAST(x AS CHAR(n)) fills the text with blanks to its length (kb_char), and two CHAR
// values (CHAR columns, text literals, such casts, and so a PL/SQL CHAR variable, which goes to
// SQL as one) compare blank-padded as Oracle compares them: the shorter as if filled with blanks,
// so that 'S ' = 'S'. Each side is then compared without its trailing blanks (kb_padded). A side
// of another kind (a VARCHAR2 column, a bind, any other expression) compares as it is.

bool IsCharCast(const Nodes& list, size_t at) {
  return at + 1 < list.size() && list[at].kind == Node::Leaf && list[at].tok.type == Tok::Synthetic &&
         Same(list[at].tok.text, "kb_char"sv) && list[at + 1].kind == Node::Paren;
}

// CAST(x AS CHAR), NCHAR or CHARACTER, with or without (n [CHAR | BYTE]): kb_char(x, n, characters).
void CharCasts(Nodes& list) {
  ForEachList(list, [](Nodes& l) {
    for (size_t i = 0; i + 1 < l.size(); ++i) {
      if (!IsWord(l[i], "CAST") || l[i + 1].kind != Node::Paren) continue;
      Nodes& kids = l[i + 1].kids;
      size_t as = kids.size();
      for (size_t k = kids.size(); k-- > 1;)
        if (IsWord(kids[k], "AS")) {
          as = k;
          break;
        }
      if (as + 1 >= kids.size()) continue;
      const Node& type = kids[as + 1];
      if (!IsWord(type, "CHAR") && !IsWord(type, "NCHAR") && !IsWord(type, "CHARACTER")) continue;
      bool characters = IsWord(type, "NCHAR");
      std::string length = "1";
      size_t end = as + 2;
      if (end < kids.size() && kids[end].kind == Node::Paren) {
        const Nodes& size = kids[end].kids;
        if (size.empty() || size[0].kind != Node::Leaf || size[0].tok.type != Tok::Number) continue;
        length = size[0].tok.text.str();
        if (size.size() == 2 && IsWord(size[1], "CHAR")) characters = true;
        ++end;
      }
      if (end != kids.size()) continue;  // CHAR VARYING and the like
      if (length.size() > 4 || std::stoi(length) > 2000)
        Fail("ORA-00910: specified length too long for its datatype");
      if (std::stoi(length) < 1) Fail("ORA-01723: zero-length columns are not allowed");
      Nodes args;
      args.reserve(as + 4);
      for (size_t k = 0; k < as; ++k) args.push_back(std::move(kids[k]));
      args.push_back(MakeLeaf(",", Tok::Op, ""));
      args.push_back(MakeLeaf(length, Tok::Number));
      args.push_back(MakeLeaf(",", Tok::Op, ""));
      args.push_back(MakeLeaf(characters ? "1" : "0", Tok::Number));
      kids = std::move(args);
      l[i] = MakeLeaf("kb_char", Tok::Synthetic, l[i].tok.pre);
    }
  });
}

// A cast to CHAR ending just before `at`, or starting at `at`, as an operand of a comparison.
Operand CharCastBefore(const Nodes& list, size_t begin, size_t at) {
  Operand o;
  if (at < begin + 2 || !IsCharCast(list, at - 2)) return o;
  o.b = at - 2;
  o.e = at;
  o.kind = Kind::Text;
  return o;
}
Operand CharCastAfter(const Nodes& list, size_t at, size_t end) {
  Operand o;
  if (at + 2 > end || !IsCharCast(list, at)) return o;
  o.b = at;
  o.e = at + 2;
  o.kind = Kind::Text;
  return o;
}

// Whether the operand [o.b, o.e) of [begin, end) is a CHAR value on its own (no operator joins it
// to what stands beside it): a text literal, a cast to CHAR or a CHAR column.
bool IsCharValue(const Nodes& list, size_t begin, size_t end, const Operand& o, const BlockTables& bt) {
  if (o.kind != Kind::Text || o.bind) return false;
  auto joins = [](const Node& n) { return IsArith(n) || IsOp(n, "||"); };
  if ((o.b > begin && joins(list[o.b - 1])) || (o.e < end && joins(list[o.e]))) return false;
  if (o.literal || IsCharCast(list, o.b)) return true;
  if (!o.column || !bt.types || !*bt.types) return false;
  const bool qualified = o.e - o.b == 3;
  const std::string column = UpperAscii(NameOf(list[o.e - 1]));
  auto fixed = [&](const std::string& table) {
    const std::string decl = (*bt.types)(table, column);
    return !decl.empty() && RuleOfDeclaration(decl).fixed;
  };
  if (qualified) {
    auto it = bt.byAlias.find(UpperAscii(NameOf(list[o.b])));
    return it != bt.byAlias.end() && fixed(it->second);
  }
  for (const auto& [alias, table] : bt.byAlias)
    if (fixed(table)) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// NVL and DECODE are typed before they run, as Oracle types them, so that a NULL in the row (a
// column's value) does not leave the result untyped: NVL's result is of its first argument's type
// (the second converted to it when the first is NULL: kb_as, ORA-01722 for a text that holds no
// number), DECODE compares as its first search value and answers as its first result (kb_decode
// with those kinds; a NULL first result answers VARCHAR2, as Oracle's does). Literals and binds
// tell their type at run time by their value.

// The run-time code of a kind (see kb_as and kb_decode).
int KindCode(Kind k) {
  return k == Kind::Number ? 1 : k == Kind::Text ? 2 : k == Kind::Date ? 3 : 0;
}

// What the argument [b, e) is known to be before it runs: a column's declared type, or a date or
// text expression; Unknown for literals, binds and the rest.
Kind StaticKind(const Nodes& args, size_t b, size_t e, const BlockTables& bt) {
  if (e <= b) return Kind::Unknown;
  const Operand o = OperandAfter(args, b, e, bt);
  if (o.e == e && (o.literal || o.bind)) return Kind::Unknown;
  if (o.column && o.e == e) return o.kind;
  switch (Classify(NodeSpan(args).subspan(b, e - b), bt.Hints())) {
    case Hint::Date:
      return Kind::Date;
    case Hint::Text:
      return Kind::Text;
    default:
      return Kind::Unknown;
  }
}

// What [b, e) is known to be before it runs, literals included (a text literal other than '', which
// is NULL; DATE '...'); Unknown for binds, NULL and what the declared types do not tell.
Kind KnownKind(const Nodes& l, size_t b, size_t e, const BlockTables& bt) {
  if (e == b + 1 && l[b].kind == Node::Leaf) {
    if (l[b].tok.type == Tok::Number) return Kind::Number;
    if (l[b].tok.type == Tok::String) return l[b].tok.text.size() > 2 ? Kind::Text : Kind::Unknown;
  }
  if (e == b + 2 && l[b + 1].kind == Node::Leaf) {
    if (IsOp(l[b], "-") && l[b + 1].tok.type == Tok::Number) return Kind::Number;
    if ((IsWord(l[b], "DATE") || IsWord(l[b], "TIMESTAMP")) && l[b + 1].tok.type == Tok::String)
      return Kind::Date;
  }
  return StaticKind(l, b, e, bt);
}

std::string KindName(Kind k) {
  return k == Kind::Number ? "NUMBER" : k == Kind::Date ? "DATE" : "CHAR";
}

// The values of a CASE or of COALESCE are of one kind: Oracle converts none of them (ORA-00932).
void CheckSameKind(const Nodes& l, const std::vector<std::pair<size_t, size_t>>& values,
                   const BlockTables& bt) {
  Kind first = Kind::Unknown;
  for (auto [b, e] : values) {
    const Kind k = KnownKind(l, b, e, bt);
    if (k == Kind::Unknown) continue;
    if (first == Kind::Unknown)
      first = k;
    else if (k != first)
      Fail("ORA-00932: inconsistent datatypes: expected " + KindName(first) + " got " + KindName(k));
  }
}

// The results of a CASE (`kids` its own): after each THEN, and after ELSE.
void CheckCaseResults(const Nodes& kids, const BlockTables& bt) {
  std::vector<std::pair<size_t, size_t>> results;
  for (size_t i = 0; i < kids.size(); ++i) {
    if (!IsWord(kids[i], "THEN") && !IsWord(kids[i], "ELSE")) continue;
    size_t e = i + 1;
    while (e < kids.size() && !IsWord(kids[e], "WHEN") && !IsWord(kids[e], "ELSE")) ++e;
    results.push_back({i + 1, e});
    i = e - 1;
  }
  CheckSameKind(kids, results, bt);
}

// A text in arithmetic is converted to a number as Oracle converts it (ORA-01722 for one that
// holds none), where SQLite takes its leading digits or 0: each text literal and text column that
// is an operand of + - * / becomes TO_NUMBER(operand). Returns the end of [b, e) after it.
size_t NumberOperands(Nodes& list, size_t b, size_t e, const BlockTables& bt) {
  auto textLiteral = [&](size_t k) {
    return list[k].kind == Node::Leaf && list[k].tok.type == Tok::String &&
           !(k > b && (IsWord(list[k - 1], "DATE") || IsWord(list[k - 1], "TIMESTAMP") ||
                       IsWord(list[k - 1], "INTERVAL")));
  };
  // A column [k, end) of text: NAME or ALIAS.NAME, no call.
  auto textColumn = [&](size_t k, size_t& end) {
    if (!IsName(list[k]) || IsKeyword(list[k]) || IsNonColumnWord(list[k])) return false;
    std::string alias, column = UpperAscii(NameOf(list[k]));
    end = k + 1;
    if (end + 1 < e && IsOp(list[end], ".") && IsName(list[end + 1])) {
      alias = column;
      column = UpperAscii(NameOf(list[end + 1]));
      end += 2;
    }
    if (end < e && (list[end].kind == Node::Paren || IsOp(list[end], "."))) return false;
    return bt.Of(alias, column) == Kind::Text;
  };
  auto operandEnd = [](const Node& n) {
    return n.kind != Node::Leaf || n.tok.type == Tok::Number || n.tok.type == Tok::String ||
           n.tok.type == Tok::Bind || (IsName(n) && !IsKeyword(n));
  };
  std::vector<std::pair<size_t, size_t>> wrap;
  for (size_t i = b; i < e; ++i) {
    if (!IsArith(list[i]) || IsOp(list[i], "||")) continue;
    const bool binary = i > b && operandEnd(list[i - 1]) && !IsOp(list[i - 1], ".");
    if (IsOp(list[i], "*") && !binary) continue;  // SELECT *, t.*, COUNT(*)
    if (binary && (wrap.empty() || wrap.back().second < i)) {
      if (textLiteral(i - 1)) {
        wrap.push_back({i - 1, i});
      } else {
        size_t k = i - 1;
        if (k >= b + 2 && IsOp(list[k - 1], ".")) k -= 2;
        if (k > b && IsOp(list[k - 1], ".")) continue;  // three-part names: left as they are
        size_t end = 0;
        if (textColumn(k, end) && end == i) wrap.push_back({k, i});
      }
    }
    if (i + 1 >= e) continue;
    size_t end = 0;
    if (textLiteral(i + 1))
      wrap.push_back({i + 1, i + 2});
    else if (textColumn(i + 1, end) && !(end < e && IsOp(list[end], "||")))
      wrap.push_back({i + 1, end});
  }
  if (wrap.empty()) return e;
  Nodes out;
  out.reserve(list.size());
  size_t copied = 0;
  for (auto [wb, we] : wrap) {
    for (; copied < wb; ++copied) out.push_back(std::move(list[copied]));
    out.push_back(Wrapped(list, wb, we, "TO_NUMBER"));
    copied = we;
  }
  for (; copied < list.size(); ++copied) out.push_back(std::move(list[copied]));
  const size_t removed = list.size() - out.size();
  list = std::move(out);
  return e - removed;
}

// NVL(first, second), the second no literal: the second as the type of the first.
void TypeNvlArgument(Nodes& args, const std::vector<std::pair<size_t, size_t>>& parts,
                     const BlockTables& bt) {
  const Kind first = StaticKind(args, parts[0].first, parts[0].second, bt);
  if (first == Kind::Unknown) return;
  const auto [b, e] = parts[1];
  const bool literal =
      e - b == 1 &&
      (IsWord(args[b], "NULL") ||
       (args[b].kind == Node::Leaf && (args[b].tok.type == Tok::Number || args[b].tok.type == Tok::String)));
  if (e <= b || literal) return;
  const Kind second = StaticKind(args, b, e, bt);
  if (second == first) return;
  Node converted;
  if (first == Kind::Text && second == Kind::Date) {
    converted = Wrapped(args, b, e, "kb_datetext");
  } else {
    const TextRef pre = FirstPre(args[b]);
    FirstPre(args[b]) = "";
    Nodes inner = Slice(args, b, e);
    inner.push_back(MakeLeaf(",", Tok::Op, ""));
    inner.push_back(MakeLeaf(first == Kind::Number ? "1" : first == Kind::Text ? "2" : "3", Tok::Number));
    converted = MakeSeq2(MakeLeaf("kb_as", Tok::Synthetic, pre), MakeParen(std::move(inner)));
  }
  Nodes rebuilt;
  rebuilt.reserve(b + 1 + args.size() - e);
  for (size_t k = 0; k < b; ++k) rebuilt.push_back(std::move(args[k]));
  rebuilt.push_back(std::move(converted));
  for (size_t k = e; k < args.size(); ++k) rebuilt.push_back(std::move(args[k]));
  args = std::move(rebuilt);
}

// Whether [b, e) of `args` is a CHAR value on its own (see IsCharValue).
bool IsCharArgument(const Nodes& args, size_t b, size_t e, const BlockTables& bt) {
  Operand o = OperandAfter(args, b, e, bt);
  if (o.b != b || o.e != e) o = CharCastAfter(args, b, e);
  return o.b == b && o.e == e && e > b && IsCharValue(args, b, e, o, bt);
}

// CASE expr WHEN value ... of a CHAR expression whose WHEN values are all CHAR values: compared
// blank-padded, each side without its trailing blanks (kb_padded). `kids` are the CASE's own.
void PadSimpleCase(Nodes& kids, const BlockTables& bt) {
  size_t w = 0;
  while (w < kids.size() && !IsWord(kids[w], "WHEN")) ++w;
  if (w == 0 || w >= kids.size() || !IsCharArgument(kids, 0, w, bt)) return;
  std::vector<std::pair<size_t, size_t>> values;
  for (size_t i = w; i < kids.size(); ++i) {
    if (!IsWord(kids[i], "WHEN")) continue;
    size_t t = i + 1;
    while (t < kids.size() && !IsWord(kids[t], "THEN")) ++t;
    if (t >= kids.size() || !IsCharArgument(kids, i + 1, t, bt)) return;
    values.push_back({i + 1, t});
    i = t;
  }
  Nodes out;
  out.reserve(kids.size());
  out.push_back(Wrapped(kids, 0, w, "kb_padded"));
  size_t copied = w;
  for (auto [b, e] : values) {
    for (; copied < b; ++copied) out.push_back(std::move(kids[copied]));
    out.push_back(Wrapped(kids, b, e, "kb_padded"));
    copied = e;
  }
  for (; copied < kids.size(); ++copied) out.push_back(std::move(kids[copied]));
  kids = std::move(out);
}

// DECODE(expr, search, result, ...) whose first search or first result has a type known before
// it runs: kb_decode(kinds, expr, search, result, ...).
void TypeDecode(Node& fn, Nodes& args, const BlockTables& bt) {
  const auto parts = SplitTop(args, 0, args.size(), ",");
  if (parts.size() < 3) return;
  int search = KindCode(StaticKind(args, parts[1].first, parts[1].second, bt));
  // A CHAR expression against a CHAR first search (a text literal, a CHAR column): blank-padded.
  if (IsCharArgument(args, parts[0].first, parts[0].second, bt) &&
      IsCharArgument(args, parts[1].first, parts[1].second, bt))
    search = 4;
  int result = KindCode(StaticKind(args, parts[2].first, parts[2].second, bt));
  if (parts[2].second - parts[2].first == 1 && IsWord(args[parts[2].first], "NULL")) {
    // A NULL first result: the result is a VARCHAR2, unless another result is a date.
    result = 2;
    auto date = [&](size_t p) { return StaticKind(args, parts[p].first, parts[p].second, bt) == Kind::Date; };
    for (size_t p = 4; p < parts.size(); p += 2)
      if (date(p)) result = 0;
    if (parts.size() % 2 == 0 && date(parts.size() - 1)) result = 0;  // the default
  }
  if (search == 0 && result == 0) return;
  Nodes rebuilt;
  rebuilt.reserve(args.size() + 2);
  rebuilt.push_back(MakeLeaf(std::to_string(search * 4 + result), Tok::Number, ""));
  rebuilt.push_back(MakeLeaf(",", Tok::Op, ""));
  if (!args.empty()) FirstPre(args[0]) = " ";
  for (Node& a : args) rebuilt.push_back(std::move(a));
  args = std::move(rebuilt);
  fn = MakeLeaf("kb_decode", Tok::Synthetic, fn.tok.pre);
}

// A text column compared with a lone bind: Oracle converts the column to a number when the value
// bound is a number (ORA-01722 for a row whose text holds none) and compares texts otherwise, so
// which comparison it makes is known only when the value is bound. The column becomes
// kb_bindcol(column, bind), which converts when the value is a number, in a node marked
// "kb_bindcol" that UnwrapBindColumns writes back as the column alone: the statement's usual text
// keeps the plain comparison (and the column's index), and the text with the calls is what a
// statement runs when a number is bound to one of those binds (Translation::numberSql).
bool TextColumnAgainstBind(const Operand& column, const Operand& bind) {
  return column.column && column.kind == Kind::Text && bind.bind;
}
Node BindColumn(Nodes& list, size_t b, size_t e, const Node& bind) {
  const TextRef pre = FirstPre(list[b]);
  FirstPre(list[b]) = "";
  Nodes args = Slice(list, b, e);
  args.push_back(MakeLeaf(",", Tok::Op, ""));
  Node value = bind;
  FirstPre(value) = " ";
  args.push_back(std::move(value));
  Node call = MakeSeq2(MakeLeaf("kb_bindcol", Tok::Synthetic, pre), MakeParen(std::move(args)));
  call.tok.type = Tok::Synthetic;
  call.tok.text = "kb_bindcol";
  return call;
}

// A text column IN (or NOT IN) a list of lone binds, at `in` (IN) of `list`: each bind compares
// as it would with "=", so the list is kb_bindin(column, binds...) in the text for numbers
// (kb_bindnotin for NOT IN, written NOT kb_bindin), which UnwrapBindColumns writes back as it was.
bool BindsInList(const Nodes& list, const Operand& left, size_t opAt, size_t in, const BlockTables& bt) {
  if (!left.column || left.kind != Kind::Text || (opAt != in && opAt + 1 != in) || left.e != opAt)
    return false;
  const Nodes& items = list[in + 1].kids;
  for (auto [pb, pe] : SplitTop(items, 0, items.size(), ",")) {
    const Operand o = OperandAfter(items, pb, pe, bt);
    if (!o.bind || o.e != pe || o.b != pb) return false;
  }
  return true;
}
Node BindIn(Nodes& list, const Operand& left, size_t opAt, size_t in, std::vector<std::string>& names) {
  const bool negated = opAt != in;
  const TextRef pre = FirstPre(list[left.b]);
  FirstPre(list[left.b]) = "";
  Nodes args = Slice(list, left.b, left.e);
  Nodes& items = list[in + 1].kids;
  for (auto [pb, pe] : SplitTop(items, 0, items.size(), ",")) {
    args.push_back(MakeLeaf(",", Tok::Op, ""));
    Node bind = std::move(items[pb]);
    names.push_back(bind.tok.text.str().substr(1));
    FirstPre(bind) = " ";
    args.push_back(std::move(bind));
  }
  Nodes kids;
  if (negated) kids.push_back(MakeLeaf("NOT", Tok::Ident, pre));
  kids.push_back(MakeLeaf("kb_bindin", Tok::Synthetic, negated ? " " : pre));
  kids.push_back(MakeParen(std::move(args)));
  Node call = MakeSeq(std::move(kids));
  call.tok.type = Tok::Synthetic;
  call.tok.text = negated ? "kb_bindnotin" : "kb_bindin";
  return call;
}

// Writes each column BindColumn wrapped back as the column alone, and each list BindIn made as
// the IN it was; returns how many binds they hold.
size_t UnwrapBindColumns(Nodes& list) {
  size_t count = 0;
  for (Node& n : list) {
    if (n.kind == Node::Seq && n.tok.type == Tok::Synthetic &&
        (Same(n.tok.text, "kb_bindin"sv) || Same(n.tok.text, "kb_bindnotin"sv)) && !n.kids.empty() &&
        n.kids.list().back().kind == Node::Paren) {
      const bool negated = Same(n.tok.text, "kb_bindnotin"sv);
      const TextRef pre = n.kids.front().tok.pre;
      Nodes args = std::move(n.kids.list().back().kids.list());
      size_t comma = 0;
      while (comma < args.size() && !IsOp(args[comma], ",")) ++comma;
      Nodes plain(std::make_move_iterator(args.begin()),
                  std::make_move_iterator(args.begin() + static_cast<long>(comma)));
      if (plain.empty()) continue;
      FirstPre(plain.front()) = pre;
      if (negated) plain.push_back(MakeLeaf("NOT", Tok::Ident));
      plain.push_back(MakeLeaf("IN", Tok::Ident));
      Nodes binds;
      for (size_t k = comma + 1; k < args.size(); ++k) {
        if (!IsOp(args[k], ",")) ++count;
        binds.push_back(std::move(args[k]));
      }
      if (!binds.empty()) FirstPre(binds.front()) = "";
      plain.push_back(MakeParen(std::move(binds), " "));
      n = MakeSeq(std::move(plain));
      continue;
    }
    if (n.kind == Node::Seq && n.tok.type == Tok::Synthetic && Same(n.tok.text, "kb_bindcol"sv) &&
        n.kids.size() == 2 && n.kids[1].kind == Node::Paren && n.kids[1].kids.size() >= 3) {
      const TextRef pre = n.kids[0].tok.pre;
      Nodes column = std::move(n.kids[1].kids.list());
      column.resize(column.size() - 2);
      FirstPre(column.front()) = pre;
      n = MakeSeq(std::move(column));
      ++count;
    } else if (n.kind != Node::Leaf) {
      count += UnwrapBindColumns(n.kids);
    }
  }
  return count;
}

// Rewrites the comparisons of [b, e) of `list` and of its parentheses (not its subqueries).
void ConvertComparisonsIn(Nodes& list, size_t b, size_t e, const BlockTables& bt) {
  e = NumberOperands(list, b, e, bt);
  Nodes out;
  bool changed = false;
  size_t copied = b;
  auto flush = [&](size_t to) {
    for (; copied < to; ++copied) out.push_back(std::move(list[copied]));
  };
  for (size_t i = b; i < e; ++i) {
    Node& n = list[i];
    if (n.kind == Node::Paren && !HoldsSelect(n)) {
      ConvertComparisonsIn(n.kids, 0, n.kids.size(), bt);
      continue;
    }
    if (n.kind == Node::Case) {
      CheckCaseResults(n.kids, bt);
      PadSimpleCase(n.kids, bt);
      ConvertComparisonsIn(n.kids, 0, n.kids.size(), bt);
      continue;
    }
    // A date written as text without a format takes the session's date format: TO_CHAR(date)
    // and a date concatenated with a text.
    if (IsWord(n, "TO_CHAR") && i + 1 < e && list[i + 1].kind == Node::Paren &&
        SplitTop(list[i + 1].kids, 0, list[i + 1].kids.size(), ",").size() == 1 &&
        Classify(list[i + 1].kids, bt.Hints()) == Hint::Date) {
      n = MakeLeaf("kb_datetext", Tok::Synthetic, n.tok.pre);
      continue;
    }
    if (IsOp(n, "||")) {
      const size_t lb = PrimaryBefore(list, std::max(b, copied), i);
      if (lb < i && Classify(NodeSpan(list).subspan(lb, i - lb), bt.Hints()) == Hint::Date) {
        flush(lb);
        out.push_back(Wrapped(list, lb, i, "kb_datetext"));
        copied = i;
        changed = true;
      }
      const size_t re = PrimaryAfter(list, i + 1, e);
      if (re > i + 1 && Classify(NodeSpan(list).subspan(i + 1, re - i - 1), bt.Hints()) == Hint::Date) {
        flush(i + 1);
        out.push_back(Wrapped(list, i + 1, re, "kb_datetext"));
        copied = re;
        changed = true;
        i = re - 1;
      }
      continue;
    }
    // NVL(column, literal): the literal converts to the column's type (a text to a number or a
    // date, ORA-01722 when it holds no number; a number to a text).
    if (IsWord(n, "NVL") && i + 1 < e && list[i + 1].kind == Node::Paren) {
      Nodes& args = list[i + 1].kids;
      auto parts = SplitTop(args, 0, args.size(), ",");
      if (parts.size() == 2) {
        const Operand first = OperandAfter(args, parts[0].first, parts[0].second, bt);
        const Operand second = OperandAfter(args, parts[1].first, parts[1].second, bt);
        if (first.column && first.e == parts[0].second && second.literal && second.e == parts[1].second &&
            first.kind != Kind::Unknown && first.kind != second.kind) {
          const char* fn = first.kind == Kind::Number ? "TO_NUMBER"
                           : first.kind == Kind::Date ? "TO_DATE"
                                                      : "TO_CHAR";
          Node converted = Wrapped(args, second.b, second.e, fn);
          Nodes rebuilt;
          for (size_t k = 0; k < second.b; ++k) rebuilt.push_back(std::move(args[k]));
          rebuilt.push_back(std::move(converted));
          for (size_t k = second.e; k < args.size(); ++k) rebuilt.push_back(std::move(args[k]));
          args = std::move(rebuilt);
        } else {
          TypeNvlArgument(args, parts, bt);
        }
      }
      continue;
    }
    if (IsWord(n, "DECODE") && i + 1 < e && list[i + 1].kind == Node::Paren) {
      TypeDecode(n, list[i + 1].kids, bt);
      continue;
    }
    if (IsWord(n, "COALESCE") && i + 1 < e && list[i + 1].kind == Node::Paren) {
      const Nodes& args = list[i + 1].kids;
      CheckSameKind(args, SplitTop(args, 0, args.size(), ","), bt);
      continue;
    }
    const bool in =
        IsWord(n, "IN") && i + 1 < e && list[i + 1].kind == Node::Paren && !HoldsSelect(list[i + 1]);
    if (!IsComparison(n) && !in) continue;
    size_t leftBegin = b;
    if (in && i > b && IsWord(list[i - 1], "NOT")) leftBegin = b;
    const size_t opAt = in && i > b && IsWord(list[i - 1], "NOT") ? i - 1 : i;
    if (opAt < copied) continue;
    Operand left = OperandBefore(list, std::max(leftBegin, copied), opAt, bt);
    if (left.e == left.b) left = CharCastBefore(list, std::max(leftBegin, copied), opAt);
    if (left.e == left.b) continue;
    if (in) {
      // col IN (literals): each literal against the column.
      Nodes& items = list[i + 1].kids;
      auto parts = SplitTop(items, 0, items.size(), ",");
      Kind all = Kind::Unknown;
      bool literals = !parts.empty();
      for (auto [pb, pe] : parts) {
        Operand o = OperandAfter(items, pb, pe, bt);
        if (!o.literal || o.e != pe)
          literals = false;
        else if (all == Kind::Unknown || all == o.kind)
          all = o.kind;
        else
          literals = false;
      }
      if (!literals) {
        if (bt.numberBinds && BindsInList(list, left, opAt, i, bt)) {
          flush(left.b);
          out.push_back(BindIn(list, left, opAt, i, *bt.numberBinds));
          copied = i + 2;
          changed = true;
          ++i;
        }
        continue;
      }
      Operand list1{0, 0, all, false, true};
      if (const char* fn = ConversionOf(left, list1)) {
        flush(left.b);
        out.push_back(Wrapped(list, left.b, left.e, fn));
        copied = left.e;
        changed = true;
      } else if (left.column && left.kind != Kind::Text && left.kind != Kind::Unknown && all == Kind::Text) {
        Nodes rebuilt;
        for (size_t p = 0; p < parts.size(); ++p) {
          if (p > 0) rebuilt.push_back(std::move(items[parts[p].first - 1]));
          rebuilt.push_back(Wrapped(items, parts[p].first, parts[p].second,
                                    left.kind == Kind::Number ? "TO_NUMBER" : "TO_DATE"));
        }
        items = std::move(rebuilt);
      } else if (all == Kind::Text && IsCharValue(list, std::max(b, copied), opAt, left, bt)) {
        // A CHAR against CHAR literals: blank-padded.
        Nodes rebuilt;
        for (size_t p = 0; p < parts.size(); ++p) {
          if (p > 0) rebuilt.push_back(std::move(items[parts[p].first - 1]));
          rebuilt.push_back(Wrapped(items, parts[p].first, parts[p].second, "kb_padded"));
        }
        items = std::move(rebuilt);
        flush(left.b);
        out.push_back(Wrapped(list, left.b, left.e, "kb_padded"));
        copied = left.e;
        changed = true;
      }
      continue;
    }
    Operand right = OperandAfter(list, i + 1, e, bt);
    if (right.e == right.b) right = CharCastAfter(list, i + 1, e);
    if (right.e == right.b) continue;
    const char* leftFn = ConversionOf(left, right);
    const char* rightFn = ConversionOf(right, left);
    static const char* const kBindColumn = "kb_bindcol";
    if (!leftFn && !rightFn && bt.numberBinds) {
      if (TextColumnAgainstBind(left, right))
        leftFn = kBindColumn;
      else if (TextColumnAgainstBind(right, left))
        rightFn = kBindColumn;
      if (leftFn || rightFn)
        bt.numberBinds->push_back(list[leftFn ? right.b : left.b].tok.text.str().substr(1));
    }
    if (!leftFn && !rightFn && IsCharValue(list, std::max(b, copied), e, left, bt) &&
        IsCharValue(list, std::max(b, copied), e, right, bt))
      leftFn = rightFn = "kb_padded";
    if (!leftFn && !rightFn) continue;
    flush(left.b);
    if (leftFn == kBindColumn) {
      out.push_back(BindColumn(list, left.b, left.e, list[right.b]));
    } else if (leftFn) {
      out.push_back(Wrapped(list, left.b, left.e, leftFn));
    } else {
      for (size_t k = left.b; k < left.e; ++k) out.push_back(std::move(list[k]));
    }
    for (size_t k = left.e; k < right.b; ++k) out.push_back(std::move(list[k]));
    if (rightFn == kBindColumn) {
      out.push_back(BindColumn(list, right.b, right.e, out[out.size() - (right.b - left.e) - 1]));
    } else if (rightFn) {
      out.push_back(Wrapped(list, right.b, right.e, rightFn));
    } else {
      for (size_t k = right.b; k < right.e; ++k) out.push_back(std::move(list[k]));
    }
    copied = right.e;
    i = right.e - 1;
    changed = true;
  }
  if (!changed) return;
  flush(list.size());
  Nodes whole;
  whole.reserve(b + out.size());
  for (size_t k = 0; k < b; ++k) whole.push_back(std::move(list[k]));
  for (Node& n : out) whole.push_back(std::move(n));
  list = std::move(whole);
}

// The words that end a FROM list.
bool EndsFromList(const Node& n) {
  return IsWord(n, "WHERE") || IsWord(n, "GROUP") || IsWord(n, "ORDER") || IsWord(n, "UNION") ||
         IsWord(n, "MINUS") || IsWord(n, "INTERSECT") || IsWord(n, "HAVING") || IsWord(n, "CONNECT") ||
         IsWord(n, "START") || IsWord(n, "FOR");
}

// The tables of the FROM list of the block at `s` (SELECT) into `bt`, and where FROM is
// (list.size() for none); false for a list of joins or inline views, which are left alone.
bool ReadBlockTables(const Nodes& list, size_t s, const ColumnTypes& types, BlockTables& bt, size_t& from) {
  bt.types = &types;
  from = s;
  while (from < list.size() && !IsWord(list[from], "FROM")) ++from;
  if (from >= list.size()) return false;
  size_t fe = from + 1;
  while (fe < list.size() && !EndsFromList(list[fe])) ++fe;
  for (auto [b, x] : SplitTop(list, from + 1, fe, ",")) {
    if (x - b < 1 || x - b > 2 || !IsName(list[b])) return false;
    std::string table = list[b].Get(&Node::Info::tableKey);
    if (table.empty()) table = NameOf(list[b]);
    std::string alias = x - b == 2 ? NameOf(list[b + 1]) : list[b].Get(&Node::Info::tableAlias);
    if (alias.empty()) alias = table;
    bt.byAlias[UpperAscii(alias)] = table;
  }
  bt.hints.tables = bt.byAlias;
  bt.hints.types = &types;
  return true;
}

// The FROM tables of the block at `s` (SELECT) and where its conditions are: WHERE ... up to
// GROUP, ORDER, a set operator or the end; HAVING likewise.
void ConvertBlockComparisons(Nodes& list, size_t s, const ColumnTypes& types,
                             std::vector<std::string>* numberBinds) {
  BlockTables bt;
  bt.numberBinds = numberBinds;
  size_t from = s;
  if (!ReadBlockTables(list, s, types, bt, from)) return;
  // The select list (its NVL calls and the comparisons of its CASE and DECODE arguments).
  ConvertComparisonsIn(list, s + 1, from, bt);
  from = s;
  while (from < list.size() && !IsWord(list[from], "FROM")) ++from;
  size_t fe = from + 1;
  while (fe < list.size() && !EndsFromList(list[fe])) ++fe;
  for (size_t i = fe; i < list.size();) {
    if (IsWord(list[i], "UNION") || IsWord(list[i], "MINUS") || IsWord(list[i], "INTERSECT")) return;
    if (IsWord(list[i], "WHERE") || IsWord(list[i], "HAVING")) {
      size_t ce = i + 1;
      while (ce < list.size() && !EndsFromList(list[ce])) ++ce;
      const size_t before = list.size();
      ConvertComparisonsIn(list, i + 1, ce, bt);
      i = ce + list.size() - before;  // the list may have shrunk
      continue;
    }
    ++i;
  }
}

// A sequence's NEXTVAL gives one value per row of a statement however often it is written: the
// first NEXTVAL or CURRVAL of a sequence that the statement advances draws the value, the others
// read it.
void OneNextValPerRow(Nodes& list) {
  std::vector<Node*> uses;
  std::function<void(Nodes&)> collect = [&](Nodes& l) {
    for (Node& n : l) {
      if (n.kind == Node::Leaf && n.tok.type == Tok::Synthetic &&
          (Same(n.tok.upper, "NEXTVAL"sv) || Same(n.tok.upper, "CURRVAL"sv)))
        uses.push_back(&n);
      else if (n.kind != Node::Leaf)
        collect(n.kids);
    }
  };
  collect(list);
  if (uses.size() < 2) return;
  auto sequenceOf = [](const Node& n) {
    const std::string t = n.tok.text.str();
    return t.substr(t.find('('));
  };
  std::set<std::string> advanced, drawn;
  for (Node* n : uses)
    if (Same(n->tok.upper, "NEXTVAL"sv)) advanced.insert(sequenceOf(*n));
  for (Node* n : uses) {
    const std::string seq = sequenceOf(*n);
    if (!advanced.count(seq)) continue;
    const bool first = drawn.insert(seq).second;
    const TextRef pre = n->tok.pre;
    const char* upper = first ? "NEXTVAL" : "CURRVAL";
    *n = MakeLeaf(std::string(first ? "kb_nextval" : "kb_currval") + seq, Tok::Synthetic, pre);
    n->tok.upper = upper;
  }
}

// A scalar subquery answers at most one row: Oracle refuses a second (ORA-01427) where SQLite takes
// the first. The subquery becomes an inline view whose one value goes through kb_single, an
// aggregate that refuses a second row: (SELECT kb_single(KB_V) FROM (SELECT x KB_V FROM ...)); the
// value is named in the view so that the aggregate is the subquery's own, not that of the query
// around it (an aggregate whose argument names only outer columns belongs to the outer query). A
// subquery that gives one row by itself (an aggregate without GROUP BY) is left as it is, as is
// one of a WITH, a compound one, and one of more values or of *.
void SingleRowSubquery(Node& paren) {
  Nodes& q = paren.kids;
  if (q.empty() || !IsWord(q[0], "SELECT")) return;
  size_t items = 1;
  while (items < q.size() &&
         (IsWord(q[items], "DISTINCT") || IsWord(q[items], "UNIQUE") || IsWord(q[items], "ALL")))
    ++items;
  size_t from = items;
  bool grouped = false;
  for (size_t i = items; i < q.size(); ++i) {
    if (IsSetOperator(q[i]) || IsWord(q[i], "INTO")) return;
    if (from == items && IsWord(q[i], "FROM")) from = i;
    if (IsWord(q[i], "GROUP") && i + 1 < q.size() && IsWord(q[i + 1], "BY")) grouped = true;
  }
  if (from == items) return;
  const auto parts = SplitTop(q, items, from, ",");
  if (parts.size() != 1) return;
  const auto [b, e] = parts[0];
  if (e == b || IsOp(q[e - 1], "*")) return;
  if (!grouped) {
    GroupScan scan;
    ScanExpression(q, b, ValueEnd(q, b, e), scan);
    if (scan.aggregate) return;
  }
  Node value = HasAlias(q, b, e) ? q[e - 1] : MakeLeaf("KB_V", Tok::Ident);
  if (!HasAlias(q, b, e)) q.insert(q.begin() + static_cast<long>(e), value);
  value.tok.pre = "";
  Nodes argument;
  argument.push_back(std::move(value));
  Nodes outer;
  outer.reserve(5);
  outer.push_back(MakeLeaf("SELECT", Tok::Ident, q[0].tok.pre));
  outer.push_back(MakeLeaf("kb_single", Tok::Synthetic));
  outer.push_back(MakeParen(std::move(argument)));
  outer.push_back(MakeLeaf("FROM", Tok::Ident));
  outer.push_back(MakeParen(std::move(q), " "));
  paren.kids = std::move(outer);
}

// The scalar subqueries of the statement: a subquery where a value stands (after an operator, a
// SELECT or a clause's word, as an argument or a value of a list), not one of a FROM list, of IN,
// EXISTS, ANY or ALL, of a compound query or of WITH. `values`: whether `l` is a list of values
// (a call's arguments, an IN list, VALUES, the parts of a CASE).
void SingleRowSubqueries(Nodes& l, bool values) {
  static constexpr std::string_view kValueWords[] = {
      "AND"sv, "BY"sv,    "CASE"sv,   "DISTINCT"sv, "ELSE"sv,   "HAVING"sv, "NOT"sv,  "ON"sv,
      "OR"sv,  "PRIOR"sv, "SELECT"sv, "THEN"sv,     "UNIQUE"sv, "WHEN"sv,   "WHERE"sv};
  for (size_t i = 0; i < l.size(); ++i) {
    Node& n = l[i];
    if (n.kind == Node::Leaf) continue;
    const Node* prev = i > 0 ? &l[i - 1] : nullptr;
    // A call (of a name, or of a function the rewrites wrote), IN (...), VALUES (...).
    const bool call =
        prev && ((IsName(*prev) && !IsKeyword(*prev)) || IsWord(*prev, "IN") || IsWord(*prev, "VALUES") ||
                 (prev->kind == Node::Leaf && prev->tok.type == Tok::Synthetic));
    SingleRowSubqueries(n.kids, n.kind == Node::Case || (n.kind == Node::Paren && !HoldsSelect(n) && call));
    if (!HoldsSelect(n) || (i + 1 < l.size() && IsSetOperator(l[i + 1]))) continue;
    bool scalar = false;
    if (!prev) {
      scalar = values || (i + 1 < l.size() && IsComparison(l[i + 1]));
    } else if (prev->kind == Node::Leaf && prev->tok.type == Tok::Op) {
      scalar = !(IsOp(*prev, ",") && InFromList(l, i - 1));
    } else if (prev->kind == Node::Leaf && prev->tok.type == Tok::Ident) {
      for (std::string_view w : kValueWords) scalar = scalar || Same(prev->tok.upper, w);
    }
    if (scalar) SingleRowSubquery(n);
  }
}

// Select aliases are visible only in the ORDER BY of their own query block: Oracle resolves every
// other clause (WHERE, a join's ON, GROUP BY, HAVING, the select list, and each subquery inside
// them) against the columns of the FROM lists in scope, its own block's and, for a correlated
// subquery, its outer blocks'; an inline view's column aliases are columns of the block that
// reads it. SQLite would take an alias's expression where no column has its name, so a name that
// is an alias of a block in scope and a column of no FROM list in scope is ORA-00904.
struct AliasScope {
  const AliasScope* outer = nullptr;
  const ColumnTypes* types = nullptr;
  NameSet aliases;                  // the block's select aliases
  std::vector<std::string> tables;  // its FROM list's tables ("SCHEMA.TABLE")
  std::vector<NameSet> views;       // the columns of its inline views
  bool opaque = false;              // a source whose columns are not known
  bool HasAlias(const std::string& name) const {
    for (const AliasScope* s = this; s; s = s->outer)
      if (s->aliases.count(name)) return true;
    return false;
  }
  // Whether a FROM list in scope may have a column `name` (a source whose columns are not known,
  // a table that is not there, may); `exact`: of exactly that letter case, as a quoted name must be
  // (SQLite ignores letter case in names).
  bool MayBeColumn(const std::string& name, bool exact = false) const {
    const std::string asked = exact ? "\"" + name : name;
    for (const AliasScope* s = this; s; s = s->outer) {
      if (s->opaque) return true;
      for (const NameSet& v : s->views)
        if (v.count(name)) return true;
      for (const std::string& t : s->tables)
        if ((*types)(t, "").empty() || !(*types)(t, asked).empty()) return true;
    }
    return false;
  }
};

void CheckAliasesInList(const Nodes& l, size_t b, size_t e, const AliasScope* scope, bool names);

// The names of [b, e) of `l` (with `names`) and the blocks of its subqueries, in `scope`.
void CheckAliasesIn(const Nodes& l, size_t b, size_t e, const AliasScope& scope, bool names) {
  for (size_t i = b; i < e; ++i) {
    const Node& n = l[i];
    if (n.kind != Node::Leaf) {
      CheckAliasesInList(n.kids, 0, n.kids.size(), &scope, names && !HoldsSelect(n));
      continue;
    }
    if (!names || !IsName(n) || IsNonColumnWord(n)) continue;
    // A quoted name is a column of exactly its letter case (a qualified one: of any table in scope).
    if (n.tok.type == Tok::QuotedIdent && !(i > b && IsWord(l[i - 1], "AS")) &&
        !(i + 1 < e && (IsOp(l[i + 1], ".") || IsOp(l[i + 1], "=>") || l[i + 1].kind == Node::Paren)) &&
        !scope.MayBeColumn(n.tok.upper.str(), true))
      Fail("ORA-00904: \"" + n.tok.upper.str() + "\": invalid identifier");
    // Qualified names, calls, CAST's type, a named argument (name => value).
    if ((i > b && (IsOp(l[i - 1], ".") || IsWord(l[i - 1], "AS"))) ||
        (i + 1 < e && (IsOp(l[i + 1], ".") || IsOp(l[i + 1], "=>") || l[i + 1].kind == Node::Paren)))
      continue;
    const std::string name = n.tok.upper.str();  // a quoted one: its text
    if (scope.HasAlias(name) && !scope.MayBeColumn(name))
      Fail("ORA-00904: \"" + name + "\": invalid identifier");
  }
}

// The columns an inline view's query gives its reader: each select item's alias or column name;
// false when they are not known (*).
bool ViewColumns(const Nodes& q, NameSet& columns) {
  if (q.empty() || !IsWord(q[0], "SELECT")) return false;
  size_t s = 1;
  while (s < q.size() && (IsWord(q[s], "DISTINCT") || IsWord(q[s], "UNIQUE") || IsWord(q[s], "ALL"))) ++s;
  size_t from = s;
  while (from < q.size() && !IsWord(q[from], "FROM") && !IsWord(q[from], "INTO")) ++from;
  for (auto [b, e] : SplitTop(q, s, from, ",")) {
    if (e == b || IsOp(q[e - 1], "*")) return false;
    if (IsName(q[e - 1])) columns.insert(q[e - 1].tok.upper.str());
  }
  return true;
}

bool EndsClause(const Node& n) {
  return IsWord(n, "WHERE") || IsWord(n, "GROUP") || IsWord(n, "ORDER") || IsWord(n, "HAVING") ||
         IsWord(n, "CONNECT") || IsWord(n, "START") || IsWord(n, "FOR") || IsWord(n, "UNION") ||
         IsWord(n, "MINUS") || IsWord(n, "INTERSECT") || IsWord(n, "EXCEPT");
}
bool IsJoinWord(const Node& n) {
  return IsWord(n, "JOIN") || IsWord(n, "INNER") || IsWord(n, "LEFT") || IsWord(n, "RIGHT") ||
         IsWord(n, "FULL") || IsWord(n, "OUTER") || IsWord(n, "CROSS") || IsWord(n, "NATURAL");
}

// The query block at `s` (SELECT) of `l` in the scope of its outer blocks; returns where it ends
// (a set operator, or the list's end).
size_t CheckAliasesInBlock(const Nodes& l, size_t s, const AliasScope* outer, const ColumnTypes& types) {
  AliasScope scope;
  scope.outer = outer;
  scope.types = &types;
  size_t end = s + 1;
  while (end < l.size() && !IsWord(l[end], "UNION") && !IsWord(l[end], "MINUS") &&
         !IsWord(l[end], "INTERSECT") && !IsWord(l[end], "EXCEPT"))
    ++end;
  size_t items = s + 1;
  while (items < end &&
         (IsWord(l[items], "DISTINCT") || IsWord(l[items], "UNIQUE") || IsWord(l[items], "ALL")))
    ++items;
  size_t from = items;
  while (from < end && !IsWord(l[from], "FROM") && !IsWord(l[from], "INTO")) ++from;
  const size_t listEnd = from;
  while (from < end && !IsWord(l[from], "FROM")) ++from;
  auto itemRanges = SplitTop(l, items, listEnd, ",");
  for (auto [b, e] : itemRanges)
    if (HasAlias(l, b, e)) scope.aliases.insert(l[e - 1].tok.upper.str());
  size_t fromEnd = from < end ? from + 1 : end;
  while (fromEnd < end && !EndsClause(l[fromEnd])) ++fromEnd;
  // The FROM list: tables, inline views and joins (anything else: columns not known).
  std::vector<std::pair<size_t, size_t>> conditions;  // ON conditions
  std::vector<const Node*> inlineViews;
  for (auto [b, x] : SplitTop(l, from + 1, fromEnd, ",")) {
    size_t i = b;
    while (i < x) {
      const Node& src = l[i];
      if (HoldsSelect(src)) {
        NameSet columns;
        if (ViewColumns(src.kids, columns))
          scope.views.push_back(std::move(columns));
        else
          scope.opaque = true;
        inlineViews.push_back(&src);
      } else if (IsWord(src, "DUAL")) {
        NameSet dummy;
        dummy.insert("DUMMY");
        scope.views.push_back(std::move(dummy));
      } else if (IsName(src) && !IsKeyword(src) && !(i + 1 < x && l[i + 1].kind == Node::Paren)) {
        std::string table = src.Get(&Node::Info::tableKey);
        scope.tables.push_back(table.empty() ? NameOf(src) : table);
      } else {
        scope.opaque = true;
        break;
      }
      ++i;
      if (i < x && IsWord(l[i], "AS")) ++i;
      if (i < x && IsName(l[i]) && !IsKeyword(l[i]) && !IsJoinWord(l[i])) ++i;  // its alias
      while (i < x && IsJoinWord(l[i])) ++i;
      if (i < x && IsWord(l[i], "ON")) {
        size_t c = ++i;
        while (i < x && !IsJoinWord(l[i])) ++i;
        conditions.push_back({c, i});
        while (i < x && IsJoinWord(l[i])) ++i;
      } else if (i < x && IsWord(l[i], "USING")) {
        i += 2;
        while (i < x && IsJoinWord(l[i])) ++i;
      } else if (i < x && !IsJoinWord(l[i - 1])) {
        scope.opaque = true;
        break;
      }
    }
  }
  // An inline view reads none of its block's aliases (nor, here, its FROM list's columns).
  AliasScope viewScope;
  viewScope.outer = outer;
  viewScope.types = &types;
  viewScope.aliases = scope.aliases;
  for (const Node* v : inlineViews) CheckAliasesInList(v->kids, 0, v->kids.size(), &viewScope, false);
  for (auto [b, e] : itemRanges) CheckAliasesIn(l, b, ValueEnd(l, b, e), scope, true);
  for (auto [b, e] : conditions) CheckAliasesIn(l, b, e, scope, true);
  // WHERE, CONNECT BY, START WITH, GROUP BY, HAVING; the ORDER BY reads the aliases.
  size_t order = fromEnd;
  while (order < end && !((IsWord(l[order], "ORDER") || IsWord(l[order], "FOR")) && order + 1 < end &&
                          (IsWord(l[order + 1], "BY") || IsWord(l[order + 1], "UPDATE"))))
    ++order;
  CheckAliasesIn(l, fromEnd, order, scope, true);
  CheckAliasesIn(l, order, end, scope, false);
  return end;
}

void CheckAliasesInList(const Nodes& l, size_t b, size_t e, const AliasScope* scope, bool names) {
  size_t i = b;
  while (i < e) {
    size_t s = i;
    while (s < e && !IsWord(l[s], "SELECT")) ++s;
    CheckAliasesIn(l, i, s, *scope, names);
    i = s < e ? CheckAliasesInBlock(l, s, scope, *scope->types) : e;
  }
}

// Every query block of a statement; UPDATE's and DELETE's table (and INSERT's) is in the scope of
// the subqueries they hold.
void CheckAliases(const Nodes& list, const ColumnTypes& types) {
  AliasScope top;
  top.types = &types;
  if (!list.empty() && !IsWord(list[0], "SELECT") && !IsWord(list[0], "WITH") &&
      list[0].kind != Node::Paren) {
    const size_t at = IsWord(list[0], "UPDATE")                                ? 1
                      : IsWord(list[0], "DELETE") || IsWord(list[0], "INSERT") ? 2
                                                                               : 0;
    if (at == 0 || at >= list.size() || !IsName(list[at])) return;
    std::string table = list[at].Get(&Node::Info::tableKey);
    top.tables.push_back(table.empty() ? NameOf(list[at]) : table);
  }
  CheckAliasesInList(list, 0, list.size(), &top, false);
}

// The values of UPDATE ... SET [at, where): their comparisons, NVL and DECODE as in a WHERE (each
// value after the first "=" of its assignment, the last first, so that the places before it stay).
void ConvertSetValues(Nodes& list, size_t at, size_t where, const BlockTables& bt) {
  size_t set = at;
  while (set < where && !IsWord(list[set], "SET")) ++set;
  if (set >= where) return;
  const auto parts = SplitTop(list, set + 1, where, ",");
  for (size_t p = parts.size(); p-- > 0;) {
    auto [b, e] = parts[p];
    size_t eq = b;
    while (eq < e && !IsOp(list[eq], "=")) ++eq;
    if (eq + 1 < e) ConvertComparisonsIn(list, eq + 1, e, bt);
  }
}

// The parts of a compound query answer alike: each column of one kind in every part, as Oracle
// converts none (ORA-01790). `l` is the list that holds the set operators; a part is a query
// block in it or a parenthesised one.
void CheckCompoundKinds(const Nodes& l, const ColumnTypes& types) {
  std::vector<Kind> kinds;  // of each column, from the parts before
  auto part = [&](const Nodes& p, size_t s) {
    BlockTables bt;
    size_t from = s;
    ReadBlockTables(p, s, types, bt, from);
    size_t items = s + 1;
    while (items < from &&
           (IsWord(p[items], "DISTINCT") || IsWord(p[items], "UNIQUE") || IsWord(p[items], "ALL")))
      ++items;
    size_t column = 0;
    for (auto [b, e] : SplitTop(p, items, std::min(from, p.size()), ",")) {
      const Kind k = KnownKind(p, b, ValueEnd(p, b, e), bt);
      if (column == kinds.size()) kinds.push_back(Kind::Unknown);
      if (k != Kind::Unknown && kinds[column] != Kind::Unknown && k != kinds[column])
        Fail("ORA-01790: expression must have same datatype as corresponding expression");
      if (kinds[column] == Kind::Unknown) kinds[column] = k;
      ++column;
    }
  };
  bool next = true;  // the next query block starts a part
  for (size_t i = 0; i < l.size(); ++i) {
    const Node& n = l[i];
    if (IsSetOperator(n)) {
      next = true;
    } else if (next && IsWord(n, "SELECT")) {
      part(l, i);
      next = false;
    } else if (next && HoldsSelect(n) && IsWord(n.kids[0], "SELECT") && !(i > 0 && IsWord(l[i - 1], "AS"))) {
      part(n.kids, 0);  // not a query of WITH
      next = false;
    }
  }
}

void ConvertComparisons(Nodes& list, const ColumnTypes& types, std::vector<std::string>* numberBinds) {
  if (!types) return;
  CheckAliases(list, types);
  ForEachList(list, [&](Nodes& l) {
    for (const Node& n : l)
      if (IsSetOperator(n)) {
        CheckCompoundKinds(l, types);
        break;
      }
    for (size_t i = 0; i < l.size(); ++i)
      if (IsWord(l[i], "SELECT")) ConvertBlockComparisons(l, i, types, numberBinds);
  });
  // UPDATE t SET ... WHERE, DELETE FROM t WHERE
  if (list.empty() || !(IsWord(list[0], "UPDATE") || IsWord(list[0], "DELETE"))) return;
  const size_t at = IsWord(list[0], "UPDATE") ? 1 : 2;
  if (at >= list.size() || !IsName(list[at])) return;
  BlockTables bt;
  bt.types = &types;
  bt.numberBinds = numberBinds;
  std::string table = list[at].Get(&Node::Info::tableKey);
  if (table.empty()) table = NameOf(list[at]);
  bt.byAlias[UpperAscii(table)] = table;
  size_t k = at + 1;
  if (k < list.size() && IsWord(list[k], "AS")) ++k;
  if (k < list.size() && IsName(list[k]) && !IsKeyword(list[k]))
    bt.byAlias[UpperAscii(NameOf(list[k]))] = table;
  bt.hints.tables = bt.byAlias;
  bt.hints.types = &types;
  size_t where = at;
  while (where < list.size() && !IsWord(list[where], "WHERE")) ++where;
  if (where < list.size()) ConvertComparisonsIn(list, where + 1, list.size(), bt);
  if (IsWord(list[0], "UPDATE")) ConvertSetValues(list, at, where, bt);
}

// ---------------------------------------------------------------------------------------------
// DML: text bound into NUMBER and DATE columns is converted as Oracle converts it.

std::string TableName(const Node& n) {
  if (n.kind != Node::Leaf) return "";
  return n.tok.upper.str();
}

// kb_cv(bind, table, column). With `atBind`, the conversion is also listed there for the statement
// to make when the value is bound, and the call is marked (its token is the bind) so that the text
// written for bind time has the bind alone in its place. `anyValue`: the conversion applies to
// numbers bound there too (a NUMBER(p,s) or text column), not only to texts.
Node Convert(Node bind, const std::string& table, const std::string& column,
             std::vector<Translation::BindConversion>* atBind = nullptr, bool anyValue = true,
             const ColumnTypes* types = nullptr) {
  const TextRef pre = bind.tok.pre;
  bind.tok.pre = "";
  Token mark = bind.tok;
  Nodes kids;
  kids.push_back(std::move(bind));
  kids.push_back(MakeLeaf(",", Tok::Op, ""));
  kids.push_back(MakeLeaf(SqlString(table), Tok::String, " "));
  kids.push_back(MakeLeaf(",", Tok::Op, ""));
  kids.push_back(MakeLeaf(column, column.size() && column[0] == '\'' ? Tok::String : Tok::Number, " "));
  Node call = MakeSeq2(MakeLeaf("kb_cv", Tok::Synthetic, pre), MakeParen(std::move(kids)));
  if (atBind) {
    atBind->push_back({mark.text.str().substr(1),
                       "SELECT kb_cv(?1, " + SqlString(table) + ", " + column + ")", anyValue, nullptr});
    // A named column of a declared type: the conversion is made without SQL where it can be.
    if (types && *types && column.size() > 2 && column[0] == '\'') {
      const std::string name = column.substr(1, column.size() - 2);
      const std::string decl = (*types)(table, name);
      if (!decl.empty()) {
        ColumnRule rule = RuleOfDeclaration(decl);
        const size_t dot = table.find('.');
        rule.name = (dot == std::string::npos ? "" : "\"" + table.substr(0, dot) + "\".") + "\"" +
                    table.substr(dot == std::string::npos ? 0 : dot + 1) + "\".\"" + name + "\"";
        auto& conversion = atBind->back();
        StoredAsTheyAre(rule, conversion.integerLimit, conversion.textMin, conversion.textMax,
                        conversion.realUnits, conversion.realLimit);
        conversion.direct = [rule](const Variant& v, Variant& adjusted) {
          return StoreDirectly(rule, v, adjusted);
        };
      }
    }
    call.tok = std::move(mark);
  }
  return call;
}

// kb_cv(expression, table, column) for a value that is not a lone bind, made in SQL.
Node ConvertExpression(Nodes run, const std::string& table, const std::string& column) {
  const TextRef pre = FirstPre(run.front());
  FirstPre(run.front()) = "";
  Node value = run.size() == 1 ? std::move(run.front()) : MakeSeq(std::move(run));
  value.tok.pre = pre;  // Convert writes it before the call
  return Convert(std::move(value), table, column);
}

// A value written as a literal NULL (or DEFAULT) stores nothing to convert.
bool StoresNothing(const Nodes& list, size_t b, size_t e) {
  return e - b == 1 && (IsWord(list[b], "NULL") || IsWord(list[b], "DEFAULT"));
}

// Occurrences of each bind name (upper case) in the statement.
void CountBinds(const Nodes& list, std::map<std::string, int>& uses) {
  for (const Node& n : list) {
    if (n.kind == Node::Leaf) {
      if (n.tok.type == Tok::Bind) ++uses[n.tok.upper.str()];
    } else {
      CountBinds(n.kids, uses);
    }
  }
}

// The text with each call marked by Convert written as its bind alone; `marks` counts them.
void WriteBindTime(const Node& n, std::string& out, size_t& marks) {
  switch (n.kind) {
    case Node::Leaf:
      Write(n, out);
      return;
    case Node::Paren:
    case Node::Case:
      out += n.tok.pre;
      out += n.tok.text;
      for (const Node& k : n.kids) WriteBindTime(k, out, marks);
      out += n.close->pre;
      out += n.close->text;
      return;
    case Node::Seq:
      if (n.tok.type == Tok::Bind && !n.kids.empty()) {
        out += n.kids.front().tok.pre;
        out += n.tok.text;
        ++marks;
        return;
      }
      for (const Node& k : n.kids) WriteBindTime(k, out, marks);
      return;
  }
}

// Whether a value stored into the column may need kb_cv: false only for a column the connection
// declares with a type whose values pass as they are (CLOBs and the like).
bool MayConvert(const std::string& table, const std::string& column, const ColumnTypes& types) {
  if (!types) return true;
  const std::string decl = types(table, column);
  return decl.empty() || StoredThroughRule(decl);
}

// Whether numbers bound into the column are converted too (rounded, checked), not only texts:
// false for the columns whose rule changes only texts (NUMBER without precision, DATE).
bool ConvertsNumbers(const std::string& table, const std::string& column, const ColumnTypes& types) {
  if (!types) return true;
  const std::string decl = types(table, column);
  if (decl.empty()) return true;
  const ColumnRule r = RuleOfDeclaration(decl);
  return r.kind == ColumnRule::Text || (r.kind == ColumnRule::Number && r.scaled);
}

std::string ColumnNameOf(const Node& c) {
  return UpperAscii((c.tok.type == Tok::QuotedIdent ? c.tok.upper : c.tok.text).str());
}

// The number of columns of a table (0 when unknown).
size_t TableColumnCount(const std::string& table, const ColumnTypes& types) {
  if (!types) return 0;
  const std::string count = types(table, "*");
  return count.empty() ? 0 : static_cast<size_t>(std::strtoul(count.c_str(), nullptr, 10));
}

// The rows of an INSERT ... SELECT whose items cannot be named one by one (a * of the first block)
// or whose ORDER BY may name the first block's aliases: the query [k, end) becomes a WITH whose
// column list names the `count` columns it gives (KB_C1, KB_C2, ...), the query's own names kept
// for its ORDER BY, and each column is converted outside it (`target`: the column a position goes
// into). Nothing changes when the count is not known.
template <typename Target>
void HoldRowsByPosition(Nodes& list, size_t k, size_t count, const std::string& table, const Target& target) {
  if (count == 0 || k >= list.size()) return;
  Nodes query = Slice(list, k, list.size());
  const TextRef pre = FirstPre(query.front());
  FirstPre(query.front()) = "";
  Nodes names, values;
  for (size_t p = 0; p < count; ++p) {
    const std::string name = "KB_C" + std::to_string(p + 1);
    if (p > 0) {
      names.push_back(MakeLeaf(",", Tok::Op, ""));
      values.push_back(MakeLeaf(",", Tok::Op, ""));
    }
    names.push_back(MakeLeaf(name, Tok::Ident, p > 0 ? " " : ""));
    const std::string column = target(p);
    Nodes value;
    value.push_back(MakeLeaf(name, Tok::Ident));
    values.push_back(column.empty() ? std::move(value.front())
                                    : ConvertExpression(std::move(value), table, column));
  }
  list.resize(k);
  list.push_back(MakeLeaf("WITH", Tok::Ident, pre));
  list.push_back(MakeLeaf("KB_ROWS", Tok::Ident));
  list.push_back(MakeParen(std::move(names), ""));
  list.push_back(MakeLeaf("AS", Tok::Ident));
  list.push_back(MakeParen(std::move(query), " "));
  list.push_back(MakeLeaf("SELECT", Tok::Ident));
  for (Node& v : values) list.push_back(std::move(v));
  list.push_back(MakeLeaf("FROM", Tok::Ident));
  list.push_back(MakeLeaf("KB_ROWS", Tok::Ident));
}

// Wraps every value stored into a column in kb_cv (see ColumnRule): the values of INSERT ... VALUES,
// the items of INSERT ... SELECT and the assignments of UPDATE ... SET. A bind whose name appears
// once in the statement, so that its value goes into that column alone, is listed in `atBind` as
// well (see Translation::bindConversions).
void ConvertDmlBinds(Nodes& list, const ColumnTypes& types,
                     std::vector<Translation::BindConversion>& atBind) {
  if (list.empty()) return;
  std::map<std::string, int> uses;
  bool counted = false;
  auto once = [&](const Node& bind) {
    if (!counted) CountBinds(list, uses);
    counted = true;
    return uses[bind.tok.upper.str()] == 1 ? &atBind : nullptr;
  };
  auto isBind = [](const Node& n) { return n.kind == Node::Leaf && n.tok.type == Tok::Bind; };
  if (IsWord(list[0], "INSERT") && list.size() > 3 && IsWord(list[1], "INTO")) {
    std::string table = TableName(list[2]);
    size_t k = 3;
    std::vector<std::string> cols;
    if (k < list.size() && list[k].kind == Node::Paren) {
      for (auto [b, e] : SplitTop(list[k].kids, 0, list[k].kids.size(), ","))
        if (e > b) cols.push_back(ColumnNameOf(list[k].kids[e - 1]));
      ++k;
    }
    // The column a value at position p goes into: its name, or its position in the table.
    auto target = [&](size_t p) -> std::string {
      if (cols.empty()) return std::to_string(p);
      return p < cols.size() && MayConvert(table, cols[p], types) ? SqlString(cols[p]) : std::string();
    };
    auto numbers = [&](size_t p) { return cols.empty() || ConvertsNumbers(table, cols[p], types); };
    if (k + 1 < list.size() && IsWord(list[k], "VALUES") && list[k + 1].kind == Node::Paren) {
      Nodes& vals = list[k + 1].kids;
      auto parts = SplitTop(vals, 0, vals.size(), ",");
      Nodes out;
      for (size_t p = 0; p < parts.size(); ++p) {
        auto [b, e] = parts[p];
        if (p > 0) out.push_back(std::move(vals[b - 1]));  // the comma
        const std::string column = e > b && !StoresNothing(vals, b, e) ? target(p) : std::string();
        if (column.empty()) {
          for (size_t i = b; i < e; ++i) out.push_back(std::move(vals[i]));
        } else if (e - b == 1 && isBind(vals[b])) {
          auto* at = once(vals[b]);
          out.push_back(Convert(std::move(vals[b]), table, column, at, numbers(p), &types));
        } else {
          out.push_back(ConvertExpression(Slice(vals, b, e), table, column));
        }
      }
      vals = std::move(out);
    } else if (k < list.size() && IsWord(list[k], "SELECT")) {
      // The items of the first query block.
      size_t s = k + 1;
      while (s < list.size() &&
             (IsWord(list[s], "DISTINCT") || IsWord(list[s], "ALL") || IsWord(list[s], "UNIQUE")))
        ++s;
      size_t listEnd = 0;
      auto parts = ItemsUntilFrom(list, s, listEnd);
      bool compound = false, ordered = false;
      for (size_t i = listEnd; i < list.size(); ++i) {
        compound =
            compound || IsWord(list[i], "UNION") || IsWord(list[i], "INTERSECT") || IsWord(list[i], "MINUS");
        ordered = ordered || IsWord(list[i], "ORDER");
      }
      if (compound) {
        // Rows of a compound query: it becomes an inline view whose columns the first block names
        // (KB_C1, KB_C2, ...), and each column is converted outside it; a first block with * or a
        // compound with an ORDER BY (which may name the first block's aliases) becomes a WITH.
        if (parts.empty()) return;
        bool star = false;
        for (auto [b, e] : parts) {
          if (e <= b) return;
          star = star || IsOp(list[e - 1], "*");
        }
        if (ordered || star) {
          HoldRowsByPosition(list, k, cols.empty() ? TableColumnCount(table, types) : cols.size(), table,
                             target);
          return;
        }
        Nodes view;
        for (size_t i = k; i < s; ++i) view.push_back(std::move(list[i]));
        Nodes outer;
        outer.push_back(MakeLeaf("SELECT", Tok::Ident, FirstPre(view.front())));
        FirstPre(view.front()) = "";
        for (size_t p = 0; p < parts.size(); ++p) {
          auto [b, e] = parts[p];
          if (p > 0) view.push_back(std::move(list[b - 1]));
          const std::string name = "KB_C" + std::to_string(p + 1);
          size_t valueEnd = e;
          if (HasAlias(list, b, e)) valueEnd = e - 1;
          if (valueEnd > b && IsWord(list[valueEnd - 1], "AS")) --valueEnd;
          for (size_t i = b; i < valueEnd; ++i) view.push_back(std::move(list[i]));
          view.push_back(MakeLeaf(name, Tok::Ident));
          if (p > 0) outer.push_back(MakeLeaf(",", Tok::Op, ""));
          const std::string column = target(p);  // a NULL of this block may be a value of the next
          Nodes value;
          value.push_back(MakeLeaf(name, Tok::Ident));
          if (column.empty())
            outer.push_back(std::move(value.front()));
          else
            outer.push_back(ConvertExpression(std::move(value), table, column));
        }
        for (size_t i = listEnd; i < list.size(); ++i) view.push_back(std::move(list[i]));
        outer.push_back(MakeLeaf("FROM", Tok::Ident));
        outer.push_back(MakeParen(std::move(view), " "));
        list.resize(k);
        for (Node& n : outer) list.push_back(std::move(n));
        return;
      }
      for (auto [b, e] : parts)
        if (e > b && IsOp(list[e - 1], "*")) {
          HoldRowsByPosition(list, k, cols.empty() ? TableColumnCount(table, types) : cols.size(), table,
                             target);
          return;
        }
      Nodes out;
      for (size_t i = 0; i < s; ++i) out.push_back(std::move(list[i]));
      for (size_t p = 0; p < parts.size(); ++p) {
        auto [b, e] = parts[p];
        if (p > 0) out.push_back(std::move(list[b - 1]));
        const bool star = e > b && IsOp(list[e - 1], "*");
        const std::string column = e > b && !star && !StoresNothing(list, b, e) ? target(p) : std::string();
        if (column.empty()) {
          for (size_t i = b; i < e; ++i) out.push_back(std::move(list[i]));
        } else {
          // A column alias of the item names nothing stored: it stays outside the call.
          size_t valueEnd = e;
          if (HasAlias(list, b, e)) valueEnd = e - 1;
          if (valueEnd > b && IsWord(list[valueEnd - 1], "AS")) --valueEnd;
          out.push_back(ConvertExpression(Slice(list, b, valueEnd), table, column));
          for (size_t i = valueEnd; i < e; ++i) out.push_back(std::move(list[i]));
        }
      }
      for (size_t i = listEnd; i < list.size(); ++i) out.push_back(std::move(list[i]));
      list = std::move(out);
    }
    return;
  }
  if (IsWord(list[0], "UPDATE") && list.size() > 3) {
    std::string table = TableName(list[1]);
    size_t set = 2;
    while (set < list.size() && !IsWord(list[set], "SET")) ++set;
    size_t end = set + 1;
    while (end < list.size() && !IsWord(list[end], "WHERE")) ++end;
    if (set >= list.size()) return;
    Nodes out;
    for (size_t i = 0; i <= set; ++i) out.push_back(std::move(list[i]));
    bool first = true;
    for (auto [b, e] : SplitTop(list, set + 1, end, ",")) {
      if (!first) out.push_back(std::move(list[b - 1]));
      first = false;
      // "column = value": the value is what follows the first "=" after a name.
      size_t eq = b;
      while (eq < e && !IsOp(list[eq], "=")) ++eq;
      const bool assignment = eq > b && eq + 1 < e && IsName(list[eq - 1]) &&
                              (eq - b == 1 || (eq - b == 3 && IsOp(list[b + 1], ".")));
      const std::string col = assignment ? ColumnNameOf(list[eq - 1]) : std::string();
      if (col.empty() || StoresNothing(list, eq + 1, e) || !MayConvert(table, col, types)) {
        for (size_t i = b; i < e; ++i) out.push_back(std::move(list[i]));
        continue;
      }
      for (size_t i = b; i <= eq; ++i) out.push_back(std::move(list[i]));
      if (e - eq == 2 && isBind(list[eq + 1])) {
        auto* at = once(list[eq + 1]);
        out.push_back(Convert(std::move(list[eq + 1]), table, SqlString(col), at,
                              ConvertsNumbers(table, col, types), &types));
      } else {
        out.push_back(ConvertExpression(Slice(list, eq + 1, e), table, SqlString(col)));
      }
    }
    for (size_t i = end; i < list.size(); ++i) out.push_back(std::move(list[i]));
    list = std::move(out);
  }
}

// ---------------------------------------------------------------------------------------------
// DDL.

// DEFAULT expressions other than literals go in parentheses; "(n BYTE)" lengths lose the unit, and
// "(n CHAR)" lengths become "(n,1)", which SQLite keeps in the declared type (see ColumnRule).
void FixColumnDefinitions(Nodes& list) {
  for (size_t i = 0; i < list.size(); ++i) {
    Node& n = list[i];
    if (n.kind == Node::Paren && n.kids.size() == 2 && n.kids[0].tok.type == Tok::Number &&
        (IsWord(n.kids[1], "CHAR") || IsWord(n.kids[1], "BYTE"))) {
      const bool characters = IsWord(n.kids[1], "CHAR");
      n.kids.pop_back();
      if (characters) {
        n.kids.push_back(MakeLeaf(",", Tok::Op, ""));
        n.kids.push_back(MakeLeaf("1", Tok::Number, ""));
      }
    }
    if (n.kind != Node::Leaf) FixColumnDefinitions(n.kids);
    if (IsWord(n, "DEFAULT") && i + 1 < list.size()) {
      Node& v = list[i + 1];
      bool literal = v.kind == Node::Leaf &&
                     (v.tok.type == Tok::Number || v.tok.type == Tok::String || IsWord(v, "NULL"));
      if (literal || v.kind == Node::Paren) continue;
      size_t e = SkipPrimary(list, i + 1);
      const TextRef pre = FirstPre(list[i + 1]);
      FirstPre(list[i + 1]) = "";
      Nodes expr = Slice(list, i + 1, e);
      list.erase(list.begin() + static_cast<long>(i) + 1, list.begin() + static_cast<long>(e));
      list.insert(list.begin() + static_cast<long>(i) + 1, MakeParen(std::move(expr), pre));
    }
  }
}

// Column names written without quotes in a table's definition are kept in upper case, as Oracle
// keeps them (so that SELECT * names its columns as Oracle does).
void UpperColumnNames(Nodes& defs) {
  for (auto [b, e] : SplitTop(defs, 0, defs.size(), ",")) {
    if (e == b) continue;
    Node& n = defs[b];
    if (n.kind != Node::Leaf || n.tok.type != Tok::Ident || IsKeyword(n) || IsWord(n, "FOREIGN")) continue;
    n.tok.text = n.tok.upper;
  }
}

double NumberAfter(const Nodes& list, size_t& i) {
  bool neg = false;
  if (i < list.size() && IsOp(list[i], "-")) {
    neg = true;
    ++i;
  }
  if (i >= list.size() || list[i].tok.type != Tok::Number) Fail("ORA-01722: invalid number");
  double v = std::strtod(list[i].tok.text.str().c_str(), nullptr);
  ++i;
  return neg ? -v : v;
}

std::string ObjectName(const Node& n) {
  if (n.kind != Node::Leaf) Fail("ORA-00903: invalid table name");
  return n.Get(&Node::Info::tableKey).empty() ? n.tok.upper.str() : n.Get(&Node::Info::tableKey);
}

// The node at i, or an empty one past the end (statements may be cut short).
const Node& At(const Nodes& list, size_t i) {
  static const Node none = MakeLeaf("", Tok::Synthetic, "");
  return i < list.size() ? list[i] : none;
}

// The text a statement runs when a number is bound to one of `numberBinds` (with `wanted`), and
// the tree made the usual text again (see BindColumn).
void NumberBindText(Translation& t, Nodes& list, const std::string& trailing,
                    const std::vector<std::string>& numberBinds, bool wanted) {
  if (numberBinds.empty()) return;
  if (wanted) t.numberSql = Text(list) + trailing;
  if (UnwrapBindColumns(list) != numberBinds.size() || !wanted) {  // a rewrite copied or dropped one
    t.numberSql.clear();
    return;
  }
  for (const std::string& name : numberBinds)
    if (std::find(t.numberBinds.begin(), t.numberBinds.end(), name) == t.numberBinds.end())
      t.numberBinds.push_back(name);
}

std::shared_ptr<OracleTranslation> Finish(std::shared_ptr<OracleTranslation> t, Nodes& list,
                                          const std::string& trailing) {
  t->sql = Text(list) + trailing;
  return t;
}

}  // namespace

bool IsSchemaName(const std::string& u) {
  return IsSchemaText(u);
}

namespace {

bool IsSchemaText(std::string_view u) {
  // In byte order, searched by halves.
  static constexpr std::string_view kSchemas[] = {"VESKA",     "VESKA_FIN", "VESKA_FIS", "VESKA_FRO",
                                                  "VESKA_MAT", "VESKA_PCP", "VESKA_PDV", "VESKA_PEC",
                                                  "VESKA_RH",  "VESKA_VEN"};
  static_assert(std::is_sorted(std::begin(kSchemas), std::end(kSchemas)));
  return u.size() >= 5 && u.compare(0, 5, "VESKA") == 0 &&
         std::binary_search(std::begin(kSchemas), std::end(kSchemas), u);
}

}  // namespace

namespace {

// A name (a bind's without its colon, a quoted one's between its quotes) holds at most 30 bytes, as
// Oracle's names do before 12.2.
void CheckNameLength(const StatementTokens& tokens, size_t i) {
  constexpr size_t kMaxName = 30;
  const std::string_view text = tokens.Text(i);
  const Tok type = tokens.Type(i);
  const size_t marks = type == Tok::Bind ? 1 : type == Tok::QuotedIdent ? 2 : 0;
  if (text.size() <= kMaxName + marks) return;
  size_t bytes = text.size() - marks;
  if (type == Tok::QuotedIdent)  // doubled quotes are one
    for (size_t k = 1; k + 2 < text.size(); ++k)
      if (text[k] == '"' && text[k + 1] == '"') {
        --bytes;
        ++k;
      }
  if (bytes > kMaxName) Fail("ORA-00972: identifier is too long");
}

// What SQLite takes and Oracle refuses, seen in the tokens at `i` (an operator or a name): `==`,
// `%` and `?`, TRUE and FALSE in SQL, LIMIT n, EXCEPT, and a call of a function SQLite has and
// Oracle lacks.
void CheckSqliteSyntax(const StatementTokens& tokens, size_t i) {
  const size_t n = tokens.size();
  const std::string_view text = tokens.Text(i);
  if (tokens.Type(i) == Tok::Op) {
    if (text.size() != 1) return;
    if (text[0] == '=' && i + 1 < n && tokens.IsOp(i + 1, "="sv)) Fail("ORA-00936: missing expression");
    if (text[0] == '%' || text[0] == '?') Fail("ORA-00911: invalid character");
    return;
  }
  // Every word looked for has 3 to 17 letters: most names are passed by their length alone.
  constexpr size_t kLongest = 17;
  if (text.size() < 3 || text.size() > kLongest) return;
  const bool qualified = i > 0 && tokens.IsOp(i - 1, "."sv);  // a column or a routine of that name
  const bool call = i + 1 < n && tokens.IsOp(i + 1, "("sv);
  if (text.size() == 4 || text.size() == 5) {
    if ((tokens.IsWord(i, "TRUE"sv) || tokens.IsWord(i, "FALSE"sv)) && !call && !qualified &&
        !(i + 1 < n && tokens.IsOp(i + 1, "."sv)))
      Fail("ORA-00904: \"" + tokens.Word(i) + "\": invalid identifier");
    if (tokens.IsWord(i, "LIMIT"sv) && !qualified && i + 1 < n &&
        (tokens.Type(i + 1) == Tok::Number || tokens.Type(i + 1) == Tok::Bind))
      Fail("ORA-00933: SQL command not properly ended");
  } else if (text.size() == 6 && tokens.IsWord(i, "EXCEPT"sv) && !qualified && i + 1 < n &&
             (tokens.IsWord(i + 1, "SELECT"sv) || tokens.IsWord(i + 1, "ALL"sv) ||
              tokens.IsOp(i + 1, "("sv))) {
    Fail("ORA-00933: SQL command not properly ended");
  }
  if (!call || qualified || tokens.Type(i) != Tok::Ident) return;
  // In byte order, searched by halves.
  static constexpr std::string_view kSqliteOnly[] = {"CHANGES"sv,
                                                     "CONCAT_WS"sv,
                                                     "DATETIME"sv,
                                                     "FORMAT"sv,
                                                     "GLOB"sv,
                                                     "GROUP_CONCAT"sv,
                                                     "HEX"sv,
                                                     "IFNULL"sv,
                                                     "IIF"sv,
                                                     "JULIANDAY"sv,
                                                     "LAST_INSERT_ROWID"sv,
                                                     "LIKELIHOOD"sv,
                                                     "LIKELY"sv,
                                                     "OCTET_LENGTH"sv,
                                                     "PRINTF"sv,
                                                     "QUOTE"sv,
                                                     "RANDOM"sv,
                                                     "RANDOMBLOB"sv,
                                                     "SQLITE_VERSION"sv,
                                                     "STRFTIME"sv,
                                                     "SUBSTRING"sv,
                                                     "TOTAL"sv,
                                                     "TOTAL_CHANGES"sv,
                                                     "TYPEOF"sv,
                                                     "UNHEX"sv,
                                                     "UNICODE"sv,
                                                     "UNIXEPOCH"sv,
                                                     "UNLIKELY"sv,
                                                     "ZEROBLOB"sv};
  static_assert(std::is_sorted(std::begin(kSqliteOnly), std::end(kSqliteOnly)));
  char upper[kLongest];
  for (size_t k = 0; k < text.size(); ++k)
    upper[k] = text[k] >= 'a' && text[k] <= 'z' ? static_cast<char>(text[k] - 'a' + 'A') : text[k];
  const std::string_view word(upper, text.size());
  if (std::binary_search(std::begin(kSqliteOnly), std::end(kSqliteOnly), word))
    Fail("ORA-00904: \"" + std::string(word) + "\": invalid identifier");
}

}  // namespace

// The tree and its rewrites recurse once per level of parentheses and CASE: refuse a statement
// nested deeper than any real one (the engine's own parser stops about there) before the stack
// is at risk.
// The same pass notes the statement's facts.
Facts CheckNesting(const StatementTokens& tokens) {
  constexpr int kMaxNesting = 100;
  int depth = 0;
  Facts facts;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Tok type = tokens.Type(i);
    if (type == Tok::Ident || type == Tok::Bind || type == Tok::QuotedIdent) CheckNameLength(tokens, i);
    if (type == Tok::Ident || type == Tok::Op) CheckSqliteSyntax(tokens, i);
    if (type == Tok::Ident) {
      // The words of the facts, told apart by their length first.
      const std::string_view text = tokens.Text(i);
      const auto is = [&](std::string_view word) { return tokens.IsWord(i, word); };
      const auto afterParen = [&] { return i > 0 && tokens.IsOp(i - 1, "("sv); };
      switch (text.size()) {
        case 4:
          facts.cast = facts.cast || is("CAST"sv);
          facts.nestedSelect = facts.nestedSelect || (is("WITH"sv) && afterParen());
          break;
        case 5:
          facts.rowid = facts.rowid || is("ROWID"sv);
          break;
        case 6:
          facts.rownum = facts.rownum || is("ROWNUM"sv);
          facts.nestedSelect = facts.nestedSelect || (is("SELECT"sv) && afterParen());
          break;
        case 7:
          facts.sequence = facts.sequence || is("NEXTVAL"sv) || is("CURRVAL"sv);
          break;
        default:
          break;
      }
      if (!facts.grouping)
        for (std::string_view w :
             {"GROUP"sv, "HAVING"sv, "DISTINCT"sv, "UNIQUE"sv, "COUNT"sv, "SUM"sv, "MAX"sv, "MIN"sv, "AVG"sv,
              "LISTAGG"sv, "MEDIAN"sv, "STDDEV"sv, "VARIANCE"sv})
          if (tokens.IsWord(i, w)) facts.grouping = true;
      if (i + 3 < tokens.size() && tokens.IsOp(i + 1, "."sv) && tokens.IsOp(i + 3, "."sv) &&
          IsSchemaName(tokens.Word(i)))
        facts.dotted = true;
    } else if (tokens.IsOp(i, "+"sv) && i > 0 && i + 1 < tokens.size() && tokens.IsOp(i - 1, "("sv) &&
               tokens.IsOp(i + 1, ")"sv)) {
      facts.outerMarks = true;
    }
    if (tokens.IsOp(i, "("sv) || tokens.IsWord(i, "CASE"sv)) {
      if (++depth > kMaxNesting)
        throw EDatabaseError("ORA-00900: invalid SQL statement (nested more than " +
                             std::to_string(kMaxNesting) + " levels deep)");
    } else if (tokens.IsOp(i, ")"sv) || tokens.IsWord(i, "END"sv)) {
      if (depth > 0) --depth;
    }
  }
  return facts;
}

namespace {

// "BEGIN schema.package.routine(arguments); END": a block whose one statement calls a routine
// registered as writing nothing (the session's company, its NLS settings).
bool OnlyCallsRoutinesThatWriteNothing(const StatementTokens& toks) {
  const size_t n = toks.size();
  if (n < 4 || toks.Word(n - 1) != "END" || !toks.IsOp(n - 2, ";"sv)) return false;
  std::string name;
  size_t i = 1;
  for (; i < n - 2 && (toks.Type(i) == Tok::Ident || toks.IsOp(i, "."sv)); ++i)
    name += toks.Word(i).empty() ? "." : toks.Word(i);
  if (name.empty()) return false;
  if (i < n - 2) {
    // The arguments: one parenthesised list that ends the statement.
    if (!toks.IsOp(i, "("sv)) return false;
    int depth = 0;
    for (; i < n - 2; ++i) {
      if (toks.IsOp(i, "("sv)) ++depth;
      if (toks.IsOp(i, ")"sv) && --depth == 0) break;
      if (toks.IsOp(i, ";"sv)) return false;
    }
    if (i != n - 3) return false;
  }
  const auto entry = Packages::Instance().Find(name);
  return entry && entry->writesNothing;
}

}  // namespace

std::shared_ptr<OracleTranslation> TranslateSql(const std::string& sql, const ColumnTypes& types) {
  const PoolUse poolUse;  // the texts of this translation's tokens, kept until it ends
  auto t = std::make_shared<OracleTranslation>();
  std::vector<SqlSpan> spans;
  size_t trailingAt = 0;
  ScanSql(sql, spans, trailingAt);
  std::string trailing = sql.substr(trailingAt);
  // A statement terminator (or the SQL*Plus slash) is not part of the statement.
  while (!spans.empty() && spans.back().type == Tok::Op && spans.back().end - spans.back().begin == 1 &&
         (sql[spans.back().begin] == ';' || sql[spans.back().begin] == '/')) {
    const size_t preBegin = spans.size() > 1 ? spans[spans.size() - 2].end : 0;
    trailing = sql.substr(preBegin, spans.back().begin - preBegin) + trailing;
    spans.pop_back();
  }
  StatementTokens toks(sql, spans);
  if (toks.size() == 0) {
    t->kind = Translation::Kind::Other;
    return t;
  }
  auto word = [&](size_t i) { return toks.Word(i); };
  const std::string first = word(0);
  if (first == "BEGIN"sv || first == "DECLARE"sv) {
    t->kind = Translation::Kind::Block;
    t->sql = sql;
    t->writesNothing = first == "BEGIN"sv && OnlyCallsRoutinesThatWriteNothing(toks);
    return t;
  }
  if ((first == "COMMIT"sv || first == "ROLLBACK"sv) &&
      (toks.size() == 1 || (toks.size() == 2 && word(1) == "WORK"sv))) {
    t->kind = first == "COMMIT"sv ? Translation::Kind::Commit : Translation::Kind::Rollback;
    return t;
  }
  if (first == "SET"sv && word(1) == "ROLE"sv) {
    t->kind = Translation::Kind::Block;
    t->sql = sql;
    t->writesNothing = true;
    t->op.type = InternalOp::Type::SetRole;
    std::string rest;
    for (size_t i = 2; i < toks.size(); ++i) {
      if (i > 2) rest += toks.Pre(i);
      rest += toks.Text(i);
    }
    t->op.text = rest;
    return t;
  }
  // Statements that mean nothing to the embedded engine.
  if ((first == "SET"sv && word(1) == "TRANSACTION"sv) || (first == "ALTER"sv && word(1) == "SESSION"sv) ||
      first == "COMMENT"sv || first == "GRANT"sv || first == "REVOKE"sv || first == "ANALYZE"sv ||
      (first == "CREATE"sv &&
       (word(1) == "SYNONYM"sv || word(1) == "PUBLIC"sv || word(1) == "USER"sv || word(1) == "ROLE"sv ||
        (word(1) == "OR"sv && (word(3) == "SYNONYM"sv || word(3) == "PUBLIC"sv))))) {
    t->kind = Translation::Kind::Other;
    return t;
  }
  // INSERT OR REPLACE, OR IGNORE; REPLACE INTO.
  if (first == "INSERT"sv && word(1) != "INTO"sv && word(1) != "ALL"sv && word(1) != "FIRST"sv)
    Fail("ORA-00925: missing INTO keyword");
  if (first == "REPLACE"sv) Fail("ORA-00900: invalid SQL statement");
  bool ddl = first == "CREATE"sv || first == "DROP"sv || first == "ALTER"sv || first == "TRUNCATE"sv;
  // DELETE table WHERE ...
  if (first == "DELETE"sv && word(1) != "FROM"sv) toks.InsertFrom();
  Store store;
  Facts facts = CheckNesting(toks);
  facts.store = &store;
  Nodes list = BuildTree(toks, store);
  // Every token now lives in the tree: the places go back to the allocator.
  std::vector<SqlSpan>().swap(spans);
  bool query = first == "SELECT"sv || first == "WITH"sv || (At(list, 0).kind == Node::Paren);
  CheckQueryBlocks(list);
  if (facts.sequence) CheckSequenceUses(list, first != "CREATE"sv);
  if (first == "INSERT"sv)  // one row of VALUES
    for (size_t i = 0; i + 2 < list.size(); ++i)
      if (IsWord(list[i], "VALUES") && list[i + 1].kind == Node::Paren && IsOp(list[i + 2], ","))
        Fail("ORA-00933: SQL command not properly ended");
  if (facts.grouping && !ddl) CheckGrouping(list);
  std::vector<std::string> numberBinds;  // binds compared with a text column
  std::vector<std::string> headings;
  if (query && (first == "SELECT"sv || first == "WITH"sv)) headings = ExpressionHeadings(list);
  if (facts.nestedSelect) NameInlineViewColumns(list);
  if (ddl && first == "CREATE"sv) {
    // CREATE [OR REPLACE] [FORCE] VIEW name AS SELECT: the view's columns as Oracle names them.
    for (size_t k = 1; k < 5 && k < list.size(); ++k)
      if (IsWord(list[k], "VIEW")) {
        const std::vector<std::string> viewHeadings = ExpressionHeadings(list);
        NameExpressionColumns(list, viewHeadings);
        break;
      }
  }
  MapNames(list, ddl, store);
  if (facts.cast && !ddl) CharCasts(list);
  if (!ddl && (query || first == "UPDATE"sv || first == "DELETE"sv || first == "INSERT"sv)) {
    ConvertComparisons(list, types, &numberBinds);
    OneNextValPerRow(list);
  }

  if (query) {
    t->kind = Translation::Kind::Query;
    NameExpressionColumns(list, headings);
    t->columnHints = Hints(list, types);
    if (facts.nestedSelect) SingleRowSubqueries(list, false);
    Rewrite(list, facts);
    NumberBindText(*t, list, trailing, numberBinds, true);
    return Finish(t, list, trailing);
  }
  if (first == "INSERT"sv || first == "UPDATE"sv || first == "DELETE"sv) {
    t->kind = Translation::Kind::Dml;
    // UPDATE t alias SET, DELETE FROM t alias WHERE: SQLite writes AS before the alias.
    size_t target = first == "UPDATE"sv ? 1 : (first == "DELETE"sv ? 2 : list.size());
    if (target + 1 < list.size() && IsName(list[target]) && IsName(list[target + 1]) &&
        !IsKeyword(list[target + 1]))
      list.insert(list.begin() + static_cast<long>(target) + 1, MakeLeaf("AS", Tok::Ident));
    ConvertDmlBinds(list, types, t->bindConversions);
    if (facts.nestedSelect) SingleRowSubqueries(list, false);
    Rewrite(list, facts);
    // With conversions at bind time as well, the comparisons stay SQLite's.
    NumberBindText(*t, list, trailing, numberBinds, t->bindConversions.empty());
    if (!t->bindConversions.empty()) {
      size_t marks = 0;
      for (const Node& n : list) WriteBindTime(n, t->bindSql, marks);
      t->bindSql += trailing;
      if (marks != t->bindConversions.size()) {  // a rewrite moved a call: convert in SQL only
        t->bindSql.clear();
        t->bindConversions.clear();
      }
    }
    return Finish(t, list, trailing);
  }
  if (ddl) {
    t->kind = Translation::Kind::Ddl;
    size_t k = 1;
    bool orReplace = false;
    if (IsWord(At(list, k), "OR") && k + 1 < list.size() && IsWord(At(list, k + 1), "REPLACE")) {
      orReplace = true;
      k += 2;
    }
    if (first == "CREATE"sv && k < list.size() && IsWord(At(list, k), "FORCE")) ++k;
    if (first == "CREATE"sv && k + 1 < list.size() && IsWord(At(list, k), "SEQUENCE")) {
      t->kind = Translation::Kind::Block;
      t->sql = sql;
      InternalOp& op = t->op;
      op.type = InternalOp::Type::CreateSequence;
      op.name = ObjectName(At(list, k + 1));
      bool minSet = false, maxSet = false;
      for (size_t i = k + 2; i < list.size();) {
        const std::string u = list[i].kind == Node::Leaf ? list[i].tok.upper.str() : "";
        ++i;
        if (u == "START"sv || u == "INCREMENT"sv) {
          if (i < list.size() && (IsWord(At(list, i), "WITH") || IsWord(At(list, i), "BY"))) ++i;
          (u == "START"sv ? op.start : op.increment) = NumberAfter(list, i);
        } else if (u == "MINVALUE"sv) {
          op.minValue = NumberAfter(list, i);
          minSet = true;
        } else if (u == "MAXVALUE"sv) {
          op.maxValue = NumberAfter(list, i);
          maxSet = true;
        } else if (u == "CACHE"sv) {
          NumberAfter(list, i);
        } else if (u == "CYCLE"sv) {
          op.cycle = true;
        }
      }
      if (op.increment == 0) Fail("ORA-04002: INCREMENT must be a non-zero integer");
      if (op.increment < 0) {
        if (!maxSet) op.maxValue = -1;
        if (!minSet) op.minValue = -1e27;
      }
      bool startSet = false;
      for (const Node& n : list)
        if (IsWord(n, "START")) startSet = true;
      if (!startSet) op.start = op.increment > 0 ? op.minValue : op.maxValue;
      return t;
    }
    if (first == "DROP"sv && IsWord(At(list, 1), "SEQUENCE") && list.size() > 2) {
      t->kind = Translation::Kind::Block;
      t->sql = sql;
      t->op.type = InternalOp::Type::DropSequence;
      t->op.name = ObjectName(At(list, 2));
      return t;
    }
    if (first == "TRUNCATE"sv && IsWord(At(list, 1), "TABLE") && list.size() > 2) {
      t->kind = Translation::Kind::Dml;
      t->sql = "DELETE FROM " + QuoteName(ObjectName(At(list, 2)));
      return t;
    }
    if (first == "DROP"sv && (IsWord(At(list, 1), "TABLE") || IsWord(At(list, 1), "VIEW"))) {
      // CASCADE CONSTRAINTS, PURGE
      while (list.size() > 3 && list.back().kind == Node::Leaf && list.back().tok.type == Tok::Ident &&
             (IsWord(list.back(), "PURGE") || IsWord(list.back(), "CONSTRAINTS") ||
              IsWord(list.back(), "CASCADE")))
        list.pop_back();
    }
    if (first == "CREATE"sv && k + 2 < list.size() && IsWord(At(list, k), "GLOBAL") &&
        IsWord(At(list, k + 1), "TEMPORARY") && IsWord(At(list, k + 2), "TABLE")) {
      // A table whose rows belong to each session: a TEMP table on every connection.
      t->kind = Translation::Kind::Block;
      t->sql = sql;
      t->op.type = InternalOp::Type::TemporaryTable;
      size_t nameAt = k + 3;
      if (nameAt >= list.size()) Fail("ORA-00903: invalid table name");
      t->op.name = ObjectName(At(list, nameAt));
      size_t defEnd = list.size();
      for (size_t i = nameAt + 1; i < list.size(); ++i)
        if (IsWord(At(list, i), "ON")) {
          defEnd = i;
          break;
        }
      Nodes def = Slice(list, nameAt + 1, defEnd);
      FixColumnDefinitions(def);
      if (!def.empty() && def[0].kind == Node::Paren) UpperColumnNames(def[0].kids);
      t->op.text = "CREATE TEMP TABLE IF NOT EXISTS " + QuoteName(t->op.name) + Text(def);
      return t;
    }
    if (first == "CREATE"sv && k < list.size() && IsWord(At(list, k), "VIEW")) {
      Rewrite(list, facts);
      if (orReplace) {
        // CREATE OR REPLACE VIEW: drop the old one first.
        list.erase(list.begin() + 1, list.begin() + 3);
        t->kind = Translation::Kind::Block;
        t->op.type = InternalOp::Type::Script;
        std::string name = list.size() > 2 ? ObjectName(At(list, 2)) : "";
        t->op.script = {"DROP VIEW IF EXISTS " + QuoteName(name), Text(list)};
        t->sql = sql;
        return t;
      }
      return Finish(t, list, trailing);
    }
    if (first == "ALTER"sv && IsWord(At(list, 1), "TABLE") && list.size() > 4 && IsWord(At(list, 3), "ADD")) {
      std::string table = QuoteName(ObjectName(At(list, 2)));
      if (At(list, 4).kind == Node::Paren) {
        // ALTER TABLE t ADD (a type, b type)
        t->kind = Translation::Kind::Block;
        t->sql = sql;
        t->op.type = InternalOp::Type::Script;
        FixColumnDefinitions(list[4].kids);
        UpperColumnNames(list[4].kids);
        for (auto [b, e] : SplitTop(list[4].kids, 0, list[4].kids.size(), ",")) {
          Nodes col = Slice(list[4].kids, b, e);
          if (!col.empty()) FirstPre(col.front()) = " ";
          t->op.script.push_back("ALTER TABLE " + table + " ADD COLUMN " + Text(col));
        }
        return t;
      }
      if (!IsWord(At(list, 4), "COLUMN") && !IsWord(At(list, 4), "CONSTRAINT") &&
          !IsWord(At(list, 4), "PRIMARY")) {
        list.insert(list.begin() + 4, MakeLeaf("COLUMN", Tok::Ident));
      }
    }
    FixColumnDefinitions(list);
    if (first == "CREATE"sv && IsWord(At(list, k), "TABLE") && k + 2 < list.size() &&
        list[k + 2].kind == Node::Paren)
      UpperColumnNames(list[k + 2].kids);
    if (first == "ALTER"sv && IsWord(At(list, 1), "TABLE") && list.size() > 5 &&
        IsWord(At(list, 4), "COLUMN") && list[5].kind == Node::Leaf && list[5].tok.type == Tok::Ident)
      list[5].tok.text = list[5].tok.upper;
    Rewrite(list, facts);
    return Finish(t, list, trailing);
  }
  t->kind = Translation::Kind::Other;
  Rewrite(list, facts);
  return Finish(t, list, trailing);
}

}  // namespace db::oracle
