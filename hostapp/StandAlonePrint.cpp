#include "StandAlonePrint.h"

#include <algorithm>

#include "Host.h"
#include "db/Session.h"
#include "forms/core/Exception.h"
#include "hostwindows/TF_CertificadoInspecaoAvulsa.h"

namespace host {

namespace {

const char* const kStandAloneDatabase = "Kolbrite_Host_Avulsa";

}  // namespace

const std::vector<std::string>& StandAloneEntryPoints() {
  static const std::vector<std::string> list = {"ex_impressao_certificado_sanitario_avulso_orvelane",
                                                "ex_impressao_guia_transito_avulso_orvelane"};
  return list;
}

bool IsStandAlone(const std::string& entryPoint) {
  const auto& list = StandAloneEntryPoints();
  return std::find(list.begin(), list.end(), entryPoint) != list.end();
}

StandAlonePrint::StandAlonePrint(Host& host) : host_(host), database_("Database2") {
  database_.SetDatabaseName(kStandAloneDatabase);
  database_.SetHandle(&host_.Session());
  window_ = std::make_unique<TF_CertificadoInspecaoAvulsa>();
  window_->SetDatabaseName(kStandAloneDatabase);
}

StandAlonePrint::~StandAlonePrint() {
  window_.reset();
  database_.SetHandle(nullptr);
}

void StandAlonePrint::Refresh() {
  TF_CertificadoInspecaoAvulsa& w = *window_;
  w.Q_Empresa.Close();
  w.Q_Empresa.ParamByName("CODIGO_EMPRESA").SetAsInteger(host_.GetOptions().company);
  w.Q_Empresa.Open();
  w.Q_Certificado_Avulsa.Close();
  w.Q_Certificado_Avulsa.Open();
}

void StandAlonePrint::AddItem(int product, double weight, double volume, const std::string& nature) {
  db::Session& s = host_.Session();
  s.Execute(
      "INSERT INTO VESKA_VEN.TEMP_CERTIFICADO_AVULSA (SEQUENCIAL_ITEM, SEQUENCIAL_PRODUTO, PESO, VOLUME, "
      "NATUREZA) "
      "SELECT NVL(MAX(SEQUENCIAL_ITEM), 0) + 1, :p, :w, :v, :n FROM VESKA_VEN.TEMP_CERTIFICADO_AVULSA",
      {{"p", product}, {"w", weight}, {"v", volume}, {"n", nature}});
  s.Commit();
  Refresh();
}

void StandAlonePrint::ClearItems() {
  host_.Session().Execute("DELETE VESKA_VEN.TEMP_CERTIFICADO_AVULSA");
  host_.Session().Commit();
  Refresh();
}

PrintResult StandAlonePrint::Print(const std::string& entryPoint) {
  PrintResult result;
  auto routine =
      reinterpret_cast<void (*)(TF_CertificadoInspecaoAvulsa**)>(host_.Resolve(entryPoint.c_str()));
  if (!routine) {
    result.outcome = PrintResult::Failed;
    result.message = "A biblioteca não exporta " + entryPoint + ".";
    return result;
  }
  TF_CertificadoInspecaoAvulsa* variable = window_.get();
  try {
    Refresh();
    // Each call starts from the job's design.
    window_->RestauraConfiguracaoImpressao();
    window_->RDprint1.Open();
    routine(&variable);
    window_->RDprint1.Close();
  } catch (const forms::EAbort&) {
    window_->RDprint1.Close();
    result.outcome = PrintResult::Aborted;
  } catch (const std::exception& e) {
    window_->RDprint1.Close();
    result.outcome = PrintResult::Failed;
    result.message = e.what();
  }
  return result;
}

std::vector<mp::Page> StandAlonePrint::Pages() const {
  return window_->RDprint1.Pages();
}

std::string StandAlonePrint::PagesText() const {
  return window_->RDprint1.DumpText();
}

}  // namespace host
