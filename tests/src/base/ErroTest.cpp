// The error window as the library's exception handler, its technical information, and the
// accounting-inconsistency path.
#include <QApplication>
#include <QClipboard>
#include <QStringList>

#include "LibraryFixture.h"
#include "base/U_Erro.h"
#include "base/U_ProcessarContabilizacaoInconsistencia.h"
#include "db/EDatabaseError.h"
#include "erp/Packages.h"
#include "forms/Guard.h"
#include "forms/core/SysUtils.h"

namespace {

using Inconsistencias = forms::ScopedModalHook<TF_ProcessarContabilizacaoInconsistencia>;

class ErroTest : public LibraryFixture {
 protected:
  // Raises `message` inside a window handler (as a click would).
  static void RaiseInHandler(const std::string& message) {
    forms::RunGuarded([&] { throw db::EDatabaseError(message); });
  }
  void Queue(const std::string& chave, const std::string& descricao) {
    erp::AdicionaInconsistencia(
        erp.Session(), {db::Variant(1), db::Variant::DateTime(46000), db::Variant(chave), db::Variant("NF"),
                        db::Variant("123"), db::Variant(descricao)});
  }
};

TEST_F(ErroTest, ShowsTheTranslationAndCopiesTheTechnicalText) {
  std::string shown;
  QString copied;
  forms::ScopedModalHook<TF_Erro> hook([&](TF_Erro& w) {
    shown = w.Memo1->toPlainText().toStdString();
    w.Copiarinformaestcnicas1->trigger();
    copied = QApplication::clipboard()->text();
    w.SpeedButton1->click();
  });
  const std::string raw = "ORA-00001: unique constraint (VESKA_VEN.PK_ENTIDADE) violated";
  RaiseInHandler(raw);
  ASSERT_EQ(hook.Count(), 1);
  EXPECT_EQ(shown, "Registro já cadastrado.");
  EXPECT_EQ(F_Erro->sMensagemTecnica, raw);
  const QStringList lines = copied.split('\n');
  ASSERT_EQ(lines.size(), 5) << copied.toStdString();
  EXPECT_EQ(lines[0], "****** Mensagem Exibida ******");
  EXPECT_EQ(lines[1], "Registro já cadastrado.");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "****** Mensagem Técnica ******");
  EXPECT_EQ(lines[4].toStdString(), raw);
}

// Another station kept the database busy past the time-out: the window says what to do, however
// the engine worded it; the technical text keeps the engine's.
TEST_F(ErroTest, ABusyDatabaseSaysWhatToDo) {
  const db::EDatabaseError falhas[] = {
      db::EDatabaseError("ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired"),
      db::EDatabaseError("database is locked", 5),
      db::EDatabaseError("database table is locked", 6),
  };
  for (const auto& falha : falhas) {
    SCOPED_TRACE(falha.what());
    std::string shown;
    forms::ScopedModalHook<TF_Erro> hook([&](TF_Erro& w) {
      shown = w.Memo1->toPlainText().toStdString();
      w.SpeedButton1->click();
    });
    forms::RunGuarded([&] { throw falha; });
    ASSERT_EQ(hook.Count(), 1);
    EXPECT_EQ(shown,
              "O banco de dados está ocupado por outra estação. Aguarde alguns instantes e tente novamente.");
    EXPECT_EQ(F_Erro->sMensagemTecnica, falha.what());
  }
}

// An error raised while the window shows another (inside its own modal loop): a message box of
// its own says it, a busy database in the plant's words, and the window keeps the first error.
TEST_F(ErroTest, AnErrorWhileTheWindowShowsAnotherHasAMessageOfItsOwn) {
  const db::EDatabaseError primeira("ORA-01400: cannot insert NULL");
  const db::EDatabaseError ocupado(
      "ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired");
  forms::ScopedModalHook<TF_Erro> hook([&](TF_Erro& w) {
    dialogs.Expect(
        forms::mtError,
        "O banco de dados está ocupado por outra estação. Aguarde alguns instantes e tente novamente.",
        forms::mrOk);
    forms::RunGuarded([&] { throw ocupado; });
    EXPECT_TRUE(dialogs.VerifyAllShown());
    EXPECT_EQ(w.sMensagemTecnica, primeira.what());
    w.SpeedButton1->click();
  });
  forms::RunGuarded([&] { throw primeira; });
  EXPECT_EQ(hook.Count(), 1);
  EXPECT_EQ(F_Erro->sMensagemTecnica, primeira.what());
}

TEST_F(ErroTest, MarkerInLowerCaseTakesTheNormalPath) {
  Queue("K1", "ignored");
  Inconsistencias list(
      [](TF_ProcessarContabilizacaoInconsistencia&) { ADD_FAILURE() << "no list expected"; });
  forms::ScopedModalHook<TF_Erro> hook([](TF_Erro& w) { w.Fechar1->trigger(); });
  RaiseInHandler("falha ctb_online na contabilização");
  EXPECT_EQ(hook.Count(), 1);
  EXPECT_EQ(F_Erro->Memo1->toPlainText().toStdString(), "falha ctb_online na contabilização");
}

