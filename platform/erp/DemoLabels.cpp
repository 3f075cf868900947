// Demo rows of label printing: a production line, the companies' box-number formats, the
// stations' label printer resolution, a field layout and a printer-command layout for the
// reception stations, and a package of graphic files. The labels print on the simulated network
// printer that scripts/demo starts (kb-sim-label-printer on port 9100, mapped as COM1).
#include "db/Session.h"

namespace erp {

void PopulateLabelsDemo(db::Session& s) {
  static const char* const script[] = {
      "INSERT INTO VESKA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, DESCRICAO, CODIGO_FABRICA, CODIGO_EMPRESA) "
      "VALUES (1, 'Recepção - Matriz', '7', 1)",
      "INSERT INTO VESKA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, DESCRICAO, CODIGO_FABRICA, CODIGO_EMPRESA) "
      "VALUES (2, 'Recepção - Araguaia', '12', 2)",
      "INSERT INTO VESKA_PCP.PARAMETRO_NUMERO_ETIQUETA (CODIGO_EMPRESA, FORMATO_NUMERO_CAIXA, "
      "IMPRIME_EMPRESA) "
      "VALUES (1, '00000000', 1)",
      "INSERT INTO VESKA_PCP.PARAMETRO_NUMERO_ETIQUETA (CODIGO_EMPRESA, FORMATO_NUMERO_CAIXA, "
      "IMPRIME_EMPRESA) "
      "VALUES (2, '00000000', 0)",
      "UPDATE VESKA_PCP.PARAMETRO_BALANCA SET RESOLUCAO_IMPRESSORA_ZEBRA = '1', PORTA_IMPRESSORA_1 = 'COM1' "
      "WHERE ESTACAO IN ('RECEPCAO01', 'RECEPCAO03')",
      "UPDATE VESKA_PCP.PARAMETRO_BALANCA SET RESOLUCAO_IMPRESSORA_ZEBRA = '2', PORTA_IMPRESSORA_1 = 'COM1' "
      "WHERE ESTACAO = 'RECEPCAO02'",
      "UPDATE VESKA_PCP.PARAMETRO_BALANCA_ITEM SET DESCRICAO_BALANCA = 'Balança ' || "
      "ID_PARAMETRO_BALANCA_ITEM",
      // Field layout: one line per record.
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, TIPO, ID_IDIOMA, SQL, ATIVO, NOVO_LAYOUT) "
      "VALUES (8001, 'Etiqueta caixa recepção (campos)', 'E', 1, "
      // Both layouts read the box's record by the id the box label comes with (below).
      "'SELECT le.numero_caixa CAIXA, p.codigo_produto PRODUTO, NVL(i.peso, le.peso) PESO, "
      "NVL(i.data_producao, le.data_producao) PRODUCAO, NVL(i.data_validade, NVL(le.data_validade, "
      "NVL(i.data_producao, le.data_producao) + p.dias_validade)) VALIDADE "
      "FROM veska_pcp.lote_entrada le, veska_ven.item_recepcao_produto i, veska_ven.produto p "
      "WHERE le.id_lote_entrada = :ID_LOTE_ENTRADA AND i.id_item_recepcao_produto(+) = "
      "le.id_item_recepcao_produto AND p.sequencial_produto = NVL(i.sequencial_produto, "
      "le.sequencial_produto)', "
      "1, 0)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_REGISTRO VALUES (80011, 8001, 1, 0)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_REGISTRO VALUES (80012, 8001, 2, 1)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_REGISTRO VALUES (80013, 8001, 3, 0)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_REGISTRO VALUES (80014, 8001, 4, 0)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (800111, 80011, 1, 'C', NULL, NULL, "
      "'^XA^FO40,30^A0N,40,40^FD', "
      "'inicio', 0)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (800112, 80011, 2, 'V', NULL, NULL, 'CAIXA', 'caixa', "
      "1)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (800113, 80011, 3, 'C', NULL, NULL, '^FS', 'fim', 0)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (800121, 80012, 1, 'C', NULL, 12, '^FO40,90^FD', "
      "'inicio', 0)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (800122, 80012, 2, 'V', NULL, 10, 'PRODUTO', 'produto', "
      "0)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (800123, 80012, 3, 'V', 'FM99990D000', 10, 'PESO', "
      "'peso', 0)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (800124, 80012, 4, 'C', NULL, 3, '^FS', 'fim', 0)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (800131, 80013, 1, 'C', NULL, NULL, '^FO40,140^FDPROD "
      "', "
      "'inicio', 0)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (800132, 80013, 2, 'V', 'DD/MM/YYYY', NULL, 'PRODUCAO', "
      "'prod', 1)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (800133, 80013, 3, 'C', NULL, NULL, ' VAL ', 'sep', 0)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (800134, 80013, 4, 'V', 'DD/MM/YYYY', NULL, 'VALIDADE', "
      "'val', 1)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (800135, 80013, 5, 'C', NULL, NULL, '^FS', 'fim', 0)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (800141, 80014, 1, 'C', NULL, NULL, '^XZ', 'fim', 0)",
      // Printer-command layout with the three resolutions.
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, TIPO, ID_IDIOMA, SQL, ATIVO, NOVO_LAYOUT, "
      "LAYOUT_ETIQUETA, LAYOUT_ETIQUETA_300DPI, LAYOUT_ETIQUETA_600DPI) VALUES (8002, "
      "'Etiqueta caixa recepção (ZPL)', 'E', 1, "
      // A box label comes with the id of the box's record: its number, product, received weight
      // and validity (the item's, the box's, else its production date and the product's shelf
      // life). A hook-rack label comes with the rack: its product and its pieces' weight.
      "'SELECT le.numero_caixa CAIXA, p.codigo_produto PRODUTO, "
      "TO_CHAR(NVL(i.peso, le.peso), ''FM99990D000'', ''NLS_NUMERIC_CHARACTERS='''',.'''''') PESO, "
      "TO_CHAR(NVL(i.data_validade, NVL(le.data_validade, NVL(i.data_producao, le.data_producao) + "
      "p.dias_validade)), ''DD/MM/YYYY'') VALIDADE "
      "FROM veska_pcp.lote_entrada le, veska_ven.item_recepcao_produto i, veska_ven.produto p "
      "WHERE le.id_lote_entrada = :ID_LOTE_ENTRADA AND i.id_item_recepcao_produto(+) = "
      "le.id_item_recepcao_produto AND p.sequencial_produto = NVL(i.sequencial_produto, "
      "le.sequencial_produto) "
      "UNION ALL "
      "SELECT :NUMERO_CAIXA, MIN(p.codigo_produto), "
      "TO_CHAR(SUM(i.peso), ''FM99990D000'', ''NLS_NUMERIC_CHARACTERS='''',.''''''), "
      "TO_CHAR(MIN(NVL(i.data_validade, i.data_producao + p.dias_validade)), ''DD/MM/YYYY'') "
      "FROM veska_ven.item_recepcao_produto i, veska_ven.produto p "
      "WHERE i.id_gancheira = :ID_GANCHEIRA AND p.sequencial_produto = i.sequencial_produto "
      "GROUP BY i.id_gancheira', 1, 1, "
      "'^XA^CI28^FO40,30^A0N,40,40^FD<<CAIXA>>^FS^FO40,90^FD<<PRODUTO>> <<PESO>> kg^FS^FO40,140^FDVAL "
      "<<VALIDADE>>"
      "^FS^FO40,190^BCN,80,Y,N,N^FD<<CAIXA>>^FS^XZ', "
      "'^XA^CI28^FO60,45^A0N,60,60^FD<<CAIXA>>^FS^FO60,135^FD<<PRODUTO>> <<PESO>> kg^FS^FO60,210^FDVAL "
      "<<VALIDADE>>"
      "^FS^FO60,285^BCN,120,Y,N,N^FD<<CAIXA>>^FS^XZ', "
      "'^XA^CI28^FO120,90^A0N,120,120^FD<<CAIXA>>^FS^FO120,270^FD<<PRODUTO>> <<PESO>> kg^FS^FO120,420^FDVAL "
      "<<VALIDADE>>^FS^FO120,570^BCN,240,Y,N,N^FD<<CAIXA>>^FS^XZ')",
      // Graphic files: the plant's logo, needed by both layouts.
      "INSERT INTO VESKA_PCP.PACOTE_GRF (ID_PACOTE_GRF, DESCRICAO) VALUES (1, 'Logotipos Vale do Tarumã')",
      "INSERT INTO VESKA_PCP.ARQUIVOS_GRF (ID_ARQUIVOS_GRF, ID_PACOTE_GRF, NOME_ARQUIVO, ARQUIVO) "
      "VALUES (1, 1, 'LOGO.GRF', '~DGR:LOGO.GRF,8,2,FF00FF00FF00FF00')",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_GRF (ID_LAYOUT_EXP, ID_PACOTE_GRF) VALUES (8001, 1)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_GRF (ID_LAYOUT_EXP, ID_PACOTE_GRF) VALUES (8002, 1)",
  };
  for (const char* sql : script) s.Execute(sql);
}

}  // namespace erp
