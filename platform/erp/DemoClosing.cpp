// Demo rows of the reception close: the open transfer by shipping list 7001 gets boxes, so that
// it can be closed from the list window with differences against the boxes the list expected
// (one box missing, one extra), and its products a net weight for the reception report.
#include "db/Session.h"

namespace erp {

void PopulateClosingDemo(db::Session& s) {
  s.Execute("UPDATE VESKA_VEN.PRODUTO SET PESO_LIQUIDO = 25 WHERE SEQUENCIAL_PRODUTO IN (101, 102)");
  s.Execute(
      "UPDATE VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO SET SEQUENCIAL_PRODUTO = 101, PESO = 25.4, "
      "DATA_PRODUCAO = TRUNC(SYSDATE) - 3 WHERE ID_CONSISTENCIA_ITEM_RECEPCAO = 1");
  s.Execute(
      "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, SEQUENCIAL_ROMANEIO, "
      "NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, DATA_PRODUCAO) "
      "VALUES (901, 7001, '00012345009', 101, 24.8, TRUNC(SYSDATE) - 3)");
  struct Caixa {
    const char* numero;
    int produto;
    double peso;
    int pecas;
  };
  static const Caixa caixas[] = {
      {"00012345002", 101, 25.4, 1}, {"00012345011", 102, 23.9, 2}, {"00012345012", 102, 26.1, 2}};
  for (const Caixa& c : caixas)
    s.Execute(
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "SEQUENCIAL_PRODUTO, "
        "NUMERO_CAIXA, PESO, PESO_BRUTO, QUANTIDADE, DATA_PRODUCAO) "
        "SELECT VESKA_VEN.SQ_ITEM_RECEPCAO_PRODUTO.NEXTVAL, R.ID_RECEPCAO_PRODUTO, :produto, :caixa, :peso, "
        ":peso + 1.2, "
        ":pecas, TRUNC(SYSDATE) - 3 FROM VESKA_VEN.RECEPCAO_PRODUTO R "
        "WHERE R.TIPO_RECEPCAO = 'E' AND R.NUMERO_ROMANEIO = 7001 AND R.DATA_ENCERRAMENTO IS NULL",
        {{"produto", c.produto}, {"caixa", c.numero}, {"peso", c.peso}, {"pecas", c.pecas}});
}

}  // namespace erp
