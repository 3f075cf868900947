// The close and the undo of a reception over a reception with items, expected boxes and a
// recording webhook endpoint on loopback: every road that fails leaves the database as it was.
#include <sys/stat.h>
#include <QRegularExpression>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "ReceptionFixture.h"
#include "base/U_VESKA.h"
#include "db/oracle/Packages.h"
#include "forms/Form.h"
#include "forms/core/SysUtils.h"
#include "reception/U_Recepcao_Produto_Codigos.h"
#include "reception/U_Recepcao_Produto_Encerrar.h"
#include "reception/U_Recepcao_Produto_Inconsistencias.h"
#include "reception/Webhooks.API.RecebimentoProdutos.h"
#include "webhook-endpoint/WebhookEndpoint.h"

namespace {

const char* const kSenhaEndpoint = "s3nha-endpoint";
// What a refused close adds to the outside ERP's reason.
const char* const kContinuaAberta =
    "\rA recepção continua aberta: o encerramento não foi feito. Resolva o motivo com o responsável pelo "
    "ERP externo e tente novamente.";

class EncerramentoTest : public ReceptionFixture {
 public:
  void SetUp() override {
    ReceptionFixture::SetUp();
    SenhasDeSessaoPropria();
    endpoint.Start();
    static const char* const script[] = {
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (1, '100', "
        "'Picanha')",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (2, '200', "
        "'Cupim')",
        "INSERT INTO VESKA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO) VALUES (77)",
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "SEQUENCIAL_PRODUTO, NUMERO_CAIXA, PESO, QUANTIDADE) VALUES (1, 10, 2, 'C3', 10, 1)",
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "SEQUENCIAL_PRODUTO, NUMERO_CAIXA, PESO, QUANTIDADE) VALUES (2, 10, 1, 'C1', 12.25, 2)",
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "SEQUENCIAL_PRODUTO, NUMERO_CAIXA, PESO, QUANTIDADE) VALUES (3, 10, 1, 'C2', 13.25, 2)",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
    Recepcao(10, "E", 0);
    (*erp)->Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET TIPO_DOCUMENTO = 'R', NUMERO_ROMANEIO = 77, "
        "CODIGO_ALMOXARIFADO = 1 "
        "WHERE ID_RECEPCAO_PRODUTO = 10");
    for (int i = 1; i <= 3; ++i) Esperada(i, "C" + std::to_string(i));
    (*erp)->Execute(
        "INSERT INTO VESKA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO) "
        "VALUES (1, 'KOLBRITEWEBHOOKS', :url, 'kolbrite')",
        {{"url", endpoint.BaseUrl() + "/"}});
    SenhasDosEndpoints(std::string("KOLBRITEWEBHOOKS=") + kSenhaEndpoint + "\n");
    (*erp)->Execute(
        "INSERT INTO VESKA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
        "STORED_PROCEDURE) VALUES (7, 1, 'RecebimentoProdutos', 'v1/recebimentos')");
    // The pallet close writes a mark the tests can see roll back.
    recepcao::PalletsEncerramento().Abertos = [this](double) { return pallets; };
    recepcao::PalletsEncerramento().Fecha = [this](const std::vector<double>& ids) -> std::function<void()> {
      for (double id : ids)
        DataModule_Library->Database1.GetSession().Execute(
            "UPDATE VESKA_VEN.PRODUTO SET COMESTIVEL = :id WHERE SEQUENCIAL_PRODUTO = 1", {{"id", id}});
      return [this] { ++etiquetasPallet; };
    };
  }
  void TearDown() override {
    recepcao::PalletsEncerramento() = recepcao::PalletsPadrao();
    ReceptionFixture::TearDown();
    endpoint.Stop();
  }

  // A fresh database for the next case of a table.
  void Reinicia() {
    TearDown();
    etiquetasPallet = 0;
    dialogs.Clear();
    endpoint.ClearRequests();
    erp.reset();
    for (const QString& nome : QDir(folder.path()).entryList({"erp.db*"}, QDir::Files))
      QFile::remove(folder.filePath(nome));
    SetUp();
  }

  void Esperada(int id, const std::string& caixa) {
    (*erp)->Execute(
        "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, "
        "SEQUENCIAL_ROMANEIO, "
        "NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO) VALUES (:id, 77, :caixa, 1, 12)",
        {{"id", id}, {"caixa", caixa}});
  }

  // The stored state the roads must leave alone (or change as one).
  struct Estado {
    bool encerrada;
    std::string usuario;
    int impresso;
    int marcaPallet;
    int logs;
    bool operator==(const Estado&) const = default;
    friend std::ostream& operator<<(std::ostream& o, const Estado& e) {
      return o << "{" << e.encerrada << ", " << e.usuario << ", " << e.impresso << ", " << e.marcaPallet
               << ", " << e.logs << "}";
    }
  };
  Estado Atual() {
    return {!Scalar("SELECT DATA_ENCERRAMENTO FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 10")
                 .IsNull(),
            Scalar("SELECT NVL(USUARIO_ENCERRAMENTO, '-') FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE "
                   "ID_RECEPCAO_PRODUTO = 10")
                .AsString(),
            Count("SELECT IMPRESSO FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 10"),
            Count("SELECT NVL(COMESTIVEL, 0) FROM VESKA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = 1"),
            Count("SELECT COUNT(*) FROM VESKA_MAT.INTEGRACAO_LOG")};
  }

  std::unique_ptr<TF_Recepcao_Produto> ListaNa10() {
    auto w = Lista();
    w->cbEncerrados->setChecked(true);
    w->AtualizaGrid();
    EXPECT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{10})));
    w->MainTableAfterScroll();
    return w;
  }

  // Runs the button's handler as the window does, the error dialog's message returned.
  std::string Clica(TF_Recepcao_Produto& w) {
    try {
      w.B_EncerraClick();
    } catch (const forms::EAbort&) {
      return "<abort>";
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  std::string DocumentoEsperado(const std::string& operacao) {
    return "{\"documento\":\"RecebimentoProdutos\",\"operacao\":\"" + operacao +
           "\",\"id_integracao\":10,\"dados\":{\"codigo_empresa\":1,\"id_recebimento\":10,\"tipo_recepcao\":"
           "\"E\","
           "\"tipo_documento\":\"R\",\"documento\":\"77\",\"serie\":\"1\",\"cnpj\":\"22.222.222/"
           "0001-22\",\"data\":\"" +
           forms::FormatDateTime("yyyy-mm-dd", forms::Date()) +
           " 00:00:00\",\"itens\":[{\"codigo_produto\":100,\"quantidade\":4,\"peso\":25.5},"
           "{\"codigo_produto\":200,\"quantidade\":1,\"peso\":10}]}}";
  }

  // The outside ERP is active and its procedure writes a product row inside the close's unit.
  void ProtheusAceita() {
    db::oracle::Packages::Instance().RegisterProcedure(
        "VESKA_MAT.PRC_RECEPCAO_TESTE", {db::oracle::ParamMode::In, db::oracle::ParamMode::In},
        [](db::Session& s, db::oracle::PackageArgs&) {
          s.Execute("INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, DESCRICAO) VALUES (99, 'ERP')");
          return db::Variant();
        });
    (*erp)->Execute(
        "INSERT INTO VESKA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL) VALUES (2, 'PROTHEUS', "
        "'http://x')");
    (*erp)->Execute(
        "INSERT INTO VESKA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
        "STORED_PROCEDURE) VALUES (8, 2, 'RECEPCAOPRODUTO', 'VESKA_MAT.PRC_RECEPCAO_TESTE')");
  }

  std::function<void()> antesDoClique;
  std::vector<double> pallets;
  int etiquetasPallet = 0;
  sim::WebhookEndpoint endpoint{{"127.0.0.1", 0, "kolbrite", kSenhaEndpoint, "", ""}};
};

TEST_F(EncerramentoTest, CloseNotifiesThenCommitsAndUndoReopens) {
  pallets = {5};
  auto w = ListaNa10();
  dialogs.Expect(forms::mtConfirmation, "Confirma encerramento da recepção 10 ?", forms::mrYes);
  dialogs.Expect(
      forms::mtConfirmation,
      "Antes de Encerrar a Recepção é necessário Encerrar os seguintes Pallets: 5.\r\rDeseja encerrá-los "
      "agora ?",
      forms::mrYes);
  EXPECT_EQ(Clica(*w), "");
  EXPECT_TRUE(dialogs.VerifyAllShown());
  EXPECT_EQ(Atual(), (Estado{true, "OPERADOR", 0, 5, 1}));
  EXPECT_EQ(etiquetasPallet, 1);
  auto pedidos = endpoint.Requests();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].method, "POST");
  EXPECT_EQ(pedidos[0].path, "/v1/recebimentos");
  EXPECT_EQ(pedidos[0].body, DocumentoEsperado("insert"));
  EXPECT_EQ(Scalar("SELECT CHAVE || ' ' || IDENTIFICADOR FROM VESKA_MAT.INTEGRACAO_LOG").AsString(),
            "10 INCLUSÃO");
  EXPECT_EQ(w->B_Encerra->text().toStdString(), "Desfaz En&cerrar");
  EXPECT_TRUE(w->B_Imprime->isEnabled());

