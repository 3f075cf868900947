// The detail window's supplier labels (layouts, repeated labels, material mapping, the manual
// entry dialog), pallet barcodes, the export reception, the storage-return import and the RFID
// link against the antenna simulator.
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <cstdlib>
#include <istream>
#include <regex>
#include <sstream>

#include "AntennaSim.h"
#include "ReceptionFixture.h"
#include "base/U_MensagemPadrao.h"
#include "erp/Packages.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"
#include "forms/Sound.h"
#include "forms/core/Folders.h"
#include "peripherals/U_GeraEtiquetaProducao.h"
#include "reception/U_ArquivoRetornoArmazenagem.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"
#include "reception/U_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor.h"
#include "support/RealModal.h"
#include "support/TestPaths.h"

namespace {

using Dialogo = TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor;

class Fornecedor : public ReceptionFixture {
 public:
  void SetUp() override {
    ReceptionFixture::SetUp();
    forms::SetWorkingFolder(folder.path().toStdString() + "/");
    ServicosRecepcao().Detalhe = DetalheRecepcaoPadrao;
    static const char* const script[] = {
        "INSERT INTO VESKA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO) VALUES (2020, 'PICANHA BOVINA RESF')",
        "INSERT INTO VESKA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO) VALUES (2021, 'FRALDINHA BOVINA RESF')",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL, "
        "DIAS_VALIDADE, "
        "PESO_BRUTO) VALUES (10, '1010', 'Picanha', 2020, 90, 22.4)",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL, "
        "DIAS_VALIDADE, "
        "PESO_BRUTO) VALUES (11, '1011', 'Fraldinha', 2021, 60, 18)",
        "INSERT INTO VESKA_VEN.DESTINO_RECEPCAO_PRODUTO (ID_DESTINO_RECEPCAO_PRODUTO, CODIGO_DESTINO, "
        "DESCRICAO, ATIVO) "
        "VALUES (30, 3, 'Estoque', 1)",
        "INSERT INTO VESKA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) VALUES (8, 1, "
        "'Secos')",
        "INSERT INTO VESKA_MAT.CATEGORIA_NOTA_ENTRADA (CODIGO_CATEGORIA, DESCRICAO, POSSUI_RECEPCAO_FISICA) "
        "VALUES (1, 'Física', 1)",
        "INSERT INTO VESKA_MAT.NOTA_ENTRADA_PARAMETROS (CODIGO_EMPRESA, RECEPCAO_FISICA) VALUES (1, 'O')",
        "INSERT INTO VESKA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, ID_ENTIDADE, SIF) VALUES (50, 500, 77)",
        "INSERT INTO VESKA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, "
        "CODIGO_FORNECEDOR, CODIGO_CATEGORIA, SITUACAO, DATA_EMISSAO, DATA_ENTRADA) VALUES (901, 1, 124, "
        "'2', 50, 1, "
        "'A', SYSDATE, TRUNC(SYSDATE))",
        "INSERT INTO VESKA_MAT.ITEM_ENTRADA (ID_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
        "CODIGO_ALMOXARIFADO) VALUES (2, 901, 1010, 8)",
        // The supplier's own codes of the two materials.
        "INSERT INTO VESKA_MAT.MATERIAL_FORNECEDOR (CODIGO_MATERIAL, CODIGO_FORNECEDOR, "
        "CODIGO_MATERIAL_FORNECEDOR) "
        "VALUES (2020, 50, 778899)",
        "INSERT INTO VESKA_MAT.MATERIAL_FORNECEDOR (CODIGO_MATERIAL, CODIGO_FORNECEDOR, "
        "CODIGO_MATERIAL_FORNECEDOR) "
        "VALUES (2021, 50, 778900)",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
    // Layouts of supplier 50, one per label length.
    // 32: everything from the code; gross weight and tare computed.
    Layout(1, 32, 0,
           {{"CODIGO_PRODUTO", 1, 6, "C", "", "", 0},
            {"DATA_PRODUCAO", 7, 6, "C", "", "YYMMDD", 0},
            {"DATA_VALIDADE", 13, 6, "C", "", "DDMMYY", 0},
            {"PESO_LIQUIDO", 19, 6, "C", "", "3", 0},
            {"PESO_BRUTO", 1, 1, "C", "", "", 1},
            {"QUANTIDADE", 25, 2, "C", "", "", 0},
            {"TARA_TOTAL", 1, 1, "C", "", "", 1}});
    // 28: net weight to be confirmed, validity from the shelf life, quantity fixed at 0.
    Layout(2, 28, 1,
           {{"CODIGO_PRODUTO", 3, 6, "C", "", "", 0},
            {"DATA_PRODUCAO", 9, 8, "C", "", "DDMMYYYY", 0},
            {"DATA_VALIDADE", 1, 1, "C", "", "", 1},
            {"PESO_LIQUIDO", 17, 7, "M", "", "2", 0},
            {"PESO_BRUTO", 24, 5, "C", "", "2", 0},
            {"QUANTIDADE", 1, 1, "D", "0", "", 0},
            {"TARA_TOTAL", 1, 1, "D", "0,35", "", 0}});
    // 20: the product is fixed, the dates are not in the label.
    Layout(3, 20, 0,
           {{"CODIGO_PRODUTO", 1, 1, "D", "778900", "", 0},
            {"PESO_LIQUIDO", 1, 6, "C", "", "3", 0},
            {"PESO_BRUTO", 7, 6, "C", "", "3", 0},
            {"QUANTIDADE", 13, 3, "C", "", "", 0},
            {"TARA_TOTAL", 16, 5, "C", "", "3", 0}});
  }
  void TearDown() override {
    TOpenDialog::Hook() = nullptr;
    ReceptionFixture::TearDown();
    forms::SetWorkingFolder("");
  }

  struct Campo {
    const char* campo;
    int posicao, tamanho;
    const char* tipo;
    const char* casoNulo;
    const char* formato;
    int calcula;
  };
  void Layout(int id, int tamanho, int repetida, const std::vector<Campo>& campos) {
    (*erp)->Execute(
        "INSERT INTO VESKA_MAT.CODBAR_FORNECEDOR (ID_CODBAR_FORNECEDOR, CODIGO_FORNECEDOR, TAMANHO_CODBAR, "
        "PERMITE_LEITURA_ETQ_REPETIDA) VALUES (:id, 50, :t, :r)",
        {{"id", id}, {"t", tamanho}, {"r", repetida}});
    for (const Campo& c : campos)
      (*erp)->Execute(
          "INSERT INTO VESKA_MAT.CODBAR_FORNECEDOR_CAMPO (ID_CODBAR_FORNECEDOR_CAMPO, ID_CODBAR_FORNECEDOR, "
          "CAMPO, POSICAO, TAMANHO, TIPO, CASO_NULO, FORMATO, CALCULA_CAMPO) VALUES ((SELECT NVL(MAX("
          "ID_CODBAR_FORNECEDOR_CAMPO), 0) + 1 FROM VESKA_MAT.CODBAR_FORNECEDOR_CAMPO), :id, :c, :p, :t, "
          ":tipo, :n, :f, :k)",
          {{"id", id},
           {"c", c.campo},
           {"p", c.posicao},
           {"t", c.tamanho},
           {"tipo", c.tipo},
           {"n", *c.casoNulo ? db::Variant(c.casoNulo) : db::Variant()},
           {"f", *c.formato ? db::Variant(c.formato) : db::Variant()},
           {"k", c.calcula}});
  }

  // A reception of the supplier on invoice 124/2, warehouse 8, destination 3.
  void RecepcaoFornecedor(int id, const char* tipo = "E", const char* forma = "L") {
    Recepcao(id, tipo, 0, 0, forma);
    (*erp)->Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET NUMERO_NOTA_ENTRADA = 124, SERIE = '2', "
        "CODIGO_ALMOXARIFADO = 8, ID_DESTINO_RECEPCAO_PRODUTO = 30, TIPO_DOCUMENTO = 'N' WHERE "
        "ID_RECEPCAO_PRODUTO = :id",
        {{"id", id}});
  }

  // Reception 1 palletized at the window: product 10 with the pallet capacity given (SQL, NULL
  // for none) and the pallet label's layout.
  void RecepcaoPaletizada(const char* capacidade) {
    (*erp)->Execute(std::string("UPDATE VESKA_VEN.PRODUTO SET QUANTIDADE_CAIXA_PALLET = ") + capacidade +
                    " WHERE SEQUENCIAL_PRODUTO = 10");
    (*erp)->Execute(
        "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO) VALUES (5, 'Pallet', 1)");
    (*erp)->Execute(
        "INSERT INTO VESKA_PCP.PARAMETROS (CODIGO_EMPRESA, LAYOUT_PALLET_HOMOGENEO) VALUES (1, 5)");
    RecepcaoFornecedor(1);
  }

  // Opens the reception for change from the list and runs `fn` on the window while it is up.
  void Abre(TF_Recepcao_Produto& lista, int id, const std::function<void(TF_Recepcao_Produto_Detalhe&)>& fn) {
    ASSERT_TRUE(lista.MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{id})));
    forms::ScopedModalHook<TF_Recepcao_Produto_Detalhe> hook([&](TF_Recepcao_Produto_Detalhe& d) {
      // The header edits the invoice check reads.
      d.DBEdit1->setText("50");
      d.DBEdit4->setText("2");
      fn(d);
      d.Cancela();
      d.MainTable->Cancel();
      d.SetModalResult(forms::mrCancel);
    });
    lista.B_AlteraClick();
    EXPECT_EQ(hook.Count(), 1);
  }
  // The header fields the invoice check reads, as the operator types them.
  static void DigitaCabecalho(TF_Recepcao_Produto_Detalhe& d) {
    for (auto [campo, texto] : {std::pair{d.DBEdit1, "50"}, std::pair{d.DBEdit4, "2"}}) {
      QTest::mouseClick(campo, Qt::LeftButton);
      campo->selectAll();
      QTest::keyClicks(campo, texto);
      QTest::keyClick(campo, Qt::Key_Tab);
    }
  }
  // The messages of the floor message window, answered with OK.
  std::vector<std::string> mensagens;
  forms::ScopedModalHook<TF_MensagemPadrao> mensagem{[this](TF_MensagemPadrao& w) {
    mensagens.push_back(w.lblMsg->text().toStdString());
    w.SetModalResult(forms::mrOk);
  }};
};

// -- Dates of the labels ----------------------------------------------------------------------------

TEST(FornecedorData, FormatLettersPlaceEachCharacter) {
  struct Caso {
    const char *valor, *formato, *esperado;
  } casos[] = {
      {"261201", "YYMMDD", "01/12/26"},
      {"01122026", "DDMMYYYY", "01/12/2026"},
      {"120126", "MMDDYY", "01/12/26"},
      {"2026-12-01", "YYYYXMMXDD", "01/12/2026--"},  // any other letter goes to the year
      {"0112", "DDMMYY", "01/12/"},                  // a short slice leaves the year empty
      {"", "DDMMYY", "//"},
  };
  for (const Caso& c : casos) {
    std::string r;
    TF_Recepcao_Produto_Detalhe::MontaDataFornecedor(c.valor, c.formato, r);
    EXPECT_EQ(r, c.esperado) << c.valor << " " << c.formato;
  }
}

