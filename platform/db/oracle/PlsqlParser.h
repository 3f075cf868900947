#pragma once
// The syntax tree of an anonymous block. Expressions and SQL statements stay token ranges of the
// source: the interpreter renders them into SQL at run time, with the block's variables bound.
#include <memory>
#include <string>
#include <vector>

#include "db/oracle/PlsqlLexer.h"

namespace db::plsql {

struct Range {
  size_t b = 0, e = 0;  // token indexes [b, e)
  bool Empty() const { return b >= e; }
};

enum class VarKind { Number, Integer, String, Date, Boolean, Any, Record, Cursor, Exception };

struct Decl {
  std::string name;  // upper case
  VarKind kind = VarKind::Any;
  int size = 0;             // declared length of texts (0: none)
  bool fixed = false;       // CHAR: filled with blanks to its length, compared blank-padded
  bool characters = false;  // the length counts characters ("(n CHAR)", NCHAR, NVARCHAR2), not bytes
  bool constant = false;
  bool notNull = false;
  Range init;  // initial value expression, or cursor query
  size_t tok = 0;
};

struct Stmt;
using Stmts = std::vector<std::unique_ptr<Stmt>>;

struct Handler {
  std::vector<std::string> names;  // upper case; "OTHERS" matches everything
  Stmts body;
};

struct Block {
  std::vector<Decl> decls;
  Stmts body;
  std::vector<Handler> handlers;
};

struct Stmt {
  enum class Kind {
    Null,
    Assign,
    If,
    ForQuery,
    ForCursor,
    ForRange,
    Sql,
    SelectInto,
    Commit,
    Rollback,
    Call,
    Raise,
    Return,
    Exit,
    Block
  };
  Kind kind = Kind::Null;
  size_t tok = 0;  // first token, for error positions
  // Assign: target and expression. Sql: the statement. SelectInto: the SELECT list part (range)
  // and the part after the INTO targets (expr). Exit: its WHEN condition (expr; empty: always).
  Range target, expr, range;
  std::vector<Range> targets;  // SELECT INTO targets
  // If: one condition per branch; elseBody when hasElse.
  std::vector<Range> conds;
  std::vector<Stmts> branches;
  Stmts elseBody;
  bool hasElse = false;
  // For loops.
  std::string var;
  std::string cursor;
  Range lo, hi;
  bool reverse = false;
  Stmts body;
  // Call: the dotted name and argument ranges. Raise: exception name (empty: re-raise).
  std::string name;
  std::vector<Range> args;
  std::unique_ptr<Block> block;
};

// Parses the whole text as one block; raises db::EDatabaseError ("ORA-06550: ... PLS-00103")
// for text it does not understand.
std::unique_ptr<Block> ParseBlock(const std::vector<Token>& tokens);

// Position of a token for error texts: "ORA-06550: line L, column C:\n".
std::string Position(const std::vector<Token>& tokens, size_t tok);

}  // namespace db::plsql
