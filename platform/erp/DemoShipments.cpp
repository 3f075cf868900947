#include "erp/DemoShipments.h"

#include <string>

#include "db/Session.h"

namespace erp {

namespace {

struct Produto {
  int id;
  const char* descricao;
  const char* natureza;
  int comestivel;
};

const Produto kProdutos[] = {
    {101, "CARNE BOVINA DESOSSADA CONGELADA - ALCATRA", "CAIXAS", 1},
    {102, "CARNE BOVINA DESOSSADA CONGELADA - CONTRAFILE", "CAIXAS", 1},
    {103, "CARNE BOVINA DESOSSADA CONGELADA - PICANHA", "CAIXAS", 1},
    {104, "CARNE BOVINA DESOSSADA CONGELADA - FRALDINHA", "CAIXAS", 1},
    {105, "CARNE BOVINA DESOSSADA CONGELADA - MAMINHA", "CAIXAS", 1},
    {106, "CARNE BOVINA DESOSSADA RESFRIADA - COXAO MOLE", "CAIXAS", 1},
    {107, "CARNE BOVINA DESOSSADA RESFRIADA - COXAO DURO", "CAIXAS", 1},
    {108, "CARNE BOVINA DESOSSADA RESFRIADA - PATINHO", "CAIXAS", 1},
    {109, "CARNE BOVINA DESOSSADA RESFRIADA - LAGARTO", "CAIXAS", 1},
    {110, "CARNE BOVINA DESOSSADA RESFRIADA - ACEM", "CAIXAS", 1},
    {111, "CARNE BOVINA DESOSSADA RESFRIADA - PALETA", "CAIXAS", 1},
    {112, "MIUDOS BOVINOS CONGELADOS - FIGADO", "CAIXAS", 1},
    {113, "MIUDOS BOVINOS CONGELADOS - LINGUA", "CAIXAS", 1},
    {114, "MIUDOS BOVINOS CONGELADOS - CORACAO", "CAIXAS", 1},
    {115, "SEBO BOVINO INDUSTRIAL", "BAGS", 0},
};

}  // namespace

void PopulateShipments(db::Session& s) {
  for (const Produto& p : kProdutos)
    s.Execute(
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, NATUREZA_VOLUME, "
        "COMESTIVEL) "
        "VALUES (:id, :codigo, :descricao, :natureza, :comestivel)",
        {{"id", p.id},
         {"codigo", std::to_string(p.id)},
         {"descricao", p.descricao},
         {"natureza", p.natureza},
         {"comestivel", p.comestivel}});
  s.Execute(
      "INSERT INTO VESKA_VEN.PARAMETROS (CODIGO_EMPRESA, IMPRIME_DADOS_CERTIFICADO, SOMA_FRETE_NOTA) "
      "VALUES (1, 1, 0)");
  s.Execute(
      "INSERT INTO VESKA_VEN.PARAMETROS (CODIGO_EMPRESA, IMPRIME_DADOS_CERTIFICADO, SOMA_FRETE_NOTA) "
      "VALUES (2, 0, 0)");
  s.Execute(
      "INSERT INTO VESKA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA_SAIDA, PLACA_VEICULO, MEIO_TRANSPORTE, "
      "NUMERO_LACRE, HORA_LACRE) VALUES (7001, TRUNC(SYSDATE), 'QAB-1234', 'RODOVIARIO', '0778899', "
      "'06:30')");
  s.Execute(
      "INSERT INTO VESKA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA_SAIDA, PLACA_VEICULO, MEIO_TRANSPORTE, "
      "NUMERO_LACRE, HORA_LACRE) VALUES (7002, TRUNC(SYSDATE), 'NJK-5E21', 'RODOVIARIO', '0778912', "
      "'14:10')");
  struct Pedido {
    int pedido, romaneio, entidade, primeiro, itens, nota;
    const char* observacao;
  };
  const Pedido pedidos[] = {
      {5001, 7001, 1001, 101, 14, 245101,
       "PRODUTO CONGELADO. MANTER A -18 GRAUS OU MENOS DURANTE O TRANSPORTE."},
      {5002, 7001, 1002, 106, 5, 245102, nullptr},
      {5003, 7002, 1002, 112, 4, 245103, nullptr},
  };
  int item = 0;
  for (const Pedido& p : pedidos) {
    s.Execute(
        "INSERT INTO VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, ID_ENTIDADE, DATA_PEDIDO, "
        "OBSERVACAO_CERTIFICADO, SEQUENCIAL_ROMANEIO) VALUES (:p, 1, :e, TRUNC(SYSDATE) - 2, :o, :r)",
        {{"p", p.pedido},
         {"e", p.entidade},
         {"o", p.observacao ? db::Variant(std::string(p.observacao)) : db::Variant()},
         {"r", p.romaneio}});
    s.Execute(
        "INSERT INTO VESKA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, "
        "NUMERO_NOTA, SERIE, DATA_EMISSAO) VALUES (:p, :p, 1, :n, '1', TRUNC(SYSDATE))",
        {{"p", p.pedido}, {"n", p.nota}});
    for (int i = 0; i < p.itens; ++i) {
      ++item;
      const int produto = p.primeiro + i % (116 - p.primeiro);
      const double quantidade = 20 + (item * 7) % 40;
      const double peso = quantidade * (18.5 + (item % 5) * 1.25);
      InsereItemDemo(s, item, p.pedido, produto, quantidade, peso);
    }
  }
}

void InsereItemDemo(db::Session& s, int item, int pedido, int produto, double quantidade, double peso,
                    const char* sif, int diasProducao) {
  const db::ParamValues valores = {
      {"i", item}, {"p", pedido}, {"r", produto}, {"q", quantidade}, {"w", peso}};
  if (diasProducao < 0)
    s.Execute(
        "INSERT INTO VESKA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
        "QUANTIDADE, PESO) VALUES (:i, :p, :r, :q, :w)",
        valores);
  else
    s.Execute(
        "INSERT INTO VESKA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
        "QUANTIDADE, PESO, DATA_PRODUCAO, DATA_VALIDADE) "
        "VALUES (:i, :p, :r, :q, :w, TRUNC(SYSDATE) - :d, TRUNC(SYSDATE) - :d + 365)",
        {{"i", item}, {"p", pedido}, {"r", produto}, {"q", quantidade}, {"w", peso}, {"d", diasProducao}});
  s.Execute(
      "INSERT INTO VESKA_VEN.ITEM_SAIDA_PRODUTO (SEQUENCIAL_ITEM_SAIDA, SEQUENCIAL_NOTA_SAIDA, "
      "SEQUENCIAL_PRODUTO, QUANTIDADE, PESO) VALUES (:i, :p, :r, :q, :w)",
      valores);
  s.Execute(
      "INSERT INTO VESKA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, QUANTIDADE, "
      "PESO) VALUES (:i, :i, :q, :w)",
      valores);
  s.Execute(
      "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_PEDIDO_LOTE, CODIGO_SIF) "
      "VALUES (:i, :i, :s)",
      {{"i", item}, {"s", std::string(sif)}});
}

}  // namespace erp
