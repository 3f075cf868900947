#pragma once
// A query on a named database component: SQL as lines, parameters by name, rows fetched at
// Open under the session lock.
#include <memory>
#include <string>
#include <vector>

#include "db/Session.h"
#include "db/TDataSet.h"
#include "db/TStrings.h"

namespace db {

enum class TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput };

class TParam {
 public:
  explicit TParam(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  TParamType ParamType = TParamType::ptInput;
  FieldType DataType() const { return type_; }

  const Variant& Value() const { return value_; }
  void SetValue(const Variant& v);
  bool IsNull() const { return value_.IsNull(); }
  void Clear() { value_ = Variant(); }
  bool Bound() const { return type_ != FieldType::Unknown || !value_.IsNull(); }

  void SetAsString(const std::string& v) { Set(Variant(v), FieldType::String); }
  void SetAsInteger(int64_t v) { Set(Variant(v), FieldType::Integer); }
  void SetAsFloat(double v) { Set(Variant(v), FieldType::Float); }
  void SetAsDateTime(double v) { Set(Variant::DateTime(v), FieldType::DateTime); }
  void SetAsBoolean(bool v) { Set(Variant(v), FieldType::Boolean); }
  void SetAsBlob(const std::string& bytes) { Set(Variant::Blob(bytes), FieldType::Blob); }
  std::string AsString() const { return value_.AsString(); }
  int64_t AsInteger() const { return value_.AsInteger(); }
  double AsFloat() const { return value_.AsFloat(); }
  double AsDateTime() const { return value_.AsDateTime(); }

 private:
  void Set(Variant v, FieldType t) {
    value_ = std::move(v);
    type_ = t;
  }
  std::string name_;
  Variant value_;
  FieldType type_ = FieldType::Unknown;
};

class TParams {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TParam& Items(int i) { return *items_.at(static_cast<size_t>(i)); }
  const TParam& Items(int i) const { return *items_.at(static_cast<size_t>(i)); }
  TParam& operator[](int i) { return Items(i); }
  TParam* FindParam(const std::string& name) const;
  // EDatabaseError "Parameter 'X' not found" when missing.
  TParam& ParamByName(const std::string& name) const;
  // Rebuilds the list from the names of a text, keeping the values of names that stay.
  void Parse(const std::string& sql);
  ParamValues Values() const;
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TParam>> items_;
};

class TQuery : public TDataSet {
 public:
  explicit TQuery(std::string name = "");
  ~TQuery() override;

  std::string DatabaseName;
  // Changing the text closes the query and rebuilds the parameter list.
  TStrings SQL;
  TParams Params;
  TParam& ParamByName(const std::string& name) { return Params.ParamByName(name); }
  int ParamCount() const { return Params.Count(); }

  void Prepare();
  void UnPrepare();
  bool Prepared() const { return statement_ != nullptr; }
  // Runs a statement that gives no rows (DML, DDL, blocks); OUT values of a block land in the
  // parameters of the same names.
  void ExecSQL();
  int64_t RowsAffected() const { return rowsAffected_; }

  TDatabase* Database() const override;
  // The session the query runs on, connecting its database component when needed.
  Session& GetSession() const;

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  void RunAtomically(const std::function<void()>& apply) override;

 private:
  void SqlChanged();
  std::unique_ptr<Statement> statement_;
  int64_t rowsAffected_ = 0;
  TDatabase* registeredOn_ = nullptr;
};

}  // namespace db
