// The close and the undo as a handshake with the integration endpoint, with two stations on one
// database file (separate processes): while a notification is pending the other station weighs
// no box into the reception and cannot close or undo it; each answer of the endpoint (accepted,
// refused, 503, slow, no answer at all) leaves the reception as the endpoint was told; a station
// killed during the call leaves the reception pending in the list until the next close or undo
// resolves it; a busy database delays the outcome's write without losing it. With the endpoint
// as a program of its own: a reply cut short or a gateway's 502/504 leaves the reception
// pending, a call the station's own configuration forbids is a refusal that says so, what a
// station could not write is written or named when it ends, a resend refused as a duplicate is
// the operator's to put back, and a pending reception is listed and counted whatever the filters.
#include <sqlite3.h>

#include <signal.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "EstacaoVizinha.h"
#include "ReceptionFixture.h"
#include "base/U_AguardaIntegracao.h"
#include "base/Webhooks.API.Conn.h"
#include "db/oracle/Functions.h"
#include "forms/core/SysUtils.h"
#include "net/Json.h"
#include "reception/U_Login.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"
#include "reception/U_Recepcao_Produto_Encerrar.h"
#include "reception/U_Recepcao_Produto_Inconsistencias.h"
#include "reception/U_Recepcao_Produto_Janelas.h"
#include "support/RealModal.h"
#include "support/TestPaths.h"
#include "webhook-endpoint/WebhookEndpoint.h"

namespace {

const char* const kSenhaEndpoint = "s3nha-endpoint";

class NotificacaoPendente : public ReceptionFixture {
 public:
  void SetUp() override {
    setenv("ClientName", "ESTACAO01", 1);
    ReceptionFixture::SetUp();
    SenhasDeSessaoPropria();
    // A hang is cut short by the client after this; the tests wait no longer for it.
    TConexao::SetTempoLimitePadraoMs(3000);
    endpoint.Start();
    static const char* const script[] = {
        "INSERT INTO VESKA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) VALUES (7, 1, "
        "'Frios')",
        "INSERT INTO VESKA_VEN.DESTINO_RECEPCAO_PRODUTO (ID_DESTINO_RECEPCAO_PRODUTO, CODIGO_DESTINO, "
        "DESCRICAO, ATIVO) VALUES (30, 3, 'Estoque', 1)",
        "INSERT INTO VESKA_VEN.LINHA (CODIGO_LINHA, DESCRICAO, SEQUENCIAL_LINHA, ORIGEM, "
        "VALIDA_PALLETIZACAO_EXPEDICAO, PRODUTO_TERCEIRO, CARNE_COM_OSSO) VALUES (3, 'Testeira', 3, 'E', 1, "
        "0, 0)",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_LINHA, "
        "QUANTIDADE_CAIXA_PALLET, CODIGO_MATERIAL, MOVIMENTACAO_PRODUCAO, PESO_BRUTO) "
        "VALUES (10, '1010', 'Picanha', 3, 20, 100, 'A', 20)",
        "INSERT INTO VESKA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_BARRA, CODIGO_EAN, CODIGO_EMPRESA) "
        "VALUES (10, '7891234567895', '7891234567895', 1)",
        "INSERT INTO VESKA_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (100, 7, 1)",
        "INSERT INTO VESKA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO) "
        "VALUES (1, 'KOLBRITEWEBHOOKS', :url, 'kolbrite')",
        "INSERT INTO VESKA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
        "STORED_PROCEDURE) VALUES (7, 1, 'RecebimentoProdutos', 'v1/recebimentos')",
    };
    for (const char* sql : script) (*erp)->Execute(sql, {{"url", endpoint.BaseUrl()}});
    CodigoProprio37();
    SenhasDosEndpoints(std::string("KOLBRITEWEBHOOKS=") + kSenhaEndpoint + "\n");
    Recepcao(1, "C", 0, 0, "B");
    (*erp)->Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET CODIGO_ALMOXARIFADO = 7, ID_DESTINO_RECEPCAO_PRODUTO = 30 "
        "WHERE ID_RECEPCAO_PRODUTO = 1");
    // The box already received.
    (*erp)->Execute(
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "SEQUENCIAL_PRODUTO, NUMERO_CAIXA, PESO, QUANTIDADE, CODIGO_ALMOXARIFADO) "
        "VALUES (900, 1, 10, '00000900', 12.5, 1, 7)");
    recepcao::PalletsEncerramento().Abertos = [](double) { return std::vector<double>{}; };
  }
  void TearDown() override {
    db::oracle::SetServerClock(nullptr);
    endpoint.Release(sim::ScriptedReply::Accept());
    recepcao::PalletsEncerramento() = recepcao::PalletsPadrao();
    TConexao::SetTempoLimitePadraoMs(net::HttpClient::kDefaultTimeoutMs);
    ReceptionFixture::TearDown();
    endpoint.Stop();
    unsetenv("ClientName");
  }

  std::map<std::string, std::string> AmbienteDaEstacao() {
    return {{"KB_ESTACAO_BANCO", erp->Path()},
            {"KB_ESTACAO_SENHA", erp::TestDatabase::UserPassword()},
            {"KB_ESTACAO_TEMPO_LIMITE_MS", std::to_string(TConexao::TempoLimitePadraoMs())},
            {"ClientName", "ESTACAO02"}};
  }

  // The reception closed by the supervisor yesterday, printed.
  void Encerrada() {
    (*erp)->Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET DATA_ENCERRAMENTO = TRUNC(SYSDATE) - 0.5, "
        "USUARIO_ENCERRAMENTO = 'SUPERVISOR', DATA_DESFAZ_ENCERRAMENTO = TRUNC(SYSDATE) - 1, "
        "USUARIO_DESFAZ_ENCERRAMENTO = 'OPERADOR', IMPRESSO = 1 WHERE ID_RECEPCAO_PRODUTO = 1");
  }

  // The stamps of the close, the printed flag and the boxes, as one text.
  std::string Estado() {
    auto st = (*erp)->Prepare(
        "SELECT NVL(TO_CHAR(DATA_ENCERRAMENTO, 'DD/MM/YYYY HH24:MI:SS'), '-') || ' ' || "
        "NVL(USUARIO_ENCERRAMENTO, '-') || ' ' || "
        "NVL(TO_CHAR(DATA_DESFAZ_ENCERRAMENTO, 'DD/MM/YYYY HH24:MI:SS'), '-') || ' ' || "
        "NVL(USUARIO_DESFAZ_ENCERRAMENTO, '-') || ' ' || IMPRESSO "
        "FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1");
    st->Step();
    return st->Column(0).AsString() + " caixas=" +
           std::to_string(
               Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1"));
  }
  bool Aberta() {
    return Scalar("SELECT DATA_ENCERRAMENTO FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1")
        .IsNull();
  }
  // The log rows of the reception: situation and pending flag, oldest first.
  std::vector<std::string> Log() {
    auto st = (*erp)->Prepare(
        "SELECT IDENTIFICADOR || ' ' || SITUACAO || ' ' || RESOLVE_INTEGRACAO FROM VESKA_MAT.INTEGRACAO_LOG "
        "WHERE CHAVE = '1' ORDER BY ID_INTEGRACAO_LOG");
    std::vector<std::string> linhas;
    while (st->Step()) linhas.push_back(st->Column(0).AsString());
    return linhas;
  }

  std::unique_ptr<TF_Recepcao_Produto> ListaNa1() {
    auto w = Lista();
    w->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
    w->cbEncerrados->setChecked(true);
    w->AtualizaGrid();
    EXPECT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
    w->MainTableAfterScroll();
    return w;
  }

  // The sign that the station waits for the outside ERP, when it is up.
  static TF_AguardaIntegracao* Sinal() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* s = qobject_cast<TF_AguardaIntegracao*>(w); s && s->isVisible()) return s;
    return nullptr;
  }

  // Runs `durante` inside the station's wait for the endpoint, once the endpoint holds the
  // request and the sign is up; then the button is clicked as the operator does.
  void ClicaEsperando(TF_Recepcao_Produto& w, const std::function<void()>& durante) {
    bool rodou = false;
    QTimer::singleShot(0, [&] {
      rodou = true;
      ASSERT_TRUE(endpoint.WaitHeld(1, 120000));
      ASSERT_TRUE(QTest::qWaitFor([] { return Sinal() != nullptr; }, 60000));
      EXPECT_EQ(Sinal()->lblMensagem->text().toStdString(), "Aguardando a resposta do ERP externo...");
      // The list takes no click while the station waits: no second close starts.
      QTest::mouseClick(w.B_Encerra, Qt::LeftButton);
      durante();
    });
    QTest::mouseClick(w.B_Encerra, Qt::LeftButton);
    EXPECT_TRUE(rodou);
    EXPECT_EQ(Sinal(), nullptr);
  }

  sim::WebhookEndpoint endpoint{{"127.0.0.1", 0, "kolbrite", kSenhaEndpoint, "", ""}};
};

