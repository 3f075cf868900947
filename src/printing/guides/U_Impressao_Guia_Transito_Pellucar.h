#pragma once
// ImprimeGuiaTransitoPellucar: the medium transit guide of its client's form, on its own report
// query, with the observation in slices of 126 characters at the foot of every full page.
#include <string>

#include "hostwindows/TF_CertificadoInspecao.h"
#include "printing/common/PassosCertificado.h"

void ImprimeGuiaTransitoPellucar(TF_CertificadoInspecao** janela);
// Closes the report query, puts the Pellucar guide query in its SQL as one line and opens it.
void CarregaConsultaGuiaPellucar(db::TQuery& consulta);

namespace guia {

// The footer block of the Pellucar form (lines 27 to 39), shared by the Orvelane guide.
struct RodapePellucar {
  bool transferencia = true;  // the CheckBox2 overrides
  bool cidade = true;         // CIDADE at line 39, column 72
  bool viasSempre = false;    // edVias also when 0
  bool dataHoje = false;      // today in place of the issue date
};
void ImprimeRodapePellucar(const cert::Execucao& e, const RodapePellucar& layout, const std::string& notas);

}  // namespace guia
