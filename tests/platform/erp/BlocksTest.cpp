// Blocks the system runs verbatim, on the Oracle dialect.
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>

#include "ErpTestSupport.h"
#include "erp/Users.h"

using namespace erp::test;
using Rows_t = std::vector<std::vector<std::string>>;

namespace {

// The batch document stamp exactly as the certificate routines build it.
const char* const kGravaDocumentoLoteEntrada =
    "BEGIN\n"
    "FOR REG IN (SELECT LE.ID_LOTE_ENTRADA\n"
    "              FROM VESKA_FIS.EMPRESA E,\n"
    "                   VESKA_VEN.PEDIDO P,\n"
    "                   VESKA_VEN.ITEM_PEDIDO IP,\n"
    "                   VESKA_VEN.ITEM_PEDIDO_LOTE IPL,\n"
    "                   VESKA_PCP.LOTE_ENTRADA LE\n"
    "             WHERE E.CODIGO_EMPRESA = P.CODIGO_EMPRESA\n"
    "               AND P.SEQUENCIAL_PEDIDO = IP.SEQUENCIAL_PEDIDO\n"
    "               AND IP.SEQUENCIAL_ITEM_PEDIDO = IPL.SEQUENCIAL_ITEM_PEDIDO\n"
    "               AND IPL.ID_ITEM_PEDIDO_LOTE = LE.ID_ITEM_PEDIDO_LOTE\n"
    "               AND TO_CHAR(E.SIF) = LE.CODIGO_SIF\n"
    "               AND IP.SEQUENCIAL_PEDIDO IN (select numero from veska.clausula_in where chave = 0))\n"
    " LOOP\n"
    "   UPDATE VESKA_PCP.LOTE_ENTRADA\n"
    "      SET TIPO_DOCUMENTO = :TIPO_DOCUMENTO,\n"
    "          NUMERO_DOCUMENTO = :NUMERO_DOCUMENTO\n"
    "    WHERE ID_LOTE_ENTRADA = REG.ID_LOTE_ENTRADA;\n"
    " END LOOP;\n"
    "END;";

class GravaDocumentoLoteEntrada : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two plants; order 100 of plant 1 carries batches of both plants' SIF, order 200 belongs to
    // plant 2, order 300 to plant 1 but is not selected.
    const char* fixture[] = {
        "INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, SIF) VALUES (1, 'Planta Um', 2817)",
        "INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, SIF) VALUES (2, 'Planta Dois', 4410)",
        "INSERT INTO VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA) VALUES (100, 1)",
        "INSERT INTO VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA) VALUES (200, 2)",
        "INSERT INTO VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA) VALUES (300, 1)",
        "INSERT INTO VESKA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO) "
        "VALUES (1001, 100, 5)",
        "INSERT INTO VESKA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO) "
        "VALUES (2001, 200, 6)",
        "INSERT INTO VESKA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO) "
        "VALUES (3001, 300, 5)",
        "INSERT INTO VESKA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO) VALUES (11, "
        "1001)",
        "INSERT INTO VESKA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO) VALUES (21, "
        "2001)",
        "INSERT INTO VESKA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO) VALUES (31, "
        "3001)",
        "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_PEDIDO_LOTE, CODIGO_SIF) VALUES (1, "
        "11, '2817')",
        "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_PEDIDO_LOTE, CODIGO_SIF) VALUES (2, "
        "11, '2817')",
        "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_PEDIDO_LOTE, CODIGO_SIF) VALUES (3, "
        "11, '4410')",
        "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_PEDIDO_LOTE, CODIGO_SIF) VALUES (4, "
        "21, '4410')",
        "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_PEDIDO_LOTE, CODIGO_SIF) VALUES (5, "
        "21, '2817')",
        "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_PEDIDO_LOTE, CODIGO_SIF) VALUES (6, "
        "31, '2817')",
        "INSERT INTO VESKA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (0, 100)",
        "INSERT INTO VESKA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (0, 200)",
        "INSERT INTO VESKA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 300)",
    };
    for (const char* sql : fixture) s.Execute(sql);
  }
  erp::TestDatabase db;
  db::Session& s = db.Session();
};