// -- Supplier layouts ----------------------------------------------------------------------------------

struct CasoLayout {
  const char* nome;
  const char* codigo;
  // Fields the dialog offers (product, production, validity, net, gross, quantity, tare); none: no dialog.
  std::optional<std::array<bool, 7>> manual;
  int sequencial;
  const char *producao, *validade;
  double liquido, bruto, quantidade, tara;
};

TEST_F(Fornecedor, LayoutsCutTheFieldsAndTheDialogOffersWhatTheyCannotGive) {
  const CasoLayout casos[] = {
      // Everything from the code: 778899 = material 2020 = product 10; gross from the product,
      // tare = gross - net.
      {"complete", "77889926120101032702150002ABC123", std::nullopt, 10, "01/12/2026", "01/03/2027", 21.5,
       22.4, 2, 0.9},
      // Net weight "M": taken from the code but confirmed; validity = production + 90 days;
      // quantity fixed 0 becomes 1 and is offered; tare fixed "0,35".
      {"confirm net", "LT77889901122026000198502120",
       std::array<bool, 7>{false, false, false, true, false, true, false}, 10, "01/12/2026", "01/03/2027",
       19.85, 21.2, 1, 0.35},
      // Product fixed by the layout (778900 = product 11); no dates in the layout: offered.
      {"fixed product", "01830002010000400380",
       std::array<bool, 7>{false, true, true, false, false, false, false}, 11, "02/12/2026", "", 18.3, 20.1,
       4, 0.38},
      // A length without a layout: everything offered, nothing from the code.
      {"no layout", "ABCDEFGHIJKL", std::array<bool, 7>{true, true, true, true, true, true, true}, 10,
       "03/12/2026", "04/12/2026", 10, 11, 1, 1},
  };
  // Product 11 is on the invoice too.
  (*erp)->Execute(
      "INSERT INTO VESKA_MAT.ITEM_ENTRADA (ID_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
      "CODIGO_ALMOXARIFADO) VALUES (3, 901, 1011, 8)");
  RecepcaoFornecedor(1);
  auto w = Lista();
  Abre(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    for (const CasoLayout& c : casos) {
      SCOPED_TRACE(c.nome);
      const int antes = Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO");
      std::optional<std::array<bool, 7>> oferecidos;
      forms::ScopedModalHook<Dialogo> dialogo([&](Dialogo& f) {
        oferecidos = std::array<bool, 7>{f.edtProduto->isEnabled(),      f.edtDataProducao->isEnabled(),
                                         f.edtDataValidade->isEnabled(), f.edtPesoLiquido->isEnabled(),
                                         f.edtPesoBruto->isEnabled(),    f.edtQuantidade->isEnabled(),
                                         f.edtTaraTotal->isEnabled()};
        // What the layout gave is shown; the operator completes what is missing.
        if (f.edtProduto->text().isEmpty()) f.edtProduto->setText("1010");
        if (Dialogo::Data(f.edtDataProducao) == 0)
          Dialogo::SetData(f.edtDataProducao, forms::StrToDate(c.producao));
        if (*c.validade && Dialogo::Data(f.edtDataValidade) == 0)
          Dialogo::SetData(f.edtDataValidade, forms::StrToDate(c.validade));
        for (auto [e, v] : {std::pair{f.edtPesoLiquido, c.liquido}, std::pair{f.edtPesoBruto, c.bruto},
                            std::pair{f.edtQuantidade, c.quantidade}, std::pair{f.edtTaraTotal, c.tara}})
          if (e->Value() == 0) e->SetValue(v);
        f.B_Ok->click();
      });
      d.DadosEntrada = c.codigo;
      EXPECT_TRUE(d.ProcessaEtiquetaFornecedor());
      EXPECT_EQ(oferecidos, c.manual);
      ASSERT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"), antes + 1);
      auto st = (*erp)->Prepare(
          "SELECT SEQUENCIAL_PRODUTO, TO_CHAR(DATA_PRODUCAO, 'DD/MM/YYYY'), TO_CHAR(DATA_VALIDADE, "
          "'DD/MM/YYYY'), "
          "PESO, QUANTIDADE, TARA_TOTAL, ETIQUETA_FORNECEDOR, NUMERO_CAIXA, CODIGO_ALMOXARIFADO, "
          "ID_DESTINO_RECEPCAO_PRODUTO, FORMA_ENTRADA, NUMERO_NOTA_ENTRADA, USUARIO FROM "
          "VESKA_VEN.ITEM_RECEPCAO_PRODUTO ORDER BY ID_ITEM_RECEPCAO_PRODUTO DESC");
      ASSERT_TRUE(st->Step());
      EXPECT_EQ(st->Column(0).AsInteger(), c.sequencial);
      EXPECT_EQ(st->Column(1).AsString(), c.producao);
      EXPECT_EQ(st->Column(2).IsNull() ? std::string() : st->Column(2).AsString(), c.validade);
      EXPECT_NEAR(st->Column(3).AsFloat(), c.liquido, 1e-9);
      EXPECT_EQ(st->Column(4).AsFloat(), c.quantidade);
      EXPECT_NEAR(st->Column(5).AsFloat(), c.tara, 1e-9);
      EXPECT_EQ(st->Column(6).AsString(), forms::Trim(d.DadosEntrada));
      // The bare box number (no leading zeros) followed by the factory code.
      EXPECT_TRUE(std::regex_match(st->Column(7).AsString(), std::regex("(0|[1-9][0-9]*)" + CodigoFabrica)))
          << st->Column(7).AsString();
      EXPECT_EQ(st->Column(8).AsInteger(), 8);
      EXPECT_EQ(st->Column(9).AsInteger(), 30);
      EXPECT_EQ(st->Column(10).AsString(), "L");
      EXPECT_EQ(st->Column(11).AsInteger(), 124);
      EXPECT_EQ(st->Column(12).AsString(), "OPERADOR");
    }
  });
  EXPECT_TRUE(mensagens.empty()) << mensagens.front();
  dialogs.VerifyAllShown();
}

TEST_F(Fornecedor, RepeatedLabelIsRefusedNamingItsReceptionUnlessTheLayoutAllowsIt) {
  RecepcaoFornecedor(1);
  RecepcaoFornecedor(2);
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
      "ETIQUETA_FORNECEDOR) VALUES (70, 1, '77889926120101032702150002ABC1')");
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
      "ETIQUETA_FORNECEDOR) VALUES (71, 1, 'LT77889901122026000198502120')");
  auto w = Lista();
  Abre(*w, 2, [&](TF_Recepcao_Produto_Detalhe& d) {
    // Layout 1 (32 characters) refuses a label already stored.
    d.DadosEntrada = "77889926120101032702150002ABC1  ";
    EXPECT_FALSE(d.ProcessaEtiquetaFornecedor());
    // Layout 2 (28) allows it: the dialog asks for the net weight it must confirm.
    forms::ScopedModalHook<Dialogo> dialogo([&](Dialogo& f) { f.B_Ok->click(); });
    d.DadosEntrada = "LT77889901122026000198502120";
    EXPECT_TRUE(d.ProcessaEtiquetaFornecedor());
    EXPECT_EQ(dialogo.Count(), 1);
  });
  ASSERT_EQ(mensagens.size(), 1u);
  EXPECT_EQ(mensagens[0], "Etiqueta informada já foi lida na Recepção: 1!");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 2"), 1);
}

// A supplier label typed into the detail window's barcode field, in the window's real modal loop:
// the dialog that asks for the net weight to confirm runs its own real loop; its cancel button and
// Escape write nothing, its OK (by F9) writes the box.
TEST_F(Fornecedor, SupplierLabelDialogClosesByItsButtonsAndEscapeAndItsOkWritesTheBox) {
  (*erp)->Execute(
      "UPDATE VESKA_VEN.PARAMETROS SET UTILIZA_LEITURA_ETQ_FORNECEDOR = 1 WHERE CODIGO_EMPRESA = 1");
  RecepcaoFornecedor(1);
  auto w = Lista();
  ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
  const struct {
    const char* nome;
    std::function<void(Dialogo&)> fecha;
    int caixas;
  } casos[] = {
      {"Cancelar", [](Dialogo& f) { kbtest::Click(f.B_Sair); }, 0},
      {"Escape", [](Dialogo& f) { kbtest::Key(f, Qt::Key_Escape); }, 0},
      {"F9", [](Dialogo& f) { kbtest::Key(f, Qt::Key_F9); }, 1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    NoDetalheReal<TF_Recepcao_Produto_Detalhe>(*w, [&](TF_Recepcao_Produto_Detalhe& d) {
      DigitaCabecalho(d);
      kbtest::NextModal<Dialogo> dialogo([&](Dialogo& f) {
        EXPECT_TRUE(f.edtPesoLiquido->isEnabled());
        EXPECT_DOUBLE_EQ(f.edtPesoLiquido->Value(), 19.85);
        c.fecha(f);
      });
      QTest::mouseClick(d.edtCodBar, Qt::LeftButton);
      QTest::keyClicks(d.edtCodBar, "LT77889901122026000198502120");
      QTest::keyClick(d.edtCodBar, Qt::Key_Tab);
      EXPECT_TRUE(dialogo.Acted());
      EXPECT_TRUE(d.isVisible());
      EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"), c.caixas);
    });
  }
  EXPECT_TRUE(mensagens.empty()) << testing::PrintToString(mensagens);
}

// The dates a supplier's label does not give, typed by the operator into the dialog's cleared
// editors (F3 and F4 take him to them) in its real modal loop: the digits fill each date, and its
// OK (F9) writes the box with them; again for the next label, with other dates.
TEST_F(Fornecedor, SupplierLabelDialogTakesTheDatesTypedIntoItsClearedEditors) {
  (*erp)->Execute(
      "UPDATE VESKA_VEN.PARAMETROS SET UTILIZA_LEITURA_ETQ_FORNECEDOR = 1 WHERE CODIGO_EMPRESA = 1");
  // The label's product (11) is on the invoice.
  (*erp)->Execute(
      "INSERT INTO VESKA_MAT.ITEM_ENTRADA (ID_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
      "CODIGO_ALMOXARIFADO) VALUES (3, 901, 1011, 8)");
  RecepcaoFornecedor(1);
  auto w = Lista();
  ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
  const struct {
    const char *etiqueta, *producao, *validade;
  } casos[] = {{"01830002010000400380", "02/12/2026", "04/12/2026"},
               {"01830002010000400390", "28/11/2026", "15/01/2027"}};
  NoDetalheReal<TF_Recepcao_Produto_Detalhe>(*w, [&](TF_Recepcao_Produto_Detalhe& d) {
    DigitaCabecalho(d);
    for (const auto& c : casos) {
      SCOPED_TRACE(c.etiqueta);
      std::string vistas;
      kbtest::NextModal<Dialogo> dialogo([&](Dialogo& f) {
        for (auto [tecla, data] : {std::pair{Qt::Key_F3, c.producao}, std::pair{Qt::Key_F4, c.validade}}) {
          kbtest::Key(f, tecla);
          QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(data).remove('/'));
        }
        vistas = f.edtDataProducao->text().toStdString() + " " + f.edtDataValidade->text().toStdString();
        kbtest::Key(f, Qt::Key_F9);
      });
      QTest::mouseClick(d.edtCodBar, Qt::LeftButton);
      QTest::keyClicks(d.edtCodBar, c.etiqueta);
      QTest::keyClick(d.edtCodBar, Qt::Key_Tab);
      ASSERT_TRUE(dialogo.Acted());
      EXPECT_EQ(vistas, std::string(c.producao) + " " + c.validade);
      auto st = (*erp)->Prepare(
          "SELECT TO_CHAR(DATA_PRODUCAO, 'DD/MM/YYYY'), TO_CHAR(DATA_VALIDADE, 'DD/MM/YYYY') FROM "
          "VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ETIQUETA_FORNECEDOR = '" +
          std::string(c.etiqueta) + "'");
      ASSERT_TRUE(st->Step());
      EXPECT_EQ(st->Column(0).AsString(), c.producao);
      EXPECT_EQ(st->Column(1).AsString(), c.validade);
    }
  });
  EXPECT_TRUE(mensagens.empty()) << testing::PrintToString(mensagens);
}

