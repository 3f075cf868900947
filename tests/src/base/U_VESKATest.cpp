// The shared database routines on a stand-in ERP bound through DBSync.
#include <gtest/gtest.h>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdlib>

#include "base/U_Datamodule_Library.h"
#include "base/U_VESKA.h"
#include "db/Session.h"
#include "db/TQuery.h"
#include "db/oracle/Packages.h"
#include "erp/TestDatabase.h"
#include "forms/Dialogs.h"
#include "host/Library.h"

namespace {

forms::ScriptedDialogPresenter::Expectation Information() {
  forms::ScriptedDialogPresenter::Expectation e;
  e.type = forms::mtInformation;
  e.answer = forms::mrOk;
  return e;
}

class UVeskaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kb::LibraryLoad(folder.path().toStdString());
    kb::DBSync(&erp.Session());
  }
  void TearDown() override { kb::LibraryExit(); }
  db::Variant Scalar(const std::string& sql) {
    auto st = erp->Prepare(sql);
    if (!st->Step()) return db::Variant();
    return st->Column(0);
  }
  void AddIntegration(const std::string& api, const std::string& url, const std::string& recurso,
                      const std::string& procedimento) {
    static int id = 100;
    ++id;
    erp->Execute("insert into veska_mat.integracao_api (id_integracao_api, nome, url) values (:i, :n, :u)",
                 {{"i", id}, {"n", api}, {"u", url}});
    erp->Execute(
        "insert into veska_mat.integracao_recurso (id_integracao_recurso, id_integracao_api, nome_recurso, "
        "stored_procedure) values (:i, :i, :r, :p)",
        {{"i", id}, {"r", recurso}, {"p", procedimento}});
  }

  QTemporaryDir folder;
  erp::TestDatabase erp;
  forms::ScriptedDialogPresenter dialogs{[](const std::string& m) { ADD_FAILURE() << m; }};
};

TEST_F(UVeskaTest, LookupsAndConfiguration) {
  erp->Execute("insert into veska_fis.empresa (codigo_empresa, razao_social) values (5, 'Frigorífico Sul')");
  // The key is bound as text and compared with a number column.
  EXPECT_EQ(BuscaCampo("VESKA_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", db::Variant(5)).AsString(),
            "Frigorífico Sul");
  EXPECT_TRUE(BuscaCampo("VESKA_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", db::Variant(6)).IsNull());
  EXPECT_TRUE(BuscaCampo("VESKA_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "RAZAO_SOCIAL LIKE 'X%'",
                         db::Variant(5))
                  .IsNull());
  EXPECT_EQ(NomeEmpresa(5), "FRIGORíFICO SUL");  // ASCII letters only
  EXPECT_EQ(NomeEmpresa(0), "<Todas>");
  EXPECT_EQ(NomeEmpresa(-1), "<Todas>");
  EXPECT_EQ(NomeEmpresa(9), "");
  EXPECT_FALSE(LeConfiguracao("CALCULO_FATURAMENTO").IsNull());
  EXPECT_EQ(UsuarioBanco(), "OPERADOR");
  EXPECT_GT(DataHoraServidor(), forms::EncodeDate(2020, 1, 1));
  EXPECT_TRUE(LogotipoEmpresa().isNull());
}

TEST_F(UVeskaTest, Sequences) {
  const double a = ProximoSequencial(" VESKA.SQ_LOG_LEITURA_ETIQUETA ");
  EXPECT_EQ(ProximoSequencial("VESKA.SQ_LOG_LEITURA_ETIQUETA"), a + 1);
  try {
    ProximoSequencial(" VESKA.SQ_NAO_EXISTE ");
    FAIL();
  } catch (const forms::Exception& e) {
    EXPECT_EQ(e.Message(), "Sequence VESKA.SQ_NAO_EXISTE não existe!");
  }
}

TEST_F(UVeskaTest, ScratchKeyListByValueType) {
  LimpaClausulaIn(7);
  GravaClausulaIn(7, db::Variant(42));
  GravaClausulaIn(7, db::Variant(2.5));
  GravaClausulaIn(7, db::Variant::DateTime(forms::EncodeDate(2026, 12, 15)));
  GravaClausulaIn(7, db::Variant("O'Brien"));
  for (const db::Variant& v : {db::Variant(true), db::Variant()}) {
    try {
      GravaClausulaIn(7, v);
      FAIL();
    } catch (const forms::Exception& e) {
      EXPECT_EQ(e.Message(), "Tipo de dado inválido!");
    }
  }
  EXPECT_EQ(Scalar("select count(*) from veska.clausula_in where chave = 7").AsInteger(), 4);
  EXPECT_EQ(Scalar("select sum(numero) from veska.clausula_in where chave = 7").AsFloat(), 44.5);
  EXPECT_EQ(Scalar("select data from veska.clausula_in where chave = 7 and data is not null").AsDateTime(),
            forms::EncodeDate(2026, 12, 15));
  EXPECT_EQ(
      Scalar("select caracter from veska.clausula_in where chave = 7 and caracter is not null").AsString(),
      "O'Brien");
  LimpaClausulaIn(7);
  EXPECT_EQ(Scalar("select count(*) from veska.clausula_in where chave = 7").AsInteger(), 0);
}

