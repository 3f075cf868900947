#pragma once
// The data grid: a QTableView over a dataset through a data source, with a model of our own.
//
//   auto* grid = new TDBGrid(this);
//   grid->SetDataSource(&DS_MainTable);
//   grid->AddColumn("CODIGO_EMPRESA", "Empresa", 60);   // no columns: one per visible field
//   grid->Column(0).DisplayFormat = "#,##0.00";         // FormatFloat / FormatDateTime pattern
//   grid->ReadOnly = true;  grid->MultiSelect = true;
//   grid->OnTitleClick = [](TColumn& c) {...};           // the window rebuilds its ORDER BY
//   grid->OnCellStyle = [](const RowView& row, const TColumn& c, CellStyle& s) {...};  // colours
//   grid->SelectedRows()  bookmarks of the selected rows (multi-select)
//   Column.CheckBox with ValueChecked/ValueUnchecked: a check box cell; a click posts at once.
//   Column.Footer = FooterKind::Count / Sum with FooterFormat (a FormatFloat mask, "Total:,0").
//   grid->SetGroupColumn("CODIGO_PRODUTO")  rows grouped (ascending) under group rows.
//   grid->AddBand("Caixas Lidas"); Column.Band = 1  band captions over the column titles.
//   Column.Sort = TColumn::soAscending             the title shows the sort (the window sorts in SQL).
//
// The current row follows the dataset and moving the current row moves the dataset (a move the
// dataset refuses puts the grid back). Enter moves to the next visible column (the last wraps to
// the first). Editing a cell puts the dataset into edit; the row posts when another row is
// chosen, as the dataset does. Texts of the grid (the empty-grid text, group rows) come from
// GridLocalizer.
#include <QFont>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dbcontrols/DataSetRows.h"
#include "dbcontrols/DataSource.h"
#include "forms/Form.h"

namespace dbc {

enum class FooterKind { None, Count, Sum, Min, Max, Average };

struct TColumn {
  std::string FieldName;
  std::string Title;
  int Width = 0;  // pixels; 0 for the field's display width
  bool Visible = true;
  bool ReadOnly = false;
  std::string DisplayFormat;  // overrides the field's
  std::optional<Qt::Alignment> Alignment;
  bool CheckBox = false;
  std::string ValueChecked = "1";
  std::string ValueUnchecked = "0";
  FooterKind Footer = FooterKind::None;
  std::string FooterFormat;
  int Band = -1;
  enum SortOrder { soNone, soAscending, soDescending } Sort = soNone;  // shown in the title
  int Tag = 0;
  int Index = 0;  // position in the grid's columns
};

// One row of the dataset as the grid shows it, without moving the dataset.
class RowView {
 public:
  RowView(const db::TDataSet& ds, int row) : ds_(ds), row_(row) {}
  db::Variant Value(const std::string& field) const;  // Null for a missing field
  std::string Text(const std::string& field) const;
  int Row() const { return row_; }

 private:
  const db::TDataSet& ds_;
  int row_;
};

struct CellStyle {
  std::optional<QColor> Background;
  std::optional<QColor> Foreground;
  bool Bold = false;
};

// Translated texts of the grids, loaded from a file: an INI file with one section per language
// (in file order) holding id=text lines.
class GridLocalizer {
 public:
  static GridLocalizer& Instance();
  // A missing file gives no texts; a file that cannot be read raises forms::Exception.
  void LoadFromFile(const std::string& path);
  std::vector<std::string> Languages() const { return languages_; }
  void SetLanguageIndex(int index) { language_ = index; }
  void SetActive(bool active) { active_ = active; }
  bool Active() const { return active_; }
  std::string Text(const std::string& id, const std::string& def) const;
  void Clear();

 private:
  std::string path_;
  std::vector<std::string> languages_;
  int language_ = 0;
  bool active_ = false;
};

class TDBGrid;

class TDBGridModel : public QAbstractTableModel {
 public:
  explicit TDBGridModel(TDBGrid& grid);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  void Rebuild();                  // rows and columns again
  int DataRow(int viewRow) const;  // dataset row of a view row; -1 for a group row
  int ViewRow(int dataRow) const;
  bool IsGroupRow(int viewRow) const { return DataRow(viewRow) < 0 && viewRow < rowCount(); }
  void RowsChanged(int dataRow);  // repaint one row
  int DataRowCount() const { return static_cast<int>(dataToView_.size()); }
  bool InSetData() const { return inSetData_ > 0; }

