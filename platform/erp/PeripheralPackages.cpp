// VESKA_PCP.PKG_PARAMETRO_BALANCA_ITEM: the station's scale items.
#include "db/Session.h"
#include "db/oracle/Packages.h"
#include "erp/Packages.h"

namespace erp {

void RegisterPeripheralPackages() {
  using db::Session;
  using db::Variant;
  using db::oracle::PackageArgs;
  using db::oracle::ParamMode;
  auto& p = db::oracle::Packages::Instance();
  // Stores the serial port a detection found for a scale item.
  p.RegisterProcedure("VESKA_PCP.PKG_PARAMETRO_BALANCA_ITEM.SETAR_PORTA_SERIAL_BALANCA",
                      {ParamMode::In, ParamMode::In}, [](Session& s, PackageArgs& a) {
                        s.Execute(
                            "UPDATE VESKA_PCP.PARAMETRO_BALANCA_ITEM SET PORTA = :porta "
                            "WHERE ID_PARAMETRO_BALANCA_ITEM = :id",
                            {{"porta", a[1]}, {"id", a[0]}});
                        return Variant();
                      });
}

}  // namespace erp
