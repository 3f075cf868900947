// The reception windows on a station's screen (1366 x 768), opened and worked as the operator does,
// in their real loops: every grid title, cell, label and button shows its whole text (measured with
// the metrics of the widget that draws it) under a title of the window's own; the listing and the
// reception report print whole titles and labels apart from their values; the weighing panel shows
// no earlier product beside a refused code; Escape on an untouched new reception asks nothing; a
// weight-range category keeps the product locked through a change of entry mode; Enter in the
// product lookup chooses the highlighted row.
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "ReceptionFixture.h"
#include "base/C_PesquisaGlobal5.h"
#include "base/U_MensagemPadrao.h"
#include "base/U_Preview.h"
#include "forms/core/Folders.h"
#include "peripherals/U_ImpressaoEtiquetaInternaGRF.h"
#include "reception/U_Login.h"
#include "reception/U_RecepcaoProdutoDetalheRetornoEstoque.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"
#include "reception/U_Recepcao_Produto_Janelas.h"
#include "report/PreviewWidget.h"
#include "report/Report.h"
#include "support/RealModal.h"
#include "support/TextosNaJanela.h"

namespace {

using testsupport::TextosCortadosNaJanela;

class TextosInteiros : public ReceptionFixture {
 public:
  void SetUp() override {
    setenv("ClientName", "ESTACAO01", 1);
    ReceptionFixture::SetUp();
    forms::SetWorkingFolder(folder.path().toStdString() + "/");
    ServicosRecepcao().Detalhe = DetalheRecepcaoPadrao;
    static const char* const script[] = {
        "INSERT INTO VESKA_MAT.GRUPO (CODIGO_GRUPO, DESCRICAO) VALUES (1, 'Bovinos')",
        "INSERT INTO VESKA_MAT.FAMILIA (CODIGO_FAMILIA, DESCRICAO) VALUES (1, 'Desossados')",
        "INSERT INTO VESKA_MAT.MATERIAL (CODIGO_MATERIAL, CODIGO_GRUPO, CODIGO_FAMILIA) VALUES (101, 1, 1)",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL) "
        "VALUES (101, '101', 'CARNE BOVINA DESOSSADA CONGELADA - CONTRAFILE COM CORDAO', 101)",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) "
        "VALUES (102, '102', 'CARNE BOVINA DESOSSADA CONGELADA - CONTRAFILE SEM CORDAO')",
        "INSERT INTO VESKA_VEN.DESTINO_RECEPCAO_PRODUTO (ID_DESTINO_RECEPCAO_PRODUTO, CODIGO_DESTINO, "
        "DESCRICAO, ATIVO) VALUES (30, 3, 'Estoque', 1)",
        "INSERT INTO VESKA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) VALUES (7, 1, "
        "'Frios')",
        "UPDATE VESKA_VEN.ENTIDADE SET RAZAO_SOCIAL = 'FRIGORIFICO FORNECEDOR DE CARNES DO BRASIL CENTRAL "
        "LTDA' WHERE ID_ENTIDADE = 500",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
    for (int id : {10, 11}) Recepcao(id, "C", 0);
    Recepcao(12, "C", 1);
    (*erp)->Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET ANO_ORDEM_COMPRA = 2026, NUMERO_ORDEM_COMPRA = 123456, "
        "SEQUENCIAL_TRANSPORTADORA = 1, PLACA_VEICULO = 'ABC1D23'");
    int item = 1;
    for (int produto : {101, 102})
      (*erp)->Execute(
          "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
          "SEQUENCIAL_PRODUTO, NUMERO_CAIXA, PESO, QUANTIDADE, ID_DESTINO_RECEPCAO_PRODUTO, "
          "CODIGO_ALMOXARIFADO) VALUES (:i, 10, :p, :c, 21.5, 1, 30, 7)",
          {{"i", item}, {"p", produto}, {"c", "0000010" + std::to_string(item)}}),
          ++item;
    forms::ModalHooks::SetUnhooked(nullptr);
    anterior = forms::SetDialogPresenter(&qt);
  }
  void TearDown() override {
    forms::SetDialogPresenter(anterior);
    ReceptionFixture::TearDown();
    forms::SetWorkingFolder("");
  }
  std::unique_ptr<TF_Recepcao_Produto> ListaNaTela(const char* tipo) {
    auto w = Lista();
    w->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo(tipo)->posicao);
    w->cbEncerrados->setChecked(true);
    w->AtualizaGrid();
    w->resize(1366, 768 - 40);
    w->show();
    Assenta();
    return w;
  }

  forms::QtDialogPresenter qt;
  forms::DialogPresenter* anterior = nullptr;
};

