#include "db/oracle/Functions.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <vector>

#include "db/EDatabaseError.h"
#include "db/Session.h"
#include "db/oracle/Packages.h"
#include "forms/core/StrUtils.h"

namespace db::oracle {

namespace {

std::mutex& ClockMutex() {
  static std::mutex m;
  return m;
}
std::function<double()>& Clock() {
  static std::function<double()> c;
  return c;
}

ConnectionContext* Ctx(sqlite3_context* c) {
  return static_cast<ConnectionContext*>(sqlite3_user_data(c));
}
const Nls& NlsOf(sqlite3_context* c) {
  return *Ctx(c)->nls;
}

bool IsNull(sqlite3_value* v) {
  return sqlite3_value_type(v) == SQLITE_NULL;
}

std::string Raw(sqlite3_value* v) {
  const unsigned char* p = sqlite3_value_text(v);
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(v)))
           : std::string();
}

// Oracle's text of a value (numbers as TO_CHAR writes them).
std::string ToText(sqlite3_context* c, sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      return std::to_string(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
      return NumberToText(sqlite3_value_double(v), NlsOf(c));
    case SQLITE_NULL:
      return std::string();
    default:
      return Raw(v);
  }
}

double ToNumber(sqlite3_context* c, sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      return static_cast<double>(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
      return sqlite3_value_double(v);
    default:
      return ParseNumber(Raw(v), NlsOf(c));
  }
}

// A whole number argument; one beyond 64 bits (or not finite) is Oracle's numeric overflow.
int64_t ToInt(sqlite3_context* c, sqlite3_value* v) {
  if (sqlite3_value_type(v) == SQLITE_INTEGER) return sqlite3_value_int64(v);
  const double x = std::trunc(ToNumber(c, v));
  if (!(x > -9.2e18 && x < 9.2e18)) throw EDatabaseError("ORA-01426: numeric overflow");
  return static_cast<int64_t>(x);
}

void ResultNumber(sqlite3_context* c, double v) {
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9e15)
    sqlite3_result_int64(c, static_cast<sqlite3_int64>(v));
  else
    sqlite3_result_double(c, v);
}

// Oracle: the empty text is NULL.
void ResultText(sqlite3_context* c, std::string_view s) {
  if (s.empty())
    sqlite3_result_null(c);
  else
    sqlite3_result_text(c, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

}  // namespace

void ResultValue(sqlite3_context* c, const Variant& v) {
  switch (v.Type()) {
    case VarType::Null:
      sqlite3_result_null(c);
      break;
    case VarType::Integer:
    case VarType::Boolean:
      sqlite3_result_int64(c, v.AsInteger());
      break;
    case VarType::Float:
    case VarType::DateTime:
      sqlite3_result_double(c, v.AsFloat());
      break;
    case VarType::String:
      ResultText(c, v.Bytes());
      break;
    case VarType::Blob:
      sqlite3_result_blob(c, v.Bytes().data(), static_cast<int>(v.Bytes().size()), SQLITE_TRANSIENT);
      break;
  }
}

Variant ToVariant(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      return Variant(static_cast<int64_t>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
      return Variant(sqlite3_value_double(v));
    case SQLITE_TEXT:
      return Variant(Raw(v));
    case SQLITE_BLOB: {
      const char* p = static_cast<const char*>(sqlite3_value_blob(v));
      return Variant::Blob(p ? std::string(p, static_cast<size_t>(sqlite3_value_bytes(v))) : std::string());
    }
    default:
      return Variant();
  }
}

namespace {

// Byte offsets of the characters of a UTF-8 text, with the end as the last entry.
std::vector<size_t> Chars(const std::string& s) {
  std::vector<size_t> out;
  out.reserve(s.size() + 1);
  for (size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) out.push_back(i);
  out.push_back(s.size());
  return out;
}

using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);

template <Fn F>
void Guarded(sqlite3_context* c, int n, sqlite3_value** v) {
  try {
    F(c, n, v);
  } catch (const std::exception& e) {
    sqlite3_result_error(c, e.what(), -1);
  }
}

bool AnyNull(int n, sqlite3_value** v) {
  for (int i = 0; i < n; ++i)
    if (IsNull(v[i])) return true;
  return false;
}

// --- helpers the translator emits

void Sysdate(sqlite3_context* c, int, sqlite3_value**) {
  sqlite3_result_double(c, ServerNow());
}

void User(sqlite3_context* c, int, sqlite3_value**) {
  Session* s = Ctx(c)->session;
  std::string u = s ? s->UserName() : std::string();
  for (char& ch : u)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  ResultText(c, u);
}

// True while the block interpreter evaluates one of its expressions on this thread.
thread_local bool inPlsqlExpression = false;

// The most bytes a text built by a function may hold: a VARCHAR2's in SQL (4,000) or in a PL/SQL
// expression (32,767). A longer argument can only be a CLOB's value, and then the result is a
// CLOB (as Oracle's || and REPLACE give), bound by the engine's own limit on a value.
uint64_t TextLimit(sqlite3_context* c, int n, sqlite3_value** v) {
  const uint64_t varchar2 = inPlsqlExpression ? 32767 : 4000;
  for (int i = 0; i < n; ++i)
    if (sqlite3_value_type(v[i]) == SQLITE_TEXT &&
        static_cast<uint64_t>(sqlite3_value_bytes(v[i])) > varchar2)
      return static_cast<uint64_t>(sqlite3_limit(sqlite3_context_db_handle(c), SQLITE_LIMIT_LENGTH, -1));
  return varchar2;
}

[[noreturn]] void TextTooLong() {
  throw EDatabaseError(inPlsqlExpression
                           ? "ORA-06502: PL/SQL: numeric or value error: character string buffer too small"
                           : "ORA-01489: result of string concatenation is too long");
}

void Concat(sqlite3_context* c, int n, sqlite3_value** v) {
  const uint64_t limit = TextLimit(c, n, v);
  std::string out;
  for (int i = 0; i < n; ++i) {
    const std::string part = ToText(c, v[i]);
    if (out.size() + part.size() > limit) TextTooLong();
    out += part;
  }
  ResultText(c, out);
}

// A date as text in the session's date format (TO_CHAR without a format, a date in ||).
void DateText(sqlite3_context* c, int, sqlite3_value** v) {
  if (IsNull(v[0])) {
    sqlite3_result_null(c);
    return;
  }
  if (sqlite3_value_type(v[0]) == SQLITE_TEXT) {
    sqlite3_result_value(c, v[0]);
    return;
  }
  ResultText(c, FormatDate(sqlite3_value_double(v[0]), NlsOf(c).dateFormat));
}

void NextVal(sqlite3_context* c, int, sqlite3_value** v) {
  ConnectionContext* ctx = Ctx(c);
  std::string name = Raw(v[0]);
  double value = ctx->sequences->Next(name);
  ctx->currval[name] = value;
  ResultNumber(c, value);
}

void CurrVal(sqlite3_context* c, int, sqlite3_value** v) {
  ConnectionContext* ctx = Ctx(c);
  std::string name = Raw(v[0]);
  auto it = ctx->currval.find(name);
  if (it == ctx->currval.end()) {
    if (!ctx->sequences->Exists(name)) throw EDatabaseError("ORA-02289: sequence does not exist");
    throw EDatabaseError("ORA-08002: sequence " + name + ".CURRVAL is not yet defined in this session");
  }
  ResultNumber(c, it->second);
}

void Call(sqlite3_context* c, int n, sqlite3_value** v) {
  ConnectionContext* ctx = Ctx(c);
  // The routine's own statements are SQL.
  struct SqlAgain {
    bool saved = inPlsqlExpression;
    SqlAgain() { inPlsqlExpression = false; }
    ~SqlAgain() { inPlsqlExpression = saved; }
  } sqlAgain;
  std::string name = Raw(v[0]);
  auto entry = Packages::Instance().Find(name);
  if (!entry || !entry->isFunction) throw EDatabaseError("ORA-00904: \"" + name + "\": invalid identifier");
  PackageArgs args;
  for (int i = 1; i < n; ++i) args.push_back(ToVariant(v[i]));
  ResultValue(c, Packages::Instance().Call(*ctx->session, name, args));
}

}  // namespace