// Station B weighs a box while station A's close (and, on a closed reception, its undo) waits
// for the endpoint; the endpoint then answers each way. B's box never goes in, B is told why, and
// the reception ends as the endpoint was told: the close or undo stands when accepted, the state
// before comes back exactly when refused (503 included), and without an answer the reception
// stays pending until A's next click resends the call.
TEST_F(NotificacaoPendente, AnotherStationWeighsDuringTheCallAndTheEndpointAnswersEachWay) {
  EstacaoVizinha b(AmbienteDaEstacao());
  ASSERT_TRUE(b.iniciou) << b.Saida();
  enum class Fim { Aceita, Recusada, SemResposta };
  struct Caso {
    const char* nome;
    sim::ScriptedReply resposta;  // hold: no answer (the client gives up)
    Fim fim;
    std::string erro;  // the error A reads of a refusal
  };
  const Caso casos[] = {
      {"accepted", sim::ScriptedReply::Accept(), Fim::Aceita, ""},
      {"refused", sim::ScriptedReply::Refuse("recebimento ja faturado"), Fim::Recusada,
       "Erro ao comunicar com o WebHooks \rrecebimento ja faturado"},
      {"503", sim::ScriptedReply::Unavailable(), Fim::Recusada,
       "Erro ao comunicar com o WebHooks \r{\"status\":\"Erro\",\"message\":\"Serviço indisponível\"}"},
      // Half a second after its release: late, and well inside the client's time-out however long
      // B's commands took before the release (the time-out counts from the request's start).
      {"slow", sim::ScriptedReply::Accept(500), Fim::Aceita, ""},
      {"hang", sim::ScriptedReply::Hang(), Fim::SemResposta, ""},
  };
  for (const bool encerra : {true, false}) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string(encerra ? "close, " : "undo, ") + c.nome);
      (*erp)->Execute("DELETE FROM VESKA_MAT.INTEGRACAO_LOG");
      (*erp)->Execute("DELETE FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_ITEM_RECEPCAO_PRODUTO <> 900");
      (*erp)->Execute(
          "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET DATA_ENCERRAMENTO = NULL, USUARIO_ENCERRAMENTO = NULL, "
          "DATA_DESFAZ_ENCERRAMENTO = NULL, USUARIO_DESFAZ_ENCERRAMENTO = NULL, IMPRESSO = 0 "
          "WHERE ID_RECEPCAO_PRODUTO = 1");
      if (!encerra) Encerrada();
      endpoint.ClearRequests();
      const std::string antes = Estado();
      auto a = ListaNa1();
      // B has the open reception in its detail window (for the undo it opens it once it reads
      // open).
      if (encerra) {
        ASSERT_EQ(b.Comando("ABRE 1 C"), "ALTERA") << b.Saida();
      }
      endpoint.Enqueue(sim::ScriptedReply::Hang());
      dialogs.Expect(forms::mtConfirmation,
                     encerra ? "Confirma encerramento da recepção 1 ?"
                             : "Confirma desfazer encerramento da recepção 1 ?",
                     forms::mrYes);
      if (c.fim == Fim::Recusada)
        dialogs.Expect(forms::mtError,
                       c.erro +
                           (encerra ? "\rA recepção continua aberta: o encerramento não foi feito."
                                    : "\rA recepção continua encerrada: o encerramento não foi desfeito.") +
                           " Resolva o motivo com o responsável pelo ERP externo e tente novamente.",
                       forms::mrOk);
      if (c.fim == Fim::SemResposta) {
        forms::ScriptedDialogPresenter::Expectation e;
        e.type = forms::mtWarning;
        dialogs.Expect(e);
      }
      std::string pesouDurante;
      ClicaEsperando(*a, [&] {
        if (!encerra) {
          ASSERT_EQ(b.Comando("ABRE 1 C"), "ALTERA") << b.Saida();
        }
        pesouDurante = b.Comando("PESA 9");
        if (!c.resposta.hold) endpoint.Release(c.resposta);
      });
      EXPECT_TRUE(dialogs.VerifyAllShown());
      // B was refused with the reason, and its box is not in.
      EXPECT_EQ(pesouDurante.substr(0, 1), "1") << pesouDurante;
      EXPECT_NE(pesouDurante.find("aguardando a resposta do ERP externo"), std::string::npos) << pesouDurante;
      EXPECT_EQ(b.Comando("FECHA"), "FECHADA");
      // The endpoint was told of the one box there is.
      ASSERT_GE(endpoint.Requests().size(), 1u);
      EXPECT_NE(endpoint.Requests()[0].body.find(
                    "\"itens\":[{\"codigo_produto\":1010,\"quantidade\":1,\"peso\":12.5}]"),
                std::string::npos)
          << endpoint.Requests()[0].body;
      const std::string identificador = encerra ? "INCLUSÃO" : "EXCLUSÃO";
      switch (c.fim) {
        case Fim::Aceita:
          EXPECT_EQ(Aberta(), !encerra);
          EXPECT_EQ(Log(), std::vector<std::string>{identificador + " Integração Concluida 0"});
          EXPECT_TRUE(a->MainTable.FieldByName("NOTIFICACAO").IsNull());
          break;
        case Fim::Recusada:
          EXPECT_EQ(Estado(), antes);
          ASSERT_EQ(Log().size(), 1u);
          EXPECT_EQ(Log()[0].substr(Log()[0].size() - 2), " 1");
          EXPECT_TRUE(a->MainTable.FieldByName("NOTIFICACAO").IsNull());
          break;
        case Fim::SemResposta: {
          EXPECT_EQ(Aberta(), !encerra);
          EXPECT_EQ(Log(), std::vector<std::string>{identificador + " Integração sem Resposta 1"});
          // The list says so, and B still weighs nothing in.
          EXPECT_EQ(a->MainTable.FieldByName("NOTIFICACAO").AsString(),
                    encerra ? "Pendente: encerramento" : "Pendente: desfazer encerramento");
          ASSERT_EQ(b.Comando("ABRE 1 C"),
                    encerra
                        ? "CONSULTA | Recepção Encerrada !!!\\r\\nSerá possível somente visualizar os dados."
                        : "ALTERA");
          if (!encerra) {
            const std::string depois = b.Comando("PESA 8");
            EXPECT_EQ(depois.substr(0, 1), "1") << depois;
            EXPECT_NE(depois.find("ficou sem resposta"), std::string::npos) << depois;
          }
          EXPECT_EQ(b.Comando("FECHA"), "FECHADA");
          // A's next click resends the call as it was; accepted, it settles the reception.
          endpoint.Enqueue(sim::ScriptedReply::Accept());
          forms::ScriptedDialogPresenter::Expectation reenvio;
          reenvio.type = forms::mtConfirmation;
          reenvio.answer = forms::mrYes;
          dialogs.Expect(reenvio);
          QTest::mouseClick(a->B_Encerra, Qt::LeftButton);
          EXPECT_TRUE(dialogs.VerifyAllShown());
          ASSERT_EQ(endpoint.Requests().size(), 2u);
          EXPECT_EQ(endpoint.Requests()[1].body, endpoint.Requests()[0].body);
          EXPECT_EQ(Aberta(), !encerra);
          EXPECT_EQ(Log(), std::vector<std::string>{identificador + " Integração Concluida 0"});
          EXPECT_TRUE(a->MainTable.FieldByName("NOTIFICACAO").IsNull());
          endpoint.Release(sim::ScriptedReply::Accept());
          break;
        }
      }
      EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1"),
                1);
      EXPECT_FALSE(erp->Session().InTransaction());
    }
  }
}

