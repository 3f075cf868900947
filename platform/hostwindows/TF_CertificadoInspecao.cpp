#include "hostwindows/TF_CertificadoInspecao.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "forms/NumEdit.h"

const char* const kSQLRelatorioFrig =
    "SELECT P.SEQUENCIAL_PEDIDO,\n"
    "       IP.SEQUENCIAL_PRODUTO,\n"
    "       P.CODIGO_EMPRESA,\n"
    "       PROD.CODIGO_PRODUTO,\n"
    "       ENT.RAZAO_SOCIAL CONSIGNATARIO,\n"
    "       EMP.RAZAO_SOCIAL REMETENTE,\n"
    "       EMP.RAZAO_SOCIAL EMBARCADOR,\n"
    "       ENT.CIDADE || ' - ' || ENT.UF DESTINO,\n"
    "       PROD.DESCRICAO,\n"
    "       IP.PESO,\n"
    "       IP.QUANTIDADE,\n"
    "       IP.QUANTIDADE NUMERO_VOLUMES,\n"
    "       PROD.NATUREZA_VOLUME EMBALAGEM,\n"
    "       PROD.NATUREZA_VOLUME,\n"
    "       TO_CHAR(NF.NUMERO_NOTA) NOTAS,\n"
    "       NF.DATA_EMISSAO,\n"
    "       EMP.CIDADE || ' - ' || EMP.UF PONTO_EMBARQUE,\n"
    "       EMP.NOME_FANTASIA MARCA,\n"
    "       EMP.NOME_FANTASIA,\n"
    "       '' ESTABELECIMENTO_ORIGEM,\n"
    "       TO_CHAR(EMP.SIF) SIF,\n"
    "       TO_CHAR(EMP.SIF) SIF_EMPRESA,\n"
    "       R.PLACA_VEICULO,\n"
    "       R.PLACA_VEICULO PLACAS,\n"
    "       R.MEIO_TRANSPORTE,\n"
    "       R.NUMERO_LACRE,\n"
    "       R.HORA_LACRE,\n"
    "       EMP.CIDADE,\n"
    "       P.OBSERVACAO_CERTIFICADO,\n"
    "       CASE WHEN IP.DATA_PRODUCAO IS NOT NULL THEN 'PRODUCAO: ' || TO_CHAR(IP.DATA_PRODUCAO, "
    "'DD/MM/YYYY') ||\n"
    "            ' VALIDADE: ' || TO_CHAR(IP.DATA_VALIDADE, 'DD/MM/YYYY') END PRODUCAO_VALIDADE_PRODUTO\n"
    "  FROM VESKA_VEN.PEDIDO P,\n"
    "       VESKA_VEN.ITEM_PEDIDO IP,\n"
    "       VESKA_VEN.PRODUTO PROD,\n"
    "       VESKA_FIS.EMPRESA EMP,\n"
    "       VESKA_VEN.ENTIDADE ENT,\n"
    "       VESKA_VEN.ROMANEIO R,\n"
    "       VESKA_MAT.NOTA_SAIDA NF\n"
    " WHERE IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
    "   AND PROD.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO\n"
    "   AND EMP.CODIGO_EMPRESA = P.CODIGO_EMPRESA\n"
    "   AND ENT.ID_ENTIDADE(+) = P.ID_ENTIDADE\n"
    "   AND R.SEQUENCIAL_ROMANEIO(+) = P.SEQUENCIAL_ROMANEIO\n"
    "   AND NF.SEQUENCIAL_PEDIDO(+) = P.SEQUENCIAL_PEDIDO\n"
    "   AND P.SEQUENCIAL_PEDIDO IN (SELECT NUMERO FROM VESKA.CLAUSULA_IN WHERE CHAVE = 0)\n"
    " ORDER BY P.SEQUENCIAL_PEDIDO, IP.SEQUENCIAL_ITEM_PEDIDO";

namespace {

QLineEdit* Edit(QWidget* owner, const char* name, const char* text = "") {
  auto* e = new QLineEdit(QString::fromUtf8(text), owner);
  e->setObjectName(name);
  return e;
}

}  // namespace

