#include "db/oracle/PlsqlParser.h"

#include "db/EDatabaseError.h"

namespace db::plsql {

std::string Position(const std::vector<Token>& tokens, size_t tok) {
  const Token& t = tokens[tok < tokens.size() ? tok : tokens.size() - 1];
  return "ORA-06550: line " + std::to_string(t.line) + ", column " + std::to_string(t.col) + ":\n";
}

namespace {

class Parser {
 public:
  explicit Parser(const std::vector<Token>& t) : t_(t) {}

  std::unique_ptr<Block> Top() {
    SkipLabel();
    if (!At("DECLARE") && !At("BEGIN")) Unexpected("begin declare");
    auto block = ParseBlock(false);
    if (At(";")) ++k_;
    if (At("/")) ++k_;
    if (t_[k_].type != TokType::End) Unexpected("end-of-file");
    return block;
  }

 private:
  static constexpr int kMaxNesting = 200;
  int depth_ = 0;
  int loops_ = 0;  // loops around the statement being parsed (an EXIT needs one)

  const Token& Cur() const { return t_[k_]; }
  bool At(const char* word) const { return t_[k_].Is(word); }
  bool AtEnd() const { return t_[k_].type == TokType::End; }

  [[noreturn]] void Unexpected(const std::string& expecting) const {
    const Token& c = Cur();
    std::string sym = c.type == TokType::End      ? "end-of-file"
                      : c.type == TokType::String ? "'" + c.text + "'"
                                                  : c.text;
    throw EDatabaseError(Position(t_, k_) + "PLS-00103: Encountered the symbol \"" + sym +
                         "\" when expecting one of the following:\n\n   " + expecting);
  }
  void Expect(const char* word) {
    if (!At(word)) Unexpected(word);
    ++k_;
  }
  std::string Ident() {
    if (Cur().type != TokType::Ident && Cur().type != TokType::QuotedIdent) Unexpected("an identifier");
    return t_[k_++].upper;
  }
  void SkipLabel() {
    while (At("<<")) {
      ++k_;
      Ident();
      Expect(">>");
    }
  }

  // Index of the first token at parenthesis depth 0 (and outside CASE ... END) that is one of
  // the words, from the current position; End when none.
  size_t Find(std::initializer_list<const char*> words) const {
    int depth = 0, cases = 0;
    for (size_t i = k_; i < t_.size(); ++i) {
      const Token& x = t_[i];
      if (x.type == TokType::End) return i;
      if (depth == 0 && cases == 0)
        for (const char* w : words)
          if (x.Is(w)) return i;
      if (x.Is("("))
        ++depth;
      else if (x.Is(")"))
        --depth;
      else if (x.Is("CASE"))
        ++cases;
      else if (x.Is("END") && cases > 0)
        --cases;
    }
    return t_.size() - 1;
  }
  Range UpTo(std::initializer_list<const char*> words, const char* expecting) {
    size_t e = Find(words);
    if (t_[e].type == TokType::End) {
      k_ = e;
      Unexpected(expecting);
    }
    Range r{k_, e};
    if (r.Empty()) Unexpected("an expression");
    k_ = e;
    return r;
  }

  std::unique_ptr<Block> ParseBlock(bool nested) {
    auto block = std::make_unique<Block>();
    if (At("DECLARE")) {
      ++k_;
      while (!At("BEGIN") && !AtEnd()) block->decls.push_back(ParseDecl());
    }
    Expect("BEGIN");
    block->body = ParseStmts();
    if (At("EXCEPTION")) {
      ++k_;
      while (At("WHEN")) {
        ++k_;
        Handler h;
        h.names.push_back(Ident());
        while (At("OR")) {
          ++k_;
          h.names.push_back(Ident());
        }
        Expect("THEN");
        h.body = ParseStmts();
        block->handlers.push_back(std::move(h));
      }
      if (block->handlers.empty()) Unexpected("when");
    }
    Expect("END");
    if (Cur().type == TokType::Ident && !At(";")) ++k_;  // block label
    if (nested) Expect(";");
    return block;
  }