TEST_F(ErroTest, BeforeDBSyncTheRawMessageShows) {
  // A second library state without a session: the translation query cannot run.
  kb::LibraryExit();
  kb::LibraryLoad(folder.path().toStdString());
  forms::ScopedModalHook<TF_Erro> hook([](TF_Erro& w) { w.SpeedButton1->click(); });
  F_Erro->Translate(nullptr, forms::Exception("Erro sem sessão"));
  EXPECT_EQ(hook.Count(), 1);
  EXPECT_EQ(F_Erro->Memo1->toPlainText().toStdString(), "Erro sem sessão");
}

TEST_F(ErroTest, AccountingErrorWithoutRowsShowsNothingAndCleansUp) {
  Inconsistencias list([](TF_ProcessarContabilizacaoInconsistencia&) {});
  forms::ScopedModalHook<TF_Erro> error([](TF_Erro&) {});
  RaiseInHandler("ORA-20001: CTB_ONLINE lançamento sem conta");
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(error.Count(), 0);
  EXPECT_EQ(Scalar("select count(*) from veska_fis.inconsistencia_contabilizacao").AsInteger(), 0);
}

TEST_F(ErroTest, EachAccountingErrorListsOnlyItsOwnRows) {
  std::vector<std::vector<std::string>> seen;
  std::string footer;
  Inconsistencias list([&](TF_ProcessarContabilizacaoInconsistencia& w) {
    std::vector<std::string> keys;
    for (w.Q_Inconsistencia.First(); !w.Q_Inconsistencia.Eof(); w.Q_Inconsistencia.Next())
      keys.push_back(w.Q_Inconsistencia.FieldByName("CHAVE").AsString());
    seen.push_back(keys);
    footer = w.DBGrid1->FooterText(0);
    w.B_Sair->click();
  });
  Queue("A1", "Conta contábil não informada");
  Queue("A2", "Centro de custo inativo");
  RaiseInHandler("ORA-20001: CTB_ONLINE");
  Queue("B1", "Histórico padrão inexistente");
  RaiseInHandler("ORA-20001: CTB_ONLINE");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (std::vector<std::string>{"A1", "A2"}));
  EXPECT_EQ(seen[1], (std::vector<std::string>{"B1"}));
  EXPECT_EQ(footer, "Total:1");
  EXPECT_EQ(Scalar("select count(*) from veska_fis.inconsistencia_contabilizacao").AsInteger(), 0);
}

TEST_F(ErroTest, FailedRecordingOfTheInconsistenciesStillCleansUp) {
  Queue("A1", "Conta contábil não informada");
  // A row the table refuses (a company code that is no number): the recording fails there.
  erp::AdicionaInconsistencia(
      erp.Session(), {db::Variant("abc"), db::Variant::DateTime(46000), db::Variant("A2"), db::Variant("NF"),
                      db::Variant("124"), db::Variant("empresa inválida")});
  Inconsistencias list(
      [](TF_ProcessarContabilizacaoInconsistencia&) { ADD_FAILURE() << "no list expected"; });
  EXPECT_ANY_THROW(F_Erro->Translate(nullptr, db::EDatabaseError("ORA-20001: CTB_ONLINE")));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(Scalar("select count(*) from veska_fis.inconsistencia_contabilizacao").AsInteger(), 0);

  // The queue was emptied as well: the next accounting error lists only its own row.
  std::vector<std::string> seen;
  Inconsistencias next([&](TF_ProcessarContabilizacaoInconsistencia& w) {
    for (w.Q_Inconsistencia.First(); !w.Q_Inconsistencia.Eof(); w.Q_Inconsistencia.Next())
      seen.push_back(w.Q_Inconsistencia.FieldByName("CHAVE").AsString());
    w.B_Sair->click();
  });
  Queue("B1", "Histórico padrão inexistente");
  RaiseInHandler("ORA-20001: CTB_ONLINE");
  EXPECT_EQ(seen, std::vector<std::string>{"B1"});
}

TEST_F(ErroTest, InconsistencyReportCarriesCompanyPeriodAndRows) {
  erp->Execute("insert into veska_fis.empresa (codigo_empresa, razao_social) values (1, 'Frigorífico Sul')");
  erp->Execute("begin veska.pkg_veska.set_empresa(1); end;");
  erp->Execute(
      "insert into veska_fis.inconsistencia_contabilizacao (codigo_empresa, data, chave, especie, documento, "
      "descricao_erro) values (1, sysdate, 'K9', 'NF', '77', 'Conta inexistente')");
  TF_ProcessarContabilizacaoInconsistencia w;
  EXPECT_EQ(w.Caption(), "Inconsistências Contábeis");
  EXPECT_EQ(w.sEmpresaContabil, "FRIGORíFICO SUL");
  const std::string hoje = forms::DateToStr(forms::Date());
  EXPECT_EQ(w.sPeriodoContabil, hoje + " a " + hoje);
  w.Q_Inconsistencia.Open();
  w.Relatorio.Prepare();
  EXPECT_EQ(w.Relatorio.Get<report::Label>("pplbEmpresa").Caption, "FRIGORíFICO SUL");
  EXPECT_EQ(w.Relatorio.Get<report::Label>("pplbPeriodo").Caption, hoje + " a " + hoje);
  EXPECT_EQ(w.Relatorio.PageCount(), 1);
}

}  // namespace
