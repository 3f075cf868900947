/*
 * Asks for the data printed on a supplier's label: product, dates, weights, quantity and tare. The
 * caller chooses with habilitaEdts which fields are open, shows the window and reads Confirmado,
 * which becomes true only when B_OkClick has passed every check. Function keys go through the same
 * buttons as the mouse, so a closed field is out of reach by either way. Product codes typed,
 * picked or set beforehand all pass through edtProdutoExit, which shows the description. A failed
 * check shows its message, focuses the field and aborts, which leaves the window open.
 */
#include "reception/U_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor.h"

#include <QGridLayout>

#include "base/C_PesquisaGlobal5.h"
#include "base/U_VESKA.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"
#include "forms/core/Exception.h"
#include "reception/U_Recepcao_Comum.h"

TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor* F_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor = nullptr;

namespace {

// The colour of an enabled field (light yellow, 8454143 as a BGR value) and of a disabled one.
const char* const kCorHabilitado = "background: #ffff80;";
const char* const kCorDesabilitado = "background: palette(button);";
// Day zero of the TDateTime calendar, used as the mark for no date. Data turns it into 0 and
// SetData turns 0 back into it, so the two must agree on this day.
const QDate kDataVazia(1899, 12, 30);

// The focus is moved before the abort, because nothing after it runs. Since it does not return,
// callers need no else branch: the first failed check ends them.
[[noreturn]] void Aviso(const std::string& texto, QWidget* foco) {
  forms::MessageDlg(texto, forms::mtWarning, {forms::mbOK});
  if (forms::CanFocus(foco)) foco->setFocus();
  forms::Abort();
}

// Selects the whole content of line and date edits, so that typing or scanning replaces the old
// value. A disabled field is left alone.
void Foca(QWidget* w) {
  if (!forms::CanFocus(w)) return;
  w->setFocus();
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
  if (auto* d = qobject_cast<QDateEdit*>(w)) d->selectAll();
}

}  // namespace

