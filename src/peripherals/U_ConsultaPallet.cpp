#include "peripherals/U_ConsultaPallet.h"

#include <QGridLayout>

#include "base/C_PesquisaGlobal5.h"
#include "base/Toolbar.h"
#include "base/U_VESKA.h"
#include "forms/Guard.h"

TF_ConsultaPallet::TF_ConsultaPallet(QWidget* owner) : TF_Single_Form5(owner), DS_Pallet(this, "DS_Pallet") {
  setObjectName(QStringLiteral("F_ConsultaPallet"));
  SetCaption("Consulta Pallet");
  resize(420, 360);
  B_Sair->setText(QStringLiteral("F2-&Sair"));
  auto* campos = new QGridLayout;
  auto edit = [this](const char* nome) {
    auto* e = new TNumEdit(this, QString::fromUtf8(nome));
    e->SetDecimals(0);
    e->SetShowSeparator(true);
    return e;
  };
  auto botao = [this](const char* nome) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromUtf8(nome));
    b->setText(QStringLiteral("..."));
    b->setToolTip(QStringLiteral("F4-Consulta"));
    return b;
  };
  NumEdit1 = edit("NumEdit1");
  NumEdit2 = edit("NumEdit2");
  b_pallet = botao("b_pallet");
  b_produto = botao("b_produto");
  Label3 = new QLabel(QStringLiteral("<Todos>"), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->setTextFormat(Qt::PlainText);
  campos->addWidget(new QLabel(QStringLiteral("Pallet"), this), 0, 0);
  campos->addWidget(NumEdit1, 0, 1);
  campos->addWidget(b_pallet, 0, 2);
  campos->addWidget(new QLabel(QStringLiteral("Produto"), this), 1, 0);
  campos->addWidget(NumEdit2, 1, 1);
  campos->addWidget(b_produto, 1, 2);
  campos->addWidget(Label3, 1, 3);
  ClientLayout->addLayout(campos);
  DBGrid1 = new dbc::TDBGrid(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->SetDataSource(&DS_Pallet);
  DBGrid1->ReadOnly = true;
  DBGrid1->AddColumn("ENDERECO", "ENDEREÇO", 300);
  ClientLayout->addWidget(DBGrid1, 1);
  Q_Pallet.DatabaseName = "Data_Base";
  // Pallets without product (mixed) and addresses not marked allocated are not listed.
  Q_Pallet.SQL.Assign({
      "SELECT E.DESCRICAO ENDERECO",
      "  FROM VESKA_PCP.PALLET PA, VESKA_VEN.PRODUTO P, VESKA_MAT.ENDERECO_ALMOXARIFADO E",
      " WHERE P.SEQUENCIAL_PRODUTO = PA.SEQUENCIAL_PRODUTO",
      "   AND E.ID_ENDERECO_ALMOXARIFADO = PA.ID_ENDERECO_ALMOXARIFADO",
      "   AND E.ALOCADO = 1",
      "   AND PA.SITUACAO IN ('C', 'I')",
      // The product edit holds a number: a code stored with leading zeros is the same product.
      "   AND (:PRODUTO = '0' OR LTRIM(TRIM(P.CODIGO_PRODUTO), '0') = :PRODUTO)",
      "   AND PA.ID_PALLET = DECODE(:PALLET, 0, PA.ID_PALLET, :PALLET)",
  });
  DS_Pallet.SetDataSet(&Q_Pallet);
  forms::Connect(b_pallet, &QToolButton::clicked, this, [this] { b_palletClick(); });
  forms::Connect(b_produto, &QToolButton::clicked, this, [this] { b_produtoClick(); });
  forms::Events(NumEdit1).OnExit = [this] { NumEdit1Exit(); };
  forms::Events(NumEdit2).OnExit = [this] { NumEdit2Exit(); };
  // F3 is acted on when released in the platform; here on the key press of the edit.
  forms::Events(NumEdit1).OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_F3) {
      key = 0;
      b_pallet->click();
    }
  };
  forms::Events(NumEdit2).OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_F3) {
      key = 0;
      b_produto->click();
    }
  };
  KeyPreview = true;
  OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { FormKeyDown(key, shift); };
  FormCreate();
}

namespace {

// A product code as the product table's text holds it without its leading zeros ("0": any).
std::string CodigoProduto(double produto) {
  return produto == 0 ? "0" : forms::FloatToStr(produto);
}

}  // namespace

TF_ConsultaPallet::~TF_ConsultaPallet() {
  DS_Pallet.SetDataSet(nullptr);
  FormDestroy();
}

void TF_ConsultaPallet::AbreConsulta() {
  Q_Pallet.Close();
  Q_Pallet.ParamByName("PALLET").SetAsFloat(NumEdit1->Value());
  Q_Pallet.ParamByName("PRODUTO").SetAsString(CodigoProduto(NumEdit2->Value()));
  Q_Pallet.Open();
}

void TF_ConsultaPallet::NumEdit1Exit() {
  AbreConsulta();
}

void TF_ConsultaPallet::NumEdit2Exit() {
  const double produto = NumEdit2->Value();
  if (produto != 0) {
    const db::Variant d = BuscaCampo("VESKA_VEN.PRODUTO", "DESCRICAO", "LTRIM(TRIM(CODIGO_PRODUTO), '0')", "",
                                     db::Variant(CodigoProduto(produto)));
    Label3->setText(QString::fromStdString(d.IsNull() ? "" : d.AsString()));
  } else {
    Label3->setText(QStringLiteral("<Todos>"));
  }
  AbreConsulta();
}

void TF_ConsultaPallet::b_palletClick() {
  NumEdit1->setFocus();
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT ID_PALLET \"Pallet\", SITUACAO \"Situação\" FROM VESKA_PCP.PALLET WHERE SITUACAO IN ('C', 'I')",
      1, 1, 3, pgSingle, "");
  if (!v.IsNull()) NumEdit1->SetValue(v.AsFloat());
}

void TF_ConsultaPallet::b_produtoClick() {
  NumEdit2->setFocus();
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT CODIGO_PRODUTO \"Produto\", DESCRICAO \"descrição\" FROM VESKA_VEN.PRODUTO", 1, 2, 3, pgSingle,
      "");
  if (!v.IsNull()) NumEdit2->SetValue(forms::StrToFloatDef(v.AsString(), 0));
}

void TF_ConsultaPallet::FormKeyDown(int& key, Qt::KeyboardModifiers) {
  if (key == Qt::Key_F2) {
    key = 0;
    B_Sair->click();
  }
}
