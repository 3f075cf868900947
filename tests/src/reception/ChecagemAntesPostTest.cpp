// The checks before a reception row is posted: each refusal with its message, the row kept in
// editing and nothing written; each completing step; the checks that read the saving window.
#include <functional>

#include "forms/core/Exception.h"
#include "forms/core/SysUtils.h"
#include "reception/U_Mensagem_Expedicao.h"
#include "src/reception/ReceptionFixture.h"

namespace {

class Checagem : public ReceptionFixture {
 public:
  void SetUp() override {
    ReceptionFixture::SetUp();
    static const char* const script[] = {
        "INSERT INTO VESKA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO) VALUES (7001)",
        "INSERT INTO VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, NUMERO_PEDIDO) VALUES (61, 1, 610)",
        "INSERT INTO VESKA_VEN.CATEGORIA_RECEPCAO_PRODUTO (ID_CATEGORIA_RECEPCAO_PRODUTO, CODIGO_CATEGORIA) "
        "VALUES (4, 40)",
        "INSERT INTO VESKA_MAT.NOTA_ENTRADA_PARAMETROS (CODIGO_EMPRESA, RECEPCAO_FISICA) VALUES (1, 'O')",
        "INSERT INTO VESKA_MAT.CATEGORIA_NOTA_ENTRADA (CODIGO_CATEGORIA, POSSUI_RECEPCAO_FISICA) VALUES (1, "
        "1)",
        "INSERT INTO VESKA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, "
        "CODIGO_FORNECEDOR, CODIGO_CATEGORIA, SITUACAO, DATA_ENTRADA) VALUES (1, 1, 100, '1', 50, 1, 'F', "
        "TRUNC(SYSDATE))",
        "INSERT INTO VESKA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, "
        "CODIGO_FORNECEDOR, CODIGO_CATEGORIA, SITUACAO, DATA_ENTRADA) VALUES (2, 1, 200, '1', 50, 1, 'A', "
        "TO_DATE('01/12/2026','DD/MM/YYYY'))",
        // Entry date with a time of day: the same day as the reception.
        "INSERT INTO VESKA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, "
        "CODIGO_FORNECEDOR, CODIGO_CATEGORIA, SITUACAO, DATA_ENTRADA) VALUES (3, 1, 300, '1', 50, 1, 'A', "
        "TRUNC(SYSDATE) + 0.4)",
        "INSERT INTO VESKA_PEC.PESAGEM (ID_PESAGEM, CODIGO_EMPRESA, PLACA, DATA_CRIACAO) VALUES (1, 1, "
        "'HOJ-0001', SYSDATE)",
        "INSERT INTO VESKA_PEC.PESAGEM (ID_PESAGEM, CODIGO_EMPRESA, PLACA, DATA_CRIACAO) "
        "VALUES (2, 1, 'TRE-0003', TRUNC(SYSDATE) - 3)",
        "INSERT INTO VESKA_PEC.PESAGEM (ID_PESAGEM, CODIGO_EMPRESA, PLACA, DATA_CRIACAO) "
        "VALUES (3, 1, 'QUA-0004', TRUNC(SYSDATE) - 4 + 0.9)",
        "INSERT INTO VESKA_PEC.PESAGEM (ID_PESAGEM, CODIGO_EMPRESA, PLACA, DATA_CRIACAO) VALUES (4, 2, "
        "'OUT-0002', SYSDATE)",
        "INSERT INTO VESKA_PEC.PECUARISTA (ID_PECUARISTA, ID_ENTIDADE) VALUES (1, 501)",
        // Outgoing invoice 900/1 of client 50 with one box not yet released, received by reception
        // of invoice 777; invoice 901/1 with a box of production order 55.
        "INSERT INTO VESKA_FIN.CLIENTE (CODIGO_CLIENTE, CGC) VALUES (50, '22.222.222/0001-22')",
        "INSERT INTO VESKA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PEDIDO, NOTA_SAIDA, SERIE, "
        "CODIGO_CLIENTE) "
        "VALUES (1, 61, 900, '1', 50)",
        "INSERT INTO VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, NUMERO_PEDIDO) VALUES (62, 1, 620)",
        "INSERT INTO VESKA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PEDIDO, NOTA_SAIDA, SERIE, "
        "CODIGO_CLIENTE) "
        "VALUES (2, 62, 901, '1', 50)",
        "INSERT INTO VESKA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO) "
        "VALUES (1, 61, 1)",
        "INSERT INTO VESKA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO) "
        "VALUES (2, 62, 1)",
        "INSERT INTO VESKA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO) VALUES (1, 1)",
        "INSERT INTO VESKA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO) VALUES (2, 2)",
        "INSERT INTO VESKA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, NUMERO_NOTA_ENTRADA) "
        "VALUES (90, 1, 777)",
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO) VALUES "
        "(9, 90)",
        "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_PEDIDO_LOTE, LIBERADO, "
        "ID_ITEM_RECEPCAO_PRODUTO) "
        "VALUES (1, 1, 0, 9)",
        "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_PEDIDO_LOTE, LIBERADO, ID_TABELA_PCP) "
        "VALUES (2, 2, 0, 55)",
        // Expected boxes: shipping list 7001 not yet received; invoice 400/1 sent by company 2 to 1.
        "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, "
        "SEQUENCIAL_ROMANEIO, "
        "NUMERO_NOTA_SAIDA, NUMERO_DOCUMENTO, SERIE, CODIGO_EMPRESA_DESTINO, CODIGO_EMPRESA_ORIGEM) "
        "VALUES (1, 7001, 400, 400, '1', 1, 2)",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
    w = Lista();
  }
  void TearDown() override {
    w.reset();
    ReceptionFixture::TearDown();
  }
  // A new row of type E by order document, entity 50, series 1, today, read by the reader: it
  // passes every check.
  void NovaLinha() {
    w->MainTable.Insert();
    F("Código Entidade").SetAsInteger(50);
    F("Série").SetAsString("1");
  }
  db::TField& F(const char* nome) { return w->MainTable.FieldByName(nome); }
  void Parametro(const std::string& coluna, int valor) {
    (*erp)->Execute("UPDATE VESKA_VEN.PARAMETROS SET " + coluna + " = :v WHERE CODIGO_EMPRESA = 1",
                    {{"v", valor}});
    w->Q_Parametros.Close();
    w->Q_Parametros.Open();
  }
  // Posts the row; true when it posted. A refusal leaves the row in editing and writes nothing.
  bool Posta() {
    const int antes = Count("SELECT COUNT(*) FROM VESKA_VEN.RECEPCAO_PRODUTO");
    try {
      w->MainTable.Post();
    } catch (const forms::EAbort&) {
      EXPECT_NE(w->MainTable.State(), db::TDataSetState::dsBrowse);
      EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.RECEPCAO_PRODUTO"), antes);
      return false;
    }
    w->MainTable.ApplyUpdates();
    w->MainTable.CommitUpdates();
    return true;
  }

