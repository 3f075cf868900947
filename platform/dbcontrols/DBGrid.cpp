#include "dbcontrols/DBGrid.h"

#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <algorithm>
#include <cmath>
#include <fstream>

#include "forms/Guard.h"
#include "forms/core/Folders.h"
#include "forms/core/IniFile.h"
#include "forms/core/SysUtils.h"

namespace dbc {

namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

bool IsDateType(db::FieldType t) {
  return t == db::FieldType::DateTime || t == db::FieldType::Date;
}
bool IsNumberType(db::FieldType t) {
  return t == db::FieldType::Integer || t == db::FieldType::Float || t == db::FieldType::BCD;
}

// The text of a value as a grid cell shows it: the column's or the field's display format.
std::string CellText(const db::Variant& v, const db::TField* f, const std::string& columnFormat) {
  if (v.IsNull()) return std::string();
  const db::FieldType t = f ? f->DataType() : db::FieldType::Unknown;
  const std::string& fmt = !columnFormat.empty() ? columnFormat : (f ? f->DisplayFormat : columnFormat);
  if (IsDateType(t) || v.Type() == db::VarType::DateTime) {
    const double d = v.AsDateTime();
    if (!fmt.empty()) return forms::FormatDateTime(fmt, d);
    return t == db::FieldType::Date ? forms::DateToStr(d) : forms::DateTimeToStr(d);
  }
  if (IsNumberType(t) && !fmt.empty()) return forms::FormatFloat(fmt, v.AsFloat());
  return v.AsString();
}

int CompareVariants(const db::Variant& a, const db::Variant& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull() ? 0 : (a.IsNull() ? -1 : 1);
  if ((a.IsNumeric() || a.Type() == db::VarType::DateTime) &&
      (b.IsNumeric() || b.Type() == db::VarType::DateTime)) {
    const double x = a.AsFloat(), y = b.AsFloat();
    return x < y ? -1 : x > y ? 1 : 0;
  }
  return a.AsString().compare(b.AsString());
}

// Column titles with band captions over them.
class BandedHeader : public QHeaderView {
 public:
  BandedHeader(TDBGrid* grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid) { setSectionsClickable(true); }

  QSize sizeHint() const override {
    QSize s = QHeaderView::sizeHint();
    if (!grid_->Bands.empty()) s.setHeight(s.height() * 2);
    return s;
  }

 protected:
  void paintSection(QPainter* p, const QRect& rect, int logical) const override {
    QRect r = rect;
    if (!grid_->Bands.empty()) r.setTop(rect.top() + rect.height() / 2);
    QHeaderView::paintSection(p, r, logical);
  }

  void paintEvent(QPaintEvent* e) override {
    QHeaderView::paintEvent(e);
    if (grid_->Bands.empty()) return;
    QPainter p(viewport());
    const int h = height() / 2;
    for (int b = 0; b < static_cast<int>(grid_->Bands.size()); ++b) {
      int left = INT32_MAX, right = INT32_MIN;
      for (const TColumn& c : grid_->Columns()) {
        if (c.Band != b || isSectionHidden(c.Index)) continue;
        const int x = sectionViewportPosition(c.Index);
        left = std::min(left, x);
        right = std::max(right, x + sectionSize(c.Index));
      }
      if (left > right) continue;
      const QRect band(left, 0, right - left - 1, h - 1);
      p.fillRect(band, palette().button());
      p.setPen(palette().color(QPalette::Mid));
      p.drawRect(band);
      p.setPen(palette().color(QPalette::ButtonText));
      p.drawText(band, Qt::AlignCenter, Q(grid_->Bands[static_cast<size_t>(b)]));
    }
  }

 private:
  TDBGrid* grid_;
};

}  // namespace

// ---- RowView, localizer --------------------------------------------------------------------

db::Variant RowView::Value(const std::string& field) const {
  db::TField* f = ds_.Active() ? ds_.FindField(field) : nullptr;
  return f ? DataSetRows(ds_).Value(row_, f->Index()) : db::Variant();
}