ColumnRule RuleOfDeclaration(const std::string& decl) {
  ColumnRule r;
  std::string base;
  size_t i = 0;
  for (; i < decl.size() && decl[i] != '('; ++i)
    base += static_cast<char>(std::toupper(static_cast<unsigned char>(decl[i])));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  long a = -1, b = -1;
  if (i < decl.size()) {
    char* end = nullptr;
    a = std::strtol(decl.c_str() + i + 1, &end, 10);
    while (end && *end == ' ') ++end;
    if (end && *end == ',') b = std::strtol(end + 1, nullptr, 10);
  }
  auto starts = [&base](const char* prefix) { return base.rfind(prefix, 0) == 0; };
  if (starts("DATE") || starts("TIMESTAMP")) {
    r.kind = ColumnRule::Date;
  } else if (base == "NUMBER" || base == "NUMERIC" || base == "DECIMAL") {
    r.kind = ColumnRule::Number;
    if (a > 0) {
      r.precision = static_cast<int>(a);
      r.scale = b > 0 ? static_cast<int>(b) : 0;
      r.scaled = true;
    }
  } else if (base == "INTEGER" || base == "INT" || base == "SMALLINT") {
    r.kind = ColumnRule::Number;  // NUMBER(38)
    r.precision = 38;
    r.scaled = true;
  } else if (starts("NUMBER") || starts("INT") || starts("FLOAT") || starts("REAL") || starts("DOUBLE")) {
    r.kind = ColumnRule::Number;
  } else if (base == "VARCHAR2" || base == "VARCHAR" || base == "NVARCHAR2" || base == "CHAR" ||
             base == "NCHAR") {
    r.kind = ColumnRule::Text;
    r.fixed = base == "CHAR" || base == "NCHAR";
    r.length = a > 0 ? a : (r.fixed ? 1 : 0);
    // A length in characters is kept as a second number of the declared type ("(n CHAR)").
    r.characters = b == 1 || base[0] == 'N';
  }
  return r;
}

bool StoredThroughRule(const std::string& decl) {
  const ColumnRule r = RuleOfDeclaration(decl);
  return r.kind != ColumnRule::Other && (r.kind != ColumnRule::Text || r.length > 0);
}

