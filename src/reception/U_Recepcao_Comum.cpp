/*
 * Builds small widgets for the reception windows and changes how existing ones size, paint or take
 * the keyboard. The builders pass the caller's dono to Qt as parent, so a widget is freed with it.
 * Two behaviours live in event filters parented to the widget they watch: the grid's shares out
 * the column widths again on resize, the label's takes over painting and the tool tip.
 * RolaConteudo relies on the minimum size PainelNatural reports to choose between scrolling and
 * squeezing. The other helpers look at the open windows, reopen a list on its row or play a sound.
 */
#include "reception/U_Recepcao_Comum.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>
#include <QVBoxLayout>

#include "forms/Sound.h"

namespace recepcao {

namespace {

class TEditorDataVazia : public QDateEdit {
 public:
  using QDateEdit::QDateEdit;

 protected:
  // The date and section are prepared before the base class sees the key, so the base class then
  // enters that same digit as the first one of the day.
  void keyPressEvent(QKeyEvent* e) override {
    const QString t = e->text();
    const bool digito = t.size() == 1 && t[0].isDigit() && !(e->modifiers() & Qt::ControlModifier);
    // hasSelectedText is needed besides the comparison: with an empty text, an empty selection
    // would compare equal too.
    const bool tudo = lineEdit()->hasSelectedText() && lineEdit()->selectedText() == lineEdit()->text();
    if (digito && (date() == minimumDate() || tudo)) {
      // At the minimum date the editor shows its blank text instead of sections. A real date has
      // to be there before the day can be selected, so this comes first.
      if (date() == minimumDate()) setDate(QDate::currentDate());
      setSelectedSection(QDateTimeEdit::DaySection);
    }
    QDateEdit::keyPressEvent(e);
  }
};

}  // namespace

QDateEdit* EditorDataVazia(QWidget* dono, const QDate& vazia) {
  auto* e = new TEditorDataVazia(dono);
  e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  e->setMinimumDate(vazia);
  // A single space and not an empty text, because Qt takes an empty one as no special text and
  // would show the minimum date itself.
  e->setSpecialValueText(QStringLiteral(" "));
  e->setDate(vazia);
  return e;
}

QToolButton* Botao(QWidget* dono, const char* nome, const char* texto) {
  auto* b = new QToolButton(dono);
  b->setObjectName(QString::fromUtf8(nome));
  b->setText(QString::fromUtf8(texto));
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

QFrame* Painel(QWidget* dono, const char* nome) {
  auto* f = new QFrame(dono);
  f->setObjectName(QString::fromUtf8(nome));
  return f;
}

QLabel* Legenda(QWidget* dono, const char* texto) {
  return new QLabel(QString::fromUtf8(texto), dono);
}

dbc::TDBEdit* EditCampo(QWidget* dono, const char* nome, dbc::TDataSource* ds, const char* campo) {
  auto* e = new dbc::TDBEdit(dono);
  e->setObjectName(QString::fromUtf8(nome));
  e->SetDataSource(ds);
  e->SetDataField(campo);
  return e;
}

dbc::TDBText* TextoCampo(QWidget* dono, const char* nome, dbc::TDataSource* ds, const char* campo) {
  auto* t = new dbc::TDBText(dono);
  t->setObjectName(QString::fromUtf8(nome));
  t->SetDataSource(ds);
  t->SetDataField(campo);
  return t;
}

// The frame belongs to the panel, so the pointer handed back in frame is valid as long as the
// panel lives.
QFrame* PainelPaletizar(QWidget* dono, TF_FramePaletizar*& frame) {
  QFrame* painel = Painel(dono, "pnlPaletizar");
  painel->setMinimumWidth(260);
  auto* v = new QVBoxLayout(painel);
  v->setContentsMargins(0, 0, 0, 0);
  frame = new TF_FramePaletizar(painel);
  frame->setObjectName(QStringLiteral("F_FramePaletizar1"));
  v->addWidget(frame);
  return painel;
}

namespace {

// The content of a scroll area never grows shorter than its layout asks for (the area scrolls
// instead of squeezing group boxes); across, it takes the window's width down to its minimum.
class PainelNatural : public QWidget {
 public:
  explicit PainelNatural(bool gradesEncolhem) : gradesEncolhem_(gradesEncolhem) {}
  // QScrollArea never makes a resizable content smaller than this. With a minimum of 300 x 200, a
  // preferred height of 900 and a view 600 high, the default answer is 300 x 900 and the area
  // scrolls; with gradesEncolhem it is 300 x 200 and the content is squeezed to 600.
  QSize minimumSizeHint() const override {
    const QSize minimo = QWidget::minimumSizeHint();
    return gradesEncolhem_ ? minimo : QSize(minimo.width(), sizeHint().height());
  }

 private:
  bool gradesEncolhem_;
};

}  // namespace

QScrollArea* RolaConteudo(QWidget* janela, QVBoxLayout* cliente, QLayout* conteudo, bool gradesEncolhem) {
  // A widget accepts only a layout that has no other owner, so the layout is detached from cliente
  // first. setLayout below then also moves the widgets it manages into the panel.
  cliente->removeItem(conteudo);
  conteudo->setParent(nullptr);
  auto* painel = new PainelNatural(gradesEncolhem);
  painel->setObjectName(QStringLiteral("pnlConteudo"));
  painel->setLayout(conteudo);
  auto* area = new QScrollArea(janela);
  area->setObjectName(QStringLiteral("sbConteudo"));
  // A click on a control that takes no focus (a confirm button) leaves the focus where it was,
  // in the weight field: the area itself takes none.
  area->setFocusPolicy(Qt::NoFocus);
  area->setFrameShape(QFrame::NoFrame);
  // Without this the panel would keep its own size and not follow the width of the window.
  area->setWidgetResizable(true);
  area->setWidget(painel);
  cliente->addWidget(area, 1);
  return area;
}

// campo is used only once daJanela is true. A field can be its window's focused control and still
// lack the focus, as when another program is active; then the modal window decides. It counts as
// no obstacle when it is the field's own window.
bool CampoComFoco(const QWidget* campo, bool daJanela) {
  if (!daJanela) return false;
  if (campo->hasFocus()) return true;
  const QWidget* modal = QApplication::activeModalWidget();
  return modal == nullptr || modal == campo->window();
}

void ReabreNaMesmaRecepcao(db::TDataSet& lista, const char* chave) {
  if (!lista.Active()) return;
  // The key is read before Close, while the current row still exists. An empty list gives Null,
  // and then no row is searched for after the reopening.
  const db::Variant recepcao = lista.IsEmpty() ? db::Variant() : lista.FieldByName(chave).Value();
  lista.Close();
  lista.Open();
  if (!recepcao.IsNull()) lista.Locate(chave, recepcao);
}

bool FechaAvisoSemTeclado() {
  QWidget* aviso = nullptr;
  // Modal windows and those that accept focus are passed over. One notice is closed for each call,
  // so two open notices take two calls.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowModality() == Qt::NonModal &&
        w->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
      aviso = w;
  if (!aviso) return false;
  aviso->close();
  return true;
}

namespace {

// Gives the elastic column of a grid the rest of its width as the grid is resized, never less than
// it had at the start.
class ColunaElastica : public QObject {
 public:
  ColunaElastica(dbc::TDBGrid& grade, std::string campo)
      : QObject(&grade), grade_(grade), campo_(std::move(campo)) {
    // FixaColunas finds the filter by this name. Without it, each call would add another filter to
    // the same grid.
    setObjectName(QStringLiteral("ColunaElastica"));
    grade.installEventFilter(this);
  }
  // The elastic column's width at the start: what its rows read then need.
  void Inicio() {
    const dbc::TColumn* elastica = grade_.ColumnByField(campo_);
    inicio_ = elastica ? grade_.columnWidth(elastica->Index) : 0;
  }
  void Ajusta() {
    dbc::TColumn* elastica = grade_.ColumnByField(campo_);
    if (!elastica) return;
    int outras = grade_.verticalHeader()->isVisible() ? grade_.verticalHeader()->width() : 0;
    for (const dbc::TColumn& c : grade_.Columns())
      if (&c != elastica && c.Visible) outras += grade_.columnWidth(c.Index);
    // Room for the vertical scroll bar, whether it shows yet or not.
    const int barra = grade_.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &grade_);
    // A visible scroll bar has already narrowed the viewport, so its width is taken off only while
    // it is hidden.
    const int area = grade_.viewport()->width() + (grade_.verticalScrollBar()->isVisible() ? 0 : -barra);
    // With area 783 and outras 500 the column gets 283. If it started at 300 it stays at 300, and
    // the columns together are then wider than the area.
    elastica->Width = std::max(area - outras, inicio_);
    grade_.setColumnWidth(elastica->Index, elastica->Width);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == &grade_ && e->type() == QEvent::Resize) Ajusta();
    // False lets the grid go on to handle its own resize.
    return false;
  }

 private:
  dbc::TDBGrid& grade_;
  std::string campo_;
  int inicio_ = 0;
};

}  // namespace

