#include "erp/DemoMediumGuides.h"

#include <string>

#include "db/Session.h"

namespace erp {

void PopulateMediumGuideShipments(db::Session& s) {
  // What the guides' own report queries read besides the orders: the billing clients, the
  // vehicle, the company's address and the products' billing descriptions.
  s.Execute(
      "INSERT INTO VESKA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CIDADE, UF, ENDERECO, NUMERO) "
      "SELECT E.ID_ENTIDADE, E.RAZAO_SOCIAL, E.CIDADE, E.UF, 'Av. Principal', '1000' FROM VESKA_VEN.ENTIDADE "
      "E "
      "WHERE NOT EXISTS (SELECT 1 FROM VESKA_FIN.CLIENTE C WHERE C.CODIGO_CLIENTE = E.ID_ENTIDADE)");
  s.Execute(
      "INSERT INTO VESKA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, DESCRICAO) VALUES (7401, 'CAMINHAO BAU "
      "FRIGORIFICO')");
  s.Execute(
      "UPDATE VESKA_FIS.EMPRESA SET ENDERECO = 'Rodovia MT-140, Km 12', NUMERO = 'S/N' WHERE ENDERECO IS "
      "NULL");
  s.Execute(
      "UPDATE VESKA_VEN.PRODUTO SET DESCRICAO_FATURAMENTO = DESCRICAO, ESPECIE_VOLUME = NATUREZA_VOLUME "
      "WHERE DESCRICAO_FATURAMENTO IS NULL");
  s.Execute("UPDATE VESKA_VEN.PRODUTO SET SIF = 2817 WHERE SIF IS NULL");
  // Two cuts certify in parts: a row for each part in the Pellucar and Orvelane guides.
  s.Execute(
      "INSERT INTO VESKA_VEN.COMPOSICAO_CERTIFICADO (SEQUENCIAL_PRODUTO, DESCRICAO, QUANTIDADE, PERCENTUAL) "
      "VALUES (101, 'QUARTO DIANTEIRO BOVINO', NULL, 45)");
  s.Execute(
      "INSERT INTO VESKA_VEN.COMPOSICAO_CERTIFICADO (SEQUENCIAL_PRODUTO, DESCRICAO, QUANTIDADE, PERCENTUAL) "
      "VALUES (101, 'QUARTO TRASEIRO BOVINO', NULL, 55)");
  s.Execute(
      "INSERT INTO VESKA_VEN.COMPOSICAO_CERTIFICADO (SEQUENCIAL_PRODUTO, DESCRICAO, QUANTIDADE, PERCENTUAL) "
      "VALUES (102, 'MEIA CARCACA BOVINA', 2, NULL)");

  struct Embarque {
    int romaneio;
    const char* placa;
    const char* lacre;
    int pedido;
    int entidade;
    int itens;
    const char* observacao;
  };
  // Shipments 7401 to 7407: Pellucar, PellucarNorte, Orvelane (orders 5403 and 5411), Tessaron,
  // TessaronPara, Vinteral, Dalvessi.
  const Embarque embarques[] = {
      {7401, "PLC-4A01", "1401001", 5401, 1001, 17, nullptr},
      {7402, "PLN-4B02", "1401002", 5402, 1002, 8, nullptr},
      {7403, "ORV-4C03", "1401003", 5403, 1001, 4, nullptr},
      {7403, "ORV-4C03", "1401003", 5411, 1002, 3, nullptr},
      {7404, "TSR-4D04", "1401004", 5404, 1001, 12, "MANTER SOB REFRIGERACAO DE 0 A 4 GRAUS."},
      {7405, "TSP-4E05", "1401005", 5405, 1002, 6, "CARGA DESTINADA AO PORTO DE BELEM."},
      {7406, "VNT-4F06", "1401006", 5406, 1001, 9, "PRODUTO CONGELADO."},
      {7407, "DLV-4G07", "1401007", 5407, 1002, 21, "TRANSPORTE EM CAMARA FRIA."},
  };
  int item = 7400;
  int anterior = 0;
  for (const Embarque& e : embarques) {
    if (e.romaneio != anterior)
      s.Execute(
          "INSERT INTO VESKA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA_SAIDA, PLACA_VEICULO, MEIO_TRANSPORTE, "
          "NUMERO_LACRE, HORA_LACRE, CODIGO_VEICULO) VALUES (:r, TRUNC(SYSDATE) + 6 / 24, :p, 'RODOVIARIO', "
          ":l, '06:00', 7401)",
          {{"r", e.romaneio}, {"p", e.placa}, {"l", e.lacre}});
    anterior = e.romaneio;
    s.Execute(
        "INSERT INTO VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, ID_ENTIDADE, DATA_PEDIDO, "
        "OBSERVACAO_CERTIFICADO, SEQUENCIAL_ROMANEIO) VALUES (:p, 1, :e, TRUNC(SYSDATE) - 1, :o, :r)",
        {{"p", e.pedido},
         {"e", e.entidade},
         {"o", e.observacao ? db::Variant(std::string(e.observacao)) : db::Variant()},
         {"r", e.romaneio}});
    const int numero = 347000 + e.pedido % 1000;
    s.Execute(
        "INSERT INTO VESKA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, "
        "NUMERO_NOTA, SERIE, DATA_EMISSAO, NOTA_SAIDA, CODIGO_CLIENTE, SEQUENCIAL_ROMANEIO, SITUACAO) "
        "VALUES (:p, :p, 1, :n, '1', TRUNC(SYSDATE), :n, :e, :r, 'G')",
        {{"p", e.pedido}, {"n", numero}, {"e", e.entidade}, {"r", e.romaneio}});
    for (int i = 0; i < e.itens; ++i) {
      ++item;
      // Distinct products within an order (101 to 114 and again from 101 with a second weight).
      const int produto = 101 + (e.pedido + i) % 14;
      const double quantidade = 8 + (item * 7) % 25;
      const double peso = quantidade * (18.5 + (item % 5) * 1.25);
      const db::ParamValues valores = {
          {"i", item}, {"p", e.pedido}, {"r", produto}, {"q", quantidade}, {"w", peso}};
      s.Execute(
          "INSERT INTO VESKA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
          "QUANTIDADE, PESO) VALUES (:i, :p, :r, :q, :w)",
          valores);
      s.Execute(
          "INSERT INTO VESKA_VEN.ITEM_SAIDA_PRODUTO (SEQUENCIAL_ITEM_SAIDA, SEQUENCIAL_NOTA_SAIDA, "
          "SEQUENCIAL_PRODUTO, QUANTIDADE, PESO) VALUES (:i, :p, :r, :q, :w)",
          valores);
      s.Execute(
          "INSERT INTO VESKA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, QUANTIDADE, "
          "PESO) VALUES (:i, :i, :q, :w)",
          valores);
    }
  }
}

}  // namespace erp
