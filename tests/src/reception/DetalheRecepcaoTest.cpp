// The reception detail window: set-up by type, header exit checks, the received-item dialog's
// delete, the traceability prompt, the invoice-warehouse check and the window opened from the list.
#include <QApplication>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "forms/core/Folders.h"
#include "forms/core/IniFile.h"

#include "ReceptionFixture.h"
#include "base/C_PesquisaGlobal5.h"
#include "base/U_VESKA.h"
#include "forms/Guard.h"
#include "reception/U_Mensagem_Expedicao.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"
#include "reception/U_Recepcao_Produto_Detalhe_Item.h"
#include "reception/U_Recepcao_Produto_Sequencia.h"
#include "support/RealModal.h"
#include "support/TestPaths.h"

namespace {

class Detalhe : public ReceptionFixture {
 public:
  void SetUp() override {
    ReceptionFixture::SetUp();
    // The printer-port file the window writes goes to the test's folder.
    forms::SetWorkingFolder(folder.path().toStdString() + "/");
    ServicosRecepcao().Detalhe = DetalheRecepcaoPadrao;
    static const char* const script[] = {
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (10, 1010, "
        "'Picanha')",
        "INSERT INTO VESKA_VEN.DESTINO_RECEPCAO_PRODUTO (ID_DESTINO_RECEPCAO_PRODUTO, CODIGO_DESTINO, "
        "DESCRICAO, ATIVO) "
        "VALUES (30, 3, 'Estoque', 1)",
        "INSERT INTO VESKA_VEN.DESTINO_RECEPCAO_PRODUTO (ID_DESTINO_RECEPCAO_PRODUTO, CODIGO_DESTINO, "
        "DESCRICAO, ATIVO) "
        "VALUES (31, 4, 'Parado', 0)",
        "INSERT INTO VESKA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) VALUES (7, 1, "
        "'Frios')",
        "INSERT INTO VESKA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) VALUES (8, 1, "
        "'Secos')",
        "INSERT INTO VESKA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, DESCRICAO, TIPO_DESTINO, ATIVO) VALUES (5, "
        "'SIF 5', 'P', 1)",
        "INSERT INTO VESKA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, DESCRICAO, TIPO_DESTINO, ATIVO) VALUES (6, "
        "'Velho', 'P', 0)",
        "INSERT INTO VESKA_PEC.PESAGEM (ID_PESAGEM, CODIGO_EMPRESA, PLACA, DATA_CRIACAO, CANCELADO) "
        "VALUES (1, 1, 'ABC1D23', SYSDATE, 0)",
        "INSERT INTO VESKA_PEC.PESAGEM (ID_PESAGEM, CODIGO_EMPRESA, PLACA, DATA_CRIACAO, CANCELADO) "
        "VALUES (2, 1, 'XYZ9A99', TRUNC(SYSDATE) - 1, 1)",
        "INSERT INTO VESKA_PEC.PESAGEM (ID_PESAGEM, CODIGO_EMPRESA, PLACA, DATA_CRIACAO, CANCELADO) "
        "VALUES (3, 1, 'OLD0A00', TRUNC(SYSDATE) - 8, 0)",
        "INSERT INTO VESKA_VEN.ORDEM_VENDA (ID_ORDEM_VENDA, DESCRICAO) VALUES (40, 'OV')",
        "INSERT INTO VESKA_MAT.CATEGORIA_NOTA_ENTRADA (CODIGO_CATEGORIA, DESCRICAO, POSSUI_RECEPCAO_FISICA) "
        "VALUES (1, 'Física', 1)",
        "INSERT INTO VESKA_MAT.NOTA_ENTRADA_PARAMETROS (CODIGO_EMPRESA, RECEPCAO_FISICA) VALUES (1, 'O')",
        "INSERT INTO VESKA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, ID_ENTIDADE, SIF) VALUES (50, 500, 77)",
        "INSERT INTO VESKA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, "
        "CODIGO_FORNECEDOR, CODIGO_CATEGORIA, SITUACAO, DATA_EMISSAO) VALUES (900, 1, 123, '1', 50, 1, 'F', "
        "SYSDATE)",
        "INSERT INTO VESKA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, "
        "CODIGO_FORNECEDOR, CODIGO_CATEGORIA, SITUACAO, DATA_EMISSAO) VALUES (901, 1, 124, '2', 50, 1, 'A', "
        "TO_DATE('01/12/2026', 'DD/MM/YYYY'))",
        "INSERT INTO VESKA_MAT.ITEM_ENTRADA (ID_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
        "CODIGO_ALMOXARIFADO) VALUES (1, 901, 2020, 8)",
        "INSERT INTO VESKA_MAT.ITEM_ENTRADA (ID_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
        "CODIGO_ALMOXARIFADO) VALUES (2, 901, 1010, 8)",
        "UPDATE VESKA_RH.FUNCIONARIO SET PERMITE_ESTORNAR_RECEPCAO = 1 WHERE USERNAME = 'OPERADOR'",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
  }

  void TearDown() override {
    ReceptionFixture::TearDown();
    forms::SetWorkingFolder("");
  }

  // Opens a reception for change from the list and runs `fn` on the window while it is up.
  void Altera(TF_Recepcao_Produto& lista, int id,
              const std::function<void(TF_Recepcao_Produto_Detalhe&)>& fn) {
    ASSERT_TRUE(lista.MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{id})));
    forms::ScopedModalHook<TF_Recepcao_Produto_Detalhe> hook([&](TF_Recepcao_Produto_Detalhe& d) {
      fn(d);
      d.Cancela();
      d.MainTable->Cancel();
      d.SetModalResult(forms::mrCancel);
    });
    lista.B_AlteraClick();
    EXPECT_EQ(hook.Count(), 1);
  }
  void Item(int id, int recepcao, const char* caixa, double peso, int pecas, const char* pallet = "NULL",
            int gancheira = 0) {
    (*erp)->Execute(
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "SEQUENCIAL_PRODUTO, NUMERO_CAIXA, PESO, QUANTIDADE, ID_DESTINO_RECEPCAO_PRODUTO, ID_PALLET, "
        "ID_GANCHEIRA) VALUES (" +
        std::to_string(id) + ", " + std::to_string(recepcao) + ", 10, '" + caixa + "', " +
        std::to_string(peso) + ", " + std::to_string(pecas) + ", 30, " + pallet + ", " +
        std::to_string(gancheira) + ")");
  }
  void Pallet(int id, const char* situacao, int recepcao) {
    (*erp)->Execute(
        "INSERT INTO VESKA_PCP.PALLET (ID_PALLET, SEQUENCIAL_PRODUTO, ORIGEM, SITUACAO, "
        "ID_RECEPCAO_PRODUTO) VALUES (" +
        std::to_string(id) + ", 10, 'R', '" + situacao + "', " + std::to_string(recepcao) + ")");
  }
};

// -- Set-up by type ------------------------------------------------------------------------------

struct CasoTipo {
  char tipo;
  bool ordemCompraVisivel, ordemCompraHabilitada, notaHabilitada, romaneioHabilitado, destinoHabilitado,
      entidadeHabilitada, formaEntradaHabilitada, etiquetaHabilitada, pedidoLocalVisivel, pedidoVendaVisivel,
      exportacaoVisivel, tipoDocumentoVisivel;
  const char* documentoNovo;
};

TEST_F(Detalhe, SetUpByTypeForANewReceptionFollowsTheTable) {
  const CasoTipo casos[] = {
      // tipo  OCvis  OChab  nota   rom    dest   ent    forma  etq    pedLoc pedVen export tipoDoc  novo
      {'E', true, true, true, true, true, true, true, true, false, false, false, true, "R"},
      {'X', false, false, true, true, true, true, false, true, true, false, true, true, "N"},
      {'C', true, true, true, true, true, true, true, true, false, false, false, true, "N"},
      {'R', true, false, false, false, false, false, false, false, false, false, false, true, "N"},
      {'A', false, false, true, true, true, true, true, true, false, true, false, false, "N"},
  };
  auto w = Lista();
  ASSERT_NE(F_Recepcao_Produto_Detalhe, nullptr);
  for (const CasoTipo& c : casos) {
    SCOPED_TRACE(std::string(1, c.tipo));
    w->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo(std::string(1, c.tipo))->posicao);
    forms::ScopedModalHook<TF_Recepcao_Produto_Detalhe> hook([&](TF_Recepcao_Produto_Detalhe& d) {
      auto vis = [&](QWidget* x) { return x->isVisibleTo(&d); };
      EXPECT_EQ(vis(d.DBEdit8), c.ordemCompraVisivel);
      EXPECT_EQ(d.DBEdit8->isEnabled(), c.ordemCompraHabilitada);
      EXPECT_EQ(d.DBEdit3->isEnabled(), c.notaHabilitada);
      EXPECT_EQ(d.dbRomaneio->isEnabled(), c.romaneioHabilitado);
      EXPECT_EQ(d.dbDestino->isEnabled(), c.destinoHabilitado);
      EXPECT_EQ(d.DBEdit1->isEnabled(), c.entidadeHabilitada);
      EXPECT_EQ(d.rgFormaEntrada->isEnabled(), c.formaEntradaHabilitada);
      EXPECT_EQ(d.cbImprimeEtq->isEnabled(), c.etiquetaHabilitada);
      EXPECT_EQ(vis(d.pnlPedLocalExportacao), c.pedidoLocalVisivel);
      EXPECT_EQ(vis(d.pnlPedidoLocalVenda), c.pedidoVendaVisivel);
      EXPECT_EQ(vis(d.pnlTopoProdutos), c.exportacaoVisivel);
      EXPECT_EQ(vis(d.pnlTipoDocumento), c.tipoDocumentoVisivel);
      EXPECT_EQ(w->MainTable.FieldByName("TIPO_DOCUMENTO").AsString(), c.documentoNovo);
      EXPECT_FALSE(vis(d.DBEdit2));  // the order number is hidden for every type
      EXPECT_EQ(d.FormaEntrada(), 'L');
      if (c.tipo == 'R') {
        EXPECT_TRUE(d.cbImprimeEtq->isChecked());
      }
      // A station without settings selects no printer port.
      EXPECT_EQ(d.cbPortaImpressora->currentIndex(), -1);
      EXPECT_TRUE(d.ativo);
      d.Close();  // untouched: closes without asking to save
    });
    w->B_NovoClick();
    EXPECT_EQ(hook.Count(), 1);
    EXPECT_FALSE(F_Recepcao_Produto_Detalhe->ativo);
  }
  dialogs.VerifyAllShown();
}