TEST_F(Fornecedor, MaterialCodeMapsToTheProductOfTheReceptionsSupplierOnly) {
  // Another supplier gives the same material code to another material.
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, RAZAO_SOCIAL, ATIVA) "
      "VALUES (504, 54, 'Outro Fornecedor', 1)");
  (*erp)->Execute("INSERT INTO VESKA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, ID_ENTIDADE) VALUES (54, 504)");
  (*erp)->Execute(
      "INSERT INTO VESKA_MAT.MATERIAL_FORNECEDOR (CODIGO_MATERIAL, CODIGO_FORNECEDOR, "
      "CODIGO_MATERIAL_FORNECEDOR) VALUES (2021, 54, 778899)");
  RecepcaoFornecedor(1);
  auto w = Lista();
  Abre(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    d.LeituraFornecedor.qryLocalizaMaterialFornecedor.Close();
    struct {
      double material, entidade;
      const char* produto;
    } casos[] = {{778899, 50, "1010"}, {778900, 50, "1011"}, {778899, 54, "1011"}, {123456, 50, nullptr}};
    for (const auto& c : casos) {
      d.LeituraFornecedor.qryLocalizaMaterialFornecedor.Close();
      d.LeituraFornecedor.qryLocalizaMaterialFornecedor.ParamByName("CODIGO_MATERIAL_FORNECEDOR")
          .SetAsFloat(c.material);
      d.LeituraFornecedor.qryLocalizaMaterialFornecedor.ParamByName("CODIGO_ENTIDADE").SetAsFloat(c.entidade);
      d.LeituraFornecedor.qryLocalizaMaterialFornecedor.Open();
      if (!c.produto) {
        EXPECT_TRUE(d.LeituraFornecedor.qryLocalizaMaterialFornecedor.IsEmpty());
        continue;
      }
      ASSERT_FALSE(d.LeituraFornecedor.qryLocalizaMaterialFornecedor.IsEmpty());
      EXPECT_EQ(d.LeituraFornecedor.qryLocalizaMaterialFornecedor.FieldByName("CODIGO_PRODUTO").AsString(),
                c.produto);
    }
    // A material code the supplier does not know: the operator names the product.
    Layout(4, 10, 0, {{"CODIGO_PRODUTO", 1, 6, "C", "", "", 0}});
    forms::ScopedModalHook<Dialogo> dialogo([&](Dialogo& f) {
      EXPECT_TRUE(f.edtProduto->isEnabled());
      EXPECT_TRUE(f.edtProduto->text().isEmpty());
      f.B_Sair->click();  // cancelled: nothing is written
    });
    d.DadosEntrada = "1234560000";
    EXPECT_FALSE(d.ProcessaEtiquetaFornecedor());
    EXPECT_EQ(dialogo.Count(), 1);
    // A material slice that is no number is a conversion error: nothing is written.
    d.DadosEntrada = "12A4560000";
    EXPECT_THROW(d.ProcessaEtiquetaFornecedor(), forms::EConvertError);
  });
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"), 0);
}

// A read whose product the invoice does not hold inserts nothing: it is refused and rolled back,
// and nothing that follows a received box runs.
TEST_F(Fornecedor, ReadThatInsertsNothingIsRefusedAndRolledBack) {
  RecepcaoFornecedor(1);
  auto w = Lista();
  Abre(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    // Product 11 (material 778900) is not on invoice 124.
    dialogs.Expect(
        forms::mtError,
        "Problemas ao Gravar o Item da Recepção!\rO produto 1011 não consta nos itens da Nota de Entrada "
        "da Recepção: o item não foi gravado.",
        forms::mrOk);
    forms::ScopedModalHook<Dialogo> dialogo([&](Dialogo& f) {
      Dialogo::SetData(f.edtDataProducao, forms::StrToDate("02/12/2026"));
      f.B_Ok->click();
    });
    d.UltimaTag = db::Variant("#KQ47XY");
    d.DadosEntrada = "01830002010000400380";
    EXPECT_FALSE(d.ProcessaEtiquetaFornecedor());
    EXPECT_EQ(d.UltimaTag.AsString(), "#KQ47XY") << "no tag was used up";
    EXPECT_EQ(d.edProduto->text().toStdString(), "") << "the product edit is given back";
  });
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA"), 0);
  dialogs.VerifyAllShown();
}

TEST_F(Fornecedor, ClosedReceptionAndMissingWarehouseOrDestinationRefuseTheRead) {
  RecepcaoFornecedor(1);
  RecepcaoFornecedor(2);
  (*erp)->Execute(
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET CODIGO_ALMOXARIFADO = 9 WHERE ID_RECEPCAO_PRODUTO = 2");
  auto w = Lista();
  Abre(*w, 2, [&](TF_Recepcao_Produto_Detalhe& d) {
    d.DadosEntrada = "77889926120101032702150002ABC1";
    d.DadosEntrada += "00";
    EXPECT_FALSE(d.ProcessaEtiquetaFornecedor());
  });
  Abre(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    // The destination became a chamber's: this station does not address chambers.
    (*erp)->Execute("UPDATE VESKA_VEN.DESTINO_RECEPCAO_PRODUTO SET ID_CAMARA = 4");
    d.DadosEntrada = "77889926120101032702150002ABC100";
    EXPECT_FALSE(d.ProcessaEtiquetaFornecedor());
    w->MainTable.FieldByName("Data Encerramento").SetAsDateTime(forms::Now());
    EXPECT_FALSE(d.ProcessaEtiquetaFornecedor());
    d.DadosEntrada.clear();
  });
  EXPECT_EQ(mensagens, (std::vector<std::string>{"Almoxarifado não encontrado ou inativo !",
                                                 "Destino da Recepção inválido!",
                                                 "Recepção encerrada!\rImpossível adicionar algum item."}));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"), 0);
}

// -- The manual-entry dialog ------------------------------------------------------------------------------

TEST_F(Fornecedor, DialogEnablesColoursChecksInOrderAndAnswersItsKeys) {
  Dialogo f(nullptr, 50);
  f.habilitaEdts(true, false, true, true, false, true, true);
  EXPECT_TRUE(f.edtProduto->isEnabled() && f.B_Produto->isEnabled());
  EXPECT_FALSE(f.edtDataProducao->isEnabled() || f.B_DataProducao->isEnabled());
  EXPECT_FALSE(f.edtPesoBruto->isEnabled());
  EXPECT_TRUE(f.edtQuantidade->styleSheet().contains("#ffff80"));
  EXPECT_TRUE(f.edtPesoBruto->styleSheet().contains("palette(button)"));
  EXPECT_EQ(f.B_Ok->text().toStdString(), "&Ok-F9");
  EXPECT_EQ(f.B_Sair->text().toStdString(), "&Cancelar-F10");
  {
    std::vector<QWidget*> botoes;
    for (QAction* a : f.ToolBar1->actions())
      if (QWidget* b = f.ToolBar1->widgetForAction(a); b == f.B_Ok || b == f.B_Sair) botoes.push_back(b);
    EXPECT_EQ(botoes, (std::vector<QWidget*>{f.B_Ok, f.B_Sair}));
  }

  // Each enabled field is checked in turn; disabled ones (production date, gross weight) never.
  struct {
    std::function<void()> preenche;
    const char* mensagem;
  } passos[] = {
      {[] {}, "É Necessário Informar o Produto!"},
      {[&] { f.edtProduto->setText("9999"); }, "É Necessário Informar o Peso Liquido!"},
      {[&] { f.edtPesoLiquido->SetValue(20.5); }, "É Necessário Informar a Quantidade!"},
      {[&] { f.edtQuantidade->SetValue(2); }, "É Necessário Informar a Tara Total!"},
      {[&] { f.edtTaraTotal->SetValue(0.4); }, "Produto Inválido!"},
  };
  for (const auto& p : passos) {
    p.preenche();
    dialogs.Expect(forms::mtWarning, p.mensagem, forms::mrOk);
    EXPECT_THROW(f.B_OkClick(), forms::EAbort) << p.mensagem;
    EXPECT_FALSE(f.Confirmado);
  }
  f.edtProduto->setText("1010");
  f.B_OkClick();
  EXPECT_TRUE(f.Confirmado) << "the validity date is not checked";

  // F2..F8 focus their enabled field; F10 cancels.
  f.show();
  int tecla = Qt::Key_F5;
  f.FormKeyDown(tecla, Qt::NoModifier);
  EXPECT_EQ(f.focusWidget(), f.edtPesoLiquido);
  tecla = Qt::Key_F3;  // its field is disabled: the key is left alone
  f.FormKeyDown(tecla, Qt::NoModifier);
  EXPECT_EQ(tecla, Qt::Key_F3);
  tecla = Qt::Key_F10;
  f.FormKeyDown(tecla, Qt::NoModifier);
  EXPECT_FALSE(f.Confirmado);
  // The product's description shows when the product edit is left.
  f.edtProduto->setText("1011");
  f.edtProdutoExit();
  EXPECT_EQ(f.lblProduto->text().toStdString(), "Fraldinha");
  dialogs.VerifyAllShown();
}

// -- Pallet barcode -----------------------------------------------------------------------------------------

