// Demo rows of the supplier labels and the storage return: the supplier Charqueada Rio Claro
// (entity 2002) labels its boxes of picanha and fraldinha in two layouts, its open purchase on
// invoice 31877 holds both products, and the warehouse Armazéns Frios Pantanal (entity 2003)
// returns its boxes in a fixed-width file (demo/retorno-armazenagem-pantanal.txt).
#include "db/Session.h"

namespace erp {

void PopulateSupplierDemo(db::Session& s) {
  static const char* const script[] = {
      "INSERT INTO VESKA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, ID_ENTIDADE, SIF) VALUES (2002, 2002, 1843)",
      // The plant's materials are its products (the weighing's demo rows); these two are named as
      // the supplier bills them.
      "UPDATE VESKA_MAT.MATERIAL SET DESCRICAO = 'PICANHA BOVINA CONGELADA' WHERE CODIGO_MATERIAL = 103",
      "UPDATE VESKA_MAT.MATERIAL SET DESCRICAO = 'FRALDINHA BOVINA CONGELADA' WHERE CODIGO_MATERIAL = 104",
      "UPDATE VESKA_VEN.PRODUTO SET CODIGO_MATERIAL = SEQUENCIAL_PRODUTO, DIAS_VALIDADE = 365, PESO_BRUTO = "
      "26.2 "
      "WHERE SEQUENCIAL_PRODUTO IN (103, 104)",
      "INSERT INTO VESKA_MAT.MATERIAL_FORNECEDOR (CODIGO_MATERIAL, CODIGO_FORNECEDOR, "
      "CODIGO_MATERIAL_FORNECEDOR) "
      "VALUES (103, 2002, 410352)",
      "INSERT INTO VESKA_MAT.MATERIAL_FORNECEDOR (CODIGO_MATERIAL, CODIGO_FORNECEDOR, "
      "CODIGO_MATERIAL_FORNECEDOR) "
      "VALUES (104, 2002, 410360)",
      "INSERT INTO VESKA_MAT.ITEM_ENTRADA (ID_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
      "CODIGO_ALMOXARIFADO) VALUES (90011, 9001, 103, 11)",
      "INSERT INTO VESKA_MAT.ITEM_ENTRADA (ID_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
      "CODIGO_ALMOXARIFADO) VALUES (90012, 9001, 104, 11)",
      // 32 characters, e.g. 41035226112001112702495002L40213: material, production (YYMMDD),
      // validity (DDMMYY), net weight (3 decimals), boxes, the supplier's lot; gross weight from
      // the product and the tare computed.
      "INSERT INTO VESKA_MAT.CODBAR_FORNECEDOR (ID_CODBAR_FORNECEDOR, CODIGO_FORNECEDOR, DESCRICAO, "
      "TAMANHO_CODBAR, "
      "PERMITE_LEITURA_ETQ_REPETIDA) VALUES (1, 2002, 'Etiqueta caixa padrão', 32, 0)",
      // 28 characters, e.g. RC41036001122026002485026300: net weight to be confirmed by the
      // operator, validity from the product's shelf life, one box per label.
      "INSERT INTO VESKA_MAT.CODBAR_FORNECEDOR (ID_CODBAR_FORNECEDOR, CODIGO_FORNECEDOR, DESCRICAO, "
      "TAMANHO_CODBAR, "
      "PERMITE_LEITURA_ETQ_REPETIDA) VALUES (2, 2002, 'Etiqueta caixa peso variável', 28, 0)",
      // The storage warehouse returns its boxes by file.
      "INSERT INTO VESKA_VEN.ARMAZEM_EXPORTACAO (ID_ARMAZEM_EXPORTACAO, ID_ENTIDADE, FORMA_INTEGRACAO, "
      "ID_LAYOUT_INTEGRACAO_RET_RF) VALUES (1, 2003, 'A', 50)",
      "INSERT INTO VESKA_VEN.LAYOUT_IMP_REGISTRO (ID_LAYOUT_IMP_REGISTRO, ID_LAYOUT_INTEGRACAO, DESCRICAO) "
      "VALUES (51, 50, 'Caixas devolvidas')",
  };
  for (const char* sql : script) s.Execute(sql);
  struct Campo {
    int layout;
    const char* campo;
    int posicao, tamanho;
    const char* tipo;
    const char* casoNulo;
    const char* formato;
    int calcula;
  };
  static const Campo campos[] = {
      {1, "CODIGO_PRODUTO", 1, 6, "C", nullptr, nullptr, 0},
      {1, "DATA_PRODUCAO", 7, 6, "C", nullptr, "YYMMDD", 0},
      {1, "DATA_VALIDADE", 13, 6, "C", nullptr, "DDMMYY", 0},
      {1, "PESO_LIQUIDO", 19, 6, "C", nullptr, "3", 0},
      {1, "PESO_BRUTO", 1, 1, "C", nullptr, nullptr, 1},
      {1, "QUANTIDADE", 25, 2, "C", nullptr, nullptr, 0},
      {1, "TARA_TOTAL", 1, 1, "C", nullptr, nullptr, 1},
      {2, "CODIGO_PRODUTO", 3, 6, "C", nullptr, nullptr, 0},
      {2, "DATA_PRODUCAO", 9, 8, "C", nullptr, "DDMMYYYY", 0},
      {2, "DATA_VALIDADE", 1, 1, "C", nullptr, nullptr, 1},
      {2, "PESO_LIQUIDO", 17, 7, "M", nullptr, "3", 0},
      {2, "PESO_BRUTO", 24, 5, "C", nullptr, "3", 0},
      {2, "QUANTIDADE", 1, 1, "D", "1", nullptr, 0},
      {2, "TARA_TOTAL", 1, 1, "D", "0,45", nullptr, 0},
  };
  int id = 0;
  for (const Campo& c : campos)
    s.Execute(
        "INSERT INTO VESKA_MAT.CODBAR_FORNECEDOR_CAMPO (ID_CODBAR_FORNECEDOR_CAMPO, ID_CODBAR_FORNECEDOR, "
        "CAMPO, "
        "POSICAO, TAMANHO, TIPO, CASO_NULO, FORMATO, CALCULA_CAMPO) VALUES (:id, :layout, :campo, :posicao, "
        ":tamanho, :tipo, :nulo, :formato, :calcula)",
        {{"id", ++id},
         {"layout", c.layout},
         {"campo", c.campo},
         {"posicao", c.posicao},
         {"tamanho", c.tamanho},
         {"tipo", c.tipo},
         {"nulo", c.casoNulo ? db::Variant(c.casoNulo) : db::Variant()},
         {"formato", c.formato ? db::Variant(c.formato) : db::Variant()},
         {"calcula", c.calcula}});
  // The return file: sequence, box barcode, date of the return, situation (26 characters a line).
  static const struct {
    int id;
    const char* nome;
    int posicao, tamanho;
  } retorno[] = {
      {1, "SEQUENCIA", 1, 5}, {2, "CODIGO_BARRA", 6, 11}, {3, "DATA_RETORNO", 17, 8}, {4, "SITUACAO", 25, 2}};
  for (const auto& c : retorno)
    s.Execute(
        "INSERT INTO VESKA_VEN.LAYOUT_IMP_CAMPO (ID_LAYOUT_IMP_CAMPO, ID_LAYOUT_IMP_REGISTRO, NOME, "
        "POSICAO_INICIAL, TAMANHO) VALUES (:id, 51, :nome, :posicao, :tamanho)",
        {{"id", c.id}, {"nome", c.nome}, {"posicao", c.posicao}, {"tamanho", c.tamanho}});
}

}  // namespace erp
