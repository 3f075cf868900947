#include "reception/C_Recepcao_Produto.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "base/C_Form5.h"
#include "base/Toolbar.h"
#include "reception/U_EtiquetaDevida.h"
#include "reception/U_Recepcao_Comum.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Produto_Codigos.h"

namespace {

QDateEdit* EditorData(QWidget* parent, const char* name) {
  QDateEdit* e = recepcao::EditorDataVazia(parent, QDate(1900, 1, 1));
  e->setObjectName(QString::fromLatin1(name));
  e->setCalendarPopup(true);
  return e;
}

}  // namespace

TCF_Recepcao_Produto::TCF_Recepcao_Produto(QWidget* owner) : TF_EntryGrid5(owner) {
  setObjectName(QStringLiteral("CF_Recepcao_Produto"));
  auto* layout = static_cast<QVBoxLayout*>(this->layout());

  B_Encerra = base::AddToolButton(ToolBar1, "B_Encerra", "En&cerrar", "Encerra a recepção");
  B_Imprime = base::AddToolButton(ToolBar1, "B_Imprime", "&Imprime", "Imprime a recepção");
  // Two buttons print here: the base's listing of the list says so in its caption (and leaves
  // Alt+I to the reception report); its menu entry reads the same.
  B_Print->setText(QStringLiteral("Im&prime Listagem"));
  Imprime1->setText(QStringLiteral("Im&prime Listagem"));
  // The close button's caption follows the row (close, undo, resend): it keeps one width, so no
  // button after it moves when the current row changes.
  base::FixWidthForCaptions(B_Encerra, {"En&cerrar", "Desfaz En&cerrar", recepcao::kLegendaReenvio});
  B_RelDivergencias = base::AddToolButton(ToolBar1, "B_RelDivergencias", "&Relatório Divergência",
                                          "Relatório de divergências");
  Localiza1 = base::AddMenuItem(PopupMenu1, this, "Localiza1", "Localiza", QKeySequence(Qt::Key_F5));
  Encerrar1 = base::AddMenuItem(PopupMenu1, this, "Encerrar1", "Encerrar", QKeySequence());
  Imprime2 = base::AddMenuItem(PopupMenu1, this, "Imprime2", "Imprime", QKeySequence());
  RelDivergencias1 =
      base::AddMenuItem(PopupMenu1, this, "RelDivergencias1", "&Relatório Divergência", QKeySequence());

  PanelFiltros = new QFrame(this);
  PanelFiltros->setObjectName(QStringLiteral("PanelFiltros"));
  auto* filtros = new QHBoxLayout(PanelFiltros);
  auto* esquerda = new QGridLayout;
  esquerda->addWidget(new QLabel(QStringLiteral("Empresa"), PanelFiltros), 0, 0);
  DBLookupComboBox1 = new QComboBox(PanelFiltros);
  DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
  DBLookupComboBox1->setMinimumWidth(320);
  esquerda->addWidget(DBLookupComboBox1, 0, 1, 1, 3);
  cbAbertos = new QCheckBox(QStringLiteral("Abertos"), PanelFiltros);
  cbAbertos->setObjectName(QStringLiteral("cbAbertos"));
  cbAbertos->setChecked(true);
  cbEncerrados = new QCheckBox(QString::fromUtf8("Recepção Encerrada"), PanelFiltros);
  cbEncerrados->setObjectName(QStringLiteral("cbEncerrados"));
  CheckBox2 = new QCheckBox(QStringLiteral("Processo Finalizado"), PanelFiltros);
  CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
  esquerda->addWidget(cbAbertos, 1, 0);
  esquerda->addWidget(cbEncerrados, 1, 1);
  esquerda->addWidget(CheckBox2, 1, 2);
  cbPeriodo = new QCheckBox(QString::fromUtf8("Período"), PanelFiltros);
  cbPeriodo->setObjectName(QStringLiteral("cbPeriodo"));
  cxDateEdit1 = EditorData(PanelFiltros, "cxDateEdit1");
  cxDateEdit2 = EditorData(PanelFiltros, "cxDateEdit2");
  cxDateEdit1->setEnabled(false);
  cxDateEdit2->setEnabled(false);
  esquerda->addWidget(cbPeriodo, 2, 0);
  esquerda->addWidget(cxDateEdit1, 2, 1);
  esquerda->addWidget(cxDateEdit2, 2, 2);
  filtros->addLayout(esquerda);

  rgTipoRecepcao = new QGroupBox(QString::fromUtf8("Tipo Recepção"), PanelFiltros);
  rgTipoRecepcao->setObjectName(QStringLiteral("rgTipoRecepcao"));
  rgTipoRecepcaoItens = new QButtonGroup(rgTipoRecepcao);
  auto* radios = new QGridLayout(rgTipoRecepcao);
  int i = 0;
  for (const std::string& legenda : recepcao::LegendasTipoRecepcao()) {
    auto* b = new QRadioButton(QString::fromStdString(legenda), rgTipoRecepcao);
    rgTipoRecepcaoItens->addButton(b, i);
    rgTipoRecepcaoBotoes.push_back(b);
    radios->addWidget(b, i / 3, i % 3);  // three columns
    ++i;
  }
  rgTipoRecepcaoBotoes.front()->setChecked(true);
  filtros->addWidget(rgTipoRecepcao, 1);
  layout->addWidget(PanelFiltros);

  lblNotificacoesPendentes = new QLabel(this);
  lblNotificacoesPendentes->setObjectName(QStringLiteral("lblNotificacoesPendentes"));
  lblNotificacoesPendentes->setWordWrap(true);
  lblNotificacoesPendentes->setStyleSheet(QStringLiteral("color: rgb(200, 90, 0); font-weight: bold;"));
  // Two lines' height whatever it says: the grid below never moves.
  lblNotificacoesPendentes->setFixedHeight(2 * lblNotificacoesPendentes->fontMetrics().lineSpacing() + 4);
  layout->addWidget(lblNotificacoesPendentes);
  // One line's height whatever it says, kept up to date by itself.
  lblEtiquetasDevidas = new QLabel(this);
  lblEtiquetasDevidas->setObjectName(QStringLiteral("lblEtiquetasDevidas"));
  lblEtiquetasDevidas->setStyleSheet(QStringLiteral("color: rgb(170, 0, 0); font-weight: bold;"));
  lblEtiquetasDevidas->setFixedHeight(lblEtiquetasDevidas->fontMetrics().lineSpacing() + 4);
  layout->addWidget(lblEtiquetasDevidas);
  recepcao::AcompanhaEtiquetasDevidas(*lblEtiquetasDevidas);

  DBGrid1 = new dbc::TDBGrid(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->ReadOnly = true;
  DBGrid1->SetDataSource(&DS_MainTable);
  layout->addWidget(DBGrid1, 1);
  Grid = DBGrid1;
}

int TCF_Recepcao_Produto::TipoRecepcaoItemIndex() const {
  return rgTipoRecepcaoItens->checkedId();
}

void TCF_Recepcao_Produto::SetTipoRecepcaoItemIndex(int index) {
  if (index >= 0 && index < static_cast<int>(rgTipoRecepcaoBotoes.size()))
    rgTipoRecepcaoBotoes[static_cast<size_t>(index)]->click();
}

std::optional<forms::TDateTime> TCF_Recepcao_Produto::DataDe(const QDateEdit* editor) {
  if (editor->date() == editor->minimumDate()) return std::nullopt;
  const QDate d = editor->date();
  return forms::EncodeDate(d.year(), d.month(), d.day());
}

void TCF_Recepcao_Produto::SetData(QDateEdit* editor, std::optional<forms::TDateTime> data) {
  if (!data) {
    editor->setDate(editor->minimumDate());
    return;
  }
  int y = 0, m = 0, d = 0;
  forms::DecodeDate(*data, y, m, d);
  editor->setDate(QDate(y, m, d));
}