TEST_F(UVeskaTest, ActiveEntity) {
  erp->Execute("insert into veska_ven.entidade (id_entidade, razao_social, ativa) values (1, 'A', 1)");
  erp->Execute("insert into veska_ven.entidade (id_entidade, razao_social, ativa) values (2, 'B', 0)");
  EXPECT_EQ(EntidadeAtiva(1), 1);
  EXPECT_EQ(EntidadeAtiva(2), 0);
  EXPECT_EQ(EntidadeAtiva(3), 0);
}

TEST_F(UVeskaTest, IntegrationSwitches) {
  EXPECT_FALSE(IntegracaoProtheusAtiva());
  AddIntegration("KolbriteWebhooks", "http://127.0.0.1:1", "RecebimentoProdutos", "");
  EXPECT_FALSE(IntegracaoProtheusAtiva());
  EXPECT_TRUE(RecursoIntegracaoConfigurado("kolbritewebhooks", "RECEBIMENTOPRODUTOS"));
  EXPECT_FALSE(
      RecursoIntegracaoConfigurado("Webhooks", "recebimentoprodutos"));  // the whole name, not a part
  EXPECT_FALSE(RecursoIntegracaoConfigurado("Outro", "RecebimentoProdutos"));
  AddIntegration("Api Protheus", "", "GRUPO", "X");  // no URL
  EXPECT_FALSE(IntegracaoProtheusAtiva());
  AddIntegration("protheus erp", "http://erp", "RECEPCAOPRODUTO", "VESKA_MAT.PRC_RECEPCAO_TESTE");
  EXPECT_TRUE(IntegracaoProtheusAtiva());
}

TEST_F(UVeskaTest, OutsideErpProcedureCall) {
  std::vector<std::string> chamadas;
  db::oracle::Packages::Instance().RegisterProcedure(
      "VESKA_MAT.PRC_RECEPCAO_TESTE", {db::oracle::ParamMode::In, db::oracle::ParamMode::In},
      [&](db::Session&, db::oracle::PackageArgs& a) {
        chamadas.push_back(a[0].AsString() + "|" + a[1].AsString());
        if (a[0].AsString() == "falha") throw forms::Exception("ORA-20001: recusado");
        return db::Variant();
      });
  // No resource configured: the message and false.
  dialogs.Expect(forms::mtInformation,
                 "Recurso (RECEPCAOPRODUTO) não lozalizado no Console de Integração. Por favor verifique.",
                 forms::mrOk);
  EXPECT_FALSE(ExecutaIntegracaoProtheus(riRECEPCAOPRODUTO, "1", 0));

  AddIntegration("PROTHEUS", "http://erp", "RECEPCAOPRODUTO", "VESKA_MAT.PRC_RECEPCAO_TESTE");
  EXPECT_TRUE(ExecutaIntegracaoProtheus(riRECEPCAOPRODUTO, "12'3", 0));
  EXPECT_TRUE(ExecutaIntegracaoProtheus(riRECEPCAOPRODUTO, "9", 2));
  EXPECT_EQ(chamadas, (std::vector<std::string>{"12'3|I", "9|D"}));

  // A failing procedure shows its message and answers false.
  dialogs.Expect(Information());
  EXPECT_FALSE(ExecutaIntegracaoProtheus(riRECEPCAOPRODUTO, "falha", 1));
  EXPECT_NE(dialogs.Records().back().request.text.find("recusado"), std::string::npos);
  EXPECT_TRUE(dialogs.VerifyAllShown());
}

TEST_F(UVeskaTest, OutsideErpProcedureNameMustBeAnIdentifier) {
  AddIntegration("PROTHEUS", "http://erp", "RECEPCAOPRODUTO", "X(1); DELETE VESKA.VESKA_SESSION; Y");
  dialogs.Expect(Information());
  EXPECT_FALSE(ExecutaIntegracaoProtheus(riRECEPCAOPRODUTO, "1", 0));
  EXPECT_TRUE(dialogs.VerifyAllShown());
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {{"PRC", true},  {"PKG.PRC", true}, {"S.PKG.PRC", true}, {"A.B.C.D", false},
               {"", false},    {"1ABC", false},   {"A..B", false},     {"A.", false},
               {"A B", false}, {"A;B", false},    {"\"A\"", false},    {"A_B$#1", true}};
  for (const auto& c : cases) EXPECT_EQ(IdentificadorValido(c.name), c.ok) << c.name;
}

