// Demo plant data the item insert and the box label read: the box, tendal and hook-rack label
// layouts of the main company, the label languages, the hook-rack production line and the
// warehouse address of the frozen-goods destination (hook racks are stored there).
#include "db/Session.h"

namespace erp {

void PopulateReceptionInsertDemo(db::Session& s) {
  static const char* const script[] = {
      "UPDATE VESKA_VEN.LAYOUT_EXP SET CODIGO_EMPRESA = 1 WHERE ID_LAYOUT_EXP IN (8001, 8002, 8101)",
      "UPDATE VESKA_VEN.PARAMETROS SET ID_LAYOUT_TESTEIRA_RECEPCAO = 8002, ID_LAYOUT_TENDAL_RECEPCAO = 8001 "
      "WHERE CODIGO_EMPRESA = 1",
      "UPDATE VESKA_PCP.PARAMETROS SET LAYOUT_GANCHEIRA = 8002 WHERE CODIGO_EMPRESA = 1",
      "INSERT INTO VESKA_PCP.IDIOMA (ID_IDIOMA, DESCRICAO) VALUES (1, 'Português')",
      "INSERT INTO VESKA_PCP.IDIOMA (ID_IDIOMA, DESCRICAO) VALUES (2, 'Inglês')",
      "INSERT INTO VESKA_PCP.IDIOMA (ID_IDIOMA, DESCRICAO) VALUES (3, 'Espanhol')",
      "INSERT INTO VESKA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, DESCRICAO, CODIGO_FABRICA, CODIGO_EMPRESA, "
      "TIPO_PROCESSO) VALUES (3, 'Gancheiras - Matriz', '7', 1, 'T')",
      "UPDATE VESKA_VEN.DESTINO_RECEPCAO_PRODUTO SET ID_ENDERECO_ALMOXARIFADO = "
      "(SELECT MIN(ID_ENDERECO_ALMOXARIFADO) FROM VESKA_MAT.ENDERECO_ALMOXARIFADO) WHERE "
      "ID_DESTINO_RECEPCAO_PRODUTO = 1",
  };
  for (const char* sql : script) s.Execute(sql);
}

}  // namespace erp
