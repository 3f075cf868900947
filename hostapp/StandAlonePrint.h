#pragma once
// The host's side of a stand-alone certificate or guide: its stand-alone window on its own
// database component, the items kept in the scratch table VESKA_VEN.TEMP_CERTIFICADO_AVULSA, the
// job reset to its design and opened before the printing call, and the pages afterwards.
#include <memory>
#include <string>
#include <vector>

#include "CertificatePrint.h"
#include "db/TDatabase.h"
#include "matrixprint/TRDprint.h"

class TF_CertificadoInspecaoAvulsa;

namespace host {

class Host;

// The two entry points printed from the stand-alone window.
const std::vector<std::string>& StandAloneEntryPoints();
bool IsStandAlone(const std::string& entryPoint);

class StandAlonePrint {
 public:
  explicit StandAlonePrint(Host& host);
  ~StandAlonePrint();

  TF_CertificadoInspecaoAvulsa& Window() { return *window_; }

  // Reopens the window's item query and its company (the host's default company).
  void Refresh();
  // Adds an item to the scratch table; removes every item.
  void AddItem(int product, double weight, double volume, const std::string& nature);
  void ClearItems();

  PrintResult Print(const std::string& entryPoint);
  std::vector<mp::Page> Pages() const;
  std::string PagesText() const;

 private:
  Host& host_;
  db::TDatabase database_;
  std::unique_ptr<TF_CertificadoInspecaoAvulsa> window_;
};

}  // namespace host