// Station A dies (kill -9) while the endpoint holds its close: the reopened list shows the
// reception pending; while the call may still be in progress at A, a click only says so; once
// that time has passed, the next click sends the same call again and the answer settles it:
// accepted, the close stands; refused, the operator is asked, and putting it back leaves the
// reception open again as it was before the close.
TEST_F(NotificacaoPendente, AStationKilledDuringTheCallLeavesThePendingReceptionToTheNextClick) {
  for (const bool aceita : {true, false}) {
    SCOPED_TRACE(aceita ? "resend accepted" : "resend refused");
    (*erp)->Execute("DELETE FROM VESKA_MAT.INTEGRACAO_LOG");
    (*erp)->Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET DATA_ENCERRAMENTO = NULL, USUARIO_ENCERRAMENTO = NULL, "
        "DATA_DESFAZ_ENCERRAMENTO = TRUNC(SYSDATE) - 1, USUARIO_DESFAZ_ENCERRAMENTO = 'SUPERVISOR', "
        "IMPRESSO = 0 WHERE ID_RECEPCAO_PRODUTO = 1");
    const std::string antes = Estado();
    endpoint.ClearRequests();
    endpoint.Enqueue(sim::ScriptedReply::Hang());
    {
      EstacaoVizinha a(AmbienteDaEstacao());
      ASSERT_TRUE(a.iniciou) << a.Saida();
      a.Envia("ENCERRA 1 C");
      if (!endpoint.WaitHeld(1, 120000)) {
        // The station's answers tell why it sent nothing.
        ADD_FAILURE() << a.Comando("SAI") << a.Saida();
        return;
      }
      a.Mata();
    }
    // What the dead station left: closed, with its call in progress.
    EXPECT_FALSE(Aberta());
    EXPECT_EQ(Log(), std::vector<std::string>{"INCLUSÃO Integração em Andamento 1"});
    auto w = ListaNa1();
    EXPECT_EQ(w->MainTable.FieldByName("NOTIFICACAO").AsString(), "Pendente: encerramento");
    EXPECT_EQ(w->B_Encerra->text().toStdString(), "Reenviar Notifi&cação");
    // Within the time a call may last the station might still be waiting: nothing is resent.
    forms::ScriptedDialogPresenter::Expectation espera;
    espera.type = forms::mtWarning;
    espera.action = [](const forms::DialogRequest& r) {
      EXPECT_NE(r.text.find("aguardando a resposta do ERP externo"), std::string::npos) << r.text;
      EXPECT_NE(r.text.find("(estação ESTACAO02, usuário OPERADOR)"), std::string::npos) << r.text;
    };
    dialogs.Expect(espera);
    QTest::mouseClick(w->B_Encerra, Qt::LeftButton);
    EXPECT_TRUE(dialogs.VerifyAllShown());
    EXPECT_EQ(endpoint.Requests().size(), 1u);
    // Past it (the server's clock moves on), the click resends the call.
    const double agora = forms::Now();
    const double depois = agora + (recepcao::PrazoNotificacaoSegundos() + 5) / 86400.0;
    db::oracle::SetServerClock([depois] { return depois; });
    endpoint.Enqueue(aceita ? sim::ScriptedReply::Accept()
                            : sim::ScriptedReply::Refuse("recebimento ja faturado"));
    forms::ScriptedDialogPresenter::Expectation reenvio;
    reenvio.type = forms::mtConfirmation;
    reenvio.answer = forms::mrYes;
    reenvio.action = [](const forms::DialogRequest& r) {
      EXPECT_NE(r.text.find("Deseja reenviá-la agora ?"), std::string::npos) << r.text;
    };
    dialogs.Expect(reenvio);
    if (!aceita) {
      // A refused resend is the operator's to settle: the answer is to put the change back.
      forms::ScriptedDialogPresenter::Expectation volta;
      volta.type = forms::mtConfirmation;
      volta.answer = forms::mrYes;
      volta.action = [](const forms::DialogRequest& r) {
        EXPECT_NE(r.text.find("recebimento ja faturado"), std::string::npos) << r.text;
        EXPECT_NE(r.text.find("Deseja desfazer o encerramento desta recepção"), std::string::npos) << r.text;
      };
      dialogs.Expect(volta);
    }
    QTest::mouseClick(w->B_Encerra, Qt::LeftButton);
    db::oracle::SetServerClock(nullptr);
    EXPECT_TRUE(dialogs.VerifyAllShown());
    ASSERT_EQ(endpoint.Requests().size(), 2u);
    EXPECT_EQ(endpoint.Requests()[1].body, endpoint.Requests()[0].body);
    if (aceita) {
      EXPECT_FALSE(Aberta());
      EXPECT_EQ(Log(), std::vector<std::string>{"INCLUSÃO Integração Concluida 0"});
      EXPECT_EQ(w->B_Encerra->text().toStdString(), "Desfaz En&cerrar");
    } else {
      EXPECT_EQ(Estado(), antes);
      EXPECT_EQ(Log(), std::vector<std::string>{"INCLUSÃO Integração Recusada 1"});
      EXPECT_EQ(w->B_Encerra->text().toStdString(), "En&cerrar");
    }
    EXPECT_TRUE(w->MainTable.FieldByName("NOTIFICACAO").IsNull());
    endpoint.Release(sim::ScriptedReply::Accept());
  }
}

// While the endpoint holds the close, the call log settles the call's row the way it settles
// rows (resolved by a later row). Whatever the endpoint then answers (accepted, refused, or no
// usable answer), the station writes nothing over the row and puts nothing back: the reception
// stays closed, the row as the log left it, and the operator reads that it was resolved elsewhere.
TEST_F(NotificacaoPendente, ALateAnswerNeverUndoesWhatTheCallLogSettled) {
  const struct {
    const char* nome;
    sim::ScriptedReply resposta;
  } casos[] = {
      {"accepted", sim::ScriptedReply::Accept()},
      {"refused", sim::ScriptedReply::Refuse("recebimento ja faturado")},
      {"no usable answer", sim::ScriptedReply::Gateway(502)},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    (*erp)->Execute("DELETE FROM VESKA_MAT.INTEGRACAO_LOG");
    (*erp)->Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET DATA_ENCERRAMENTO = NULL, USUARIO_ENCERRAMENTO = NULL "
        "WHERE ID_RECEPCAO_PRODUTO = 1");
    endpoint.ClearRequests();
    auto a = ListaNa1();
    endpoint.Enqueue(sim::ScriptedReply::Hang());
    dialogs.Expect(forms::mtConfirmation, "Confirma encerramento da recepção 1 ?", forms::mrYes);
    dialogs.Expect(
        forms::mtInformation,
        "A notificação do encerramento desta recepção já foi resolvida por outra estação. Verifique!",
        forms::mrOk);
    ClicaEsperando(*a, [&] {
      (*erp)->Execute(
          "UPDATE VESKA_MAT.INTEGRACAO_LOG SET RESOLVE_INTEGRACAO = 0, ID_RESOLVE_INTEGRACAO = 2");
      endpoint.Release(c.resposta);
    });
    EXPECT_TRUE(dialogs.VerifyAllShown());
    EXPECT_FALSE(Aberta());
    EXPECT_EQ(Log(), std::vector<std::string>{"INCLUSÃO Integração em Andamento 0"});
    EXPECT_TRUE(a->MainTable.FieldByName("NOTIFICACAO").IsNull());
    EXPECT_EQ(endpoint.Requests().size(), 1u);
  }
}

// A station starts on a database whose call log lacks the indexes the pending look-ups need:
// its log says which, once, whatever it does next; with both there, it says nothing of them.
TEST_F(NotificacaoPendente, AStationSaysOnceAtItsStartWhichCallLogIndexIsMissing) {
  const std::map<std::string, std::string> colunas = {{"IX_INTEGRACAO_LOG_CHAVE", "(CHAVE, SITUACAO)"},
                                                      {"IX_INTEGRACAO_LOG_SITUACAO", "(SITUACAO, CHAVE)"}};
  const std::vector<std::vector<std::string>> casos = {
      {},
      {"IX_INTEGRACAO_LOG_CHAVE"},
      {"IX_INTEGRACAO_LOG_SITUACAO"},
      {"IX_INTEGRACAO_LOG_CHAVE", "IX_INTEGRACAO_LOG_SITUACAO"}};
  for (const auto& sem : casos) {
    SCOPED_TRACE(::testing::PrintToString(sem));
    for (const std::string& indice : sem) (*erp)->Execute("DROP INDEX VESKA_MAT." + indice);
    std::string saida;
    {
      EstacaoVizinha a(AmbienteDaEstacao());
      ASSERT_TRUE(a.iniciou) << a.Saida();
      ASSERT_EQ(a.Comando("ABRE 1 C"), "ALTERA") << a.Saida();
      EXPECT_EQ(a.Comando("FECHA"), "FECHADA");
      EXPECT_EQ(a.Comando("ENCERRA 1 C").rfind("Desfaz En&cerrar", 0), 0u) << a.Saida();
      EXPECT_EQ(a.Comando("SAI").rfind("SAI", 0), 0u);
      saida = a.Saida();
    }
    const std::string linha = "falta no log de integração VESKA_MAT.INTEGRACAO_LOG";
    const size_t primeira = saida.find(linha);
    EXPECT_EQ(primeira == std::string::npos, sem.empty()) << saida;
    if (primeira != std::string::npos) {
      EXPECT_EQ(saida.find(linha, primeira + 1), std::string::npos) << saida;
      const std::string dita = saida.substr(primeira, saida.find('\n', primeira) - primeira);
      for (const auto& [indice, suas] : colunas)
        EXPECT_EQ(dita.find(indice + " " + suas) != std::string::npos,
                  std::find(sem.begin(), sem.end(), indice) != sem.end())
            << dita;
      EXPECT_NE(dita.find("ddl/oracle/VESKA_MAT.INTEGRACAO_LOG.indexes.sql"), std::string::npos) << dita;
    }
    EXPECT_EQ(saida.find("conferir os índices"), std::string::npos) << saida;
    // As it was: the reception open again, the indexes back.
    (*erp)->Execute("DELETE FROM VESKA_MAT.INTEGRACAO_LOG");
    (*erp)->Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET DATA_ENCERRAMENTO = NULL, USUARIO_ENCERRAMENTO = NULL "
        "WHERE ID_RECEPCAO_PRODUTO = 1");
    for (const std::string& indice : sem)
      (*erp)->Execute("CREATE INDEX VESKA_MAT." + indice + " ON VESKA_MAT.INTEGRACAO_LOG " +
                      colunas.at(indice));
  }
}