TEST_F(Fornecedor, PalletReadStopsAtTheFirstRefusedBox) {
  RecepcaoFornecedor(1);
  RecepcaoFornecedor(2, "A");
  static const char* const caixas[] = {
      "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, "
      "CODIGO_EMPRESA_DESTINO, "
      "NUMERO_CAIXA, ID_PALLET, ID_ITEM_RECEPCAO_PRODUTO) VALUES (1, 1, '00012345001', 77, NULL)",
      "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, "
      "CODIGO_EMPRESA_DESTINO, "
      "NUMERO_CAIXA, ID_PALLET, ID_ITEM_RECEPCAO_PRODUTO) VALUES (2, 1, '00012345002', 77, 5)",
      "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, "
      "CODIGO_EMPRESA_DESTINO, "
      "NUMERO_CAIXA, ID_PALLET, ID_ITEM_RECEPCAO_PRODUTO) VALUES (3, 1, '00012345003', 77, NULL)",
      "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, "
      "CODIGO_EMPRESA_DESTINO, "
      "NUMERO_CAIXA, ID_PALLET, ID_ITEM_RECEPCAO_PRODUTO) VALUES (4, 1, '00012345004', 77, NULL)",
      "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, "
      "CODIGO_EMPRESA_DESTINO, "
      "NUMERO_CAIXA, ID_PALLET, ID_ITEM_RECEPCAO_PRODUTO) VALUES (5, 2, '00012345005', 77, NULL)",
      "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, "
      "CODIGO_EMPRESA_DESTINO, "
      "NUMERO_CAIXA, ID_PALLET, ID_ITEM_RECEPCAO_PRODUTO) VALUES (6, 1, '00012345006', 78, 9)",
  };
  for (const char* sql : caixas) (*erp)->Execute(sql);
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.ARMAZEM_EXPORTACAO (ID_ARMAZEM_EXPORTACAO, ID_ENTIDADE, FORMA_INTEGRACAO) "
      "VALUES (3, 500, 'A')");
  auto w = Lista();
  std::vector<std::string> lidas;
  Abre(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    d.LeituraCaixaPallet = [&] {
      lidas.push_back(d.DadosEntrada);
      return d.DadosEntrada != "00012345003";  // the reader refuses the second pending box
    };
    d.DadosEntrada = "P77";
    EXPECT_FALSE(d.LeituraPallet());
    EXPECT_EQ(lidas, (std::vector<std::string>{"00012345001", "00012345003"}));
    EXPECT_TRUE(mensagens.empty());
    // Codes that read no box say why.
    const std::pair<const char*, const char*> nada[] = {
        {"P78", "Todas as caixas do Pallet 78 já foram recepcionadas!"},
        {"P79", "Pallet 79 não localizado entre as caixas a recepcionar!"},
        {"P0077X",
         "Código de Pallet inválido: P0077X!\rO código do Pallet é a letra P seguida do número do Pallet."},
        {"PABCDEFG",
         "Código de Pallet inválido: PABCDEFG!\rO código do Pallet é a letra P seguida do número do Pallet."},
        {"P", "Código de Pallet inválido: P!\rO código do Pallet é a letra P seguida do número do Pallet."},
        {"P1,5",
         "Código de Pallet inválido: P1,5!\rO código do Pallet é a letra P seguida do número do Pallet."},
    };
    for (const auto& [codigo, mensagem] : nada) {
      SCOPED_TRACE(codigo);
      lidas.clear();
      mensagens.clear();
      d.DadosEntrada = codigo;
      EXPECT_FALSE(d.LeituraPallet());
      EXPECT_TRUE(lidas.empty());
      EXPECT_EQ(mensagens, std::vector<std::string>{mensagem});
    }
  });
  // In a storage-return reception the code is a box number.
  w->SetTipoRecepcaoItemIndex(5);
  Abre(*w, 2, [&](TF_Recepcao_Produto_Detalhe& d) {
    d.LeituraCaixaPallet = [&] {
      lidas.push_back(d.DadosEntrada);
      return true;
    };
    d.DadosEntrada = "P77";
    EXPECT_TRUE(d.LeituraPallet());
    EXPECT_EQ(lidas, (std::vector<std::string>{"P77"}));
  });
}

// -- Storage-return import
// -------------------------------------------------------------------------------------

// An endless stream of good lines (as a device or a growing file would give).
class LinhasSemFim : public std::streambuf {
 public:
  explicit LinhasSemFim(std::string linha) : linha_(std::move(linha)) {}
  int64_t entregues = 0;

 protected:
  int_type underflow() override {
    bloco_.clear();
    while (bloco_.size() < 4096) bloco_ += linha_;
    entregues += static_cast<int64_t>(bloco_.size());
    setg(bloco_.data(), bloco_.data(), bloco_.data() + bloco_.size());
    return traits_type::to_int_type(bloco_[0]);
  }

 private:
  std::string linha_, bloco_;
};

TEST(RetornoArmazenagem, TheReaderStopsAtTheLimitAndKeepsOnlyBarcodes) {
  // An endless file is refused once the limit is passed, having read little beyond it.
  LinhasSemFim sem("0001 00012345001 X\n");
  std::istream endless(&sem);
  const TArquivoRetornoArmazenagem r = LeArquivoRetornoArmazenagem(endless, 18, 6, 11, 1 << 20);
  EXPECT_TRUE(r.acimaDoLimite);
  EXPECT_TRUE(r.caixas.empty());
  EXPECT_LT(sem.entregues, (1 << 20) + 256 * 1024);
  // A line far longer than the layout's is refused by its number; the lines after it are counted.
  std::istringstream longa("0001 00012345001 X\n" + std::string(1 << 20, '9') + "\n0003 00012345003 X\n");
  const TArquivoRetornoArmazenagem l = LeArquivoRetornoArmazenagem(longa, 18, 6, 11);
  EXPECT_EQ(l.linhaCurta, 2);
  EXPECT_EQ(l.linhas, 3);
  EXPECT_TRUE(l.caixas.empty());
  EXPECT_FALSE(l.acimaDoLimite);
}

TEST(RetornoArmazenagem, FileIsCheckedWholeThenCutIntoBarcodes) {
  struct Caso {
    const char* nome;
    std::string texto;
    int linhas;
    std::optional<int> curta;
    std::vector<std::pair<int, std::string>> caixas;
  } casos[] = {
      {"good lines, CR LF",
       "0001 00012345001 X\r\n0002 00012345002 X\r\n",
       2,
       std::nullopt,
       {{1, "00012345001"}, {2, "00012345002"}}},
      {"blank barcode skipped, no final break",
       "0001 00012345001 X\n0002             X",
       2,
       std::nullopt,
       {{1, "00012345001"}}},
      {"barcode with blanks around it", "0001   123456    X\n", 1, std::nullopt, {{1, "123456"}}},
      {"short last line", "0001 00012345001 X\r\n0002 0001234500", 2, 2, {}},
      {"long line", "0001 00012345001 XY\n", 1, 1, {}},
      {"accented characters count once", "0001 0001234500É X\n", 1, std::nullopt, {{1, "0001234500É"}}},
      {"empty file", "", 0, std::nullopt, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const TArquivoRetornoArmazenagem r = LeArquivoRetornoArmazenagem(c.texto, 18, 6, 11);
    EXPECT_EQ(r.linhas, c.linhas);
    EXPECT_EQ(r.linhaCurta, c.curta);
    std::vector<std::pair<int, std::string>> caixas;
    for (const auto& x : r.caixas) caixas.emplace_back(x.linha, x.codigo);
    EXPECT_EQ(caixas, c.caixas);
  }
}

class Importacao : public Fornecedor {
 public:
  void SetUp() override {
    Fornecedor::SetUp();
    static const char* const script[] = {
        "INSERT INTO VESKA_VEN.ARMAZEM_EXPORTACAO (ID_ARMAZEM_EXPORTACAO, ID_ENTIDADE, FORMA_INTEGRACAO, "
        "ID_LAYOUT_INTEGRACAO_RET_RF) VALUES (3, 500, 'A', 40)",
        "INSERT INTO VESKA_VEN.LAYOUT_IMP_REGISTRO (ID_LAYOUT_IMP_REGISTRO, ID_LAYOUT_INTEGRACAO, DESCRICAO) "
        "VALUES (41, 40, 'Caixas')",
        "INSERT INTO VESKA_VEN.LAYOUT_IMP_CAMPO (ID_LAYOUT_IMP_CAMPO, ID_LAYOUT_IMP_REGISTRO, NOME, "
        "POSICAO_INICIAL, "
        "TAMANHO) VALUES (1, 41, 'SEQUENCIA', 1, 5)",
        "INSERT INTO VESKA_VEN.LAYOUT_IMP_CAMPO (ID_LAYOUT_IMP_CAMPO, ID_LAYOUT_IMP_REGISTRO, NOME, "
        "POSICAO_INICIAL, "
        "TAMANHO) VALUES (2, 41, 'CODIGO_BARRA', 6, 11)",
        "INSERT INTO VESKA_VEN.LAYOUT_IMP_CAMPO (ID_LAYOUT_IMP_CAMPO, ID_LAYOUT_IMP_REGISTRO, NOME, "
        "POSICAO_INICIAL, "
        "TAMANHO) VALUES (3, 41, 'SITUACAO', 17, 2)",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
    RecepcaoFornecedor(1, "A");
  }
  std::string Arquivo(const std::string& texto) {
    const QString caminho = folder.filePath("retorno.txt");
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(texto.data(), static_cast<qint64>(texto.size()));
    return caminho.toStdString();
  }
  // Runs the import of the file on reception 1; the reader receives the codes in `recebe`.
  void Importa(const std::string& arquivo, const std::function<bool(const std::string&)>& leitor,
               const std::function<void(TF_Recepcao_Produto_Detalhe&)>& depois) {
    TOpenDialog::Hook() = [arquivo](const TOpenDialog& d) {
      EXPECT_EQ(d.Title, "Selecione o arquivo a ser importado");
      return std::optional<std::string>(arquivo);
    };
    auto w = Lista();
    w->SetTipoRecepcaoItemIndex(5);
    Abre(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
      d.LeituraImportacao = leitor;
      d.btnRecepcaoProdutoArmazenagem->setEnabled(true);
      forms::RunGuarded([&] { d.btnRecepcaoProdutoArmazenagemClick(); });
      depois(d);
    });
  }
};

// The demo's storage-return file: good lines, a line whose box a reader refuses, a blank barcode.
const char* const kRetorno =
    "0001 00012345001OK\r\n"
    "0002 00012345002OK\r\n"
    "0003            OK\r\n"
    "0004 00099999999OK\r\n"
    "0005 00012345004OK\r\n";

TEST_F(Importacao, GoodBadAndBlankLinesAreCountedAndTheReadGoesOn) {
  std::vector<std::string> lidas;
  Importa(
      Arquivo(kRetorno),
      [&](const std::string& c) {
        lidas.push_back(c);
        return c != "00099999999";
      },
      [&](TF_Recepcao_Produto_Detalhe& d) {
        EXPECT_EQ(d.ResultadoImportacao.lidas, 5);
        EXPECT_EQ(d.ResultadoImportacao.recebidas, 3);
        EXPECT_EQ(d.ResultadoImportacao.recusadas, 1);
        EXPECT_EQ(d.lbInformation->text().toStdString(),
                  "Importação concluída. Linhas lidas: 5, recebidas: 3, recusadas: 1.");
        EXPECT_EQ(d.ggProgresso->value(), d.ggProgresso->maximum());
      });
  EXPECT_EQ(lidas, (std::vector<std::string>{"00012345001", "00012345002", "00099999999", "00012345004"}));
}

// A file above the size limit is refused before any box, with the limit in the message.
TEST_F(Importacao, AFileAboveTheLimitIsRefusedWhole) {
  std::vector<std::string> lidas;
  dialogs.Expect(
      forms::mtError,
      "ATENÇÃO! O arquivo é maior que o limite de 60 bytes da importação. Nenhuma caixa foi recepcionada. "
      "Por favor verifique.",
      forms::mrOk);
  TOpenDialog::Hook() = [arquivo = Arquivo(kRetorno)](const TOpenDialog&) {
    return std::optional<std::string>(arquivo);
  };
  auto w = Lista();
  w->SetTipoRecepcaoItemIndex(5);
  Abre(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    d.LeituraImportacao = [&](const std::string& c) {
      lidas.push_back(c);
      return true;
    };
    d.LimiteArquivoRetorno = 60;
    d.btnRecepcaoProdutoArmazenagem->setEnabled(true);
    forms::RunGuarded([&] { d.btnRecepcaoProdutoArmazenagemClick(); });
    // At the limit the same file is read.
    d.LimiteArquivoRetorno = static_cast<int64_t>(std::string(kRetorno).size());
    forms::RunGuarded([&] { d.btnRecepcaoProdutoArmazenagemClick(); });
  });
  EXPECT_EQ(lidas.size(), 4u);
  dialogs.VerifyAllShown();
}

