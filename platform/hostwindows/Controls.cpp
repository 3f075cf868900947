#include "hostwindows/Controls.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "db/TField.h"

namespace hw {

void ConfiguraImpressao(mp::TRDprint& job, int linhas, int colunas, mp::TLinhasPorPolegada lpp,
                        mp::TFonteTamanho fonte) {
  job.TamanhoQteLinhas = linhas;
  job.TamanhoQteColunas = colunas;
  job.TamanhoQteLPP = lpp;
  job.FonteTamanhoPadrao = fonte;
  job.FonteEstiloPadrao = 0;
}

// --- TRadioGroup

TRadioGroup::TRadioGroup(const QString& caption, const std::vector<std::string>& items, QWidget* parent)
    : QGroupBox(caption, parent), items_(items), group_(new QButtonGroup(this)) {
  auto* layout = new QVBoxLayout(this);
  for (size_t i = 0; i < items_.size(); ++i) {
    auto* b = new QRadioButton(QString::fromStdString(items_[i]), this);
    group_->addButton(b, static_cast<int>(i));
    layout->addWidget(b);
  }
}

int TRadioGroup::ItemIndex() const {
  return group_->checkedId();
}

void TRadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* b = group_->button(index)) {
    b->setChecked(true);
    return;
  }
  if (QAbstractButton* b = group_->checkedButton()) {
    group_->setExclusive(false);
    b->setChecked(false);
    group_->setExclusive(true);
  }
}

// --- TDateEdit

TDateEdit::TDateEdit(QWidget* parent) : QLineEdit(parent) {
  setPlaceholderText("dd/mm/aaaa");
  setMaxLength(10);
}

forms::TDateTime TDateEdit::Date() const {
  forms::TDateTime d = 0;
  const std::string t = forms::Trim(text().toStdString());
  if (t.empty() || !forms::TryStrToDate(t, d)) return NullDate;
  return d;
}

void TDateEdit::SetDate(forms::TDateTime date) {
  setText(date < 0 ? QString() : QString::fromStdString(forms::FormatDateTime("dd/mm/yyyy", date)));
}

// --- TTimeEdit

TTimeEdit::TTimeEdit(QWidget* parent) : QTimeEdit(parent) {
  setDisplayFormat("HH:mm");
  setTime(QTime(0, 0));
}

forms::TDateTime TTimeEdit::Time() const {
  const QTime t = time();
  return forms::EncodeTime(t.hour(), t.minute(), 0, 0);
}

void TTimeEdit::SetTime(forms::TDateTime value) {
  int h = 0, m = 0, s = 0, ms = 0;
  forms::DecodeTime(value, h, m, s, ms);
  setTime(QTime(h, m));
}

// --- TMemo

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Tab leaves the memo as it leaves every other field of the window: the observation takes no
  // tab typed by accident. A tab that comes in otherwise (pasted) takes one column on the screen,
  // as it does in the memo's lines and on the printed form, where it is a blank.
  setTabChangesFocus(true);
  setTabStopDistance(QFontMetricsF(font()).horizontalAdvance(QChar(' ')));
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // The vertical scroll bar is always there: its width never comes and goes with the length of
  // the text, so the memo shows the same columns for a short observation as for a long one.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SetColunas(kColunasPadrao);
}

void TMemo::SetColunas(int colunas) {
  colunas_ = std::max(1, colunas);
  // The text area beside the scroll bar is as wide as the columns and less than one character
  // more, so the memo wraps its text where Lines() does.
  const QFontMetrics fm(font());
  const int margens = 2 * (frameWidth() + static_cast<int>(document()->documentMargin())) + 4;
  setFixedWidth(fm.horizontalAdvance(QString(colunas_, QChar('M'))) + margens +
                verticalScrollBar()->sizeHint().width());
}

QString TMemo::TextoComposto() const {
  return toPlainText().normalized(QString::NormalizationForm_C);
}

std::string TMemo::Text() const {
  return TextoComposto().replace(QChar('\n'), QLatin1String("\r\n")).toStdString();
}

void TMemo::SetText(const std::string& text) {
  QString t = QString::fromStdString(text);
  t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QChar('\r'), QChar('\n'));
  setPlainText(t);
}