// The endpoint's answer comes while another station holds a write transaction past the busy
// time-out: an accepted delivery keeps the close and says that only the log failed; a refusal
// says the reception could not go back yet. Either way the list shows the reception pending and
// the station writes the outcome once the database lets it, sending nothing twice.
TEST_F(NotificacaoPendente, AnOutcomeTheBusyDatabaseRefusesIsWrittenLater) {
  for (const bool aceita : {true, false}) {
    SCOPED_TRACE(aceita ? "accepted, log refused" : "refused, put-back refused");
    (*erp)->Execute("DELETE FROM VESKA_MAT.INTEGRACAO_LOG");
    (*erp)->Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET DATA_ENCERRAMENTO = NULL, USUARIO_ENCERRAMENTO = NULL, "
        "IMPRESSO = 0 WHERE ID_RECEPCAO_PRODUTO = 1");
    const std::string antes = Estado();
    endpoint.ClearRequests();
    // This station gives up on the lock after half a second (the busy time-out it honours).
    erp->Session().SetBusyTimeout(500);
    auto b = erp::OpenSession(erp->Path(), "SUPERVISOR");
    auto w = ListaNa1();
    endpoint.Enqueue(sim::ScriptedReply::Hang());
    dialogs.Expect(forms::mtConfirmation, "Confirma encerramento da recepção 1 ?", forms::mrYes);
    const std::string ocupado =
        "O banco de dados está ocupado por outra estação. Aguarde alguns instantes e tente novamente.";
    const std::string depois =
        "\rIsso será gravado automaticamente assim que o banco de dados permitir; até lá a recepção aparece "
        "como pendente na lista.";
    if (aceita)
      dialogs.Expect(
          forms::mtWarning,
          "O ERP externo recebeu a notificação do encerramento, mas o log de integração não pôde ser "
          "gravado agora:\r" +
              ocupado + depois,
          forms::mrOk);
    else
      dialogs.Expect(
          forms::mtError,
          "Erro ao comunicar com o WebHooks \rrecebimento ja faturado\rA recepção não pôde voltar ao "
          "estado anterior agora:\r" +
              ocupado + depois,
          forms::mrOk);
    ClicaEsperando(*w, [&] {
      // B begins its write before the answer comes and keeps it across.
      b->StartTransaction();
      b->Execute("UPDATE VESKA_VEN.PRODUTO SET DESCRICAO = 'Picanha B' WHERE SEQUENCIAL_PRODUTO = 10");
      endpoint.Release(aceita ? sim::ScriptedReply::Accept()
                              : sim::ScriptedReply::Refuse("recebimento ja faturado"));
    });
    EXPECT_TRUE(dialogs.VerifyAllShown());
    EXPECT_EQ(recepcao::NotificacoesDevidas(), 1u);
    // Pending meanwhile: closed as the notification left it, the call still in progress.
    EXPECT_FALSE(Aberta());
    EXPECT_EQ(Log(), std::vector<std::string>{"INCLUSÃO Integração em Andamento 1"});
    EXPECT_EQ(w->MainTable.FieldByName("NOTIFICACAO").AsString(), "Pendente: encerramento");
    // The list's timer (every 5 s at the station) ticks at once here.
    w->TimerNotificacoes->setInterval(20);
    b->Commit();
    // The list's timer writes it once the database is free, and reads the list again.
    EXPECT_TRUE(QTest::qWaitFor([] { return recepcao::NotificacoesDevidas() == 0; }, 120000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->MainTable.FieldByName("NOTIFICACAO").IsNull(); }, 60000));
    if (aceita) {
      EXPECT_FALSE(Aberta());
      EXPECT_EQ(Log(), std::vector<std::string>{"INCLUSÃO Integração Concluida 0"});
    } else {
      EXPECT_EQ(Estado(), antes);
      EXPECT_EQ(Log(), std::vector<std::string>{"INCLUSÃO Integração Recusada 1"});
    }
    EXPECT_EQ(endpoint.Requests().size(), 1u);
    erp->Session().SetBusyTimeout(5000);
  }
}

// While an outcome is owed and another station keeps the database's write lock, the list's
// retries come and go without holding the station up, under the list and under a weighing
// window's modal loop (the timers fire there too); the outcome is written once the lock is free.
TEST_F(NotificacaoPendente, TheRetryOfAnOwedOutcomeNeverHoldsUpTheStation) {
  ServicosRecepcao().Detalhe = DetalheRecepcaoPadrao;
  Recepcao(2, "C", 0, 0, "B");
  erp->Session().SetBusyTimeout(500);
  auto b = erp::OpenSession(erp->Path(), "SUPERVISOR");
  auto w = ListaNa1();
  endpoint.Enqueue(sim::ScriptedReply::Hang());
  dialogs.Expect(forms::mtConfirmation, "Confirma encerramento da recepção 1 ?", forms::mrYes);
  dialogs.Expect(
      forms::mtWarning,
      "O ERP externo recebeu a notificação do encerramento, mas o log de integração não pôde ser gravado "
      "agora:\rO banco de dados está ocupado por outra estação. Aguarde alguns instantes e tente novamente."
      "\rIsso será gravado automaticamente assim que o banco de dados permitir; até lá a recepção aparece "
      "como "
      "pendente na lista.",
      forms::mrOk);
  ClicaEsperando(*w, [&] {
    b->StartTransaction();
    b->Execute("UPDATE VESKA_VEN.PRODUTO SET DESCRICAO = 'Picanha B' WHERE SEQUENCIAL_PRODUTO = 10");
    endpoint.Release(sim::ScriptedReply::Accept());
  });
  EXPECT_TRUE(dialogs.VerifyAllShown());
  ASSERT_EQ(recepcao::NotificacoesDevidas(), 1u);
  // A retry that waited for the lock (a station's usual busy time-out is seconds) would hold the
  // station so long that these tries could not all come within the waits below.
  const int espera = 60000;
  const int vezes = 30;
  erp->Session().SetBusyTimeout(2 * espera);
  w->TimerNotificacoes->setInterval(20);
  int tentativas = 0;
  QObject::connect(w->TimerNotificacoes, &QTimer::timeout, [&] { ++tentativas; });
  EXPECT_TRUE(kbtest::WaitUntil([&] { return tentativas >= vezes; }, espera)) << tentativas;
  w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{2}));
  w->MainTableAfterScroll();
  NoDetalheReal<TF_Recepcao_Produto_Detalhe>(*w, [&](TF_Recepcao_Produto_Detalhe&) {
    tentativas = 0;
    EXPECT_TRUE(kbtest::WaitUntil([&] { return tentativas >= vezes; }, espera)) << tentativas;
  });
  EXPECT_EQ(recepcao::NotificacoesDevidas(), 1u);
  EXPECT_EQ(Log(), std::vector<std::string>{"INCLUSÃO Integração em Andamento 1"});
  b->Commit();
  EXPECT_TRUE(kbtest::WaitUntil([] { return recepcao::NotificacoesDevidas() == 0; }, 60000));
  EXPECT_EQ(Log(), std::vector<std::string>{"INCLUSÃO Integração Concluida 0"});
  EXPECT_EQ(endpoint.Requests().size(), 1u);
  erp->Session().SetBusyTimeout(5000);
}

// Another station keeps the database's write lock: the close waits the busy time-out and then
// says what to do, changing nothing; another station writing in short units meanwhile only
// delays the close, which then goes through (it never fails at once).
TEST_F(NotificacaoPendente, ABusyDatabaseDelaysTheCloseOrRefusesItWithWhatToDo) {
  erp->Session().SetBusyTimeout(800);
  auto b = erp::OpenSession(erp->Path(), "SUPERVISOR");
  auto w = ListaNa1();
  b->StartTransaction();
  b->Execute("UPDATE VESKA_VEN.PRODUTO SET DESCRICAO = 'Picanha B' WHERE SEQUENCIAL_PRODUTO = 10");
  dialogs.Expect(forms::mtConfirmation, "Confirma encerramento da recepção 1 ?", forms::mrYes);
  dialogs.Expect(
      forms::mtError,
      "Não foi possível encerrar a recepção: O banco de dados está ocupado por outra estação. Aguarde "
      "alguns instantes e tente novamente.",
      forms::mrOk);
  const auto inicio = std::chrono::steady_clock::now();
  QTest::mouseClick(w->B_Encerra, Qt::LeftButton);
  EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(800));
  EXPECT_TRUE(dialogs.VerifyAllShown());
  EXPECT_TRUE(Aberta());
  EXPECT_TRUE(Log().empty());
  EXPECT_TRUE(endpoint.Requests().empty());
  b->Rollback();

  // B weighs at machine speed, one short unit after the other, while A closes.
  erp->Session().SetBusyTimeout(120000);
  std::atomic<bool> para{false};
  std::atomic<int> unidades{0};
  std::thread pesagem([&] {
    auto s = erp::OpenSession(erp->Path(), "SUPERVISOR");
    s->SetBusyTimeout(120000);
    for (int i = 0; !para; ++i) {
      s->StartTransaction();
      s->Execute("UPDATE VESKA_VEN.PRODUTO SET DESCRICAO = :d WHERE SEQUENCIAL_PRODUTO = 10",
                 {{"d", "Picanha " + std::to_string(i)}});
      s->Commit();
      ++unidades;
      // The gap between two boxes.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return unidades > 10; }, 60000));
  dialogs.Expect(forms::mtConfirmation, "Confirma encerramento da recepção 1 ?", forms::mrYes);
  QTest::mouseClick(w->B_Encerra, Qt::LeftButton);
  para = true;
  pesagem.join();
  EXPECT_TRUE(dialogs.VerifyAllShown());
  EXPECT_FALSE(Aberta());
  EXPECT_EQ(Log(), std::vector<std::string>{"INCLUSÃO Integração Concluida 0"});
  erp->Session().SetBusyTimeout(5000);
}

// The endpoint as a program of its own (bin/webhook-endpoint, with the station's user and
// password): its replies given on its control input, each acknowledged before the request it
// answers goes out, and what it took read from its record.
class EndpointPrograma {
 public:
  EndpointPrograma(const QString& pasta, bool recusaDuplicadas) : registro_(pasta + "/endpoint.jsonl") {
    QFile::remove(registro_);
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("WEBHOOK_ENDPOINT_PASSWORD"), QString::fromLatin1(kSenhaEndpoint));
    processo_.setProcessEnvironment(ambiente);
    QStringList argumentos{"--auth", "kolbrite", "--control", "--record", registro_};
    if (recusaDuplicadas) argumentos << "--refuse-duplicates";
    processo_.start(QString(KB_BINARY_DIR) + "/bin/webhook-endpoint", argumentos);
    if (processo_.waitForStarted(120000) && Linha()) porta_ = processo_.readLine().trimmed().toInt();
  }
  ~EndpointPrograma() {
    if (processo_.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(processo_.processId()), SIGTERM);
    if (!processo_.waitForFinished(60000)) processo_.kill();
  }
  EndpointPrograma(const EndpointPrograma&) = delete;
  EndpointPrograma& operator=(const EndpointPrograma&) = delete;

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(porta_) + "/"; }
  bool Pronto() const { return porta_ > 0; }
  // "reply LINE", "default LINE" or "release LINE", once the program took it.
  void Comando(const std::string& linha) {
    processo_.write(QByteArray::fromStdString(linha + "\n"));
    processo_.waitForBytesWritten(60000);
    ASSERT_TRUE(Linha()) << linha;
    EXPECT_EQ(processo_.readLine().trimmed().toStdString(), "ok") << linha;
  }
  // The bodies of the requests it took, in order.
  std::vector<std::string> Corpos() const {
    QFile f(registro_);
    std::vector<std::string> corpos;
    if (!f.open(QIODevice::ReadOnly)) return corpos;
    for (const QByteArray& linha : f.readAll().split('\n')) {
      if (!linha.endsWith('}')) continue;  // a line still being written
      const net::JsonValue r = net::JsonValue::Parse(linha.toStdString());
      corpos.push_back(r.Find("body") ? r.Find("body")->Text() : std::string());
    }
    return corpos;
  }
  bool EsperaPedidos(size_t n) const {
    return kbtest::WaitUntil([&] { return Corpos().size() >= n; });
  }

 private:
  bool Linha() {
    while (!processo_.canReadLine())
      if (!processo_.waitForReadyRead(60000)) return false;
    return true;
  }
  QString registro_;
  QProcess processo_;
  int porta_ = 0;
};