  std::unique_ptr<TF_Recepcao_Produto> w;
};

using Setup = std::function<void(Checagem&)>;

struct Recusa {
  const char* nome;
  Setup preparo;
  forms::TMsgDlgType tipo;
  std::string mensagem;
  const char* caption = nullptr;  // a box with its own caption
};

TEST_F(Checagem, EachRefusalShowsItsMessageAndPostsNothing) {
  const std::string rastreado =
      "Não é possível informar uma Recepção de Rastreados! Utilize o Cadastro de Recepção Produto.";
  const Recusa casos[] = {
      {"return outside the bulletin", [](Checagem& t) { t.F("Tipo Recepção").SetAsString("D"); },
       forms::mtWarning,
       "Não é possível efetuar a Devolução por este programa. Utilize o Boletim de Ocorrência de "
       "Devoluções!"},
      {"new traced reception", [](Checagem& t) { t.F("Tipo Recepção").SetAsString("R"); }, forms::mtWarning,
       rastreado},
      {"no entity", [](Checagem& t) { t.F("Código Entidade").Clear(); }, forms::mtError,
       "O campo entidade é obrigatório. Verifique!"},
      {"no reception date", [](Checagem& t) { t.F("Data Recepção").Clear(); }, forms::mtError,
       "O campo Data Recepção é obrigatório. Verifique!"},
      {"items without warehouse",
       [](Checagem& t) {
         (*t.erp)->Execute(
             "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO) "
             "VALUES (1, :id)",
             {{"id", t.F("ID_RECEPCAO_PRODUTO").Value()}});
       },
       forms::mtError, "O campo Almoxarifado é obrigatório. Verifique!"},
      {"triangular without its local export order",
       [](Checagem& t) {
         t.F("Tipo Recepção").SetAsString("X");
         t.F("SEQUENCIAL_PEDIDO_EXPORT_LOCAL").SetAsInteger(99);
       },
       forms::mtWarning, "Pedido Exportação Local informado não encontrado!", ".:: Advertência ::."},
      {"shipping list without number", [](Checagem& t) { t.F("TIPO_DOCUMENTO").SetAsString("R"); },
       forms::mtError, "É necessário informar o número do documento! "},
      {"unknown shipping list",
       [](Checagem& t) {
         t.F("TIPO_DOCUMENTO").SetAsString("R");
         t.F("NUMERO_ROMANEIO").SetAsInteger(7999);
       },
       forms::mtWarning,
       "O documento(Romaneio 7999) informado não existe! \r\nÉ obrigatório informar o documento!",
       ".:: Advertência ::."},
      {"invoice without number", [](Checagem& t) { t.F("TIPO_DOCUMENTO").SetAsString("N"); }, forms::mtError,
       "É necessário informar o número do documento! "},
      {"closed incoming invoice",
       [](Checagem& t) {
         t.F("TIPO_DOCUMENTO").SetAsString("N");
         t.F("Número Nota Entrada").SetAsInteger(100);
       },
       forms::mtWarning, "Documento Inválido! Nota Entrada informada já está Fechada! Verifique!"},
      {"incoming invoice of another day",
       [](Checagem& t) {
         t.F("TIPO_DOCUMENTO").SetAsString("N");
         t.F("Número Nota Entrada").SetAsInteger(200);
       },
       forms::mtError,
       "Atenção! A Data Entrada da Nota está diferente da Data da Recepção Física das mercadorias! Nota "
       "Entrada no. 200 "
       "com data de entrada: 01/12/2026! A data de entrada da nota e a data da recepção física precisam ser "
       "as mesmas!"},
      {"return of a box received by an open invoice",
       [](Checagem& t) {
         t.F("Tipo Recepção").SetAsString("N");
         t.F("TIPO_DOCUMENTO").SetAsString("N");
         t.F("Número Nota Entrada").SetAsInteger(900);
       },
       forms::mtWarning,
       "Operação não permitida! É necessário primeiro encerrar a Nota de Entrada 777 Por favor, verifique!",
       ".:: Advertência ::."},
      {"return of a box of an open production order",
       [](Checagem& t) {
         t.F("Tipo Recepção").SetAsString("N");
         t.F("TIPO_DOCUMENTO").SetAsString("N");
         t.F("Número Nota Entrada").SetAsInteger(901);
       },
       forms::mtWarning,
       "Operação não permitida! É necessário primeiro encerrar a OP 55 Por favor, verifique!",
       ".:: Advertência ::."},
      {"no truck weighing", [](Checagem& t) { t.Parametro("SOLICITA_PLACA_RECEPCAO", 1); }, forms::mtWarning,
       "ATENÇÃO! É necessário informar a Pesagem Balanção, pois o Parâmetro \"Solicita Placa do Caminhão\" "
       "está "
       "marcado. Por favor verifique."},
      {"truck weighing of four days ago",
       [](Checagem& t) {
         t.Parametro("SOLICITA_PLACA_RECEPCAO", 1);
         t.F("ID_PESAGEM").SetAsInteger(3);
       },
       forms::mtError, "ATENÇÃO! Pesagem Balanção não localizada. Por favor verifique."},
      {"truck weighing of another company",
       [](Checagem& t) {
         t.Parametro("SOLICITA_PLACA_RECEPCAO", 1);
         t.F("ID_PESAGEM").SetAsInteger(4);
       },
       forms::mtError, "ATENÇÃO! Pesagem Balanção não localizada. Por favor verifique."},
      {"no carrier", [](Checagem& t) { t.Parametro("OBRIG_INF_TRANSP_RECEPCAO", 1); }, forms::mtWarning,
       "ATENÇÃO. É Obrigatório informar a Transportadora. Por favor verifique."},
      {"carrier without name",
       [](Checagem& t) {
         t.Parametro("OBRIG_INF_TRANSP_RECEPCAO", 1);
         t.F("SEQUENCIAL_TRANSPORTADORA").SetAsInteger(3);
       },
       forms::mtWarning, "ATENÇÃO! Transportadora inválida. Por favor verifique."},
      {"transfer without expected boxes",
       [](Checagem& t) {
         t.Parametro("VALIDA_DOC_REC_TRANSF_PRODUTO", 1);
         t.F("NUMERO_ROMANEIO").SetAsInteger(7002);
       },
       forms::mtWarning,
       "ATENÇÃO! Não foi encontrado Consistência Entrada na Trasnferência de Produtos para o Documento "
       "informado. Por "
       "favor Verifique."},
      {"inactive entity", [](Checagem& t) { t.F("Código Entidade").SetAsInteger(51); }, forms::mtError,
       "Atenção! Essa Entidade encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! "},
      {"inactive carrier", [](Checagem& t) { t.F("SEQUENCIAL_TRANSPORTADORA").SetAsInteger(2); },
       forms::mtError,
       "Atenção! Essa Transportadora encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! "},
      {"inactive cattle supplier", [](Checagem& t) { t.F("CODIGO_PECUARISTA").SetAsInteger(51); },
       forms::mtError,
       "Atenção! Esse Pecuarista encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! "},
      {"transfer invoice not in the expected boxes",
       [](Checagem& t) {
         (*t.erp)->Execute("UPDATE VESKA.CONFIG_VESKA SET VERSAO_CONTROLE_ESTOQUE = 2");
         t.w->VERSAO_CONTROLE_ESTOQUE = 2;
         t.F("Número Nota Entrada").SetAsInteger(401);
       },
       forms::mtWarning,
       "Documento Inválido! Nota de Entrada não localizada na Consistência de Entrada para a Entidade "
       "Informada. Por "
       "favor verifique."},
  };
  for (const Recusa& c : casos) {
    SCOPED_TRACE(c.nome);
    for (const char* p :
         {"SOLICITA_PLACA_RECEPCAO", "OBRIG_INF_TRANSP_RECEPCAO", "VALIDA_DOC_REC_TRANSF_PRODUTO"})
      Parametro(p, 0);
    w->VERSAO_CONTROLE_ESTOQUE = 1;
    NovaLinha();
    c.preparo(*this);
    forms::ScriptedDialogPresenter::Expectation e;
    e.type = c.tipo;
    e.text = c.mensagem;
    if (c.caption) e.caption = std::string(c.caption);
    dialogs.Expect(e);
    EXPECT_FALSE(Posta());
    dialogs.VerifyAllShown();
    dialogs.Clear();
    w->MainTable.Cancel();
    (*erp)->Execute("DELETE FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO <> 90");
  }
}

TEST_F(Checagem, CompletingStepsFillTheRow) {
  NovaLinha();
  F("CODIGO_CATEGORIA").SetAsInteger(40);
  F("Forma Entrada").SetAsString("B");
  F("Descrição Tipo Recepção").SetAsString("x");
  F("Ano Ordem Compra").SetAsInteger(2026);
  F("Número Ordem Compra").SetAsInteger(418);
  ASSERT_TRUE(Posta());
  EXPECT_EQ(F("ID_CATEGORIA_RECEPCAO_PRODUTO").AsInteger(), 4);
  EXPECT_EQ(F("Descrição Tipo Recepção").AsString(), "Transferência Produto");
  EXPECT_EQ(F("Descrição Forma Entrada").AsString(), "Balança");
  EXPECT_EQ(F("Ordem Compra").AsString(), "2026-418");
  EXPECT_EQ(Count("SELECT ID_CATEGORIA_RECEPCAO_PRODUTO FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE "
                  "ANO_ORDEM_COMPRA = 2026"),
            4);

  // A triangular transfer: "Exportação" before post; with its local export order the document
  // checks are skipped (an order document would pass anyway: a shipping list without number
  // shows that they are).
  NovaLinha();
  F("Tipo Recepção").SetAsString("X");
  F("TIPO_DOCUMENTO").SetAsString("R");
  F("SEQUENCIAL_PEDIDO_EXPORT_LOCAL").SetAsInteger(61);
  F("Forma Entrada").SetAsString("P");
  F("Descrição Forma Entrada").SetAsString("Peso Padrão");
  ASSERT_TRUE(Posta());
  EXPECT_EQ(F("Descrição Tipo Recepção").AsString(), "Exportação");
  EXPECT_EQ(F("Descrição Forma Entrada").AsString(), "Peso Padrão");

  // An incoming invoice entered later on the day of the reception passes.
  NovaLinha();
  F("TIPO_DOCUMENTO").SetAsString("N");
  F("Número Nota Entrada").SetAsInteger(300);
  EXPECT_TRUE(Posta());
  // A shipping list that exists, and with the document check on, one with expected boxes.
  Parametro("VALIDA_DOC_REC_TRANSF_PRODUTO", 1);
  NovaLinha();
  F("TIPO_DOCUMENTO").SetAsString("R");
  F("NUMERO_ROMANEIO").SetAsInteger(7001);
  EXPECT_TRUE(Posta());
  // The transferred invoice by its origin company.
  NovaLinha();
  F("TIPO_DOCUMENTO").SetAsString("N");
  F("Número Nota Entrada").SetAsInteger(400);
  EXPECT_TRUE(Posta());
}

TEST_F(Checagem, TruckWeighingGivesThePlateAndItsWindowIncludesToday) {
  Parametro("SOLICITA_PLACA_RECEPCAO", 1);
  struct Case {
    int pesagem;
    const char* placa;
  } cases[] = {{1, "HOJ-0001"}, {2, "TRE-0003"}};
  for (const Case& c : cases) {
    NovaLinha();
    F("ID_PESAGEM").SetAsInteger(c.pesagem);
    F("PLACA_VEICULO").SetAsString("DIG-9999");
    ASSERT_TRUE(Posta()) << c.pesagem;
    EXPECT_EQ(F("PLACA_VEICULO").AsString(), c.placa);
  }
  // A weighing refused without clearing the typed plate; missing, the plate is cleared.
  NovaLinha();
  F("PLACA_VEICULO").SetAsString("DIG-9999");
  dialogs.Expect(
      forms::mtWarning,
      "ATENÇÃO! É necessário informar a Pesagem Balanção, pois o Parâmetro \"Solicita Placa do Caminhão\" "
      "está marcado. Por favor verifique.",
      forms::mrOk);
  EXPECT_FALSE(Posta());
  EXPECT_TRUE(F("PLACA_VEICULO").IsNull());
  w->MainTable.Cancel();
  // Traced and return-to-stock receptions need no weighing.
  NovaLinha();
  F("Tipo Recepção").SetAsString("N");
  EXPECT_TRUE(Posta());

  // A reception keeps its weighing when it is saved again days later; changing it applies the
  // window.
  (*erp)->Execute("UPDATE VESKA_PEC.PESAGEM SET DATA_CRIACAO = TRUNC(SYSDATE) - 10 WHERE ID_PESAGEM = 1");
  w->AtualizaGrid();
  ASSERT_TRUE(w->MainTable.Locate("PLACA_VEICULO", db::Variant("HOJ-0001")));
  w->MainTable.Edit();
  F("OBSERVACAO").SetAsString("conferida");
  EXPECT_TRUE(Posta());
  w->MainTable.Edit();
  F("ID_PESAGEM").SetAsInteger(3);
  dialogs.Expect(forms::mtError, "ATENÇÃO! Pesagem Balanção não localizada. Por favor verifique.",
                 forms::mrOk);
  EXPECT_FALSE(Posta());
  w->MainTable.Cancel();
}

TEST_F(Checagem, ExistingRowsKeepTheirTypeAndClosedRowsChangeOnlyByTheUndo) {
  Recepcao(10, "R", 0);
  Recepcao(11, "E", 0);
  Recepcao(12, "E", 1, 0, "B");
  (*erp)->Execute("UPDATE VESKA.CONFIG_VESKA SET VERSAO_CONTROLE_ESTOQUE = 2");
  w->VERSAO_CONTROLE_ESTOQUE = 2;
  w->cbEncerrados->setChecked(true);
  w->SetTipoRecepcaoItemIndex(4);
  ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(10)));
  w->MainTable.Edit();
  F("OBSERVACAO").SetAsString("rastreado existente");
  EXPECT_TRUE(Posta());

  w->SetTipoRecepcaoItemIndex(0);
  ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(11)));
  w->MainTable.Edit();
  F("Tipo Recepção").SetAsString("R");
  dialogs.Expect(
      forms::mtWarning,
      "Não é possível informar uma Recepção de Rastreados! Utilize o Cadastro de Recepção Produto.",
      forms::mrOk);
  EXPECT_FALSE(Posta());
  w->MainTable.Cancel();

  // Closed reception by the scale with an invoice missing from the expected boxes: the scale
  // skips that check, the close state refuses a change, the undo posts.
  ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(12)));
  w->MainTable.Edit();
  F("Número Nota Entrada").SetAsInteger(555);
  dialogs.Expect(forms::mtError, "Não é permitido alterar uma recepção já encerrada!", forms::mrOk);
  EXPECT_FALSE(Posta());
  F("Data Encerramento").Clear();
  F("Usuário Encerramento").Clear();
  EXPECT_TRUE(Posta());
  EXPECT_TRUE(
      Scalar("SELECT DATA_ENCERRAMENTO FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 12")
          .IsNull());
  EXPECT_EQ(
      Count("SELECT NUMERO_NOTA_ENTRADA FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 12"),
      555);
}

