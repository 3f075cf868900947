// The stand-in's objects, exercised with the statements the library runs on them.
#include "ErpTestSupport.h"
#include "erp/Packages.h"

#include <sqlite3.h>

#include <mutex>
#include <string>

#include "db/EDatabaseError.h"
#include "erp/Users.h"

using namespace erp::test;
using Rows_t = std::vector<std::vector<std::string>>;

namespace {

class Objects : public ::testing::Test {
 protected:
  erp::TestDatabase db;
  db::Session& s = db.Session();
};

TEST_F(Objects, SessionTablePickupReadsInOrderAndDeletes) {
  s.Execute(
      "INSERT INTO veska.veska_session (name, c_value, n_value) VALUES ('*BDE*DEFAULT COMPANY', '5', 2)");
  s.Execute("INSERT INTO veska.veska_session (name, c_value, n_value) VALUES ('*BDE*LANGUAGE', '2', 1)");
  s.Execute("INSERT INTO veska.veska_session (name, c_value, n_value) VALUES ('OUTRO', 'x', 0)");
  EXPECT_EQ(Rows(s, "select * from veska.veska_session where name like '*BDE*%' order by n_value"),
            (Rows_t{{"*BDE*LANGUAGE", "2", "1"}, {"*BDE*DEFAULT COMPANY", "5", "2"}}));
  s.Execute("delete veska.veska_session where name like '*BDE*%'");
  EXPECT_EQ(Rows(s, "select name from veska.veska_session"), (Rows_t{{"OUTRO"}}));
}

// The session tables (GLOBAL TEMPORARY) are made on a connection by its first statement that
// names one, so a session that names none makes none; their rows stay the session's own, and a
// unit that made one and was rolled back leaves it to be made again by the next statement, the
// same statement text included (prepared again after the rollback).
TEST(SessionTables, MadeByTheFirstStatementThatNamesOneAndAgainAfterARollback) {
  const TemporaryFolder pasta("kb-session-tables");
  ASSERT_FALSE(pasta.path.empty());
  erp::TestDatabase db("OPERADOR", pasta.path + "/erp.db");
  auto made = [](db::Session& s) {
    std::lock_guard<std::recursive_mutex> lock(s.Mutex());
    sqlite3_stmt* st = nullptr;
    std::string names;
    if (sqlite3_prepare_v2(s.Handle(),
                           "SELECT name FROM sqlite_temp_master WHERE type = 'table' ORDER BY name", -1, &st,
                           nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW)
        names += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + ";";
    sqlite3_finalize(st);
    return names;
  };
  auto a = erp::OpenSession(db.Path(), "OPERADOR");
  EXPECT_EQ(made(*a), "");
  One(*a, "SELECT COUNT(*) FROM VESKA_FIS.EMPRESA");
  EXPECT_EQ(made(*a), "") << "a statement that names no session table makes none";
  const std::string insert = "INSERT INTO VESKA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (:chave, :numero)";
  const std::string count = "SELECT COUNT(*) FROM VESKA.CLAUSULA_IN WHERE CHAVE = :chave";
  for (int round = 0; round < 2; ++round) {
    a->StartTransaction();
    a->Execute(insert, {{"chave", 7}, {"numero", 10 + round}});
    EXPECT_EQ(made(*a), "VESKA.CLAUSULA_IN;") << round;
    EXPECT_EQ(One(*a, count, {{"chave", 7}}).AsInteger(), 1) << round;
    a->Rollback();
    EXPECT_EQ(made(*a), "") << "the rolled-back unit took the table away, round " << round;
  }
  // The same statements once more, outside a unit: the table is made again and keeps its rows.
  a->Execute(insert, {{"chave", 7}, {"numero", 12}});
  a->Execute(insert, {{"chave", 7}, {"numero", 13}});
  EXPECT_EQ(One(*a, count, {{"chave", 7}}).AsInteger(), 2);
  EXPECT_EQ(Rows(*a, "SELECT NUMERO FROM VESKA.CLAUSULA_IN ORDER BY NUMERO"), (Rows_t{{"12"}, {"13"}}));
  // Another session of the same file sees none of them, and its own statement makes its table.
  auto b = erp::OpenSession(db.Path(), "OPERADOR");
  EXPECT_EQ(One(*b, count, {{"chave", 7}}).AsInteger(), 0);
  EXPECT_EQ(made(*b), "VESKA.CLAUSULA_IN;");
  EXPECT_EQ(One(*a, count, {{"chave", 7}}).AsInteger(), 2);
  // A table that is no session table is still missing, with the engine's message.
  try {
    a->Execute("SELECT COUNT(*) FROM VESKA.NAO_EXISTE");
    ADD_FAILURE() << "no error";
  } catch (const db::EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "ORA-00942: table or view does not exist");
  }
}

TEST_F(Objects, CompanyUserClockAndConfiguration) {
  s.Execute(
      "INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, SIF, LOGOTIPO) VALUES (5, 'Frigo Sul', "
      "77, "
      ":logo)",
      {{"logo", db::Variant::Blob(std::string("\x89PNG\0x", 6))}});
  EXPECT_TRUE(One(s, "select VESKA.PKG_VESKA.Get_Empresa EMPRESA from dual").IsNull());
  s.Execute("BEGIN VESKA.PKG_VESKA.SET_EMPRESA(:empresa); END;", {{"empresa", 5.0}});
  EXPECT_EQ(One(s, "select VESKA.PKG_VESKA.Get_Empresa EMPRESA from dual").AsInteger(), 5);
  EXPECT_EQ(One(s, "select RAZAO_SOCIAL NOME from VESKA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa",
                {{"empresa", 5.0}}),
            db::Variant("Frigo Sul"));
  EXPECT_EQ(
      One(s, "SELECT LOGOTIPO FROM VESKA_FIS.EMPRESA WHERE CODIGO_EMPRESA = VESKA.PKG_VESKA.GET_EMPRESA")
          .Bytes()
          .size(),
      6u);
  EXPECT_EQ(One(s, "select user \"USER\" from dual"), db::Variant("OPERADOR"));
  auto st = s.Prepare("SELECT SYSDATE \"Data\" FROM DUAL");
  ASSERT_TRUE(st->Step());
  EXPECT_EQ(st->ColumnType(0), db::FieldType::DateTime);
  EXPECT_GT(st->Column(0).AsDateTime(), 46000.0);
  st->Reset();
  EXPECT_EQ(Rows(s, "SELECT CALCULO_FATURAMENTO FROM VESKA.CONFIG_VESKA"), (Rows_t{{"METODO_A"}}));
  s.Execute("BEGIN VESKA.SET_NLS_PARAMETERS; END;");
}

TEST_F(Objects, PermissionFlagsOfTheSessionUser) {
  const char* flags =
      "SELECT NVL(veska.pkg_veska.get_NO_INSERT,0) NO_INSERT, NVL(veska.pkg_veska.get_NO_UPDATE,0) "
      "NO_UPDATE, "
      "NVL(veska.pkg_veska.get_NO_DELETE,0) NO_DELETE from DUAL";
  EXPECT_EQ(Rows(s, flags), (Rows_t{{"0", "0", "0"}}));
  s.Execute("INSERT INTO VESKA.USUARIO_PERMISSAO VALUES ('OPERADOR', 1, NULL, 1)");
  s.Execute("INSERT INTO VESKA.USUARIO_PERMISSAO VALUES ('OUTRO', 0, 1, 0)");
  EXPECT_EQ(Rows(s, flags), (Rows_t{{"1", "0", "1"}}));
}

TEST_F(Objects, ScratchKeyListIsPrivateToTheSession) {
  s.Execute("INSERT INTO VESKA.CLAUSULA_IN ( CHAVE , NUMERO)VALUES ( :CHAVE , :DADOS )",
            {{"CHAVE", 0}, {"DADOS", "12"}});
  s.Execute("INSERT INTO VESKA.CLAUSULA_IN ( CHAVE , CARACTER)VALUES ( :CHAVE , :DADOS )",
            {{"CHAVE", 1}, {"DADOS", "abc"}});
  s.Execute("INSERT INTO VESKA.CLAUSULA_IN ( CHAVE , DATA)VALUES ( :CHAVE , :DADOS )",
            {{"CHAVE", 2}, {"DADOS", "15/12/2026"}});
  EXPECT_EQ(Rows(s, "SELECT NUMERO FROM VESKA.CLAUSULA_IN WHERE CHAVE = 0 AND NUMERO = 12"),
            (Rows_t{{"12"}}));
  EXPECT_EQ(Rows(s, "SELECT TO_CHAR(DATA, 'DD/MM/YYYY') FROM VESKA.CLAUSULA_IN WHERE CHAVE = 2"),
            (Rows_t{{"15/12/2026"}}));
  s.Execute("INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (5, 'Frigo Sul')");
  EXPECT_EQ(One(s, "SELECT RAZAO_SOCIAL FROM VESKA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1", {{"1", "5"}}),
            db::Variant("Frigo Sul"));
  erp::TestDatabase other;
  EXPECT_EQ(One(other.Session(), "SELECT COUNT(*) FROM VESKA.CLAUSULA_IN").AsInteger(), 0);
  s.Execute("DELETE VESKA.CLAUSULA_IN WHERE CHAVE = :Chave", {{"Chave", 0}});
  EXPECT_EQ(Rows(s, "SELECT CHAVE, CARACTER FROM VESKA.CLAUSULA_IN WHERE CHAVE < 2"), (Rows_t{{"1", "abc"}}));
}

TEST_F(Objects, EntityLayoutStampAndLabelReadLog) {
  s.Execute("INSERT INTO VESKA_VEN.ENTIDADE (ID_ENTIDADE, RAZAO_SOCIAL, ATIVA) VALUES (7, 'Cliente', 1)");
  EXPECT_EQ(One(s, " select ativa \n   from veska_ven.entidade \n  where id_entidade = :id_entidade ",
                {{"id_entidade", 7.0}})
                .AsInteger(),
            1);
  s.Execute("INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO) VALUES (3, 'Caixa')");
  s.Execute(" begin \n   veska_ven.pkg_layout_exp.setar_data_utilizacao(:id_layout_exp); \n end; ",
            {{"id_layout_exp", 3.0}});
  EXPECT_GT(One(s, "SELECT DATA_UTILIZACAO FROM VESKA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = 3").AsDateTime(),
            46000.0);

  s.StartTransaction();
  s.Execute(
      "BEGIN\n"
      "  INSERT INTO veska.log_leitura_etiqueta (id_log_leitura_etiqueta, usuario, data, terminal, codbar, "
      "chave, "
      "processo)\n"
      "  VALUES (veska.sq_log_leitura_etiqueta.nextval, trim(user), sysdate, :terminal, :codbar, :chave, "
      ":processo);\n"
      "  commit ;\n"
      "END;",
      {{"terminal", "BALANCA01"}, {"codbar", "0001234"}, {"chave", "55"}, {"processo", "RECEPCAO"}});
  EXPECT_FALSE(s.InTransaction());  // the block's commit ended the open transaction
  EXPECT_EQ(Rows(s,
                 "SELECT id_log_leitura_etiqueta, usuario, terminal, codbar, chave, processo FROM "
                 "veska.log_leitura_etiqueta"),
            (Rows_t{{"1", "OPERADOR", "BALANCA01", "0001234", "55", "RECEPCAO"}}));
  EXPECT_EQ(One(s, "SELECT veska.sq_log_leitura_etiqueta.NEXTVAL SEQUENCIAL FROM DUAL").AsInteger(), 2);
}

TEST_F(Objects, IntegrationEndpointsResourcesAndLog) {
  s.Execute(
      "INSERT INTO VESKA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA) VALUES "
      "(1, 'PROTHEUS PRODUCAO', 'http://erp.local/api/', ' integra ', ' segredo ')");
  s.Execute(
      "INSERT INTO VESKA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
      "STORED_PROCEDURE) VALUES (10, 1, 'RECEPCAOPRODUTO', 'VESKA_MAT.PRC_RECEPCAO')");
  EXPECT_EQ(
      Rows(s,
           " SELECT 1 \n   FROM VESKA_MAT.INTEGRACAO_API I \n  WHERE UPPER(I.NOME) LIKE '%PROTHEUS%'  \n"
           "    AND I.URL IS NOT NULL "),
      (Rows_t{{"1"}}));
  EXPECT_EQ(
      Rows(s,
           " SELECT IR.STORED_PROCEDURE \n   FROM VESKA_MAT.INTEGRACAO_RECURSO IR, VESKA_MAT.INTEGRACAO_API "
           "IA \n"
           "  WHERE IR.NOME_RECURSO = :NOME_RECURSO \n    AND IR.ID_INTEGRACAO_API = IA.ID_INTEGRACAO_API \n"
           "    AND UPPER(IA.NOME) LIKE '%PROTHEUS%' \n    AND IA.URL IS NOT NULL ",
           {{"NOME_RECURSO", "RECEPCAOPRODUTO"}}),
      (Rows_t{{"VESKA_MAT.PRC_RECEPCAO"}}));
  EXPECT_EQ(Rows(s,
                 "SELECT api.id_integracao_api,\n       api.nome,\n"
                 "       CASE WHEN substr(api.url, length(api.url), 1) = '/' THEN substr(api.url, 1, "
                 "length(api.url) "
                 "- 1) ELSE api.url END url,\n"
                 "       trim(api.usuario) usuario,\n       trim(api.senha) senha\n"
                 "  FROM veska_mat.integracao_api api\n WHERE UPPER(nome) = :nome_api",
                 {{"nome_api", "PROTHEUS PRODUCAO"}}),
            (Rows_t{{"1", "PROTHEUS PRODUCAO", "http://erp.local/api", "integra", "segredo"}}));
  EXPECT_EQ(Rows(s,
                 "select id_integracao_recurso,\n       id_integracao_api,\n       nome_recurso,\n"
                 "       stored_procedure,\n       frequencia,\n       id_job,\n       ponteiro_integracao,\n"
                 "       ultima_mensagem,\n       resolve_automatico\n  from veska_mat.integracao_recurso r\n"
                 " where upper(r.nome_recurso) = upper( :nome_recurso )\n"
                 "   and upper(r.stored_procedure) like '%' || upper(:stored_procedure) || '%'\n"
                 "   and rownum <= 1",
                 {{"nome_recurso", "recepcaoproduto"}, {"stored_procedure", "prc_recepcao"}}),
            (Rows_t{{"10", "1", "RECEPCAOPRODUTO", "VESKA_MAT.PRC_RECEPCAO", "<null>", "<null>", "<null>",
                     "<null>", "<null>"}}));
  int64_t id = One(s, "SELECT veska_mat.sq_integracao_log.NEXTVAL SEQUENCIAL FROM DUAL").AsInteger();
  s.Execute(
      "INSERT INTO veska_mat.integracao_log (id_integracao_log, id_integracao_recurso, timestamp_log, "
      "identificador, chave, situacao, json_envio, json_retorno, mensagem_retorno, resolve_integracao) "
      "VALUES (:id, 10, '15/12/2026 10:00:00', 'INCLUSÃO', '55', 'Integração Pendente (Servidor)', '{}', "
      "'{}', "
      "'erro', 1)",
      {{"id", id}});
  EXPECT_EQ(
      Rows(s,
           "select id_integracao_log, situacao\n  from veska_mat.integracao_log il\n"
           " where il.id_integracao_recurso = :id_integracao_recurso\n"
           "   and il.id_integracao_log < :id_integracao_log\n   and il.identificador = :identificador\n"
           "   and il.resolve_integracao = 1\n   and il.chave = :chave",
           {{"id_integracao_recurso", 10},
            {"id_integracao_log", id + 1},
            {"identificador", "INCLUSÃO"},
            {"chave", "55"}}),
      (Rows_t{{std::to_string(id), "Integração Pendente (Servidor)"}}));
}

TEST_F(Objects, ErrorTranslation) {
  struct Case {
    const char* raw;
    const char* shown;
  } cases[] = {
      {"ORA-20001: Estoque insuficiente para o produto 10\nORA-06512: at \"VESKA_PCP.PKG_PALLET\", line 12",
       "Estoque insuficiente para o produto 10"},
      {"ORA-00001: unique constraint (VESKA_VEN.PK_ENTIDADE) violated", "Registro já cadastrado."},
      {"ORA-02292: integrity constraint (VESKA_FIS.FK_X) violated - child record found",
       "Registro possui dependências e não pode ser excluído."},
      {"ORA-00942: table or view does not exist", "table or view does not exist"},
      {"ORA-20100: A tabela VESKA_VEN.PEDIDO e veska.clausula_in falharam",
       "A tabela PEDIDO e clausula_in falharam"},
      {"Erro sem codigo", "Erro sem codigo"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(One(s, "select veska.pkg_erro.mensagem_erro(:1) mensagem from dual", {{"1", c.raw}}),
              db::Variant(c.shown))
        << c.raw;
}

TEST_F(Objects, AccountingInconsistenciesRecordedAndCleared) {
  const char* grava = "BEGIN  VESKA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;";
  const char* zera =
      "BEGIN  VESKA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE "
      "VESKA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;";
  const char* lista =
      "select i.*,\n       substr(i.descricao_erro, 1, 250) descricao\n"
      "  from veska_fis.inconsistencia_contabilizacao i\norder by i.data,\n         i.especie";
  erp::AdicionaInconsistencia(s,
                              {1, db::Variant::DateTime(46006), "NF 10", "NFS", "10", "Conta sem vínculo"});
  erp::AdicionaInconsistencia(s,
                              {1, db::Variant::DateTime(46005), "NF 9", "NFE", "9", std::string(300, 'x')});
  s.Execute(grava);
  auto rows = Rows(s, lista);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][3], "NFE");
  EXPECT_EQ(rows[0][6].size(), 250u);
  EXPECT_EQ(rows[1][6], "Conta sem vínculo");
  s.Execute(zera);
  EXPECT_TRUE(Rows(s, lista).empty());
  // A second failure shows only its own rows.
  s.Execute(
      "BEGIN VESKA_FIS.PKG_INCONSISTENCIA_CONTABIL.ADICIONA_INCONSISTENCIA(2, SYSDATE, 'K', 'E', 'D', 'd'); "
      "END;");
  s.Execute(grava);
  EXPECT_EQ(Rows(s, "SELECT CODIGO_EMPRESA, CHAVE FROM VESKA_FIS.INCONSISTENCIA_CONTABILIZACAO"),
            (Rows_t{{"2", "K"}}));
  s.Execute(zera);
  s.Execute(grava);  // nothing queued: nothing recorded
  EXPECT_TRUE(Rows(s, lista).empty());
}

}  // namespace