// A window's title and the texts it cuts, on the station's screen.
struct Vista {
  std::string titulo;
  std::vector<std::string> cortados;
};
Vista VistaDe(QWidget& janela, bool celulas = true) {
  Assenta();
  return {janela.windowTitle().toStdString(), TextosCortadosNaJanela(janela, celulas ? 50 : 0)};
}

// The list, the product detail window over it with its products grid, and the graphic-files window
// over that, each opened by the operator's click in its real loop: each says its own title and
// shows every grid title, cell, label and button whole. The list's grid titles are read whole
// while its current column's title is bold.
TEST_F(TextosInteiros, EachWindowShowsItsTextsWholeUnderItsOwnTitle) {
  (*erp)->Execute("INSERT INTO VESKA_PCP.PACOTE_GRF VALUES (1, 'Logotipos')");
  auto w = ListaNaTela("C");
  ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{10})));
  std::map<std::string, Vista> vistas;
  vistas["lista"] = VistaDe(*w, false);
  {
    kbtest::ModalWatch watch;
    kbtest::NextModal<TF_Recepcao_Produto_Detalhe> detalhe([&](TF_Recepcao_Produto_Detalhe& d) {
      vistas["detalhe"] = VistaDe(d);
      kbtest::NextModal<TF_ImpressaoEtiquetaInternaGRF> pacotes([&](TF_ImpressaoEtiquetaInternaGRF& g) {
        vistas["pacotes"] = VistaDe(g);
        kbtest::Click(g, "B_Sair");
      });
      kbtest::Click(d, "btnCarregarGRF");
      kbtest::Click(d, "B_Sair");
    });
    kbtest::Click(*w, "B_Altera");
    EXPECT_TRUE(detalhe.Acted());
  }
  const struct {
    const char* janela;
    const char* titulo;
  } casos[] = {
      {"lista", "Recepção de Produto"},
      {"detalhe", "Detalhe Recepção Produto - 10"},
      {"pacotes", "Selecionar Pacotes GRF"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.janela);
    ASSERT_EQ(vistas.count(c.janela), 1u);
    EXPECT_EQ(vistas[c.janela].titulo, c.titulo);
    EXPECT_EQ(vistas[c.janela].cortados, std::vector<std::string>{});
  }
}

// The return-to-stock window opened for a change (after the login) names its reception in its title,
// as the product detail window does, and shows its texts whole.
TEST_F(TextosInteiros, TheReturnToStockWindowNamesItsReception) {
  Recepcao(20, "N", 0);
  ServicosRecepcao().Detalhe = DetalheRecepcaoDaLista;
  auto w = ListaNaTela("N");
  ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{20})));
  Vista vista;
  {
    kbtest::ModalWatch watch;
    kbtest::NextModal<TF_Login> login(EntraSupervisor<TF_Login>);
    // The station has no scale on its port.
    kbtest::NextModal<QMessageBox> semBalanca(
        [](QMessageBox& m) { kbtest::Click(kbtest::ButtonWithText(m, "OK")); });
    kbtest::NextModal<TF_RecepcaoProdutoDetalheRetornoEstoque> retorno(
        [&](TF_RecepcaoProdutoDetalheRetornoEstoque& d) {
          vista = VistaDe(d);
          kbtest::Click(d, "B_Sair");
        });
    kbtest::Click(*w, "B_Altera");
    EXPECT_TRUE(retorno.Acted());
  }
  EXPECT_EQ(vista.titulo, "Detalhe Recepção Produto - 20");
  EXPECT_EQ(vista.cortados, std::vector<std::string>{});
}