TEST_F(Detalhe, CountryCode5860MakesANewTransferAnInvoiceReception) {
  (*erp)->Execute("UPDATE VESKA.CONFIG_VESKA SET CODIGO_PAIS_EMPRESA = 5860");
  auto w = Lista();
  forms::ScopedModalHook<TF_Recepcao_Produto_Detalhe> hook([&](TF_Recepcao_Produto_Detalhe& d) {
    EXPECT_FALSE(d.pnlTipoDocumento->isVisibleTo(&d));
    EXPECT_EQ(w->MainTable.FieldByName("TIPO_DOCUMENTO").AsString(), "N");
    EXPECT_TRUE(d.pnlNota->isVisibleTo(&d));
    d.Close();  // untouched: closes without asking to save
  });
  w->B_NovoClick();
  EXPECT_EQ(hook.Count(), 1);
  dialogs.VerifyAllShown();
}

// -- Header exit checks ---------------------------------------------------------------------------

struct CasoSaida {
  const char* campoTabela;  // name in the field table
  const char* campo;        // field of the reception row
  db::Variant valor;
  const char* mensagem;  // nullptr: no message
  bool aborta;
};

// A closed reception opens to be viewed: its title names it, and nothing of the window weighs,
// labels or palletizes (the weighing group, automatic weighing, the label and palletizing
// switches are off); an open one of the same type keeps them.
TEST_F(Detalhe, AClosedReceptionWeighsLabelsAndPalletizesNothing) {
  Recepcao(1, "E", 1);
  Recepcao(2, "E", 0);
  auto w = Lista();
  w->cbEncerrados->setChecked(true);
  w->AtualizaGrid();
  for (int id : {1, 2}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{id})));
    if (id == 1)
      dialogs.ExpectText("Recepção Encerrada !!!\r\nSerá possível somente visualizar os dados.", forms::mrOk);
    int abertas = 0;
    forms::ScopedModalHook<TF_Recepcao_Produto_Detalhe> hook([&](TF_Recepcao_Produto_Detalhe& d) {
      ++abertas;
      EXPECT_EQ(d.Caption(), "Detalhe Recepção Produto - " + std::to_string(id));
      if (id == 1) {
        for (QWidget* c :
             {static_cast<QWidget*>(d.GroupBoxPesagem), static_cast<QWidget*>(d.cbPesoAutomatico),
              static_cast<QWidget*>(d.cbImprimeEtq), static_cast<QWidget*>(d.cbPaletizar)})
          EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
      } else {
        EXPECT_TRUE(d.GroupBoxPesagem->isEnabled());
        EXPECT_TRUE(d.cbImprimeEtq->isEnabled());
      }
      d.Cancela();
      d.MainTable->Cancel();
      d.SetModalResult(forms::mrCancel);
    });
    w->B_AlteraClick();
    EXPECT_EQ(abertas, 1);
  }
  EXPECT_TRUE(dialogs.VerifyAllShown());
}