TF_CertificadoInspecao::TF_CertificadoInspecao(QWidget* parent) : QWidget(parent) {
  setObjectName("F_CertificadoInspecao");
  setWindowTitle("Certificado de Inspeção");

  Q_Empresa.SQL.Add("SELECT CODIGO_EMPRESA, RAZAO_SOCIAL NOME_EMPRESA, CIDADE FROM VESKA_FIS.EMPRESA");
  Q_Empresa.SQL.Add(" WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA");
  Q_Pedidos.SQL.Add("SELECT P.SEQUENCIAL_PEDIDO, P.SEQUENCIAL_ROMANEIO, ENT.RAZAO_SOCIAL CLIENTE,");
  Q_Pedidos.SQL.Add("       P.DATA_PEDIDO, P.OBSERVACAO_CERTIFICADO");
  Q_Pedidos.SQL.Add("  FROM VESKA_VEN.PEDIDO P, VESKA_VEN.ENTIDADE ENT");
  Q_Pedidos.SQL.Add(" WHERE ENT.ID_ENTIDADE(+) = P.ID_ENTIDADE");
  Q_Pedidos.SQL.Add("   AND P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO");
  Q_Pedidos.SQL.Add(" ORDER BY P.SEQUENCIAL_PEDIDO");
  Q_Verifica_Imprime_Dados.SQL.Add(
      "SELECT IMPRIME_DADOS_CERTIFICADO, SOMA_FRETE_NOTA FROM VESKA_VEN.PARAMETROS");
  Q_Verifica_Imprime_Dados.SQL.Add(" WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA");
  Q_SIF.SQL.Add("SELECT DISTINCT E.SIF");
  Q_SIF.SQL.Add("  FROM VESKA_FIS.EMPRESA E, VESKA_VEN.PEDIDO P");
  Q_SIF.SQL.Add(" WHERE E.CODIGO_EMPRESA = P.CODIGO_EMPRESA");
  Q_SIF.SQL.Add("   AND P.SEQUENCIAL_PEDIDO IN (SELECT NUMERO FROM VESKA.CLAUSULA_IN WHERE CHAVE = 0)");
  Q_RelatorioFrig.SQL.SetText(kSQLRelatorioFrig);

  pages_ = new QTabWidget(this);
  auto* main = new QWidget(pages_);
  auto* transfer = new QWidget(pages_);
  pages_->addTab(main, "Certificado");
  pages_->addTab(transfer, "Desdobramento de Transferência");
  auto* top = new QVBoxLayout(this);
  top->addWidget(pages_);

  DBGrid2 = new hw::TDBGridMultiSelect(Q_Pedidos, main);
  DBGrid2->setObjectName("DBGrid2");
  DBGrid2->SetColumns({{"SEQUENCIAL_PEDIDO", "Pedido"}, {"CLIENTE", "Cliente"}, {"DATA_PEDIDO", "Data"}});
  VizuviRadioGroup1 = new hw::TRadioGroup(
      "Documento", {"Guia de Trânsito", "Certificado Sanitário", "Certificado Adicional"}, main);
  VizuviRadioGroup1->setObjectName("VizuviRadioGroup1");
  VizuviRadioGroup1->SetItemIndex(1);
  edSerie = Edit(main, "edSerie", "0");
  edGrau1 = Edit(main, "edGrau1", "0");
  edGrau2 = Edit(main, "edGrau2", "GRAUS");
  edVias = new TNumEdit(main, "edVias");
  edVias->SetDecimals(0);
  edit_notas = Edit(main, "edit_notas");
  edit_consignatario = Edit(main, "edit_consignatario");
  edit_destino = Edit(main, "edit_destino");
  edit_remetente = Edit(main, "edit_remetente");
  edit_embarcador = Edit(main, "edit_embarcador");
  EdtSIF = Edit(main, "EdtSIF");
  CheckBox1 = new QCheckBox("Imprime Data de Validade", main);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setChecked(true);
  CheckBox2 = new QCheckBox("Com Desdobramento de Transferência", main);
  CheckBox2->setObjectName("CheckBox2");
  VizuviDateTimeEdit3 = new hw::TTimeEdit(main);
  VizuviDateTimeEdit3->setObjectName("VizuviDateTimeEdit3");
  edit_data_emissao = new hw::TDateEdit(main);
  edit_data_emissao->setObjectName("edit_data_emissao");
  edObsGeral = Edit(main, "edObsGeral");
  connect(edObsGeral, &QLineEdit::textEdited, edObsGeral, [this](const QString& t) {
    const int at = edObsGeral->cursorPosition();
    edObsGeral->setText(t.toUpper());
    edObsGeral->setCursorPosition(at);
  });
  Memo1 = new hw::TMemo(main);
  Memo1->setObjectName("Memo1");
  DBMemo1 = new hw::TDBMemo(Q_Pedidos, "OBSERVACAO_CERTIFICADO", main);
  DBMemo1->setObjectName("DBMemo1");

  auto* mainLayout = new QHBoxLayout(main);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel("Pedidos", main));
  left->addWidget(DBGrid2, 1);
  left->addWidget(VizuviRadioGroup1);
  mainLayout->addLayout(left, 1);
  auto* form = new QFormLayout;
  form->addRow("Consignatário", edit_consignatario);
  form->addRow("Remetente", edit_remetente);
  form->addRow("Embarcador", edit_embarcador);
  form->addRow("Destino", edit_destino);
  form->addRow("Notas", edit_notas);
  form->addRow("Série", edSerie);
  form->addRow("Temperatura", edGrau1);
  form->addRow("Unidade", edGrau2);
  form->addRow("Vias", edVias);
  form->addRow("S.I.F.", EdtSIF);
  form->addRow("Data de Emissão", edit_data_emissao);
  form->addRow("Hora Lacre", VizuviDateTimeEdit3);
  form->addRow(CheckBox1);
  form->addRow(CheckBox2);
  form->addRow("Observação Geral", edObsGeral);
  form->addRow("Observações Corpo", Memo1);
  form->addRow("Observação do Pedido", DBMemo1);
  mainLayout->addLayout(form, 1);

  edtPontoEmbarque = Edit(transfer, "edtPontoEmbarque");
  edtMarca = Edit(transfer, "edtMarca");
  edtEstabelecimentoOrigem = Edit(transfer, "edtEstabelecimentoOrigem");
  edtRemetente = Edit(transfer, "edtRemetente");
  edtEmbarcador = Edit(transfer, "edtEmbarcador");
  auto* transferLayout = new QFormLayout(transfer);
  transferLayout->addRow("Ponto de Embarque", edtPontoEmbarque);
  transferLayout->addRow("Marca", edtMarca);
  transferLayout->addRow("Estabelecimento de Origem", edtEstabelecimentoOrigem);
  transferLayout->addRow("Remetente", edtRemetente);
  transferLayout->addRow("Embarcador", edtEmbarcador);

  RDprint1.OnNewPage = [this](mp::TRDprint& sender, int page) { RDprint1NewPage(sender, page); };
  RestauraConfiguracaoImpressao();
}

// The grid and the memo listen to Q_Pedidos: they go before the queries do.
TF_CertificadoInspecao::~TF_CertificadoInspecao() {
  delete pages_;
}

void TF_CertificadoInspecao::SetDatabaseName(const std::string& name) {
  for (db::TQuery* q : {&Q_RelatorioFrig, &Q_Empresa, &Q_Pedidos, &Q_Verifica_Imprime_Dados, &Q_SIF}) {
    q->Close();
    q->DatabaseName = name;
  }
}

void TF_CertificadoInspecao::RestauraConfiguracaoImpressao() {
  hw::ConfiguraImpressao(RDprint1, 44, 136, mp::TLinhasPorPolegada::Seis, mp::TFonteTamanho::S17cpp);
  hw::ConfiguraImpressao(RDprint2, 50, 92, mp::TLinhasPorPolegada::Seis, mp::TFonteTamanho::S10cpp);
}

void TF_CertificadoInspecao::RDprint1NewPage(mp::TRDprint& /*sender*/, int /*page*/) {}