TEST_F(Checagem, ChecksReadTheWindowThatSaves) {
  ASSERT_NE(detalhe, nullptr);
  struct Case {
    const char* nome;
    int posicao;  // radio position of the new reception
    int oc;
    std::optional<bool> itens;
    bool almoxarifadoFoco;
    std::string mensagem;  // empty: saved
    bool alerta = false;   // through the shipping message dialog
  } cases[] = {
      {"purchase order required", 3, 1, false, false, "A ordem de compra é campo obrigatório. Verifique!"},
      {"items in the window", 0, 0, true, false, "O campo Almoxarifado é obrigatório. Verifique!"},
      {"warehouse alert stops the save", 0, 0, false, true, "Atenção! Informe o Almoxarifado!", true},
      {"return to stock reads its own window", 1, 1, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nome);
    detalhe->OC = c.oc;
    detalhe->Itens = c.itens;
    detalhe->AlmoxarifadoFoco = c.almoxarifadoFoco;
    // The product window would refuse a return to stock; the return window is the one saving.
    retorno->Itens = false;
    retorno->OC = 0;
    if (c.posicao == 1) detalhe->Itens = true;
    w->SetTipoRecepcaoItemIndex(c.posicao);
    int alertas = 0;
    forms::ScopedModalHook<TF_Mensagem_Expedicao> alerta([&](TF_Mensagem_Expedicao& m) {
      ++alertas;
      EXPECT_EQ(m.lblMensagem->text().toStdString(), c.mensagem);
      EXPECT_EQ(m.lblMensagem->font().pointSize(), 22);
      m.Close();
    });
    bool gravou = false;
    forms::ScopedModalHook<DetalheFalso> janela([&](DetalheFalso& d) {
      w->MainTable.FieldByName("Código Entidade").SetAsInteger(50);
      if (c.posicao == 1) {
        w->MainTable.FieldByName("TIPO_DOCUMENTO").SetAsString("N");
        w->MainTable.FieldByName("Número Nota Entrada").SetAsInteger(1);
      }
      try {
        d.Grava();
        gravou = true;
      } catch (const forms::EAbort&) {
        EXPECT_EQ(w->MainTable.State(), db::TDataSetState::dsInsert);  // left in editing
      }
      d.Close();
    });
    if (!c.mensagem.empty() && !c.alerta) dialogs.Expect(forms::mtError, c.mensagem, forms::mrOk);
    if (!c.mensagem.empty())
      dialogs.Expect(forms::mtConfirmation, "Dados alterados. Deseja gravar o registro?", forms::mrNo);
    w->B_Novo->click();
    EXPECT_EQ(janela.Count(), 1);
    EXPECT_EQ(gravou, c.mensagem.empty());
    EXPECT_EQ(alertas, c.alerta ? 1 : 0);
    EXPECT_EQ(detalhe->FocosAlmoxarifado, c.alerta ? 1 : 0);
    detalhe->FocosAlmoxarifado = 0;
    dialogs.VerifyAllShown();
    dialogs.Clear();
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE TIPO_RECEPCAO = 'N' AND "
                  "ID_RECEPCAO_PRODUTO <> 90"),
            1);
}

}  // namespace