std::vector<std::pair<int, int>> TMemo::LinhasVisiveis(const QString& texto, int colunas) {
  std::vector<std::pair<int, int>> linhas;
  const int n = static_cast<int>(texto.size());
  int inicio = 0;
  while (inicio <= n) {
    int fim = static_cast<int>(texto.indexOf(QChar('\n'), inicio));
    if (fim < 0) fim = n;
    // One paragraph [inicio, fim). A line may end where the text's line-breaking rules allow it
    // (after blanks, after a hyphen, ...), the memo's own rules: it takes the longest such piece
    // whose characters, its trailing blanks left aside, fit the width; a piece with no such place
    // is cut at the width.
    const QString paragrafo = texto.mid(inicio, fim - inicio);
    std::vector<int> quebras;
    QTextBoundaryFinder limites(QTextBoundaryFinder::Line, paragrafo);
    for (qsizetype q = limites.toNextBoundary(); q > 0; q = limites.toNextBoundary())
      quebras.push_back(static_cast<int>(q));
    const int m = static_cast<int>(paragrafo.size());
    auto ocupa = [&paragrafo](int de, int ate) {
      while (ate > de && paragrafo[ate - 1] == QChar(' ')) --ate;
      return ate - de;
    };
    int pos = 0;
    do {
      if (ocupa(pos, m) <= colunas) {
        linhas.emplace_back(inicio + pos, m - pos);
        break;
      }
      int corte = -1;
      for (int q : quebras)
        if (q > pos && ocupa(pos, q) <= colunas) corte = q;
      if (corte < 0) corte = pos + colunas;
      linhas.emplace_back(inicio + pos, corte - pos);
      pos = corte;
    } while (pos < m);
    inicio = fim + 1;
  }
  if (!linhas.empty() && linhas.back().second == 0) linhas.pop_back();
  return linhas;
}

std::vector<std::string> TMemo::Lines() const {
  const QString texto = TextoComposto();
  std::vector<std::string> linhas;
  for (const auto& [inicio, tamanho] : LinhasVisiveis(texto, colunas_))
    linhas.push_back(texto.mid(inicio, tamanho).toStdString());
  return linhas;
}

void TMemo::DeleteLinesFrom(int index) {
  const QString texto = TextoComposto();
  const auto linhas = LinhasVisiveis(texto, colunas_);
  if (index < 0 || index >= static_cast<int>(linhas.size())) return;
  QString resto = texto.left(linhas[static_cast<size_t>(index)].first);
  if (resto.endsWith(QChar('\n'))) resto.chop(1);
  setPlainText(resto);
}

// --- TDBMemo

TDBMemo::TDBMemo(db::TDataSet& dataSet, std::string field, QWidget* parent)
    : QPlainTextEdit(parent), dataSet_(dataSet), field_(std::move(field)) {
  setReadOnly(true);
  listener_ = dataSet_.AddListener([this](db::TDataSet&, db::TDataEvent, db::TField*) { Refresh(); });
}

TDBMemo::~TDBMemo() {
  dataSet_.RemoveListener(listener_);
}

std::string TDBMemo::Text() const {
  if (!dataSet_.Active() || dataSet_.IsEmpty()) return std::string();
  db::TField* f = dataSet_.FindField(field_);
  return f ? QString::fromStdString(f->AsString()).normalized(QString::NormalizationForm_C).toStdString()
           : std::string();
}

void TDBMemo::Refresh() {
  setPlainText(QString::fromStdString(Text()));
}

// --- TDBGridMultiSelect

