// The stand-in's routines the certificates call: VESKA_VEN.PKG_NOTA_SAIDA.DATA_FATURAMENTO (the
// billing date of a company) and VESKA_FRO.DESCRICAO_EQUIPAMENTO (a vehicle's description).
#include "db/EDatabaseError.h"
#include "db/Session.h"
#include "db/oracle/Packages.h"
#include "erp/Packages.h"
#include "erp/Query.h"

namespace erp {

using db::Session;
using db::Variant;
using db::oracle::PackageArgs;
using db::oracle::Packages;
using db::oracle::ParamMode;

// Also called by the transit guide queries.
void RegisterCertificatePackages() {
  Packages& p = Packages::Instance();
  // The company's billing date, NULL when it has none; an unknown company is an error.
  p.RegisterFunction(
      "VESKA_VEN.PKG_NOTA_SAIDA.DATA_FATURAMENTO", {ParamMode::In}, [](Session& s, PackageArgs& a) {
        if (a[0].IsNull()) return Variant();
        auto st = s.Prepare("SELECT DATA_FATURAMENTO FROM VESKA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :e");
        st->Bind({{"e", a[0]}});
        if (!st->Step())
          throw db::EDatabaseError("ORA-20110: Empresa " + a[0].AsString() + " não cadastrada.");
        return st->Column(0);
      });
  p.RegisterFunction("VESKA_FRO.DESCRICAO_EQUIPAMENTO", {ParamMode::In}, [](Session& s, PackageArgs& a) {
    if (a[0].IsNull()) return Variant();
    return QueryValue(s, "SELECT DESCRICAO FROM VESKA_FRO.EQUIPAMENTO WHERE CODIGO_EQUIPAMENTO = :c",
                      {{"c", a[0]}});
  });
}

}  // namespace erp
