// VESKA_PCP.PKG_PALLET.ADICIONA_CAIXA_PALLET(p_id_pallet, p_id_camara, p_id_lote_entrada): puts a
// received box on a pallet (the box record and its reception item), in the pallet's chamber when
// one is given. The server refuses an unknown pallet or box and a pallet already taken apart.
#include <string>

#include "db/EDatabaseError.h"
#include "db/Session.h"
#include "db/oracle/Packages.h"
#include "erp/Packages.h"
#include "erp/Query.h"

namespace erp {

void RegisterReceptionInsertPackages() {
  using db::Session;
  using db::Variant;
  using db::oracle::PackageArgs;
  using db::oracle::ParamMode;
  auto& p = db::oracle::Packages::Instance();

  p.RegisterProcedure(
      "VESKA_PCP.PKG_PALLET.ADICIONA_CAIXA_PALLET", {ParamMode::In, ParamMode::In, ParamMode::In},
      [](Session& s, PackageArgs& a) {
        const Variant pallet = a[0], camara = a[1], lote = a[2];
        const Variant situacao = QueryValue(
            s, "SELECT NVL(SITUACAO, 'I') FROM VESKA_PCP.PALLET WHERE ID_PALLET = :id", {{"id", pallet}});
        if (situacao.IsNull())
          throw db::EDatabaseError("ORA-20101: Pallet " + pallet.AsString() + " não encontrado.");
        if (situacao.AsString() == "D")
          throw db::EDatabaseError("ORA-20107: Pallet " + pallet.AsString() + " desmontado.");
        if (QueryValue(s, "SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = :id",
                       {{"id", lote}})
                .AsInteger() == 0)
          throw db::EDatabaseError("ORA-20108: Caixa " + lote.AsString() + " não encontrada.");
        s.Execute(
            "UPDATE VESKA_PCP.LOTE_ENTRADA SET ID_PALLET = :pallet, CODIGO_CAMARA = NVL(:camara, "
            "CODIGO_CAMARA) "
            "WHERE ID_LOTE_ENTRADA = :id",
            {{"pallet", pallet}, {"camara", camara}, {"id", lote}});
        s.Execute(
            "UPDATE VESKA_VEN.ITEM_RECEPCAO_PRODUTO SET ID_PALLET = :pallet WHERE ID_ITEM_RECEPCAO_PRODUTO = "
            "(SELECT ID_ITEM_RECEPCAO_PRODUTO FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = :id)",
            {{"pallet", pallet}, {"id", lote}});
        return Variant();
      });
}

}  // namespace erp