TEST_F(Detalhe, HeaderExitChecksGiveTheirMessagesAndAbortWhereTheyMust) {
  (*erp)->Execute("UPDATE VESKA_VEN.PARAMETROS SET SOLICITA_PLACA_RECEPCAO = 1 WHERE CODIGO_EMPRESA = 1");
  Recepcao(1, "E", 0);
  const CasoSaida casos[] = {
      {"entidade", "Código Entidade", db::Variant(int64_t{51}),
       "Atenção! Essa Entidade encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ", true},
      {"entidade", "Código Entidade", db::Variant(int64_t{50}), nullptr, false},
      {"almoxarifado", "Código Almoxarifado", db::Variant(int64_t{99}),
       "Atenção! Almoxarifado não cadastrado ou inativo no sistema! ", true},
      {"almoxarifado", "Código Almoxarifado", db::Variant(int64_t{7}), nullptr, false},
      {"destino", "CODIGO_DESTINO", db::Variant(int64_t{0}),
       "Obrigatório informar um destino para recepcionar Matéria-Prima!", true},
      {"destino", "CODIGO_DESTINO", db::Variant(int64_t{4}), "Destino Inválido !", true},
      {"destino", "CODIGO_DESTINO", db::Variant(int64_t{3}), nullptr, false},
      {"destino", "CODIGO_DESTINO", db::Variant(), nullptr, false},
      {"transportadora", "SEQUENCIAL_TRANSPORTADORA", db::Variant(int64_t{2}),
       "Atenção! Essa Transportadora encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ",
       true},
      {"transportadora", "SEQUENCIAL_TRANSPORTADORA", db::Variant(int64_t{1}), nullptr, false},
      {"romaneio", "NUMERO_ROMANEIO", db::Variant(int64_t{999}),
       "O documento(Romaneio 999) informado não existe!", false},
      {"ordem de venda de exportação", "ID_ORDEM_VENDA", db::Variant(int64_t{41}),
       "Ordem Venda de Exportação não encontrada!", false},
      {"ordem de venda de exportação", "ID_ORDEM_VENDA", db::Variant(int64_t{40}), nullptr, false},
      {"pedido local de exportação", "SEQUENCIAL_PEDIDO_EXPORT_LOCAL", db::Variant(int64_t{77}),
       "Pedido Exportação Local não encontrado!", false},
      {"procedência", "ID_DESTINO_ABATE", db::Variant(int64_t{6}), "Habilitação não cadastrada ou inativa!",
       true},
      {"procedência", "ID_DESTINO_ABATE", db::Variant(int64_t{5}), nullptr, false},
      {"pesagem balanção", "ID_PESAGEM", db::Variant(int64_t{2}),
       "ATENÇÃO! Pesagem Balanção informada foi Cancelada.", true},
      {"pesagem balanção", "ID_PESAGEM", db::Variant(int64_t{3}),
       "ATENÇÃO! Pesagem Balanção não localizada. Por favor verifique.", false},
      {"pesagem balanção", "ID_PESAGEM", db::Variant(int64_t{1}), nullptr, false},
      {"nota de entrada", "Número Nota Entrada", db::Variant(int64_t{123}),
       "Documento Inválido! Nota Entrada informada já está Fechada! Verifique!", true},
      {"nota de entrada", "Número Nota Entrada", db::Variant(int64_t{124}), nullptr, false},
  };
  auto w = Lista();
  Altera(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    for (const CasoSaida& c : casos) {
      SCOPED_TRACE(std::string(c.campoTabela) + " = " + c.valor.AsString());
      const TCampoCabecalho* campo = nullptr;
      for (const auto& t : CamposCabecalho())
        if (std::string(t.nome) == c.campoTabela) campo = &t;
      ASSERT_NE(campo, nullptr);
      w->MainTable.FieldByName("Código Entidade").SetAsInteger(50);
      w->MainTable.FieldByName(c.campo).SetValue(c.valor);
      if (c.mensagem) dialogs.ExpectText(c.mensagem, forms::mrOk);
      bool abortou = false;
      try {
        (d.*(campo->saida))();
      } catch (const forms::EAbort&) {
        abortou = true;
      }
      EXPECT_EQ(abortou, c.aborta);
      dialogs.VerifyAllShown();
    }
    // What the found values filled in.
    EXPECT_EQ(w->MainTable.FieldByName("Descrição Almoxarifado").AsString(), "Frios");
    EXPECT_EQ(w->MainTable.FieldByName("PROCEDENCIA").AsString(), "SIF 5");
    EXPECT_EQ(w->MainTable.FieldByName("PLACA_VEICULO").AsString(), "ABC1D23");  // today's weighing counts
    EXPECT_EQ(w->MainTable.FieldByName("Série").AsString(), "2");
    EXPECT_EQ(w->MainTable.FieldByName("RAZAO_SOCIAL_TRANSPORTADORA").AsString(), "Frete");
    EXPECT_EQ(d.edtSif->Value(), 77);
  });
}

TEST_F(Detalhe, EveryHeaderLookupRunsItsStatementWithBoundValues) {
  Recepcao(1, "E", 0);
  auto w = Lista();
  Altera(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    w->MainTable.FieldByName("Código Entidade").SetAsInteger(50);
    for (const auto& c : CamposCabecalho()) {
      SCOPED_TRACE(c.nome);
      int abertos = 0;
      forms::ScopedModalHook<TF_PesquisaGlobal5> hook([&](TF_PesquisaGlobal5& p) {
        EXPECT_TRUE(p.Query.Active());
        ++abertos;
        p.B_CancelaClick();
      });
      QWidget* botao = d.Controle(c.botao);
      ASSERT_NE(botao, nullptr);
      botao->setEnabled(true);
      (d.*(c.lookup))();
      EXPECT_EQ(abertos, 1);
    }
    // The purchase-order lookup keeps its supplier under a key of its own, never key 0.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA.CLAUSULA_IN WHERE CHAVE = 0"), 0);
  });
}

// -- Invoice warehouse -----------------------------------------------------------------------------

TEST_F(Detalhe, InvoiceWarehouseIsCheckedOnEveryItemOfTheProduct) {
  Recepcao(1, "E", 0);
  auto w = Lista();
  Altera(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    db::TQuery& t = w->MainTable;
    t.FieldByName("Código Entidade").SetAsInteger(50);
    t.FieldByName("Número Nota Entrada").SetAsInteger(124);
    t.FieldByName("Série").SetAsString("2");
    t.FieldByName("Código Almoxarifado").SetAsInteger(8);
    d.DBEdit1->setText("50");
    d.DBEdit4->setText("2");
    d.dbAlmoxarifado->setText("8");
    d.edProduto->setText("1010");
    EXPECT_TRUE(d.VerificaAlmoxarifadoNota());
    d.edProduto->setText("3030");  // not on the invoice
    EXPECT_FALSE(d.VerificaAlmoxarifadoNota());
    d.edProduto->setText("1010");
    t.FieldByName("Código Almoxarifado").SetAsInteger(7);
    d.dbAlmoxarifado->setText("7");
    dialogs.ExpectText(
        (std::string("O Almoxarifado: 7 - Frios está Divergente do Almoxarifado 8 - Secos Informado "
                     "nos Itens da Nota: 124 Série: 2 Emitida Dia: 01/12/2026 Por Favor, "
                     "Verifique o Almoxarifado!")),
        forms::mrOk);
    t.FieldByName("Descrição Almoxarifado").SetAsString("Frios");
    EXPECT_THROW(d.VerificaAlmoxarifadoNota(), forms::EAbort);
    EXPECT_TRUE(t.FieldByName("Código Almoxarifado").IsNull());
    d.DBEdit1->setText("5O");
    dialogs.ExpectText("Atenção! Código da Entidade inválido: informe o código numérico da Entidade.",
                       forms::mrOk);
    EXPECT_THROW(d.VerificaAlmoxarifadoNota(), forms::EAbort);
    dialogs.VerifyAllShown();
  });
}

// -- Received-item dialog ---------------------------------------------------------------------------

// Both reception windows show a product's boxes in this dialog; on a closed reception they cannot be
// changed.
TEST_F(Detalhe, TheBoxesOfAProductShowLockedOnAClosedReception) {
  Recepcao(1, "E", 0);
  Item(1, 1, "00000001", 10.5, 2, "NULL");
  Item(2, 1, "00000002", 11.0, 3, "NULL");
  auto w = Lista();
  for (bool encerrada : {false, true}) {
    SCOPED_TRACE(encerrada ? "closed" : "open");
    int vistas = 0;
    forms::ScopedModalHook<TF_Recepcao_Produto_Detalhe_Item> hook([&](TF_Recepcao_Produto_Detalhe_Item& d) {
      ++vistas;
      EXPECT_EQ(F_Recepcao_Produto_Detalhe_Item, &d);
      EXPECT_EQ(d.Q_Item_Recepcao.RecordCount(), 2);
      // (the delete button is the dialog's own: the list's reception open and the operator's right)
      EXPECT_EQ(d.B_Altera->isEnabled(), !encerrada);
      d.SetModalResult(forms::mrCancel);
    });
    TF_Recepcao_Produto_Detalhe_Item::MostraItens(w.get(), db::Variant(int64_t{1}), db::Variant(int64_t{10}),
                                                  encerrada);
    EXPECT_EQ(vistas, 1);
    EXPECT_EQ(F_Recepcao_Produto_Detalhe_Item, nullptr);
  }
}