  // Undo: "delete" in the document, the insert method on the wire, the log's method D.
  (*erp)->Execute("UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET IMPRESSO = 1 WHERE ID_RECEPCAO_PRODUTO = 10");
  w->AtualizaGrid();
  w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{10}));
  w->MainTableAfterScroll();
  dialogs.Expect(forms::mtConfirmation, "Confirma desfazer encerramento da recepção 10 ?", forms::mrYes);
  EXPECT_EQ(Clica(*w), "");
  EXPECT_EQ(Atual(), (Estado{false, "-", 0, 5, 2}));
  pedidos = endpoint.Requests();
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[1].method, "POST");
  EXPECT_EQ(pedidos[1].body, DocumentoEsperado("delete"));
  EXPECT_EQ(Scalar("SELECT MAX(IDENTIFICADOR) FROM VESKA_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_LOG = "
                   "(SELECT MAX(ID_INTEGRACAO_LOG) FROM VESKA_MAT.INTEGRACAO_LOG)")
                .AsString(),
            "EXCLUSÃO");
  EXPECT_FALSE(
      Scalar("SELECT DATA_DESFAZ_ENCERRAMENTO FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 10")
          .IsNull());
  EXPECT_EQ(w->B_Encerra->text().toStdString(), "En&cerrar");
}

// Each road that stops: the reception stays as it was. Before the notification nothing is
// written; a refused or failed notification puts the reception back, while the pallets it closed
// (with their labels) and the outside ERP's call stay, as after any failure past them.
TEST_F(EncerramentoTest, EveryFailingRoadLeavesTheDatabaseAsItWas) {
  struct Caso {
    const char* nome;
    std::function<void(EncerramentoTest&)> prepara;
    std::vector<std::pair<forms::TMsgDlgType, std::string>> mensagens;  // after the questions
    bool respondePallets;
    std::string erro;  // what leaves the handler
    size_t pedidos;
    int logs;
    bool notificou = false;  // the road got as far as the notification
  };
  const std::string recusado =
      std::string("Erro ao comunicar com o WebHooks \rrecusado pelo destino") + kContinuaAberta;
  const std::vector<Caso> casos = {
      {"labels incomplete",
       [](EncerramentoTest& t) {
         (*t.erp)->Execute(
             "UPDATE VESKA_VEN.ITEM_RECEPCAO_PRODUTO SET INCOMPLETA = 1 WHERE ID_ITEM_RECEPCAO_PRODUTO = 1");
         (*t.erp)->Execute(
             "UPDATE VESKA_VEN.PRODUTO SET UTILIZA_ATUALIZACAO_ETQ_RECP = 1 WHERE SEQUENCIAL_PRODUTO = 2");
       },
       {{forms::mtWarning,
         "Operação não permitida! Existem existe(m) etiqueta(s) incompleta(s) para esta Recepção. "
         "Verifique!"}},
       true,
       "<abort>",
       0,
       0},
      {"checks before post",
       [](EncerramentoTest& t) {
         (*t.erp)->Execute(
             "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET CODIGO_ALMOXARIFADO = NULL WHERE ID_RECEPCAO_PRODUTO = "
             "10");
       },
       {{forms::mtError, "O campo Almoxarifado é obrigatório. Verifique!"}},
       true,
       "<abort>",
       0,
       0},
      {"outside ERP refuses",
       [](EncerramentoTest& t) {
         (*t.erp)->Execute(
             "INSERT INTO VESKA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL) VALUES (2, 'PROTHEUS', "
             "'http://x')");
       },
       {{forms::mtInformation,
         "Recurso (RECEPCAOPRODUTO) não lozalizado no Console de Integração. Por favor verifique."}},
       true,
       "",
       0,
       0},
      {"notification refused",
       [](EncerramentoTest& t) {
         t.endpoint.Enqueue({200, "{\"status\":\"ERRO\",\"message\":\"recusado pelo destino\"}", 0});
         t.ProtheusAceita();
       },
       // The client logs the refusal once, as a refusal.
       {{forms::mtError, recusado}},
       true,
       "",
       1,
       1,
       true},
      {"endpoint down",
       [](EncerramentoTest& t) { t.endpoint.Stop(); },
       {{forms::mtError, ""}},
       true,
       "",
       0,
       1,
       true},
      {"second station closed it first",
       [](EncerramentoTest& t) {
         t.ProtheusAceita();
         t.antesDoClique = [&t] {
           auto outra = erp::OpenSession(t.erp->Path(), "OPERADOR");
           outra->Execute(
               "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET DATA_ENCERRAMENTO = SYSDATE, "
               "USUARIO_ENCERRAMENTO = 'OUTRA' WHERE ID_RECEPCAO_PRODUTO = 10");
         };
       },
       {},
       true,
       "A recepção já foi encerrada por outro usuário. Verifique!",
       0,
       0},
      // The reception is still open: the close says what did happen.
      {"second station saved the header meanwhile",
       [](EncerramentoTest& t) {
         t.antesDoClique = [&t] {
           auto outra = erp::OpenSession(t.erp->Path(), "OPERADOR");
           outra->Execute(
               "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET OBSERVACAO = 'Placa conferida' WHERE "
               "ID_RECEPCAO_PRODUTO = "
               "10");
         };
       },
       {},
       true,
       "A recepção foi alterada por outro usuário depois de lida nesta estação e não foi encerrada.\rConfira "
       "a "
       "recepção e tente novamente.",
       0,
       0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Reinicia();
    pallets = {5, 6};
    c.prepara(*this);
    auto w = ListaNa10();
    Estado antes = Atual();
    dialogs.Expect(forms::mtConfirmation, "Confirma encerramento da recepção 10 ?", forms::mrYes);
    dialogs.Expect(forms::mtConfirmation,
                   "Antes de Encerrar a Recepção é necessário Encerrar os seguintes Pallets: 5, 6.\r\rDeseja "
                   "encerrá-los agora ?",
                   forms::mrYes);
    for (const auto& [tipo, texto] : c.mensagens) {
      forms::ScriptedDialogPresenter::Expectation e;
      e.type = tipo;
      if (!texto.empty()) e.text = texto;
      dialogs.Expect(e);
    }
    if (antesDoClique) antesDoClique();
    antesDoClique = nullptr;
    EXPECT_EQ(Clica(*w), c.erro);
    EXPECT_TRUE(dialogs.VerifyAllShown());
    Estado depois = Atual();
    if (std::string(c.nome) == "second station closed it first") {
      antes.encerrada = true;
      antes.usuario = "OUTRA";
    }
    antes.logs = c.logs;
    if (c.notificou) antes.marcaPallet = 6;
    EXPECT_EQ(depois, antes);
    const bool erpFica = std::string(c.nome) == "notification refused";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.PRODUTO WHERE DESCRICAO = 'ERP'"), erpFica ? 1 : 0);
    EXPECT_EQ(etiquetasPallet, c.notificou ? 1 : 0);
    EXPECT_EQ(endpoint.Requests().size(), c.pedidos);
    EXPECT_FALSE(erp->Session().InTransaction());
  }
}

TEST_F(EncerramentoTest, DecliningAQuestionChangesNothing) {
  pallets = {5};
  for (int pergunta = 0; pergunta < 2; ++pergunta) {
    auto w = ListaNa10();
    const Estado antes = Atual();
    dialogs.Expect(forms::mtConfirmation, "Confirma encerramento da recepção 10 ?",
                   pergunta == 0 ? forms::mrNo : forms::mrYes);
    if (pergunta == 1)
      dialogs.ExpectText(
          "Antes de Encerrar a Recepção é necessário Encerrar os seguintes Pallets: "
          "5.\r\rDeseja encerrá-los agora ?",
          forms::mrNo);
    EXPECT_EQ(Clica(*w), "");
    EXPECT_TRUE(dialogs.VerifyAllShown());
    EXPECT_EQ(Atual(), antes);
    EXPECT_TRUE(endpoint.Requests().empty());
  }
}

TEST_F(EncerramentoTest, UnjustifiedDifferencesOpenTheReviewAndStopTheClose) {
  Esperada(4, "C9");  // expected, never received
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
      "SEQUENCIAL_PRODUTO, NUMERO_CAIXA, PESO, QUANTIDADE) VALUES (4, 10, 2, 'X1', 5, 1)");
  auto w = ListaNa10();
  int revisoes = 0;
  forms::ScopedModalHook<TF_Recepcao_Produto_Inconsistencias> hook(
      [&](TF_Recepcao_Produto_Inconsistencias& r) {
        ++revisoes;
        r.FormShow();
        EXPECT_EQ(r.Q_HistoricoRecepcaoProduto.RecordCount(), 2);
        EXPECT_FALSE(r.B_Desfazer->isEnabled());
        if (revisoes == 2) {
          // Justify both and leave.
          r.b_SelecionarTodosClick();
          forms::ScopedModalHook<TF_Recepcao_Produto_Justificar> texto([](TF_Recepcao_Produto_Justificar& j) {
            j.FormShow();
            j.Memo1->setPlainText(QString(250, 'a'));
            j.SetModalResult(forms::mrOk);
          });
          dialogs.Expect(forms::mtInformation, "Processamento concluído !", forms::mrOk);
          r.SpeedButton4Click();
          EXPECT_TRUE(r.B_Desfazer->isEnabled());
        }
        r.SetModalResult(forms::mrCancel);
      });
  dialogs.Expect(forms::mtConfirmation, "Confirma encerramento da recepção 10 ?", forms::mrYes);
  EXPECT_EQ(Clica(*w), "");
  EXPECT_EQ(revisoes, 1);
  EXPECT_FALSE(Atual().encerrada);
  EXPECT_TRUE(endpoint.Requests().empty());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.HISTORICO_RECEPCAO_PRODUTO WHERE JUSTIFICADO = 0"), 2);

  dialogs.Expect(forms::mtConfirmation, "Confirma encerramento da recepção 10 ?", forms::mrYes);
  EXPECT_EQ(Clica(*w), "");
  EXPECT_EQ(revisoes, 2);
  EXPECT_TRUE(Atual().encerrada);
  EXPECT_EQ(Count("SELECT MAX(LENGTH(JUSTIFICATIVA)) FROM VESKA_VEN.HISTORICO_RECEPCAO_PRODUTO"), 200);
  EXPECT_TRUE(dialogs.VerifyAllShown());
}

