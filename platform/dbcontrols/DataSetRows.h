#pragma once
// Read access to any row of a dataset without moving its current record, for grids and lists
// (moving would fire the dataset's scroll events for every painted row).
//
//   DataSetRows rows(ds);
//   rows.Count()            rows shown: the records, plus the record being inserted
//   rows.Current()          the shown row of the current record (-1 when none)
//   rows.Value(row, field)  the row's value (the edit buffer for the record being edited)
//   rows.Bookmark(row)      the row's bookmark (0 for the record being inserted)
//   rows.RecNo(row)         the 1-based record number to move to for that row
#include "db/TDataSet.h"

namespace dbc {

class DataSetRows {
 public:
  explicit DataSetRows(const db::TDataSet& ds) : ds_(ds) {}
  int Count() const;
  int Current() const;
  const db::Variant& Value(int row, int field) const;
  db::TBookmark Bookmark(int row) const;
  int RecNo(int row) const;
  bool IsInsertRow(int row) const;

 private:
  int StoredRow(int row) const;  // index into the stored rows, -1 for the insert row
  const db::TDataSet& ds_;
};

}  // namespace dbc