TEST_F(Detalhe, BoxDeleteReopensThePalletOnlyWhenAllowedAndRefusesOtherwise) {
  Recepcao(1, "E", 0);
  Pallet(70, "C", 1);
  Pallet(71, "C", 1);
  Pallet(72, "I", 1);
  Item(1, 1, "00000001", 10.5, 2, "70");
  Item(2, 1, "00000002", 11.0, 3, "71");
  Item(3, 1, "00000003", 9.5, 0, "NULL", 55);
  (*erp)->Execute(
      "UPDATE VESKA_PCP.PALLET SET SEQUENCIAL_PRODUTO = 99 WHERE ID_PALLET = 70");  // no later pallet
  (*erp)->Execute(
      "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, ID_ITEM_RECEPCAO_PRODUTO) "
      "VALUES (500, '00000001', 1)");
  (*erp)->Execute(
      "INSERT INTO VESKA_PCP.TAG_RFID (ID_TAG_RFID, RFID, ID_LOTE_ENTRADA) VALUES (1, 'E200', 500)");
  auto w = Lista();
  ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
  TF_Recepcao_Produto_Detalhe_Item dlg(nullptr, w.get());
  dlg.Abre(db::Variant(int64_t{1}), db::Variant(int64_t{10}));
  ASSERT_EQ(dlg.Q_Item_Recepcao.RecordCount(), 3);
  EXPECT_NEAR(dlg.Q_Item_Recepcao.FieldByName("PESO_TOTAL").AsFloat(), 31.0, 1e-9);
  EXPECT_NEAR(dlg.Q_Item_Recepcao.FieldByName("PESO_MEDIO_PECA").AsFloat(), 31.0 / 5, 1e-9);
  EXPECT_NEAR(dlg.Q_Item_Recepcao.FieldByName("PESO_MEDIO_CAIXA").AsFloat(), 31.0 / 3, 1e-9);

  auto vaiPara = [&](int id) {
    ASSERT_TRUE(dlg.Q_Item_Recepcao.Locate("ID_ITEM_RECEPCAO_PRODUTO", db::Variant(int64_t{id})));
  };
  // Hook-rack box: refused through the shipping message.
  vaiPara(3);
  int mensagens = 0;
  forms::ScopedModalHook<TF_Mensagem_Expedicao> mensagem([&](TF_Mensagem_Expedicao& m) {
    ++mensagens;
    m.SetModalResult(forms::mrOk);
  });
  dialogs.ExpectText("Deseja excluir o registro?", forms::mrYes);
  EXPECT_THROW(dlg.B_ExcluiClick(), forms::EAbort);
  EXPECT_EQ(mensagens, 1);
  // A later open pallet of the same product and reception: refused naming it.
  vaiPara(2);
  dialogs.ExpectText("Deseja excluir o registro?", forms::mrYes);
  dialogs.ExpectText(
      "Atenção! Não é possível estornar esta etiqueta pois já existe o Pallet (72) iniciado. Encerre ou "
      "Estorne o mesmo para prosseguir!",
      forms::mrOk);
  dlg.B_ExcluiClick();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_ITEM_RECEPCAO_PRODUTO = 2"),
            1);
  // Closed pallet without a later one: declined, nothing changes; accepted, reopened and removed.
  vaiPara(1);
  dialogs.ExpectText("Deseja excluir o registro?", forms::mrYes);
  dialogs.ExpectText("Atenção! Esta operação irá reabrir o Pallet (70). Deseja reabrir ?", forms::mrNo);
  dlg.B_ExcluiClick();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_ITEM_RECEPCAO_PRODUTO = 1"),
            1);
  EXPECT_EQ(Scalar("SELECT SITUACAO FROM VESKA_PCP.PALLET WHERE ID_PALLET = 70").AsString(), "C");
  vaiPara(1);
  dialogs.ExpectText("Deseja excluir o registro?", forms::mrYes);
  dialogs.ExpectText("Atenção! Esta operação irá reabrir o Pallet (70). Deseja reabrir ?", forms::mrYes);
  dlg.B_ExcluiClick();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_ITEM_RECEPCAO_PRODUTO = 1"),
            0);
  EXPECT_EQ(Scalar("SELECT SITUACAO FROM VESKA_PCP.PALLET WHERE ID_PALLET = 70").AsString(), "I");
  EXPECT_TRUE(Scalar("SELECT ID_LOTE_ENTRADA FROM VESKA_PCP.TAG_RFID WHERE ID_TAG_RFID = 1").IsNull());
  EXPECT_EQ(dlg.Q_Item_Recepcao.RecordCount(), 2);
  dialogs.VerifyAllShown();
}

