// Boxes inserted through the detail window's item insert carry their weight and pieces to every
// reader: the inconsistency review of the close, the close's notification and the reception
// report.
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "ReceptionFixture.h"
#include "forms/core/Folders.h"
#include "forms/core/SysUtils.h"
#include "reception/U_Recepcao_Produto_Codigos.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"
#include "reception/U_Recepcao_Produto_Inconsistencias.h"
#include "reception/U_Recepcao_Produto_Relatorios.h"
#include "webhook-endpoint/WebhookEndpoint.h"

namespace {

const char* const kSenhaEndpoint = "s3nha-endpoint";

class CaixaAteRelatorio : public ReceptionFixture {
 public:
  void SetUp() override {
    setenv("ClientName", "ESTACAO01", 1);
    ReceptionFixture::SetUp();
    forms::SetWorkingFolder(folder.path().toStdString() + "/");
    SenhasDeSessaoPropria();
    ServicosRecepcao().Detalhe = DetalheRecepcaoPadrao;
    endpoint.Start();
    static const char* const script[] = {
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, PESO_LIQUIDO) "
        "VALUES (10, '1010', 'Picanha', 11)",
        "INSERT INTO VESKA_VEN.DESTINO_RECEPCAO_PRODUTO (ID_DESTINO_RECEPCAO_PRODUTO, CODIGO_DESTINO, "
        "DESCRICAO, "
        "ATIVO) VALUES (30, 3, 'Estoque', 1)",
        "INSERT INTO VESKA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) VALUES (7, 1, "
        "'Frios')",
        "INSERT INTO VESKA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO) VALUES (77)",
        // The shipping list expected one box the reception never got.
        "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, "
        "SEQUENCIAL_ROMANEIO, "
        "NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO) VALUES (1, 77, 'C9', 10, 12)",
        "INSERT INTO VESKA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
        "STORED_PROCEDURE) VALUES (7, 1, 'RecebimentoProdutos', 'v1/recebimentos')",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
    (*erp)->Execute(
        "INSERT INTO VESKA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO) "
        "VALUES (1, 'KOLBRITEWEBHOOKS', :url, 'kolbrite')",
        {{"url", endpoint.BaseUrl() + "/"}});
    SenhasDosEndpoints(std::string("KOLBRITEWEBHOOKS=") + kSenhaEndpoint + "\n");
    Recepcao(1, "C", 0, 0, "B");
    (*erp)->Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET CODIGO_ALMOXARIFADO = 7, ID_DESTINO_RECEPCAO_PRODUTO = 30, "
        "TIPO_DOCUMENTO = 'R', NUMERO_ROMANEIO = 77 WHERE ID_RECEPCAO_PRODUTO = 1");
  }
  void TearDown() override {
    ReceptionFixture::TearDown();
    forms::SetWorkingFolder("");
    endpoint.Stop();
    unsetenv("ClientName");
  }

  // Opens reception 1 for change in the detail window and runs `fn` on it while it is up.
  void NaJanela(const std::function<void(TF_Recepcao_Produto_Detalhe&)>& fn) {
    auto lista = Lista();
    lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
    ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
    forms::ScopedModalHook<TF_Recepcao_Produto_Detalhe> hook([&](TF_Recepcao_Produto_Detalhe& d) {
      fn(d);
      d.Cancela();
      d.MainTable->Cancel();
      d.SetModalResult(forms::mrCancel);
    });
    lista->B_AlteraClick();
    ASSERT_EQ(hook.Count(), 1);
  }

  // Weighs the boxes into reception 1 through the detail window's insert.
  void Pesa(const std::vector<std::pair<double, double>>& caixas) {
    NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
      int n = 0;
      for (const auto& [peso, pecas] : caixas)
        d.GravaItemRecepcao(1, 8, "0000050" + std::to_string(++n), peso, 10, pecas, 0, 0, 0,
                            forms::EncodeDate(2026, 12, 1), db::Variant(int64_t{30}), db::Variant(int64_t{0}),
                            false, false);
    });
  }

  // Closes reception 1 from the list, justifying every difference in the review; gives the
  // weights the review showed for the received boxes.
  std::vector<double> Encerra() {
    auto w = Lista();
    w->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
    EXPECT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
    w->MainTableAfterScroll();
    std::vector<double> pesos;
    forms::ScopedModalHook<TF_Recepcao_Produto_Inconsistencias> revisao(
        [&](TF_Recepcao_Produto_Inconsistencias& r) {
          db::TQuery& q = r.Q_HistoricoRecepcaoProduto;
          for (q.First(); !q.Eof(); q.Next())
            if (q.FieldByName("SITUACAO").AsString() == "SOBROU")
              pesos.push_back(q.FieldByName("PESO_TRANSFERIDO").AsFloat());
          r.b_SelecionarTodosClick();
          forms::ScopedModalHook<TF_Recepcao_Produto_Justificar> texto([](TF_Recepcao_Produto_Justificar& j) {
            j.Memo1->setPlainText("Conferido");
            j.SetModalResult(forms::mrOk);
          });
          dialogs.Expect(forms::mtInformation, "Processamento concluído !", forms::mrOk);
          r.SpeedButton4Click();
          r.SetModalResult(forms::mrCancel);
        });
    dialogs.Expect(forms::mtConfirmation, "Confirma encerramento da recepção 1 ?", forms::mrYes);
    w->B_EncerraClick();
    EXPECT_TRUE(dialogs.VerifyAllShown());
    std::sort(pesos.begin(), pesos.end());
    return pesos;
  }

  sim::WebhookEndpoint endpoint{{"127.0.0.1", 0, "kolbrite", kSenhaEndpoint, "", ""}};
};