std::string RowView::Text(const std::string& field) const {
  db::TField* f = ds_.Active() ? ds_.FindField(field) : nullptr;
  return f ? CellText(DataSetRows(ds_).Value(row_, f->Index()), f, "") : std::string();
}

GridLocalizer& GridLocalizer::Instance() {
  static GridLocalizer l;
  return l;
}

void GridLocalizer::LoadFromFile(const std::string& path) {
  // A file that is there but cannot be read is an error of the load.
  if (forms::FileExists(path) && !std::ifstream(forms::NativePath(path)))
    throw forms::Exception("Cannot open file \"" + path + "\"");
  path_ = path;
  languages_ = forms::TIniFile(path).ReadSections();
}

void GridLocalizer::Clear() {
  path_.clear();
  languages_.clear();
  language_ = 0;
  active_ = false;
}

std::string GridLocalizer::Text(const std::string& id, const std::string& def) const {
  if (!active_ || language_ < 0 || language_ >= static_cast<int>(languages_.size())) return def;
  return forms::TIniFile(path_).ReadString(languages_[static_cast<size_t>(language_)], id, def);
}

// ---- Footer ----------------------------------------------------------------------------------

class GridFooter : public QWidget {
 public:
  explicit GridFooter(TDBGrid* grid) : QWidget(grid), grid_(grid) { setObjectName("Footer"); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);
    p.setPen(palette().color(QPalette::ButtonText));
    auto* header = grid_->horizontalHeader();
    for (const TColumn& c : grid_->Columns()) {
      if (c.Footer == FooterKind::None || grid_->isColumnHidden(c.Index)) continue;
      const QRect cell(header->sectionViewportPosition(c.Index) + 2, 1, header->sectionSize(c.Index) - 4,
                       height() - 2);
      p.drawText(cell, Qt::AlignRight | Qt::AlignVCenter, Q(grid_->FooterText(c.Index)));
    }
  }

 private:
  TDBGrid* grid_;
};

// ---- Model ----------------------------------------------------------------------------------------

TDBGridModel::TDBGridModel(TDBGrid& grid) : QAbstractTableModel(&grid), grid_(grid) {}

int TDBGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(viewToData_.size());
}

int TDBGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(grid_.columns_.size());
}

int TDBGridModel::DataRow(int viewRow) const {
  if (viewRow < 0 || viewRow >= static_cast<int>(viewToData_.size())) return -1;
  const int d = viewToData_[static_cast<size_t>(viewRow)];
  return d < 0 ? -1 : d;
}

int TDBGridModel::ViewRow(int dataRow) const {
  if (dataRow < 0 || dataRow >= static_cast<int>(dataToView_.size())) return -1;
  return dataToView_[static_cast<size_t>(dataRow)];
}

void TDBGridModel::Rebuild() {
  beginResetModel();
  viewToData_.clear();
  dataToView_.clear();
  groupTitles_.clear();
  db::TDataSet* ds = grid_.DataSet();
  if (ds && ds->Active()) {
    DataSetRows rows(*ds);
    const int n = rows.Count();
    db::TField* g = grid_.groupField_.empty() ? nullptr : ds->FindField(grid_.groupField_);
    dataToView_.assign(static_cast<size_t>(n), -1);
    if (!g) {
      for (int r = 0; r < n; ++r) {
        dataToView_[static_cast<size_t>(r)] = r;
        viewToData_.push_back(r);
      }
    } else {
      std::vector<int> order(static_cast<size_t>(n));
      for (int r = 0; r < n; ++r) order[static_cast<size_t>(r)] = r;
      std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return CompareVariants(rows.Value(a, g->Index()), rows.Value(b, g->Index())) < 0;
      });
      const TColumn* gc = grid_.ColumnByField(grid_.groupField_);
      const std::string title = gc ? gc->Title : g->DisplayLabel();
      for (size_t i = 0; i < order.size(); ++i) {
        const db::Variant& key = rows.Value(order[i], g->Index());
        if (i == 0 || CompareVariants(key, rows.Value(order[i - 1], g->Index())) != 0) {
          groupTitles_.push_back(title + " : " + CellText(key, g, gc ? gc->DisplayFormat : ""));
          viewToData_.push_back(-static_cast<int>(groupTitles_.size()));
        }
        dataToView_[static_cast<size_t>(order[i])] = static_cast<int>(viewToData_.size());
        viewToData_.push_back(order[i]);
      }
    }
  }
  endResetModel();
}