// The reception of NotificacaoPendente with the endpoint played by the program and every window
// in its real modal loop, answered with clicks.
class RespostaDoErp : public NotificacaoPendente {
 public:
  void SetUp() override {
    NotificacaoPendente::SetUp();
    // Long enough that a loaded machine never turns an answer the test gives into a time-out.
    TConexao::SetTempoLimitePadraoMs(60000);
    forms::ModalHooks::SetUnhooked(nullptr);
    anterior = forms::SetDialogPresenter(&qt);
    Inicia(false);
  }
  void TearDown() override {
    forms::SetDialogPresenter(anterior);
    programa.reset();
    NotificacaoPendente::TearDown();
  }
  // A fresh endpoint program (what it took before is forgotten) at the configured URL.
  void Inicia(bool recusaDuplicadas) {
    programa.reset();
    programa = std::make_unique<EndpointPrograma>(folder.path(), recusaDuplicadas);
    ASSERT_TRUE(programa->Pronto());
    (*erp)->Execute("UPDATE VESKA_MAT.INTEGRACAO_API SET URL = :url WHERE ID_INTEGRACAO_API = 1",
                    {{"url", programa->Url()}});
  }
  // The reception open as SetUp made it, with no call on record.
  void Reabre() {
    (*erp)->Execute("DELETE FROM VESKA_MAT.INTEGRACAO_LOG");
    (*erp)->Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET DATA_ENCERRAMENTO = NULL, USUARIO_ENCERRAMENTO = NULL, "
        "DATA_DESFAZ_ENCERRAMENTO = TRUNC(SYSDATE) - 1, USUARIO_DESFAZ_ENCERRAMENTO = 'SUPERVISOR', "
        "IMPRESSO = 0 WHERE ID_RECEPCAO_PRODUTO = 1");
  }
  // Station A (a process) closes the reception and is killed while the endpoint, refusing
  // duplicates, holds the call; the endpoint then takes it and accepts every next new call. The
  // call log still says the call is on its way. `antes`: the reception's state before the close.
  void FechadaPorEstacaoMorta(std::string* antes = nullptr) {
    Reabre();
    Inicia(true);
    programa->Comando("default hang");
    if (antes) *antes = Estado();
    {
      EstacaoVizinha a(AmbienteDaEstacao());
      ASSERT_TRUE(a.iniciou) << a.Saida();
      a.Envia("ENCERRA 1 C");
      ASSERT_TRUE(programa->EsperaPedidos(1)) << a.Saida();
      a.Mata();
    }
    programa->Comando("release accept");
    programa->Comando("default accept");
  }
  std::map<std::string, std::string> AmbienteDaEstacao(std::map<std::string, std::string> mais = {}) {
    auto ambiente = NotificacaoPendente::AmbienteDaEstacao();
    ambiente.insert(mais.begin(), mais.end());
    return ambiente;
  }
  std::unique_ptr<TF_Recepcao_Produto> ListaNaTela() {
    auto w = ListaNa1();
    w->resize(1366, 768);
    w->show();
    return w;
  }
  // A click on the list's close button, with the windows it opens answered in turn: each
  // `respostas` entry reads a message box's text and names the button to click.
  using Resposta = std::function<const char*(const std::string&)>;
  void ClicaEncerra(TF_Recepcao_Produto& w, const std::vector<Resposta>& respostas) {
    kbtest::ModalWatch watch;
    kbtest::SelfClosingModal espera("F_AguardaIntegracao");
    std::function<void(size_t)> arma = [&](size_t i) {
      if (i == respostas.size()) return;
      auto proxima = std::make_shared<std::unique_ptr<kbtest::NextModal<QMessageBox>>>();
      // The arms live in `arcos` until the click returns; an arm holding itself would never go.
      *proxima = std::make_unique<kbtest::NextModal<QMessageBox>>([&, i](QMessageBox& m) {
        const char* botao = respostas[i](m.text().toStdString());
        arma(i + 1);
        if (std::string(botao) == kEnter)
          kbtest::Key(m, Qt::Key_Return);  // as the floor's operator answers
        else
          kbtest::Click(kbtest::ButtonWithText(m, botao));
      });
      arcos.push_back(proxima);
    };
    arma(0);
    kbtest::Click(w, "B_Encerra");
    arcos.clear();
  }
  // The answer that presses Enter instead of clicking a button.
  static constexpr const char* kEnter = "\n";
  static Resposta Sim(const std::string& texto) {
    return [texto](const std::string& t) {
      EXPECT_NE(t.find(texto), std::string::npos) << t;
      return "Sim";
    };
  }
  // A message whose text holds each of `partes` (and none of `nunca`), closed by its OK.
  static Resposta Ok(std::vector<std::string> partes, std::string* lido = nullptr) {
    return [partes, lido](const std::string& t) {
      for (const std::string& p : partes) EXPECT_NE(t.find(p), std::string::npos) << p << "\n" << t;
      if (lido) *lido = t;
      return "OK";
    };
  }

  forms::QtDialogPresenter qt;
  forms::DialogPresenter* anterior = nullptr;
  std::unique_ptr<EndpointPrograma> programa;
  std::vector<std::shared_ptr<std::unique_ptr<kbtest::NextModal<QMessageBox>>>> arcos;
};

// A reply that did not arrive whole (its connection ended inside the body: with its length
// declared, chunked, or without a length and unreadable; or before a byte of it: closed or reset
// once the request was read) and a gateway's 502 or 504 may have been taken by the service: the
// close stays, pending, and the operator is told to resend it; the call went out once, and the
// resend sends the same document, and its acceptance settles the reception.
TEST_F(RespostaDoErp, AnAnswerThatDidNotArriveWholeLeavesTheClosePending) {
  size_t pedidos = 0;
  for (const char* resposta :
       {"cut 20", "cut-chunked 20", "cut-close 20", "close", "reset", "bad-gateway", "gateway-timeout"}) {
    SCOPED_TRACE(resposta);
    Reabre();
    programa->Comando(std::string("reply ") + resposta);
    auto w = ListaNaTela();
    ClicaEncerra(*w, {Sim("Confirma encerramento da recepção 1 ?"),
                      Ok({"O ERP externo não respondeu à notificação do encerramento",
                          "A recepção fica encerrada e pendente", "clique em \"Reenviar Notificação\""})});
    ASSERT_TRUE(programa->EsperaPedidos(++pedidos));
    EXPECT_EQ(programa->Corpos().size(), pedidos);
    EXPECT_FALSE(Aberta());
    EXPECT_EQ(Log(), std::vector<std::string>{"INCLUSÃO Integração sem Resposta 1"});
    EXPECT_EQ(w->MainTable.FieldByName("NOTIFICACAO").AsString(), "Pendente: encerramento");
    EXPECT_EQ(w->B_Encerra->text().toStdString(), "Reenviar Notifi&cação");
    // The line above the grid says so at once at the station that sent it.
    EXPECT_EQ(w->lblNotificacoesPendentes->text().toStdString().rfind(
                  "1 recepção aguarda a resposta do ERP externo (em laranja na lista): 1.", 0),
              0u)
        << w->lblNotificacoesPendentes->text().toStdString();
    ClicaEncerra(*w, {Sim("Deseja reenviá-la agora ?")});
    ASSERT_TRUE(programa->EsperaPedidos(++pedidos));
    const auto corpos = programa->Corpos();
    ASSERT_EQ(corpos.size(), pedidos);
    EXPECT_EQ(corpos[pedidos - 1], corpos[pedidos - 2]);
    EXPECT_FALSE(Aberta());
    EXPECT_EQ(Log(), std::vector<std::string>{"INCLUSÃO Integração Concluida 0"});
    EXPECT_TRUE(w->MainTable.FieldByName("NOTIFICACAO").IsNull());
    EXPECT_EQ(w->B_Encerra->text().toStdString(), "Desfaz En&cerrar");
  }
}