namespace {

// The rule of a column for kb_cv, kept by the connection per table and column.
const ColumnRule& RuleOfColumn(ConnectionContext* ctx, sqlite3_value* tableArg, sqlite3_value* columnArg) {
  // The usual case, a named column already seen: found with the context's key buffer, no new text.
  std::string& key = ctx->columnKey;
  if (sqlite3_value_type(columnArg) != SQLITE_INTEGER) {
    const unsigned char* t = sqlite3_value_text(tableArg);
    const int tn = sqlite3_value_bytes(tableArg);
    const unsigned char* c = sqlite3_value_text(columnArg);
    const int cn = sqlite3_value_bytes(columnArg);
    key.assign(reinterpret_cast<const char*>(t ? t : reinterpret_cast<const unsigned char*>("")), t ? tn : 0);
    key += '\x1f';
    key.append(reinterpret_cast<const char*>(c ? c : reinterpret_cast<const unsigned char*>("")), c ? cn : 0);
    auto it = ctx->columnRules.find(key);
    if (it != ctx->columnRules.end()) return it->second;
  }
  std::string table = Raw(tableArg);
  std::string column;
  if (sqlite3_value_type(columnArg) == SQLITE_INTEGER) {
    // A position in the table's columns (INSERT without a column list).
    std::string sql = "SELECT name FROM pragma_table_info(?) WHERE cid = ?";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(ctx->db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(st, 2, sqlite3_value_int64(columnArg));
      if (sqlite3_step(st) == SQLITE_ROW) column = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
  } else {
    column = Raw(columnArg);
  }
  key = table + '\x1f' + column;
  auto it = ctx->columnRules.find(key);
  if (it != ctx->columnRules.end()) return it->second;
  ColumnRule rule;
  const char* decl = nullptr;
  if (sqlite3_table_column_metadata(ctx->db, nullptr, table.c_str(), column.c_str(), &decl, nullptr, nullptr,
                                    nullptr, nullptr) == SQLITE_OK &&
      decl)
    rule = RuleOfDeclaration(decl);
  std::string owner, object = table;
  if (size_t dot = table.find('.'); dot != std::string::npos) {
    owner = table.substr(0, dot);
    object = table.substr(dot + 1);
  }
  rule.name = (owner.empty() ? "" : "\"" + owner + "\".") + "\"" + object + "\".\"" +
              forms::AnsiUpperCase(column) + "\"";
  return ctx->columnRules[key] = std::move(rule);
}

// `x` rounded half away from zero to `scale` decimals (a negative scale: to tens, hundreds...) on
// the digits of its decimal text of 15 significant digits, the number as it was written or bound
// (1.045, whose nearest binary value lies just below it, rounds to 1.05 as the decimal does).
double RoundDecimal(double x, int scale) {
  char text[32];
  std::snprintf(text, sizeof text, "%.14e", x);  // [-]d.dddddddddddddde[+-]XX
  const char* p = text;
  const bool negative = *p == '-';
  if (negative) ++p;
  char digits[17];
  int count = 0;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits[count++] = *p;
  const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
  // Digit k weighs 10^(exponent - k): those kept weigh at least 10^-scale.
  const long kept = static_cast<long>(exponent) + scale + 1;
  if (kept >= count) return x;
  if (kept < 0) return 0.0;
  const bool up = digits[kept] >= '5';
  char out[40];
  int n = 0;
  if (negative) out[n++] = '-';
  out[n++] = '0';  // room for a carry out of the first digit
  for (long k = 0; k < kept; ++k) out[n++] = digits[k];
  for (int k = n - 1; up && k >= (negative ? 1 : 0); --k) {
    if (out[k] == '9') {
      out[k] = '0';
      continue;
    }
    ++out[k];
    break;
  }
  std::snprintf(out + n, sizeof out - static_cast<size_t>(n), "e%ld", exponent - kept + 1);
  return std::strtod(out, nullptr);
}

}  // namespace

bool StoredNumber(const ColumnRule& rule, bool integer, int64_t i, double x, int64_t& outInteger,
                  double& outReal) {
  if (!rule.scaled) {
    outInteger = i;
    outReal = x;
    return integer;
  }
  const int whole = rule.precision - rule.scale;
  static constexpr int64_t kWholePowers[] = {1,
                                             10,
                                             100,
                                             1000,
                                             10000,
                                             100000,
                                             1000000,
                                             10000000,
                                             100000000,
                                             1000000000,
                                             10000000000,
                                             100000000000,
                                             1000000000000,
                                             10000000000000,
                                             100000000000000,
                                             1000000000000000,
                                             10000000000000000,
                                             100000000000000000,
                                             1000000000000000000};
  if (integer) {
    // More digits than the whole ones: at least 10^whole (every 64-bit integer fits 19 or more).
    const uint64_t magnitude = i < 0 ? 0 - static_cast<uint64_t>(i) : static_cast<uint64_t>(i);
    if (whole < 19 && magnitude >= static_cast<uint64_t>(kWholePowers[whole < 0 ? 0 : whole]))
      throw EDatabaseError("ORA-01438: value larger than specified precision allowed for this column");
    outInteger = i;
    return true;
  }
  if (!std::isfinite(x)) throw EDatabaseError("ORA-01426: numeric overflow");
  // The usual value, one already written with at most `scale` decimals (a weight read as 10.25):
  // only its whole digits are checked (the exact rounding below writes the value out as text).
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                       1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
  if (rule.scale >= 0 && rule.scale <= 9 && whole >= 0 && whole <= 18) {
    const double scaled = x * kPowers[rule.scale];
    if (std::fabs(scaled) < 1e15) {
      // The nearest integer by a cast (no rounding-mode call): a halfway value is no near one.
      const int64_t units = static_cast<int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
      if (std::fabs(scaled - static_cast<double>(units)) <= 1e-6) {
        const uint64_t magnitude =
            units < 0 ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
        // At least 10^whole once the decimals are left out.
        if (whole + rule.scale <= 18 && magnitude >= static_cast<uint64_t>(kWholePowers[whole + rule.scale]))
          throw EDatabaseError("ORA-01438: value larger than specified precision allowed for this column");
        const int64_t unit = kWholePowers[rule.scale];
        if (units % unit == 0) {
          outInteger = units / unit;
          outReal = static_cast<double>(outInteger);
          return true;
        }
        outReal = static_cast<double>(units) / kPowers[rule.scale];
        return false;
      }
    }
  }
  outReal = RoundDecimal(x, rule.scale);
  if (std::fabs(outReal) >= std::pow(10.0, whole))
    throw EDatabaseError("ORA-01438: value larger than specified precision allowed for this column");
  if (outReal == std::floor(outReal) && std::fabs(outReal) < 9e15) {
    outInteger = static_cast<int64_t>(outReal);
    return true;
  }
  return false;
}

bool StoredText(const ColumnRule& rule, std::string& text) {
  int64_t size = static_cast<int64_t>(text.size());
  if (rule.characters) {
    size = 0;
    for (unsigned char ch : text) size += (ch & 0xC0) != 0x80;
  }
  if (rule.length > 0 && size > rule.length)
    throw EDatabaseError("ORA-12899: value too large for column " + rule.name + " (actual: " +
                         std::to_string(size) + ", maximum: " + std::to_string(rule.length) + ")");
  if (!rule.fixed || size >= rule.length) return false;
  text.append(static_cast<size_t>(rule.length - size), ' ');
  return true;
}

int StoreDirectly(const ColumnRule& rule, const Variant& value, Variant& adjusted) {
  switch (value.Type()) {
    case VarType::Null:
    case VarType::Blob:
      return 0;
    case VarType::Integer:
    case VarType::Float: {
      if (rule.kind == ColumnRule::Text) return -1;  // a number's text follows the session's NLS
      if (rule.kind != ColumnRule::Number || !rule.scaled) return 0;
      int64_t i = 0;
      double x = 0;
      const bool integer = value.Type() == VarType::Integer;
      if (StoredNumber(rule, integer, integer ? value.AsInteger() : 0, integer ? 0 : value.AsFloat(), i, x))
        adjusted = Variant(i);
      else
        adjusted = Variant(x);
      return 1;
    }
    case VarType::String: {
      if (rule.kind == ColumnRule::Number || rule.kind == ColumnRule::Date) return -1;  // parsed in SQL
      if (rule.kind != ColumnRule::Text) return 0;
      const std::string_view bytes = value.Bytes();
      int64_t size = static_cast<int64_t>(bytes.size());
      if (rule.characters) {
        size = 0;
        for (unsigned char ch : bytes) size += (ch & 0xC0) != 0x80;
      }
      if ((rule.length <= 0 || size <= rule.length) && (!rule.fixed || size >= rule.length)) return 0;
      std::string text(bytes);
      StoredText(rule, text);  // raises ORA-12899, or fills a CHAR
      adjusted = Variant(text);
      return 1;
    }
    default:
      return rule.kind == ColumnRule::Other ? 0 : -1;
  }
}

void StoredAsTheyAre(const ColumnRule& rule, uint64_t& integerLimit, int64_t& textMin, int64_t& textMax,
                     int64_t& realUnits, double& realLimit) {
  integerLimit = 0;
  textMin = 1;
  textMax = 0;
  realUnits = 0;
  realLimit = 0;
  if (rule.kind == ColumnRule::Number) {
    // An integer is stored as it is when it has at most the column's whole digits.
    const int whole = rule.precision - rule.scale;
    if (!rule.scaled || whole > 18) {
      integerLimit = UINT64_MAX;
    } else {
      integerLimit = 1;
      for (int k = 0; k < whole; ++k) integerLimit *= 10;
    }
    // A real already written with the column's decimals (a weight of 10.25 in NUMBER(12,3)) is
    // what StoredNumber makes of it: only its digits are counted.
    if (rule.scaled && rule.scale >= 1 && rule.scale <= 9 && whole >= 0 && whole <= 18) {
      realUnits = 1;
      for (int k = 0; k < rule.scale; ++k) realUnits *= 10;
      // Below 10^9 units the product x * 10^scale is within 1e-6 of its count, as StoredNumber
      // asks of a real it takes as written.
      realLimit = std::min(std::pow(10.0, rule.precision), 1e9);
    }
  } else if (rule.kind == ColumnRule::Text) {
    // No more bytes than the length: no more characters either; a CHAR's text is filled unless it
    // already has the length (in bytes: its characters are counted otherwise).
    const int64_t length = rule.length > 0 ? rule.length : INT64_MAX;
    if (!rule.fixed) {
      textMin = 1;  // the empty text is NULL
      textMax = length;
    } else if (!rule.characters) {
      textMin = textMax = length;
    }
  } else if (rule.kind == ColumnRule::Date) {
    integerLimit = UINT64_MAX;  // a number into a DATE column binds as it is
  } else {
    integerLimit = UINT64_MAX;
    textMin = 1;
    textMax = INT64_MAX;
  }
}

namespace {

// A number for a NUMBER(p,s) column (see StoredNumber).
void ResultStoredNumber(sqlite3_context* c, const ColumnRule& rule, sqlite3_value* v, double parsed,
                        bool isText) {
  if (!rule.scaled && !isText) {
    sqlite3_result_value(c, v);
    return;
  }
  const bool integer = !isText && sqlite3_value_type(v) == SQLITE_INTEGER;
  int64_t i = 0;
  double x = 0;
  if (StoredNumber(rule, integer, integer ? sqlite3_value_int64(v) : 0,
                   isText ? parsed : (integer ? 0 : sqlite3_value_double(v)), i, x))
    sqlite3_result_int64(c, i);
  else
    ResultNumber(c, x);
}

// kb_cv(value, table, column): the value as the column stores it (see ColumnRule). The column's
// rule is found in the connection's table of rules (a hash look-up: SQLite's auxiliary data would
// be set again, with an allocation, at every run of the statement).
void Convert(sqlite3_context* c, int, sqlite3_value** v) {
  const int type = sqlite3_value_type(v[0]);
  if (type == SQLITE_NULL || type == SQLITE_BLOB) {
    sqlite3_result_value(c, v[0]);
    return;
  }
  ConnectionContext* ctx = Ctx(c);
  const ColumnRule& rule = RuleOfColumn(ctx, v[1], v[2]);
  switch (rule.kind) {
    case ColumnRule::Number:
      if (type == SQLITE_TEXT)
        ResultStoredNumber(c, rule, v[0], ParseNumber(Raw(v[0]), *ctx->nls), true);
      else
        ResultStoredNumber(c, rule, v[0], 0, false);
      return;
    case ColumnRule::Date:
      if (type == SQLITE_TEXT)
        sqlite3_result_double(c, ParseDateDefault(Raw(v[0]), *ctx->nls, ServerNow()));
      else
        sqlite3_result_value(c, v[0]);
      return;
    case ColumnRule::Text: {
      // A number stored into a text column is its text as Oracle writes it.
      std::string text = type == SQLITE_TEXT ? Raw(v[0]) : ToText(c, v[0]);
      if (!StoredText(rule, text) && type == SQLITE_TEXT)
        sqlite3_result_value(c, v[0]);
      else
        ResultText(c, text);
      return;
    }
    case ColumnRule::Other:
      break;
  }
  sqlite3_result_value(c, v[0]);
}

// --- Oracle's functions

void ToChar(sqlite3_context* c, int n, sqlite3_value** v) {
  if (IsNull(v[0]) || (n > 1 && IsNull(v[1]))) {
    sqlite3_result_null(c);
    return;
  }
  if (n == 1) {
    ResultText(c, ToText(c, v[0]));
    return;
  }
  std::string format = Raw(v[1]);
  if (IsNumberFormat(format)) {
    Nls nls = n > 2 ? ParseNlsArgument(Raw(v[2]), NlsOf(c)) : NlsOf(c);
    ResultText(c, FormatNumber(ToNumber(c, v[0]), format, nls));
  } else {
    if (sqlite3_value_type(v[0]) == SQLITE_TEXT) {
      // A text where a date is expected converts with the session's date format first.
      ResultText(c, FormatDate(ParseDateDefault(Raw(v[0]), NlsOf(c), ServerNow()), format));
      return;
    }
    ResultText(c, FormatDate(ToNumber(c, v[0]), format));
  }
}

void ToDate(sqlite3_context* c, int n, sqlite3_value** v) {
  if (IsNull(v[0]) || (n > 1 && IsNull(v[1]))) {
    sqlite3_result_null(c);
    return;
  }
  if (sqlite3_value_type(v[0]) != SQLITE_TEXT) {  // already a date
    sqlite3_result_double(c, sqlite3_value_double(v[0]));
    return;
  }
  std::string text = Raw(v[0]);
  double d = n > 1 ? ParseDate(text, Raw(v[1]), ServerNow()) : ParseDateDefault(text, NlsOf(c), ServerNow());
  sqlite3_result_double(c, d);
}

void ToNumberFn(sqlite3_context* c, int n, sqlite3_value** v) {
  if (IsNull(v[0])) {
    sqlite3_result_null(c);
    return;
  }
  Nls nls = n > 2 ? ParseNlsArgument(Raw(v[2]), NlsOf(c)) : NlsOf(c);
  if (sqlite3_value_type(v[0]) == SQLITE_TEXT) {
    std::string s = Raw(v[0]);
    if (n > 1) {  // group separators of the format are allowed
      std::string t;
      for (char ch : s)
        if (ch != nls.group || nls.group == nls.decimal) t += ch;
      s = t;
    }
    ResultNumber(c, ParseNumber(s, nls));
  } else {
    ResultNumber(c, ToNumber(c, v[0]));
  }
}

// kb_bindcol(column, bind): a text column compared with a bind, as Oracle compares them: as a
// number (ORA-01722 for a text that holds none) when the value bound is a number, else as it is.
void BindColumn(sqlite3_context* c, int, sqlite3_value** v) {
  const int bound = sqlite3_value_type(v[1]);
  if ((bound != SQLITE_INTEGER && bound != SQLITE_FLOAT) || IsNull(v[0])) {
    sqlite3_result_value(c, v[0]);
    return;
  }
  ResultNumber(c, ToNumber(c, v[0]));
}

// kb_bindin(column, binds...): a text column IN a list of binds, each compared as by "=" with
// kb_bindcol (as a number where a number is bound), with IN's NULLs: NULL for a NULL column, and
// for no match where a bind is NULL.
void BindIn(sqlite3_context* c, int n, sqlite3_value** v) {
  if (IsNull(v[0])) {
    sqlite3_result_null(c);
    return;
  }
  bool null = false;
  for (int k = 1; k < n; ++k) {
    const int bound = sqlite3_value_type(v[k]);
    if (bound == SQLITE_NULL) {
      null = true;
      continue;
    }
    const bool match = bound == SQLITE_INTEGER || bound == SQLITE_FLOAT
                           ? ToNumber(c, v[0]) == sqlite3_value_double(v[k])
                           : Raw(v[0]) == Raw(v[k]);
    if (match) {
      sqlite3_result_int(c, 1);
      return;
    }
  }
  if (null)
    sqlite3_result_null(c);
  else
    sqlite3_result_int(c, 0);
}

// Beyond 300 digits either way a double has nothing left to cut (and 10^digits overflows).
double TruncDigits(double x, int64_t digits) {
  if (digits > 300) return x;
  if (digits < -300) return 0;
  double p = std::pow(10.0, static_cast<double>(digits));
  double r = std::trunc(x * p * (1 + (x >= 0 ? 4e-16 : -4e-16))) / p;
  return r;
}

double RoundDigits(double x, int64_t digits) {
  if (digits > 300) return x;
  if (digits < -300) return 0;
  double p = std::pow(10.0, static_cast<double>(digits));
  double scaled = x * p;
  scaled += (scaled >= 0 ? 1 : -1) * std::fabs(scaled) * 4e-16;
  return std::round(scaled) / p;
}

double TruncDate(double d, const std::string& fmt) {
  int y, m, dd, hh, mi, ss;
  SplitDay(d, y, m, dd, hh, mi, ss);
  std::string f = forms::AnsiUpperCase(fmt);
  if (f == "MM" || f == "MON" || f == "MONTH" || f == "RM") return DayNumber(y, m, 1);
  if (f == "YYYY" || f == "YEAR" || f == "YY" || f == "Y" || f == "RRRR" || f == "RR" || f == "SYYYY")
    return DayNumber(y, 1, 1);
  if (f == "HH" || f == "HH24" || f == "HH12") return DayNumber(y, m, dd, hh);
  if (f == "MI") return DayNumber(y, m, dd, hh, mi);
  if (f == "DD" || f == "DDD" || f == "J") return DayNumber(y, m, dd);
  throw EDatabaseError("ORA-01898: too many precision specifiers");
}

void Trunc(sqlite3_context* c, int n, sqlite3_value** v) {
  if (AnyNull(n, v)) {
    sqlite3_result_null(c);
    return;
  }
  double x = ToNumber(c, v[0]);
  if (n > 1 && sqlite3_value_type(v[1]) == SQLITE_TEXT) {
    sqlite3_result_double(c, TruncDate(x, Raw(v[1])));
    return;
  }
  ResultNumber(c, TruncDigits(x, n > 1 ? ToInt(c, v[1]) : 0));
}

void Round(sqlite3_context* c, int n, sqlite3_value** v) {
  if (AnyNull(n, v)) {
    sqlite3_result_null(c);
    return;
  }
  double x = ToNumber(c, v[0]);
  if (n > 1 && sqlite3_value_type(v[1]) == SQLITE_TEXT) {
    // Dates round to the nearest unit; days are the one the system uses.
    std::string f = forms::AnsiUpperCase(Raw(v[1]));
    if (f == "DD" || f == "DDD" || f == "J") {
      sqlite3_result_double(c, std::floor(x + 0.5));
      return;
    }
    sqlite3_result_double(c, TruncDate(x, f));
    return;
  }
  ResultNumber(c, RoundDigits(x, n > 1 ? ToInt(c, v[1]) : 0));
}

void Pad(sqlite3_context* c, int n, sqlite3_value** v, bool left) {
  if (AnyNull(n, v)) {
    sqlite3_result_null(c);
    return;
  }
  std::string s = ToText(c, v[0]);
  int64_t width = ToInt(c, v[1]);
  std::string pad = n > 2 ? ToText(c, v[2]) : " ";
  if (width <= 0 || pad.empty()) {
    sqlite3_result_null(c);
    return;
  }
  std::vector<size_t> sc = Chars(s);
  int64_t len = static_cast<int64_t>(sc.size()) - 1;
  if (len >= width) {
    ResultText(c, s.substr(0, sc[static_cast<size_t>(width)]));
    return;
  }
  std::vector<size_t> pc = Chars(pad);
  size_t plen = pc.size() - 1;
  // The result's size is known before it is built: refuse one beyond Oracle's text limit.
  const uint64_t fillChars = static_cast<uint64_t>(width - len);
  const uint64_t limit = inPlsqlExpression ? 32767 : 4000;
  if (fillChars > limit || s.size() + fillChars / plen * pad.size() + pc[fillChars % plen] > limit)
    TextTooLong();
  const uint64_t bytes = s.size() + fillChars / plen * pad.size() + pc[fillChars % plen];
  std::string fill;
  fill.reserve(static_cast<size_t>(bytes - s.size()));
  for (int64_t k = 0; k < width - len; ++k) {
    size_t i = static_cast<size_t>(k) % plen;
    fill.append(pad, pc[i], pc[i + 1] - pc[i]);
  }
  ResultText(c, left ? fill + s : s + fill);
}
void Lpad(sqlite3_context* c, int n, sqlite3_value** v) {
  Pad(c, n, v, true);
}
void Rpad(sqlite3_context* c, int n, sqlite3_value** v) {
  Pad(c, n, v, false);
}

void TrimSet(sqlite3_context* c, int n, sqlite3_value** v, bool leading, bool trailing) {
  if (AnyNull(n, v)) {
    sqlite3_result_null(c);
    return;
  }
  std::string s = ToText(c, v[0]);
  std::string set = n > 1 ? ToText(c, v[1]) : " ";
  std::vector<size_t> sc = Chars(s);
  std::vector<size_t> setc = Chars(set);
  auto inSet = [&](size_t k) {
    std::string ch = s.substr(sc[k], sc[k + 1] - sc[k]);
    for (size_t j = 0; j + 1 < setc.size(); ++j)
      if (set.compare(setc[j], setc[j + 1] - setc[j], ch) == 0) return true;
    return false;
  };
  size_t b = 0, e = sc.size() - 1;
  if (leading)
    while (b < e && inSet(b)) ++b;
  if (trailing)
    while (e > b && inSet(e - 1)) --e;
  ResultText(c, s.substr(sc[b], sc[e] - sc[b]));
}
void Trim(sqlite3_context* c, int n, sqlite3_value** v) {
  TrimSet(c, n, v, true, true);
}
void Ltrim(sqlite3_context* c, int n, sqlite3_value** v) {
  TrimSet(c, n, v, true, false);
}
void Rtrim(sqlite3_context* c, int n, sqlite3_value** v) {
  TrimSet(c, n, v, false, true);
}

// kb_char(x, n, characters): CAST(x AS CHAR(n)). The text is cut to n bytes (n characters when
// `characters`), never inside a character, and filled with blanks to n.
void CharCast(sqlite3_context* c, int, sqlite3_value** v) {
  if (IsNull(v[0])) {
    sqlite3_result_null(c);
    return;
  }
  std::string s = ToText(c, v[0]);
  const int64_t length = sqlite3_value_int64(v[1]);
  const bool characters = sqlite3_value_int(v[2]) != 0;
  int64_t size = 0;
  size_t cut = 0;
  while (cut < s.size()) {
    size_t next = cut + 1;
    while (next < s.size() && (static_cast<unsigned char>(s[next]) & 0xC0) == 0x80) ++next;
    const int64_t grown = size + (characters ? 1 : static_cast<int64_t>(next - cut));
    if (grown > length) break;
    size = grown;
    cut = next;
  }
  s.resize(cut);
  s.append(static_cast<size_t>(length - size), ' ');
  ResultText(c, s);
}

// kb_padded(x): a CHAR value as Oracle compares it with another CHAR value, its trailing blanks
// left out (so that the shorter of the two counts as filled with blanks). A value of blanks
// alone is the empty text here, equal to any other such value.
void Padded(sqlite3_context* c, int, sqlite3_value** v) {
  if (sqlite3_value_type(v[0]) != SQLITE_TEXT) {
    sqlite3_result_value(c, v[0]);
    return;
  }
  const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v[0]));
  int n = sqlite3_value_bytes(v[0]);
  while (n > 0 && p[n - 1] == ' ') --n;
  sqlite3_result_text(c, p, n, SQLITE_TRANSIENT);
}