TEST_F(UVeskaTest, LabelReadLogCommitsTheSession) {
  erp->StartTransaction();
  GravaLogLeituraEtiqueta("55", "0001234", "BALANCA01", RECEPCAO);
  EXPECT_FALSE(erp->InTransaction());
  erp->Rollback();
  EXPECT_EQ(Scalar("select processo || '/' || codbar || '/' || chave || '/' || terminal || '/' || usuario "
                   "from veska.log_leitura_etiqueta")
                .AsString(),
            "RECEPCAO/0001234/55/BALANCA01/OPERADOR");
}

TEST_F(UVeskaTest, WorkstationName) {
  const char* old = std::getenv("ClientName");
  const std::string saved = old ? old : "";
  unsetenv("ClientName");
  const std::string computador = NomeTerminal();
  struct Case {
    const char* value;
    std::string expected;
  } cases[] = {{"abc", computador},      {" balanca02 ", " BALANCA02 "},
               {"Console", computador},  {"MS Sans Serif", computador},
               {"   ", computador},      {"est?cao", computador},
               {"estaçãoÿ", computador}, {"estacao", "ESTACAO"}};
  for (const auto& c : cases) {
    setenv("ClientName", c.value, 1);
    EXPECT_EQ(NomeTerminal(), c.expected) << c.value;
  }
  if (old)
    setenv("ClientName", saved.c_str(), 1);
  else
    unsetenv("ClientName");
}

TEST(UVeskaText, Helpers) {
  EXPECT_EQ(SubstituiTexto("aXbXc", "X", "XX"), "aXXbXXc");
  EXPECT_EQ(SubstituiTexto("abc", "", "z"), "abc");
  EXPECT_EQ(SubstituiTexto("aaa", "aa", "b"), "ba");
  EXPECT_EQ(JuntaLinhas("a\r\n\r\nb"), "a  b");
  EXPECT_EQ(JuntaLinhas("  x  \ny"), "x y");
  EXPECT_EQ(HexParaWideString("41004200"), "AB");
  EXPECT_EQ(HexParaWideString("4100420"), "A");
  EXPECT_EQ(HexParaWideString("e700"), "ç");
  EXPECT_EQ(IIf(db::Variant(true), db::Variant(1), db::Variant(2)).AsInteger(), 1);
  EXPECT_EQ(IIf(db::Variant(0), db::Variant(1), db::Variant(2)).AsInteger(), 2);
}

TEST_F(UVeskaTest, ChangedRecordByState) {
  EXPECT_FALSE(RegistroAlterado(nullptr));
  erp->Execute("insert into veska_ven.entidade (id_entidade, razao_social) values (1, 'A')");
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.Add("select id_entidade, razao_social, cidade from veska_ven.entidade");
  q.SetCachedUpdates(true);
  EXPECT_FALSE(RegistroAlterado(&q));  // closed
  q.Open();
  EXPECT_FALSE(RegistroAlterado(&q));  // browsing
  q.Edit();
  EXPECT_FALSE(RegistroAlterado(&q));
  q.FieldByName("RAZAO_SOCIAL").SetAsString("B");
  EXPECT_TRUE(RegistroAlterado(&q));
  q.Cancel();
  q.Insert();
  EXPECT_FALSE(RegistroAlterado(&q));
  q.FieldByName("CIDADE").SetAsString("X");
  EXPECT_TRUE(RegistroAlterado(&q));
  q.Cancel();
  SubstituiTextoSQL(q, "veska_ven.entidade", "veska_ven.entidade e");
  EXPECT_EQ(q.SQL[0], "select id_entidade, razao_social, cidade from veska_ven.entidade e");
}

TEST(UVeskaControls, EnableControls) {
  QWidget root;
  auto* edit = new QLineEdit(&root);
  auto* button = new QPushButton(&root);
  auto* panel = new QWidget(&root);
  auto* inner = new QLineEdit(panel);
  HabilitaControles(&root, false);
  EXPECT_TRUE(edit->isReadOnly());
  EXPECT_TRUE(edit->isEnabled());
  EXPECT_FALSE(button->isEnabled());
  EXPECT_TRUE(inner->isReadOnly());
  HabilitaControles(&root, true);
  EXPECT_FALSE(edit->isReadOnly());
  EXPECT_TRUE(button->isEnabled());
}

}  // namespace