// The invoice is the entity's as a supplier: its supplier code (7050) is the supplier table's,
// not the entity's code (50); an invoice billed under the entity's code by no supplier of it is
// another supplier's.
TEST_F(EncerramentoTest, UndoRefusedWhileTheInvoiceIsClosedAndThePhysicalReceptionMandatory) {
  struct Caso {
    const char* recepcaoFisica;
    int fornecedor;
    bool desfaz;
  };
  for (const Caso& c : {Caso{"O", 7050, false}, Caso{"F", 7050, true}, Caso{"O", 50, true}}) {
    SCOPED_TRACE(std::string(c.recepcaoFisica) + " " + std::to_string(c.fornecedor));
    Reinicia();
    (*erp)->Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET TIPO_DOCUMENTO = 'N', NUMERO_NOTA_ENTRADA = 900, "
        "DATA_ENCERRAMENTO = SYSDATE WHERE ID_RECEPCAO_PRODUTO = 10");
    (*erp)->Execute("INSERT INTO VESKA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, ID_ENTIDADE) VALUES (7050, 500)");
    (*erp)->Execute(
        "INSERT INTO VESKA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, "
        "CODIGO_FORNECEDOR, SITUACAO) VALUES (1, 1, 900, '1', :fornecedor, 'F')",
        {{"fornecedor", c.fornecedor}});
    (*erp)->Execute(
        "INSERT INTO VESKA_MAT.NOTA_ENTRADA_PARAMETROS (CODIGO_EMPRESA, RECEPCAO_FISICA) VALUES (1, :r)",
        {{"r", c.recepcaoFisica}});
    auto w = ListaNa10();
    dialogs.Expect(forms::mtConfirmation, "Confirma desfazer encerramento da recepção 10 ?", forms::mrYes);
    if (!c.desfaz)
      dialogs.Expect(forms::mtWarning,
                     "Não é possível desfazer o Encerramento, pois a Nota de Entrada já esta Fechada!",
                     forms::mrOk);
    EXPECT_EQ(Clica(*w), c.desfaz ? "" : "<abort>");
    EXPECT_TRUE(dialogs.VerifyAllShown());
    EXPECT_EQ(Atual().encerrada, !c.desfaz);
  }
}

TEST_F(EncerramentoTest, WithoutTheResourceNothingIsSent) {
  (*erp)->Execute("DELETE FROM VESKA_MAT.INTEGRACAO_RECURSO");
  TRecebimentoProdutos m;
  EXPECT_EQ(m.Post_RecebimentoProdutos("10", "N", "I", "N"), "OK");
  EXPECT_EQ(m.Post_RecebimentoProdutos("abc", "N", "I", "N"), "OK");
  EXPECT_TRUE(endpoint.Requests().empty());
}

