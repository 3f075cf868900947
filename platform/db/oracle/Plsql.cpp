#include "db/oracle/Plsql.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>

#include "db/Session.h"
#include "db/oracle/Functions.h"
#include "db/oracle/Packages.h"
#include "db/oracle/PlsqlParser.h"

namespace db::plsql {

namespace {

// An exception declared in a block and raised by name.
class EUserException : public EDatabaseError {
 public:
  explicit EUserException(std::string name)
      : EDatabaseError("ORA-06510: PL/SQL: unhandled user-defined exception"), name_(std::move(name)) {}
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

// RETURN leaves the whole block.
struct ReturnSignal {};
// EXIT leaves the innermost loop.
struct ExitSignal {};

[[noreturn]] void ValueError(const std::string& detail) {
  throw EDatabaseError("ORA-06502: PL/SQL: numeric or value error" + (detail.empty() ? "" : ": " + detail));
}

// The Oracle error number at the start of a message ("ORA-01403: ..." gives 1403), 0 when none.
int OracleCode(const std::string& message) {
  size_t p = message.find("ORA-");
  if (p == std::string::npos) return 0;
  return std::atoi(message.c_str() + p + 4);
}

size_t CharCount(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

Variant ParseNumber(const std::string& text) {
  std::string t;
  for (char c : text)
    if (c != ' ') t += c == ',' ? '.' : c;
  if (t.empty()) return Variant();
  char* end = nullptr;
  if (t.find_first_of(".eE") == std::string::npos) {
    errno = 0;
    long long v = std::strtoll(t.c_str(), &end, 10);
    if (end && *end == 0 && errno == 0) return Variant(static_cast<int64_t>(v));
  }
  double d = std::strtod(t.c_str(), &end);
  if (!end || *end) ValueError("character to number conversion error");
  return Variant(d);
}

struct Var {
  std::string name;
  VarKind kind = VarKind::Any;
  int size = 0;
  bool constant = false;
  bool notNull = false;
  Variant value;
  ParamValues fields;  // records
  Range query;         // cursors
  bool fixed = false;  // CHAR: its value is filled with blanks to `size`
  bool characters = false;
};

// A CHAR variable's value: the text filled with blanks to the variable's length, in bytes or in
// characters as it was declared; a longer text does not fit.
std::string FilledChar(const Var& var, std::string s) {
  const size_t size = var.characters ? CharCount(s) : s.size();
  const size_t length = static_cast<size_t>(var.size);
  if (size > length) ValueError("character string buffer too small");
  s.append(length - size, ' ');
  return s;
}

Variant Convert(const Var& var, Variant v) {
  if (v.Type() == VarType::String && v.Bytes().empty()) v = Variant();
  if (v.IsNull()) {
    if (var.notNull) ValueError("");
    return v;
  }
  switch (var.kind) {
    case VarKind::Number:
    case VarKind::Integer: {
      Variant n = v;
      if (v.Type() == VarType::String)
        n = ParseNumber(v.AsString());
      else if (v.Type() == VarType::Boolean)
        ValueError("");
      else if (v.Type() == VarType::DateTime)
        n = Variant(v.AsFloat());
      if (n.Type() == VarType::Float) {
        double d = n.AsFloat();
        // NUMBER knows no integer/float split: whole values stay whole.
        if (var.kind == VarKind::Integer)
          n = Variant(static_cast<int64_t>(std::llround(d)));
        else if (d == std::trunc(d) && std::fabs(d) < 9e15)
          n = Variant(static_cast<int64_t>(d));
      }
      return n;
    }
    case VarKind::String: {
      std::string s = v.Type() == VarType::Boolean ? (v.AsBoolean() ? "TRUE" : "FALSE") : v.AsString();
      if (var.fixed) return Variant(FilledChar(var, std::move(s)));
      // A length counts bytes (Oracle's default length semantics), characters where declared so.
      if (var.size > 0 && (var.characters ? CharCount(s) : s.size()) > static_cast<size_t>(var.size))
        ValueError("character string buffer too small");
      return Variant(std::move(s));
    }
    case VarKind::Date:
      if (v.IsNumeric()) return Variant::DateTime(v.AsFloat());
      return v;
    case VarKind::Boolean:
      if (v.Type() == VarType::Boolean) return v;
      if (v.IsNumeric()) return Variant(v.AsFloat() != 0);
      ValueError("");
    default:
      return v;
  }
}

class Interpreter {
 public:
  Interpreter(Session& session, const std::string& src, const std::vector<Token>& toks,
              const ParamValues& params)
      : s_(session), src_(src), t_(toks), binds_(params) {}

  ParamValues Run(const Block& block) {
    try {
      ExecBlock(block);
    } catch (const ReturnSignal&) {
    }
    ParamValues out;
    for (const auto& name : assigned_)
      for (const auto& [n, v] : binds_)
        if (SameName(n, name)) out.emplace_back(name, v);
    return out;
  }

 private:
  using Scope = std::vector<Var>;

  // ---- variables ----------------------------------------------------------------------------
  Var* FindVar(const std::string& upper) {
    for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it)
      for (auto vit = (*it)->rbegin(); vit != (*it)->rend(); ++vit)
        if (vit->name == upper) return &*vit;
    return nullptr;
  }
  Variant* FindBind(const std::string& name) {
    for (auto& [n, v] : binds_)
      if (SameName(n, name)) return &v;
    return nullptr;
  }
  static Variant* FindField(Var& rec, const std::string& upper) {
    for (auto& [n, v] : rec.fields)
      if (n == upper) return &v;
    return nullptr;
  }
  [[noreturn]] void Undeclared(size_t tok, const std::string& what) const {
    throw EDatabaseError(Position(t_, tok) + "PLS-00201: identifier '" + what + "' must be declared");
  }

  // Stores a value into a target: a variable, a record field or a bind variable.
  void Assign(const Range& target, const Variant& value) {
    const Token& first = t_[target.b];
    if (first.type == TokType::Bind) {
      Variant v = value;
      if (v.Type() == VarType::String && v.Bytes().empty()) v = Variant();
      if (Variant* b = FindBind(first.text))
        *b = v;
      else
        binds_.emplace_back(first.text, v);
      bool seen = false;
      for (const auto& n : assigned_) seen = seen || SameName(n, first.text);
      if (!seen) assigned_.push_back(first.text);
      return;
    }
    Var* var = FindVar(first.upper);
    if (!var) Undeclared(target.b, first.upper);
    if (target.e - target.b == 3) {
      if (var->kind != VarKind::Record) Undeclared(target.b, first.upper + "." + t_[target.b + 2].upper);
      const std::string& field = t_[target.b + 2].upper;
      if (Variant* f = FindField(*var, field))
        *f = value;
      else
        var->fields.emplace_back(field, value);
      return;
    }
    if (var->constant || var->kind == VarKind::Cursor || var->kind == VarKind::Exception)
      throw EDatabaseError(Position(t_, target.b) + "PLS-00363: expression '" + first.upper +
                           "' cannot be used as an assignment target");
    var->value = Convert(*var, value);
  }

  // ---- rendering SQL with the block's variables bound ----------------------------------------
  // Rewrites the token range into SQL text: variables, record fields and SQL% attributes become
  // bind variables named KB_Vn, added to `params`. In PL/SQL expressions (plsql = true) Boolean
  // variables and TRUE/FALSE become conditions.
  // Whether the statement names `upper` as a table alias ("FROM T X", "UPDATE T X", ") X"):
  // in SQL an alias comes before a record of the block with the same name.
  bool IsAlias(const Range& r, const std::string& upper) const {
    static const char* const keywords[] = {"SELECT", "FROM", "WHERE", "AND",    "OR",      "NOT",    "SET",
                                           "BY",     "ON",   "IN",    "IS",     "NULL",    "INTO",   "VALUES",
                                           "THEN",   "ELSE", "WHEN",  "CASE",   "END",     "UPDATE", "DELETE",
                                           "INSERT", "JOIN", "LIKE",  "EXISTS", "DISTINCT"};
    for (size_t k = r.b + 1; k < r.e; ++k) {
      if (t_[k].type != TokType::Ident || t_[k].upper != upper || t_[k + 1].Is(".") || t_[k - 1].Is("."))
        continue;
      const Token& prev = t_[k - 1];
      if (prev.Is(")") || prev.type == TokType::QuotedIdent) return true;
      if (prev.type != TokType::Ident) continue;
      bool keyword = false;
      for (const char* w : keywords) keyword = keyword || prev.upper == w;
      if (!keyword) return true;
    }
    return false;
  }

  std::string Render(const Range& r, ParamValues& params, bool plsql) {
    std::string out;
    if (r.Empty()) return out;
    size_t last = t_[r.b].pos;
    auto bindValue = [&](const Variant& v) {
      std::string name = "KB_V" + std::to_string(params.size() + 1);
      params.emplace_back(name, v);
      return ":" + name;
    };
    for (size_t k = r.b; k < r.e; ++k) {
      const Token& x = t_[k];
      out.append(src_, last, x.pos - last);
      last = x.end;
      bool qualified = k > r.b && t_[k - 1].Is(".");
      if (x.type == TokType::Ident && !qualified) {
        bool dotNext = k + 2 < r.e && t_[k + 1].Is(".") && t_[k + 2].type == TokType::Ident;
        if (x.upper == "SQL" && t_[k + 1].Is("%") && k + 2 < r.e) {
          const std::string& attr = t_[k + 2].upper;
          std::string b = bindValue(SqlAttribute(attr, k));
          out += plsql && attr != "ROWCOUNT" ? "(" + b + " = 1)" : b;
          k += 2;
          last = t_[k].end;
          continue;
        }
        if (Var* var = FindVar(x.upper)) {
          if (var->kind == VarKind::Record && dotNext && !(!plsql && IsAlias(r, x.upper))) {
            Variant* f = FindField(*var, t_[k + 2].upper);
            if (!f)
              throw EDatabaseError(Position(t_, k + 2) + "PLS-00302: component '" + t_[k + 2].upper +
                                   "' must be declared");
            out += bindValue(*f);
            k += 2;
            last = t_[k].end;
            continue;
          }
          bool call = t_[k + 1].Is("(");
          if (var->kind != VarKind::Record && var->kind != VarKind::Cursor &&
              var->kind != VarKind::Exception && !dotNext && !call) {
            if (plsql && var->kind == VarKind::Boolean)
              out += "(" +
                     bindValue(var->value.IsNull() ? Variant() : Variant(var->value.AsBoolean() ? 1 : 0)) +
                     " = 1)";
            else if (var->fixed)
              out += CharBind(*var, bindValue(var->value));
            else
              out += bindValue(var->value);
            continue;
          }
        } else if (plsql && (x.upper == "TRUE" || x.upper == "FALSE")) {
          out += x.upper == "TRUE" ? "(1 = 1)" : "(1 = 0)";
          continue;
        } else if (x.upper == "SQLERRM" || x.upper == "SQLCODE") {
          out +=
              bindValue(x.upper == "SQLERRM" ? Variant(sqlerrm_) : Variant(static_cast<int64_t>(sqlcode_)));
          continue;
        }
      }
      out.append(src_, x.pos, x.end - x.pos);
    }
    return out;
  }

  // A CHAR variable goes to SQL as a CHAR value, so that it compares blank-padded with another
  // CHAR value (a CHAR column, a text literal) as Oracle compares them.
  static std::string CharBind(const Var& var, const std::string& bind) {
    return "CAST(" + bind + " AS CHAR(" + std::to_string(var.size) + (var.characters ? " CHAR))" : "))");
  }

  Variant SqlAttribute(const std::string& attr, size_t tok) {
    if (attr == "ROWCOUNT") return rowcount_.IsNull() ? Variant() : rowcount_;
    if (attr == "FOUND" || attr == "NOTFOUND") {
      if (rowcount_.IsNull()) return Variant();
      bool found = rowcount_.AsInteger() > 0;
      return Variant((attr == "FOUND") == found ? 1 : 0);
    }
    if (attr == "ISOPEN") return Variant(0);
    throw EDatabaseError(Position(t_, tok) + "PLS-00208: identifier '" + attr +
                         "' is not a legal cursor attribute");
  }

  // The binds of the block plus the rendered variables.
  ParamValues WithBinds(ParamValues params) const {
    params.insert(params.end(), binds_.begin(), binds_.end());
    return params;
  }

  std::string FromDual() const { return s_.GetDialect() ? " FROM DUAL" : ""; }

  // ---- expressions ---------------------------------------------------------------------------
  Variant Eval(const Range& r) {
    size_t n = r.e - r.b;
    const Token& x = t_[r.b];
    if (n == 1) {
      switch (x.type) {
        case TokType::Number:
          return ParseNumber(x.text);
        case TokType::String:
          return x.text.empty() ? Variant() : Variant(x.text);
        case TokType::Bind: {
          Variant* b = FindBind(x.text);
          return b ? *b : Variant();
        }
        case TokType::Ident:
          if (x.upper == "NULL") return Variant();
          if (x.upper == "TRUE" || x.upper == "FALSE") return Variant(x.upper == "TRUE");
          if (Var* var = FindVar(x.upper))
            if (var->kind != VarKind::Record && var->kind != VarKind::Cursor &&
                var->kind != VarKind::Exception)
              return var->value;
          break;
        default:
          break;
      }
    }
    if (n == 3 && x.type == TokType::Ident && t_[r.b + 1].Is(".") && t_[r.b + 2].type == TokType::Ident)
      if (Var* var = FindVar(x.upper); var && var->kind == VarKind::Record) {
        Variant* f = FindField(*var, t_[r.b + 2].upper);
        if (!f)
          throw EDatabaseError(Position(t_, r.b + 2) + "PLS-00302: component '" + t_[r.b + 2].upper +
                               "' must be declared");
        return *f;
      }
    if (n == 2 && x.Is("-") && t_[r.b + 1].type == TokType::Number) {
      Variant v = ParseNumber(t_[r.b + 1].text);
      return v.Type() == VarType::Integer ? Variant(-v.AsInteger()) : Variant(-v.AsFloat());
    }
    // A registered function called on its own: no need to go through SQL.
    if (auto direct = DirectCall(r)) return *direct;
    if (IsCondition(r)) return EvalCondition(r);
    ParamValues params;
    std::string sql = "SELECT " + Render(r, params, true) + FromDual();
    auto st = s_.Prepare(sql);
    st->Bind(WithBinds(std::move(params)));
    Variant v;
    oracle::PlsqlExpressionScope plsql;
    if (st->Step()) v = st->Column(0);
    st->Reset();
    return v;
  }

  // A range that is a whole call of a registered function, with evaluated arguments.
  std::optional<Variant> DirectCall(const Range& r) {
    size_t k = r.b;
    if (t_[k].type != TokType::Ident) return std::nullopt;
    std::string name = t_[k++].upper;
    while (k + 1 < r.e && t_[k].Is(".") && t_[k + 1].type == TokType::Ident) {
      name += "." + t_[k + 1].upper;
      k += 2;
    }
    if (name.find('.') == std::string::npos || FindVar(t_[r.b].upper)) return std::nullopt;
    std::vector<Range> args;
    if (k < r.e) {
      if (!t_[k].Is("(") || !t_[r.e - 1].Is(")")) return std::nullopt;
      // Split the arguments at the commas of depth 1.
      int depth = 0;
      size_t start = k + 1;
      for (size_t i = k; i < r.e; ++i) {
        if (t_[i].Is("("))
          ++depth;
        else if (t_[i].Is(")")) {
          if (--depth == 0 && i != r.e - 1) return std::nullopt;
        } else if (t_[i].Is(",") && depth == 1) {
          args.push_back(Range{start, i});
          start = i + 1;
        }
      }
      if (start < r.e - 1) args.push_back(Range{start, r.e - 1});
      for (const auto& a : args)
        if (a.Empty()) return std::nullopt;
    }
    auto entry = oracle::Packages::Instance().Find(name);
    if (!entry || !entry->isFunction) return std::nullopt;
    oracle::PackageArgs values;
    for (const auto& a : args) values.push_back(Eval(a));
    return oracle::Packages::Instance().Call(s_, name, values);
  }

  // Whether an expression is a condition (its value is TRUE, FALSE or NULL).
  bool IsCondition(const Range& r) {
    if (r.e - r.b == 1) {
      const Token& x = t_[r.b];
      if (x.Is("TRUE") || x.Is("FALSE")) return true;
      if (Var* var = FindVar(x.upper)) return var->kind == VarKind::Boolean;
      return false;
    }
    int depth = 0, cases = 0;
    for (size_t k = r.b; k < r.e; ++k) {
      const Token& x = t_[k];
      if (x.Is("("))
        ++depth;
      else if (x.Is(")"))
        --depth;
      else if (x.Is("CASE"))
        ++cases;
      else if (x.Is("END") && cases)
        --cases;
      else if (depth == 0 && cases == 0 &&
               (x.Is("=") || x.Is("<") || x.Is(">") || x.Is("<=") || x.Is(">=") || x.Is("<>") || x.Is("!=") ||
                x.Is("AND") || x.Is("OR") || x.Is("NOT") || x.Is("IS") || x.Is("LIKE") || x.Is("BETWEEN") ||
                x.Is("IN") || x.Is("EXISTS")))
        return true;
      else if (depth == 0 && cases == 0 && x.type == TokType::Ident && (k == r.b || !t_[k - 1].Is(".")))
        if (Var* var = FindVar(x.upper); var && var->kind == VarKind::Boolean) return true;
    }
    return false;
  }

  // TRUE, FALSE or NULL (unknown).
  Variant EvalCondition(const Range& r) {
    if (r.e - r.b == 1) {
      const Token& x = t_[r.b];
      if (x.Is("TRUE") || x.Is("FALSE")) return Variant(x.Is("TRUE"));
      if (Var* var = FindVar(x.upper); var && var->kind == VarKind::Boolean) return var->value;
    }
    ParamValues params;
    std::string cond = Render(r, params, true);
    std::string sql =
        "SELECT CASE WHEN (" + cond + ") THEN 1 WHEN NOT (" + cond + ") THEN 0 END" + FromDual();
    auto st = s_.Prepare(sql);
    st->Bind(WithBinds(std::move(params)));
    Variant v;
    oracle::PlsqlExpressionScope plsql;
    if (st->Step()) v = st->Column(0);
    st->Reset();
    return v.IsNull() ? Variant() : Variant(v.AsInteger() != 0);
  }

  bool Test(const Range& r) {
    Variant v = EvalCondition(r);
    return !v.IsNull() && v.AsBoolean();
  }

  // ---- statements ----------------------------------------------------------------------------
  void ExecBlock(const Block& block) {
    Scope scope;
    scopes_.push_back(&scope);
    struct Pop {
      std::vector<Scope*>& s;
      ~Pop() { s.pop_back(); }
    } pop{scopes_};
    for (const auto& d : block.decls) {
      Var v;
      v.name = d.name;
      v.kind = d.kind;
      v.size = d.size;
      v.fixed = d.fixed;
      v.characters = d.characters;
      v.notNull = d.notNull;
      if (d.kind == VarKind::Cursor)
        v.query = d.init;
      else if (!d.init.Empty())
        v.value = Convert(v, Eval(d.init));
      else if (d.notNull)
        throw EDatabaseError(Position(t_, d.tok) +
                             "PLS-00218: a variable declared NOT NULL must "
                             "have an initialization assignment");
      v.constant = d.constant;
      scope.push_back(std::move(v));
    }
    if (block.handlers.empty()) {
      ExecStmts(block.body);
      return;
    }
    try {
      ExecStmts(block.body);
    } catch (const forms::Exception& e) {
      const Handler* handler = Match(block, e);
      if (!handler) throw;
      std::string oldErrm = sqlerrm_;
      int oldCode = sqlcode_;
      std::exception_ptr oldCurrent = current_;
      sqlerrm_ = e.Message();
      int code = OracleCode(sqlerrm_);
      sqlcode_ = dynamic_cast<const EUserException*>(&e) ? 1 : code == 1403 ? 100 : -code;
      current_ = std::current_exception();
      struct Restore {
        Interpreter& in;
        std::string errm;
        int code;
        std::exception_ptr cur;
        ~Restore() {
          in.sqlerrm_ = errm;
          in.sqlcode_ = code;
          in.current_ = cur;
        }
      } restore{*this, oldErrm, oldCode, oldCurrent};
      ExecStmts(handler->body);
    }
  }

  const Handler* Match(const Block& block, const forms::Exception& e) {
    int code = OracleCode(e.Message());
    auto user = dynamic_cast<const EUserException*>(&e);
    static const std::pair<const char*, int> named[] = {{"NO_DATA_FOUND", 1403}, {"TOO_MANY_ROWS", 1422},
                                                        {"ZERO_DIVIDE", 1476},   {"VALUE_ERROR", 6502},
                                                        {"DUP_VAL_ON_INDEX", 1}, {"INVALID_NUMBER", 1722}};
    for (const auto& h : block.handlers)
      for (const auto& name : h.names) {
        if (name == "OTHERS") return &h;
        if (user && user->Name() == name) return &h;
        if (!user)
          for (const auto& [n, c] : named)
            if (name == n && c == code) return &h;
      }
    return nullptr;
  }

  void ExecStmts(const Stmts& stmts) {
    for (const auto& s : stmts) Exec(*s);
  }

  void Exec(const Stmt& st) {
    switch (st.kind) {
      case Stmt::Kind::Null:
        return;
      case Stmt::Kind::Block:
        ExecBlock(*st.block);
        return;
      case Stmt::Kind::Assign:
        Assign(st.target, Eval(st.expr));
        return;
      case Stmt::Kind::If:
        for (size_t i = 0; i < st.conds.size(); ++i)
          if (Test(st.conds[i])) {
            ExecStmts(st.branches[i]);
            return;
          }
        if (st.hasElse) ExecStmts(st.elseBody);
        return;
      case Stmt::Kind::ForQuery:
        ForQuery(st, st.range);
        return;
      case Stmt::Kind::ForCursor: {
        Var* cursor = FindVar(st.cursor);
        if (!cursor || cursor->kind != VarKind::Cursor) Undeclared(st.tok + 3, st.cursor);
        ForQuery(st, cursor->query);
        return;
      }
      case Stmt::Kind::ForRange: {
        Variant lo = Eval(st.lo), hi = Eval(st.hi);
        if (lo.IsNull() || hi.IsNull()) ValueError("");
        int64_t a = std::llround(lo.AsFloat()), b = std::llround(hi.AsFloat());
        Scope scope;
        scope.push_back(Var{st.var, VarKind::Integer, 0, true, false, Variant(), {}, {}});
        scopes_.push_back(&scope);
        struct Pop {
          std::vector<Scope*>& s;
          ~Pop() { s.pop_back(); }
        } pop{scopes_};
        try {
          for (int64_t i = st.reverse ? b : a; st.reverse ? i >= a : i <= b; st.reverse ? --i : ++i) {
            scope[0].value = Variant(i);
            ExecStmts(st.body);
          }
        } catch (const ExitSignal&) {
        }
        return;
      }
      case Stmt::Kind::Sql: {
        ParamValues params;
        std::string sql = Render(st.range, params, false);
        auto prepared = s_.Prepare(sql);
        rowcount_ = Variant(prepared->Execute(WithBinds(std::move(params))));
        return;
      }
      case Stmt::Kind::SelectInto:
        SelectInto(st);
        return;
      case Stmt::Kind::Commit:
        s_.Commit();
        return;
      case Stmt::Kind::Rollback:
        s_.Rollback();
        return;
      case Stmt::Kind::Call:
        Call(st);
        return;
      case Stmt::Kind::Raise:
        if (st.name.empty()) {
          if (!current_)
            throw EDatabaseError(
                Position(t_, st.tok) +
                "PLS-00367: a RAISE statement with no exception name must be inside an exception "
                "handler");
          std::rethrow_exception(current_);
        }
        Raise(st);
        return;
      case Stmt::Kind::Return:
        throw ReturnSignal{};
      case Stmt::Kind::Exit:
        if (st.expr.Empty() || Test(st.expr)) throw ExitSignal{};
        return;
    }
  }

  void Raise(const Stmt& st) {
    static const std::pair<const char*, const char*> named[] = {
        {"NO_DATA_FOUND", "ORA-01403: no data found"},
        {"TOO_MANY_ROWS", "ORA-01422: exact fetch returns more than requested number of rows"},
        {"ZERO_DIVIDE", "ORA-01476: divisor is equal to zero"},
        {"VALUE_ERROR", "ORA-06502: PL/SQL: numeric or value error"},
        {"DUP_VAL_ON_INDEX", "ORA-00001: unique constraint violated"},
        {"INVALID_NUMBER", "ORA-01722: invalid number"}};
    if (Var* var = FindVar(st.name); var && var->kind == VarKind::Exception) throw EUserException(st.name);
    for (const auto& [n, text] : named)
      if (st.name == n) throw EDatabaseError(text);
    Undeclared(st.tok + 1, st.name);
  }

  void ForQuery(const Stmt& st, const Range& query) {
    // The rows are read first, as the cursor sees the data of the moment it opens.
    ParamValues params;
    std::string sql = Render(query, params, false);
    auto prepared = s_.Prepare(sql);
    prepared->Bind(WithBinds(std::move(params)));
    std::vector<std::string> names;
    for (int i = 0; i < prepared->ColumnCount(); ++i) {
      std::string n = prepared->ColumnName(i);
      for (char& c : n)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      names.push_back(n);
    }
    std::vector<std::vector<Variant>> rows;
    while (prepared->Step()) {
      std::vector<Variant> row(names.size());
      for (size_t i = 0; i < names.size(); ++i) prepared->ColumnInto(static_cast<int>(i), row[i]);
      rows.push_back(std::move(row));
    }
    prepared->Reset();
    prepared.reset();
    Scope scope;
    scope.push_back(Var{st.var, VarKind::Record, 0, false, false, Variant(), {}, {}});
    scopes_.push_back(&scope);
    struct Pop {
      std::vector<Scope*>& s;
      ~Pop() { s.pop_back(); }
    } pop{scopes_};
    try {
      for (auto& row : rows) {
        ParamValues fields;
        for (size_t i = 0; i < names.size(); ++i) fields.emplace_back(names[i], std::move(row[i]));
        scope[0].fields = std::move(fields);
        ExecStmts(st.body);
      }
    } catch (const ExitSignal&) {
    }
  }

  void SelectInto(const Stmt& st) {
    ParamValues params;
    std::string sql = Render(st.range, params, false) + " " + Render(st.expr, params, false);
    auto prepared = s_.Prepare(sql);
    prepared->Bind(WithBinds(std::move(params)));
    if (!prepared->Step()) {
      prepared->Reset();
      throw EDatabaseError("ORA-01403: no data found");
    }
    std::vector<Variant> row(prepared->ColumnCount());
    std::vector<std::string> names(row.size());
    for (size_t i = 0; i < row.size(); ++i) {
      prepared->ColumnInto(static_cast<int>(i), row[i]);
      names[i] = prepared->ColumnName(static_cast<int>(i));
      for (char& c : names[i])
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    bool more = prepared->Step();
    prepared->Reset();
    if (more) throw EDatabaseError("ORA-01422: exact fetch returns more than requested number of rows");
    rowcount_ = Variant(1);
    // One record target takes the whole row.
    if (st.targets.size() == 1 && st.targets[0].e - st.targets[0].b == 1 &&
        t_[st.targets[0].b].type == TokType::Ident) {
      Var* var = FindVar(t_[st.targets[0].b].upper);
      if (var && var->kind == VarKind::Record) {
        var->fields.clear();
        for (size_t i = 0; i < row.size(); ++i) var->fields.emplace_back(names[i], row[i]);
        return;
      }
    }
    if (st.targets.size() < row.size()) throw EDatabaseError("ORA-00913: too many values");
    if (st.targets.size() > row.size()) throw EDatabaseError("ORA-00947: not enough values");
    for (size_t i = 0; i < row.size(); ++i) Assign(st.targets[i], row[i]);
  }

  void Call(const Stmt& st) {
    if (st.name == "RAISE_APPLICATION_ERROR") {
      if (st.args.size() < 2 || st.args.size() > 3)
        throw EDatabaseError(
            Position(t_, st.tok) +
            "PLS-00306: wrong number or types of arguments in call to 'RAISE_APPLICATION_ERROR'");
      Variant number = Eval(st.args[0]);
      int64_t code = number.IsNull() ? 0 : std::llround(number.AsFloat());
      if (code > -20000 || code < -20999)
        throw EDatabaseError("ORA-21000: error number argument to raise_application_error of " +
                             std::to_string(code) + " is out of range");
      throw EDatabaseError("ORA-" + std::to_string(-code) + ": " + Eval(st.args[1]).AsString());
    }
    auto entry = oracle::Packages::Instance().Find(st.name);
    if (!entry) Undeclared(st.tok, st.name);
    if (entry->isFunction)
      throw EDatabaseError(Position(t_, st.tok) + "PLS-00221: '" + st.name +
                           "' is not a procedure or is undefined");
    if (!entry->variadic && st.args.size() > entry->params.size())
      throw EDatabaseError(Position(t_, st.tok) +
                           "PLS-00306: wrong number or types of arguments in call to '" + st.name + "'");
    oracle::PackageArgs args;
    for (size_t i = 0; i < st.args.size(); ++i) {
      oracle::ParamMode mode = i < entry->params.size() ? entry->params[i] : oracle::ParamMode::In;
      if (mode != oracle::ParamMode::In) CheckTarget(st.args[i]);
      args.push_back(mode == oracle::ParamMode::Out ? Variant() : Eval(st.args[i]));
    }
    oracle::Packages::Instance().Call(s_, st.name, args);
    for (size_t i = 0; i < st.args.size() && i < entry->params.size(); ++i)
      if (entry->params[i] != oracle::ParamMode::In) Assign(st.args[i], args[i]);
  }

  void CheckTarget(const Range& r) {
    size_t n = r.e - r.b;
    const Token& x = t_[r.b];
    bool ok = (n == 1 && (x.type == TokType::Bind || x.type == TokType::Ident)) ||
              (n == 3 && x.type == TokType::Ident && t_[r.b + 1].Is("."));
    if (!ok)
      throw EDatabaseError(Position(t_, r.b) +
                           "PLS-00363: expression cannot be used as an assignment target");
  }

  Session& s_;
  const std::string& src_;
  const std::vector<Token>& t_;
  ParamValues binds_;
  std::vector<std::string> assigned_;
  std::vector<Scope*> scopes_;
  Variant rowcount_;
  std::string sqlerrm_ = "ORA-0000: normal, successful completion";
  int sqlcode_ = 0;
  std::exception_ptr current_;
};

}  // namespace

ParamValues ExecuteBlock(Session& session, const std::string& text, const ParamValues& params) {
  std::vector<Token> tokens = Tokenize(text);
  // SET ROLE is a statement of its own; the role check belongs to the server.
  if (tokens.size() > 2 && tokens[0].Is("SET") && tokens[1].Is("ROLE")) {
    std::string rest = text.substr(tokens[1].end);
    while (!rest.empty() && (rest.back() == ';' || std::isspace(static_cast<unsigned char>(rest.back()))))
      rest.pop_back();
    size_t first = rest.find_first_not_of(" \t\r\n");
    oracle::PackageArgs args{Variant(first == std::string::npos ? std::string() : rest.substr(first))};
    oracle::Packages::Instance().Call(session, "DBMS_SESSION.SET_ROLE", args);
    return {};
  }
  auto block = ParseBlock(tokens);
  std::lock_guard<std::recursive_mutex> lock(session.Mutex());
  return Interpreter(session, text, tokens, params).Run(*block);
}

}  // namespace db::plsql
