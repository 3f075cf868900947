// VESKA_VEN.PKG_HISTORICO_RECEPCAO_PRODUTO: the differences of a reception against the boxes its
// document expected (generation), and their justification.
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
        s.Execute("DELETE FROM veska_ven.historico_recepcao_produto WHERE id_recepcao_produto = :id"
                  "   AND NVL(justificado, 0) = 0",
                  {{"id", id}});
        // Missing: an expected box no item of the reception has.
        s.Execute(
            "INSERT INTO veska_ven.historico_recepcao_produto"
            " (id_historico_recepcao_produto, id_recepcao_produto, id_item_recepcao_produto,"
            "  id_consistencia_item_recepcao, justificado)"
            " SELECT veska_ven.sq_historico_recepcao_produto.NEXTVAL, :id, NULL, e.id_consistencia_item_recepcao, 0"
            "   FROM (" + std::string(kEsperadas) + ") e"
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
            " SELECT veska_ven.sq_historico_recepcao_produto.NEXTVAL, :id, i.id_item_recepcao_produto, NULL, 0"
            "   FROM veska_ven.item_recepcao_produto i"
            "  WHERE i.id_recepcao_produto = :id"
            "    AND NOT EXISTS (SELECT 1 FROM (" + std::string(kEsperadas) + ") e WHERE e.numero_caixa = i.numero_caixa)"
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
