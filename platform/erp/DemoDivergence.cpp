// Demo rows of the divergence report: the open transfer by shipping list 7001 receives the
// branch's invoice 88125, which carries one box more of product 101 than arrived (the box the
// shipping list expected and the reception misses) and 2 kg less of product 102 than weighed;
// the receptions of a supplier's invoice carry its key.
#include <vector>

#include "db/Session.h"

namespace erp {

void PopulateDivergenceDemo(db::Session& s) {
  static const char* const script[] = {
      "UPDATE VESKA_VEN.PRODUTO SET TOLERANCIA_RECEPCAO = 0.5 WHERE SEQUENCIAL_PRODUTO = 101",
      "INSERT INTO VESKA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, "
      "CODIGO_FORNECEDOR, CODIGO_CATEGORIA, SITUACAO, DATA_ENTRADA) VALUES (9004, 1, 88125, '2', 2001, 1, "
      "'A', TRUNC(SYSDATE))",
      "INSERT INTO VESKA_MAT.ITEM_ENTRADA (ID_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
      "CODIGO_ALMOXARIFADO, "
      "QUANTIDADE, PESO) VALUES (90041, 9004, 101, 11, 2, 50.2)",
      "INSERT INTO VESKA_MAT.ITEM_ENTRADA (ID_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
      "CODIGO_ALMOXARIFADO, "
      "QUANTIDADE, PESO) VALUES (90042, 9004, 102, 11, 4, 48)",
      // One statement in two literals (in parentheses, so that no compiler takes them for two
      // statements missing a comma).
      ("UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET SEQUENCIAL_NOTA_ENTRADA = 9004 "
       "WHERE TIPO_RECEPCAO = 'E' AND NUMERO_ROMANEIO = 7001 AND DATA_ENCERRAMENTO IS NULL"),
  };
  for (const char* sql : script) s.Execute(sql);
  // Every reception of an incoming invoice carries the invoice's key, as the reception window's
  // save sets it: the invoice of that number and series billed by one of the entity's supplier
  // codes.
  struct Chave {
    db::Variant recepcao, nota;
  };
  std::vector<Chave> chaves;
  auto st = s.Prepare(
      "SELECT R.ID_RECEPCAO_PRODUTO, MIN(N.SEQUENCIAL_NOTA_ENTRADA) "
      "FROM VESKA_VEN.RECEPCAO_PRODUTO R, VESKA_MAT.FORNECEDOR F, VESKA_MAT.NOTA_ENTRADA N "
      "WHERE R.SEQUENCIAL_NOTA_ENTRADA IS NULL AND R.TIPO_RECEPCAO <> 'N' AND F.ID_ENTIDADE = R.ID_ENTIDADE "
      "AND N.CODIGO_FORNECEDOR = F.CODIGO_FORNECEDOR AND N.NOTA_ENTRADA = R.NUMERO_NOTA_ENTRADA "
      "AND NVL(N.SERIE, ' ') = NVL(R.SERIE, ' ') AND N.CODIGO_EMPRESA = R.CODIGO_EMPRESA "
      "GROUP BY R.ID_RECEPCAO_PRODUTO");
  while (st->Step()) chaves.push_back({st->Column(0), st->Column(1)});
  st.reset();
  for (const Chave& c : chaves)
    s.Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET SEQUENCIAL_NOTA_ENTRADA = :nota WHERE ID_RECEPCAO_PRODUTO = "
        ":id",
        {{"nota", c.nota}, {"id", c.recepcao}});
}

}  // namespace erp