TEST_F(Importacao, ShortLineRefusesTheWholeFileBeforeAnyBox) {
  std::vector<std::string> lidas;
  dialogs.Expect(forms::mtError, "ATENÇÃO! A Linha 3 não possui 18 caracteres.", forms::mrOk);
  Importa(
      Arquivo("0001 00012345001OK\r\n0002 00012345002OK\r\n0003 0001234500"),
      [&](const std::string& c) {
        lidas.push_back(c);
        return true;
      },
      [](TF_Recepcao_Produto_Detalhe&) {});
  EXPECT_TRUE(lidas.empty());
  dialogs.VerifyAllShown();
}

TEST_F(Importacao, ErrorStopsTheImportAndTellsHowFarItGot) {
  std::vector<std::string> lidas;
  dialogs.Expect(
      forms::mtError,
      "Falha de leitura\rImportação interrompida na linha 5. Linhas lidas: 4, recebidas: 2, recusadas: 1.",
      forms::mrOk);
  Importa(
      Arquivo(kRetorno),
      [&](const std::string& c) {
        lidas.push_back(c);
        if (c == "00012345004") throw forms::Exception("Falha de leitura");
        return c != "00099999999";
      },
      [&](TF_Recepcao_Produto_Detalhe& d) {
        EXPECT_EQ(d.lbInformation->text().toStdString(),
                  "Importação interrompida na linha 5. Linhas lidas: 4, recebidas: 2, recusadas: 1.");
      });
  dialogs.VerifyAllShown();
}

TEST_F(Importacao, ChecksBeforeTheFileAndAMissingFile) {
  dialogs.Expect(forms::mtError, "Arquivo Inexistente !", forms::mrOk);
  Importa(
      folder.filePath("nao-existe.txt").toStdString(), [](const std::string&) { return true; },
      [](TF_Recepcao_Produto_Detalhe&) {});
  (*erp)->Execute("DELETE FROM VESKA_VEN.LAYOUT_IMP_CAMPO WHERE NOME = 'CODIGO_BARRA'");
  dialogs.Expect(
      forms::mtWarning,
      "ATENÇÃO! É obrigatório possuir o registro CODIGO_BARRA no Layout Arquivo Retorno . Por favor "
      "verifique.",
      forms::mrOk);
  Importa(
      Arquivo(kRetorno), [](const std::string&) { return true; }, [](TF_Recepcao_Produto_Detalhe&) {});
  (*erp)->Execute("UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET NUMERO_NOTA_ENTRADA = NULL");
  dialogs.Expect(forms::mtWarning, "ATENÇÃO! É obrigatório informar a Nota de Entrada . Por favor verifique.",
                 forms::mrOk);
  Importa(
      Arquivo(kRetorno), [](const std::string&) { return true; }, [](TF_Recepcao_Produto_Detalhe&) {});
  dialogs.VerifyAllShown();
}

// -- Export reception
// ---------------------------------------------------------------------------------------------

class Exportacao : public Fornecedor {
 public:
  void SetUp() override {
    Fornecedor::SetUp();
    static const char* const script[] = {
        "INSERT INTO VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, ID_ENTIDADE) VALUES (600, 2, 500)",
        "INSERT INTO VESKA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO) "
        "VALUES (601, 600, 10)",
        "INSERT INTO VESKA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, QUANTIDADE, "
        "PESO) "
        "VALUES (611, 601, 1, 20.5)",
        "INSERT INTO VESKA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, QUANTIDADE, "
        "PESO) "
        "VALUES (612, 601, 1, 21.0)",
        "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_PEDIDO_LOTE, NUMERO_CAIXA) "
        "VALUES (901, 611, '00055500001')",
        "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_PEDIDO_LOTE, NUMERO_CAIXA) "
        "VALUES (902, 612, '00055500002')",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
    RecepcaoFornecedor(1, "X");
    (*erp)->Execute("UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET SEQUENCIAL_PEDIDO_EXPORT_LOCAL = 600");
  }
  db::Variant Triangular() { return erp->Session().State(erp::kRecepcaoTriangular); }
};

TEST_F(Exportacao, ReceivesAndUndoesTheOrdersBoxesAndResetsTheSessionSwitch) {
  auto w = Lista();
  w->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("X")->posicao);
  Abre(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    EXPECT_EQ(d.btnRecepcionaExp->text().toStdString(), "Recepcionar Produtos");
    d.btnRecepcionaExpClick();  // no confirmation is asked
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1"), 2);
    EXPECT_EQ(Triangular().AsInteger(), 0) << "the switch is reset after the package";
    EXPECT_FALSE(erp->Session().InTransaction());
    EXPECT_EQ(d.btnRecepcionaExp->text().toStdString(), "Desfazer Recepção");
    EXPECT_EQ(d.btnRecepcionaExp->toolTip().toStdString(),
              "Desfaz a Expedição contra o pedido informado e a Recepção Física das etiquetas transferidas.");
    EXPECT_TRUE(d.btnRecepcionaExp->isEnabled());
    d.btnRecepcionaExpClick();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1"), 0);
    EXPECT_EQ(d.btnRecepcionaExp->text().toStdString(), "Recepcionar Produtos");
  });
}

TEST_F(Exportacao, FailedPackageStillResetsTheSwitchAndFailedHeaderSaveStops) {
  auto w = Lista();
  w->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("X")->posicao);
  Abre(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    // The package refuses a reception without its order: the error goes on, the switch is off.
    w->MainTable.FieldByName("SEQUENCIAL_PEDIDO_EXPORT_LOCAL").Clear();
    EXPECT_THROW(d.btnRecepcionaExpClick(), forms::Exception);
    EXPECT_EQ(Triangular().AsInteger(), 0);
    EXPECT_FALSE(erp->Session().InTransaction());
    // A header that cannot be saved stops before the package.
    w->MainTable.Edit();
    w->MainTable.FieldByName("SEQUENCIAL_PEDIDO_EXPORT_LOCAL").SetAsInteger(600);
    erp->Session().SetState(erp::kRecepcaoTriangular, db::Variant());
    w->MainTable.BeforePost = [](db::TDataSet&) { throw db::EDatabaseError("ORA-00001: chave duplicada"); };
    dialogs.Expect(forms::mtError, "Problemas ao gravar a Recepção!\rORA-00001: chave duplicada",
                   forms::mrOk);
    EXPECT_THROW(d.btnRecepcionaExpClick(), forms::EAbort);
    w->MainTable.BeforePost = nullptr;
    EXPECT_TRUE(Triangular().IsNull()) << "the package never ran";
  });
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"), 0);
  dialogs.VerifyAllShown();
}

TEST_F(Exportacao, StorageReturnConsistencyIsGeneratedOncePerBox) {
  RecepcaoFornecedor(2, "A", "A");
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.IMPORTACAO_PRODUTO_ITEM (ID_IMPORTACAO_PRODUTO_ITEM, NUMERO_DOCUMENTO, SERIE, "
      "NUMERO_CAIXA) VALUES (1, 124, '2', '00012345001')");
  for (int i = 0; i < 2; ++i)
    erp->Session().Execute(
        "begin veska_ven.pkg_recepcao_produto.gerar_consistencia_armazenagem(:p_id_recepcao_produto, "
        ":p_numero_caixa); end;",
        {{"p_id_recepcao_produto", 2}, {"p_numero_caixa", "00012345001"}});
  EXPECT_EQ(
      Count("SELECT COUNT(*) FROM VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO WHERE NUMERO_CAIXA = '00012345001' "
            "AND CODIGO_EMPRESA_DESTINO = 1 AND NUMERO_DOCUMENTO = 124 AND SERIE = '2'"),
      1);
}

// -- RFID
// -----------------------------------------------------------------------------------------------------------

class Rfid : public Fornecedor {
 public:
  void SetUp() override {
    Fornecedor::SetUp();
    setenv("ClientName", "DOCA1", 1);
    port = antenna.Start();
    (*erp)->Execute(
        "INSERT INTO VESKA_PCP.ANTENA_RFID (ID_ANTENA_RFID, TIPO_COMUNICACAO, MODELO_LEITOR, CODIGO_ANTENA, "
        "TEMPO_LEITURA, DELIMITADOR_RFID, TAMANHO_TAG, IP, PORTA) VALUES (3, 'T', 2, 12, 500, '#', 200, "
        "'127.0.0.1', :p)",
        {{"p", port}});
    (*erp)->Execute(
        "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA, "
        "UTILIZA_RFID, "
        "ID_ANTENA_RFID) VALUES (1, 'DOCA1', 1, 1, 3)");
    RecepcaoFornecedor(1);
  }
  void TearDown() override {
    unsetenv("ClientName");
    Fornecedor::TearDown();
  }
  // The window's socket is connected once the antenna has its greeting (tags sent before reach
  // no one).
  bool Conectada() {
    return QTest::qWaitFor([&] { return antenna.Clients() == 1 && !antenna.Received().empty(); }, 30000);
  }
  sim::AntennaSim antenna{"#"};
  int port = 0;
};