void Substr(sqlite3_context* c, int n, sqlite3_value** v) {
  if (AnyNull(n, v)) {
    sqlite3_result_null(c);
    return;
  }
  std::string s = ToText(c, v[0]);
  std::vector<size_t> sc = Chars(s);
  int64_t len = static_cast<int64_t>(sc.size()) - 1;
  int64_t pos = ToInt(c, v[1]);
  if (pos == 0) pos = 1;
  if (pos < 0) pos = len + pos + 1;
  if (pos < 1 || pos > len) {
    sqlite3_result_null(c);
    return;
  }
  int64_t count = n > 2 ? ToInt(c, v[2]) : len;
  if (count < 1) {
    sqlite3_result_null(c);
    return;
  }
  int64_t end = std::min(len, pos - 1 + count);
  ResultText(c, s.substr(sc[static_cast<size_t>(pos - 1)],
                         sc[static_cast<size_t>(end)] - sc[static_cast<size_t>(pos - 1)]));
}

void Instr(sqlite3_context* c, int n, sqlite3_value** v) {
  if (AnyNull(n, v)) {
    sqlite3_result_null(c);
    return;
  }
  std::string s = ToText(c, v[0]), sub = ToText(c, v[1]);
  int64_t pos = n > 2 ? ToInt(c, v[2]) : 1;
  int64_t occ = n > 3 ? ToInt(c, v[3]) : 1;
  if (pos == 0 || occ < 1) {
    if (occ < 1) throw EDatabaseError("ORA-01428: argument '" + std::to_string(occ) + "' is out of range");
    sqlite3_result_int64(c, 0);
    return;
  }
  std::vector<size_t> sc = Chars(s);
  int64_t len = static_cast<int64_t>(sc.size()) - 1;
  auto matchAt = [&](int64_t k) { return s.compare(sc[static_cast<size_t>(k)], sub.size(), sub) == 0; };
  int64_t found = 0;
  if (pos > 0) {
    for (int64_t k = pos - 1; k < len; ++k)
      if (matchAt(k) && ++found == occ) {
        sqlite3_result_int64(c, k + 1);
        return;
      }
  } else {
    for (int64_t k = len + pos; k >= 0; --k)
      if (matchAt(k) && ++found == occ) {
        sqlite3_result_int64(c, k + 1);
        return;
      }
  }
  sqlite3_result_int64(c, 0);
}