// The list's listing on its page: every column title it prints is whole, and no text passes the
// page's printable width (a column that would is left out whole).
TEST_F(TextosInteiros, TheListingPrintsWholeColumnTitlesWithinThePage) {
  auto w = ListaNaTela("C");
  std::vector<std::string> titulos;
  for (const dbc::TColumn& c : w->DBGrid1->Columns()) titulos.push_back(c.Title);
  std::vector<std::string> cortados, fora;
  int impressos = 0;
  {
    kbtest::ModalWatch watch;
    kbtest::NextModal<report::PreviewWindow> previa([&](report::PreviewWindow& p) {
      report::Report& r = *p.Viewer().GetReport();
      ASSERT_GE(r.PageCount(), 1);
      const report::PreparedPage& pagina = r.Page(1);
      const double direita = pagina.width - (pagina.width - r.PrintableWidth()) / 2;
      for (const std::string& t : TextosCortados(pagina))
        if (std::find(titulos.begin(), titulos.end(), t) != titulos.end()) cortados.push_back(t);
      for (const report::Command& c : pagina.commands) {
        if (c.kind != report::Command::Kind::Text) continue;
        if (std::find(titulos.begin(), titulos.end(), c.text.toStdString()) != titulos.end()) ++impressos;
        if (c.rect.right() > direita + 0.5) fora.push_back(c.text.toStdString());
      }
      kbtest::Click(qobject_cast<QAbstractButton*>(
          p.findChild<QToolBar*>()->widgetForAction(p.findChild<QAction*>("Close"))));
    });
    kbtest::Click(w->B_Print);
    EXPECT_TRUE(previa.Acted());
  }
  EXPECT_GE(impressos, 5);
  EXPECT_EQ(cortados, std::vector<std::string>{});
  EXPECT_EQ(fora, std::vector<std::string>{});
}

// The reception report: each label ends at least two blanks of its font before its value starts,
// and every value, long names too, is whole in its box and within the page's printable width.
TEST_F(TextosInteiros, TheReceptionReportsLabelsStandApartFromTheirValues) {
  auto w = ListaNaTela("C");
  ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{12})));
  (*erp)->Execute("UPDATE VESKA_VEN.ITEM_RECEPCAO_PRODUTO SET ID_RECEPCAO_PRODUTO = 12");
  // Long names beside their labels: the entity's (set up above), the warehouse's and the carrier's.
  (*erp)->Execute(
      "INSERT INTO VESKA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) VALUES (9, 1, "
      "'CAMARA DE CONGELADOS DA UNIDADE FRIGORIFICA CENTRAL')");
  (*erp)->Execute(
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET CODIGO_ALMOXARIFADO = 9 WHERE ID_RECEPCAO_PRODUTO = 12");
  (*erp)->Execute(
      "UPDATE VESKA_VEN.TRANSPORTADORA SET RAZAO_SOCIAL = 'TRANSPORTADORA DE CARGAS REFRIGERADAS DO PLANALTO "
      "CENTRAL LTDA' WHERE SEQUENCIAL_TRANSPORTADORA = 1");
  std::vector<std::string> colados, fora, cortados;
  int rotulos = 0;
  {
    kbtest::ModalWatch watch;
    kbtest::NextModal<TF_Preview> previa([&](TF_Preview& p) {
      report::Report& r = *p.ppViewer1->GetReport();
      ASSERT_GE(r.PageCount(), 1);
      const report::PreparedPage& pagina = r.Page(1);
      const double direita = pagina.width - (pagina.width - r.PrintableWidth()) / 2;
      cortados = TextosCortados(pagina);
      std::vector<const report::Command*> textos;
      for (const report::Command& c : pagina.commands)
        if (c.kind == report::Command::Kind::Text && !c.text.isEmpty()) textos.push_back(&c);
      for (const report::Command* c : textos) {
        const report::Font& fonte = (*pagina.fonts)[static_cast<size_t>(c->font)];
        if (c->align == report::Align::Left &&
            c->rect.left() + report::TextWidth(fonte, c->text) > direita + 0.5)
          fora.push_back(c->text.toStdString());
        const bool rotulo = c->text.endsWith(':') || c->text == QStringLiteral("Abaixo Peso Líquido");
        if (!rotulo || c->align != report::Align::Left) continue;
        // Its value: the nearest text to its right on its line.
        const report::Command* valor = nullptr;
        for (const report::Command* v : textos)
          if (v != c && std::abs(v->rect.top() - c->rect.top()) < 1 && v->rect.left() > c->rect.left() &&
              (!valor || v->rect.left() < valor->rect.left()))
            valor = v;
        if (!valor) continue;
        ++rotulos;
        const double fim = c->rect.left() + report::TextWidth(fonte, c->text);
        if (valor->rect.left() - fim < report::TextWidth(fonte, QStringLiteral("  ")))
          colados.push_back(c->text.toStdString() + valor->text.toStdString());
      }
      kbtest::Click(p, "B_Sair");
    });
    kbtest::Click(w->B_Imprime);
    EXPECT_TRUE(previa.Acted());
  }
  EXPECT_GE(rotulos, 12);
  EXPECT_EQ(cortados, std::vector<std::string>{});
  EXPECT_EQ(colados, std::vector<std::string>{});
  EXPECT_EQ(fora, std::vector<std::string>{});
}

