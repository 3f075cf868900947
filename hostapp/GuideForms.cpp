#include "GuideForms.h"

#include <algorithm>

#include "hostwindows/TF_CertificadoInspecao.h"

namespace host {

namespace {

struct JobSize {
  const char* entryPoint;
  int lines;
  int columns;
  int component = 1;  // 1: RDprint1, 2: RDprint2
};

// Pravento's footer reaches line 51 and its year column 152; Kelvora's year lies at column 143.
const JobSize kJobSizes[] = {
    {"ex_impressao_guia_transito_pravento", 66, 160},
    {"ex_impressao_guia_transito_kelvora", 44, 150},
    // Certificates: Pravento's footer reaches line 51 and its lines run to column 156; Henwarro's
    // "FINALIZADO" and its footer's year reach column 153; TessaronPara (to column 128) and the
    // Pellucar form (to column 134) print on RDprint2, designed with 92 columns.
    {"ex_impressao_certificado_sanitario_pravento", 66, 160},
    {"ex_impressao_certificado_sanitario_henwarro", 44, 160},
    {"ex_impressao_certificado_sanitario_tessaron_para", 50, 136, 2},
    {"ex_impressao_certificado_sanitario_pellucar", 50, 136, 2},
    {"ex_impressao_certificado_sanitario_pellucarnorte", 50, 136, 2},
    {"ex_impressao_certificado_sanitario_orvelane", 50, 136, 2},
};

}  // namespace

const std::vector<std::string>& GuideEntryPoints() {
  static const std::vector<std::string> list = {
      "ex_ImpressaoGuiaTransitoQuenmora",           "ex_ImpressaoGuiaTransitoSildoran",
      "ex_impressao_guia_transito_sildoran_nuvessa", "ex_impressao_guia_transito_kelvora",
      "ex_impressao_guia_transito_pravento",         "ex_impressao_guia_transito_henwarro",
      "ex_impressao_guia_transito_zorlinde",         "ex_impressao_guia_transito_ulmarita_alimentos",
  };
  return list;
}

bool IsGuide(const std::string& entryPoint) {
  const auto& list = GuideEntryPoints();
  return std::find(list.begin(), list.end(), entryPoint) != list.end();
}

void ApplyGuideForm(TF_CertificadoInspecao& window, const std::string& entryPoint) {
  for (const JobSize& size : kJobSizes)
    if (entryPoint == size.entryPoint) {
      mp::TRDprint& job = size.component == 2 ? window.RDprint2 : window.RDprint1;
      job.TamanhoQteLinhas = size.lines;
      job.TamanhoQteColunas = size.columns;
    }
}

}  // namespace host