void TDBGridModel::RowsChanged(int dataRow) {
  const int v = ViewRow(dataRow);
  if (v < 0) return;
  emit dataChanged(index(v, 0), index(v, columnCount() - 1));
}

QVariant TDBGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int vr = index.row();
  if (vr >= static_cast<int>(viewToData_.size())) return {};
  const int d = viewToData_[static_cast<size_t>(vr)];
  if (d < 0) {  // a group row
    if (role == Qt::DisplayRole && index.column() == 0) return Q(groupTitles_[static_cast<size_t>(-d - 1)]);
    if (role == Qt::FontRole) {
      QFont f = grid_.font();
      f.setBold(true);
      return f;
    }
    if (role == Qt::BackgroundRole) return grid_.palette().alternateBase();
    return {};
  }
  const TColumn& c = grid_.columns_[static_cast<size_t>(index.column())];
  db::TDataSet* ds = grid_.DataSet();
  db::TField* f = grid_.FieldOf(c);
  if (!ds || !f) return {};
  DataSetRows rows(*ds);
  const db::Variant& v = rows.Value(d, f->Index());
  switch (role) {
    case Qt::DisplayRole:
      if (c.CheckBox) return {};
      return Q(CellText(v, f, c.DisplayFormat));
    case Qt::EditRole:
      return Q(v.IsNull() ? std::string() : v.AsString());
    case Qt::CheckStateRole:
      if (!c.CheckBox) return {};
      return forms::SameText(forms::Trim(v.AsString()), c.ValueChecked) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
      if (c.Alignment) return static_cast<int>(*c.Alignment);
      if (c.CheckBox) return static_cast<int>(Qt::AlignCenter);
      return static_cast<int>((IsNumberType(f->DataType()) ? Qt::AlignRight : Qt::AlignLeft) |
                              Qt::AlignVCenter);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::FontRole: {
      if (!grid_.OnCellStyle) return {};
      CellStyle s;
      grid_.OnCellStyle(RowView(*ds, d), c, s);
      if (role == Qt::BackgroundRole && s.Background) return *s.Background;
      if (role == Qt::ForegroundRole && s.Foreground) return *s.Foreground;
      if (role == Qt::FontRole && s.Bold) {
        QFont font = grid_.font();
        font.setBold(true);
        return font;
      }
      return {};
    }
    default:
      return {};
  }
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole) return Q(grid_.columns_[static_cast<size_t>(section)].Title);
  return {};
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  if (DataRow(index.row()) < 0) return Qt::ItemIsEnabled;
  Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const TColumn& c = grid_.columns_[static_cast<size_t>(index.column())];
  db::TField* f = grid_.FieldOf(c);
  const bool editable = !grid_.ReadOnly && !c.ReadOnly && f && !f->ReadOnly;
  if (editable) fl |= c.CheckBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
  return fl;
}

bool TDBGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  struct Busy {
    int& n;
    explicit Busy(int& c) : n(c) { ++n; }
    ~Busy() { --n; }
  } busy(inSetData_);
  const int d = DataRow(index.row());
  if (d < 0 || (role != Qt::EditRole && role != Qt::CheckStateRole)) return false;
  TColumn& c = grid_.columns_[static_cast<size_t>(index.column())];
  db::TDataSet* ds = grid_.DataSet();
  if (!ds || !grid_.FieldOf(c)) return false;
  const bool ok = forms::RunGuarded([&] {
    DataSetRows rows(*ds);
    if (rows.Current() != d) {
      const db::TBookmark bm = rows.Bookmark(d);
      if (bm) ds->GotoBookmark(bm);
    }
    if (!grid_.source_->Edit()) forms::Abort();
    db::TField* f = grid_.FieldOf(c);
    if (role == Qt::CheckStateRole) {
      const bool on = value.toInt() == Qt::Checked;
      f->SetAsString(on ? c.ValueChecked : c.ValueUnchecked);
      ds->Post();  // a check box posts at once
    } else {
      const std::string t = value.toString().toStdString();
      if (t.empty())
        f->Clear();
      else
        f->SetAsString(t);
    }
  });
  if (ok) RowsChanged(d);
  grid_.FollowDataSet();
  return ok;
}

