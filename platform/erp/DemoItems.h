#pragma once
// One invoiced item of a demo order: the order item, the invoice's item, the item's batch link
// and the batch of plant 2817; with production and validity dates `diasProducao` days ago (and
// a year later) when it is not negative.
#include "db/Session.h"

namespace erp {

inline void InsereItemDemo(db::Session& s, int item, int pedido, int produto, double quantidade, double peso,
                           int diasProducao = -1) {
  const db::ParamValues valores = {{"i", item}, {"p", pedido}, {"r", produto}, {"q", quantidade}, {"w", peso},
                                   {"d", diasProducao}};
  if (diasProducao < 0)
    s.Execute("INSERT INTO VESKA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
              "QUANTIDADE, PESO) VALUES (:i, :p, :r, :q, :w)",
              valores);
  else
    s.Execute("INSERT INTO VESKA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
              "QUANTIDADE, PESO, DATA_PRODUCAO, DATA_VALIDADE) "
              "VALUES (:i, :p, :r, :q, :w, TRUNC(SYSDATE) - :d, TRUNC(SYSDATE) - :d + 365)",
              valores);
  s.Execute("INSERT INTO VESKA_VEN.ITEM_SAIDA_PRODUTO (SEQUENCIAL_ITEM_SAIDA, SEQUENCIAL_NOTA_SAIDA, "
            "SEQUENCIAL_PRODUTO, QUANTIDADE, PESO) VALUES (:i, :p, :r, :q, :w)",
            valores);
  s.Execute("INSERT INTO VESKA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, QUANTIDADE, "
            "PESO) VALUES (:i, :i, :q, :w)",
            valores);
  s.Execute("INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_PEDIDO_LOTE, CODIGO_SIF) "
            "VALUES (:i, :i, '2817')",
            {{"i", item}});
}

}  // namespace erp