// Builds the whole window in code. The widgets are children of the window or of its toolbar, so Qt
// deletes them together with it.
TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor::TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor(
    QWidget* owner, double codigoEntidade)
    : TF_Single_Form5(owner), codigoEntidade_(codigoEntidade) {
  setObjectName(QStringLiteral("F_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor"));
  SetCaption("Etiqueta do Fornecedor");
  // OK at the toolbar's left edge, Cancel right after it.
  B_Ok = new QToolButton(ToolBar1);
  B_Ok->setObjectName(QStringLiteral("B_Ok"));
  B_Ok->setText(QStringLiteral("&Ok-F9"));
  B_Ok->setToolTip(QStringLiteral("Confirmar Leitura"));
  B_Ok->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The buttons take no focus, so a click on OK or Cancel does not pull it out of the product
  // edit. That is why B_OkClick looks the product up again itself.
  B_Ok->setFocusPolicy(Qt::NoFocus);
  QAction* sair = nullptr;
  // insertWidget needs the action that carries the Cancel button, not the button itself. OK goes
  // in front of that action; had none been found, Qt would append it at the end.
  for (QAction* a : ToolBar1->actions())
    if (ToolBar1->widgetForAction(a) == B_Sair) sair = a;
  ToolBar1->insertWidget(sair, B_Ok);
  B_Sair->setText(QStringLiteral("&Cancelar-F10"));
  B_Sair->setToolTip(QStringLiteral("Cancelar"));
  auto* grade = new QGridLayout;
  QFont grande = font();
  grande.setPointSize(16);
  int linha = 0;
  // Adds one row of label, edit and key button, and stores the new button in the member passed by
  // reference. It advances linha itself: the product takes row 0, its description is placed by
  // hand in row 1, and the production date lands in row 2.
  auto campo = [&](const char* rotulo, QWidget* edit, const char* nomeEdit, QToolButton*& botao,
                   const char* nomeBotao, const char* tecla) {
    auto* l = new QLabel(QString::fromUtf8(rotulo), this);
    l->setFont(grande);
    edit->setObjectName(QString::fromUtf8(nomeEdit));
    edit->setFont(grande);
    edit->setStyleSheet(QString::fromUtf8(kCorHabilitado));
    botao = new QToolButton(this);
    botao->setObjectName(QString::fromUtf8(nomeBotao));
    botao->setText(QString::fromUtf8(tecla));
    botao->setFocusPolicy(Qt::NoFocus);
    grade->addWidget(l, linha, 0);
    grade->addWidget(edit, linha, 1);
    grade->addWidget(botao, linha, 2);
    ++linha;
  };
  auto data = [this] { return recepcao::EditorDataVazia(this, kDataVazia); };
  auto numero = [this](uint8_t decimais) {
    auto* n = new TNumEdit(this);
    n->SetDecimals(decimais);
    return n;
  };
  edtProduto = new QLineEdit(this);
  campo("Produto", edtProduto, "edtProduto", B_Produto, "B_Produto", "F2");
  lblProduto = new QLabel(this);
  lblProduto->setObjectName(QStringLiteral("lblProduto"));
  lblProduto->setFont(grande);
  grade->addWidget(lblProduto, linha++, 1, 1, 2);
  edtDataProducao = data();
  campo("Data Produção", edtDataProducao, "edtDataProducao", B_DataProducao, "B_DataProducao", "F3");
  edtDataValidade = data();
  campo("Data Validade", edtDataValidade, "edtDataValidade", B_DataValidade, "B_DataValidade", "F4");
  edtPesoLiquido = numero(3);
  campo("Peso Líquido", edtPesoLiquido, "edtPesoLiquido", B_PesoLiquido, "B_PesoLiquido", "F5");
  edtPesoBruto = numero(3);
  campo("Peso Bruto", edtPesoBruto, "edtPesoBruto", B_PesoBruto, "B_PesoBruto", "F6");
  edtQuantidade = numero(0);
  campo("Quantidade", edtQuantidade, "edtQuantidade", B_Quantidade, "B_Quantidade", "F7");
  edtTaraTotal = numero(3);
  campo("Tara Total", edtTaraTotal, "edtTaraTotal", B_TaraTotal, "B_TaraTotal", "F8");
  ClientLayout->addLayout(grade);
  ClientLayout->addStretch(1);

  // Removes the connections the base class made from this button to the window, so that Cancel
  // runs only the handler connected next. It must come before that connection, or it would remove
  // it as well.
  B_Sair->disconnect(this);
  forms::Connect(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(); });
  forms::Connect(B_Ok, &QToolButton::clicked, this, [this] { B_OkClick(); });
  forms::Connect(B_Produto, &QToolButton::clicked, this, [this] { B_ProdutoClick(); });
  forms::Connect(B_DataProducao, &QToolButton::clicked, this, [this] { B_DataProducaoClick(); });
  forms::Connect(B_DataValidade, &QToolButton::clicked, this, [this] { B_DataValidadeClick(); });
  forms::Connect(B_PesoLiquido, &QToolButton::clicked, this, [this] { B_PesoLiquidoClick(); });
  forms::Connect(B_PesoBruto, &QToolButton::clicked, this, [this] { B_PesoBrutoClick(); });
  forms::Connect(B_Quantidade, &QToolButton::clicked, this, [this] { B_QuantidadeClick(); });
  forms::Connect(B_TaraTotal, &QToolButton::clicked, this, [this] { B_TaraTotalClick(); });
  forms::Events(edtProduto).OnExit = [this] { edtProdutoExit(); };
  OnShow = [this] { FormShow(); };
  OnKeyDown = [this](int& k, Qt::KeyboardModifiers s) { FormKeyDown(k, s); };
}