void Length(sqlite3_context* c, int, sqlite3_value** v) {
  if (IsNull(v[0])) {
    sqlite3_result_null(c);
    return;
  }
  if (sqlite3_value_type(v[0]) == SQLITE_BLOB) {
    sqlite3_result_int64(c, sqlite3_value_bytes(v[0]));
    return;
  }
  std::string s = ToText(c, v[0]);
  if (s.empty()) {
    sqlite3_result_null(c);
    return;
  }
  sqlite3_result_int64(c, static_cast<int64_t>(Chars(s).size()) - 1);
}

void CaseFn(sqlite3_context* c, sqlite3_value* v, bool upper) {
  if (IsNull(v)) {
    sqlite3_result_null(c);
    return;
  }
  std::string s = ToText(c, v);
  bool ascii = true;
  for (char ch : s)
    if (static_cast<unsigned char>(ch) >= 0x80) ascii = false;
  if (ascii) {
    for (char& ch : s) {
      if (upper && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
      if (!upper && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
  } else {
    s = upper ? forms::AnsiUpperCase(s) : forms::AnsiLowerCase(s);
  }
  ResultText(c, s);
}
void Upper(sqlite3_context* c, int, sqlite3_value** v) {
  CaseFn(c, v[0], true);
}
void Lower(sqlite3_context* c, int, sqlite3_value** v) {
  CaseFn(c, v[0], false);
}

void Replace(sqlite3_context* c, int n, sqlite3_value** v) {
  if (IsNull(v[0])) {
    sqlite3_result_null(c);
    return;
  }
  std::string s = ToText(c, v[0]);
  std::string from = ToText(c, v[1]);
  std::string to = n > 2 ? ToText(c, v[2]) : std::string();
  if (from.empty()) {
    ResultText(c, s);
    return;
  }
  // Counted before it is built: a result beyond the limit is refused without being made.
  const uint64_t limit = TextLimit(c, n, v);
  uint64_t matches = 0;
  for (size_t q = s.find(from); q != std::string::npos; q = s.find(from, q + from.size())) ++matches;
  const uint64_t bytes = s.size() - matches * from.size() + matches * to.size();
  if (bytes > limit) TextTooLong();
  std::string out;
  out.reserve(static_cast<size_t>(bytes));
  size_t p = 0;
  for (size_t q; (q = s.find(from, p)) != std::string::npos; p = q + from.size()) {
    out.append(s, p, q - p);
    out += to;
  }
  out.append(s, p, std::string::npos);
  ResultText(c, out);
}

void Mod(sqlite3_context* c, int, sqlite3_value** v) {
  if (AnyNull(2, v)) {
    sqlite3_result_null(c);
    return;
  }
  if (sqlite3_value_type(v[0]) == SQLITE_INTEGER && sqlite3_value_type(v[1]) == SQLITE_INTEGER) {
    int64_t a = sqlite3_value_int64(v[0]), b = sqlite3_value_int64(v[1]);
    sqlite3_result_int64(c, b == 0 ? a : (b == -1 ? 0 : a % b));
    return;
  }
  double a = ToNumber(c, v[0]), b = ToNumber(c, v[1]);
  ResultNumber(c, b == 0 ? a : a - b * std::trunc(a / b));
}

// Oracle's comparison of two values: numbers as numbers, a number and a text as numbers.
int Compare(sqlite3_context* c, sqlite3_value* a, sqlite3_value* b) {
  int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
  bool na = ta == SQLITE_INTEGER || ta == SQLITE_FLOAT, nb = tb == SQLITE_INTEGER || tb == SQLITE_FLOAT;
  if (na || nb) {
    double x = ToNumber(c, a), y = ToNumber(c, b);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  std::string x = Raw(a), y = Raw(b);
  return x.compare(y) < 0 ? -1 : x.compare(y) > 0 ? 1 : 0;
}

// What a value is known to be before it runs (kb_as, kb_decode): the translator passes the
// declared type of a column, or what an expression is, where a NULL value would tell nothing.
enum StaticKind { kRunTime = 0, kNumber = 1, kText = 2, kDate = 3, kPaddedText = 4 };

// A CHAR value as it compares with another CHAR value: without its trailing blanks.
std::string_view Unpadded(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The kind a value tells by itself (none for a NULL).
int KindOfValue(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      return kNumber;
    case SQLITE_TEXT:
      return kText;
    default:
      return kRunTime;
  }
}

// A date value: a text read in the session's date format, a day number as it is.
double ToDateValue(sqlite3_context* c, sqlite3_value* v) {
  if (sqlite3_value_type(v) == SQLITE_TEXT) return ParseDateDefault(Raw(v), NlsOf(c), ServerNow());
  return sqlite3_value_double(v);
}

// A value as one of `kind` (Oracle's implicit conversion: a text into a number, ORA-01722 when it
// holds none, or into a date; a number into its text).
void ResultAs(sqlite3_context* c, sqlite3_value* v, int kind) {
  const int type = sqlite3_value_type(v);
  if (kind == kNumber && type == SQLITE_TEXT)
    ResultNumber(c, ToNumber(c, v));
  else if (kind == kText && (type == SQLITE_INTEGER || type == SQLITE_FLOAT))
    ResultText(c, ToText(c, v));
  else if (kind == kDate && type == SQLITE_TEXT)
    sqlite3_result_double(c, ToDateValue(c, v));
  else
    sqlite3_result_value(c, v);
}

// kb_divisor(x): a divisor as it is (a text converted to a number, as Oracle converts it), and
// ORA-01476 for zero, where SQLite's division answers NULL.
void Divisor(sqlite3_context* c, int, sqlite3_value** v) {
  const int type = sqlite3_value_type(v[0]);
  if (type == SQLITE_NULL) {
    sqlite3_result_null(c);
    return;
  }
  const double x = ToNumber(c, v[0]);
  if (x == 0) throw EDatabaseError("ORA-01476: divisor is equal to zero");
  if (type == SQLITE_TEXT)
    ResultNumber(c, x);
  else
    sqlite3_result_value(c, v[0]);
}

// kb_single(x): the value of the one row of a scalar subquery (NULL for none), and ORA-01427 for a
// second row, where SQLite takes the first.
struct SingleRow {
  sqlite3_value* value;
  bool any;
};
void SingleStep(sqlite3_context* c, int, sqlite3_value** v) {
  auto* row = static_cast<SingleRow*>(sqlite3_aggregate_context(c, sizeof(SingleRow)));
  if (!row) {
    sqlite3_result_error_nomem(c);
    return;
  }
  if (row->any) {
    sqlite3_result_error(c, "ORA-01427: single-row subquery returns more than one row", -1);
    return;
  }
  row->any = true;
  row->value = sqlite3_value_dup(v[0]);
  if (!row->value) sqlite3_result_error_nomem(c);
}
void SingleFinal(sqlite3_context* c) {
  auto* row = static_cast<SingleRow*>(sqlite3_aggregate_context(c, 0));
  if (!row || !row->value) {
    sqlite3_result_null(c);
    return;
  }
  sqlite3_result_value(c, row->value);
  sqlite3_value_free(row->value);
  row->value = nullptr;
}

// kb_as(x, kind): NVL's second argument as the type of its first.
void As(sqlite3_context* c, int, sqlite3_value** v) {
  ResultAs(c, v[0], sqlite3_value_int(v[1]));
}

// DECODE as Oracle runs it: the expression and each search value are compared as the type of the
// first search value (numbers: a text converts, ORA-01722 when it holds no number; texts: a number
// is written as TO_CHAR writes it; dates: a text is read as a date), and the result takes the type
// of the first result. That type is `searchKind` and `resultKind` where the translator knows it
// (a column's declared type, which a NULL in the row does not tell); else the value's own, and
// a NULL value of either tells none: values then compare as they are.
void DecodeAs(sqlite3_context* c, int n, sqlite3_value** v, int searchKind, int resultKind) {
  if (n < 3) throw EDatabaseError("ORA-00938: not enough arguments for function");
  const int search = searchKind ? searchKind : KindOfValue(v[1]);
  const int firstResult = resultKind ? resultKind : KindOfValue(v[2]);
  // The expression converts once, before any comparison (a text that holds no number fails even
  // where every search is NULL).
  double number = 0;
  std::string text;
  if (!IsNull(v[0])) {
    if (search == kNumber) number = ToNumber(c, v[0]);
    if (search == kDate) number = ToDateValue(c, v[0]);
    if (search == kText || search == kPaddedText) text = ToText(c, v[0]);
    if (search == kPaddedText) text.resize(Unpadded(text).size());
  }
  auto equal = [&](sqlite3_value* a, sqlite3_value* b) {
    switch (search) {
      case kNumber:
        return number == ToNumber(c, b);
      case kText:
        return text == ToText(c, b);
      case kPaddedText:
        return std::string_view(text) == Unpadded(ToText(c, b));
      case kDate:
        return number == ToDateValue(c, b);
      default:
        return Compare(c, a, b) == 0;
    }
  };
  int i = 1;
  for (; i + 1 < n; i += 2) {
    bool match = IsNull(v[0]) ? IsNull(v[i]) : (!IsNull(v[i]) && equal(v[0], v[i]));
    if (match) {
      ResultAs(c, v[i + 1], firstResult);
      return;
    }
  }
  if (i < n)
    ResultAs(c, v[i], firstResult);
  else
    sqlite3_result_null(c);
}

void Decode(sqlite3_context* c, int n, sqlite3_value** v) {
  DecodeAs(c, n, v, kRunTime, kRunTime);
}

// kb_decode(kinds, expr, search, result, ...): kinds = search kind * 4 + result kind (a search
// kind of 4: CHAR values, compared blank-padded).
void DecodeTyped(sqlite3_context* c, int n, sqlite3_value** v) {
  const int kinds = sqlite3_value_int(v[0]);
  DecodeAs(c, n - 1, v + 1, kinds / 4, kinds % 4);
}

void Extreme(sqlite3_context* c, int n, sqlite3_value** v, int sign) {
  if (AnyNull(n, v)) {
    sqlite3_result_null(c);
    return;
  }
  int best = 0;
  int t0 = sqlite3_value_type(v[0]);
  bool numeric = t0 == SQLITE_INTEGER || t0 == SQLITE_FLOAT;
  for (int i = 1; i < n; ++i) {
    int cmp;
    if (numeric) {
      double x = ToNumber(c, v[i]), y = ToNumber(c, v[best]);
      cmp = x < y ? -1 : x > y ? 1 : 0;
    } else {
      cmp = ToText(c, v[i]).compare(ToText(c, v[best]));
    }
    if (cmp * sign > 0) best = i;
  }
  if (numeric)
    ResultNumber(c, ToNumber(c, v[best]));
  else
    ResultText(c, ToText(c, v[best]));
}
void Greatest(sqlite3_context* c, int n, sqlite3_value** v) {
  Extreme(c, n, v, 1);
}
void Least(sqlite3_context* c, int n, sqlite3_value** v) {
  Extreme(c, n, v, -1);
}

void Nvl(sqlite3_context* c, int, sqlite3_value** v) {
  sqlite3_result_value(c, IsNull(v[0]) ? v[1] : v[0]);
}
void Nvl2(sqlite3_context* c, int, sqlite3_value** v) {
  sqlite3_result_value(c, IsNull(v[0]) ? v[2] : v[1]);
}

void Unary(sqlite3_context* c, sqlite3_value* v, double (*f)(double)) {
  if (IsNull(v)) {
    sqlite3_result_null(c);
    return;
  }
  ResultNumber(c, f(ToNumber(c, v)));
}
double SignOf(double x) {
  return x > 0 ? 1 : x < 0 ? -1 : 0;
}
void Floor(sqlite3_context* c, int, sqlite3_value** v) {
  Unary(c, v[0], [](double x) { return std::floor(x); });
}
void Ceil(sqlite3_context* c, int, sqlite3_value** v) {
  Unary(c, v[0], [](double x) { return std::ceil(x); });
}
void Sign(sqlite3_context* c, int, sqlite3_value** v) {
  Unary(c, v[0], SignOf);
}
void Abs(sqlite3_context* c, int, sqlite3_value** v) {
  Unary(c, v[0], [](double x) { return std::fabs(x); });
}
void Power(sqlite3_context* c, int, sqlite3_value** v) {
  if (AnyNull(2, v)) {
    sqlite3_result_null(c);
    return;
  }
  ResultNumber(c, std::pow(ToNumber(c, v[0]), ToNumber(c, v[1])));
}

void Chr(sqlite3_context* c, int, sqlite3_value** v) {
  if (IsNull(v[0])) {
    sqlite3_result_null(c);
    return;
  }
  int64_t code = ToInt(c, v[0]);
  // The character of the low 16 bits in UTF-8; a lone surrogate has none and gives "?".
  const unsigned u = static_cast<unsigned>(code & 0xFFFF);
  std::string out;
  if (code == 0 || u < 0x80) {
    out = std::string(1, static_cast<char>(u));
  } else if (u < 0x800) {
    out = {static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F))};
  } else if (u >= 0xD800 && u <= 0xDFFF) {
    out = "?";
  } else {
    out = {static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
           static_cast<char>(0x80 | (u & 0x3F))};
  }
  sqlite3_result_text(c, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

void Ascii(sqlite3_context* c, int, sqlite3_value** v) {
  std::string s = ToText(c, v[0]);
  if (s.empty()) {
    sqlite3_result_null(c);
    return;
  }
  sqlite3_result_int64(c, forms::FirstCharCode(s));
}

void AddMonths(sqlite3_context* c, int, sqlite3_value** v) {
  if (AnyNull(2, v)) {
    sqlite3_result_null(c);
    return;
  }
  double d = ToNumber(c, v[0]);
  int y, m, dd, hh, mi, ss;
  SplitDay(d, y, m, dd, hh, mi, ss);
  bool lastDay = dd == DaysInMonthOf(y, m);
  const int64_t months = ToInt(c, v[1]);
  if (months > 12 * 15000 || months < -12 * 15000)
    throw EDatabaseError("ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
  int64_t total = static_cast<int64_t>(y) * 12 + (m - 1) + months;
  int64_t year = total >= 0 ? total / 12 : -((-total + 11) / 12);
  int ny = static_cast<int>(year), nm = static_cast<int>(total - year * 12) + 1;
  int nd = lastDay ? DaysInMonthOf(ny, nm) : std::min(dd, DaysInMonthOf(ny, nm));
  const double result = DayNumber(ny, nm, nd, hh, mi, ss);
  CheckDateRange(result);
  sqlite3_result_double(c, result);
}

void LastDay(sqlite3_context* c, int, sqlite3_value** v) {
  if (IsNull(v[0])) {
    sqlite3_result_null(c);
    return;
  }
  int y, m, dd, hh, mi, ss;
  SplitDay(ToNumber(c, v[0]), y, m, dd, hh, mi, ss);
  sqlite3_result_double(c, DayNumber(y, m, DaysInMonthOf(y, m), hh, mi, ss));
}

struct Def {
  const char* name;
  int args;
  Fn fn;
  bool deterministic;
};

}  // namespace

double ServerNow() {
  {
    std::lock_guard<std::mutex> lock(ClockMutex());
    if (Clock()) return Clock()();
  }
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return DayNumber(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

PlsqlExpressionScope::PlsqlExpressionScope() : saved_(inPlsqlExpression) {
  inPlsqlExpression = true;
}
PlsqlExpressionScope::~PlsqlExpressionScope() {
  inPlsqlExpression = saved_;
}

void SetServerClock(std::function<double()> clock) {
  std::lock_guard<std::mutex> lock(ClockMutex());
  Clock() = std::move(clock);
}

void RegisterFunctions(sqlite3* db, ConnectionContext* context) {
  static const Def defs[] = {
      {"kb_sysdate", 0, Guarded<Sysdate>, false},
      {"kb_user", 0, Guarded<User>, false},
      {"kb_concat", -1, Guarded<Concat>, true},
      {"kb_nextval", 1, Guarded<NextVal>, false},
      {"kb_currval", 1, Guarded<CurrVal>, false},
      {"kb_call", -1, Guarded<Call>, false},
      {"kb_cv", 3, Guarded<Convert>, false},
      {"kb_datetext", 1, Guarded<DateText>, true},
      {"kb_char", 3, Guarded<CharCast>, true},
      {"kb_padded", 1, Guarded<Padded>, true},
      {"kb_as", 2, Guarded<As>, true},
      {"kb_divisor", 1, Guarded<Divisor>, true},
      {"kb_decode", -1, Guarded<DecodeTyped>, true},
      {"kb_bindcol", 2, Guarded<BindColumn>, true},
      {"kb_bindin", -1, Guarded<BindIn>, true},
      {"concat", 2, Guarded<Concat>, true},
      {"to_char", 1, Guarded<ToChar>, true},
      {"to_char", 2, Guarded<ToChar>, true},
      {"to_char", 3, Guarded<ToChar>, true},
      {"to_date", 1, Guarded<ToDate>, false},
      {"to_date", 2, Guarded<ToDate>, false},
      {"to_number", 1, Guarded<ToNumberFn>, true},
      {"to_number", 2, Guarded<ToNumberFn>, true},
      {"to_number", 3, Guarded<ToNumberFn>, true},
      {"trunc", 1, Guarded<Trunc>, true},
      {"trunc", 2, Guarded<Trunc>, true},
      {"round", 1, Guarded<Round>, true},
      {"round", 2, Guarded<Round>, true},
      {"lpad", 2, Guarded<Lpad>, true},
      {"lpad", 3, Guarded<Lpad>, true},
      {"rpad", 2, Guarded<Rpad>, true},
      {"rpad", 3, Guarded<Rpad>, true},
      {"trim", 1, Guarded<Trim>, true},
      {"ltrim", 1, Guarded<Ltrim>, true},
      {"ltrim", 2, Guarded<Ltrim>, true},
      {"rtrim", 1, Guarded<Rtrim>, true},
      {"rtrim", 2, Guarded<Rtrim>, true},
      {"substr", 2, Guarded<Substr>, true},
      {"substr", 3, Guarded<Substr>, true},
      {"instr", 2, Guarded<Instr>, true},
      {"instr", 3, Guarded<Instr>, true},
      {"instr", 4, Guarded<Instr>, true},
      {"length", 1, Guarded<Length>, true},
      {"upper", 1, Guarded<Upper>, true},
      {"lower", 1, Guarded<Lower>, true},
      {"replace", 2, Guarded<Replace>, true},
      {"replace", 3, Guarded<Replace>, true},
      {"mod", 2, Guarded<Mod>, true},
      {"decode", -1, Guarded<Decode>, true},
      {"greatest", -1, Guarded<Greatest>, true},
      {"least", -1, Guarded<Least>, true},
      {"nvl", 2, Guarded<Nvl>, true},
      {"nvl2", 3, Guarded<Nvl2>, true},
      {"floor", 1, Guarded<Floor>, true},
      {"ceil", 1, Guarded<Ceil>, true},
      {"sign", 1, Guarded<Sign>, true},
      {"abs", 1, Guarded<Abs>, true},
      {"power", 2, Guarded<Power>, true},
      {"chr", 1, Guarded<Chr>, true},
      {"ascii", 1, Guarded<Ascii>, true},
      {"add_months", 2, Guarded<AddMonths>, true},
      {"last_day", 1, Guarded<LastDay>, true},
  };
  for (const Def& d : defs) {
    int flags = SQLITE_UTF8 | (d.deterministic ? SQLITE_DETERMINISTIC : 0);
    sqlite3_create_function_v2(db, d.name, d.args, flags, context, d.fn, nullptr, nullptr, nullptr);
  }
  sqlite3_create_function_v2(db, "kb_single", 1, SQLITE_UTF8, context, nullptr, SingleStep, SingleFinal,
                             nullptr);
  // The context lives as long as the connection: its destructor runs when the connection closes.
  sqlite3_create_function_v2(
      db, "kb_connection", 0, SQLITE_UTF8, context,
      [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_null(c); }, nullptr, nullptr,
      [](void* p) {
        auto* ctx = static_cast<ConnectionContext*>(p);
        if (ctx->onClose) ctx->onClose(ctx);
        delete ctx;
      });
}

}  // namespace db::oracle