TEST_F(EncerramentoTest, NotificationFailuresComeBackAsText) {
  TRecebimentoProdutos m;
  EXPECT_EQ(m.Post_RecebimentoProdutos("abc", "N", "I", "N"), "Recepção não localizada, verifique.");
  EXPECT_EQ(m.Post_RecebimentoProdutos("99", "N", "I", "N"), "Recepção não localizada, verifique.");
  Recepcao(11, "E", 0);
  EXPECT_EQ(m.Post_RecebimentoProdutos("11", "N", "I", "N"),
            "Não foi localizado item referente a recepção: 11");
  // An entity without CPF/CNPJ sends the empty string.
  (*erp)->Execute("UPDATE VESKA_VEN.ENTIDADE SET CPF_CNPJ = NULL WHERE ID_ENTIDADE = 500");
  EXPECT_EQ(m.Post_RecebimentoProdutos("10", "N", "X", "N"), "OK");
  auto pedidos = endpoint.Requests();
  ASSERT_EQ(pedidos.size(), 1u);
  std::string esperado = DocumentoEsperado("update");
  esperado.replace(esperado.find("22.222.222/0001-22"), 18, "");
  EXPECT_EQ(pedidos[0].body, esperado);
  // Credentials went with the request (loopback) and never into the call log.
  EXPECT_TRUE(pedidos[0].authorized);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_MAT.INTEGRACAO_LOG WHERE INSTR(JSON_ENVIO || JSON_RETORNO || "
                  "MENSAGEM_RETORNO, 's3nha') > 0"),
            0);
}

// A return batch of the returns bulletin: the bulletin's company, re-invoicing type, date and
// client, the batch's invoice, and the bulletin's products.
TEST_F(EncerramentoTest, NotificationOfAReturnBatchOfTheBulletin) {
  static const char* const script[] = {
      "INSERT INTO VESKA_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, CODIGO_EMPRESA, "
      "CODIGO_CLIENTE, "
      "TIPO_REFATURAMENTO, DATA_BOLETIM) VALUES (5, 1, 50, 'T', TO_DATE('14/12/2026', 'DD/MM/YYYY'))",
      "INSERT INTO VESKA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_OCORRENCIA_DEV_ITEM, "
      "ID_BOLETIM_OCORRENCIA_DEV, "
      "SEQUENCIAL_PRODUTO, QUANTIDADE, PESO) VALUES (2, 5, 2, 1, 3)",
      "INSERT INTO VESKA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_OCORRENCIA_DEV_ITEM, "
      "ID_BOLETIM_OCORRENCIA_DEV, "
      "SEQUENCIAL_PRODUTO, QUANTIDADE, PESO) VALUES (1, 5, 1, 2, 7.5)",
      "INSERT INTO VESKA_VEN.LOTE_DEVOLUCAO (ID_LOTE_DEVOLUCAO, ID_BOLETIM_OCORRENCIA_DEV, NOTA_ENTRADA, "
      "SERIE, "
      "GERA_RECEPCAO_FISICA) VALUES (40, 5, 3344, '1', 1)",
  };
  for (const char* sql : script) (*erp)->Execute(sql);
  TRecebimentoProdutos m;
  // The reception road does not see the batch, nor the batch road the reception.
  EXPECT_EQ(m.Post_RecebimentoProdutos("40", "N", "I", "N"), "Recepção não localizada, verifique.");
  EXPECT_EQ(m.Post_RecebimentoProdutos("10", "S", "I", "N"), "Recepção não localizada, verifique.");
  EXPECT_EQ(m.Post_RecebimentoProdutos("40", "S", "I", "N"), "OK");
  auto pedidos = endpoint.Requests();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].body,
            "{\"documento\":\"RecebimentoProdutos\",\"operacao\":\"insert\",\"id_integracao\":40,\"dados\":{"
            "\"codigo_empresa\":1,\"id_recebimento\":40,\"tipo_recepcao\":\"T\",\"tipo_documento\":\"N\","
            "\"documento\":\"3344\",\"serie\":\"1\",\"cnpj\":\"22.222.222/0001-22\",\"data\":\"2026-12-14 "
            "00:00:00\","
            "\"itens\":[{\"codigo_produto\":100,\"quantidade\":2,\"peso\":7.5},"
            "{\"codigo_produto\":200,\"quantidade\":1,\"peso\":3}]}}");
}

}  // namespace

namespace {

class InconsistenciasTest : public EncerramentoTest {
 public:
  void SetUp() override {
    EncerramentoTest::SetUp();
    Esperada(4, "C9");
    (*erp)->Execute(
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "SEQUENCIAL_PRODUTO, NUMERO_CAIXA, PESO, QUANTIDADE) VALUES (4, 10, 2, 'X1', 5, 1)");
    lista = ListaNa10();
    ASSERT_FALSE(recepcao::VerificaSeExisteJustificativa(*lista, 10));
    janela = std::make_unique<TF_Recepcao_Produto_Inconsistencias>(*lista, lista.get());
    janela->FormShow();
  }
  void TearDown() override {
    janela.reset();
    lista.reset();
    EncerramentoTest::TearDown();
  }
  std::vector<std::string> Situacoes() {
    std::vector<std::string> s;
    db::TQuery& q = janela->Q_HistoricoRecepcaoProduto;
    for (q.First(); !q.Eof(); q.Next()) s.push_back(q.FieldByName("SITUACAO").AsString());
    return s;
  }
  std::unique_ptr<TF_Recepcao_Produto> lista;
  std::unique_ptr<TF_Recepcao_Produto_Inconsistencias> janela;
};

TEST_F(InconsistenciasTest, SearchComparisonsAndFields) {
  using J = TF_Recepcao_Produto_Inconsistencias;
  EXPECT_EQ(J::MontaCondicaoPesquisa("Contendo", ":p"), "LIKE ('%'|| :p ||'%')");
  EXPECT_EQ(J::MontaCondicaoPesquisa("Iniciado", ":p"), "LIKE ( :p ||'%')");
  EXPECT_EQ(J::MontaCondicaoPesquisa("Finalizado", ":p"), "LIKE ('%'|| :p )");
  EXPECT_EQ(J::MontaCondicaoPesquisa(">=", ":p"), ">= :p");
  // Only the eight searchable fields, labelled with this reception type's bands.
  ASSERT_EQ(janela->cmbCampo->count(), 8);
  EXPECT_EQ(janela->cmbCampo->itemText(1).toStdString(), "Data Produção - Caixas Transferidas");
  EXPECT_EQ(janela->cmbCampo->itemText(6).toStdString(), "Peso - Caixas Lidas");
  EXPECT_EQ(janela->cmbCampo->currentIndex(), 2);

  struct Caso {
    int campo, operador;
    const char* texto;
    std::vector<std::string> situacoes;
  };
  const std::vector<Caso> casos = {
      {7, 0, "falt", {"FALTOU"}},  // contains, upper-cased
      {7, 1, "SOB", {"SOBROU"}},   // starts with
      {5, 2, "9", {"FALTOU"}},     // expected box ending in 9
      {6, 3, "12", {"FALTOU"}},    // expected weight = 12
      {3, 6, "4", {"SOBROU"}},     // received weight > 4
      // The product code is text holding a number: compared as the number.
      {0, 3, "200", {"SOBROU"}},
      {0, 4, "150", {"FALTOU"}},
      {0, 6, "150", {"SOBROU"}},
      {0, 0, "20", {"SOBROU"}},
      // The received box's production date (09/12/2026): as a date, or as the text shown.
      {1, 3, "09/12/2026", {"SOBROU"}},
      {1, 4, "10/12/2026", {"SOBROU"}},
      {1, 6, "08/12/2026", {"SOBROU"}},
      {1, 6, "09/12/2026", {}},
      {1, 0, "09/12", {"SOBROU"}},
      {2, 0, "", {"FALTOU", "SOBROU"}},  // no text: every row
  };
  (*erp)->Execute(
      "UPDATE VESKA_VEN.ITEM_RECEPCAO_PRODUTO SET DATA_PRODUCAO = TO_DATE('09/12/2026 14:30', "
      "'DD/MM/YYYY HH24:MI') WHERE ID_ITEM_RECEPCAO_PRODUTO = 4");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    janela->cmbCampo->setCurrentIndex(c.campo);
    janela->cmbOperador->setCurrentIndex(c.operador);
    janela->edtPesquisa->setText(QString::fromUtf8(c.texto));
    janela->B_PesquisaClick();
    auto s = Situacoes();
    std::sort(s.begin(), s.end());
    EXPECT_EQ(s, c.situacoes);
  }
  // A text that is no number is refused before the query closes: the rows stay.
  janela->cmbCampo->setCurrentIndex(6);
  janela->cmbOperador->setCurrentIndex(3);
  janela->edtPesquisa->setText("12; DROP");
  EXPECT_THROW(janela->B_PesquisaClick(), forms::Exception);
  EXPECT_TRUE(janela->Q_HistoricoRecepcaoProduto.Active());
  EXPECT_EQ(Situacoes().size(), 2u);
  janela->cmbCampo->setCurrentIndex(1);
  janela->edtPesquisa->setText("31/02/2026");
  EXPECT_THROW(janela->B_PesquisaClick(), forms::Exception);
  EXPECT_EQ(Situacoes().size(), 2u);
  // The three selection buttons say what they do.
  for (QToolButton* b : {janela->b_SelecionarTodos, janela->b_DesmarcarTodos, janela->b_InverterSelecao})
    EXPECT_TRUE(!b->text().isEmpty() || !b->icon().isNull()) << b->objectName().toStdString();
}