 private:
  TDBGrid& grid_;
  std::vector<int> viewToData_;  // -(group+1) for group rows
  std::vector<int> dataToView_;
  std::vector<std::string> groupTitles_;
  int inSetData_ = 0;
};

class TDBGrid : public QTableView, public forms::ControlBehaviour {
 public:
  explicit TDBGrid(QWidget* parent = nullptr);
  ~TDBGrid() override;

  void SetDataSource(TDataSource* source);
  TDataSource* DataSource() const { return source_; }
  db::TDataSet* DataSet() const { return source_ ? source_->DataSet() : nullptr; }

  TColumn& AddColumn(const std::string& fieldName, const std::string& title = "", int width = 0);
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  TColumn& Column(int i) { return columns_.at(static_cast<size_t>(i)); }
  TColumn* ColumnByField(const std::string& fieldName);
  void ClearColumns();
  // Columns are the ones added, or one per visible field of the open dataset.
  const std::vector<TColumn>& Columns() const { return columns_; }
  void ColumnsChanged();  // after changing column settings

  int AddBand(const std::string& caption);
  std::vector<std::string> Bands;
  void SetGroupColumn(const std::string& fieldName);
  const std::string& GroupColumn() const { return groupField_; }

  bool ReadOnly = false;
  bool MultiSelect = false;
  // Columns without a width of their own take the width of their longest text among the rows
  // read (up to the grid's width) instead of the field's display width: a list whose rows
  // differ only at the end of a long text shows that end.
  bool FitColumnsToContents = false;
  bool ShowFooter = false;
  // Grid-pack views keep Enter for themselves instead of stepping the column.
  bool KeepsEnter = false;
  std::function<void(TColumn&)> OnTitleClick;
  std::function<void(const RowView&, const TColumn&, CellStyle&)> OnCellStyle;
  std::function<void()> OnDblClick;

  std::vector<db::TBookmark> SelectedRows() const;
  int SelectedCount() const { return static_cast<int>(selected_.size()); }
  bool IsSelected(db::TBookmark bm) const { return selected_.count(bm) > 0; }
  void SelectAllRows();
  void ClearSelectedRows();
  void SetRowSelected(db::TBookmark bm, bool on);

  // The column of the current cell (0-based in Columns()); moving it steps the selection.
  int SelectedIndex() const;
  void SetSelectedIndex(int column);
  std::string FooterText(int column) const;
  TDBGridModel& Model() { return *model_; }

  // forms behaviour: Enter steps the column.
  forms::EnterKeyAction EnterAction() const override {
    return KeepsEnter ? forms::EnterKeyAction::KeepEnter : forms::EnterKeyAction::StepColumn;
  }
  void StepColumn() override;
  bool ControlReadOnly() const override { return ReadOnly; }
  void SetControlReadOnly(bool readOnly) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void updateGeometries() override;
  void paintEvent(QPaintEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  friend class TDBGridModel;
  friend class GridFooter;
  void Hear(db::TDataEvent event);
  void FollowDataSet();
  void DefaultColumns();
  void ApplyWidths();
  int ContentWidth(const TColumn& c) const;
  // The width that shows the column's title whole.
  int TitleWidth(const TColumn& c) const;
  static constexpr int kTitleMargin = 8;
  // The titles' widths measured, by title, for the header's font and style they were measured in:
  // the columns are laid out again at every open of the dataset (a detail window's grid after
  // every box), and a title is measured once.
  mutable std::map<std::string, int> titleWidths_;
  mutable QFont titleWidthsFont_;
  mutable const QStyle* titleWidthsStyle_ = nullptr;
  void LayoutFooter();
  void SyncSelectionToView();
  db::TField* FieldOf(const TColumn& c) const;

  QPointer<TDataSource> source_;
  int link_ = 0;
  std::vector<TColumn> columns_;
  bool defaultColumns_ = true;
  std::string groupField_;
  TDBGridModel* model_;
  QWidget* footer_;
  std::set<db::TBookmark> selected_;
  int following_ = 0;
  bool rebuildPending_ = false;
};

}  // namespace dbc