// Basic authentication over plain HTTP to another machine: the station's own client refuses to
// send it. Nothing went out, so it is a refusal: the reception is open as before and the operator
// reads that the configuration forbids the call; the password written in the URL is in neither
// the message nor the log.
TEST_F(RespostaDoErp, ACallTheStationsConfigurationForbidsIsARefusalThatSaysSo) {
  Reabre();
  (*erp)->Execute(
      "UPDATE VESKA_MAT.INTEGRACAO_API SET URL = 'http://integra:s3gredo-da-url@192.0.2.10:8080/' "
      "WHERE ID_INTEGRACAO_API = 1");
  const std::string antes = Estado();
  auto w = ListaNaTela();
  std::string mensagem;
  ClicaEncerra(*w, {Sim("Confirma encerramento da recepção 1 ?"),
                    Ok({"A configuração do endpoint não permite este envio", "http://192.0.2.10:8080/",
                        "A recepção continua aberta: o encerramento não foi feito."},
                       &mensagem)});
  EXPECT_EQ(mensagem.find("s3gredo"), std::string::npos) << mensagem;
  EXPECT_EQ(mensagem.find("não respondeu"), std::string::npos) << mensagem;
  EXPECT_EQ(Estado(), antes);
  // Settled as a refusal of the client's side (no longer pending).
  EXPECT_EQ(Log(), std::vector<std::string>{"INCLUSÃO Integração Pendente (Cliente) 1"});
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_MAT.INTEGRACAO_LOG WHERE MENSAGEM_RETORNO LIKE '%s3gredo%' "
                  "OR JSON_RETORNO LIKE '%s3gredo%'"),
            0);
  EXPECT_TRUE(w->MainTable.FieldByName("NOTIFICACAO").IsNull());
  EXPECT_EQ(w->B_Encerra->text().toStdString(), "En&cerrar");
  EXPECT_TRUE(programa->Corpos().empty());
}

// Station A (a process) closes; the endpoint accepts while this station holds the database's
// write lock, so A cannot log the acceptance. When A's operator closes the list and the plug-in
// ends, A writes it (the lock free by then) or, the lock still held through its tries, names the
// reception and what the outside ERP answered, once. What A could not write is kept at A through
// the end (a normal one, or A killed): A's next start writes it before anything else, and the
// reception is settled as delivered. Nothing is sent twice.
TEST_F(RespostaDoErp, WhatAStationCouldNotWriteIsWrittenWhenItEndsOrAtItsNextStart) {
  enum class Fim { LivreAoSair, PresoAoSair, Morta };
  for (const Fim fim : {Fim::LivreAoSair, Fim::PresoAoSair, Fim::Morta}) {
    SCOPED_TRACE(fim == Fim::LivreAoSair   ? "the lock free at the exit"
                 : fim == Fim::PresoAoSair ? "the lock held through the exit"
                                           : "killed");
    Reabre();
    Inicia(false);
    programa->Comando("default hang");
    const auto ambiente =
        AmbienteDaEstacao({{"KB_ESTACAO_ESPERA_BANCO_MS", "300"}, {"KB_ESTACAO_TENTATIVAS_AO_SAIR", "2"}});
    {
      EstacaoVizinha a(ambiente);
      ASSERT_TRUE(a.iniciou) << a.Saida();
      a.Envia("ENCERRA 1 C");
      if (!programa->EsperaPedidos(1)) {
        // The station's answers tell why it sent nothing.
        ADD_FAILURE() << a.Le() << a.Saida();
        return;
      }
      auto b = erp::OpenSession(erp->Path(), "SUPERVISOR");
      b->StartTransaction();
      b->Execute("UPDATE VESKA_VEN.PRODUTO SET DESCRICAO = 'Picanha B' WHERE SEQUENCIAL_PRODUTO = 10");
      programa->Comando("release accept");
      const std::string encerrou = a.Le();
      EXPECT_NE(
          encerrou.find("O ERP externo recebeu a notificação do encerramento, mas o log de integração não "
                        "pôde ser gravado agora"),
          std::string::npos)
          << encerrou;
      EXPECT_EQ(Log(), std::vector<std::string>{"INCLUSÃO Integração em Andamento 1"});
      if (fim == Fim::LivreAoSair) b->Commit();
      if (fim == Fim::Morta) {
        a.Mata();
      } else {
        const std::string saiu = a.Comando("SAI");
        if (fim == Fim::LivreAoSair) {
          EXPECT_EQ(saiu, "SAI");
        } else {
          const std::string aviso =
              "Recepção 1: o ERP externo ACEITOU a notificação do encerramento. Não a reenvie";
          const size_t primeiro = saiu.find(aviso);
          EXPECT_NE(primeiro, std::string::npos) << saiu;
          EXPECT_EQ(saiu.find(aviso, primeiro + 1), std::string::npos) << saiu;  // told once
          EXPECT_NE(saiu.find("será gravado assim que o programa for aberto de novo nela"), std::string::npos)
              << saiu;
        }
      }
      if (fim != Fim::LivreAoSair) {
        EXPECT_EQ(Log(), std::vector<std::string>{"INCLUSÃO Integração em Andamento 1"});
        b->Rollback();
      }
    }
    EXPECT_FALSE(Aberta());
    if (fim != Fim::LivreAoSair) {
      // A starts again: before anything else, the acceptance is written.
      EstacaoVizinha a(ambiente);
      ASSERT_TRUE(a.iniciou) << a.Saida();
      EXPECT_EQ(Log(), std::vector<std::string>{"INCLUSÃO Integração Concluida 0"});
      EXPECT_EQ(a.Comando("SAI"), "SAI");
    }
    EXPECT_EQ(Log(), std::vector<std::string>{"INCLUSÃO Integração Concluida 0"});
    auto w = ListaNaTela();
    EXPECT_TRUE(w->MainTable.FieldByName("NOTIFICACAO").IsNull());
    EXPECT_EQ(w->B_Encerra->text().toStdString(), "Desfaz En&cerrar");
    EXPECT_FALSE(Aberta());
    EXPECT_EQ(programa->Corpos().size(), 1u);
  }
}

// Station A is killed while the endpoint holds its close, and the endpoint takes the call. Past
// the time a call may last, this station's click resends it; the endpoint refuses the duplicate.
// The operator, told that the outside ERP may hold the first call, chooses: No keeps the
// reception closed and pending; Yes puts it back open as it was.
TEST_F(RespostaDoErp, AResendRefusedAsADuplicateIsTheOperatorsToPutBack) {
  for (const bool volta : {false, true}) {
    SCOPED_TRACE(volta ? "put back" : "kept pending");
    std::string antes;
    FechadaPorEstacaoMorta(&antes);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Log(), std::vector<std::string>{"INCLUSÃO Integração em Andamento 1"});
    auto w = ListaNaTela();
    const double depois = forms::Now() + (recepcao::PrazoNotificacaoSegundos() + 5) / 86400.0;
    db::oracle::SetServerClock([depois] { return depois; });
    std::string pergunta;
    ClicaEncerra(*w, {Sim("O ERP externo pode já tê-la recebido"), [&](const std::string& t) {
                        pergunta = t;
                        return volta ? "Sim" : "Não";
                      }});
    db::oracle::SetServerClock(nullptr);
    EXPECT_NE(pergunta.find("recebimento 1 ja cadastrado"), std::string::npos) << pergunta;
    EXPECT_NE(pergunta.find("o ERP externo pode já tê-lo recebido"), std::string::npos) << pergunta;
    EXPECT_NE(pergunta.find("Deseja desfazer o encerramento desta recepção"), std::string::npos) << pergunta;
    const auto corpos = programa->Corpos();
    ASSERT_EQ(corpos.size(), 2u);
    EXPECT_EQ(corpos[1], corpos[0]);
    if (volta) {
      EXPECT_EQ(Estado(), antes);
      EXPECT_EQ(Log(), std::vector<std::string>{"INCLUSÃO Integração Recusada 1"});
      EXPECT_TRUE(w->MainTable.FieldByName("NOTIFICACAO").IsNull());
      EXPECT_EQ(w->B_Encerra->text().toStdString(), "En&cerrar");
    } else {
      EXPECT_FALSE(Aberta());
      EXPECT_EQ(Log(), std::vector<std::string>{"INCLUSÃO Integração sem Resposta 1"});
      EXPECT_EQ(w->MainTable.FieldByName("NOTIFICACAO").AsString(), "Pendente: encerramento");
      EXPECT_EQ(w->B_Encerra->text().toStdString(), "Reenviar Notifi&cação");
    }
  }
}