TEST_F(Detalhe, FailedBoxRemovalLeavesThePalletClosed) {
  Recepcao(1, "E", 0);
  Pallet(70, "C", 1);
  Item(1, 1, "00000001", 10.5, 2, "70");
  auto w = Lista();
  ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
  TF_Recepcao_Produto_Detalhe_Item dlg(nullptr, w.get());
  dlg.Abre(db::Variant(int64_t{1}), db::Variant(int64_t{10}));
  // The removal fails in the database after the pallet was reopened in the same unit.
  dlg.Q_Exclui_Item.SQL.SetText(SubstituiTexto(dlg.Q_Exclui_Item.SQL.Text(),
                                               "DELETE FROM veska_ven.item_recepcao_produto WHERE",
                                               "DELETE FROM veska_ven.tabela_inexistente WHERE"));
  dialogs.ExpectText("Deseja excluir o registro?", forms::mrYes);
  dialogs.ExpectText("Atenção! Esta operação irá reabrir o Pallet (70). Deseja reabrir ?", forms::mrYes);
  EXPECT_THROW(dlg.B_ExcluiClick(), forms::Exception);
  EXPECT_EQ(Scalar("SELECT SITUACAO FROM VESKA_PCP.PALLET WHERE ID_PALLET = 70").AsString(), "C");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"), 1);
  // A reception closed meanwhile keeps its boxes.
  (*erp)->Execute(
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET DATA_ENCERRAMENTO = SYSDATE WHERE ID_RECEPCAO_PRODUTO = 1");
  dialogs.ExpectText("Deseja excluir o registro?", forms::mrYes);
  dialogs.ExpectText("Atenção! Recepção já encerrada. Não é possível excluir itens!", forms::mrOk);
  dlg.B_ExcluiClick();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"), 1);
  dialogs.VerifyAllShown();
}

// The box list shows a box without a destination too; the destination editor refuses a code
// that names no destination (the box keeps its own) and writes one that does.
TEST_F(Detalhe, BoxDestinationIsChangedOnlyToADestinationThatExists) {
  Recepcao(1, "E", 0);
  Item(1, 1, "00000001", 10.5, 2);
  Item(2, 1, "00000002", 11.5, 3);
  (*erp)->Execute(
      "UPDATE VESKA_VEN.ITEM_RECEPCAO_PRODUTO SET ID_DESTINO_RECEPCAO_PRODUTO = NULL "
      "WHERE ID_ITEM_RECEPCAO_PRODUTO = 2");
  auto w = Lista();
  ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
  TF_Recepcao_Produto_Detalhe_Item dlg(nullptr, w.get());
  dlg.Abre(db::Variant(int64_t{1}), db::Variant(int64_t{10}));
  ASSERT_EQ(dlg.Q_Item_Recepcao.RecordCount(), 2);
  EXPECT_NEAR(dlg.Q_Item_Recepcao.FieldByName("PESO_TOTAL").AsFloat(), 22.0, 1e-9);
  const auto destino = [&](int item) {
    return Scalar(
        "SELECT ID_DESTINO_RECEPCAO_PRODUTO FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO "
        "WHERE ID_ITEM_RECEPCAO_PRODUTO = " +
        std::to_string(item));
  };
  const struct {
    const char* codigo;
    const char* aviso;  // empty: saved
    db::Variant gravado;
  } casos[] = {
      {"99", "\"Destino recepção\" não encontrado!", db::Variant()},
      {"4", "", db::Variant(int64_t{31})},
      {"3", "", db::Variant(int64_t{30})},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    ASSERT_TRUE(dlg.Q_Item_Recepcao.Locate("ID_ITEM_RECEPCAO_PRODUTO", db::Variant(int64_t{2})));
    if (*c.aviso) dialogs.Expect(forms::mtWarning, c.aviso, forms::mrOk);
    int abertos = 0;
    forms::ScopedModalHook<TF_Recepcao_Produto_Detalhe_Item_Altera> editor(
        [&](TF_Recepcao_Produto_Detalhe_Item_Altera& e) {
          ++abertos;
          e.DBEdit5->setText(QString::fromUtf8(c.codigo));
          e.DBEdit5->Field()->SetValue(db::Variant(std::string(c.codigo)));
          forms::RunGuarded([&] { e.B_GravaClick(); });
          if (*c.aviso) {
            EXPECT_NE(dlg.Q_Item_Recepcao.State(), db::TDataSetState::dsBrowse) << "the row stays in editing";
            e.Cancela();
            dlg.Q_Item_Recepcao.Cancel();
            e.SetModalResult(forms::mrCancel);
          }
        });
    dlg.B_AlteraClick();
    EXPECT_EQ(abertos, 1);
    EXPECT_TRUE(dialogs.VerifyAllShown());
    EXPECT_EQ(destino(2), c.gravado);
    EXPECT_EQ(destino(1), db::Variant(int64_t{30}));
    dlg.Abre(db::Variant(int64_t{1}), db::Variant(int64_t{10}));
    EXPECT_EQ(dlg.Q_Item_Recepcao.RecordCount(), 2);
  }
}

// Saving the window writes back only what it edits: for every reception type, a reception whose
// columns all hold values (those of the documents the window does not show among them) is
// opened, saved and read again, column by column.
TEST_F(Detalhe, SavingKeepsEveryColumnTheWindowDidNotEdit) {
  (*erp)->Execute("INSERT INTO VESKA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO) VALUES (555)");
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.ARMAZEM_EXPORTACAO (ID_ARMAZEM_EXPORTACAO, ID_ENTIDADE, FORMA_INTEGRACAO) "
      "VALUES (1, 500, 'M')");
  (*erp)->Execute(
      "INSERT INTO VESKA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, "
      "CODIGO_FORNECEDOR, CODIGO_CATEGORIA, SITUACAO, DATA_EMISSAO, DATA_ENTRADA) "
      "VALUES (902, 1, 125, '3', 50, 1, 'A', TRUNC(SYSDATE), TRUNC(SYSDATE))");
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, NUMERO_PEDIDO) VALUES (62, 1, 620)");
  int id = 0;
  for (const char* tipo : {"E", "X", "C", "R", "A"}) {
    for (const char* documento : {"P", "R", "N"}) {
      SCOPED_TRACE(std::string(tipo) + " " + documento);
      Recepcao(++id, tipo, 0);
      (*erp)->Execute(
          "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET TIPO_DOCUMENTO = :doc, SERIE = '3', NUMERO_NOTA_ENTRADA = "
          "125, "
          "SEQUENCIAL_NOTA_ENTRADA = 902, NUMERO_ROMANEIO = 555, ANO_ORDEM_COMPRA = 2026, "
          "NUMERO_ORDEM_COMPRA = 17, "
          "SEQUENCIAL_PEDIDO_EXPORTACAO = 61, SEQUENCIAL_PEDIDO_EXPORT_LOCAL = 62, SEQUENCIAL_PEDIDO_VENDA = "
          "63, "
          "ID_ORDEM_VENDA = 40, CODIGO_MOTIVO_DEVOLUCAO_VENDA = 3, CODIGO_ALMOXARIFADO = 8, "
          "ID_DESTINO_RECEPCAO_PRODUTO = 30, SEQUENCIAL_TRANSPORTADORA = 1, PLACA_VEICULO = 'ABC1D23', "
          "ID_PESAGEM = 1, "
          "ID_PECUARISTA = 9, ID_DESTINO_ABATE = 5, CERTIFICADO_SANITARIO = 'CS-9', SEQUENCIAL_NOTA_SAIDA = "
          "71, "
          "ID_CATEGORIA_RECEPCAO_PRODUTO = 4, OBSERVACAO = 'Primeira linha' || CHR(13) || CHR(10) || "
          "'segunda', "
          "HORA_INICIO = SYSDATE - 1, USUARIO_INICIO = 'SUPERVISOR', DATA_DESFAZ_ENCERRAMENTO = SYSDATE - "
          "0.5, "
          "USUARIO_DESFAZ_ENCERRAMENTO = 'SUPERVISOR' WHERE ID_RECEPCAO_PRODUTO = :id",
          {{"doc", documento}, {"id", id}});
      const auto antes = ColunasDaRecepcao(id);
      auto w = Lista();
      w->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo(tipo)->posicao);
      w->AtualizaGrid();
      ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{id})));
      forms::ScopedModalHook<TF_Recepcao_Produto_Detalhe> hook([&](TF_Recepcao_Produto_Detalhe& d) {
        forms::RunGuarded([&] { d.B_GravaClick(); });
        if (d.MainTable->State() != db::TDataSetState::dsBrowse) {
          ADD_FAILURE() << "not saved";
          d.Cancela();
          d.MainTable->Cancel();
          d.SetModalResult(forms::mrCancel);
        }
      });
      w->B_AlteraClick();
      EXPECT_EQ(hook.Count(), 1);
      EXPECT_TRUE(dialogs.VerifyAllShown());
      const auto depois = ColunasDaRecepcao(id);
      for (const auto& [coluna, valor] : antes) EXPECT_EQ(depois.at(coluna), valor) << coluna;
    }
  }
}