// The product typed in the weighing panel: a code that is not a product takes away the name, group
// and family of the product typed before it, and the window opened again shows no product's group
// and family; the same for a second product, and again.
TEST_F(TextosInteiros, AProductCodeRefusedOrAWindowOpenedAgainShowsNoEarlierProduct) {
  Recepcao(13, "C", 0, 0, "B");  // weighed on the scale: the product edit is there
  auto w = ListaNaTela("C");
  struct Rotulos {
    std::string produto, grupo, familia;
    bool operator==(const Rotulos&) const = default;
  };
  auto rotulos = [](TF_Recepcao_Produto_Detalhe& d) {
    return Rotulos{d.L_Produto->text().toStdString(), d.lblDescricaoGrupo->text().toStdString(),
                   d.lblDescricaoFamilia->text().toStdString()};
  };
  auto digita = [](TF_Recepcao_Produto_Detalhe& d, const char* codigo) {
    d.SetActiveControl(d.edProduto);
    d.edProduto->selectAll();
    QTest::keyClick(d.edProduto, Qt::Key_Delete);
    QTest::keyClicks(d.edProduto, codigo);
    QTest::keyClick(d.edProduto, Qt::Key_Tab);
  };
  const Rotulos vazio{"", "", ""};
  const Rotulos contrafile{"CARNE BOVINA DESOSSADA CONGELADA - CONTRAFILE COM CORDAO", "Bovinos",
                           "Desossados"};
  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez);
    ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{13})));
    kbtest::ModalWatch watch;
    kbtest::NextModal<TF_Recepcao_Produto_Detalhe> detalhe([&](TF_Recepcao_Produto_Detalhe& d) {
      ASSERT_TRUE(d.edProduto->isVisible() && d.edProduto->isEnabled());
      EXPECT_EQ(d.edProduto->text(), "");
      EXPECT_EQ(rotulos(d), vazio);
      digita(d, "101");
      EXPECT_EQ(rotulos(d), contrafile);
      {
        std::string mensagem;
        kbtest::NextModal<TF_MensagemPadrao> naoEncontrado([&](TF_MensagemPadrao& m) {
          mensagem = m.lblMsg->text().toStdString();
          kbtest::Click(m.btnOk);
        });
        digita(d, "999");
        EXPECT_EQ(mensagem, "Produto não encontrado!");
      }
      EXPECT_EQ(rotulos(d), vazio);
      digita(d, "101");
      EXPECT_EQ(rotulos(d), contrafile);
      digita(d, "");
      EXPECT_EQ(rotulos(d), vazio);
      digita(d, "101");
      kbtest::Click(d, "B_Sair");
    });
    kbtest::Click(*w, "B_Altera");
    EXPECT_TRUE(detalhe.Acted());
  }
}

