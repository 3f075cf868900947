#include "GuideForms.h"

#include <algorithm>

#include "hostwindows/TF_CertificadoInspecao.h"

namespace host {

namespace {

struct JobSize {
  const char* entryPoint;
  int lines;
  int columns;
  mp::TRDprint TF_CertificadoInspecao::*job = &TF_CertificadoInspecao::RDprint1;
};

// Pravento's footer reaches line 51 and its year column 152; Kelvora's year lies at column 143.
const JobSize kJobSizes[] = {
    {"ex_impressao_guia_transito_pravento", 66, 160},
    {"ex_impressao_guia_transito_kelvora", 44, 150},
    // The medium guides print on RDprint2 (designed for 50 lines of 92 columns): their texts start
    // up to column 132 and reach line 40; Dalvessi's long page has 68 lines.
    {"ex_impressao_guia_transito_pellucar", 50, 136, &TF_CertificadoInspecao::RDprint2},
    {"ex_impressao_guia_transito_pellucarnorte", 50, 136, &TF_CertificadoInspecao::RDprint2},
    {"ex_impressao_guia_transito_orvelanebeef", 50, 136, &TF_CertificadoInspecao::RDprint2},
    {"ex_impressao_guia_transito_tessaron", 50, 136, &TF_CertificadoInspecao::RDprint2},
    {"ex_impressao_guia_transito_tessaron_para", 50, 136, &TF_CertificadoInspecao::RDprint2},
    {"ex_impressao_guia_transito_vinteral", 50, 136, &TF_CertificadoInspecao::RDprint2},
    {"ex_impressao_guia_transito_dalvessi", 68, 136, &TF_CertificadoInspecao::RDprint2},
    // Certificates: Pravento's footer reaches line 51 and its lines run to column 156; Henwarro's
    // "FINALIZADO" and its footer's year reach column 153; TessaronPara (to column 128) and the
    // Pellucar form (to column 134) print on RDprint2, designed with 92 columns.
    {"ex_impressao_certificado_sanitario_pravento", 66, 160},
    {"ex_impressao_certificado_sanitario_henwarro", 44, 160},
    {"ex_impressao_certificado_sanitario_tessaron_para", 50, 136, &TF_CertificadoInspecao::RDprint2},
    {"ex_impressao_certificado_sanitario_pellucar", 50, 136, &TF_CertificadoInspecao::RDprint2},
    {"ex_impressao_certificado_sanitario_pellucarnorte", 50, 136, &TF_CertificadoInspecao::RDprint2},
    {"ex_impressao_certificado_sanitario_orvelane", 50, 136, &TF_CertificadoInspecao::RDprint2},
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
      "ex_ImpressaoGuiaTransitoQuenmora",
      "ex_ImpressaoGuiaTransitoSildoran",
      "ex_impressao_guia_transito_sildoran_nuvessa",
      "ex_impressao_guia_transito_kelvora",
      "ex_impressao_guia_transito_pravento",
      "ex_impressao_guia_transito_henwarro",
      "ex_impressao_guia_transito_zorlinde",
      "ex_impressao_guia_transito_ulmarita_alimentos",
      "ex_impressao_guia_transito_pellucar",
      "ex_impressao_guia_transito_pellucarnorte",
      "ex_impressao_guia_transito_orvelanebeef",
      "ex_impressao_guia_transito_tessaron",
      "ex_impressao_guia_transito_tessaron_para",
      "ex_impressao_guia_transito_vinteral",
      "ex_impressao_guia_transito_dalvessi",
      "ex_impressao_guia_transito_marquelo",
      "ex_impressao_guia_transito_marquelo_pardimo",
      "ex_ImpressaoGuiaTransitoMarqueloKelvora",
      "ex_impressao_guia_transito_oskarelo",
  };
  return list;
}

std::vector<std::string> SizedFormEntryPoints() {
  std::vector<std::string> list;
  for (const JobSize& size : kJobSizes) list.emplace_back(size.entryPoint);
  return list;
}

bool IsGuide(const std::string& entryPoint) {
  const auto& list = GuideEntryPoints();
  return std::find(list.begin(), list.end(), entryPoint) != list.end();
}

void ApplyGuideForm(TF_CertificadoInspecao& window, const std::string& entryPoint) {
  for (const JobSize& size : kJobSizes)
    if (entryPoint == size.entryPoint) {
      (window.*size.job).TamanhoQteLinhas = size.lines;
      (window.*size.job).TamanhoQteColunas = size.columns;
    }
}

}  // namespace host