// For every reception type the window fits a 1366 x 768 station screen, its weighing edits are
// wide enough for their longest values, and ticking "Paletizar" (the palletizing panel appears)
// moves no control. Renders of both states are left in the build folder.
TEST_F(Detalhe, TheWindowFitsTheStationScreenAndThePalletPanelMovesNothing) {
  // A station with a label printer (palletizing needs one); the storage-return entity's warehouse.
  setenv("ClientName", "ESTACAO01", 1);
  struct Limpa {
    ~Limpa() { unsetenv("ClientName"); }
  } limpa;
  (*erp)->Execute(
      "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA, "
      "PORTA_IMPRESSORA_1) VALUES (1, 'ESTACAO01', 1, 'COM1')");
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.ARMAZEM_EXPORTACAO (ID_ARMAZEM_EXPORTACAO, ID_ENTIDADE, FORMA_INTEGRACAO) "
      "VALUES (1, 500, 'M')");
  int id = 0;
  for (const char* tipo : {"E", "X", "C", "R", "A"}) {
    SCOPED_TRACE(tipo);
    Recepcao(++id, tipo, 0, 0, "B");
    auto w = Lista();
    w->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo(tipo)->posicao);
    w->AtualizaGrid();
    Altera(*w, id, [&](TF_Recepcao_Produto_Detalhe& d) {
      EsperaCaberNaTela(d, {{d.edPeso, "9.999,999"},
                            {d.edtTara, "999,999"},
                            {d.edtNumeroCaixa, "00000000000"},
                            {d.edProduto, "9999999999999"},
                            {d.dbRomaneio, "9999999999"}});
      const std::string base = std::string(KB_BINARY_DIR) + "/tf_recepcao_produto_detalhe_" + tipo;
      EXPECT_TRUE(d.grab().save(QString::fromStdString(base + ".png")));
      std::vector<QWidget*> controles = {d.edProduto,   d.edPeso,       d.edPecas,         d.edtTara,
                                         d.B_Pesagem,   d.lblPeso,      d.GroupBoxPesagem, d.GroupBoxProdutos,
                                         d.cbPaletizar, d.cbImprimeEtq, d.Panel1};
      std::vector<QRect> antes;
      for (QWidget* c : controles) antes.push_back(NaJanela(&d, c));
      ASSERT_FALSE(d.pnlPaletizar->isVisibleTo(&d));
      d.cbPaletizar->click();
      Assenta();
      if (d.pnlPaletizar->isVisibleTo(&d)) {
        for (size_t i = 0; i < controles.size(); ++i)
          EXPECT_EQ(NaJanela(&d, controles[i]), antes[i]) << controles[i]->objectName().toStdString();
        EXPECT_TRUE(d.grab().save(QString::fromStdString(base + "_paletizar.png")));
      }
    });
  }
}

TEST_F(Detalhe, ExportBoxesAreNeverDeletedHere) {
  Recepcao(1, "X", 0);
  Item(1, 1, "00000001", 10.5, 2);
  auto w = Lista();
  w->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("X")->posicao);
  w->AtualizaGrid();
  ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
  TF_Recepcao_Produto_Detalhe_Item dlg(nullptr, w.get());
  dlg.Abre(db::Variant(int64_t{1}), db::Variant(int64_t{10}));
  int mensagens = 0;
  forms::ScopedModalHook<TF_Mensagem_Expedicao> mensagem([&](TF_Mensagem_Expedicao& m) {
    ++mensagens;
    m.SetModalResult(forms::mrOk);
  });
  EXPECT_THROW(dlg.B_ExcluiClick(), forms::EAbort);
  EXPECT_EQ(mensagens, 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"), 1);
}

TEST_F(Detalhe, DecisionOnThePalletOfABox) {
  struct {
    TPalletCaixa pallet;
    DecisaoPallet decisao;
  } casos[] = {
      {{0, "", 0}, DecisaoPallet::Remove},           {{5, "I", 0}, DecisaoPallet::Remove},
      {{5, "C", 0}, DecisaoPallet::PerguntaReabrir}, {{5, "C", 9}, DecisaoPallet::Recusa},
      {{5, "E", 0}, DecisaoPallet::Recusa},
  };
  for (const auto& c : casos) EXPECT_EQ(DecidePallet(c.pallet), c.decisao) << c.pallet.situacao;
}

// -- Traceability prompt ----------------------------------------------------------------------------

TEST_F(Detalhe, TraceabilityPromptValidatesBeforeClosing) {
  const struct {
    const char* sequencia;
    const char* banda;
    bool aceita;
  } casos[] = {
      {"12", "1", true},   {"12", "2", true}, {"12", "3", false},   {"", "1", false},
      {"abc", "1", false}, {"0", "2", false}, {" 7 ", " 2 ", true},
  };
  for (const auto& c : casos)
    EXPECT_EQ(!TF_Recepcao_Produto_Sequencia::Recusa(c.sequencia, c.banda).has_value(), c.aceita)
        << c.sequencia << "/" << c.banda;

  forms::TDateTime dataAbate = 0;
  TF_Recepcao_Produto_Sequencia p(nullptr, dataAbate, [] { return db::Variant(int64_t{1}); });
  p.Edit_Sequencia->setText("12");
  p.Edit_Banda->setText("3");
  QChar enter('\r');
  dialogs.ExpectText("Valor inválido! Informar 1 = 'A' ou 2 = 'B'.", forms::mrOk);
  p.Edit_BandaKeyPress(enter);
  EXPECT_EQ(p.ModalResult(), 0);
  dialogs.ExpectText("Valor inválido! Informar 1 = 'A' ou 2 = 'B'.", forms::mrOk);
  EXPECT_THROW(p.Edit_BandaExit(), forms::EAbort);
  p.Edit_Banda->setText("2");
  enter = QChar('\r');
  p.Edit_BandaKeyPress(enter);
  EXPECT_EQ(p.ModalResult(), forms::mrOk);
  EXPECT_EQ(p.Sequencia(), 12);
  EXPECT_EQ(p.Banda(), 2);
  dialogs.VerifyAllShown();
}

TEST_F(Detalhe, TraceabilityPromptProposesTheEarliestThenTheLastDate) {
  Recepcao(1, "R", 0);
  Recepcao(2, "R", 0);
  (*erp)->Execute(
      "INSERT INTO VESKA_PCP.RECEPCAO_ITEM_RASTREADO (ID_RECEPCAO_ITEM_RASTREADO, ID_RECEPCAO_PRODUTO, "
      "SEQUENCIA, BANDA, DATA_ABATE) VALUES (1, 1, 5, 1, TO_DATE('03/12/2026', 'DD/MM/YYYY'))");
  (*erp)->Execute(
      "INSERT INTO VESKA_PCP.RECEPCAO_ITEM_RASTREADO (ID_RECEPCAO_ITEM_RASTREADO, ID_RECEPCAO_PRODUTO, "
      "SEQUENCIA, BANDA, DATA_ABATE) VALUES (2, 1, 6, 1, TO_DATE('01/12/2026', 'DD/MM/YYYY'))");
  forms::TDateTime dataAbate = 0;
  int recepcao = 2;
  TF_Recepcao_Produto_Sequencia p(nullptr, dataAbate, [&] { return db::Variant(int64_t{recepcao}); });
  // No traced date: the server's date.
  p.FormShow();
  EXPECT_EQ(p.DataAbate(), forms::Date());
  EXPECT_EQ(dataAbate, 0);
  // The earliest date of the reception's map.
  recepcao = 1;
  p.FormShow();
  EXPECT_EQ(p.DataAbate(), forms::EncodeDate(2026, 12, 1));
  // Closing stores the date shown; the next prompt proposes it, also for another reception.
  p.cxDataAbate->setDate(QDate(2026, 12, 2));
  forms::TCloseAction a = forms::caHide;
  p.FormClose(a);
  recepcao = 2;
  p.FormShow();
  EXPECT_EQ(p.DataAbate(), forms::EncodeDate(2026, 12, 2));
}

// -- The window from the list -----------------------------------------------------------------------

TEST_F(Detalhe, WindowOpensFromTheListForEachTypeAndRenders) {
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.ARMAZEM_EXPORTACAO (ID_ARMAZEM_EXPORTACAO, ID_ENTIDADE, FORMA_INTEGRACAO) "
      "VALUES (1, 500, 'A')");
  int id = 1;
  for (const char* tipo : {"E", "X", "C", "R", "A"}) Recepcao(id++, tipo, 0);
  Item(1, 1, "00000001", 10.5, 2);
  Item(2, 1, "00000002", 12.5, 3);
  auto w = Lista();
  id = 1;
  for (const char* tipo : {"E", "X", "C", "R", "A"}) {
    SCOPED_TRACE(tipo);
    w->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo(tipo)->posicao);
    w->AtualizaGrid();
    Altera(*w, id, [&](TF_Recepcao_Produto_Detalhe& d) {
      EXPECT_EQ(d.Caption(), "Detalhe Recepção Produto - " + std::to_string(id));
      EXPECT_EQ(d.MainTable, &w->MainTable);
      if (id == 1) {
        EXPECT_EQ(d.Q_Item_Recepcao_Produto.RecordCount(), 1);
        EXPECT_NEAR(d.Q_Item_Recepcao_Produto.FieldByName("PESO").AsFloat(), 23.0, 1e-9);
        EXPECT_FALSE(d.cxDataRecepcao->isEnabled());  // items exist: the date is fixed
        d.resize(1280, 860);
        ASSERT_TRUE(d.grab().save(QString(KB_BINARY_DIR) + "/tf_recepcao_produto_detalhe.png"));
      }
    });
    ++id;
  }
}

