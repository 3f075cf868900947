#pragma once
// A report's rows from a dataset (a query): the report walks the dataset's own cursor, so
// that band hooks see the row being printed in the query's fields.
#include "db/TDataSet.h"
#include "report/DataSource.h"

namespace report {

class DataSetSource : public DataSource {
 public:
  explicit DataSetSource(db::TDataSet& dataSet) : dataSet_(dataSet) {}
  db::TDataSet& DataSet() const { return dataSet_; }

  void First() override { dataSet_.First(); }
  void Next() override { dataSet_.Next(); }
  void Prior() override { dataSet_.Prior(); }
  bool Eof() const override { return dataSet_.Eof(); }
  int FieldIndex(const std::string& name) const override;
  FieldKind Kind(int field) const override;
  bool IsNull(int field) const override { return dataSet_.Fields(field).IsNull(); }
  std::string Text(int field) const override { return dataSet_.Fields(field).DisplayText(); }
  double Number(int field) const override;
  std::string Bytes(int field) const override;

 private:
  db::TDataSet& dataSet_;
};

}  // namespace report