// ---- Grid -----------------------------------------------------------------------------------------

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent), model_(new TDBGridModel(*this)), footer_(new GridFooter(this)) {
  setHorizontalHeader(new BandedHeader(this));
  setModel(model_);
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setTabKeyNavigation(false);
  footer_->hide();
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    if (section < 0 || section >= ColumnCount() || !OnTitleClick) return;
    forms::RunGuarded([&] { OnTitleClick(columns_[static_cast<size_t>(section)]); });
  });
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (following_ || !MultiSelect) return;
    db::TDataSet* ds = DataSet();
    if (!ds) return;
    DataSetRows rows(*ds);
    selected_.clear();
    for (const QModelIndex& i : selectionModel()->selectedRows()) {
      const int d = model_->DataRow(i.row());
      if (d >= 0 && rows.Bookmark(d)) selected_.insert(rows.Bookmark(d));
    }
  });
  auto repaintFooter = [this] { footer_->update(); };
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, repaintFooter);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, repaintFooter);
}

TDBGrid::~TDBGrid() {
  if (source_ && link_) source_->RemoveLink(link_);
}

void TDBGrid::SetDataSource(TDataSource* source) {
  if (source_ && link_) source_->RemoveLink(link_);
  source_ = source;
  link_ = source ? source->AddLink([this](db::TDataEvent e, db::TField*) { Hear(e); }) : 0;
  Hear(db::TDataEvent::DataSetChange);
}

db::TField* TDBGrid::FieldOf(const TColumn& c) const {
  db::TDataSet* ds = DataSet();
  return ds && ds->Active() ? ds->FindField(c.FieldName) : nullptr;
}

TColumn& TDBGrid::AddColumn(const std::string& fieldName, const std::string& title, int width) {
  if (defaultColumns_) {
    columns_.clear();
    defaultColumns_ = false;
  }
  TColumn c;
  c.FieldName = fieldName;
  c.Title = title.empty() ? fieldName : title;
  c.Width = width;
  c.Index = static_cast<int>(columns_.size());
  columns_.push_back(c);
  ColumnsChanged();
  return columns_.back();
}

TColumn* TDBGrid::ColumnByField(const std::string& fieldName) {
  for (TColumn& c : columns_)
    if (forms::SameText(c.FieldName, fieldName)) return &c;
  return nullptr;
}

void TDBGrid::ClearColumns() {
  columns_.clear();
  defaultColumns_ = true;
  DefaultColumns();
  ColumnsChanged();
}

int TDBGrid::AddBand(const std::string& caption) {
  Bands.push_back(caption);
  horizontalHeader()->updateGeometry();
  ColumnsChanged();
  return static_cast<int>(Bands.size()) - 1;
}

void TDBGrid::SetGroupColumn(const std::string& fieldName) {
  groupField_ = fieldName;
  ColumnsChanged();
}

void TDBGrid::DefaultColumns() {
  if (!defaultColumns_) return;
  columns_.clear();
  db::TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return;
  for (int i = 0; i < ds->FieldCount(); ++i) {
    db::TField& f = ds->Fields(i);
    if (!f.Visible) continue;
    TColumn c;
    c.FieldName = f.FieldName();
    c.Title = f.DisplayLabel();
    c.Index = static_cast<int>(columns_.size());
    columns_.push_back(c);
  }
}