TEST_F(InconsistenciasTest, JustifyAndTheUndoThatAsksFirst) {
  // Nothing selected: the message, nothing justified.
  forms::ScopedModalHook<TF_Recepcao_Produto_Justificar> texto([](TF_Recepcao_Produto_Justificar& j) {
    j.FormShow();
    j.Memo1->setPlainText("");
    j.SetModalResult(forms::mrOk);
  });
  dialogs.Expect(forms::mtError, "ATENÇÃO: É necessário selecionar a(s) caixa(s) que deseja justificar.",
                 forms::mrOk);
  EXPECT_THROW(janela->SpeedButton4Click(), forms::EAbort);
  EXPECT_EQ(recepcao::HistoricoPendente(10), 2);

  // One selected (the invert of none-but-one), an empty text passed as it is.
  janela->Q_HistoricoRecepcaoProduto.First();
  janela->Q_HistoricoRecepcaoProduto.Edit();
  janela->Q_HistoricoRecepcaoProduto.FieldByName("SELECIONADO").SetAsInteger(1);
  janela->Q_HistoricoRecepcaoProduto.Post();
  janela->b_InverterSelecaoClick();
  janela->b_InverterSelecaoClick();
  dialogs.Expect(forms::mtInformation, "Processamento concluído !", forms::mrOk);
  janela->SpeedButton4Click();
  EXPECT_EQ(recepcao::HistoricoPendente(10), 1);
  EXPECT_TRUE(janela->B_Desfazer->isEnabled());
  EXPECT_EQ(
      Count("SELECT COUNT(*) FROM VESKA_VEN.HISTORICO_RECEPCAO_PRODUTO WHERE DATA_JUSTIFICATIVA IS NOT NULL"),
      1);
  // Selection marks never reach the database and regeneration keeps the justified row.
  EXPECT_FALSE(recepcao::VerificaSeExisteJustificativa(*lista, 10));
  EXPECT_EQ(recepcao::HistoricoPendente(10), 1);

  // The undo asks; No keeps the day's work, Yes undoes every justification.
  dialogs.Expect(forms::mtConfirmation, "Confirma desfazer todas as justificativas desta recepção ?",
                 forms::mrNo);
  janela->B_DesfazerClick();
  EXPECT_EQ(recepcao::HistoricoPendente(10), 1);
  dialogs.Expect(forms::mtConfirmation, "Confirma desfazer todas as justificativas desta recepção ?",
                 forms::mrYes);
  janela->B_DesfazerClick();
  EXPECT_EQ(recepcao::HistoricoPendente(10), 2);
  EXPECT_FALSE(janela->B_Desfazer->isEnabled());
  EXPECT_TRUE(dialogs.VerifyAllShown());
}

TEST_F(InconsistenciasTest, ReturnToStockLabelsTheBandsByItsType) {
  lista->MainTable.Edit();
  lista->MainTable.FieldByName("Tipo Recepção").SetAsString("N");
  janela->FormShow();
  EXPECT_EQ(janela->BandaRecebidas(), "Caixas Recepcionadas");
  EXPECT_EQ(janela->BandaEsperadas(), "Caixas Expedidas");
  EXPECT_EQ(janela->cmbCampo->itemText(3).toStdString(), "Peso - Caixas Recepcionadas");
  lista->MainTable.Cancel();
}

