// VESKA_VEN.PKG_HISTORICO_RECEPCAO_PRODUTO: the differences of a reception against the boxes its
// document expected, or for a return to stock the boxes its invoice shipped (generation), and
// their justification.
#include "db/Session.h"
#include "db/oracle/Packages.h"
#include "erp/Packages.h"

namespace erp {

namespace {

// The expected boxes of a reception: those of its shipping list, or of the invoice it receives.
const char* const kEsperadas =
    "SELECT c.id_consistencia_item_recepcao, c.numero_caixa"
    "  FROM veska_ven.consistencia_item_recepcao c, veska_ven.recepcao_produto r"
    " WHERE r.id_recepcao_produto = :id"
    "   AND ((r.tipo_documento = 'R' AND c.sequencial_romaneio = r.numero_romaneio)"
    "     OR (r.tipo_documento = 'N' AND c.numero_nota_saida = r.numero_nota_entrada AND c.serie = r.serie"
    "         AND c.codigo_empresa_destino = r.codigo_empresa))";

// The expected boxes of a return to stock: the boxes of the order batches the returned invoice
// shipped, with the box's weight.
const char* const kExpedidas =
    "SELECT l.id_item_pedido_lote, le.numero_caixa, le.peso"
    "  FROM veska_ven.item_pedido_lote l, veska_pcp.lote_entrada le, veska_ven.recepcao_produto r"
    " WHERE r.id_recepcao_produto = :id"
    "   AND l.sequencial_nota_saida = r.sequencial_nota_saida"
    "   AND le.id_item_pedido_lote = l.id_item_pedido_lote";

// A return to stock against the boxes its invoice shipped: missing, extra, and a box received
// with another weight than it left with.
void GeraHistoricoRetorno(db::Session& s, const db::Variant& id) {
  const std::string esperadas = kExpedidas;
  const char* const semLinha =
      "    AND NOT EXISTS (SELECT 1 FROM veska_ven.historico_recepcao_produto h"
      "                     WHERE h.id_recepcao_produto = :id"
      "                       AND NVL(h.id_item_pedido_lote, 0) = NVL(%LOTE%, 0)"
      "                       AND NVL(h.id_item_recepcao_produto, 0) = NVL(%ITEM%, 0))";
  auto semLinhaPara = [&](const std::string& lote, const std::string& item) {
    std::string t = semLinha;
    t.replace(t.find("%LOTE%"), 6, lote);
    t.replace(t.find("%ITEM%"), 6, item);
    return t;
  };
  const std::string insere =
      "INSERT INTO veska_ven.historico_recepcao_produto"
      " (id_historico_recepcao_produto, id_recepcao_produto, id_item_recepcao_produto, id_item_pedido_lote,"
      "  justificado)";
  s.Execute(
      insere +
          " SELECT veska_ven.sq_historico_recepcao_produto.NEXTVAL, :id, NULL, e.id_item_pedido_lote, 0"
          "   FROM (" +
          esperadas +
          ") e"
          "  WHERE NOT EXISTS (SELECT 1 FROM veska_ven.item_recepcao_produto i"
          "                     WHERE i.id_recepcao_produto = :id AND i.numero_caixa = e.numero_caixa)" +
          semLinhaPara("e.id_item_pedido_lote", "NULL"),
      {{"id", id}});
  s.Execute(
      insere +
          " SELECT veska_ven.sq_historico_recepcao_produto.NEXTVAL, :id, i.id_item_recepcao_produto, NULL, 0"
          "   FROM veska_ven.item_recepcao_produto i"
          "  WHERE i.id_recepcao_produto = :id"
          "    AND NOT EXISTS (SELECT 1 FROM (" +
          esperadas + ") e WHERE e.numero_caixa = i.numero_caixa)" +
          semLinhaPara("NULL", "i.id_item_recepcao_produto"),
      {{"id", id}});
  s.Execute(insere +
                " SELECT veska_ven.sq_historico_recepcao_produto.NEXTVAL, :id, i.id_item_recepcao_produto,"
                "        e.id_item_pedido_lote, 0"
                "   FROM veska_ven.item_recepcao_produto i, (" +
                esperadas +
                ") e"
                "  WHERE i.id_recepcao_produto = :id AND e.numero_caixa = i.numero_caixa"
                "    AND ROUND(NVL(i.peso, 0), 3) <> ROUND(NVL(e.peso, 0), 3)" +
                semLinhaPara("e.id_item_pedido_lote", "i.id_item_recepcao_produto"),
            {{"id", id}});
}

}  // namespace

void RegisterReceptionClosePackages() {
  using db::Session;
  using db::Variant;
  using db::oracle::PackageArgs;
  using db::oracle::ParamMode;
  auto& p = db::oracle::Packages::Instance();

  // Regenerates the unjustified rows: a justified difference that still exists keeps its row.
  p.RegisterProcedure(
      "VESKA_VEN.PKG_HISTORICO_RECEPCAO_PRODUTO.GERA_HISTORICO_RECEPCAO", {ParamMode::In},
      [](Session& s, PackageArgs& a) {
        const Variant id = a[0];
        s.Execute(
            "DELETE FROM veska_ven.historico_recepcao_produto WHERE id_recepcao_produto = :id"
            "   AND NVL(justificado, 0) = 0",
            {{"id", id}});
        auto tipo =
            s.Prepare("SELECT tipo_recepcao FROM veska_ven.recepcao_produto WHERE id_recepcao_produto = :id");
        tipo->Bind({{"id", id}});
        if (tipo->Step() && tipo->Column(0).AsString() == "N") {
          GeraHistoricoRetorno(s, id);
          return Variant();
        }
        // Missing: an expected box no item of the reception has.
        s.Execute(
            "INSERT INTO veska_ven.historico_recepcao_produto"
            " (id_historico_recepcao_produto, id_recepcao_produto, id_item_recepcao_produto,"
            "  id_consistencia_item_recepcao, justificado)"
            " SELECT veska_ven.sq_historico_recepcao_produto.NEXTVAL, :id, NULL, "
            "e.id_consistencia_item_recepcao, 0"
            "   FROM (" +
                std::string(kEsperadas) +
                ") e"
                "  WHERE NOT EXISTS (SELECT 1 FROM veska_ven.item_recepcao_produto i"
                "                     WHERE i.id_recepcao_produto = :id AND i.numero_caixa = e.numero_caixa)"
                "    AND NOT EXISTS (SELECT 1 FROM veska_ven.historico_recepcao_produto h"
                "                     WHERE h.id_recepcao_produto = :id"
                "                       AND h.id_consistencia_item_recepcao = e.id_consistencia_item_recepcao"
                "                       AND h.id_item_recepcao_produto IS NULL)",
            {{"id", id}});
        // Extra: an item of the reception no expected box names.
        s.Execute(
            "INSERT INTO veska_ven.historico_recepcao_produto"
            " (id_historico_recepcao_produto, id_recepcao_produto, id_item_recepcao_produto,"
            "  id_consistencia_item_recepcao, justificado)"
            " SELECT veska_ven.sq_historico_recepcao_produto.NEXTVAL, :id, i.id_item_recepcao_produto, NULL, "
            "0"
            "   FROM veska_ven.item_recepcao_produto i"
            "  WHERE i.id_recepcao_produto = :id"
            "    AND NOT EXISTS (SELECT 1 FROM (" +
                std::string(kEsperadas) +
                ") e WHERE e.numero_caixa = i.numero_caixa)"
                "    AND NOT EXISTS (SELECT 1 FROM veska_ven.historico_recepcao_produto h"
                "                     WHERE h.id_recepcao_produto = :id"
                "                       AND h.id_item_recepcao_produto = i.id_item_recepcao_produto)",
            {{"id", id}});
        return Variant();
      });

  // Justifies the history rows listed under key 1 of the scratch key list.
  p.RegisterProcedure("VESKA_VEN.PKG_HISTORICO_RECEPCAO_PRODUTO.JUSTIFICAR", {ParamMode::In},
                      [](Session& s, PackageArgs& a) {
                        s.Execute(
                            "UPDATE veska_ven.historico_recepcao_produto"
                            "   SET justificado = 1, justificativa = :texto, data_justificativa = SYSDATE"
                            " WHERE id_historico_recepcao_produto IN"
                            "       (SELECT numero FROM veska.clausula_in WHERE chave = 1)",
                            {{"texto", a[0]}});
                        return Variant();
                      });

  // Undoes every justification of a reception.
  p.RegisterProcedure("VESKA_VEN.PKG_HISTORICO_RECEPCAO_PRODUTO.DESFAZER_JUSTIFICAR", {ParamMode::In},
                      [](Session& s, PackageArgs& a) {
                        s.Execute(
                            "UPDATE veska_ven.historico_recepcao_produto"
                            "   SET justificado = 0, justificativa = NULL, data_justificativa = NULL"
                            " WHERE id_recepcao_produto = :id",
                            {{"id", a[0]}});
                        return Variant();
                      });
}

}  // namespace erp
