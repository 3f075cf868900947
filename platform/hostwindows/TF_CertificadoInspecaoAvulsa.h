#pragma once
// TF_CertificadoInspecaoAvulsa: the host's stand-alone certificate window. Its items are typed by
// the user (the host keeps them in a scratch table and shows them through Q_Certificado_Avulsa);
// the stand-alone certificate and guide read its edits and memo and print on RDprint1.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include "db/TQuery.h"
#include "hostwindows/Controls.h"
#include "matrixprint/TRDprint.h"

class TF_CertificadoInspecaoAvulsa : public QWidget {
  Q_OBJECT
 public:
  explicit TF_CertificadoInspecaoAvulsa(QWidget* parent = nullptr);
  ~TF_CertificadoInspecaoAvulsa() override;

  db::TQuery Q_Certificado_Avulsa{"Q_Certificado_Avulsa"};  // DESCRICAO, PESO, VOLUME, NATUREZA
  db::TQuery Q_Empresa{"Q_Empresa"};                        // DESCRICAO_CIDADE
  db::TQuery Q_Cliente{"Q_Cliente"};
  db::TQuery Q_Parametro_Impressao{"Q_Parametro_Impressao"};

  QLineEdit* Edit1;   // brand
  QLineEdit* Edit2;   // consignee
  QLineEdit* Edit3;   // means of transport
  QLineEdit* Edit4;   // destination
  QLineEdit* Edit5;   // seal time
  QLineEdit* Edit6;   // seal number
  QLineEdit* Edit7;   // copies
  QLineEdit* Edit8;   // invoice number
  QLineEdit* Edit9;   // invoice series
  QLineEdit* Edit10;  // temperature
  QLineEdit* Edit11;  // the word after the degrees
  QLineEdit* Edit12;  // point of embarkation
  QLineEdit* Edit13;  // sender
  QLineEdit* Edit14;  // establishment of origin
  QLineEdit* Edit15;  // shipper
  hw::TMemo* Memo1;   // observation
  hw::TRadioGroup* VizuviRadioGroup1;

  mp::TRDprint RDprint1{"RDprint1"};

  void SetDatabaseName(const std::string& name);
  // RDprint1 as the form designs it: 44 lines, 136 columns, six lines per inch, 17 cpi.
  void RestauraConfiguracaoImpressao();
};