// A resend refused as a duplicate, answered as the floor answers and through the supervisor's
// road: Enter keeps the reception closed and pending (the outside ERP may hold it: nothing is put
// back by a key pressed out of habit); "O ERP externo já tem" asks for the supervisor's login, and
// a login without the supervisor's right is refused and asks again; the supervisor's login settles
// the call as delivered, saying who and when in the call log, with the reception closed as it was
// and nothing sent again.
TEST_F(RespostaDoErp, ARefusedResendIsKeptByEnterOrSettledByTheSupervisor) {
  enum class Via { Enter, Supervisor, SemDireitoEDepoisEnter };
  for (const Via via : {Via::Enter, Via::Supervisor, Via::SemDireitoEDepoisEnter}) {
    SCOPED_TRACE(static_cast<int>(via));
    FechadaPorEstacaoMorta();
    ASSERT_FALSE(HasFatalFailure());
    const std::string fechada = Estado();
    auto w = ListaNaTela();
    const double depois = forms::Now() + (recepcao::PrazoNotificacaoSegundos() + 5) / 86400.0;
    db::oracle::SetServerClock([depois] { return depois; });
    std::string pergunta;
    const Resposta pergunta1 = [&](const std::string& t) {
      pergunta = t;
      return "O ERP externo já tem";
    };
    std::vector<Resposta> respostas = {Sim("O ERP externo pode já tê-la recebido")};
    std::unique_ptr<kbtest::NextModal<TF_Login>> login;
    if (via == Via::Enter) {
      respostas.push_back([&](const std::string& t) {
        pergunta = t;
        return kEnter;
      });
    } else if (via == Via::Supervisor) {
      respostas.push_back(pergunta1);
      login = std::make_unique<kbtest::NextModal<TF_Login>>(EntraSupervisor<TF_Login>);
    } else {
      respostas.push_back(pergunta1);
      // The operator's own login: the password is right, the supervisor's right is not there.
      login = std::make_unique<kbtest::NextModal<TF_Login>>([](TF_Login& l) {
        l.Edit1->selectAll();
        QTest::keyClicks(l.Edit1, "OPERADOR");
        QTest::mouseClick(l.Edit2, Qt::LeftButton);
        QTest::keyClicks(l.Edit2, QString::fromStdString(erp::TestDatabase::UserPassword()));
        kbtest::Key(l, Qt::Key_Return);
      });
      respostas.push_back(Ok({"Usuário sem permissão para esta Operação!"}));
      respostas.push_back([&](const std::string& t) {
        EXPECT_EQ(t, pergunta);  // the same question again
        return kEnter;
      });
    }
    ClicaEncerra(*w, respostas);
    db::oracle::SetServerClock(nullptr);
    if (login) {
      EXPECT_TRUE(login->Acted());
    }
    // The question says the outside ERP has a call of this reception and what each answer does.
    for (const char* parte :
         {"O ERP externo recusou o reenvio", "recebimento 1 ja cadastrado",
          "O ERP externo já recebeu uma chamada desta recepção", "Sim: a recepção volta a ficar aberta",
          "Não: a recepção continua encerrada e pendente", "O ERP externo já tem: o supervisor confirma"})
      EXPECT_NE(pergunta.find(parte), std::string::npos) << parte << "\n" << pergunta;
    EXPECT_EQ(programa->Corpos().size(), 2u);
    EXPECT_EQ(Estado(), fechada);
    if (via == Via::Supervisor) {
      EXPECT_EQ(Log(), std::vector<std::string>{"INCLUSÃO Integração Concluida 0"});
      const std::string registro = Scalar("SELECT MENSAGEM_RETORNO FROM VESKA_MAT.INTEGRACAO_LOG").AsString();
      EXPECT_EQ(registro.rfind("Registrada como entregue por SUPERVISOR em ", 0), 0u) << registro;
      EXPECT_NE(registro.find("(estação ESTACAO01)"), std::string::npos) << registro;
      EXPECT_NE(registro.find("recebimento 1 ja cadastrado"), std::string::npos) << registro;
      EXPECT_TRUE(w->MainTable.FieldByName("NOTIFICACAO").IsNull());
      EXPECT_EQ(w->B_Encerra->text().toStdString(), "Desfaz En&cerrar");
    } else {
      EXPECT_EQ(Log(), std::vector<std::string>{"INCLUSÃO Integração sem Resposta 1"});
      EXPECT_EQ(w->MainTable.FieldByName("NOTIFICACAO").AsString(), "Pendente: encerramento");
      EXPECT_EQ(w->B_Encerra->text().toStdString(), "Reenviar Notifi&cação");
    }
  }
}

// Station A closes a reception whose boxes a packing list names, one of them never received: the
// review of the differences opens, and while it is open station B (a process) weighs a box into
// the reception. A justifies what the review lists and leaves it. The close is refused naming B's
// box, nothing is sent and the reception stays open; the next close's review lists B's box, and
// once it is justified too the close goes through with both boxes.
TEST_F(RespostaDoErp, ABoxWeighedWhileTheReviewIsOpenStopsTheCloseUntilItIsJustified) {
  static const char* const romaneio[] = {
      "INSERT INTO VESKA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO) VALUES (77)",
      "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, SEQUENCIAL_ROMANEIO, "
      "NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO) VALUES (1, 77, '00000900', 10, 12.5)",
      "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, SEQUENCIAL_ROMANEIO, "
      "NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO) VALUES (2, 77, '00000901', 10, 12)",
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET TIPO_DOCUMENTO = 'R', NUMERO_ROMANEIO = 77 "
      "WHERE ID_RECEPCAO_PRODUTO = 1",
  };
  for (const char* sql : romaneio) (*erp)->Execute(sql);
  Reabre();
  EstacaoVizinha b(AmbienteDaEstacao());
  ASSERT_TRUE(b.iniciou) << b.Saida();
  auto w = ListaNaTela();
  // The review as the operator works it: select every row, justify them, leave.
  const auto justificaTudo = [&](TF_Recepcao_Produto_Inconsistencias& r) {
    kbtest::NextModal<TF_Recepcao_Produto_Justificar> texto([](TF_Recepcao_Produto_Justificar& j) {
      QTest::keyClicks(j.Memo1, "Caixa extraviada no transporte");
      kbtest::Click(j.SpeedButton2);
    });
    kbtest::Click(r.b_SelecionarTodos);
    kbtest::Click(r.SpeedButton4);
    kbtest::Key(r, Qt::Key_Escape);
  };
  std::vector<std::string> listadas;
  const auto caixasListadas = [&](TF_Recepcao_Produto_Inconsistencias& r) {
    listadas.clear();
    db::TQuery& q = r.Q_HistoricoRecepcaoProduto;
    for (q.First(); !q.Eof(); q.Next())
      listadas.push_back(q.FieldByName("NUMERO_CAIXA_TRANSFERIDO").AsString() + "/" +
                         q.FieldByName("NUMERO_CAIXA_LIDO").AsString());
  };
  std::string pesou;
  {
    kbtest::NextModal<TF_Recepcao_Produto_Inconsistencias> revisao(
        [&](TF_Recepcao_Produto_Inconsistencias& r) {
          caixasListadas(r);
          EXPECT_EQ(b.Comando("ABRE 1 C"), "ALTERA") << b.Saida();
          pesou = b.Comando("PESA 9");
          EXPECT_EQ(b.Comando("FECHA"), "FECHADA");
          justificaTudo(r);
        });
    std::string recusa;
    ClicaEncerra(*w,
                 {Sim("Confirma encerramento da recepção 1 ?"), Ok({"Processamento concluído !"}),
                  Ok({"A recepção não foi encerrada", "outra estação incluiu ou retirou caixas"}, &recusa)});
    EXPECT_TRUE(revisao.Acted());
    EXPECT_EQ(listadas, std::vector<std::string>{"/00000901"});
    EXPECT_EQ(pesou.substr(0, pesou.find(' ')), "2") << pesou;
    const std::string caixa =
        Scalar(
            "SELECT NUMERO_CAIXA FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_ITEM_RECEPCAO_PRODUTO <> 900")
            .AsString();
    ASSERT_FALSE(caixa.empty());
    EXPECT_NE(recusa.find("Caixa " + caixa + " (produto 1010, 9,000 kg), recebida fora do documento."),
              std::string::npos)
        << recusa;
    EXPECT_EQ(recusa.find("00000901"), std::string::npos) << recusa;
    EXPECT_TRUE(Aberta());
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(programa->Corpos().empty());
    EXPECT_EQ(w->B_Encerra->text().toStdString(), "En&cerrar");
    EXPECT_EQ(
        Count("SELECT COUNT(*) FROM VESKA_VEN.HISTORICO_RECEPCAO_PRODUTO WHERE NVL(JUSTIFICADO, 0) = 0"), 0);
    listadas.clear();
  }
  // The next close reviews B's box, and closes once it is justified.
  const std::string caixa =
      Scalar("SELECT NUMERO_CAIXA FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_ITEM_RECEPCAO_PRODUTO <> 900")
          .AsString();
  {
    kbtest::NextModal<TF_Recepcao_Produto_Inconsistencias> revisao(
        [&](TF_Recepcao_Produto_Inconsistencias& r) {
          caixasListadas(r);
          justificaTudo(r);
        });
    ClicaEncerra(*w, {Sim("Confirma encerramento da recepção 1 ?"), Ok({"Processamento concluído !"})});
  }
  // (with the difference justified before, which the review lists as justified)
  EXPECT_EQ(listadas, (std::vector<std::string>{"/00000901", caixa + "/"}));
  EXPECT_FALSE(Aberta());
  EXPECT_EQ(Log(), std::vector<std::string>{"INCLUSÃO Integração Concluida 0"});
  ASSERT_EQ(programa->Corpos().size(), 1u);
  EXPECT_NE(
      programa->Corpos()[0].find("\"itens\":[{\"codigo_produto\":1010,\"quantidade\":2,\"peso\":21.5}]"),
      std::string::npos)
      << programa->Corpos()[0];
}

