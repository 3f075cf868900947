#include "dbcontrols/DataSetRows.h"

namespace dbc {

namespace {

// The dataset keeps its rows for its subclasses; a derived accessor names them.
struct Access : db::TDataSet {
  using Row = db::TDataSet::Row;
  static const std::vector<Row>& RowsOf(const db::TDataSet& ds) {
    auto rows = static_cast<const std::vector<Row>& (db::TDataSet::*)() const>(&Access::Rows);
    return (ds.*rows)();
  }
  static const db::Variant* ValuesOf(const db::TDataSet& ds, const Row& r) {
    auto values = static_cast<const db::Variant* (db::TDataSet::*)(const Row&) const>(&Access::Values);
    return (ds.*values)(r);
  }
};

const db::Variant kNull;

}  // namespace

int DataSetRows::Count() const {
  if (!ds_.Active()) return 0;
  const int n = static_cast<int>(Access::RowsOf(ds_).size());
  return ds_.State() == db::TDataSetState::dsInsert ? n + 1 : n;
}

int DataSetRows::Current() const {
  if (!ds_.Active()) return -1;
  const int r = ds_.RecNo();
  return r < 1 ? -1 : r - 1;
}

bool DataSetRows::IsInsertRow(int row) const {
  return ds_.Active() && ds_.State() == db::TDataSetState::dsInsert && row == Current();
}

int DataSetRows::StoredRow(int row) const {
  if (ds_.State() == db::TDataSetState::dsInsert) {
    const int at = Current();
    if (row == at) return -1;
    return row > at ? row - 1 : row;
  }
  return row;
}

const db::Variant& DataSetRows::Value(int row, int field) const {
  if (row < 0 || row >= Count() || field < 0 || field >= ds_.FieldCount()) return kNull;
  const auto state = ds_.State();
  if ((state == db::TDataSetState::dsInsert || state == db::TDataSetState::dsEdit) && row == Current())
    return ds_.FieldValue(field);
  const int stored = StoredRow(row);
  if (stored < 0) return kNull;
  return Access::ValuesOf(ds_, Access::RowsOf(ds_)[static_cast<size_t>(stored)])[field];
}

db::TBookmark DataSetRows::Bookmark(int row) const {
  if (row < 0 || row >= Count()) return 0;
  const int stored = StoredRow(row);
  return stored < 0 ? 0 : Access::RowsOf(ds_)[static_cast<size_t>(stored)].id;
}

int DataSetRows::RecNo(int row) const {
  const int stored = StoredRow(row);
  return stored < 0 ? -1 : stored + 1;
}

}  // namespace dbc