// The item grid reads the reception's own items: one row per product, destination and warehouse
// (a box without weight or pieces counts as a box), the totals of all groups on every row, other
// receptions' boxes left out; reopened, it follows boxes that came and went meanwhile.
TEST_F(Detalhe, ItemGridGroupsTheReceptionsItemsByProductDestinationAndWarehouse) {
  forms::ModalHooks::SetUnhooked(nullptr);  // the window runs its own modal loop
  kbtest::ModalWatch watch;
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, DESCRICAO_FATURAMENTO) "
      "VALUES (11, 1005, 'Alcatra', 'Alcatra exportação')");
  Recepcao(1, "E", 0);
  Recepcao(2, "E", 0);
  auto caixa = [&](int id, int recepcao, int produto, const char* destino, const char* almoxarifado,
                   const char* peso, const char* pecas) {
    (*erp)->Execute(
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "SEQUENCIAL_PRODUTO, NUMERO_CAIXA, PESO, QUANTIDADE, ID_DESTINO_RECEPCAO_PRODUTO, "
        "CODIGO_ALMOXARIFADO) "
        "VALUES (" +
        std::to_string(id) + ", " + std::to_string(recepcao) + ", " + std::to_string(produto) + ", '0000000" +
        std::to_string(id) + "', " + peso + ", " + pecas + ", " + destino + ", " + almoxarifado + ")");
  };
  caixa(1, 1, 10, "30", "7", "10.5", "2");
  caixa(2, 1, 10, "30", "7", "12.25", "3");
  caixa(3, 1, 10, "31", "7", "4", "1");
  caixa(4, 1, 10, "30", "8", "6", "NULL");
  caixa(5, 1, 11, "NULL", "NULL", "NULL", "NULL");
  caixa(6, 2, 10, "30", "7", "99", "9");
  // Each group as "product|destination|warehouse|weight|weight per piece|pieces|boxes", and the
  // totals as "weight|pieces|boxes" (the same on every row).
  auto grade = [](db::TQuery& q, std::string& totais) {
    auto texto = [&](const char* campo, const char* formato) {
      const db::Variant v = q.FieldByName(campo).Value();
      if (v.IsNull()) return std::string("-");
      char b[32];
      std::snprintf(b, sizeof b, formato, v.AsFloat());
      return std::string(b);
    };
    std::vector<std::string> linhas;
    std::set<std::string> todos;
    for (q.First(); !q.Eof(); q.Next()) {
      linhas.push_back(q.FieldByName("CODIGO_DESCRICAO_PRODUTO").AsString() + "|" +
                       texto("CODIGO_DESTINO", "%.0f") + "|" + texto("CODIGO_ALMOXARIFADO", "%.0f") + "|" +
                       texto("PESO", "%.3f") + "|" + texto("PESO_ITEM", "%.3f") + "|" +
                       texto("QUANTIDADE_PC", "%.0f") + "|" + texto("QUANTIDADE_CAIXA", "%.0f"));
      todos.insert(texto("PESO_TOTAL", "%.3f") + "|" + texto("QUANTIDADE_PC_TOTAL", "%.0f") + "|" +
                   texto("QUANTIDADE_CAIXA_TOTAL", "%.0f"));
    }
    totais = todos.size() == 1 ? *todos.begin() : testing::PrintToString(todos);
    // Groups of one product come in no fixed order.
    std::sort(linhas.begin(), linhas.end());
    return linhas;
  };
  auto lista = Lista();
  lista->show();
  ASSERT_TRUE(kbtest::Activate(*lista));
  ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
  kbtest::NextModal<TF_Recepcao_Produto_Detalhe> detalhe([&](TF_Recepcao_Produto_Detalhe& d) {
    std::string totais;
    EXPECT_EQ(grade(d.Q_Item_Recepcao_Produto, totais),
              (std::vector<std::string>{
                  "1005 - Alcatra exportação|-|-|0.000|0.000|0|1", "1010 - Picanha|3|7|22.750|4.550|5|2",
                  "1010 - Picanha|3|8|6.000|6.000|0|1", "1010 - Picanha|4|7|4.000|4.000|1|1"}));
    EXPECT_EQ(totais, "32.750|6|5");
    // Another station's box joins a group; a reversed box empties one.
    caixa(7, 1, 10, "30", "7", "1.25", "1");
    (*erp)->Execute("DELETE FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_ITEM_RECEPCAO_PRODUTO = 3");
    d.AtualizaItensRecepcao();
    EXPECT_EQ(grade(d.Q_Item_Recepcao_Produto, totais),
              (std::vector<std::string>{"1005 - Alcatra exportação|-|-|0.000|0.000|0|1",
                                        "1010 - Picanha|3|7|24.000|4.000|6|3",
                                        "1010 - Picanha|3|8|6.000|6.000|0|1"}));
    EXPECT_EQ(totais, "30.000|6|5");
    d.Cancela();
    d.MainTable->Cancel();
    d.SetModalResult(forms::mrCancel);
  });
  kbtest::Click(*lista, "B_Altera");
  EXPECT_TRUE(detalhe.Acted());
  lista->close();
}

TEST_F(Detalhe, CancelToTheSaveQuestionKeepsTheWindowAsItWas) {
  Recepcao(1, "E", 0);
  auto w = Lista();
  ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
  forms::ScopedModalHook<TF_Recepcao_Produto_Detalhe> hook([&](TF_Recepcao_Produto_Detalhe& d) {
    w->MainTable.FieldByName("OBSERVACAO").SetAsString("pendente");
    dialogs.Expect(forms::mtConfirmation, "Dados alterados. Deseja gravar o registro?", forms::mrCancel);
    forms::TCloseAction a = forms::caHide;
    d.FormClose(a);
    EXPECT_EQ(a, forms::caNone);
    // The list was not reloaded: the change is still there to save.
    EXPECT_EQ(w->MainTable.FieldByName("OBSERVACAO").AsString(), "pendente");
    EXPECT_TRUE(d.ativo);
    d.Cancela();
    d.MainTable->Cancel();
    d.SetModalResult(forms::mrCancel);
  });
  w->B_AlteraClick();
  EXPECT_EQ(hook.Count(), 1);
  dialogs.VerifyAllShown();
}

}  // namespace

namespace {

// The stand-in's insert trigger on the received items: a box's production row is linked to the
// new item, or created when the box has none.
TEST_F(Detalhe, ItemInsertLinksOrCreatesTheBoxRow) {
  Recepcao(1, "E", 0);
  (*erp)->Execute(
      "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA) VALUES (800, '00000042')");
  Item(1, 1, "00000042", 10.0, 1);
  Item(2, 1, "00000043", 11.0, 1);
  EXPECT_EQ(Scalar("SELECT ID_ITEM_RECEPCAO_PRODUTO FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 800")
                .AsInteger(),
            1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = '00000043' "
                  "AND ID_ITEM_RECEPCAO_PRODUTO = 2"),
            1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA"), 2);
}

}  // namespace

