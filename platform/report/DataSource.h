#pragma once
// The rows a report walks: a small cursor interface, so that a report runs over a query, over
// rows held in memory or over nothing at all.
#include <string>
#include <vector>

namespace report {

enum class FieldKind { Text, Integer, Float, DateTime, Blob };

class DataSource {
 public:
  virtual ~DataSource() = default;
  virtual void First() = 0;
  virtual void Next() = 0;
  // Back one row; used to look one row ahead for group breaks. Never called at Eof.
  virtual void Prior() = 0;
  virtual bool Eof() const = 0;
  // Field access by name (case-insensitive); -1 when there is no such field.
  virtual int FieldIndex(const std::string& name) const = 0;
  virtual FieldKind Kind(int field) const = 0;
  virtual bool IsNull(int field) const = 0;
  // The field's display text (its own display format applied).
  virtual std::string Text(int field) const = 0;
  // Numbers; dates as day numbers.
  virtual double Number(int field) const = 0;
  // Raw bytes of a blob (a picture); the text for other fields.
  virtual std::string Bytes(int field) const { return Text(field); }
};

// Rows held in memory, for layouts that are filled by code and for tests.
class MemorySource : public DataSource {
 public:
  struct Value {
    bool null = true;
    double number = 0;
    std::string text;
    Value() = default;
    Value(double n);
    Value(int n) : Value(static_cast<double>(n)) {}
    Value(const char* s) : null(false), text(s) {}
    Value(std::string s) : null(false), text(std::move(s)) {}
  };
  struct Column {
    std::string name;
    FieldKind kind = FieldKind::Text;
  };

  MemorySource() = default;
  explicit MemorySource(std::vector<Column> columns) : columns_(std::move(columns)) {}
  void AddRow(std::vector<Value> row);
  int RowCount() const { return static_cast<int>(rows_.size()); }
  int CurrentRow() const { return current_; }

  void First() override { current_ = 0; }
  void Next() override;
  void Prior() override;
  bool Eof() const override { return current_ >= static_cast<int>(rows_.size()); }
  int FieldIndex(const std::string& name) const override;
  FieldKind Kind(int field) const override { return columns_.at(static_cast<size_t>(field)).kind; }
  bool IsNull(int field) const override { return Cell(field).null; }
  std::string Text(int field) const override;
  double Number(int field) const override { return Cell(field).number; }

 private:
  const Value& Cell(int field) const;
  std::vector<Column> columns_;
  std::vector<std::vector<Value>> rows_;
  int current_ = 0;
};

}  // namespace report