// Escape on a new reception the operator has not touched closes it without asking to save and
// records nothing; once a field was typed, Escape asks, and "Não" drops the new reception. Each
// twice, as a day's second new reception opens the window again.
TEST_F(TextosInteiros, EscapeOnAnUntouchedNewReceptionAsksNothing) {
  auto w = ListaNaTela("C");
  const int antes = Count("SELECT COUNT(*) FROM VESKA_VEN.RECEPCAO_PRODUTO");
  const struct {
    const char* nome;
    const char* placa;  // typed into the plate edit, or nothing
  } casos[] = {{"intocada", nullptr}, {"placa", "ABC1D23"}, {"intocada", nullptr}, {"placa", "XYZ9A99"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    kbtest::ModalWatch watch;
    std::vector<std::string> perguntas;
    kbtest::NextModal<TF_Recepcao_Produto_Detalhe> detalhe([&](TF_Recepcao_Produto_Detalhe& d) {
      ASSERT_EQ(d.MainTable->State(), db::TDataSetState::dsInsert);
      if (c.placa) {
        d.SetActiveControl(d.DBEdit10);
        QTest::keyClicks(d.DBEdit10, c.placa);
      }
      std::optional<kbtest::NextModal<QMessageBox>> pergunta;
      if (c.placa)
        pergunta.emplace([&](QMessageBox& m) {
          perguntas.push_back(m.text().toStdString());
          kbtest::Click(kbtest::ButtonWithText(m, "Não"));
        });
      kbtest::Key(d, Qt::Key_Escape);
      EXPECT_FALSE(d.isVisible());
    });
    kbtest::Click(*w, "B_Novo");
    EXPECT_TRUE(detalhe.Acted());
    EXPECT_EQ(perguntas, c.placa ? std::vector<std::string>{"Dados alterados. Deseja gravar o registro?"}
                                 : std::vector<std::string>{});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.RECEPCAO_PRODUTO"), antes);
    EXPECT_NE(w->MainTable.State(), db::TDataSetState::dsInsert);
  }
}

// A weight-range category locks the product edit and its lookup button; a change of entry mode
// afterwards (the operator's click on another mode and back) keeps them locked, and a common
// category opens them again.
TEST_F(TextosInteiros, AChangeOfEntryModeKeepsTheProductLockedByAWeightRangeCategory) {
  static const char* const script[] = {
      "INSERT INTO VESKA_VEN.CATEGORIA_RECEPCAO_PRODUTO (ID_CATEGORIA_RECEPCAO_PRODUTO, CODIGO_CATEGORIA, "
      "DESCRICAO, CLASSIFICAR_POR_FAIXA_PESO) VALUES (3, 7, 'Por faixa', 1)",
      "INSERT INTO VESKA_VEN.CATEGORIA_RECEPCAO_PRODUTO (ID_CATEGORIA_RECEPCAO_PRODUTO, CODIGO_CATEGORIA, "
      "DESCRICAO, CLASSIFICAR_POR_FAIXA_PESO) VALUES (4, 8, 'Comum', 0)",
  };
  for (const char* sql : script) (*erp)->Execute(sql);
  Recepcao(13, "C", 0, 0, "B");
  auto w = ListaNaTela("C");
  ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{13})));
  auto categoria = [](TF_Recepcao_Produto_Detalhe& d, const char* codigo) {
    d.SetActiveControl(d.DBEditCategoria);
    d.DBEditCategoria->selectAll();
    QTest::keyClick(d.DBEditCategoria, Qt::Key_Delete);
    QTest::keyClicks(d.DBEditCategoria, codigo);
    QTest::keyClick(d.DBEditCategoria, Qt::Key_Tab);
  };
  auto modo = [](TF_Recepcao_Produto_Detalhe& d, char forma) {
    for (size_t i = 0; i < recepcao::FormasEntrada().size(); ++i)
      if (recepcao::FormasEntrada()[i].codigo == forma) kbtest::Click(d.rgFormaEntradaItens[i]);
    ASSERT_EQ(d.FormaEntrada(), forma);
  };
  kbtest::ModalWatch watch;
  kbtest::NextModal<TF_Recepcao_Produto_Detalhe> detalhe([&](TF_Recepcao_Produto_Detalhe& d) {
    const struct {
      const char* categoria;
      bool livre;
    } casos[] = {{"7", false}, {"8", true}, {"7", false}};
    for (const auto& c : casos) {
      SCOPED_TRACE(c.categoria);
      categoria(d, c.categoria);
      for (char forma : {'P', 'B', 'P', 'B'}) {
        SCOPED_TRACE(forma);
        modo(d, forma);
        EXPECT_EQ(d.edProduto->isEnabled(), c.livre);
        EXPECT_EQ(d.B_Produto->isEnabled(), c.livre);
      }
    }
    d.Cancela();
    d.MainTable->Cancel();
    kbtest::Click(d, "B_Sair");
  });
  kbtest::Click(*w, "B_Altera");
  EXPECT_TRUE(detalhe.Acted());
}

