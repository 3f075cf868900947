// Demo rows of the divergence report: the open transfer by shipping list 7001 receives the
// branch's invoice 88125, which carries one box more of product 101 than arrived (the box the
// shipping list expected and the reception misses) and 2 kg less of product 102 than weighed.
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
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET SEQUENCIAL_NOTA_ENTRADA = 9004 "
      "WHERE TIPO_RECEPCAO = 'E' AND NUMERO_ROMANEIO = 7001 AND DATA_ENCERRAMENTO IS NULL",
  };
  for (const char* sql : script) s.Execute(sql);
}

}  // namespace erp
