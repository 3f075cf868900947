#include "peripherals/U_SelecionarBalanca.h"

#include <QHBoxLayout>

#include "base/Toolbar.h"
#include "forms/Guard.h"

TF_SelecionarBalanca::TF_SelecionarBalanca(QWidget* owner) : TF_Single_Form5(owner) {
  setObjectName(QStringLiteral("F_SelecionarBalanca"));
  SetCaption("Balanças");
  resize(420, 130);
  base::HideToolButton(ToolBar1, B_Sair);
  spSelecionar = base::AddToolButton(ToolBar1, "spSelecionar", "&OK", "Selecionar Balança");
  spCancelar = base::AddToolButton(ToolBar1, "spCancelar", "&Cancelar", "Fechar a tela");
  // The exit button is hidden: Escape is the window's own "Cancelar".
  SetCancelButton(spCancelar);
  auto* linha = new QHBoxLayout;
  lblBalanca = new QLabel(QStringLiteral("Balança"), this);
  lblBalanca->setObjectName(QStringLiteral("lblBalanca"));
  cmbBalanca = new QComboBox(this);
  cmbBalanca->setObjectName(QStringLiteral("cmbBalanca"));
  linha->addWidget(lblBalanca);
  linha->addWidget(cmbBalanca, 1);
  ClientLayout->addLayout(linha);
  ClientLayout->addStretch(1);
  qryBalanca.DatabaseName = "Data_Base";
  // The station's items; items on one port key (PORTA, else IP:IP_PORTA) share one INDICE,
  // numbered from 0 in PORTA order.
  qryBalanca.SQL.Assign({
      "SELECT PB.DESCRICAO_BALANCA, B.ID_BALANCA, PB.ID_PARAMETRO_BALANCA_ITEM, PB.PORTA,",
      "       PB.ID_PARAMETRO_BALANCA, TMP.INDICE, PB.PADRAO",
      "  FROM VESKA_PCP.PARAMETRO_BALANCA_ITEM PB, VESKA_PCP.BALANCA B, VESKA_PCP.PARAMETRO_BALANCA P,",
      "       (SELECT ROWNUM - 1 INDICE, K.PORTA, K.IP, K.IP_PORTA",
      "          FROM (SELECT I.PORTA, I.IP, I.IP_PORTA",
      "                  FROM VESKA_PCP.PARAMETRO_BALANCA_ITEM I, VESKA_PCP.PARAMETRO_BALANCA PP",
      "                 WHERE I.ID_PARAMETRO_BALANCA = PP.ID_PARAMETRO_BALANCA",
      "                   AND PP.CODIGO_EMPRESA = :CODIGO_EMPRESA",
      "                   AND PP.ESTACAO = :NOME_ESTACAO",
      "                 GROUP BY I.PORTA, I.IP, I.IP_PORTA",
      "                 ORDER BY I.PORTA) K) TMP",
      " WHERE PB.ID_BALANCA = B.ID_BALANCA",
      "   AND PB.ID_PARAMETRO_BALANCA = P.ID_PARAMETRO_BALANCA",
      "   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA",
      "   AND P.ESTACAO = :NOME_ESTACAO",
      "   AND NVL(PB.PORTA, PB.IP || DECODE(PB.IP_PORTA, NULL, NULL, ':' || PB.IP_PORTA)) =",
      "       NVL(TMP.PORTA, TMP.IP || DECODE(TMP.IP_PORTA, NULL, NULL, ':' || TMP.IP_PORTA))",
      " ORDER BY PB.PADRAO DESC",
  });
  forms::Connect(spSelecionar, &QToolButton::clicked, this, [this] { spSelecionarClick(); });
  forms::Connect(spCancelar, &QToolButton::clicked, this, [this] { spCancelarClick(); });
  connect(cmbBalanca, &QComboBox::activated, this, [this](int index) {
    if (!qryBalanca.Active()) return;
    qryBalanca.First();
    for (int i = 0; i < index && !qryBalanca.Eof(); ++i) qryBalanca.Next();
  });
  FormCreate();
}

void TF_SelecionarBalanca::setarParametros(int codigoEmpresa, const std::string& nomeEstacao,
                                           int idParametroBalancaItem) {
  icodigoEmpresa = codigoEmpresa;
  snomeEstacao = nomeEstacao;
  iidParametroBalancaItem = idParametroBalancaItem;
  bbalancaSelecionada = false;
  qryBalanca.Close();
  qryBalanca.ParamByName("CODIGO_EMPRESA").SetAsInteger(codigoEmpresa);
  qryBalanca.ParamByName("NOME_ESTACAO").SetAsString(nomeEstacao);
  qryBalanca.Open();
  cmbBalanca->clear();
  for (qryBalanca.First(); !qryBalanca.Eof(); qryBalanca.Next())
    cmbBalanca->addItem(QString::fromStdString(qryBalanca.FieldByName("DESCRICAO_BALANCA").AsString()));
  qryBalanca.First();
  if (idParametroBalancaItem != 0) {
    for (qryBalanca.First(); !qryBalanca.Eof(); qryBalanca.Next())
      if (qryBalanca.FieldByName("ID_PARAMETRO_BALANCA_ITEM").AsInteger() == idParametroBalancaItem) break;
    if (qryBalanca.Eof()) qryBalanca.First();
  }
  MostraLinhaAtual();
}

void TF_SelecionarBalanca::MostraLinhaAtual() {
  if (!qryBalanca.Active() || qryBalanca.IsEmpty()) return;
  cmbBalanca->setCurrentIndex(qryBalanca.RecNo() - 1);
}

void TF_SelecionarBalanca::spSelecionarClick() {
  if (!qryBalanca.Active() || qryBalanca.IsEmpty()) return;
  const int indice = static_cast<int>(qryBalanca.FieldByName("INDICE").AsInteger());
  TParametrizacaoPeriferico parametros;
  LocalizaParametrizacaoPeriferico(
      icodigoEmpresa, snomeEstacao,
      static_cast<int>(qryBalanca.FieldByName("ID_PARAMETRO_BALANCA_ITEM").AsInteger()), parametros);
  // The picked item becomes the station's only default, in one statement of the caller's
  // transaction; the choice counts only once that write is done.
  db::TQuery q;
  q.DatabaseName = "data_base";
  q.SQL.Assign(
      {" update veska_pcp.parametro_balanca_item",
       "    set padrao = decode(id_parametro_balanca_item, :id_parametro_balanca_item, 1, 0)",
       "  where id_parametro_balanca = (select i.id_parametro_balanca",
       "                                  from veska_pcp.parametro_balanca_item i",
       "                                 where i.id_parametro_balanca_item = :id_parametro_balanca_item)"});
  q.ParamByName("id_parametro_balanca_item").SetAsFloat(parametros.id_parametro_balanca_item.AsFloat());
  q.ExecSQL();
  iindiceBalancaSeleciona = indice;
  pparametroPeriferico = parametros;
  bbalancaSelecionada = true;
  Close();
}

void TF_SelecionarBalanca::spCancelarClick() {
  bbalancaSelecionada = false;
  Close();
}
