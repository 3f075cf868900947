#include "dbcontrols/DBCtrlGrid.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "dbcontrols/DBControls.h"
#include "dbcontrols/DataSetRows.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"

namespace dbc {

// ---- TDBCtrlGrid ----------------------------------------------------------------------------

TDBCtrlGrid::TDBCtrlGrid(QWidget* parent) : QWidget(parent), panel_(new QWidget(this)) {
  panel_->setObjectName("Panel");
  panel_->setAutoFillBackground(true);
}

TDBCtrlGrid::~TDBCtrlGrid() {
  if (source_ && link_) source_->RemoveLink(link_);
}

void TDBCtrlGrid::SetDataSource(TDataSource* source) {
  if (source_ && link_) source_->RemoveLink(link_);
  source_ = source;
  link_ = source ? source->AddLink([this](db::TDataEvent, db::TField*) { Relayout(); }) : 0;
  Relayout();
}

QSize TDBCtrlGrid::sizeHint() const {
  return QSize(400, RowCount * PanelHeight);
}

void TDBCtrlGrid::Relayout() {
  db::TDataSet* ds = source_ ? source_->DataSet() : nullptr;
  int current = -1;
  if (ds && ds->Active()) current = DataSetRows(*ds).Current();
  if (current >= 0) {
    if (current < top_) top_ = current;
    if (current >= top_ + RowCount) top_ = current - RowCount + 1;
  } else {
    top_ = 0;
  }
  panel_->setVisible(current >= 0);
  panel_->setGeometry(0, (current - top_) * PanelHeight, width(), PanelHeight);
  update();
}

void TDBCtrlGrid::resizeEvent(QResizeEvent*) {
  Relayout();
}

void TDBCtrlGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  db::TDataSet* ds = source_ ? source_->DataSet() : nullptr;
  if (!ds || !ds->Active()) return;
  DataSetRows rows(*ds);
  const int current = rows.Current();
  for (int i = 0; i < RowCount; ++i) {
    const int r = top_ + i;
    if (r >= rows.Count()) break;
    const int y = i * PanelHeight;
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, y + PanelHeight - 1, width(), y + PanelHeight - 1);
    if (r == current) continue;  // the real controls are there
    // The other rows: each bound control's field text at the control's place.
    for (QObject* child : panel_->children()) {
      auto* w = qobject_cast<QWidget*>(child);
      auto* dc = dynamic_cast<DataControl*>(child);
      if (!w || !dc || !w->isVisible() || !dc->Field()) continue;
      const QRect g = w->geometry().translated(0, y);
      p.setPen(palette().color(QPalette::Mid));
      p.drawRect(g.adjusted(0, 0, -1, -1));
      p.setPen(palette().color(QPalette::Text));
      const db::Variant& v = rows.Value(r, dc->Field()->Index());
      p.drawText(g.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft,
                 QString::fromStdString(v.AsString()));
    }
  }
}

void TDBCtrlGrid::mousePressEvent(QMouseEvent* e) {
  db::TDataSet* ds = source_ ? source_->DataSet() : nullptr;
  if (!ds || !ds->Active()) return;
  const int r = top_ + static_cast<int>(e->position().y()) / PanelHeight;
  DataSetRows rows(*ds);
  if (r < 0 || r >= rows.Count() || r == rows.Current()) return;
  const db::TBookmark bm = rows.Bookmark(r);
  if (bm)
    forms::RunGuarded([&] {
      source_->UpdateRecord();
      ds->GotoBookmark(bm);
    });
  Relayout();
}

void TDBCtrlGrid::wheelEvent(QWheelEvent* e) {
  db::TDataSet* ds = source_ ? source_->DataSet() : nullptr;
  if (!ds || !ds->Active()) return;
  const int steps = e->angleDelta().y() > 0 ? -1 : 1;
  forms::RunGuarded([&] { ds->MoveBy(steps); });
}

// ---- TDBNavigator -----------------------------------------------------------------------------

TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent) {
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(1);
  static const struct {
    TNavigateBtn b;
    const char* name;
    const char* text;
    const char* hint;
  } defs[] = {{nbFirst, "nbFirst", "|<", "Primeiro"},  {nbPrior, "nbPrior", "<", "Anterior"},
              {nbNext, "nbNext", ">", "Próximo"},      {nbLast, "nbLast", ">|", "Último"},
              {nbInsert, "nbInsert", "+", "Inserir"},  {nbDelete, "nbDelete", "-", "Excluir"},
              {nbEdit, "nbEdit", "^", "Alterar"},      {nbPost, "nbPost", "\u2713", "Gravar"},
              {nbCancel, "nbCancel", "x", "Cancelar"}, {nbRefresh, "nbRefresh", "\u21bb", "Atualizar"}};
  for (const auto& d : defs) {
    auto* b = new QToolButton(this);
    b->setObjectName(d.name);
    b->setText(QString::fromUtf8(d.text));
    b->setToolTip(QString::fromUtf8(d.hint));
    b->setFocusPolicy(Qt::NoFocus);
    lay->addWidget(b);
    buttons_[d.b] = b;
    const TNavigateBtn which = d.b;
    forms::Connect(b, &QToolButton::clicked, this, [this, which] { BtnClick(which); });
  }
  UpdateButtons();
}

TDBNavigator::~TDBNavigator() {
  if (source_ && link_) source_->RemoveLink(link_);
}

void TDBNavigator::SetDataSource(TDataSource* source) {
  if (source_ && link_) source_->RemoveLink(link_);
  source_ = source;
  link_ = source ? source->AddLink([this](db::TDataEvent, db::TField*) { UpdateButtons(); }) : 0;
  UpdateButtons();
}

void TDBNavigator::SetVisibleButtons(std::initializer_list<TNavigateBtn> visible) {
  for (auto& [b, button] : buttons_)
    button->setVisible(std::find(visible.begin(), visible.end(), b) != visible.end());
}

void TDBNavigator::UpdateButtons() {
  db::TDataSet* ds = source_ ? source_->DataSet() : nullptr;
  const bool active = ds && ds->Active();
  const bool editing =
      active && (ds->State() == db::TDataSetState::dsEdit || ds->State() == db::TDataSetState::dsInsert);
  const bool empty = !active || ds->IsEmpty();
  buttons_[nbFirst]->setEnabled(active && !editing && !ds->Bof());
  buttons_[nbPrior]->setEnabled(active && !editing && !ds->Bof());
  buttons_[nbNext]->setEnabled(active && !editing && !ds->Eof());
  buttons_[nbLast]->setEnabled(active && !editing && !ds->Eof());
  buttons_[nbInsert]->setEnabled(active);
  buttons_[nbDelete]->setEnabled(active && !empty);
  buttons_[nbEdit]->setEnabled(active && !editing && !empty);
  buttons_[nbPost]->setEnabled(editing);
  buttons_[nbCancel]->setEnabled(editing);
  buttons_[nbRefresh]->setEnabled(active && !editing);
}

void TDBNavigator::BtnClick(TNavigateBtn b) {
  db::TDataSet* ds = source_ ? source_->DataSet() : nullptr;
  if (!ds || !ds->Active()) return;
  // Controls write their pending text before the record is left or posted.
  if (b != nbCancel && b != nbDelete) source_->UpdateRecord();
  switch (b) {
    case nbFirst:
      ds->First();
      break;
    case nbPrior:
      ds->Prior();
      break;
    case nbNext:
      ds->Next();
      break;
    case nbLast:
      ds->Last();
      break;
    case nbInsert:
      ds->Insert();
      break;
    case nbDelete:
      if (ds->IsEmpty()) break;
      if (ConfirmDelete &&
          forms::MessageDlg("Excluir registro?", forms::mtConfirmation, forms::mbOKCancel) != forms::mrOk)
        break;
      ds->Delete();
      break;
    case nbEdit:
      ds->Edit();
      break;
    case nbPost:
      ds->Post();
      break;
    case nbCancel:
      ds->Cancel();
      break;
    case nbRefresh:
      ds->Close();
      ds->Open();
      break;
  }
  UpdateButtons();
}

}  // namespace dbc
