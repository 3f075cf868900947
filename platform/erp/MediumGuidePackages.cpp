// Server functions the transit guide queries call: the vehicle description of the fleet and the
// billing date of a company.
#include "db/EDatabaseError.h"
#include "db/Session.h"
#include "db/oracle/Packages.h"
#include "erp/Query.h"

namespace erp {

namespace {

using db::Session;
using db::Variant;
using db::oracle::PackageArgs;
using db::oracle::Packages;
using db::oracle::ParamMode;

void RegisterMediumGuidePackages() {
  Packages& p = Packages::Instance();
  // The description of a vehicle of the fleet (NULL for an unknown code).
  p.RegisterFunction("VESKA_FRO.DESCRICAO_EQUIPAMENTO", {ParamMode::In}, [](Session& s, PackageArgs& a) {
    if (a[0].IsNull()) return Variant();
    return QueryValue(s, "SELECT DESCRICAO FROM VESKA_FRO.EQUIPAMENTO WHERE CODIGO_EQUIPAMENTO = :c",
                      {{"c", a[0]}});
  });
  // The billing date of a company: its DATA_FATURAMENTO, else today; a company that does not
  // exist is an error.
  p.RegisterFunction(
      "VESKA_VEN.PKG_NOTA_SAIDA.DATA_FATURAMENTO", {ParamMode::In}, [](Session& s, PackageArgs& a) {
        if (a[0].IsNull()) return Variant();
        auto st = s.Prepare(
            "SELECT NVL(DATA_FATURAMENTO, TRUNC(SYSDATE)) FROM VESKA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :e");
        st->Bind({{"e", a[0]}});
        if (!st->Step())
          throw db::EDatabaseError("ORA-20110: Empresa " + a[0].AsString() + " não cadastrada.");
        return st->Column(0);
      });
}

}  // namespace

// Registered when the library loads, like the other routines of the stand-in.
static const bool kMediumGuidePackages = (RegisterMediumGuidePackages(), true);

}  // namespace erp
