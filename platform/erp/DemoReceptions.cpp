// Demo rows of the physical reception: entity codes, carriers, warehouses, employees and their
// switches, the reception parameters, incoming invoices, truck weighings, purchase orders, a
// return bulletin, a box barcode layout, and receptions of every type in every state.
#include <string>
#include <vector>

#include "db/Session.h"

namespace erp {

void PopulateReceptionsDemo(db::Session& s) {
  static const char* const script[] = {
      "UPDATE VESKA_VEN.ENTIDADE SET CODIGO_ENTIDADE = ID_ENTIDADE, CPF_CNPJ = CNPJ_CPF",
      "INSERT INTO VESKA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, RAZAO_SOCIAL, CNPJ_CPF, CPF_CNPJ, "
      "CIDADE, UF, ATIVA) "
      "VALUES (2001, 2001, 'Frigorífico Vale do Tarumã Ltda', '12.345.678/0001-90', '12.345.678/0001-90', "
      "'Campo Verde', 'MT', 1)",
      "INSERT INTO VESKA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, RAZAO_SOCIAL, CNPJ_CPF, CPF_CNPJ, "
      "CIDADE, UF, ATIVA) "
      "VALUES (2002, 2002, 'Charqueada Rio Claro Ltda', '56.789.012/0001-34', '56.789.012/0001-34', "
      "'Rondonópolis', "
      "'MT', 1)",
      "INSERT INTO VESKA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, RAZAO_SOCIAL, CNPJ_CPF, CPF_CNPJ, "
      "CIDADE, UF, ATIVA) "
      "VALUES (2003, 2003, 'Armazéns Frios Pantanal S/A', '67.890.123/0001-45', '67.890.123/0001-45', "
      "'Várzea Grande', "
      "'MT', 1)",
      "INSERT INTO VESKA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, RAZAO_SOCIAL, CNPJ_CPF, CPF_CNPJ, "
      "CIDADE, UF, ATIVA) "
      "VALUES (2004, 2004, 'Transportes Cerrado Frio Ltda', '78.901.234/0001-56', '78.901.234/0001-56', "
      "'Sinop', "
      "'MT', 1)",
      "INSERT INTO VESKA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, RAZAO_SOCIAL, CNPJ_CPF, CPF_CNPJ, "
      "CIDADE, UF, ATIVA) "
      "VALUES (2005, 2005, 'Fazenda Boa Esperança - João Batista Moreira', '123.456.789-01', "
      "'123.456.789-01', "
      "'Nova Xavantina', 'MT', 1)",
      "UPDATE VESKA_FIS.EMPRESA SET CGC = CNPJ",
      "INSERT INTO VESKA_FIN.CLIENTE (CODIGO_CLIENTE) SELECT 1001 FROM DUAL "
      "WHERE NOT EXISTS (SELECT 1 FROM VESKA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 1001)",
      "UPDATE VESKA_FIN.CLIENTE SET CGC = '23.456.789/0001-01' WHERE CODIGO_CLIENTE = 1001",
      "INSERT INTO VESKA_FIN.CLIENTE (CODIGO_CLIENTE) SELECT 1002 FROM DUAL "
      "WHERE NOT EXISTS (SELECT 1 FROM VESKA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 1002)",
      "UPDATE VESKA_FIN.CLIENTE SET CGC = '34.567.890/0001-12' WHERE CODIGO_CLIENTE = 1002",
      "INSERT INTO VESKA_FIN.CLIENTE (CODIGO_CLIENTE) SELECT 2001 FROM DUAL "
      "WHERE NOT EXISTS (SELECT 1 FROM VESKA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 2001)",
      "UPDATE VESKA_FIN.CLIENTE SET CGC = '12.345.678/0001-90' WHERE CODIGO_CLIENTE = 2001",
      "INSERT INTO VESKA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, ID_ENTIDADE) "
      "VALUES (31, 'Transportes Cerrado Frio Ltda', 2004)",
      "INSERT INTO VESKA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, ID_ENTIDADE) "
      "VALUES (32, 'Rodofrio Logística Ltda', 1003)",
      "INSERT INTO VESKA_VEN.MOTIVO_DEVOLUCAO_VENDA (CODIGO_MOTIVO_DEVOLUCAO_VENDA, DESCRICAO) "
      "VALUES (1, 'Nota fiscal cancelada')",
      "INSERT INTO VESKA_VEN.MOTIVO_DEVOLUCAO_VENDA (CODIGO_MOTIVO_DEVOLUCAO_VENDA, DESCRICAO) "
      "VALUES (2, 'Avaria no transporte')",
      "INSERT INTO VESKA_VEN.DESTINO_RECEPCAO_PRODUTO (ID_DESTINO_RECEPCAO_PRODUTO, CODIGO_DESTINO, "
      "DESCRICAO) "
      "VALUES (1, 1, 'Estoque de congelados')",
      "INSERT INTO VESKA_VEN.DESTINO_RECEPCAO_PRODUTO (ID_DESTINO_RECEPCAO_PRODUTO, CODIGO_DESTINO, "
      "DESCRICAO) "
      "VALUES (2, 2, 'Reprocesso')",
      "INSERT INTO VESKA_VEN.CATEGORIA_RECEPCAO_PRODUTO (ID_CATEGORIA_RECEPCAO_PRODUTO, CODIGO_CATEGORIA, "
      "DESCRICAO) "
      "VALUES (1, 10, 'Transferência entre filiais')",
      "INSERT INTO VESKA_VEN.CATEGORIA_RECEPCAO_PRODUTO (ID_CATEGORIA_RECEPCAO_PRODUTO, CODIGO_CATEGORIA, "
      "DESCRICAO) "
      "VALUES (2, 20, 'Compra de terceiros')",
      "INSERT INTO VESKA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) "
      "VALUES (11, 1, 'Câmara de congelados 01')",
      "INSERT INTO VESKA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) "
      "VALUES (12, 1, 'Câmara de resfriados')",
      "INSERT INTO VESKA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) "
      "VALUES (21, 2, 'Expedição Araguaia')",
      "INSERT INTO VESKA_PEC.PECUARISTA (ID_PECUARISTA, ID_ENTIDADE) VALUES (1, 2005)",
      "INSERT INTO VESKA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, DESCRICAO) VALUES (1, 'Abate próprio - Campo "
      "Verde')",
      "INSERT INTO VESKA_PEC.PESAGEM (ID_PESAGEM, CODIGO_EMPRESA, PLACA, DATA_CRIACAO, PESO_ENTRADA, "
      "PESO_SAIDA) "
      "VALUES (801, 1, 'QBC-4D21', SYSDATE - 1, 31250, 12480)",
      "INSERT INTO VESKA_PEC.PESAGEM (ID_PESAGEM, CODIGO_EMPRESA, PLACA, DATA_CRIACAO, PESO_ENTRADA, "
      "PESO_SAIDA) "
      "VALUES (802, 1, 'NJT-7F03', SYSDATE, 28900, 11700)",
      "INSERT INTO VESKA_PEC.PESAGEM (ID_PESAGEM, CODIGO_EMPRESA, PLACA, DATA_CRIACAO, PESO_ENTRADA, "
      "PESO_SAIDA) "
      "VALUES (803, 1, 'OAP-2B88', SYSDATE - 10, 30110, 12010)",
      "INSERT INTO VESKA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, IMPRIME_RECEPCAO_PRODUTO, "
      "PESO_MANUAL, "
      "LIBERAR_EXPEDICAO, PERMITE_CLIENTE_DEV_ROMANEIO) VALUES (1, 'Marcos Antônio Ribeiro', 'OPERADOR', 1, "
      "0, 0, 0)",
      "INSERT INTO VESKA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, IMPRIME_RECEPCAO_PRODUTO, "
      "PESO_MANUAL, "
      "LIBERAR_EXPEDICAO, PERMITE_CLIENTE_DEV_ROMANEIO) VALUES (2, 'Luciana Ferraz', 'SUPERVISOR', 1, 1, 1, "
      "1)",
      "INSERT INTO VESKA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, IMPRIME_RECEPCAO_PRODUTO, "
      "PESO_MANUAL, "
      "LIBERAR_EXPEDICAO, PERMITE_CLIENTE_DEV_ROMANEIO) VALUES (3, 'Paulo Henrique Dias', 'EXPEDICAO', 0, 0, "
      "1, 0)",
      "UPDATE VESKA_VEN.PARAMETROS SET SOLICITA_PLACA_RECEPCAO = 0, OBRIG_INF_TRANSP_RECEPCAO = 1, "
      "VALIDA_DOC_REC_TRANSF_PRODUTO = 0, UTILIZA_ALMOX_PADRAO_RECEPCAO = 1, ALMOXARIFADO_PADRAO_RECEPCAO = "
      "11 "
      "WHERE CODIGO_EMPRESA = 1",
      "UPDATE VESKA.CONFIG_VESKA SET TIPO_DOCUMENTO_RECEPCAO = 'N', VERSAO_CONTROLE_ESTOQUE = 1, "
      "DEVOLUCAO_SAIDA_BOLETIM = 1, CODIGO_PAIS_EMPRESA = 1058",
      "INSERT INTO VESKA_MAT.NOTA_ENTRADA_PARAMETROS (CODIGO_EMPRESA, RECEPCAO_FISICA, "
      "MASCARA_NUMERO_DOCUMENTO) "
      "VALUES (1, 'O', '000000000')",
      "INSERT INTO VESKA_MAT.NOTA_ENTRADA_PARAMETROS (CODIGO_EMPRESA, RECEPCAO_FISICA, "
      "MASCARA_NUMERO_DOCUMENTO) "
      "VALUES (2, 'N', '000000000')",
      "INSERT INTO VESKA_MAT.CATEGORIA_NOTA_ENTRADA (CODIGO_CATEGORIA, DESCRICAO, POSSUI_RECEPCAO_FISICA) "
      "VALUES (1, 'Compra de mercadoria para revenda', 1)",
      "INSERT INTO VESKA_MAT.CATEGORIA_NOTA_ENTRADA (CODIGO_CATEGORIA, DESCRICAO, POSSUI_RECEPCAO_FISICA) "
      "VALUES (2, 'Serviços', 0)",
      "INSERT INTO VESKA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, "
      "CODIGO_FORNECEDOR, CODIGO_CATEGORIA, SITUACAO, DATA_ENTRADA) VALUES (9001, 1, 31877, '1', 2002, 1, "
      "'A', TRUNC(SYSDATE))",
      "INSERT INTO VESKA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, "
      "CODIGO_FORNECEDOR, CODIGO_CATEGORIA, SITUACAO, DATA_ENTRADA) VALUES (9002, 1, 31790, '1', 2002, 1, "
      "'F', "
      "TRUNC(SYSDATE) - 6)",
      "INSERT INTO VESKA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, "
      "CODIGO_FORNECEDOR, CODIGO_CATEGORIA, SITUACAO, DATA_ENTRADA) VALUES (9003, 1, 88120, '2', 2001, 1, "
      "'A', TRUNC(SYSDATE))",
      "INSERT INTO VESKA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, "
      "CODIGO_FORNECEDOR, "
      "DATA_EMISSAO) VALUES (2026, 418, 1, 2002, TRUNC(SYSDATE) - 9)",
      "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, SEQUENCIAL_ROMANEIO, "
      "NUMERO_NOTA_SAIDA, NUMERO_DOCUMENTO, SERIE, CODIGO_EMPRESA_DESTINO, CODIGO_EMPRESA_ORIGEM, "
      "NUMERO_CAIXA) "
      "VALUES (1, 7001, 88120, 88120, '2', 1, 2, '00012345002')",
      "INSERT INTO VESKA_VEN.BOLETIM_OCORRENCIA_DEVOLUCAO (ID_BOLETIM_OCORRENCIA, CODIGO_EMPRESA, "
      "SEQUENCIAL_NOTA_SAIDA, "
      "CODIGO_MOTIVO_DEVOLUCAO_VENDA, DATA_OCORRENCIA, OBSERVACAO) "
      "VALUES (1, 1, 5002, 2, TRUNC(SYSDATE) - 1, 'Cliente recusou 3 caixas com embalagem rompida')",
      "UPDATE VESKA_MAT.NOTA_SAIDA SET NOTA_SAIDA = NUMERO_NOTA",
      "UPDATE VESKA_MAT.NOTA_SAIDA SET CODIGO_CLIENTE = 1001 WHERE SEQUENCIAL_PEDIDO = 5001",
      "UPDATE VESKA_MAT.NOTA_SAIDA SET CODIGO_CLIENTE = 1002 WHERE SEQUENCIAL_PEDIDO IN (5002, 5003)",
      "UPDATE VESKA_VEN.PEDIDO SET NUMERO_PEDIDO = SEQUENCIAL_PEDIDO",
      // Own box label of 37 characters: EAN 13 at 1, net weight (6 digits) at 14, decimals at 20,
      // production date YYMMDD at 21, box number (11) at 27.
      "INSERT INTO VESKA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE, DESCRICAO) "
      "VALUES (1, 37, 'Etiqueta de caixa própria')",
      "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS (ID_ITEM_PARAMETRO_COD_BARRAS, "
      "ID_PARAMETRO_CODIGO_BARRAS, "
      "COLUNA_RELACIONADA, POSICAO, QTD_DIGITOS) VALUES (1, 1, 'EAN13', 1, 13)",
      "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS (ID_ITEM_PARAMETRO_COD_BARRAS, "
      "ID_PARAMETRO_CODIGO_BARRAS, "
      "COLUNA_RELACIONADA, POSICAO, QTD_DIGITOS) VALUES (2, 1, 'PESO_LIQUIDO', 14, 6)",
      "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS (ID_ITEM_PARAMETRO_COD_BARRAS, "
      "ID_PARAMETRO_CODIGO_BARRAS, "
      "COLUNA_RELACIONADA, POSICAO, QTD_DIGITOS) VALUES (3, 1, 'NUMERO_DECIMAIS', 20, 1)",
      "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS (ID_ITEM_PARAMETRO_COD_BARRAS, "
      "ID_PARAMETRO_CODIGO_BARRAS, "
      "COLUNA_RELACIONADA, POSICAO, QTD_DIGITOS) VALUES (4, 1, 'DATA_PRODUCAO', 21, 6)",
      "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS (ID_ITEM_PARAMETRO_COD_BARRAS, "
      "ID_PARAMETRO_CODIGO_BARRAS, "
      "COLUNA_RELACIONADA, POSICAO, QTD_DIGITOS) VALUES (5, 1, 'NUMERO_CAIXA', 27, 11)",
      "INSERT INTO VESKA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_BARRA) VALUES (101, '7891234500101')",
      "INSERT INTO VESKA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_BARRA) VALUES (102, '7891234500118')",
  };
  for (const char* sql : script) s.Execute(sql);

  // Receptions of company 1: every listed type open, closed (not printed and printed) and
  // finalized, and one each of the two types no window lists.
  struct Tipo {
    const char* tipo;
    const char* documento;
    int entidade;
    int primeiroDocumento;
    const char* observacao;
  };
  const Tipo tipos[] = {
      {"E", "R", 2001, 7001, "Transferência da filial Araguaia"},
      {"N", "N", 1002, 245102, "NF-e cancelada pelo cliente"},
      {"X", "P", 1001, 0, "Exportação via trading"},
      {"C", "N", 2002, 31877, "Compra de miúdos"},
      {"R", "N", 2002, 31650, nullptr},
      {"A", "N", 2003, 5521, "Retorno do armazém Pantanal"},
  };
  const char* const formas[] = {"L", "B", "M", "A"};
  struct Recepcao {
    const char* tipo;
    const char* forma;
    const char* documento;
    int entidade;
    db::Variant nota, romaneio;
    int diasAtras;
    int estado;  // 0 open, 1 closed, 2 closed and printed, 3 finalized
    const char* observacao;
  };
  const db::Variant nada;
  std::vector<Recepcao> recepcoes;
  for (const Tipo& t : tipos)
    for (int estado = 0; estado < 4; ++estado) {
      const int numero = t.primeiroDocumento ? t.primeiroDocumento - estado : 0;
      const bool romaneio = std::string(t.documento) == "R";
      recepcoes.push_back({t.tipo, formas[estado], t.documento, t.entidade,
                           romaneio || !numero ? nada : db::Variant(numero),
                           romaneio ? db::Variant(t.primeiroDocumento + (estado % 2)) : nada,
                           estado * 4 + estado % 2, estado, estado == 0 ? t.observacao : nullptr});
    }
  // The transfer closed by the scale two days ago carries the invoice its boxes came with.
  recepcoes.push_back({"E", "B", "N", 2001, 88120, nada, 2, 1, nullptr});
  recepcoes.push_back({"D", "M", "N", 1002, 245099, nada, 2, 1, "Devolução registrada antes do boletim"});
  recepcoes.push_back({"M", "M", "N", 2002, 31502, nada, 30, 3, "Entrada de embalagens"});
  for (const Recepcao& r : recepcoes) {
    const bool encerrada = r.estado > 0;
    s.Execute(
        "INSERT INTO VESKA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, ID_ENTIDADE, SERIE, "
        "DATA_RECEPCAO, "
        "TIPO_RECEPCAO, FORMA_ENTRADA, TIPO_DOCUMENTO, NUMERO_NOTA_ENTRADA, NUMERO_ROMANEIO, "
        "CODIGO_ALMOXARIFADO, "
        "SEQUENCIAL_TRANSPORTADORA, PLACA_VEICULO, OBSERVACAO, HORA_INICIO, USUARIO_INICIO, "
        "DATA_ENCERRAMENTO, "
        "USUARIO_ENCERRAMENTO, DATA_FIM_PROCESSO, IMPRESSO, ORIGEM) "
        "VALUES (VESKA_VEN.SQ_RECEPCAO_PRODUTO.NEXTVAL, 1, :entidade, '1', TRUNC(SYSDATE) - :dias, :tipo, "
        ":forma, "
        ":documento, :nota, :romaneio, 11, 31, 'QBC-4D21', :obs, TRUNC(SYSDATE) - :dias + 0.3, 'OPERADOR', "
        ":encerramento, :usuario, :fim, :impresso, 'M')",
        {{"entidade", r.entidade},
         {"dias", r.diasAtras},
         {"tipo", r.tipo},
         {"forma", r.forma},
         {"documento", r.documento},
         {"nota", r.nota},
         {"romaneio", r.romaneio},
         {"obs", r.observacao ? db::Variant(std::string(r.observacao)) : nada},
         {"encerramento", encerrada ? db::Variant::DateTime(0) : nada},
         {"usuario", encerrada ? db::Variant("SUPERVISOR") : nada},
         {"fim", r.estado == 3 ? db::Variant::DateTime(0) : nada},
         {"impresso", r.estado >= 2 ? 1 : 0}});
  }
  // The stamps relative to the reception date: closed in the evening, finalized two days later.
  s.Execute(
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET DATA_ENCERRAMENTO = DATA_RECEPCAO + 0.75 "
      "WHERE DATA_ENCERRAMENTO IS NOT NULL");
  s.Execute(
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET DATA_FIM_PROCESSO = DATA_RECEPCAO + 2 "
      "WHERE DATA_FIM_PROCESSO IS NOT NULL");
  // Boxes of the closed transfer.
  for (int caixa = 1; caixa <= 3; ++caixa)
    s.Execute(
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "SEQUENCIAL_PRODUTO, "
        "NUMERO_CAIXA, PESO, PESO_BRUTO, QUANTIDADE, DATA_PRODUCAO) "
        "SELECT VESKA_VEN.SQ_ITEM_RECEPCAO_PRODUTO.NEXTVAL, R.ID_RECEPCAO_PRODUTO, 101, :caixa, :peso, :peso "
        "+ 1.2, 1, "
        "TRUNC(SYSDATE) - 3 FROM VESKA_VEN.RECEPCAO_PRODUTO R WHERE R.TIPO_RECEPCAO = 'E' AND "
        "R.NUMERO_NOTA_ENTRADA = 88120",
        {{"caixa", "0001234500" + std::to_string(caixa)}, {"peso", 24.5 + caixa}});
}

}  // namespace erp