// Gives 0 for an invalid date and for the empty mark or anything earlier, so callers can test for
// a missing date with <= 0.
forms::TDateTime TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor::Data(const QDateEdit* edit) {
  const QDate d = edit->date();
  if (!d.isValid() || d <= kDataVazia) return 0;
  return forms::EncodeDate(d.year(), d.month(), d.day());
}

// Inverse of Data: 0 or less shows the field as empty, any other value is shown by its calendar
// day, without the time.
void TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor::SetData(QDateEdit* edit, forms::TDateTime data) {
  if (data <= 0) {
    edit->setDate(kDataVazia);
    return;
  }
  int a = 0, m = 0, d = 0;
  forms::DecodeDate(data, a, m, d);
  edit->setDate(QDate(a, m, d));
}

// A false flag closes the edit together with its button, which also silences its function key in
// FormKeyDown and drops its check in B_OkClick.
void TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor::habilitaEdts(bool pEdtProduto, bool pEdtDataProducao,
                                                                   bool pEdtDataValidade,
                                                                   bool pEdtPesoLiquido, bool pEdtPesoBruto,
                                                                   bool pEdtQuantidade, bool pEdtTara) {
  const std::pair<QWidget*, QToolButton*> campos[] = {
      {edtProduto, B_Produto},         {edtDataProducao, B_DataProducao}, {edtDataValidade, B_DataValidade},
      {edtPesoLiquido, B_PesoLiquido}, {edtPesoBruto, B_PesoBruto},       {edtQuantidade, B_Quantidade},
      {edtTaraTotal, B_TaraTotal}};
  // Paired with campos by position alone; a new field must be added at the same place in both
  // arrays.
  const bool flags[] = {pEdtProduto,   pEdtDataProducao, pEdtDataValidade, pEdtPesoLiquido,
                        pEdtPesoBruto, pEdtQuantidade,   pEdtTara};
  for (size_t i = 0; i < std::size(flags); ++i) {
    campos[i].first->setEnabled(flags[i]);
    campos[i].second->setEnabled(flags[i]);
    campos[i].first->setStyleSheet(QString::fromUtf8(flags[i] ? kCorHabilitado : kCorDesabilitado));
  }
}

void TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor::FormShow() {
  TF_Single_Form5::FormShow();
  // Reset at each showing, so a confirmation from an earlier use cannot pass for a new one. The
  // call below then shows the description of a product code that was set before the window opened.
  Confirmado = false;
  edtProdutoExit();
}

void TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor::FormKeyDown(int& Key, Qt::KeyboardModifiers) {
  QToolButton* botao = nullptr;
  switch (Key) {
    case Qt::Key_F2:
      botao = B_Produto;
      break;
    case Qt::Key_F3:
      botao = B_DataProducao;
      break;
    case Qt::Key_F4:
      botao = B_DataValidade;
      break;
    case Qt::Key_F5:
      botao = B_PesoLiquido;
      break;
    case Qt::Key_F6:
      botao = B_PesoBruto;
      break;
    case Qt::Key_F7:
      botao = B_Quantidade;
      break;
    case Qt::Key_F8:
      botao = B_TaraTotal;
      break;
    case Qt::Key_F9:
      botao = B_Ok;
      break;
    case Qt::Key_F10:
      botao = B_Sair;
      break;
    default:
      return;
  }
  // A closed field's key is left unhandled, with Key unchanged. Otherwise Key is set to 0 to mark
  // it as consumed before the click runs, since the click may close the window or abort.
  if (!botao->isEnabled()) return;
  Key = 0;
  botao->click();
}

void TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor::edtProdutoExit() {
  const std::string codigo = forms::Trim(edtProduto->text().toStdString());
  // An empty code is no error on leaving the field; B_OkClick is what demands one, and only while
  // the field is open.
  if (codigo.empty()) {
    lblProduto->clear();
    return;
  }
  const db::Variant descricao =
      BuscaCampo("VESKA_VEN.PRODUTO", "DESCRICAO", "CODIGO_PRODUTO", "", db::Variant(codigo));
  if (descricao.IsNull() || descricao.AsString().empty()) Aviso("Produto Inválido!", edtProduto);
  lblProduto->setText(QString::fromStdString(descricao.AsString()));
}

void TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor::B_ProdutoClick() {
  Foca(edtProduto);
  // The condition on the entity code drops the rows that the outer joins would keep with nulls, so
  // the list holds only products whose material is registered for this supplier.
  const std::string sql =
      "SELECT P.CODIGO_PRODUTO \"Código\", P.DESCRICAO \"Descrição\", MF.CODIGO_MATERIAL_FORNECEDOR "
      "\"Material "
      "Fornecedor\" FROM VESKA_VEN.PRODUTO P, VESKA_MAT.MATERIAL M, VESKA_MAT.V_MATERIAL_FORNECEDOR MF, "
      "VESKA_VEN.ENTIDADE E WHERE M.CODIGO_MATERIAL = P.CODIGO_MATERIAL "
      "AND MF.CODIGO_MATERIAL(+) = M.CODIGO_MATERIAL AND E.ID_ENTIDADE(+) = MF.ID_ENTIDADE "
      "AND E.CODIGO_ENTIDADE = " +
      forms::FloatToStr(codigoEntidade_);
  const db::Variant v = F_PesquisaGlobal5->Open(sql, 1, 2, 3, pgWordSearch, "");
  if (v.IsNull() || v.AsString().empty()) return;
  edtProduto->setText(QString::fromStdString(v.AsString()));
  edtProdutoExit();
}

// This and the next five handlers only bring the focus to their field with its content ready to be
// replaced.
void TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor::B_DataProducaoClick() {
  Foca(edtDataProducao);
}
void TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor::B_DataValidadeClick() {
  Foca(edtDataValidade);
}
void TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor::B_PesoLiquidoClick() {
  Foca(edtPesoLiquido);
}
void TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor::B_PesoBrutoClick() {
  Foca(edtPesoBruto);
}
void TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor::B_QuantidadeClick() {
  Foca(edtQuantidade);
}
void TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor::B_TaraTotalClick() {
  Foca(edtTaraTotal);
}

// Checks the open fields in screen order and stops at the first one that fails. Closed fields are
// skipped, and the expiry date is not demanded even when open.
void TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor::B_OkClick() {
  const std::string produto = forms::Trim(edtProduto->text().toStdString());
  if (edtProduto->isEnabled() && produto.empty()) Aviso("É Necessário Informar o Produto!", edtProduto);
  if (edtDataProducao->isEnabled() && Data(edtDataProducao) <= 0)
    Aviso("É Necessário Informar a Data de Produção!", edtDataProducao);
  if (edtPesoLiquido->isEnabled() && edtPesoLiquido->Value() <= 0)
    Aviso("É Necessário Informar o Peso Liquido!", edtPesoLiquido);
  if (edtPesoBruto->isEnabled() && edtPesoBruto->Value() <= 0)
    Aviso("É Necessário Informar o Peso Bruto!", edtPesoBruto);
  if (edtQuantidade->isEnabled() && edtQuantidade->Value() <= 0)
    Aviso("É Necessário Informar a Quantidade!", edtQuantidade);
  if (edtTaraTotal->isEnabled() && edtTaraTotal->Value() <= 0)
    Aviso("É Necessário Informar a Tara Total!", edtTaraTotal);
  // Runs even if the product field is closed, so the window cannot be confirmed without a product
  // code that exists.
  const db::Variant existe =
      BuscaCampo("VESKA_VEN.PRODUTO", "CODIGO_PRODUTO", "CODIGO_PRODUTO", "", db::Variant(produto));
  if (existe.IsNull() || existe.AsString().empty()) Aviso("Produto Inválido!", edtProduto);
  // Set only after the last check and before closing, so the caller finds the right answer once
  // the window is gone.
  Confirmado = true;
  Close();
}

void TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor::B_SairClick() {
  Confirmado = false;
  Close();
}
