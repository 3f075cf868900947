// The registry of bank modules by class name, filled with the pack's modules on first use.
#include "bankslip/modulos/ModulosBanco.h"

#include <map>
#include <mutex>

#include "bankslip/cbCobranca.h"

// The pack's modules by class name (ModulosPacote.cpp).
std::vector<std::pair<std::string, TcbFabricaModulo>> ModulosDoPacote();

namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, TcbFabricaModulo> factories;
};

// Filled once with the pack's modules, and kept until the process ends.
Registry& TheRegistry() {
  static Registry* r = [] {
    auto* reg = new Registry;
    for (auto& [name, factory] : ModulosDoPacote()) reg->factories[name] = std::move(factory);
    return reg;
  }();
  return *r;
}

}  // namespace

bool TcbModuloBanco::TemOperacao(const std::string& nome) const {
  if (nome == "GetNomeBanco") return GetNomeBanco != nullptr;
  if (nome == "CalcularDigitoNossoNumero") return CalcularDigitoNossoNumero != nullptr;
  if (nome == "GetCampoLivreCodigoBarra") return GetCampoLivreCodigoBarra != nullptr;
  if (nome == "GerarRemessa") return GerarRemessa != nullptr;
  if (nome == "LerRetorno") return LerRetorno != nullptr;
  if (nome == "FormatarBoleto") return FormatarBoleto != nullptr;
  return false;
}

std::string CodigoBanco3(const std::string& codigo) {
  return AjustarTexto(codigo, 3, false, '0');
}

std::unique_ptr<TcbModuloBanco> ProcurarModuloBanco(const std::string& codigo3) {
  Registry& r = TheRegistry();
  TcbFabricaModulo f;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.factories.find("TcbBanco" + codigo3);
    if (it == r.factories.end()) return nullptr;
    f = it->second;
  }
  return f();
}

void RegistrarModuloBanco(const std::string& nomeClasse, TcbFabricaModulo fabrica) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.factories[nomeClasse] = std::move(fabrica);
}

void RemoverRegistroModuloBanco(const std::string& nomeClasse) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.factories.erase(nomeClasse);
}

std::vector<std::string> ModulosRegistrados() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  std::vector<std::string> names;
  for (const auto& [name, f] : r.factories) names.push_back(name);
  return names;
}
