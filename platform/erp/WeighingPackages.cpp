// VESKA_VEN.PESO_BRUTO_PRODUTO: the packed tare of a product for a number of pieces and boxes.
#include "db/Session.h"
#include "db/oracle/Packages.h"
#include "erp/Packages.h"

namespace erp {

void RegisterWeighingPackages() {
  using db::Session;
  using db::Variant;
  using db::oracle::PackageArgs;
  using db::oracle::ParamMode;
  auto& p = db::oracle::Packages::Instance();
  // Arguments: product sequence, a weight (unused by the stand-in), pieces, boxes. The stand-in's
  // rule: the product's production tare per piece plus its packaging's weight per box.
  p.RegisterFunction(
      "VESKA_VEN.PESO_BRUTO_PRODUTO", {ParamMode::In, ParamMode::In, ParamMode::In, ParamMode::In},
      [](Session& s, PackageArgs& a) {
        if (a[0].IsNull()) return Variant(0.0);
        auto st = s.Prepare(
            "SELECT NVL(p.TARA_PRODUCAO, 0), NVL(e.PESO, 0) FROM VESKA_VEN.PRODUTO p "
            "LEFT JOIN VESKA_VEN.EMBALAGEM e ON e.SEQUENCIAL_EMBALAGEM = p.SEQUENCIAL_EMBALAGEM "
            "WHERE p.SEQUENCIAL_PRODUTO = :s");
        st->Bind({{"s", a[0]}});
        if (!st->Step()) return Variant(0.0);
        const double pecas = a[2].IsNull() ? 0 : a[2].AsFloat();
        const double caixas = a[3].IsNull() ? 0 : a[3].AsFloat();
        return Variant(st->Column(0).AsFloat() * pecas + st->Column(1).AsFloat() * caixas);
      });
}

}  // namespace erp