// The grid: grouped by product, the columns under their bands, the selection a check box, the
// current row in white on dark blue and justified rows in grey.
TEST_F(InconsistenciasTest, BandedGridGroupedByProductWithTheCurrentRowHighlighted) {
  dbc::TDBGrid& grade = *janela->cxGrid1DBBandedTableView1;
  EXPECT_EQ(grade.Bands, (std::vector<std::string>{"", "Caixas Transferidas", "Caixas Lidas", ""}));
  EXPECT_EQ(grade.GroupColumn(), "PRODUTO_DESC");
  struct Coluna {
    const char* campo;
    const char* titulo;
    int banda;
    bool visivel;
  } colunas[] = {
      {"SELECIONADO", nullptr, 0, true},      {"DATA_PRODUCAO_TRANSFERIDO", "Data Produção", 1, true},
      {"PESO_TRANSFERIDO", "Peso", 1, true},  {"NUMERO_CAIXA_LIDO", "Caixa", 2, true},
      {"SITUACAO", "Situação", 3, true},      {"JUSTIFICATIVA", "Justificativa", 3, true},
      {"CODIGO_PRODUTO", nullptr, -1, false}, {"DATA_JUSTIFICATIVA", nullptr, -1, false}};
  for (const Coluna& c : colunas) {
    dbc::TColumn* col = grade.ColumnByField(c.campo);
    ASSERT_NE(col, nullptr) << c.campo;
    if (c.titulo) {
      EXPECT_EQ(col->Title, c.titulo) << c.campo;
    }
    EXPECT_EQ(col->Band, c.banda) << c.campo;
    EXPECT_EQ(col->Visible, c.visivel) << c.campo;
  }
  EXPECT_TRUE(grade.ColumnByField("SELECIONADO")->CheckBox);
  // Two products, one row each: a group row above each; a missing box is named by the product
  // expected (the concatenation of an absent product is no longer taken for a name).
  {
    std::vector<std::string> produtos;
    db::TQuery& h = janela->Q_HistoricoRecepcaoProduto;
    for (h.First(); !h.Eof(); h.Next()) produtos.push_back(h.FieldByName("PRODUTO_DESC").AsString());
    EXPECT_EQ(produtos, (std::vector<std::string>{"100 - Picanha", "200 - Cupim"}));
  }
  EXPECT_EQ(grade.Model().rowCount(), 4);
  EXPECT_TRUE(grade.Model().IsGroupRow(0));
  EXPECT_FALSE(grade.Model().IsGroupRow(1));
  EXPECT_TRUE(grade.Model().IsGroupRow(2));
  // What the operator reads: the product in the group rows, no field names in the headers, the
  // weights with their three decimals.
  auto& modelo = grade.Model();
  EXPECT_EQ(modelo.data(modelo.index(0, 0), Qt::DisplayRole).toString(), "Produto : 100 - Picanha");
  EXPECT_EQ(modelo.data(modelo.index(2, 0), Qt::DisplayRole).toString(), "Produto : 200 - Cupim");
  int pesos = 0;
  for (int c = 0; c < modelo.columnCount(); ++c) {
    const std::string titulo = modelo.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString();
    EXPECT_EQ(titulo.find('_'), std::string::npos) << titulo;
    EXPECT_NE(titulo, "SELECIONADO");
    if (titulo != "Peso") continue;
    for (int r : {1, 3}) {
      const QString peso = modelo.data(modelo.index(r, c), Qt::DisplayRole).toString();
      if (peso.isEmpty()) continue;
      ++pesos;
      EXPECT_TRUE(QRegularExpression("^\\d+,\\d{3}$").match(peso).hasMatch()) << peso.toStdString();
    }
  }
  EXPECT_GT(pesos, 0);

  db::TQuery& q = janela->Q_HistoricoRecepcaoProduto;
  q.First();
  auto estilo = [&](int linha) {
    dbc::CellStyle s;
    grade.OnCellStyle(dbc::RowView(q, linha), *grade.ColumnByField("SITUACAO"), s);
    return s;
  };
  dbc::CellStyle atual = estilo(0), outra = estilo(1);
  EXPECT_EQ(atual.Foreground, QColor(Qt::white));
  EXPECT_EQ(atual.Background, QColor(10, 36, 106));
  EXPECT_FALSE(outra.Foreground.has_value());
  EXPECT_FALSE(outra.Background.has_value());
  (*erp)->Execute(
      "UPDATE VESKA_VEN.HISTORICO_RECEPCAO_PRODUTO SET JUSTIFICADO = 1, DATA_JUSTIFICATIVA = SYSDATE");
  janela->B_PesquisaClick();
  q.First();
  EXPECT_EQ(estilo(0).Foreground, QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(estilo(0).Background, QColor(10, 36, 106));
  EXPECT_EQ(estilo(1).Foreground, QColor(0x80, 0x80, 0x80));
}

// A return to stock compares its boxes with the shipped order batches: a batch without a box is
// left out, a box received without a batch is listed as extra.
TEST_F(InconsistenciasTest, ReturnToStockRowsComeFromTheShippedOrderBatches) {
  static const char* const script[] = {
      "DELETE FROM VESKA_VEN.HISTORICO_RECEPCAO_PRODUTO",
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET TIPO_RECEPCAO = 'N' WHERE ID_RECEPCAO_PRODUTO = 10",
      "INSERT INTO VESKA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
      "DATA_PRODUCAO) "
      "VALUES (900, 1, 1, TO_DATE('01/12/2026', 'DD/MM/YYYY'))",
      "INSERT INTO VESKA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, PESO) VALUES "
      "(901, 900, 12)",
      "INSERT INTO VESKA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, PESO) VALUES "
      "(902, 900, 8)",
      "INSERT INTO VESKA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, PESO) VALUES "
      "(903, 900, 20)",
      "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_PEDIDO_LOTE, NUMERO_CAIXA) VALUES (801, "
      "901, 'E1')",
      "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_PEDIDO_LOTE, NUMERO_CAIXA) VALUES (803, "
      "903, 'E3')",
      "INSERT INTO VESKA_VEN.HISTORICO_RECEPCAO_PRODUTO (ID_HISTORICO_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
      "ID_ITEM_PEDIDO_LOTE) VALUES (1, 10, 901)",
      "INSERT INTO VESKA_VEN.HISTORICO_RECEPCAO_PRODUTO (ID_HISTORICO_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
      "ID_ITEM_RECEPCAO_PRODUTO) VALUES (2, 10, 4)",
      "INSERT INTO VESKA_VEN.HISTORICO_RECEPCAO_PRODUTO (ID_HISTORICO_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
      "ID_ITEM_PEDIDO_LOTE) VALUES (3, 10, 902)",
      "INSERT INTO VESKA_VEN.HISTORICO_RECEPCAO_PRODUTO (ID_HISTORICO_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
      "ID_ITEM_RECEPCAO_PRODUTO, ID_ITEM_PEDIDO_LOTE) VALUES (4, 10, 4, 903)",
  };
  for (const char* sql : script) (*erp)->Execute(sql);
  janela->B_PesquisaClick();
  db::TQuery& q = janela->Q_HistoricoRecepcaoProduto;
  std::vector<std::vector<std::string>> linhas;
  for (q.First(); !q.Eof(); q.Next())
    linhas.push_back(
        {q.FieldByName("ID_HISTORICO_RECEPCAO_PRODUTO").AsString(), q.FieldByName("PRODUTO_DESC").AsString(),
         q.FieldByName("NUMERO_CAIXA_TRANSFERIDO").AsString(), q.FieldByName("NUMERO_CAIXA_LIDO").AsString(),
         q.FieldByName("PESO_LIDO").AsString(), q.FieldByName("SITUACAO").AsString()});
  std::sort(linhas.begin(), linhas.end());
  EXPECT_EQ(linhas, (std::vector<std::vector<std::string>>{
                        {"1", "100 - Picanha", "", "E1", "12", "FALTOU"},
                        {"2", "200 - Cupim", "X1", "", "", "SOBROU"},
                        {"4", "200 - Cupim", "X1", "E3", "20", "DIFERENÇA PESO"}}));
  EXPECT_EQ(q.FieldByName("DATA_PRODUCAO_LIDO").IsNull(), false);
}

}  // namespace

namespace {

// Over HTTPS with a certificate the station trusts: the same document, with its credentials.
TEST_F(EncerramentoTest, NotificationOverHttps) {
  const sim::TestCertificate cert = sim::MakeTestCertificate(folder.path().toStdString());
  sim::WebhookEndpoint tls({"127.0.0.1", 0, "kolbrite", kSenhaEndpoint, cert.certFile, cert.keyFile});
  tls.Start();
  (*erp)->Execute("UPDATE VESKA_MAT.INTEGRACAO_API SET URL = :u WHERE ID_INTEGRACAO_API = 1",
                  {{"u", tls.BaseUrl()}});
  // The station trusts the endpoint's certificate as the machine's trusted roots do (OpenSSL's
  // bundle file, here one holding that certificate).
  setenv("SSL_CERT_FILE", cert.certFile.c_str(), 1);
  TRecebimentoProdutos m;
  EXPECT_EQ(m.Post_RecebimentoProdutos("10", "N", "I", "N"), "OK");
  unsetenv("SSL_CERT_FILE");
  auto pedidos = tls.Requests();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_TRUE(pedidos[0].authorized);
  EXPECT_EQ(pedidos[0].body, DocumentoEsperado("insert"));
  // Without that trust the call fails and says so.
  TRecebimentoProdutos outro;
  EXPECT_NE(outro.Post_RecebimentoProdutos("10", "N", "I", "N"), "OK");
  EXPECT_EQ(tls.Requests().size(), 1u);
  tls.Stop();
}

}  // namespace