void TDBGrid::ApplyWidths() {
  const int charW = fontMetrics().averageCharWidth();
  for (const TColumn& c : columns_) {
    setColumnHidden(c.Index, !c.Visible);
    int w = c.Width;
    if (w <= 0) {
      db::TField* f = FieldOf(c);
      int chars = static_cast<int>(c.Title.size());
      if (f)
        chars = std::max(
            chars, f->DisplayWidth > 0 ? f->DisplayWidth : std::min(f->Size() > 0 ? f->Size() : 10, 30));
      w = std::clamp(chars, 4, 40) * charW + 12;
    }
    if (FitColumnsToContents) w = std::max(w, ContentWidth(c));
    // The title is read whole, in the bold the header gives the current column's title and with
    // room for the sort mark a title click puts beside it.
    if (c.Visible) w = std::max(w, TitleWidth(c));
    setColumnWidth(c.Index, w);
  }
  clearSpans();
  for (int r = 0; r < model_->rowCount(); ++r)
    if (model_->IsGroupRow(r) && model_->columnCount() > 1) setSpan(r, 0, 1, model_->columnCount());
}

int TDBGrid::TitleWidth(const TColumn& c) const {
  if (c.Title.empty()) return 0;
  const QHeaderView* header = horizontalHeader();
  if (header->style() != titleWidthsStyle_ || header->font() != titleWidthsFont_) {
    titleWidths_.clear();
    titleWidthsStyle_ = header->style();
    titleWidthsFont_ = header->font();
  }
  if (const auto known = titleWidths_.find(c.Title); known != titleWidths_.end()) return known->second;
  QStyleOptionHeader opt;
  opt.initFrom(header);
  opt.section = c.Index;
  opt.text = QString::fromStdString(c.Title);
  opt.sortIndicator = QStyleOptionHeader::SortDown;
  QFont bold = header->font();
  bold.setBold(true);
  opt.fontMetrics = QFontMetrics(bold);
  const QSize size = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), header);
  const int width = std::max(size.width(), opt.fontMetrics.horizontalAdvance(opt.text) + 2 * kTitleMargin);
  titleWidths_.emplace(c.Title, width);
  return width;
}

int TDBGrid::ContentWidth(const TColumn& c) const {
  // The rows read, as far as a long list allows (a list is read to be chosen from, not scrolled
  // through by the thousand).
  constexpr int kMaxRows = 2000;
  const QFontMetrics metrics = fontMetrics();
  int widest = horizontalHeader()->fontMetrics().horizontalAdvance(QString::fromStdString(c.Title));
  const int rows = std::min(model_->rowCount(), kMaxRows);
  for (int r = 0; r < rows; ++r)
    widest = std::max(widest, metrics.horizontalAdvance(model_->index(r, c.Index).data().toString()));
  const int limit = std::max(200, window()->width() - 40);
  return std::min(widest + 16, limit);
}

