// Demo rows of the cold store: the pallet parameters of both companies, a pallet label layout,
// chambers with single, free and collective addresses (one blocked, one without mixing of
// products), and pallets of the demo products in every state, some of them placed.
#include <string>

#include "db/Session.h"

namespace erp {

void PopulatePalletsDemo(db::Session& s) {
  static const char* const script[] = {
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, TIPO, ID_IDIOMA, SQL, ATIVO, NOVO_LAYOUT) "
      "VALUES (8101, 'Etiqueta pallet (campos)', 'E', 1, "
      "'SELECT P.ID_PALLET PALLET, ''P'' || P.ID_PALLET CODBAR FROM VESKA_PCP.PALLET P WHERE P.ID_PALLET = "
      ":ID_PALLET', "
      "1, 0)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_REGISTRO VALUES (81011, 8101, 1, 0)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_REGISTRO VALUES (81012, 8101, 2, 0)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (810111, 81011, 1, 'C', NULL, NULL, "
      "'^XA^FO40,30^A0N,60,60^FDPALLET ', 'inicio', 0)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (810112, 81011, 2, 'V', 'FM9999999990', NULL, 'PALLET', "
      "'pallet', 1)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (810113, 81011, 3, 'C', NULL, NULL, "
      "'^FS^FO40,110^BCN,100,Y^FD', "
      "'barras', 0)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (810114, 81011, 4, 'V', NULL, NULL, 'CODBAR', 'codbar', "
      "1)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (810115, 81011, 5, 'C', NULL, NULL, '^FS', 'fim', 0)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (810121, 81012, 1, 'C', NULL, NULL, '^XZ', 'fim', 0)",
      "INSERT INTO VESKA_PCP.PARAMETROS (CODIGO_EMPRESA, DESMONTAR_PALLET_LER_ETQ_EXP, "
      "LAYOUT_PALLET_HOMOGENEO, "
      "MENSAGEM_AUTOMATICA, IMP_ETIQUETA_MONTAGEM_PALLET, INFORMA_CAMARA_ENDERECAMENTO) VALUES (1, 0, 8101, "
      "0, 0, 0)",
      "INSERT INTO VESKA_PCP.PARAMETROS (CODIGO_EMPRESA, DESMONTAR_PALLET_LER_ETQ_EXP, "
      "LAYOUT_PALLET_HOMOGENEO, "
      "MENSAGEM_AUTOMATICA, IMP_ETIQUETA_MONTAGEM_PALLET, INFORMA_CAMARA_ENDERECAMENTO) VALUES (2, 0, 8101, "
      "0, 0, 1)",
      "UPDATE VESKA_VEN.PRODUTO SET QUANTIDADE_CAIXA_PALLET = 48 WHERE SEQUENCIAL_PRODUTO BETWEEN 101 AND "
      "105",
      "INSERT INTO VESKA_MAT.CAMARA (CODIGO_CAMARA, ID_CAMARA, DESCRICAO, ATIVO, NUMERO_CAMARA) "
      "VALUES (1, 1, 'Câmara de estocagem 01', 1, 1)",
      "INSERT INTO VESKA_MAT.CAMARA (CODIGO_CAMARA, ID_CAMARA, DESCRICAO, ATIVO, NUMERO_CAMARA) "
      "VALUES (2, 2, 'Câmara de estocagem 02', 1, 2)",
      "INSERT INTO VESKA_MAT.CAMARA (CODIGO_CAMARA, ID_CAMARA, DESCRICAO, ATIVO, NUMERO_CAMARA) "
      "VALUES (3, 3, 'Câmara Araguaia', 1, 1)",
      "INSERT INTO VESKA_MAT.MOTIVO_BLOQUEIO_ENDERECO (ID_MOTIVO_BLOQUEIO_ENDERECO, DESCRICAO) "
      "VALUES (1, 'Estrutura avariada')",
      "INSERT INTO VESKA_MAT.HISTORICO_BLOQUEIO_ENDERECO (ID_HISTORICO_BLOQUEIO_ENDERECO, "
      "ID_ENDERECO_ALMOXARIFADO, "
      "ID_MOTIVO_BLOQUEIO_ENDERECO, TIPO, DATA) VALUES (1, 1105, 1, 'B', TRUNC(SYSDATE) - 5)",
  };
  for (const char* sql : script) s.Execute(sql);
  struct Endereco {
    int id;
    const char* busca;
    const char* descricao;
    int camara, almoxarifado;
    const char* tipo;
    int posicoes, mistura;
    const char* situacao;
  };
  static const Endereco enderecos[] = {
      {1101, "1101", "Rua A - Posição 01", 1, 11, "U", 1, 1, nullptr},
      {1102, "1102", "Rua A - Posição 02", 1, 11, "U", 1, 1, nullptr},
      {1103, "1103", "Rua A - Posição 03", 1, 11, "U", 1, 1, nullptr},
      {1104, "1104", "Rua B - Coletivo (4 posições)", 1, 11, "C", 4, 1, nullptr},
      {1105, "1105", "Rua B - Posição 05 (bloqueada)", 1, 11, "U", 1, 1, "B"},
      {1201, "1201", "Túnel - Picanha (sem mistura)", 2, 12, "L", 0, 0, nullptr},
      {1202, "1202", "Doca de espera", 2, 12, "L", 0, 1, nullptr},
      {2101, "2101", "Araguaia - Rua 1", 3, 21, "C", 6, 1, nullptr},
  };
  for (const Endereco& e : enderecos)
    s.Execute(
        "INSERT INTO VESKA_MAT.ENDERECO_ALMOXARIFADO (ID_ENDERECO_ALMOXARIFADO, BUSCA, DESCRICAO, ID_CAMARA, "
        "CODIGO_ALMOXARIFADO, ATIVO, SITUACAO, TIPO_ENDERECO, ALOCADO, NUMERO_POSICOES, "
        "PERMITE_MISTURAR_PRODUTOS) "
        "VALUES (:id, :busca, :descricao, :camara, :almoxarifado, 1, :situacao, :tipo, 0, :posicoes, "
        ":mistura)",
        {{"id", e.id},
         {"busca", e.busca},
         {"descricao", e.descricao},
         {"camara", e.camara},
         {"almoxarifado", e.almoxarifado},
         {"situacao", e.situacao ? db::Variant(e.situacao) : db::Variant()},
         {"tipo", e.tipo},
         {"posicoes", e.posicoes},
         {"mistura", e.mistura}});
  // Pallets: (product, state, origin, address, boxes).
  struct Pallet {
    int produto;
    const char* situacao;
    const char* origem;
    int endereco;
    int caixas;
  };
  static const Pallet pallets[] = {
      {101, "C", "P", 1101, 48}, {103, "C", "P", 1201, 48}, {103, "C", "P", 1201, 48},
      {102, "I", "P", 1104, 20}, {104, "C", "E", 0, 48},    {105, "I", "R", 0, 12},
      {101, "A", "P", 0, 0},     {0, "C", "E", 1202, 30},
  };
  int caixa = 0;
  for (const Pallet& p : pallets) {
    s.Execute(
        "INSERT INTO VESKA_PCP.PALLET (ID_PALLET, SEQUENCIAL_PRODUTO, DATA_ABERTURA, USUARIO_ABERTURA, "
        "SITUACAO, "
        "CODIGO_ALMOXARIFADO, TIPO, TARA_PALLET, TARA_RACK, TARA_STRECH, TARA_CANTONEIRA, ORIGEM, "
        "ID_ENDERECO_ALMOXARIFADO, ID_CAMARA, DESMONTAR_AUTOMATICO) "
        "SELECT VESKA_PCP.SQ_PALLET.NEXTVAL, :produto, TRUNC(SYSDATE) - 1, 'OPERADOR', :situacao, 11, :tipo, "
        "0, 0, 0, 0, "
        ":origem, :endereco, (SELECT E.ID_CAMARA FROM VESKA_MAT.ENDERECO_ALMOXARIFADO E "
        "WHERE E.ID_ENDERECO_ALMOXARIFADO = :endereco), 0 FROM DUAL",
        {{"produto", p.produto ? db::Variant(p.produto) : db::Variant()},
         {"situacao", p.situacao},
         {"tipo", p.produto ? "N" : "M"},
         {"origem", p.origem},
         {"endereco", p.endereco ? db::Variant(p.endereco) : db::Variant()}});
    for (int i = 0; i < p.caixas; ++i)
      s.Execute(
          "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, ID_PALLET) "
          "SELECT 900000 + :n, LPAD(900000 + :n, 8, '0'), MAX(ID_PALLET) FROM VESKA_PCP.PALLET",
          {{"n", ++caixa}});
  }
  s.Execute(
      "UPDATE VESKA_MAT.ENDERECO_ALMOXARIFADO E SET ALOCADO = 1 WHERE EXISTS (SELECT 1 FROM VESKA_PCP.PALLET "
      "P "
      "WHERE P.ID_ENDERECO_ALMOXARIFADO = E.ID_ENDERECO_ALMOXARIFADO)");
}

}  // namespace erp