namespace {

// A unit the caller opened is joined, never committed: its rollback takes the close back too.
TEST_F(EncerramentoTest, CloseJoinsTheCallersUnitOfWork) {
  (*erp)->Execute("DELETE FROM VESKA_MAT.INTEGRACAO_RECURSO");
  (*erp)->Execute(
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET TIPO_DOCUMENTO = 'R' WHERE ID_RECEPCAO_PRODUTO = 10");
  auto w = ListaNa10();
  erp->Session().StartTransaction();
  (*erp)->Execute("INSERT INTO VESKA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO) VALUES (78)");
  dialogs.Expect(forms::mtConfirmation, "Confirma encerramento da recepção 10 ?", forms::mrYes);
  EXPECT_EQ(Clica(*w), "");
  EXPECT_TRUE(erp->Session().InTransaction());
  EXPECT_TRUE(Atual().encerrada);
  erp->Session().Rollback();
  EXPECT_FALSE(Atual().encerrada);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 78"), 0);
}

}  // namespace

namespace {

// The reception's open pallets from the pallet table: one row per pallet and product, closed in
// the close's unit; a refused notification leaves them closed, and the next close has none to ask about.
TEST_F(EncerramentoTest, OpenPalletsOfTheReceptionAreClosedWithIt) {
  recepcao::PalletsEncerramento() = recepcao::PalletsPadrao();
  (*erp)->Execute("INSERT INTO VESKA_PCP.PALLET (ID_PALLET, SITUACAO) VALUES (500, 'I')");
  (*erp)->Execute("INSERT INTO VESKA_PCP.PALLET (ID_PALLET, SITUACAO) VALUES (501, 'C')");
  (*erp)->Execute("UPDATE VESKA_VEN.ITEM_RECEPCAO_PRODUTO SET ID_PALLET = 500");
  (*erp)->Execute(
      "UPDATE VESKA_VEN.ITEM_RECEPCAO_PRODUTO SET ID_PALLET = 501 WHERE ID_ITEM_RECEPCAO_PRODUTO = 3");
  const std::string pergunta =
      "Antes de Encerrar a Recepção é necessário Encerrar os seguintes Pallets: 500, 500.\r\rDeseja "
      "encerrá-los agora ?";
  auto w = ListaNa10();
  endpoint.Enqueue({200, "{\"status\":\"ERRO\",\"message\":\"fora do ar\"}", 0});
  dialogs.Expect(forms::mtConfirmation, "Confirma encerramento da recepção 10 ?", forms::mrYes);
  dialogs.Expect(forms::mtConfirmation, pergunta, forms::mrYes);
  dialogs.Expect(forms::mtError,
                 std::string("Erro ao comunicar com o WebHooks \rfora do ar") + kContinuaAberta, forms::mrOk);
  EXPECT_EQ(Clica(*w), "");
  EXPECT_EQ(Scalar("SELECT SITUACAO FROM VESKA_PCP.PALLET WHERE ID_PALLET = 500").AsString(), "C");
  EXPECT_FALSE(Atual().encerrada);
  dialogs.Expect(forms::mtConfirmation, "Confirma encerramento da recepção 10 ?", forms::mrYes);
  EXPECT_EQ(Clica(*w), "");
  EXPECT_TRUE(dialogs.VerifyAllShown());
  EXPECT_EQ(Scalar("SELECT SITUACAO FROM VESKA_PCP.PALLET WHERE ID_PALLET = 500").AsString(), "C");
  EXPECT_TRUE(Atual().encerrada);
}

}  // namespace

namespace {

// A reception with more open pallets than the server takes in one IN list closes them all.
TEST_F(EncerramentoTest, MoreOpenPalletsThanOneInListTakesAreAllClosed) {
  std::vector<double> ids;
  for (int id = 1; id <= 1001; ++id) {
    (*erp)->Execute("INSERT INTO VESKA_PCP.PALLET (ID_PALLET, SITUACAO) VALUES (:id, 'I')", {{"id", id}});
    ids.push_back(id);
  }
  recepcao::PalletsPadrao().Fecha(ids);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.PALLET WHERE ID_PALLET <= 1001 AND SITUACAO = 'C'"), 1001);
}

// An undo from a list read before the reception's process was finalized elsewhere: refused, the
// reception stays closed and nothing is notified.
TEST_F(EncerramentoTest, UndoFromAnOutOfDateListCannotReopenAFinalizedReception) {
  (*erp)->Execute(
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET DATA_ENCERRAMENTO = SYSDATE, USUARIO_ENCERRAMENTO = 'OPERADOR' "
      "WHERE ID_RECEPCAO_PRODUTO = 10");
  auto w = ListaNa10();
  ASSERT_TRUE(w->B_Encerra->isEnabled());
  erp::OpenSession(erp->Path(), "OPERADOR")
      ->Execute(
          "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET DATA_FIM_PROCESSO = SYSDATE WHERE ID_RECEPCAO_PRODUTO = 10");
  dialogs.Expect(forms::mtConfirmation, "Confirma desfazer encerramento da recepção 10 ?", forms::mrYes);
  EXPECT_EQ(Clica(*w),
            "O processo desta recepção já foi finalizado: não é possível desfazer o encerramento.");
  EXPECT_TRUE(dialogs.VerifyAllShown());
  EXPECT_EQ(Atual(), (Estado{true, "OPERADOR", 0, 0, 0}));
  EXPECT_TRUE(endpoint.Requests().empty());
}

// The items' sums go in the columns' decimals, the product code as a number; an endpoint whose
// name merely contains the notification's endpoint name is another endpoint.
TEST_F(EncerramentoTest, NotificationNumbersAndTheEndpointName) {
  (*erp)->Execute(
      "UPDATE VESKA_VEN.ITEM_RECEPCAO_PRODUTO SET PESO = 10.1 WHERE ID_ITEM_RECEPCAO_PRODUTO = 2");
  (*erp)->Execute(
      "UPDATE VESKA_VEN.ITEM_RECEPCAO_PRODUTO SET PESO = 20.2 WHERE ID_ITEM_RECEPCAO_PRODUTO = 3");
  TRecebimentoProdutos m;
  EXPECT_EQ(m.Post_RecebimentoProdutos("10", "N", "I", "N"), "OK");
  ASSERT_EQ(endpoint.Requests().size(), 1u);
  const std::string corpo = endpoint.Requests()[0].body;
  EXPECT_NE(corpo.find("\"itens\":[{\"codigo_produto\":100,\"quantidade\":4,\"peso\":30.3},"),
            std::string::npos)
      << corpo;

  (*erp)->Execute("UPDATE VESKA_MAT.INTEGRACAO_API SET NOME = 'KOLBRITEWEBHOOKS HOMOLOGACAO'");
  EXPECT_FALSE(RecursoIntegracaoConfigurado(TRecebimentoProdutos::kNomeApi, TRecebimentoProdutos::kRecurso));
  EXPECT_EQ(m.Post_RecebimentoProdutos("10", "N", "I", "N"), "OK");
  EXPECT_EQ(endpoint.Requests().size(), 1u);
}

// Two stations on one database file: while the endpoint takes its time over the close's
// notification, the other station's box goes in; the close then ends as the endpoint says.
TEST_F(EncerramentoTest, AnotherStationWritesWhileTheEndpointIsSlow) {
  struct Caso {
    const char* nome;
    sim::ScriptedReply resposta;
    bool encerrada;
  };
  const Caso casos[] = {
      {"accepted", {200, R"({"status":"OK","message":"gravado"})", 500}, true},
      {"refused", {200, R"({"status":"ERRO","message":"recusado"})", 500}, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Reinicia();
    Recepcao(11, "E", 0);
    std::mutex mutex;
    std::string falhaB;
    std::atomic<bool> gravouB{false};
    endpoint.SetRecorder([&](const sim::RecordedRequest&) {
      try {
        auto b = erp::OpenSession(erp->Path(), "OPERADOR");
        b->Execute(
            "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
            "SEQUENCIAL_PRODUTO, NUMERO_CAIXA, PESO, QUANTIDADE) VALUES (50, 11, 1, 'B1', 9.5, 1)");
        gravouB = true;
      } catch (const std::exception& e) {
        std::lock_guard<std::mutex> l(mutex);
        falhaB = e.what();
      }
    });
    endpoint.Enqueue(c.resposta);
    auto w = ListaNa10();
    dialogs.Expect(forms::mtConfirmation, "Confirma encerramento da recepção 10 ?", forms::mrYes);
    if (!c.encerrada)
      dialogs.Expect(forms::mtError,
                     std::string("Erro ao comunicar com o WebHooks \rrecusado") + kContinuaAberta,
                     forms::mrOk);
    EXPECT_EQ(Clica(*w), "");
    endpoint.SetRecorder(nullptr);
    EXPECT_TRUE(dialogs.VerifyAllShown());
    {
      std::lock_guard<std::mutex> l(mutex);
      EXPECT_TRUE(gravouB) << falhaB;
    }
    EXPECT_EQ(
        Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_ITEM_RECEPCAO_PRODUTO = 50"), 1);
    const Estado e = Atual();
    EXPECT_EQ(e.encerrada, c.encerrada);
    EXPECT_EQ(e.usuario, c.encerrada ? "OPERADOR" : "-");
    EXPECT_EQ(w->B_Encerra->text().toStdString(), c.encerrada ? "Desfaz En&cerrar" : "En&cerrar");
  }
}

// Run only as the child process of the next test: posts reception 10's notification to the
// endpoint of the parent's database and waits for its reply.
TEST(NotificacaoInterrompida, DISABLED_Filho) {
  const char* banco = getenv("KB_BANCO_NOTIFICACAO");
  if (!banco || !getenv("KB_SENHA_NOTIFICACAO")) GTEST_SKIP();
  QTemporaryDir dir;
  erp::InstallSessionFactory();
  auto s = erp::OpenSession(banco, "OPERADOR");
  kb::LibraryLoad(dir.path().toStdString());
  kb::DBSync(s.get());
  DataModule_Library->Database1.Params.SetText(
      "SERVER NAME=" + std::string(banco) +
      "\nUSER NAME=OPERADOR\nPASSWORD=" + getenv("KB_SENHA_NOTIFICACAO"));
  TRecebimentoProdutos m;
  EXPECT_EQ(m.Post_RecebimentoProdutos("10", "N", "I", "N"), "OK");
}

// The process dies (kill -9) while the endpoint has the notification: the reopened database
// holds the call as a pending row with the document sent.
TEST_F(EncerramentoTest, ACallCutShortByTheProcessDyingStaysOnRecord) {
  std::mutex mutex;
  std::condition_variable chegou;
  bool recebido = false;
  endpoint.SetRecorder([&](const sim::RecordedRequest&) {
    std::lock_guard<std::mutex> l(mutex);
    recebido = true;
    chegou.notify_all();
  });
  endpoint.Enqueue({200, R"({"status":"OK","message":"tarde"})", 600000});
  QProcess filho;
  QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
  ambiente.insert("KB_BANCO_NOTIFICACAO", QString::fromStdString(erp->Path()));
  ambiente.insert("KB_SENHA_NOTIFICACAO", QString::fromStdString(erp::TestDatabase::UserPassword()));
  filho.setProcessEnvironment(ambiente);
  filho.setProcessChannelMode(QProcess::MergedChannels);
  filho.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=NotificacaoInterrompida.DISABLED_Filho"});
  ASSERT_TRUE(filho.waitForStarted(120000));
  const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  for (;;) {
    {
      std::unique_lock<std::mutex> l(mutex);
      if (chegou.wait_for(l, std::chrono::milliseconds(100), [&] { return recebido; })) break;
    }
    ASSERT_FALSE(filho.waitForFinished(100)) << filho.readAll().toStdString();
    ASSERT_LT(std::chrono::steady_clock::now(), limite);
  }
  filho.kill();
  ASSERT_TRUE(filho.waitForFinished(120000));
  EXPECT_EQ(filho.exitStatus(), QProcess::CrashExit);
  endpoint.SetRecorder(nullptr);

  auto reaberto = erp::OpenSession(erp->Path(), "OPERADOR");
  auto st = reaberto->Prepare(
      "SELECT CHAVE, IDENTIFICADOR, SITUACAO, RESOLVE_INTEGRACAO, JSON_ENVIO FROM VESKA_MAT.INTEGRACAO_LOG");
  ASSERT_TRUE(st->Step());
  EXPECT_EQ(st->Column(0).AsString(), "10");
  EXPECT_EQ(st->Column(1).AsString(), "INCLUSÃO");
  EXPECT_EQ(st->Column(2).AsString(), "Integração em Andamento");
  EXPECT_EQ(st->Column(3).AsInteger(), 1);
  EXPECT_EQ(st->Column(4).AsString(), DocumentoEsperado("insert"));
  EXPECT_FALSE(st->Step());
}

}  // namespace

namespace {

// A return to stock is checked against the boxes its invoice shipped: a box back with the weight
// it left with is no difference; a box missing, one back with another weight and one the invoice
// never shipped are.
TEST_F(EncerramentoTest, AReturnToStockIsCheckedAgainstTheBoxesItsInvoiceShipped) {
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, ID_ENTIDADE) VALUES (90, 1, 500)");
  struct Expedida {
    int id;
    const char* caixa;
    double peso;
  };
  for (const Expedida& e : {Expedida{101, "R1", 10}, Expedida{102, "R2", 11}, Expedida{103, "R3", 12}}) {
    const db::ParamValues v = {{"id", e.id}, {"caixa", e.caixa}, {"peso", e.peso}};
    (*erp)->Execute(
        "INSERT INTO VESKA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
        "QUANTIDADE, PESO) VALUES (:id, 90, 1, 1, :peso)",
        v);
    (*erp)->Execute(
        "INSERT INTO VESKA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, QUANTIDADE, "
        "PESO, SEQUENCIAL_NOTA_SAIDA) VALUES (:id, :id, 1, :peso, 5090)",
        v);
    (*erp)->Execute(
        "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_PEDIDO_LOTE, NUMERO_CAIXA, "
        "SEQUENCIAL_PRODUTO, PESO, QUANTIDADE, CANCELADO) VALUES (:id, :id, :caixa, 1, :peso, 1, 0)",
        v);
  }
  Recepcao(20, "N", 0);
  (*erp)->Execute(
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET TIPO_DOCUMENTO = 'N', SEQUENCIAL_NOTA_SAIDA = 5090 "
      "WHERE ID_RECEPCAO_PRODUTO = 20");
  int item = 20;
  for (const auto& [caixa, peso] : {std::pair<const char*, double>{"R1", 10}, {"R2", 11.5}, {"X9", 5}})
    (*erp)->Execute(
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "SEQUENCIAL_PRODUTO, NUMERO_CAIXA, PESO, QUANTIDADE) VALUES (:i, 20, 1, :c, :p, 1)",
        {{"i", ++item}, {"c", caixa}, {"p", peso}});
  auto w = Lista();
  w->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("N")->posicao);
  ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{20})));
  EXPECT_FALSE(recepcao::VerificaSeExisteJustificativa(*w, 20));
  TF_Recepcao_Produto_Inconsistencias revisao(*w, w.get());
  revisao.FormShow();
  std::vector<std::vector<std::string>> linhas;
  db::TQuery& q = revisao.Q_HistoricoRecepcaoProduto;
  for (q.First(); !q.Eof(); q.Next())
    linhas.push_back({q.FieldByName("NUMERO_CAIXA_TRANSFERIDO").AsString(),
                      q.FieldByName("NUMERO_CAIXA_LIDO").AsString(), q.FieldByName("SITUACAO").AsString()});
  std::sort(linhas.begin(), linhas.end());
  EXPECT_EQ(linhas, (std::vector<std::vector<std::string>>{
                        {"", "R3", "FALTOU"}, {"R2", "R2", "DIFERENÇA PESO"}, {"X9", "", "SOBROU"}}));
  // Generating again keeps one row per difference.
  EXPECT_FALSE(recepcao::VerificaSeExisteJustificativa(*w, 20));
  EXPECT_EQ(recepcao::HistoricoPendente(20), 3);
}

}  // namespace