TEST_F(GravaDocumentoLoteEntrada, StampsOnlyTheBatchesOfTheOrdersPlant) {
  s.StartTransaction();
  auto st = s.Prepare(kGravaDocumentoLoteEntrada);
  st->Execute({{"TIPO_DOCUMENTO", "C"}, {"NUMERO_DOCUMENTO", 4711}});
  EXPECT_TRUE(s.InTransaction());  // the stamp does not commit: it stays in the host's transaction
  EXPECT_EQ(Rows(s,
                 "SELECT ID_LOTE_ENTRADA, TIPO_DOCUMENTO, NUMERO_DOCUMENTO FROM VESKA_PCP.LOTE_ENTRADA "
                 "ORDER BY ID_LOTE_ENTRADA"),
            (Rows_t{{"1", "C", "4711"},
                    {"2", "C", "4711"},
                    {"3", "<null>", "<null>"},
                    {"4", "C", "4711"},
                    {"5", "<null>", "<null>"},
                    {"6", "<null>", "<null>"}}));
  s.Rollback();
  EXPECT_EQ(
      One(s, "SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE TIPO_DOCUMENTO IS NOT NULL").AsInteger(), 0);
}

TEST_F(GravaDocumentoLoteEntrada, PerItemVariant) {
  std::string block = kGravaDocumentoLoteEntrada;
  std::string line13 =
      "               AND IP.SEQUENCIAL_PEDIDO IN (select numero from veska.clausula_in where chave = 0))";
  block.replace(block.find(line13), line13.size(),
                "               AND IP.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
                "               AND IP.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO)");
  // Some routines carry their program number after SELECT and after UPDATE.
  block.replace(block.find("FOR REG IN (SELECT "), 19, "FOR REG IN (SELECT /*PRG# 6111*/ ");
  block.replace(block.find("   UPDATE VESKA_PCP"), 19, "   UPDATE /*PRG# 6111*/ VESKA_PCP");
  s.Execute(block, {{"TIPO_DOCUMENTO", "G"},
                    {"NUMERO_DOCUMENTO", 9},
                    {"SEQUENCIAL_PEDIDO", 300},
                    {"SEQUENCIAL_PRODUTO", 5}});
  EXPECT_EQ(Rows(s, "SELECT ID_LOTE_ENTRADA FROM VESKA_PCP.LOTE_ENTRADA WHERE TIPO_DOCUMENTO = 'G'"),
            (Rows_t{{"6"}}));
}

TEST(Blocks, SelectIntoErrorsAndRoleReachTheCallerAsDatabaseErrors) {
  erp::TestDatabase db;
  db::Session& s = db.Session();
  EXPECT_EQ(ErrorOf(s, "DECLARE n NUMBER; BEGIN SELECT CODIGO_EMPRESA INTO n FROM VESKA_FIS.EMPRESA; END;"),
            "ORA-01403: no data found");
  EXPECT_EQ(ErrorOf(s, "BEGIN RAISE_APPLICATION_ERROR(-20005, 'Pedido bloqueado'); END;"),
            "ORA-20005: Pedido bloqueado");
  EXPECT_EQ(ErrorOf(s, "SET ROLE VESKA_USER IDENTIFIED BY errada"),
            "ORA-01979: missing or invalid password for role 'VESKA_USER'");
  EXPECT_EQ(ErrorOf(s, "SET ROLE VESKA_USER IDENTIFIED BY " + erp::TestDatabase::RolePassword()),
            "(no error)");
}