void FixaColunas(dbc::TDBGrid& grade, const char* elastica) {
  // The widths the rows read now give (a window shown again starts over), then kept.
  for (int i = 0; i < grade.ColumnCount(); ++i) grade.Column(i).Width = 0;
  // Fitting is on just for this one measurement. Left on, rows that arrive later could change the
  // widths again.
  grade.FitColumnsToContents = true;
  grade.ColumnsChanged();
  grade.FitColumnsToContents = false;
  for (int i = 0; i < grade.ColumnCount(); ++i) {
    dbc::TColumn& c = grade.Column(i);
    // Copies the measured width into the column, where 0 had been set to have it measured. The
    // elastic column is left out because Ajusta sets it.
    if (c.FieldName != elastica && c.Visible) c.Width = grade.columnWidth(c.Index);
  }
  // The class has no Q_OBJECT, so the filter is looked up as a plain QObject and then cast. A
  // filter found here keeps the column name it was created with, so later calls for a grid should
  // name the same elastic column.
  auto* ajuste = dynamic_cast<ColunaElastica*>(
      grade.findChild<QObject*>(QStringLiteral("ColunaElastica"), Qt::FindDirectChildrenOnly));
  if (!ajuste) ajuste = new ColunaElastica(grade, elastica);
  // Inicio must run before Ajusta, which uses the starting width as its lower limit and then
  // overwrites the column's width.
  ajuste->Inicio();
  ajuste->Ajusta();
}