// The first product's weights add up to whole kilograms and the second's do not: the close and
// the undo tell the outside ERP every product's weight with its decimals, as the report prints it.
TEST_F(RespostaDoErp, EachProductsWeightGoesOutWithItsDecimals) {
  static const char* const caixas[] = {
      "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_LINHA, "
      "QUANTIDADE_CAIXA_PALLET, CODIGO_MATERIAL, MOVIMENTACAO_PRODUCAO, PESO_BRUTO) "
      "VALUES (11, '1020', 'Maminha', 3, 20, 100, 'A', 20)",
      "UPDATE VESKA_VEN.ITEM_RECEPCAO_PRODUTO SET PESO = 12.4 WHERE ID_ITEM_RECEPCAO_PRODUTO = 900",
      "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
      "SEQUENCIAL_PRODUTO, NUMERO_CAIXA, PESO, QUANTIDADE, CODIGO_ALMOXARIFADO) "
      "VALUES (901, 1, 10, '00000901', 9.6, 1, 7)",
      "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
      "SEQUENCIAL_PRODUTO, NUMERO_CAIXA, PESO, QUANTIDADE, CODIGO_ALMOXARIFADO) "
      "VALUES (902, 1, 11, '00000902', 66.75, 1, 7)",
  };
  for (const char* sql : caixas) (*erp)->Execute(sql);
  Reabre();
  auto w = ListaNaTela();
  ClicaEncerra(*w, {Sim("Confirma encerramento da recepção 1 ?")});
  EXPECT_FALSE(Aberta());
  // One more box of the second product while closed (the undo's document is read as it is then).
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
      "SEQUENCIAL_PRODUTO, NUMERO_CAIXA, PESO, QUANTIDADE, CODIGO_ALMOXARIFADO) "
      "VALUES (903, 1, 11, '00000903', 19.75, 1, 7)");
  ClicaEncerra(*w, {Sim("Confirma desfazer encerramento da recepção 1 ?")});
  EXPECT_TRUE(Aberta());
  const auto corpos = programa->Corpos();
  ASSERT_EQ(corpos.size(), 2u);
  EXPECT_NE(corpos[0].find("\"itens\":[{\"codigo_produto\":1010,\"quantidade\":2,\"peso\":22},"
                           "{\"codigo_produto\":1020,\"quantidade\":1,\"peso\":66.75}]"),
            std::string::npos)
      << corpos[0];
  EXPECT_NE(corpos[1].find("\"itens\":[{\"codigo_produto\":1010,\"quantidade\":2,\"peso\":22},"
                           "{\"codigo_produto\":1020,\"quantidade\":2,\"peso\":86.5}]"),
            std::string::npos)
      << corpos[1];
}

// An undo whose call went unanswered, then settled in the call log the way the ERP's log settles
// rows (resolved by a later row, flagged done, or both): the reception is no longer pending at
// any station. The list shows no pending state, counts nothing, offers the close, and another
// station weighs a box into it; left unsettled, it stays pending and refuses the box.
TEST_F(RespostaDoErp, ACallTheLogSettledNoLongerHoldsTheReception) {
  const struct {
    const char* nome;
    const char* acerto;  // the log's own settlement of the row ("" none)
    bool pendente;
  } casos[] = {
      {"unsettled", "", true},
      {"resolved by a later row", "RESOLVE_INTEGRACAO = 0, ID_RESOLVE_INTEGRACAO = 2", false},
      {"flagged done", "RESOLVE_INTEGRACAO = 0", false},
      {"resolving row named", "ID_RESOLVE_INTEGRACAO = 2", false},
  };
  EstacaoVizinha b(AmbienteDaEstacao());
  ASSERT_TRUE(b.iniciou) << b.Saida();
  int caixas = 1;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Reabre();
    (*erp)->Execute(
        "INSERT INTO VESKA_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, TIMESTAMP_LOG, "
        "IDENTIFICADOR, CHAVE, SITUACAO, JSON_ENVIO, RESOLVE_INTEGRACAO) VALUES (1, 7, '01/06/2026 "
        "10:00:00', "
        "'EXCLUSÃO', '1', 'Integração sem Resposta', '{}', 1)");
    if (*c.acerto)
      (*erp)->Execute(std::string("UPDATE VESKA_MAT.INTEGRACAO_LOG SET ") + c.acerto +
                      " WHERE ID_INTEGRACAO_LOG = 1");
    auto w = ListaNaTela();
    EXPECT_EQ(w->MainTable.FieldByName("NOTIFICACAO").IsNull(), !c.pendente);
    EXPECT_EQ(w->lblNotificacoesPendentes->text().isEmpty(), !c.pendente)
        << w->lblNotificacoesPendentes->text().toStdString();
    EXPECT_EQ(w->B_Encerra->text().toStdString(), c.pendente ? "Reenviar Notifi&cação" : "En&cerrar");
    ASSERT_EQ(b.Comando("ABRE 1 C"), "ALTERA") << b.Saida();
    const std::string pesou = b.Comando("PESA 9");
    if (!c.pendente) ++caixas;
    EXPECT_EQ(pesou.substr(0, pesou.find(' ')), std::to_string(caixas)) << pesou;
    EXPECT_EQ(pesou.find("ficou sem resposta") != std::string::npos, c.pendente) << pesou;
    EXPECT_EQ(b.Comando("FECHA"), "FECHADA");
  }
}

// A close left pending after a crash is listed when the list opens with its usual filters (the
// open receptions only), counted above the grid, and its state is the grid's second column, in
// sight on a 1366-pixel screen; a closed reception without a pending call stays out of the list.
TEST_F(RespostaDoErp, APendingReceptionIsListedWhateverTheFiltersAndCountedAtTheStart) {
  Encerrada();
  Recepcao(2, "C", 0, 0, "B");
  Recepcao(3, "C", 0, 0, "B");
  (*erp)->Execute(
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET DATA_ENCERRAMENTO = TRUNC(SYSDATE) - 0.5 WHERE "
      "ID_RECEPCAO_PRODUTO = 3");
  (*erp)->Execute(
      "INSERT INTO VESKA_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, TIMESTAMP_LOG, "
      "IDENTIFICADOR, CHAVE, SITUACAO, JSON_ENVIO, RESOLVE_INTEGRACAO) VALUES (1, 7, '01/06/2026 10:00:00', "
      "'INCLUSÃO', '1', 'Integração sem Resposta', '{}', 1)");
  auto w = Lista();
  w->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
  w->AtualizaGrid();
  EXPECT_TRUE(w->cbAbertos->isChecked());
  EXPECT_FALSE(w->cbEncerrados->isChecked());
  std::vector<int> listadas = Ids(w->MainTable);
  std::sort(listadas.begin(), listadas.end());
  EXPECT_EQ(listadas, (std::vector<int>{1, 2}));
  w->resize(1366, 768);
  w->show();
  QLabel* aviso = w->lblNotificacoesPendentes;
  EXPECT_TRUE(aviso->isVisible());
  EXPECT_TRUE(aviso->text().startsWith("1 recepção aguarda a resposta do ERP externo"))
      << aviso->text().toStdString();
  EXPECT_TRUE(aviso->text().contains(": 1.")) << aviso->text().toStdString();
  EXPECT_LE(aviso->heightForWidth(aviso->width()), aviso->height());
  auto* grade = w->DBGrid1;
  const int coluna = grade->ColumnByField("NOTIFICACAO")->Index;
  EXPECT_EQ(coluna, 1);
  EXPECT_LE(grade->columnViewportPosition(coluna) + grade->columnWidth(coluna), grade->viewport()->width());
  // Resolved elsewhere, the line goes with the next refresh.
  (*erp)->Execute(
      "UPDATE VESKA_MAT.INTEGRACAO_LOG SET SITUACAO = 'Integração Concluida', RESOLVE_INTEGRACAO = 0");
  w->AtualizaGrid();
  EXPECT_TRUE(aviso->text().isEmpty());
  EXPECT_EQ(Ids(w->MainTable), (std::vector<int>{2}));
}

}  // namespace
