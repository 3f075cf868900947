// VESKA_VEN.PESO_BRUTO_PRODUTO(product sequence, net weight, pieces, boxes): the gross weight of a
// product's boxes, the net weight plus, per box, the product's production tare and its packaging.
#include "db/Session.h"
#include "db/oracle/Packages.h"
#include "erp/Packages.h"
#include "erp/Query.h"

namespace erp {

void RegisterReturnToStockPackages() {
  using db::Session;
  using db::Variant;
  using db::oracle::PackageArgs;
  using db::oracle::ParamMode;
  db::oracle::Packages::Instance().RegisterFunction(
      "VESKA_VEN.PESO_BRUTO_PRODUTO", {ParamMode::In, ParamMode::In, ParamMode::In, ParamMode::In},
      [](Session& s, PackageArgs& a) {
        const Variant tara = QueryValue(
            s,
            "SELECT NVL(p.TARA_PRODUCAO, 0) + NVL(e.PESO_EMBALAGEM, 0) FROM VESKA_VEN.PRODUTO p, VESKA_VEN.EMBALAGEM e "
            "WHERE e.ID_EMBALAGEM(+) = p.ID_EMBALAGEM AND p.SEQUENCIAL_PRODUTO = :s",
            {{"s", a[0]}});
        const double liquido = a[1].IsNull() ? 0 : a[1].AsFloat();
        const double caixas = a[3].IsNull() ? 1 : a[3].AsFloat();
        return Variant(liquido + caixas * (tara.IsNull() ? 0 : tara.AsFloat()));
      });
}

}  // namespace erp
