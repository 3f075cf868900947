#pragma once
// Database errors: one exception type carrying the engine's message (the dialect's text when a
// dialect is attached), and the field-not-found error of the datasets.
#include <string>

#include "forms/core/Exception.h"

namespace db {

class EDatabaseError : public forms::Exception {
 public:
  explicit EDatabaseError(std::string message, int sqliteCode = 0)
      : forms::Exception(std::move(message)), sqliteCode_(sqliteCode) {}
  std::string ClassName() const override { return "EDatabaseError"; }
  // The SQLite result code behind the error (0 when the engine itself raised it).
  int SqliteCode() const { return sqliteCode_; }
  // The statement that failed, when the error came from running one (empty otherwise). The
  // password of an "IDENTIFIED BY" clause (a role change, a user) is never kept: it reads "***".
  const std::string& Statement() const { return statement_; }
  void SetStatement(std::string sql) { statement_ = WithoutPasswords(std::move(sql)); }
  static std::string WithoutPasswords(std::string sql);

 private:
  int sqliteCode_;
  std::string statement_;
};

// A field name that the dataset does not have: "<dataset>: Field '<name>' not found".
class EFieldNotFound : public EDatabaseError {
 public:
  EFieldNotFound(const std::string& dataset, const std::string& field)
      : EDatabaseError((dataset.empty() ? std::string() : dataset + ": ") + "Field '" + field +
                       "' not found"),
        field_(field) {}
  const std::string& FieldName() const { return field_; }

 private:
  std::string field_;
};

}  // namespace db