  Decl ParseDecl() {
    Decl d;
    d.tok = k_;
    if (At("PRAGMA")) {
      k_ = Find({";"});
      Expect(";");
      return ParseDecl();
    }
    if (At("CURSOR")) {
      ++k_;
      d.name = Ident();
      d.kind = VarKind::Cursor;
      Expect("IS");
      d.init = UpTo({";"}, ";");
      Expect(";");
      return d;
    }
    d.name = Ident();
    if (At("CONSTANT")) {
      d.constant = true;
      ++k_;
    }
    if (At("EXCEPTION")) {
      ++k_;
      d.kind = VarKind::Exception;
      Expect(";");
      return d;
    }
    // The type: a name, an optional (length[, scale]), or a %TYPE / %ROWTYPE reference.
    std::string type = Ident();
    while (At(".")) {
      ++k_;
      type += "." + Ident();
    }
    if (At("PRECISION")) ++k_;
    if (At("(")) {
      ++k_;
      if (Cur().type == TokType::Number) {
        // A declared length is a whole number of at most 32767 (PL/SQL's longest text).
        const std::string& n = Cur().text;
        if (n.empty() || n.size() > 5 || n.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(n) > 32767)
          throw EDatabaseError(Position(t_, k_) +
                               "PLS-00215: String length constraints must be in range (1 .. 32767)");
        d.size = std::stoi(n);
        if (k_ + 1 < t_.size() && t_[k_ + 1].Is("CHAR")) d.characters = true;
      }
      k_ = Find({")"});
      Expect(")");
    }
    if (At("%")) {
      ++k_;
      std::string attr = Ident();
      if (attr == "ROWTYPE")
        d.kind = VarKind::Record;
      else if (attr == "TYPE")
        d.kind = VarKind::Any;
      else
        Unexpected("type rowtype");
    } else {
      static const std::pair<const char*, VarKind> kinds[] = {
          {"NUMBER", VarKind::Number},       {"NUMERIC", VarKind::Number},
          {"DECIMAL", VarKind::Number},      {"FLOAT", VarKind::Number},
          {"REAL", VarKind::Number},         {"DOUBLE", VarKind::Number},
          {"INTEGER", VarKind::Integer},     {"INT", VarKind::Integer},
          {"PLS_INTEGER", VarKind::Integer}, {"BINARY_INTEGER", VarKind::Integer},
          {"NATURAL", VarKind::Integer},     {"POSITIVE", VarKind::Integer},
          {"SMALLINT", VarKind::Integer},    {"VARCHAR2", VarKind::String},
          {"VARCHAR", VarKind::String},      {"CHAR", VarKind::String},
          {"NVARCHAR2", VarKind::String},    {"NCHAR", VarKind::String},
          {"CHARACTER", VarKind::String},    {"STRING", VarKind::String},
          {"LONG", VarKind::String},         {"CLOB", VarKind::String},
          {"DATE", VarKind::Date},           {"TIMESTAMP", VarKind::Date},
          {"BOOLEAN", VarKind::Boolean}};
      bool known = false;
      for (const auto& [name, kind] : kinds)
        if (type == name) {
          d.kind = kind;
          known = true;
        }
      if (!known)
        throw EDatabaseError(Position(t_, d.tok) + "PLS-00201: identifier '" + type + "' must be declared");
      if (d.kind != VarKind::String) d.size = 0;
      // CHAR, NCHAR and CHARACTER hold exactly their length (one when none is written).
      if (type == "CHAR" || type == "NCHAR" || type == "CHARACTER") {
        d.fixed = true;
        if (d.size == 0) d.size = 1;
        if (type == "NCHAR") d.characters = true;
      }
      if (type == "NVARCHAR2") d.characters = true;
    }
    if (At("NOT")) {
      ++k_;
      Expect("NULL");
      d.notNull = true;
    }
    if (At(":=") || At("DEFAULT")) {
      ++k_;
      d.init = UpTo({";"}, ";");
    }
    Expect(";");
    return d;
  }

  Stmts ParseStmts() {
    // Blocks, IFs and loops nest by recursion here: a cap keeps a hostile or broken text from
    // exhausting the stack.
    struct Level {
      int& depth;
      explicit Level(int& d) : depth(++d) {}
      ~Level() { --depth; }
    } level(depth_);
    if (depth_ > kMaxNesting)
      throw EDatabaseError(Position(t_, k_) + "PLS-00123: program too large (nested more than " +
                           std::to_string(kMaxNesting) + " levels deep)");
    Stmts out;
    for (;;) {
      SkipLabel();
      if (At("END") || At("EXCEPTION") || At("ELSIF") || At("ELSE") || At("WHEN") || AtEnd()) break;
      out.push_back(ParseStmt());
    }
    if (out.empty())
      Unexpected(
          "begin case declare exit for goto if loop mod null pragma raise return select update "
          "while with <an identifier>");
    return out;
  }