TEST_F(Rfid, TagsArriveInPiecesAndOnlyWholeNewTagsCount) {
  auto w = Lista();
  Abre(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    ASSERT_TRUE(d.terminal_utiliza_rfid);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !antenna.Received().empty(); }, 30000)) << "the greeting";
    EXPECT_EQ(antenna.Received(), "127.0.0.1:" + std::to_string(port));
    // One byte at a time: no piece of the tag is taken for a tag.
    std::vector<std::string> vistas;
    for (char c : std::string("#KQ47XY#")) {
      antenna.SendRaw(std::string(1, c));
      QTest::qWait(15);
      vistas.push_back(d.UltimaTag.AsString());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.UltimaTag.AsString() == "#KQ47XY"; }, 30000));
    for (size_t i = 0; i + 1 < vistas.size(); ++i) EXPECT_EQ(vistas[i], "0") << i;
    // A tag of one character is no tag ("#" alone); two tags in one message: the later one.
    antenna.SendRaw("##");
    QTest::qWait(50);
    EXPECT_EQ(d.UltimaTag.AsString(), "#KQ47XY");
    antenna.SendRaw("#KQ48XZ##KQ49AA#");
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.UltimaTag.AsString() == "#KQ49AA"; }, 30000));
  });
}

TEST_F(Rfid, LinkUsesTheTagOnceAndRefusesWithoutOne) {
  (*erp)->Execute(
      "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, ID_ITEM_RECEPCAO_PRODUTO) "
      "VALUES (55, '00001234', 5)");
  (*erp)->Execute(
      "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, ID_ITEM_RECEPCAO_PRODUTO) "
      "VALUES (56, '00001235', 6)");
  (*erp)->Execute(
      "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, ID_ITEM_RECEPCAO_PRODUTO) "
      "VALUES (57, '00001236', 7)");
  auto w = Lista();
  Abre(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    ASSERT_TRUE(Conectada());
    antenna.SendTag("E2000017221101441890");
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.UltimaTag.AsString() == "#E2000017221101441890"; }, 30000));
    d.VinculaTagCarretilha(5);
    EXPECT_EQ(Scalar("SELECT ID_LOTE_ENTRADA FROM VESKA_PCP.TAG_RFID WHERE RFID = '#E2000017221101441890'")
                  .AsInteger(),
              55);
    EXPECT_EQ(d.UltimaTag.AsString(), "");
    // The second box after a single read has no tag.
    try {
      d.VinculaTagCarretilha(6);
      ADD_FAILURE() << "no tag";
    } catch (const forms::Exception& e) {
      EXPECT_EQ(std::string(e.what()),
                "ATENÇÃO!  Não foi possível fazer a leitura da Tag. Verifique se a carretilha está próximo "
                "ao leitor  "
                "ou se a Tag não está danificada!");
    }
    d.UltimaTag = db::Variant("0");
    EXPECT_THROW(d.VinculaTagCarretilha(6), forms::Exception);
    // A tag linked to another box is refused and stays the pending tag.
    d.UltimaTag = db::Variant("#E2000017221101441890");
    EXPECT_ANY_THROW(d.VinculaTagCarretilha(6));
    EXPECT_EQ(d.UltimaTag.AsString(), "#E2000017221101441890");
    // An item with no box row needs no tag.
    d.UltimaTag = db::Variant("");
    d.VinculaTagCarretilha(99);
  });
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.TAG_RFID WHERE ID_LOTE_ENTRADA = 56"), 0);
}

TEST_F(Rfid, LostAntennaIsShownOnceAndConnectedAgain) {
  auto w = Lista();
  Abre(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    d.tmrReconectaRFID->setInterval(50);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return antenna.Clients() == 1 && !antenna.Received().empty(); }, 30000));
    antenna.DropClients();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !mensagens.empty(); }, 30000));
    EXPECT_EQ(mensagens[0], "Conexão com a antena RFID perdida!\rTentando conectar novamente...");
    // Back again: the greeting is sent once more and tags are read.
    const std::string saudacao = "127.0.0.1:" + std::to_string(port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return antenna.Received() == saudacao + saudacao; }, 30000));
    antenna.SendTag("KQ50");
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.UltimaTag.AsString() == "#KQ50"; }, 30000));
    EXPECT_EQ(mensagens.size(), 1u);
  });
}

}  // namespace

namespace {

// The demo plant: its supplier's labels map to products on the open purchase's invoice, and
// the warehouse's return file passes its layout.
TEST(FornecedorDemo, SupplierLayoutsAndTheReturnFileFitTheDemoPlant) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("demo.db").toStdString();
  erp::DemoDatabase::Create(path, {"demo-role", ""});
  auto demo = erp::OpenSession(path, "OPERADOR");
  auto valor = [&](const std::string& sql) {
    auto st = demo->Prepare(sql);
    return st->Step() ? st->Column(0) : db::Variant();
  };
  EXPECT_EQ(valor("SELECT COUNT(*) FROM VESKA_MAT.CODBAR_FORNECEDOR_CAMPO C, VESKA_MAT.CODBAR_FORNECEDOR CF, "
                  "VESKA_MAT.FORNECEDOR F, VESKA_VEN.ENTIDADE E WHERE C.ID_CODBAR_FORNECEDOR = "
                  "CF.ID_CODBAR_FORNECEDOR "
                  "AND F.ID_ENTIDADE = E.ID_ENTIDADE AND CF.CODIGO_FORNECEDOR = F.CODIGO_FORNECEDOR "
                  "AND E.CODIGO_ENTIDADE = 2002 AND CF.TAMANHO_CODBAR = 32")
                .AsInteger(),
            7);
  // The material of the example label (41035226112001112702495002L40213) is a product of the
  // invoice of the open purchase.
  EXPECT_EQ(
      valor(
          "SELECT COUNT(*) FROM VESKA_MAT.V_MATERIAL_FORNECEDOR MF, VESKA_VEN.PRODUTO P, "
          "VESKA_MAT.ITEM_ENTRADA IE, VESKA_MAT.NOTA_ENTRADA NE WHERE MF.CODIGO_MATERIAL_FORNECEDOR = 410352 "
          "AND MF.ID_ENTIDADE = 2002 AND P.CODIGO_MATERIAL = MF.CODIGO_MATERIAL "
          "AND IE.CODIGO_MATERIAL = P.CODIGO_PRODUTO AND NE.SEQUENCIAL_NOTA_ENTRADA = "
          "IE.SEQUENCIAL_NOTA_ENTRADA "
          "AND NE.NOTA_ENTRADA = 31877")
          .AsInteger(),
      1);
  auto st = demo->Prepare(
      "SELECT C.NOME, C.POSICAO_INICIAL, C.TAMANHO, SUM(C.TAMANHO) OVER() TAMANHO_LINHA FROM "
      "VESKA_VEN.ARMAZEM_EXPORTACAO AE, VESKA_VEN.LAYOUT_IMP_REGISTRO R, VESKA_VEN.LAYOUT_IMP_CAMPO C, "
      "VESKA_VEN.ENTIDADE E WHERE C.ID_LAYOUT_IMP_REGISTRO = R.ID_LAYOUT_IMP_REGISTRO "
      "AND R.ID_LAYOUT_INTEGRACAO = AE.ID_LAYOUT_INTEGRACAO_RET_RF AND AE.ID_ENTIDADE = E.ID_ENTIDADE "
      "AND E.ID_ENTIDADE = 2003 ORDER BY C.POSICAO_INICIAL");
  int posicao = 0, tamanho = 0, linha = 0;
  while (st->Step())
    if (st->Column(0).AsString() == "CODIGO_BARRA") {
      posicao = static_cast<int>(st->Column(1).AsInteger());
      tamanho = static_cast<int>(st->Column(2).AsInteger());
      linha = static_cast<int>(st->Column(3).AsInteger());
    }
  ASSERT_EQ(linha, 26);
  QFile f(QString(KB_SOURCE_DIR) + "/platform/erp/demo/retorno-armazenagem-pantanal.txt");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const TArquivoRetornoArmazenagem r =
      LeArquivoRetornoArmazenagem(f.readAll().toStdString(), linha, posicao, tamanho);
  EXPECT_EQ(r.linhas, 5);
  EXPECT_FALSE(r.linhaCurta);
  ASSERT_EQ(r.caixas.size(), 4u);
  EXPECT_EQ(r.caixas[0].codigo, "00900001");
  EXPECT_EQ(r.caixas[2].linha, 4);
}

}  // namespace

namespace {

// At an RFID station a supplier read links the trolley's tag to its new box inside the item's
// unit of work: without a tag, or with a tag of another box, the item is rolled back.
TEST_F(Rfid, SupplierReadLinksTheTagOrRollsTheItemBack) {
  // The label's product goes on RFID trolleys.
  (*erp)->Execute("UPDATE VESKA_VEN.PRODUTO SET FORMA_MOVIMENTACAO = 'R' WHERE SEQUENCIAL_PRODUTO = 10");
  auto w = Lista();
  Abre(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    ASSERT_TRUE(d.terminal_utiliza_rfid);
    ASSERT_TRUE(Conectada());
    antenna.SendTag("E28011700000020F5A8C1B42");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return d.UltimaTag.AsString() == "#E28011700000020F5A8C1B42"; }, 30000));
    d.DadosEntrada = "77889926120101032702150002ABC123";
    EXPECT_TRUE(d.ProcessaEtiquetaFornecedor());
    EXPECT_EQ(
        Scalar("SELECT LE.ID_ITEM_RECEPCAO_PRODUTO FROM VESKA_PCP.TAG_RFID T, VESKA_PCP.LOTE_ENTRADA LE "
               "WHERE T.RFID = '#E28011700000020F5A8C1B42' AND LE.ID_LOTE_ENTRADA = T.ID_LOTE_ENTRADA")
            .AsInteger(),
        Scalar("SELECT MAX(ID_ITEM_RECEPCAO_PRODUTO) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO").AsInteger());
    // The next box comes without a new read.
    dialogs.Expect(
        forms::mtError,
        "Problemas ao Gravar o Item da Recepção!\rATENÇÃO!  Não foi possível fazer a leitura da Tag. "
        "Verifique se a carretilha está próximo ao leitor  ou se a Tag não está danificada!",
        forms::mrOk);
    d.DadosEntrada = "77889926120101032702150002ABC124";
    EXPECT_FALSE(d.ProcessaEtiquetaFornecedor());
    EXPECT_FALSE(erp->Session().InTransaction());
  });
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"), 1);
  EXPECT_EQ(
      Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ETIQUETA_FORNECEDOR LIKE '%ABC124'"),
      0);
  dialogs.VerifyAllShown();
}