// F3 on the product edit opens the products' lookup in its real loop over the detail window, the
// search box focused and the first row highlighted. Enter there searches (the names that start
// with its text, or every product when it is empty) and the grid takes the focus with the first row
// highlighted; Enter then chooses that row. Back in the search box, a longer text that finds one
// product chooses it at once. Each choice fills the product edit and its name; each case twice.
TEST_F(TextosInteiros, EnterInTheProductLookupChoosesTheHighlightedRow) {
  for (int i = 3; i <= 11; ++i)
    (*erp)->Execute(
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (:s, :c, :d)",
        {{"s", 100 + i},
         {"c", std::to_string(100 + i)},
         {"d", "CARNE BOVINA DESOSSADA PECA " + std::to_string(i)}});
  (*erp)->Execute("UPDATE VESKA_VEN.PRODUTO SET DESCRICAO_FATURAMENTO = DESCRICAO");
  Recepcao(13, "C", 0, 0, "B");
  auto w = ListaNaTela("C");
  ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{13})));
  const struct {
    const char* texto;  // typed into the search box before Enter
    const char* mais;   // typed after it back in the search box, before Enter again; or nothing
    int linhas;         // rows the first search leaves
    const char* produto;
  } casos[] = {
      {"", nullptr, 11, "101"},
      {"carne bovina desossada congelada", nullptr, 2, "101"},
      {"carne bovina", " desossada congelada - contrafile sem", 11, "102"},
  };
  kbtest::ModalWatch watch;
  kbtest::NextModal<TF_Recepcao_Produto_Detalhe> detalhe([&](TF_Recepcao_Produto_Detalhe& d) {
    for (int vez = 0; vez < 2; ++vez)
      for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.texto) + (c.mais ? c.mais : "") + " " + std::to_string(vez));
        d.SetActiveControl(d.edProduto);
        d.edProduto->clear();
        kbtest::NextModal<TF_PesquisaGlobal5> pesquisa([&](TF_PesquisaGlobal5& p) {
          EXPECT_EQ(QApplication::focusWidget(), p.Word_Search);
          EXPECT_EQ(p.DBGrid1->currentIndex().row(), 0);
          // The last search's text is there, selected: typing replaces it, Delete empties it.
          if (*c.texto)
            QTest::keyClicks(p.Word_Search, QString::fromUtf8(c.texto));
          else
            QTest::keyClick(p.Word_Search, Qt::Key_Delete);
          QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
          ASSERT_TRUE(p.isVisible());
          EXPECT_EQ(p.Query.RecordCount(), c.linhas);
          EXPECT_EQ(QApplication::focusWidget(), p.DBGrid1);
          EXPECT_EQ(p.DBGrid1->currentIndex().row(), 0);
          if (c.mais) {
            QTest::mouseClick(p.Word_Search, Qt::LeftButton);
            QTest::keyClick(p.Word_Search, Qt::Key_End);
            QTest::keyClicks(p.Word_Search, QString::fromUtf8(c.mais));
          }
          QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        QTest::keyClick(d.edProduto, Qt::Key_F3);
        EXPECT_TRUE(pesquisa.Acted());
        EXPECT_EQ(d.edProduto->text().toStdString(), c.produto);
        EXPECT_FALSE(d.L_Produto->text().isEmpty());
      }
    kbtest::Click(d, "B_Sair");
  });
  kbtest::Click(*w, "B_Altera");
  EXPECT_TRUE(detalhe.Acted());
}

}  // namespace
