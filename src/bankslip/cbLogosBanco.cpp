// The logo images of the general slip layout per bank and band, and the placeholder names.
#include "bankslip/cbLogosBanco.h"

#include "bankslip/modulos/ModulosBanco.h"

namespace {

// The logo images of the general layout per bank: delivery receipt, payer's receipt,
// registration slip, compensation slip ("" for none).
const TLogoBanco kLogos[] = {
    {"399", {"imgNomeBancoEntrega", "imgNomeBanco", "imgNomeBanco2", "imgNomeBanco03"}},
    {"356", {"imgNomeBancoEntregaReal", "imgNomeBancoReal", "imgNomeBancoReal2", "imgNomeBancoReal3"}},
    {"748",
     {"imgNomeBancoEntregaSicredi", "imgNomeBancoSicredi", "imgNomeBancoSicredi2", "imgNomeBancoSicredi3"}},
    {"341", {"imgNomeBancoEntregaItau", "imgNomeBancoItau", "imgNomeBancoItau2", "imgNomeBancoItau3"}},
    {"653",
     {"imgNomeBancoEntregaVoiter", "imgNomeBancoVoiter", "imgNomeBancoVoiter2", "imgNomeBancoVoiter3"}},
    {"033",
     {"imgNomeBancoEntregaSantander", "imgNomeBancoSantander", "imgNomeBancoSantander2",
      "imgNomeBancoSantander3"}},
    {"246", {"imgNomeBancoEntregaABC", "imgNomeBancoABC", "imgNomeBancoABC2", "imgNomeBancoABC3"}},
    {"756",
     {"imgNomeBancoEntregaSicoob", "imgNomeBancoSicoob", "imgNomeBancoSicoob2", "imgNomeBancoSicoob3"}},
    {"707", {"", "imgNomeBancoDaycoval1", "imgNomeBancoDaycoval2", "imgNomeBancoDaycoval3"}},
    {"224", {"", "imgNomeBancoFibra1", "imgNomebancoFibra2", "imgNomeBancoFibra3"}},
    {"212",
     {"imgNomeBancoEntregaOriginal", "imgNomeBancoOriginal", "imgNomeBancoOriginal2",
      "imgNomeBancoOriginal3"}},
    {"643", {"imgNomeBancoEntregaPine", "imgNomeBancoPine1", "imgNomeBancoPine2", "imgNomeBancoPine3"}},
    {"329", {"imgNomeBancoEntregaQI", "imgNomeBancoQI", "imgNomeBancoQI2", "imgNomeBancoQI3"}},
    {"604",
     {"imgNomeBancoEntregaIndustrial", "imgNomeBancoIndustrial", "imgNomeBancoIndustrial2",
      "imgNomeBancoIndustrial3"}},
    {"457", {"imgNomeBancoEntregaUY3", "imgNomeBancoUY3", "imgNomeBancoUY32", "imgNomeBancoUY33"}},
    {"094",
     {"imgNomeBancoEntregaFinaxis", "imgNomeBancoFinaxis", "imgNomeBancoFinaxis2", "imgNomeBancoFinaxis3"}},
    {"274", {"imgNomeBancoEntregaBMP", "imgNomeBancoBMP", "imgNomeBancoBMP2", "imgNomeBancoBMP3"}},
    {"133",
     {"imgNomeBancoEntregaCresol", "imgNomeBancoCresol", "imgNomeBancoCresol2", "imgNomeBancoCresol3"}},
    {"336",
     {"imgNomeBancoEntregaC6Bank", "imgNomeBancoC6Bank", "imgNomeBancoC6Bank2", "imgNomeBancoC6Bank3"}},
    {"208", {"imgNomeBancoEntregaBTG", "imgNomeBancoBTG1", "imgNomeBancoBTG2", "imgNomeBancoBTG3"}},
    {"637",
     {"imgNomeBancoEntregaSofisa", "imgNomeBancoSofisa1", "imgNomeBancoSofisa2", "imgNomeBancoSofisa3"}},
};

}  // namespace

const std::vector<TLogoBanco>& LogosBanco() {
  static const std::vector<TLogoBanco> logos(std::begin(kLogos), std::end(kLogos));
  return logos;
}

const TLogoBanco* LogoDoBanco(const std::string& codigo3) {
  for (const TLogoBanco& l : LogosBanco())
    if (codigo3 == l.codigo) return &l;
  return nullptr;
}

std::string NomeLogoBanco(const std::string& codigo3) {
  if (auto m = ProcurarModuloBanco(codigo3); m && m->GetNomeBanco) return m->GetNomeBanco();
  return "Banco " + codigo3;
}