// Inside a transaction the host opened: a read whose tag link fails leaves no row for the host's
// commit; a read the host rolls back gives the trolley's tag back, and its OK sound never plays.
TEST_F(Rfid, InsideTheHostsTransactionAnUndoneReadLeavesNoRowAndGivesTheTagBack) {
  (*erp)->Execute("UPDATE VESKA_VEN.PRODUTO SET FORMA_MOVIMENTACAO = 'R' WHERE SEQUENCIAL_PRODUTO = 10");
  (*erp)->Execute(
      "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA) VALUES (90, '00009999')");
  (*erp)->Execute(
      "INSERT INTO VESKA_PCP.TAG_RFID (ID_TAG_RFID, RFID, CODIGO_EMPRESA, ID_LOTE_ENTRADA) "
      "VALUES (90, '#E2800000000000000000AAAA', 1, 90)");
  std::vector<std::string> sons;
  forms::SetSoundObserver([&](const std::string& som) { sons.push_back(som); });
  db::Session& s = erp->Session();
  const auto itens = [&] { return Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"); };
  auto w = Lista();
  Abre(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    ASSERT_TRUE(Conectada());
    // A tag already on another box: the link fails and the row goes.
    d.UltimaTag = db::Variant("#E2800000000000000000AAAA");
    s.StartTransaction();
    dialogs.Expect(
        forms::mtError,
        "Problemas ao Gravar o Item da Recepção!\rAtenção!\r\nEste Tag já está cadastrado no sistema e "
        "encontra-se alocado.",
        forms::mrOk);
    d.DadosEntrada = "77889926120101032702150002ABC123";
    EXPECT_FALSE(d.ProcessaEtiquetaFornecedor());
    ASSERT_TRUE(s.InTransaction()) << "the host's transaction is the host's to end";
    EXPECT_EQ(itens(), 0);
    s.Commit();
    EXPECT_EQ(itens(), 0);

    // A good read the host rolls back.
    antenna.SendTag("E28011700000020F5A8C1B42");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return d.UltimaTag.AsString() == "#E28011700000020F5A8C1B42"; }, 60000));
    s.StartTransaction();
    d.DadosEntrada = "77889926120101032702150002ABC123";
    EXPECT_TRUE(d.ProcessaEtiquetaFornecedor());
    EXPECT_TRUE(sons.empty()) << "no sound before the commit";
    s.Rollback();
    EXPECT_EQ(itens(), 0);
    EXPECT_TRUE(sons.empty());
    // The same trolley again, without a new read: its tag is still the window's.
    d.DadosEntrada = "77889926120101032702150002ABC123";
    EXPECT_TRUE(d.ProcessaEtiquetaFornecedor());
    EXPECT_FALSE(sons.empty());
    EXPECT_EQ(
        Scalar("SELECT LE.ID_ITEM_RECEPCAO_PRODUTO FROM VESKA_PCP.TAG_RFID T, VESKA_PCP.LOTE_ENTRADA LE "
               "WHERE T.RFID = '#E28011700000020F5A8C1B42' AND LE.ID_LOTE_ENTRADA = T.ID_LOTE_ENTRADA")
            .AsInteger(),
        Scalar("SELECT MAX(ID_ITEM_RECEPCAO_PRODUTO) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO").AsInteger());
  });
  forms::SetSoundObserver(nullptr);
  EXPECT_EQ(itens(), 1);
  dialogs.VerifyAllShown();
}

}  // namespace

namespace {

// A product without a pallet capacity never fills a pallet: its boxes, read from the supplier's
// labels or inserted by the window's own insert, go on one open pallet that no box closes.
TEST_F(Fornecedor, APalletOfAProductWithoutCapacityStaysOpenOnEveryRoad) {
  RecepcaoPaletizada("NULL");
  auto w = Lista();
  Abre(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    int etiquetasPallet = 0;
    d.F_FramePaletizar1->IniciaLoteEtiqueta = [&](const TEtiqueta&) { ++etiquetasPallet; };
    d.pnlPaletizar->setVisible(true);
    d.cbPaletizar->setChecked(true);
    for (const char* lote : {"ABC123", "ABC124"}) {
      d.DadosEntrada = std::string("77889926120101032702150002") + lote;
      ASSERT_TRUE(d.ProcessaEtiquetaFornecedor()) << lote;
    }
    d.GravaItemRecepcao(1, 8, "77700001", 20.5, 10, 1, 0, 0, 0, forms::EncodeDate(2026, 12, 1),
                        db::Variant(int64_t{30}), db::Variant(int64_t{0}), false, false);
    ASSERT_TRUE(d.retornoFuncaoLDE);
    EXPECT_EQ(
        Count("SELECT COUNT(DISTINCT ID_PALLET) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_PALLET IS NOT "
              "NULL"),
        1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.PALLET WHERE SITUACAO = 'I'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.PALLET WHERE SITUACAO = 'C'"), 0);
    EXPECT_EQ(etiquetasPallet, 0);
  });
}

// The pallet a box went on is closed with the box that fills it, its label's batch starting after
// the item commits; a box on no pallet closes none (not even a full pallet the grid shows).
TEST_F(Fornecedor, FullPalletClosesWithItsBoxAndABoxOnNoPalletClosesNone) {
  RecepcaoPaletizada("1");
  auto w = Lista();
  Abre(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    std::vector<std::pair<double, bool>> etiquetas;  // pallet, and whether its unit was still open
    d.F_FramePaletizar1->IniciaLoteEtiqueta = [&](const TEtiqueta& e) {
      etiquetas.emplace_back(e.idPallet.AsFloat(), erp->Session().InTransaction());
    };
    d.pnlPaletizar->setVisible(true);
    d.cbPaletizar->setChecked(true);
    // A pallet of one box: the read fills it.
    d.DadosEntrada = "77889926120101032702150002ABC123";
    ASSERT_TRUE(d.ProcessaEtiquetaFornecedor());
    const double pallet = Scalar("SELECT ID_PALLET FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO").AsFloat();
    ASSERT_GT(pallet, 0);
    EXPECT_EQ(Scalar("SELECT SITUACAO FROM VESKA_PCP.PALLET WHERE ID_PALLET = " + forms::FloatToStr(pallet))
                  .AsString(),
              "C");
    EXPECT_EQ(etiquetas, (std::vector<std::pair<double, bool>>{{pallet, false}}));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO WHERE ID_PALLET = " +
                     forms::FloatToStr(pallet))
                  .AsInteger(),
              1)
        << "its label is owed until a batch sends it";

    // Another open pallet of the product, full, is the grid's row; a box read unpalletized
    // leaves it as it is.
    (*erp)->Execute(
        "INSERT INTO VESKA_PCP.PALLET (ID_PALLET, SEQUENCIAL_PRODUTO, ORIGEM, SITUACAO, "
        "ID_RECEPCAO_PRODUTO) VALUES (900, 10, 'R', 'I', 1)");
    (*erp)->Execute(
        "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, ID_PALLET) "
        "VALUES (701, '00000701', 900)");
    d.cbPaletizar->setChecked(false);
    d.DadosEntrada = "77889926120101032702150002ABC125";
    ASSERT_TRUE(d.ProcessaEtiquetaFornecedor());
    EXPECT_TRUE(Scalar("SELECT ID_PALLET FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ETIQUETA_FORNECEDOR LIKE "
                       "'%ABC125'")
                    .IsNull());
    EXPECT_EQ(Scalar("SELECT SITUACAO FROM VESKA_PCP.PALLET WHERE ID_PALLET = 900").AsString(), "I");
    EXPECT_EQ(etiquetas.size(), 1u);
  });
}

// Suppliers' labels read at the dock station's barcode edit in the real detail window while
// palletizing, two boxes a pallet (the station has its label printer, which palletizing asks for);
// the dialogs are real message boxes.
class FornecedorNaDoca : public Fornecedor {
 public:
  void SetUp() override {
    Fornecedor::SetUp();
    setenv("ClientName", "DOCA1", 1);
    (*erp)->Execute(
        "UPDATE VESKA_VEN.PARAMETROS SET UTILIZA_LEITURA_ETQ_FORNECEDOR = 1 WHERE CODIGO_EMPRESA = 1");
    (*erp)->Execute(
        "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA, "
        "PORTA_IMPRESSORA_1, RESOLUCAO_IMPRESSORA_ZEBRA) VALUES (1, 'DOCA1', 1, 'COM1', '1')");
    RecepcaoPaletizada("2");
    anterior_ = forms::SetDialogPresenter(&qt_);
  }
  void TearDown() override {
    forms::SetDialogPresenter(anterior_);
    unsetenv("ClientName");
    Fornecedor::TearDown();
  }
  // Opens reception 1 from the list in the real window, types the header, ticks "Paletizar" by a
  // click on its box, and runs `fn`; the pallets whose label batch started go to `lotesPallet`.
  void Paletizando(const std::function<void(TF_Recepcao_Produto_Detalhe&)>& fn) {
    auto w = Lista();
    ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
    NoDetalheReal<TF_Recepcao_Produto_Detalhe>(*w, [&](TF_Recepcao_Produto_Detalhe& d) {
      d.F_FramePaletizar1->IniciaLoteEtiqueta = [this](const TEtiqueta& e) {
        lotesPallet.push_back(e.idPallet.AsFloat());
      };
      DigitaCabecalho(d);
      ASSERT_TRUE(d.cbPaletizar->isVisible());
      QTest::mouseClick(d.cbPaletizar, Qt::LeftButton, Qt::NoModifier,
                        QPoint(6, d.cbPaletizar->height() / 2));
      ASSERT_TRUE(d.pnlPaletizar->isVisibleTo(&d));
      fn(d);
    });
  }
  // The supplier's label of a box of product 1010 ending in `lote`, read into the barcode edit.
  static void Le(TF_Recepcao_Produto_Detalhe& d, const char* lote) {
    QTest::mouseClick(d.edtCodBar, Qt::LeftButton);
    QTest::keyClicks(d.edtCodBar, QString("77889926120101032702150002") + lote);
    QTest::keyClick(d.edtCodBar, Qt::Key_Tab);
  }
  // A message box's text kept in `dialogos` and answered with the button `botao`.
  std::function<void(QMessageBox&)> Responde(const char* botao) {
    return [this, botao](QMessageBox& m) {
      dialogos.push_back(m.text().toStdString());
      kbtest::Click(kbtest::ButtonWithText(m, botao));
    };
  }
  // The boxes in the order they were recorded: the label's end, the pallet and its state.
  std::vector<std::string> CaixasNosPallets() {
    auto st = (*erp)->Prepare(
        "SELECT SUBSTR(I.ETIQUETA_FORNECEDOR, 27), I.ID_PALLET, P.SITUACAO FROM "
        "VESKA_VEN.ITEM_RECEPCAO_PRODUTO I, VESKA_PCP.PALLET P WHERE P.ID_PALLET = I.ID_PALLET "
        "ORDER BY I.ID_ITEM_RECEPCAO_PRODUTO");
    std::vector<std::string> linhas;
    while (st->Step())
      linhas.push_back(st->Column(0).AsString() + " " + st->Column(1).AsString() + " " +
                       st->Column(2).AsString());
    return linhas;
  }
  std::vector<std::string> dialogos;
  std::vector<double> lotesPallet;

