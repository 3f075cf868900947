#include "GuideForms.h"

#include <algorithm>

#include "hostwindows/TF_CertificadoInspecao.h"

namespace host {

namespace {

struct JobSize {
  const char* entryPoint;
  int lines;
  int columns;
};

// Pravento's footer reaches line 51 and its year column 152; Kelvora's year lies at column 143.
const JobSize kJobSizes[] = {
    {"ex_impressao_guia_transito_pravento", 66, 160},
    {"ex_impressao_guia_transito_kelvora", 44, 150},
    // The band forms: footers down to lines 47 to 53, years at columns 148 to 154 (Corvasto's
    // other layout); Abrelso and Oskarelo set their own page, given here as they set it.
    {"ex_impressao_certificado_sanitario_marquelo", 66, 160},
    {"ex_impressao_certificado_sanitario_marquelo_pardimo", 66, 160},
    {"ex_impressao_certificado_sanitario_marquelo_lontrevo", 66, 160},
    {"ex_ImpressaoCertificadoSanitarioMarqueloKelvora", 66, 160},
    {"ex_impressao_certificado_sanitario_corvasto", 66, 160},
    {"ex_impressao_certificado_sanitario_abrelso", 57, 155},
    {"ex_impressao_guia_transito_marquelo", 66, 160},
    {"ex_impressao_guia_transito_marquelo_pardimo", 66, 160},
    {"ex_ImpressaoGuiaTransitoMarqueloKelvora", 66, 160},
    {"ex_impressao_guia_transito_oskarelo", 48, 136},
};

}  // namespace

const std::vector<std::string>& GuideEntryPoints() {
  static const std::vector<std::string> list = {
      "ex_ImpressaoGuiaTransitoQuenmora",           "ex_ImpressaoGuiaTransitoSildoran",
      "ex_impressao_guia_transito_sildoran_nuvessa", "ex_impressao_guia_transito_kelvora",
      "ex_impressao_guia_transito_pravento",         "ex_impressao_guia_transito_henwarro",
      "ex_impressao_guia_transito_zorlinde",         "ex_impressao_guia_transito_ulmarita_alimentos",
      "ex_impressao_guia_transito_marquelo",         "ex_impressao_guia_transito_marquelo_pardimo",
      "ex_ImpressaoGuiaTransitoMarqueloKelvora",     "ex_impressao_guia_transito_oskarelo",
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
      window.RDprint1.TamanhoQteLinhas = size.lines;
      window.RDprint1.TamanhoQteColunas = size.columns;
    }
}

}  // namespace host