class TDBGridMultiSelect::Model : public QAbstractTableModel {
 public:
  explicit Model(TDBGridMultiSelect& grid) : QAbstractTableModel(&grid), grid_(grid) {}
  int rowCount(const QModelIndex& parent) const override {
    if (parent.isValid()) return 0;
    const db::TDataSet& ds = grid_.dataSet_;
    return ds.Active() ? ds.RecordCount() : 0;
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(Columns().size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return QVariant();
    const db::TDataSet& ds = grid_.dataSet_;
    db::TField* f = ds.FindField(Columns()[static_cast<size_t>(index.column())].first);
    if (!f) return QVariant();
    return QString::fromStdString(ds.ValueAt(index.row(), f->Index()).AsString());
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole) return QVariant();
    if (orientation == Qt::Vertical) return section + 1;
    return QString::fromStdString(Columns()[static_cast<size_t>(section)].second);
  }
  void Reset() {
    beginResetModel();
    endResetModel();
  }
  std::vector<std::pair<std::string, std::string>> Columns() const {
    if (!grid_.columns_.empty()) return grid_.columns_;
    std::vector<std::pair<std::string, std::string>> all;
    if (grid_.dataSet_.Active())
      for (const auto& n : grid_.dataSet_.FieldNames()) all.emplace_back(n, n);
    return all;
  }

 private:
  TDBGridMultiSelect& grid_;
};

TDBGridMultiSelect::TDBGridMultiSelect(db::TDataSet& dataSet, QWidget* parent)
    : QTableView(parent), dataSet_(dataSet), model_(new Model(*this)) {
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::MultiSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  horizontalHeader()->setStretchLastSection(true);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (syncing_) return;
    selected_.clear();
    for (const QModelIndex& i : selectionModel()->selectedRows())
      if (i.row() < static_cast<int>(rowBookmarks_.size()))
        selected_.insert(rowBookmarks_[static_cast<size_t>(i.row())]);
  });
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (syncing_ || !current.isValid() || !dataSet_.Active()) return;
            if (dataSet_.RecNo() != current.row() + 1) dataSet_.SetRecNo(current.row() + 1);
          });
  listener_ = dataSet_.AddListener([this](db::TDataSet&, db::TDataEvent e, db::TField*) {
    if (e == db::TDataEvent::Open || e == db::TDataEvent::Close || e == db::TDataEvent::DataSetChange)
      Reload();
  });
  Reload();
}

TDBGridMultiSelect::~TDBGridMultiSelect() {
  dataSet_.RemoveListener(listener_);
}

void TDBGridMultiSelect::SetColumns(std::vector<std::pair<std::string, std::string>> columns) {
  columns_ = std::move(columns);
  model_->Reset();
}

void TDBGridMultiSelect::Reload() {
  if (reloading_) return;
  reloading_ = true;
  rowBookmarks_.clear();
  if (dataSet_.Active() && !dataSet_.IsEmpty()) {
    // The bookmark of every row, leaving the dataset on its current record.
    dataSet_.DisableControls();
    const db::TBookmark here = dataSet_.GetBookmark();
    for (dataSet_.First(); !dataSet_.Eof(); dataSet_.Next()) rowBookmarks_.push_back(dataSet_.GetBookmark());
    dataSet_.GotoBookmark(here);
    dataSet_.EnableControls();
  }
  std::set<db::TBookmark> kept;
  for (db::TBookmark b : rowBookmarks_)
    if (selected_.count(b)) kept.insert(b);
  selected_ = std::move(kept);
  model_->Reset();
  SyncSelection();
  reloading_ = false;
}

std::vector<db::TBookmark> TDBGridMultiSelect::SelectedRows() const {
  std::vector<db::TBookmark> rows;
  for (db::TBookmark b : rowBookmarks_)
    if (selected_.count(b)) rows.push_back(b);
  return rows;
}

void TDBGridMultiSelect::SetRowSelected(db::TBookmark bookmark, bool on) {
  if (on)
    selected_.insert(bookmark);
  else
    selected_.erase(bookmark);
  SyncSelection();
}

void TDBGridMultiSelect::SelectAllRows() {
  selected_.insert(rowBookmarks_.begin(), rowBookmarks_.end());
  SyncSelection();
}

void TDBGridMultiSelect::ClearSelectedRows() {
  selected_.clear();
  SyncSelection();
}

void TDBGridMultiSelect::SyncSelection() {
  syncing_ = true;
  QItemSelection sel;
  for (size_t i = 0; i < rowBookmarks_.size(); ++i)
    if (selected_.count(rowBookmarks_[i])) {
      const int r = static_cast<int>(i);
      sel.select(model_->index(r, 0), model_->index(r, std::max(0, model_->columnCount(QModelIndex()) - 1)));
    }
  selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  syncing_ = false;
}

}  // namespace hw