// A block outside a transaction takes the write lock first (it waits while another station
// writes); the role switch and a block that only sets the session's own state (what a station
// does as it starts) write nothing and run at once.
TEST(Blocks, ABlockWaitsForTheWriteLockButTheRoleSwitchDoesNot) {
  const TemporaryFolder pasta("kb-blocks");
  ASSERT_FALSE(pasta.path.empty());
  erp::TestDatabase db("OPERADOR", pasta.path + "/erp.db");
  auto outra = erp::OpenSession(db.Path(), "SUPERVISOR");
  outra->StartTransaction();
  outra->Execute("INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (9, 'Outra')");
  db.Session().SetBusyTimeout(200);
  EXPECT_EQ(ErrorOf(db.Session(), "SET ROLE VESKA_USER IDENTIFIED BY " + erp::TestDatabase::RolePassword()),
            "(no error)");
  for (const char* sql :
       {"BEGIN VESKA.PKG_VESKA.SET_EMPRESA(3); END;", "begin veska.set_nls_parameters; end;",
        "BEGIN VESKA.PKG_VESKA.SET_EMPRESA((1 + 2)) ; END ;"})
    EXPECT_EQ(ErrorOf(db.Session(), sql), "(no error)") << sql;
  EXPECT_EQ(db.Session().State("VESKA.PKG_VESKA.EMPRESA").AsInteger(), 3);
  const char* const busy = "ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired";
  for (const char* sql :
       {"BEGIN UPDATE VESKA_FIS.EMPRESA SET RAZAO_SOCIAL = 'x' WHERE 1 = 0; END;",
        "BEGIN VESKA.PKG_VESKA.SET_EMPRESA(3); UPDATE VESKA_FIS.EMPRESA SET RAZAO_SOCIAL = 'x' "
        "WHERE 1 = 0; END;"})
    EXPECT_EQ(ErrorOf(db.Session(), sql), busy) << sql;
  outra->Rollback();
  EXPECT_EQ(ErrorOf(db.Session(), "BEGIN UPDATE VESKA_FIS.EMPRESA SET RAZAO_SOCIAL = 'x' WHERE 1 = 0; END;"),
            "(no error)");
}

// The role's password is read as Oracle reads it: without quotes a name (a letter, then letters,
// digits, "_", "$", "#"), in double quotes any text; anything else is ORA-00988.
TEST(Blocks, ARolePasswordIsANameOrAQuotedText) {
  erp::TestDatabase db;
  db::Session& s = db.Session();
  const std::string invalid = "ORA-00988: missing or invalid password(s)";
  const std::string wrong = "ORA-01979: missing or invalid password for role 'VESKA_USER'";
  struct {
    std::string password, clause, outcome;
  } cases[] = {
      {"Papel_1$#", "Papel_1$#", "(no error)"},
      {"Papel_1$#", "\"Papel_1$#\"", "(no error)"},
      {"1papel", "1papel", invalid},
      {"1papel", "\"1papel\"", "(no error)"},
      {"papel-de-teste", "papel-de-teste", invalid},
      {"papel-de-teste", "\"papel-de-teste\"", "(no error)"},
      {"com espaço!", "\"com espaço!\"", "(no error)"},
      {"papel", "\"pa\"pel", invalid},
      {"papel", "\"pa\" \"pel\"", invalid},
      {"papel", "\"outro\"", wrong},
  };
  for (const auto& c : cases) {
    erp::SetRolePassword(s, "VESKA_USER", c.password);
    EXPECT_EQ(ErrorOf(s, "SET ROLE VESKA_USER IDENTIFIED BY " + c.clause), c.outcome) << c.clause;
  }
}

TEST(Blocks, AFailedRoleChangeKeepsItsStatementWithoutThePassword) {
  erp::TestDatabase db;
  for (const std::string& sql : {std::string("SET ROLE VESKA_USER IDENTIFIED BY segredo-errado"),
                                 std::string("set role veska_user identified   by \"segredo errado\";"),
                                 std::string("BEGIN EXECUTE_ROLE; END; -- IDENTIFIED BY segredo-errado")}) {
    SCOPED_TRACE(sql);
    try {
      db.Session().Execute(sql);
      ADD_FAILURE() << "no error";
    } catch (const db::EDatabaseError& e) {
      EXPECT_EQ(e.Statement().find("segredo"), std::string::npos) << e.Statement();
      EXPECT_NE(e.Statement().find("***"), std::string::npos) << e.Statement();
      EXPECT_EQ(std::string(e.what()).find("segredo"), std::string::npos) << e.what();
    }
  }
}

}  // namespace

