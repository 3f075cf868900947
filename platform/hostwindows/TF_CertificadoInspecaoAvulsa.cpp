#include "hostwindows/TF_CertificadoInspecaoAvulsa.h"

#include <QFormLayout>

TF_CertificadoInspecaoAvulsa::TF_CertificadoInspecaoAvulsa(QWidget* parent) : QWidget(parent) {
  setObjectName("F_CertificadoInspecaoAvulsa");
  setWindowTitle("Certificado de Inspeção Avulso");
  Q_Certificado_Avulsa.SQL.Add(
      "SELECT T.SEQUENCIAL_ITEM, T.SEQUENCIAL_PRODUTO, PROD.DESCRICAO, T.PESO, T.VOLUME, T.NATUREZA");
  Q_Certificado_Avulsa.SQL.Add("  FROM VESKA_VEN.TEMP_CERTIFICADO_AVULSA T, VESKA_VEN.PRODUTO PROD");
  Q_Certificado_Avulsa.SQL.Add(" WHERE PROD.SEQUENCIAL_PRODUTO = T.SEQUENCIAL_PRODUTO");
  Q_Certificado_Avulsa.SQL.Add(" ORDER BY T.SEQUENCIAL_ITEM");
  Q_Empresa.SQL.Add(
      "SELECT CODIGO_EMPRESA, RAZAO_SOCIAL NOME_EMPRESA, CIDADE || ' - ' || UF DESCRICAO_CIDADE");
  Q_Empresa.SQL.Add("  FROM VESKA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA");
  auto* form = new QFormLayout(this);
  const std::pair<QLineEdit**, const char*> edits[] = {
      {&Edit1, "Marca"},
      {&Edit2, "Consignatário"},
      {&Edit3, "Meio de Transporte"},
      {&Edit4, "Destino"},
      {&Edit5, "Hora Lacre"},
      {&Edit6, "Número do Lacre"},
      {&Edit7, "Vias"},
      {&Edit8, "Nota Fiscal"},
      {&Edit9, "Série"},
      {&Edit10, "Temperatura"},
      {&Edit11, "Unidade"},
      {&Edit12, "Ponto de Embarque"},
      {&Edit13, "Remetente"},
      {&Edit14, "Estabelecimento de Origem"},
      {&Edit15, "Embarcador"},
  };
  int n = 0;
  for (const auto& [edit, caption] : edits) {
    *edit = new QLineEdit(this);
    (*edit)->setObjectName(QString("Edit%1").arg(++n));
    form->addRow(QString::fromUtf8(caption), *edit);
  }
  Memo1 = new hw::TMemo(this);
  Memo1->setObjectName("Memo1");
  form->addRow("Observação", Memo1);
  VizuviRadioGroup1 = new hw::TRadioGroup("Documento", {"Guia de Trânsito", "Certificado Sanitário"}, this);
  VizuviRadioGroup1->setObjectName("VizuviRadioGroup1");
  VizuviRadioGroup1->SetItemIndex(1);
  form->addRow(VizuviRadioGroup1);
  RestauraConfiguracaoImpressao();
}

TF_CertificadoInspecaoAvulsa::~TF_CertificadoInspecaoAvulsa() = default;

void TF_CertificadoInspecaoAvulsa::SetDatabaseName(const std::string& name) {
  for (db::TQuery* q : {&Q_Certificado_Avulsa, &Q_Empresa, &Q_Cliente, &Q_Parametro_Impressao}) {
    q->Close();
    q->DatabaseName = name;
  }
}

void TF_CertificadoInspecaoAvulsa::RestauraConfiguracaoImpressao() {
  hw::ConfiguraImpressao(RDprint1, 44, 136, mp::TLinhasPorPolegada::Seis, mp::TFonteTamanho::S17cpp);
}