 private:
  forms::QtDialogPresenter qt_;
  forms::DialogPresenter* anterior_ = nullptr;
};

// A label whose box would fill a pallet that cannot get its label (its layout inactive) is not
// recorded: after the layout's message a second one names the pallet and says the box was not
// recorded, each time the label is read, and the pallet keeps the one box it had. With the layout
// active again the same label fills and closes the pallet; the next two labels fill the next
// pallet, which closes too. No pallet ever holds more boxes than the product's capacity.
TEST_F(FornecedorNaDoca, ALabelThatWouldFillAPalletWhoseLabelCannotPrintIsNotRecorded) {
  Paletizando([&](TF_Recepcao_Produto_Detalhe& d) {
    Le(d, "ABC001");
    ASSERT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"), 1);
    (*erp)->Execute("UPDATE VESKA_VEN.LAYOUT_EXP SET ATIVO = 0 WHERE ID_LAYOUT_EXP = 5");
    for (int vez = 0; vez < 2; ++vez) {
      SCOPED_TRACE(vez);
      kbtest::NextModal<QMessageBox> layout(Responde("OK"));
      kbtest::NextModal<QMessageBox> recusa(Responde("OK"));
      Le(d, "ABC002");
      EXPECT_TRUE(recusa.Acted());
      EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"), 1);
      // The pallet's grid shows the pallet as it stayed: one box, one to go.
      ASSERT_TRUE(d.F_FramePaletizar1->Q_Pallet.Active());
      EXPECT_EQ(d.F_FramePaletizar1->Q_Pallet.FieldByName("RESTANTE").AsInteger(), 1);
    }
    (*erp)->Execute("UPDATE VESKA_VEN.LAYOUT_EXP SET ATIVO = 1 WHERE ID_LAYOUT_EXP = 5");
    for (const char* lote : {"ABC002", "ABC003", "ABC004"}) Le(d, lote);
  });
  const std::string inativo = "O Layout (5) encontra-se inativo! Por favor, verifique! ";
  const std::string naoGravada =
      "Problemas ao Gravar o Item da Recepção!\nA caixa não foi gravada: o Pallet 1 que ela completa não "
      "pode ser encerrado sem a sua etiqueta.";
  EXPECT_EQ(dialogos, (std::vector<std::string>{inativo, naoGravada, inativo, naoGravada}));
  EXPECT_EQ(CaixasNosPallets(),
            (std::vector<std::string>{"ABC001 1 C", "ABC002 1 C", "ABC003 2 C", "ABC004 2 C"}));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.PALLET"), 2);
  EXPECT_EQ(
      Count("SELECT COUNT(*) FROM VESKA_PCP.PALLET P WHERE (SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA L "
            "WHERE L.ID_PALLET = P.ID_PALLET) <> 2"),
      0);
  // Each closed pallet's label is owed and its batch started once, after its box committed.
  EXPECT_EQ(lotesPallet, (std::vector<double>{1, 2}));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO WHERE ID_PALLET IN (1, 2)"), 2);
  EXPECT_TRUE(mensagens.empty()) << testing::PrintToString(mensagens);
}

// A pallet found full but still open (its capacity lowered, or left open by an earlier version)
// takes no more boxes: each label read for it is refused naming the pallet and its capacity, and
// nothing is recorded. Once the operator closes it with the frame's button (its label started),
// the next label opens the next pallet and the one after it fills and closes that.
TEST_F(FornecedorNaDoca, APalletFoundFullButOpenTakesNoMoreBoxesUntilItIsClosed) {
  (*erp)->Execute(
      "INSERT INTO VESKA_PCP.PALLET (ID_PALLET, SEQUENCIAL_PRODUTO, ORIGEM, SITUACAO, ID_RECEPCAO_PRODUTO) "
      "VALUES (900, 10, 'R', 'I', 1)");
  for (int caixa : {701, 702})
    (*erp)->Execute(
        "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, ID_PALLET) VALUES (:c, :n, 900)",
        {{"c", caixa}, {"n", "00000" + std::to_string(caixa)}});
  Paletizando([&](TF_Recepcao_Produto_Detalhe& d) {
    for (int vez = 0; vez < 2; ++vez) {
      SCOPED_TRACE(vez);
      kbtest::NextModal<QMessageBox> recusa(Responde("OK"));
      Le(d, "ABC001");
      EXPECT_TRUE(recusa.Acted());
      EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"), 0);
    }
    // The operator closes the full pallet, which the grid shows, with the frame's button.
    {
      kbtest::NextModal<QMessageBox> pergunta(Responde("Sim"));
      kbtest::Click(d.F_FramePaletizar1->btnEncerrarPallet);
      EXPECT_TRUE(pergunta.Acted());
    }
    for (const char* lote : {"ABC001", "ABC002"}) Le(d, lote);
  });
  const std::string recusada =
      "Problemas ao Gravar o Item da Recepção!\nA caixa não foi gravada: o Pallet 900 já está completo "
      "(capacidade: 2) e deve ser encerrado antes de receber outra caixa.";
  EXPECT_EQ(dialogos,
            (std::vector<std::string>{recusada, recusada,
                                      "Deseja encerrar o Pallet: 900 e emitir a etiqueta do mesmo?"}));
  EXPECT_EQ(CaixasNosPallets(), (std::vector<std::string>{"ABC001 1 C", "ABC002 1 C"}));
  EXPECT_EQ(Scalar("SELECT SITUACAO FROM VESKA_PCP.PALLET WHERE ID_PALLET = 900").AsString(), "C");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_PALLET = 900"), 2);
  EXPECT_EQ(lotesPallet, (std::vector<double>{900, 1}));
  EXPECT_TRUE(mensagens.empty()) << testing::PrintToString(mensagens);
}

// The close of the full pallet and its owed label are one unit with the box that fills it: when
// the label cannot be recorded the box is not recorded either, and no pallet is closed without
// its label (nor left open full).
TEST_F(Fornecedor, AFullPalletIsNeverClosedWithoutItsOwedLabel) {
  (*erp)->Execute("UPDATE VESKA_VEN.PRODUTO SET QUANTIDADE_CAIXA_PALLET = 1 WHERE SEQUENCIAL_PRODUTO = 10");
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO) VALUES (5, 'Pallet', 1)");
  (*erp)->Execute("INSERT INTO VESKA_PCP.PARAMETROS (CODIGO_EMPRESA, LAYOUT_PALLET_HOMOGENEO) VALUES (1, 5)");
  erp->Session().ExecuteRaw(
      "CREATE TRIGGER TRG_TESTE_FALHA BEFORE INSERT ON \"VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO\" "
      "WHEN NEW.ID_PALLET <> 0 BEGIN SELECT RAISE(ABORT, 'disco cheio'); END;");
  RecepcaoFornecedor(1);
  auto w = Lista();
  Abre(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    int lotes = 0;
    d.F_FramePaletizar1->IniciaLoteEtiqueta = [&](const TEtiqueta&) { ++lotes; };
    d.pnlPaletizar->setVisible(true);
    d.cbPaletizar->setChecked(true);
    dialogs.Expect({.action = [](const forms::DialogRequest& r) {
      EXPECT_TRUE(r.text.starts_with("Problemas ao Gravar o Item da Recepção!\r")) << r.text;
      EXPECT_NE(r.text.find("disco cheio"), std::string::npos) << r.text;
    }});
    d.DadosEntrada = "77889926120101032702150002ABC123";
    EXPECT_FALSE(d.ProcessaEtiquetaFornecedor());
    dialogs.VerifyAllShown();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.PALLET WHERE SITUACAO = 'C'"), 0);
    EXPECT_EQ(lotes, 0);
    EXPECT_FALSE(erp->Session().InTransaction());
  });
}

}  // namespace

namespace {

// Boxes received already under another invoice number stop the import at its first box.
TEST_F(Importacao, BoxesOfAnotherInvoiceStopTheImportWhereItIs) {
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
      "NUMERO_CAIXA, NUMERO_NOTA_ENTRADA) VALUES (80, 1, '00012340000', 999)");
  std::vector<std::string> lidas;
  dialogs.Expect(forms::mtError,
                 "Atenção! Itens foram recepcionados com o número de documento 999 ! Somente será permitido "
                 "recepcionar com este número de documento!",
                 forms::mrOk);
  Importa(
      Arquivo(kRetorno),
      [&](const std::string& c) {
        lidas.push_back(c);
        return true;
      },
      [&](TF_Recepcao_Produto_Detalhe& d) {
        EXPECT_EQ(d.lbInformation->text().toStdString(),
                  "Importação interrompida na linha 1. Linhas lidas: 0, recebidas: 0, recusadas: 0.");
      });
  EXPECT_TRUE(lidas.empty());
  dialogs.VerifyAllShown();
}

}  // namespace

namespace {

// A supplier's label read at the barcode bar passes the dispatcher and is received.
TEST_F(Fornecedor, LabelReadAtTheBarcodeBarIsReceivedWhenTheCompanyReadsSupplierLabels) {
  (*erp)->Execute("UPDATE VESKA_VEN.PARAMETROS SET UTILIZA_LEITURA_ETQ_FORNECEDOR = 1");
  RecepcaoFornecedor(1);
  auto w = Lista();
  Abre(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    EXPECT_TRUE(d.TrataCodigoBarras("77889926120101032702150002ABC123"));
  });
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ETIQUETA_FORNECEDOR = "
                  "'77889926120101032702150002ABC123' AND SEQUENCIAL_PRODUTO = 10 AND PESO = 21.5"),
            1);
  EXPECT_TRUE(mensagens.empty()) << mensagens.front();
}

}  // namespace

namespace {

// An antenna that is down when the window opens is reported once and connected once it is up.
TEST_F(Rfid, AntennaDownAtShowIsReportedOnceAndConnectedWhenItComesUp) {
  antenna.Stop();
  forms::ScriptedDialogPresenter::Expectation recusa;
  recusa.kind = forms::DialogKind::MessageDlg;
  recusa.type = forms::mtError;
  dialogs.Expect(recusa);
  auto w = Lista();
  Abre(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    d.tmrReconectaRFID->setInterval(50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.Pending() == 0; }, 30000))
        << "the refused connection is shown";
    QTest::qWait(300);  // several quiet retries
    EXPECT_EQ(dialogs.Records().size(), 1u);
    ASSERT_EQ(antenna.Start(port), port);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return antenna.Received() == "127.0.0.1:" + std::to_string(port); }, 30000));
    antenna.SendTag("KQ51");
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.UltimaTag.AsString() == "#KQ51"; }, 30000));
  });
  EXPECT_TRUE(mensagens.empty());
  dialogs.VerifyAllShown();
}

}  // namespace