namespace {

// The station's printer port is selected when the combo offers it; another text is reported.
TEST_F(Detalhe, StationPrinterPortIsSelectedOrReported) {
  Recepcao(1, "E", 0);
  setenv("ClientName", "ESTACAO01", 1);
  (*erp)->Execute(
      "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA, "
      "PORTA_IMPRESSORA_1, PERMITE_ENDERECAR_CAMARA) VALUES (1, 'ESTACAO01', 1, 'lpt2', 1)");
  auto w = Lista();
  Altera(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    EXPECT_EQ(d.cbPortaImpressora->currentText().toStdString(), "LPT2");
    EXPECT_EQ(d.permite_enderecar_camara, 1);
  });
  EXPECT_EQ(forms::TIniFile(TF_Recepcao_Produto_Detalhe::ArquivoPortaImpressora())
                .ReadString("F_Recepcao_Produto_Detalhe", "PORTIMPRESSORA", ""),
            "LPT2");
  (*erp)->Execute("UPDATE VESKA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = 'USB1'");
  dialogs.ExpectText(
      "Atenção! A porta de impressão \"USB1\" configurada para a estação não é uma das portas "
      "disponíveis. Selecione a porta de impressão.",
      forms::mrOk);
  Altera(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) { EXPECT_EQ(d.cbPortaImpressora->currentIndex(), -1); });
  dialogs.VerifyAllShown();
  unsetenv("ClientName");
}

// Employee switches are the database user's own row: a name pattern matches nobody.
TEST_F(Detalhe, EmployeeSwitchesMatchTheUserExactly) {
  Recepcao(1, "E", 0);
  Item(1, 1, "00000001", 10.5, 2);
  auto w = Lista();
  ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
  for (const char* nome : {"OPERADOR", "OPERADOR%"}) {
    (*erp)->Execute("UPDATE VESKA_RH.FUNCIONARIO SET USERNAME = :n WHERE CODIGO_FUNCIONARIO = 1",
                    {{"n", nome}});
    TF_Recepcao_Produto_Detalhe_Item dlg(nullptr, w.get());
    dlg.Abre(db::Variant(int64_t{1}), db::Variant(int64_t{10}));
    dlg.FormShow();
    EXPECT_EQ(dlg.B_Exclui->isEnabled(), std::string(nome) == "OPERADOR") << nome;
  }
}

// The agent column of the order lookups shows the agent's name.
TEST_F(Detalhe, OrderLookupShowsTheAgentsName) {
  Recepcao(1, "X", 0);
  (*erp)->Execute("INSERT INTO VESKA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA_SAIDA) VALUES (600, SYSDATE)");
  (*erp)->Execute(
      "INSERT INTO VESKA_FIN.REPRESENTANTE (CODIGO_REPRESENTANTE, RAZAO_SOCIAL) VALUES (9, 'Agente Sul')");
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, ID_ENTIDADE, NUMERO_PEDIDO, "
      "SEQUENCIAL_ROMANEIO, ID_REPRESENTANTE, DATA_PEDIDO) VALUES (70, 1, 500, 7001, 600, 9, SYSDATE)");
  auto w = Lista();
  w->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("X")->posicao);
  w->AtualizaGrid();
  Altera(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    forms::ScopedModalHook<TF_PesquisaGlobal5> hook([&](TF_PesquisaGlobal5& p) {
      ASSERT_FALSE(p.Query.IsEmpty());
      EXPECT_EQ(p.Query.FieldByName("Razão Social Agente").AsString(), "Agente Sul");
      EXPECT_EQ(p.Query.FieldByName("Razão Social Cliente").AsString(), "Fornecedor Ativo");
      p.B_OKClick();
    });
    d.btnPedLocalClick();
    EXPECT_EQ(hook.Count(), 1);
    EXPECT_EQ(w->MainTable.FieldByName("SEQUENCIAL_PEDIDO_EXPORT_LOCAL").AsInteger(), 70);
    EXPECT_EQ(w->MainTable.FieldByName("Número Pedido").AsInteger(), 7001);
  });
}

}  // namespace

// The category's exit sends the focus to the tare. A weight-range category (the product then
// comes from the weight) empties and locks the product edit and its lookup button; another
// category opens them again. Tab out of the category, again and again, on the window's own loop.
TEST_F(Detalhe, AWeightRangeCategoryLocksTheProductAndTabGoesToTheTare) {
  forms::ModalHooks::SetUnhooked(nullptr);  // the window runs its own modal loop
  kbtest::ModalWatch watch;
  static const char* const script[] = {
      "INSERT INTO VESKA_VEN.CATEGORIA_RECEPCAO_PRODUTO (ID_CATEGORIA_RECEPCAO_PRODUTO, CODIGO_CATEGORIA, "
      "DESCRICAO, CLASSIFICAR_POR_FAIXA_PESO) VALUES (3, 7, 'Por faixa', 1)",
      "INSERT INTO VESKA_VEN.CATEGORIA_RECEPCAO_PRODUTO (ID_CATEGORIA_RECEPCAO_PRODUTO, CODIGO_CATEGORIA, "
      "DESCRICAO, CLASSIFICAR_POR_FAIXA_PESO) VALUES (4, 8, 'Comum', 0)",
  };
  for (const char* sql : script) (*erp)->Execute(sql);
  Recepcao(1, "E", 0, 0, "B");  // weighed on the scale: the tare edit is there
  auto lista = Lista();
  lista->show();
  ASSERT_TRUE(kbtest::Activate(*lista));
  ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
  struct Caso {
    const char* categoria;
    bool produtoLivre;
    const char* descricao;
  } const casos[] = {
      {"7", false, "Por faixa"},
      {"7", false, "Por faixa"},
      {"8", true, "Comum"},
      {"7", false, "Por faixa"},
      {"", true, ""},
  };
  kbtest::NextModal<TF_Recepcao_Produto_Detalhe> detalhe([&](TF_Recepcao_Produto_Detalhe& d) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string("categoria ") + c.categoria);
      if (d.edProduto->isEnabled()) {
        d.edProduto->setText("1010");
        d.L_Produto->setText("Picanha");
      }
      d.SetActiveControl(d.DBEditCategoria);
      d.DBEditCategoria->selectAll();
      QTest::keyClick(d.DBEditCategoria, Qt::Key_Delete);
      QTest::keyClicks(d.DBEditCategoria, c.categoria);
      QTest::keyClick(d.DBEditCategoria, Qt::Key_Tab);
      ASSERT_TRUE(forms::CanFocus(d.edtTara));
      EXPECT_EQ(d.ActiveControl(), d.edtTara);
      EXPECT_EQ(QApplication::focusWidget(), d.edtTara);
      EXPECT_EQ(lista->MainTable.FieldByName("DESCRICAO_CATEGORIA").AsString(), c.descricao);
      EXPECT_EQ(d.edProduto->isEnabled(), c.produtoLivre);
      EXPECT_EQ(d.B_Produto->isEnabled(), c.produtoLivre);
      if (!c.produtoLivre) {
        EXPECT_EQ(d.edProduto->text(), "");
        EXPECT_EQ(d.L_Produto->text(), "");
        EXPECT_EQ(d.peso_minimo, 0);
      }
    }
    d.Cancela();
    d.MainTable->Cancel();
    d.SetModalResult(forms::mrCancel);
  });
  kbtest::Click(*lista, "B_Altera");
  EXPECT_TRUE(detalhe.Acted());
  lista->close();
}