namespace {

TEST(Blocks, ExpressionsAndStatementsSpeakTheDialect) {
  erp::TestDatabase db;
  db::Session& s = db.Session();
  s.Execute(
      "INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, SIF) VALUES (1, 'Planta Um', 2817)");
  auto st = s.Prepare(
      "DECLARE\n"
      "  v_nome VARCHAR2(100);\n"
      "  v_data DATE := TRUNC(SYSDATE) - 3;\n"
      "  v_qtd  NUMBER;\n"
      "  v_ok   BOOLEAN := TRUE;\n"
      "BEGIN\n"
      "  SELECT RAZAO_SOCIAL INTO v_nome FROM VESKA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :empresa;\n"
      "  :texto := v_nome || NULL || ' - ' || DECODE(NULL, NULL, 'nulo', 'outro');\n"
      "  :dias := TRUNC(SYSDATE) - v_data;\n"
      "  :vazio := NVL('', 'era nulo');\n"
      "  SELECT COUNT(*) INTO v_qtd FROM VESKA_FIS.EMPRESA WHERE TO_CHAR(SIF) = :sif;\n"
      "  v_ok := v_ok AND v_qtd > 0;\n"
      "  IF v_ok AND NOT FALSE AND v_qtd = 1 AND v_nome LIKE 'Planta%' THEN\n"
      "    VESKA.PKG_VESKA.SET_EMPRESA(1);\n"
      "  END IF;\n"
      "  :empresa_atual := VESKA.PKG_VESKA.GET_EMPRESA + 0;\n"
      "  UPDATE VESKA_FIS.EMPRESA SET SIF = SIF WHERE CODIGO_EMPRESA = 99;\n"
      "  IF SQL%NOTFOUND AND SQL%ROWCOUNT = 0 THEN :nada := 'nada'; END IF;\n"
      "END;");
  st->Execute({{"empresa", 1}, {"sif", "2817"}});
  auto out = [&](const char* name) {
    for (const auto& [n, v] : st->OutValues())
      if (db::SameName(n, name)) return v;
    return db::Variant("(not assigned)");
  };
  EXPECT_EQ(out("texto"), db::Variant("Planta Um - nulo"));
  EXPECT_EQ(out("dias").AsInteger(), 3);
  EXPECT_EQ(out("vazio"), db::Variant("era nulo"));
  EXPECT_EQ(out("empresa_atual").AsInteger(), 1);
  EXPECT_EQ(out("nada"), db::Variant("nada"));
}

TEST(Blocks, ErrorsOfStatementsInsideBlocks) {
  erp::TestDatabase db;
  db::Session& s = db.Session();
  std::string e = ErrorOf(s, "BEGIN UPDATE VESKA_VEN.NAO_EXISTE SET X = 1; END;");
  EXPECT_EQ(e.rfind("ORA-00942: table or view does not exist", 0), 0u) << e;
  e = ErrorOf(s, "BEGIN\n  IF 1 = 1 THEN NULL;\nEND;");
  EXPECT_EQ(e.rfind("ORA-06550: line 3, column 4:\nPLS-00103:", 0), 0u) << e;
  // A handler sees the statement's error; the block's own work before it is undone on failure.
  s.Execute("INSERT INTO VESKA_VEN.ENTIDADE (ID_ENTIDADE, RAZAO_SOCIAL) VALUES (1, 'A')");
  e = ErrorOf(s,
              "BEGIN\n  UPDATE VESKA_VEN.ENTIDADE SET ATIVA = 0;\n"
              "  INSERT INTO VESKA_VEN.ENTIDADE (ID_ENTIDADE, RAZAO_SOCIAL) VALUES (1, 'B');\nEND;");
  EXPECT_EQ(e.rfind("ORA-00001", 0), 0u) << e;
  EXPECT_EQ(One(s, "SELECT ATIVA FROM VESKA_VEN.ENTIDADE").AsInteger(), 1);
  EXPECT_EQ(ErrorOf(s,
                    "BEGIN INSERT INTO VESKA_VEN.ENTIDADE (ID_ENTIDADE, RAZAO_SOCIAL) VALUES (1, 'B'); "
                    "EXCEPTION WHEN DUP_VAL_ON_INDEX THEN :r := 'duplicado'; END;"),
            "(no error)");
}

}  // namespace
