// VESKA_VEN.PKG_ESTORNO_RECEPCAO.ESTORNA_ITEM(p_id_item_recepcao_produto, p_id_gancheira): takes
// one received box out of its reception. For a reception of type X the box's order batch is
// deleted and its order item recomputed; the hook rack p_id_gancheira (0: none) is marked taken
// apart by the database user today; the first RFID tag linked to a box record of the item lets
// the box go; the reception item is deleted. It runs inside the caller's transaction and never
// commits.
#include <string>

#include "db/Session.h"
#include "db/oracle/Packages.h"
#include "erp/Packages.h"

namespace erp {

void RegisterReversalPackages() {
  using db::Session;
  using db::Variant;
  using db::oracle::PackageArgs;
  using db::oracle::ParamMode;
  auto& p = db::oracle::Packages::Instance();
  p.RegisterProcedure(
      "VESKA_VEN.PKG_ESTORNO_RECEPCAO.ESTORNA_ITEM", {ParamMode::In, ParamMode::In},
      [](Session& s, PackageArgs& a) {
        const Variant item = a[0];
        const Variant gancheira = a[1].IsNull() ? Variant(int64_t{0}) : a[1];
        {
          // The first row only, as the block's cursor is read once.
          auto st = s.Prepare(
              "SELECT r.tipo_recepcao, ipl.id_item_pedido_lote, ipl.sequencial_item_pedido"
              "  FROM veska_ven.item_recepcao_produto i, veska_ven.recepcao_produto r,"
              "       veska_pcp.lote_entrada le, veska_ven.item_pedido_lote ipl"
              " WHERE i.id_item_recepcao_produto = :item"
              "   AND r.id_recepcao_produto = i.id_recepcao_produto"
              "   AND le.id_item_recepcao_produto = i.id_item_recepcao_produto"
              "   AND ipl.id_item_pedido_lote = le.id_item_pedido_lote"
              " ORDER BY le.id_lote_entrada");
          st->Bind({{"item", item}});
          std::string tipo;
          Variant lote, itemPedido;
          if (st->Step()) {
            tipo = st->Column(0).IsNull() ? "" : st->Column(0).AsString();
            lote = st->Column(1);
            itemPedido = st->Column(2);
          }
          st->Reset();
          if (tipo == "X") {
            s.Execute("DELETE FROM veska_ven.item_pedido_lote WHERE id_item_pedido_lote = :id",
                      {{"id", lote}});
            s.Execute("BEGIN VESKA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO(:s); END;",
                      {{"s", itemPedido}});
          }
        }
        s.Execute(
            "UPDATE veska_pcp.gancheira SET usuario_desmontagem = TRIM(USER), data_desmontagem = "
            "TRUNC(SYSDATE)"
            " WHERE id_gancheira = :g",
            {{"g", gancheira}});
        s.Execute(
            "UPDATE veska_pcp.tag_rfid SET id_lote_entrada = NULL"
            " WHERE id_tag_rfid = (SELECT MIN(t.id_tag_rfid) FROM veska_pcp.tag_rfid t, "
            "veska_pcp.lote_entrada le"
            "                       WHERE t.id_lote_entrada = le.id_lote_entrada"
            "                         AND le.id_item_recepcao_produto = :item)",
            {{"item", item}});
        s.Execute("DELETE FROM veska_ven.item_recepcao_produto WHERE id_item_recepcao_produto = :item",
                  {{"item", item}});
        return Variant();
      });
}

}  // namespace erp
