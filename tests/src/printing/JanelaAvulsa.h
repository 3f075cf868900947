#pragma once
// The stand-alone window as the host prepares it for a print: its fifteen edits typed, the
// company query on company 1 and the item query open, the job with its design settings, open.
#include <QLineEdit>
#include <QString>

#include <string>
#include <vector>

#include "hostwindows/TF_CertificadoInspecaoAvulsa.h"

namespace certtest {

// Edit1 to Edit15, in order (brand, consignee, ... shipper); the edits beyond the texts keep theirs.
inline void DigitaAvulsa(TF_CertificadoInspecaoAvulsa& janela, const std::vector<std::string>& textos) {
  QLineEdit* edits[] = {janela.Edit1,  janela.Edit2,  janela.Edit3,  janela.Edit4,  janela.Edit5,
                        janela.Edit6,  janela.Edit7,  janela.Edit8,  janela.Edit9,  janela.Edit10,
                        janela.Edit11, janela.Edit12, janela.Edit13, janela.Edit14, janela.Edit15};
  for (size_t i = 0; i < textos.size() && i < 15; ++i) edits[i]->setText(QString::fromStdString(textos[i]));
}

inline void PreparaAvulsa(TF_CertificadoInspecaoAvulsa& janela) {
  for (db::TQuery* q : {&janela.Q_Certificado_Avulsa, &janela.Q_Empresa}) q->Close();
  janela.Q_Empresa.ParamByName("CODIGO_EMPRESA").SetAsInteger(1);
  janela.Q_Empresa.Open();
  janela.Q_Certificado_Avulsa.Open();
  janela.RestauraConfiguracaoImpressao();
  janela.RDprint1.Open();
}

}  // namespace certtest