  std::unique_ptr<Stmt> ParseStmt() {
    auto s = std::make_unique<Stmt>();
    s->tok = k_;
    if (At("BEGIN") || At("DECLARE")) {
      s->kind = Stmt::Kind::Block;
      s->block = ParseBlock(true);
      return s;
    }
    if (At("NULL")) {
      ++k_;
      s->kind = Stmt::Kind::Null;
    } else if (At("IF")) {
      ++k_;
      s->kind = Stmt::Kind::If;
      s->conds.push_back(UpTo({"THEN"}, "then"));
      Expect("THEN");
      s->branches.push_back(ParseStmts());
      while (At("ELSIF")) {
        ++k_;
        s->conds.push_back(UpTo({"THEN"}, "then"));
        Expect("THEN");
        s->branches.push_back(ParseStmts());
      }
      if (At("ELSE")) {
        ++k_;
        s->hasElse = true;
        s->elseBody = ParseStmts();
      }
      Expect("END");
      Expect("IF");
    } else if (At("FOR")) {
      ++k_;
      s->var = Ident();
      Expect("IN");
      if (At("REVERSE")) {
        ++k_;
        s->reverse = true;
      }
      if (At("(") && (t_[k_ + 1].Is("SELECT") || t_[k_ + 1].Is("WITH"))) {
        ++k_;
        s->kind = Stmt::Kind::ForQuery;
        s->range = UpTo({")"}, ")");
        Expect(")");
      } else if ((Cur().type == TokType::Ident) && t_[k_ + 1].Is("LOOP")) {
        s->kind = Stmt::Kind::ForCursor;
        s->cursor = Ident();
      } else {
        s->kind = Stmt::Kind::ForRange;
        s->lo = UpTo({".."}, "..");
        Expect("..");
        s->hi = UpTo({"LOOP"}, "loop");
      }
      Expect("LOOP");
      ++loops_;
      s->body = ParseStmts();
      --loops_;
      Expect("END");
      Expect("LOOP");
      if (Cur().type == TokType::Ident) ++k_;  // loop label
    } else if (At("COMMIT") || At("ROLLBACK")) {
      s->kind = At("COMMIT") ? Stmt::Kind::Commit : Stmt::Kind::Rollback;
      ++k_;
      if (At("WORK")) ++k_;
    } else if (At("RAISE")) {
      ++k_;
      s->kind = Stmt::Kind::Raise;
      if (!At(";")) s->name = Ident();
    } else if (At("EXIT")) {
      if (loops_ == 0)
        throw EDatabaseError(Position(t_, k_) +
                             "PLS-00376: illegal EXIT/CONTINUE statement; it must appear inside a loop");
      ++k_;
      s->kind = Stmt::Kind::Exit;
      if (At("WHEN")) {
        ++k_;
        s->expr = UpTo({";"}, ";");
      }
    } else if (At("RETURN")) {
      ++k_;
      s->kind = Stmt::Kind::Return;
    } else if (At("SELECT") || At("WITH")) {
      s->kind = Stmt::Kind::SelectInto;
      size_t into = Find({"INTO", ";"});
      if (!t_[into].Is("INTO"))
        throw EDatabaseError(Position(t_, s->tok) +
                             "PLS-00428: an INTO clause is expected in this SELECT statement");
      s->range = Range{k_, into};
      k_ = into + 1;
      for (;;) {
        s->targets.push_back(ParseTarget());
        if (!At(",")) break;
        ++k_;
      }
      s->expr = UpTo({";"}, ";");
    } else if (At("INSERT") || At("UPDATE") || At("DELETE") || At("MERGE") || At("LOCK")) {
      s->kind = Stmt::Kind::Sql;
      s->range = UpTo({";"}, ";");
    } else if (Cur().type == TokType::Bind || Cur().type == TokType::Ident ||
               Cur().type == TokType::QuotedIdent) {
      size_t start = k_;
      std::string name = Cur().type == TokType::Bind ? ":" + t_[k_++].text : Ident();
      while (At(".")) {
        ++k_;
        name += "." + Ident();
      }
      if (At(":=")) {
        s->kind = Stmt::Kind::Assign;
        s->target = Range{start, k_};
        ++k_;
        s->expr = UpTo({";"}, ";");
      } else {
        s->kind = Stmt::Kind::Call;
        s->name = name;
        if (At("(")) {
          ++k_;
          if (!At(")"))
            for (;;) {
              s->args.push_back(UpTo({",", ")"}, ")"));
              if (!At(",")) break;
              ++k_;
            }
          Expect(")");
        }
      }
    } else {
      Unexpected(
          "begin case declare end exception exit for goto if loop mod null pragma raise return select update "
          "while with <an identifier>");
    }
    Expect(";");
    return s;
  }

  // A variable, a record field or a bind variable that receives a value.
  Range ParseTarget() {
    size_t start = k_;
    if (Cur().type == TokType::Bind) {
      ++k_;
    } else {
      Ident();
      if (At(".")) {
        ++k_;
        Ident();
      }
    }
    return Range{start, k_};
  }

  const std::vector<Token>& t_;
  size_t k_ = 0;
};

}  // namespace

std::unique_ptr<Block> ParseBlock(const std::vector<Token>& tokens) {
  return Parser(tokens).Top();
}

}  // namespace db::plsql