TEST_F(CaixaAteRelatorio, WeighedBoxesReachTheReviewTheNotificationAndTheReport) {
  Pesa({{12.5, 3}, {10.25, 2}});
  EXPECT_EQ(Encerra(), (std::vector<double>{10.25, 12.5}));
  ASSERT_FALSE(
      Scalar("SELECT DATA_ENCERRAMENTO FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1")
          .IsNull());

  const auto pedidos = endpoint.Requests();
  ASSERT_EQ(pedidos.size(), 1u);
  const std::string& corpo = pedidos[0].body;
  EXPECT_NE(corpo.find("\"itens\":[{\"codigo_produto\":1010,\"quantidade\":5,\"peso\":22.75}]"),
            std::string::npos)
      << corpo;

  recepcao::TRelatorioRecepcao relatorio(1);
  ASSERT_TRUE(relatorio.Abre());
  relatorio.ppReport.Prepare();
  ASSERT_EQ(relatorio.ppReport.PageCount(), 1);
  const std::vector<std::string> textos = relatorio.ppReport.Page(1).Texts();
  for (const char* e : {"12,500", "10,250", "2 Cx   5 Peças   22,750 Kg"})
    EXPECT_NE(std::find(textos.begin(), textos.end(), e), textos.end()) << e;
  relatorio.Fecha();
}

}  // namespace

namespace {

// The invoice typed in the header links the reception to it, so the divergence report compares
// that invoice with the boxes weighed. The entity (code 50) bills as supplier 7050: its invoices
// are found through the supplier table, not by its own code.
TEST_F(CaixaAteRelatorio, TheInvoiceTypedInTheHeaderReachesTheDivergenceReport) {
  static const char* const script[] = {
      "UPDATE VESKA_VEN.PRODUTO SET CODIGO_MATERIAL = 5001 WHERE SEQUENCIAL_PRODUTO = 10",
      "INSERT INTO VESKA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, ID_ENTIDADE) VALUES (7050, 500)",
      "INSERT INTO VESKA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, "
      "CODIGO_FORNECEDOR) VALUES (900, 1, 1234, '7', 7050)",
      // The same number from another supplier is another invoice, even under the entity's own code.
      "INSERT INTO VESKA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, "
      "CODIGO_FORNECEDOR) VALUES (899, 1, 1234, '7', 50)",
      "INSERT INTO VESKA_MAT.ITEM_ENTRADA (ID_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
      "CODIGO_ALMOXARIFADO, QUANTIDADE, PESO) VALUES (1, 900, 5001, 7, 5, 30)",
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET TIPO_DOCUMENTO = 'N', NUMERO_ROMANEIO = NULL, SERIE = NULL "
      "WHERE ID_RECEPCAO_PRODUTO = 1",
  };
  for (const char* sql : script) (*erp)->Execute(sql);
  Pesa({{12.5, 3}, {10.25, 2}});
  NaJanela([](TF_Recepcao_Produto_Detalhe& d) {
    if (d.MainTable->State() == db::TDataSetState::dsBrowse) d.MainTable->Edit();
    d.MainTable->FieldByName("Número Nota Entrada").SetAsInteger(1234);
    d.DBEdit3Exit();
    d.Grava();
  });
  EXPECT_EQ(Scalar("SELECT SEQUENCIAL_NOTA_ENTRADA || '/' || SERIE FROM VESKA_VEN.RECEPCAO_PRODUTO "
                   "WHERE ID_RECEPCAO_PRODUTO = 1")
                .AsString(),
            "900/7");
  auto st = (*erp)->Prepare(
      "SELECT NOTA_ENTRADA, QTDE_NOTA, PESO_NOTA, QTDE_RECEPCAO, PESO_RECEPCAO FROM "
      "TABLE(VESKA_VEN.PKG_RECEPCAO_PRODUTO.PPL_DIVERGENCIA_RECEPCAO(1, 1, TRUNC(SYSDATE), TRUNC(SYSDATE)))");
  ASSERT_TRUE(st->Step());
  EXPECT_EQ(st->Column(0).AsInteger(), 1234);
  EXPECT_DOUBLE_EQ(st->Column(1).AsFloat(), 5);
  EXPECT_DOUBLE_EQ(st->Column(2).AsFloat(), 30);
  EXPECT_DOUBLE_EQ(st->Column(3).AsFloat(), 5);
  EXPECT_DOUBLE_EQ(st->Column(4).AsFloat(), 22.75);
  EXPECT_FALSE(st->Step());
}

}  // namespace