void ReservaLugar(QWidget* painel) {
  QSizePolicy p = painel->sizePolicy();
  p.setRetainSizeWhenHidden(true);
  painel->setSizePolicy(p);
}

void LarguraPara(QLineEdit* edit, const char* maisLongo) {
  QStyleOptionFrame opcao;
  opcao.initFrom(edit);
  opcao.rect = edit->rect();
  opcao.lineWidth =
      edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opcao, edit) : 0;
  const QSize texto(edit->fontMetrics().horizontalAdvance(QString::fromUtf8(maisLongo)) + 12,
                    edit->fontMetrics().height());
  // The style adds the frame and margins it draws around the text. The font is measured now, so a
  // font set later does not widen the edit.
  edit->setMinimumWidth(edit->style()->sizeFromContents(QStyle::CT_LineEdit, &opcao, texto, edit).width());
}

namespace {

// Draws its label's text elided to the label's width; the tool tip shows a cut text whole.
class Elisao : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Handling Paint here replaces QLabel's own drawing completely, so a frame or pixmap on the
  // label would not appear. The cast needs the filter to be installed on labels only, as
  // TextoElidido does. A tool tip set on the label itself takes precedence over the cut text.
  bool eventFilter(QObject* objeto, QEvent* e) override {
    auto* rotulo = static_cast<QLabel*>(objeto);
    const QRect area = rotulo->contentsRect();
    const bool cortado = rotulo->fontMetrics().horizontalAdvance(rotulo->text()) > area.width();
    if (e->type() == QEvent::Paint) {
      QPainter p(rotulo);
      const QString texto = rotulo->fontMetrics().elidedText(rotulo->text(), Qt::ElideRight, area.width());
      rotulo->style()->drawItemText(&p, area, static_cast<int>(rotulo->alignment()), rotulo->palette(),
                                    rotulo->isEnabled(), texto, rotulo->foregroundRole());
      return true;
    }
    if (e->type() == QEvent::ToolTip && cortado && rotulo->toolTip().isEmpty()) {
      QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), rotulo->text(), rotulo);
      return true;
    }
    return false;
  }
};

}  // namespace

void TextoElidido(QLabel* rotulo) {
  QSizePolicy p = rotulo->sizePolicy();
  p.setHorizontalPolicy(QSizePolicy::Ignored);
  rotulo->setSizePolicy(p);
  // Eliding works on one line, so wrapping must be off.
  rotulo->setWordWrap(false);
  rotulo->setProperty("textoElidido", true);
  rotulo->installEventFilter(new Elisao(rotulo));
}

TMostradorPeso::TMostradorPeso(QWidget* dono, int pontos) : QLabel(dono) {
  QFont f = font();
  f.setPointSize(pontos);
  f.setBold(true);
  setFont(f);
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  const QFontMetrics m(f);
  // The box is measured once, from the font just set. A larger font set later would not enlarge
  // it.
  setFixedSize(m.horizontalAdvance(QStringLiteral("-9.999,999")) + 2 * m.averageCharWidth(), m.height() + 4);
}

// Goes down one point at a time from the label's own font, which stays unchanged, so a shorter
// text later returns to full size. It stops at 6 points even if the text is still too wide. A font
// sized in pixels reports a point size of -1 and is returned as it is.
QFont TMostradorPeso::FonteDoTexto() const {
  QFont f = font();
  const int largura = contentsRect().width();
  while (f.pointSize() > 6 && QFontMetrics(f).horizontalAdvance(text()) > largura)
    f.setPointSize(f.pointSize() - 1);
  return f;
}

void TMostradorPeso::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(FonteDoTexto());
  style()->drawItemText(&p, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(), text(),
                        foregroundRole());
}

void TocaSom(bool arquivoEncontrado, const std::string& arquivo) {
  // Takes in exceptions of any type, from the beep as well, so the caller's work goes on without
  // the sound.
  try {
    if (arquivoEncontrado)
      forms::PlaySound(arquivo);
    else
      forms::Beep();
  } catch (...) {
  }
}

}  // namespace recepcao