void TDBGrid::ColumnsChanged() {
  for (size_t i = 0; i < columns_.size(); ++i) columns_[i].Index = static_cast<int>(i);
  setSelectionMode(MultiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  setSelectionBehavior(MultiSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
  ++following_;
  model_->Rebuild();
  ApplyWidths();
  --following_;
  horizontalHeader()->setSortIndicatorShown(false);
  for (const TColumn& c : columns_)
    if (c.Sort != TColumn::soNone) {
      horizontalHeader()->setSortIndicatorShown(true);
      horizontalHeader()->setSortIndicator(
          c.Index, c.Sort == TColumn::soAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
      break;
    }
  LayoutFooter();
  SyncSelectionToView();
  FollowDataSet();
}

void TDBGrid::Hear(db::TDataEvent event) {
  switch (event) {
    case db::TDataEvent::Open:
    case db::TDataEvent::Close:
      selected_.clear();
      [[fallthrough]];
    case db::TDataEvent::DataSetChange:
    case db::TDataEvent::StateChange: {
      if (db::TDataSet* ds = DataSet(); ds && ds->Active()) {
        for (auto it = selected_.begin(); it != selected_.end();)
          it = ds->BookmarkValid(*it) ? std::next(it) : selected_.erase(it);
        // A state change that keeps the rows (edit, post of an edit) repaints one row.
        if (event == db::TDataEvent::StateChange && model_->DataRowCount() == DataSetRows(*ds).Count()) {
          model_->RowsChanged(DataSetRows(*ds).Current());
          FollowDataSet();
          break;
        }
      } else {
        selected_.clear();
      }
      if (model_->InSetData()) {
        // Not under the view's feet while it writes a cell: right after.
        if (!rebuildPending_) {
          rebuildPending_ = true;
          QMetaObject::invokeMethod(
              this,
              [this] {
                rebuildPending_ = false;
                DefaultColumns();
                ColumnsChanged();
              },
              Qt::QueuedConnection);
        }
        break;
      }
      DefaultColumns();
      ColumnsChanged();
      break;
    }
    case db::TDataEvent::Scroll:
      FollowDataSet();
      break;
    case db::TDataEvent::FieldChange:
    case db::TDataEvent::RecordChange:
      if (db::TDataSet* ds = DataSet()) model_->RowsChanged(DataSetRows(*ds).Current());
      footer_->update();
      break;
  }
}

void TDBGrid::FollowDataSet() {
  db::TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return;
  const int v = model_->ViewRow(DataSetRows(*ds).Current());
  if (v < 0) return;
  int col = currentIndex().isValid() ? currentIndex().column() : -1;
  if (col < 0 || isColumnHidden(col))
    for (const TColumn& c : columns_)
      if (c.Visible) {
        col = c.Index;
        break;
      }
  if (col < 0) return;
  ++following_;
  if (MultiSelect)
    selectionModel()->setCurrentIndex(model_->index(v, col), QItemSelectionModel::NoUpdate);
  else
    setCurrentIndex(model_->index(v, col));
  scrollTo(model_->index(v, col));
  --following_;
  footer_->update();
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (following_ || !current.isValid() || (previous.isValid() && previous.row() == current.row())) return;
  db::TDataSet* ds = DataSet();
  const int d = model_->DataRow(current.row());
  if (!ds || !ds->Active() || d < 0) return;
  DataSetRows rows(*ds);
  if (rows.Current() == d) return;
  const db::TBookmark bm = rows.Bookmark(d);
  if (bm)
    forms::RunGuarded([&] {
      source_->UpdateRecord();
      ds->GotoBookmark(bm);
    });
  // Refused or not, the grid shows where the dataset is.
  QMetaObject::invokeMethod(
      this, [this] { FollowDataSet(); }, Qt::QueuedConnection);
  FollowDataSet();
}

void TDBGrid::SyncSelectionToView() {
  if (!MultiSelect) return;
  db::TDataSet* ds = DataSet();
  ++following_;
  selectionModel()->clearSelection();
  if (ds && ds->Active()) {
    DataSetRows rows(*ds);
    QItemSelection sel;
    for (int r = 0; r < rows.Count(); ++r)
      if (selected_.count(rows.Bookmark(r))) {
        const int v = model_->ViewRow(r);
        sel.select(model_->index(v, 0), model_->index(v, model_->columnCount() - 1));
      }
    selectionModel()->select(sel, QItemSelectionModel::Select);
  }
  --following_;
}

std::vector<db::TBookmark> TDBGrid::SelectedRows() const {
  std::vector<db::TBookmark> out;
  db::TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return out;
  DataSetRows rows(*ds);
  for (int r = 0; r < rows.Count(); ++r)  // in dataset order
    if (selected_.count(rows.Bookmark(r))) out.push_back(rows.Bookmark(r));
  return out;
}

void TDBGrid::SelectAllRows() {
  db::TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return;
  DataSetRows rows(*ds);
  for (int r = 0; r < rows.Count(); ++r)
    if (rows.Bookmark(r)) selected_.insert(rows.Bookmark(r));
  SyncSelectionToView();
}

void TDBGrid::ClearSelectedRows() {
  selected_.clear();
  SyncSelectionToView();
}

void TDBGrid::SetRowSelected(db::TBookmark bm, bool on) {
  if (on)
    selected_.insert(bm);
  else
    selected_.erase(bm);
  SyncSelectionToView();
}

int TDBGrid::SelectedIndex() const {
  return currentIndex().isValid() ? currentIndex().column() : -1;
}

void TDBGrid::SetSelectedIndex(int column) {
  const int row = currentIndex().isValid() ? currentIndex().row() : 0;
  ++following_;
  selectionModel()->setCurrentIndex(model_->index(row, column), MultiSelect
                                                                    ? QItemSelectionModel::NoUpdate
                                                                    : QItemSelectionModel::ClearAndSelect);
  --following_;
}

void TDBGrid::StepColumn() {
  std::vector<int> visible;
  for (const TColumn& c : columns_)
    if (c.Visible) visible.push_back(c.Index);
  if (visible.empty()) return;
  const int cur = SelectedIndex();
  auto it = std::upper_bound(visible.begin(), visible.end(), cur);
  SetSelectedIndex(it == visible.end() ? visible.front() : *it);
}

void TDBGrid::SetControlReadOnly(bool readOnly) {
  ReadOnly = readOnly;
  ColumnsChanged();
}

std::string TDBGrid::FooterText(int column) const {
  if (column < 0 || column >= ColumnCount()) return std::string();
  const TColumn& c = columns_[static_cast<size_t>(column)];
  db::TDataSet* ds = DataSet();
  db::TField* f = FieldOf(c);
  if (c.Footer == FooterKind::None || !ds || !f) return std::string();
  DataSetRows rows(*ds);
  double total = 0, mn = 0, mx = 0;
  int count = 0;
  for (int r = 0; r < rows.Count(); ++r) {
    const db::Variant& v = rows.Value(r, f->Index());
    if (c.Footer == FooterKind::Count) {
      ++count;
      continue;
    }
    if (v.IsNull()) continue;
    const double x = v.AsFloat();
    mn = count == 0 ? x : std::min(mn, x);
    mx = count == 0 ? x : std::max(mx, x);
    total += x;
    ++count;
  }
  double value = 0;
  switch (c.Footer) {
    case FooterKind::Count:
      value = count;
      break;
    case FooterKind::Sum:
      value = total;
      break;
    case FooterKind::Min:
      value = mn;
      break;
    case FooterKind::Max:
      value = mx;
      break;
    case FooterKind::Average:
      value = count ? total / count : 0;
      break;
    case FooterKind::None:
      break;
  }
  if (!c.FooterFormat.empty()) return forms::FormatFloat(c.FooterFormat, value);
  return forms::FloatToStr(value);
}

void TDBGrid::updateGeometries() {
  QTableView::updateGeometries();  // sets the header margins
  LayoutFooter();
}

void TDBGrid::LayoutFooter() {
  const int h = ShowFooter ? fontMetrics().height() + 8 : 0;
  const QMargins m = viewportMargins();
  if (m.bottom() != h) setViewportMargins(m.left(), m.top(), m.right(), h);
  footer_->setVisible(ShowFooter);
  if (ShowFooter) {
    const QRect vp = viewport()->geometry();
    footer_->setGeometry(vp.left(), vp.bottom() + 1, vp.width(), h);
    footer_->update();
  }
}

void TDBGrid::resizeEvent(QResizeEvent* e) {
  QTableView::resizeEvent(e);
  LayoutFooter();
}

void TDBGrid::paintEvent(QPaintEvent* e) {
  QTableView::paintEvent(e);
  if (model_->rowCount() > 0) return;
  QPainter p(viewport());
  p.setPen(palette().color(QPalette::PlaceholderText));
  p.drawText(viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
             Q(GridLocalizer::Instance().Text("NoDataToDisplay", "<Sem dados para exibir>")));
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* e) {
  QTableView::mouseDoubleClickEvent(e);
  if (OnDblClick) forms::RunGuarded([&] { OnDblClick(); });
}

}  // namespace dbc
