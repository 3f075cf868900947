// VESKA_VEN.PKG_RECEPCAO_PRODUTO's export reception and its undo, and the session switch
// VESKA_VEN.PKG_ITEM_PEDIDO_LOTE.SET_RECEPCAO_TRIANGULAR.
#include "db/Session.h"
#include "db/oracle/Packages.h"
#include "erp/Packages.h"

namespace erp {

const char* const kRecepcaoTriangular = "VESKA_VEN.PKG_ITEM_PEDIDO_LOTE.RECEPCAO_TRIANGULAR";

namespace {

// The boxes of the reception's local export order not yet received against that order.
const char* const kCaixasPendentes =
    "SELECT le.numero_caixa, ip.sequencial_produto, ipl.peso, ipl.quantidade"
    "  FROM veska_ven.recepcao_produto r, veska_ven.item_pedido ip, veska_ven.item_pedido_lote ipl,"
    "       veska_pcp.lote_entrada le"
    " WHERE r.id_recepcao_produto = :id"
    "   AND ip.sequencial_pedido = r.sequencial_pedido_export_local"
    "   AND ipl.sequencial_item_pedido = ip.sequencial_item_pedido"
    "   AND le.id_item_pedido_lote = ipl.id_item_pedido_lote"
    "   AND le.numero_caixa IS NOT NULL"
    "   AND NOT EXISTS (SELECT 1 FROM veska_ven.item_recepcao_produto i, veska_ven.recepcao_produto r2"
    "                    WHERE i.numero_caixa = le.numero_caixa"
    "                      AND r2.id_recepcao_produto = i.id_recepcao_produto"
    "                      AND r2.sequencial_pedido_export_local = r.sequencial_pedido_export_local)"
    " ORDER BY le.numero_caixa";

db::Variant PedidoDaRecepcao(db::Session& s, const db::Variant& id) {
  auto st = s.Prepare(
      "SELECT sequencial_pedido_export_local FROM veska_ven.recepcao_produto"
      " WHERE id_recepcao_produto = :id");
  st->Bind({{"id", id}});
  if (!st->Step()) throw db::EDatabaseError("ORA-20101: Recepção " + id.AsString() + " não encontrada.");
  db::Variant pedido = st->Column(0);
  if (pedido.IsNull()) throw db::EDatabaseError("ORA-20102: Recepção sem pedido de exportação local.");
  return pedido;
}

}  // namespace

void RegisterExportReceptionPackages() {
  using db::Session;
  using db::Variant;
  using db::oracle::PackageArgs;
  using db::oracle::ParamMode;
  auto& p = db::oracle::Packages::Instance();

  // While set (1), the order's boxes may be received by a reception of another company.
  p.RegisterProcedure("VESKA_VEN.PKG_ITEM_PEDIDO_LOTE.SET_RECEPCAO_TRIANGULAR", {ParamMode::In},
                      [](Session& s, PackageArgs& a) {
                        s.SetState(kRecepcaoTriangular,
                                   a[0].IsNull() ? Variant() : Variant(a[0].AsInteger()));
                        return Variant();
                      });

  // Receives every pending box of the reception's local export order as an item of it. Needs the
  // triangular switch of the session.
  p.RegisterProcedure(
      "VESKA_VEN.PKG_RECEPCAO_PRODUTO.FAZER_RECEPCAO_EXPORTACAO", {ParamMode::In},
      [](Session& s, PackageArgs& a) {
        const Variant id = a[0];
        const Variant chave = s.State(kRecepcaoTriangular);
        if (chave.IsNull() || chave.AsInteger() != 1)
          throw db::EDatabaseError("ORA-20103: Recepção triangular não habilitada na sessão.");
        PedidoDaRecepcao(s, id);
        s.Execute(
            "INSERT INTO veska_ven.item_recepcao_produto (id_item_recepcao_produto, id_recepcao_produto,"
            " sequencial_produto, numero_caixa, peso, quantidade, codigo_almoxarifado, "
            "id_destino_recepcao_produto,"
            " forma_entrada, usuario)"
            " SELECT veska_ven.sq_item_recepcao_produto.NEXTVAL, r.id_recepcao_produto, c.sequencial_produto,"
            "        c.numero_caixa, c.peso, c.quantidade, r.codigo_almoxarifado, "
            "r.id_destino_recepcao_produto,"
            "        'L', USER"
            "   FROM (" +
                std::string(kCaixasPendentes) +
                ") c, veska_ven.recepcao_produto r"
                "  WHERE r.id_recepcao_produto = :id",
            {{"id", id}});
        return Variant();
      });

  // Removes the items of the reception that came from its local export order.
  p.RegisterProcedure(
      "VESKA_VEN.PKG_RECEPCAO_PRODUTO.DESFAZER_RECEPCAO_EXPORTACAO", {ParamMode::In},
      [](Session& s, PackageArgs& a) {
        const Variant id = a[0];
        const Variant pedido = PedidoDaRecepcao(s, id);
        s.Execute(
            "UPDATE veska_pcp.lote_entrada SET id_item_recepcao_produto = NULL"
            " WHERE id_item_recepcao_produto IN (SELECT id_item_recepcao_produto FROM "
            "veska_ven.item_recepcao_produto"
            "                                     WHERE id_recepcao_produto = :id)"
            "   AND id_item_pedido_lote IN (SELECT ipl.id_item_pedido_lote FROM veska_ven.item_pedido ip,"
            "                                      veska_ven.item_pedido_lote ipl"
            "                                WHERE ip.sequencial_pedido = :pedido"
            "                                  AND ipl.sequencial_item_pedido = ip.sequencial_item_pedido)",
            {{"id", id}, {"pedido", pedido}});
        s.Execute(
            "DELETE FROM veska_ven.item_recepcao_produto"
            " WHERE id_recepcao_produto = :id"
            "   AND numero_caixa IN (SELECT le.numero_caixa FROM veska_pcp.lote_entrada le, "
            "veska_ven.item_pedido ip,"
            "                               veska_ven.item_pedido_lote ipl"
            "                         WHERE ip.sequencial_pedido = :pedido"
            "                           AND ipl.sequencial_item_pedido = ip.sequencial_item_pedido"
            "                           AND le.id_item_pedido_lote = ipl.id_item_pedido_lote)",
            {{"id", id}, {"pedido", pedido}});
        return Variant();
      });
}

}  // namespace erp
