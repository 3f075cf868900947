// The divergence report of a reception: the table function's rows over an invoice with
// shortages, surpluses, a product not invoiced and a material not received, settled in part by a
// return invoice, a complement invoice and a stock adjustment; the report's pages from the list
// window, its PDF, and a reception without divergence.
#include <QFile>
#include <QPrinter>
#include <algorithm>

#include "ReceptionFixture.h"
#include "base/C_PesquisaGlobal5.h"
#include "base/U_Preview.h"
#include "forms/Form.h"
#include "platform/dialect/DialectFixture.h"
#include "reception/C_Recepcao_Produto.h"
#include "reception/U_RDivergenciaRecepcaoFisica.h"
#include "support/RealModal.h"

namespace {

class DivergenciaRecepcaoTest : public ReceptionFixture {
 public:
  void SetUp() override {
    ReceptionFixture::SetUp();
    static const char* const script[] = {
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL, "
        "TOLERANCIA_RECEPCAO) VALUES (1, '100', 'Picanha', 5001, 1)",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL) "
        "VALUES (2, '200', 'Cupim', 5002)",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL) "
        "VALUES (3, '300', 'Fraldinha', 5003)",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL) "
        "VALUES (4, '400', 'Acém', 5004)",
        // Invoice 1234 of reception 10; invoice 77 of reception 11 matches its reception.
        "INSERT INTO VESKA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, "
        "CODIGO_FORNECEDOR) VALUES (900, 1, 1234, '1', 60)",
        "INSERT INTO VESKA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, "
        "CODIGO_FORNECEDOR) VALUES (902, 1, 77, '2', 60)",
        "INSERT INTO VESKA_MAT.ITEM_ENTRADA (ID_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
        "CODIGO_ALMOXARIFADO, QUANTIDADE, PESO) VALUES (1, 900, 5001, 3, 10, 100)",
        "INSERT INTO VESKA_MAT.ITEM_ENTRADA (ID_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
        "CODIGO_ALMOXARIFADO, QUANTIDADE, PESO) VALUES (2, 900, 5002, 3, 5, 50)",
        "INSERT INTO VESKA_MAT.ITEM_ENTRADA (ID_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
        "CODIGO_ALMOXARIFADO, QUANTIDADE, PESO) VALUES (3, 900, 5003, 3, 2, 20)",
        "INSERT INTO VESKA_MAT.ITEM_ENTRADA (ID_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
        "CODIGO_ALMOXARIFADO, QUANTIDADE, PESO) VALUES (4, 900, 5005, 3, 3, 30)",
        "INSERT INTO VESKA_MAT.ITEM_ENTRADA (ID_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
        "QUANTIDADE, PESO) VALUES (5, 902, 5003, 1, 12)",
        // Received: Picanha 1 piece and 5 kg short (beyond its 1 % tolerance), Cupim 1 piece and
        // 2 kg over, Fraldinha as invoiced, Acém not invoiced, material 5005 not received.
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "SEQUENCIAL_PRODUTO, PESO, QUANTIDADE) VALUES (1, 10, 1, 50, 5)",
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "SEQUENCIAL_PRODUTO, PESO, QUANTIDADE) VALUES (2, 10, 1, 45, 4)",
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "SEQUENCIAL_PRODUTO, PESO, QUANTIDADE) VALUES (3, 10, 2, 52, 6)",
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "SEQUENCIAL_PRODUTO, PESO, QUANTIDADE) VALUES (4, 10, 3, 20, 2)",
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "SEQUENCIAL_PRODUTO, PESO, QUANTIDADE) VALUES (5, 10, 4, 10, 1)",
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "SEQUENCIAL_PRODUTO, PESO, QUANTIDADE) VALUES (6, 11, 3, 12, 1)",
        // Settled: Picanha by a return invoice, Cupim's weight by an entry adjustment, Acém by a
        // complement invoice. Another reception's adjustment does not count.
        "INSERT INTO VESKA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NUMERO_NOTA, SERIE, "
        "SEQUENCIAL_NOTA_ENTRADA) VALUES (700, 1, 55, '1', 900)",
        "INSERT INTO VESKA_VEN.ITEM_SAIDA_PRODUTO (SEQUENCIAL_ITEM_SAIDA, SEQUENCIAL_NOTA_SAIDA, "
        "SEQUENCIAL_PRODUTO, "
        "QUANTIDADE, PESO) VALUES (1, 700, 1, 1, 5)",
        "INSERT INTO VESKA_MAT.AJUSTE_ESTOQUE (ID_AJUSTE_ESTOQUE, CODIGO_EMPRESA, ID_RECEPCAO_PRODUTO, "
        "CODIGO_MATERIAL, TIPO_AJUSTE, QUANTIDADE) VALUES (1, 1, 10, 5002, 'E', 2)",
        "INSERT INTO VESKA_MAT.AJUSTE_ESTOQUE (ID_AJUSTE_ESTOQUE, CODIGO_EMPRESA, ID_RECEPCAO_PRODUTO, "
        "CODIGO_MATERIAL, TIPO_AJUSTE, QUANTIDADE) VALUES (2, 1, 11, 5002, 'S', 7)",
        "INSERT INTO VESKA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, "
        "CODIGO_FORNECEDOR, SEQUENCIAL_NOTA_COMPLEMENTADA) VALUES (901, 1, 1240, '1', 60, 900)",
        "INSERT INTO VESKA_MAT.ITEM_ENTRADA (ID_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
        "QUANTIDADE, PESO) VALUES (6, 901, 5004, 1, 10)",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
    Recepcao(10, "E", 1);
    Recepcao(11, "E", 1);
    Recepcao(12, "E", 1, 0, "L", 2);
    (*erp)->Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET DATA_RECEPCAO = TO_DATE('10/12/2026 08:30', 'DD/MM/YYYY "
        "HH24:MI'), "
        "SEQUENCIAL_NOTA_ENTRADA = DECODE(ID_RECEPCAO_PRODUTO, 10, 900, 11, 902, 12, 900), "
        "NUMERO_NOTA_ENTRADA = DECODE(ID_RECEPCAO_PRODUTO, 10, 1234, 77)");
  }
  std::unique_ptr<TF_Recepcao_Produto> ListaEm(int id, int empresa = 1) {
    auto w = Lista();
    w->DBLookupComboBox1->setCurrentIndex(
        w->DBLookupComboBox1->findData(QVariant::fromValue<qlonglong>(empresa)));
    w->cbEncerrados->setChecked(true);
    w->AtualizaGrid();
    EXPECT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{id})));
    return w;
  }
  // The texts of the report's pages as the preview shows them, blanks left out.
  std::vector<std::string> Paginas(TF_Recepcao_Produto& w, const std::string& pdf = "") {
    std::vector<std::string> textos;
    forms::ScopedModalHook<TF_Preview> hook([&](TF_Preview& p) {
      report::Report& r = *p.ppViewer1->GetReport();
      for (const report::PreparedPage& page : r.Pages())
        for (const std::string& t : page.Texts())
          if (!t.empty()) textos.push_back(t);
      if (!pdf.empty()) {
        r.ExportPdf(pdf);
        // Printed: drawn on a printer (one that writes a file here).
        QPrinter impressora(QPrinter::HighResolution);
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(QString::fromStdString(pdf + ".impresso.pdf"));
        r.PrintTo(impressora);
      }
      paginas = r.Pages();
      p.SetModalResult(forms::mrCancel);
    });
    w.B_RelDivergenciasClick();
    EXPECT_EQ(hook.Count(), 1);
    return textos;
  }
  std::vector<report::PreparedPage> paginas;
};

// Each expected text appears, in this order.
void EmOrdem(const std::vector<std::string>& textos, const std::vector<std::string>& esperados) {
  auto at = textos.begin();
  for (const std::string& e : esperados) {
    auto achado = std::find(at, textos.end(), e);
    ASSERT_NE(achado, textos.end()) << "\"" << e << "\" missing after \""
                                    << (at == textos.begin() ? "" : *(at - 1)) << "\"";
    at = achado + 1;
  }
}

TEST_F(DivergenciaRecepcaoTest, RowsPerMaterialWithTheirSettlementsAndHowToResolve) {
  using dialect_test::Rows;
  const Rows linhas = dialect_test::Query(
      erp->Session(),
      "SELECT codigo_material, tipo, codigo_produto, descricao_material, qtde_nota, peso_nota, qtde_recepcao,"
      "       peso_recepcao, ajuste_entrada, ajuste_saida, qtde_nf_complemento, peso_nf_complemento,"
      "       qtde_nf_devolucao, peso_nf_devolucao, diferenca_qtde, diferenca_peso, diferenca_ajuste_manual,"
      "       qtde_refaturamento, peso_refaturamento, codigo_almoxarifado, codigo_forn_cli, como_resolver"
      "  FROM TABLE(veska_ven.pkg_recepcao_produto.ppl_divergencia_recepcao(1, 10, NULL, NULL))"
      " ORDER BY codigo_material");
  EXPECT_EQ(
      linhas,
      (Rows{{"5001", "N", "100", "Picanha", "10", "100", "9", "95", "0", "0",  "0",
             "0",    "1", "5",   "0",       "0",  "0",   "0", "0",  "3", "60", "Divergência resolvida."},
            {"5002", "N",
             "200",  "Cupim",
             "5",    "50",
             "6",    "52",
             "2",    "0",
             "0",    "0",
             "0",    "0",
             "1",    "0",
             "-2",   "6",
             "50",   "3",
             "60",   "Sobra de 1 Pç. Solicitar ao fornecedor nota fiscal de complemento."},
            {"5004", "R", "400", "Acém", "0", "0", "1", "10", "0",    "0",  "1",
             "10",   "0", "0",   "0",    "0", "0", "0", "0",  "NULL", "60", "Divergência resolvida."},
            {"5005",
             "N",
             "NULL",
             "MATERIAL 5005",
             "3",
             "30",
             "0",
             "0",
             "0",
             "0",
             "0",
             "0",
             "0",
             "0",
             "-3",
             "-30",
             "0",
             "0",
             "0",
             "3",
             "60",
             "Produto da nota não recebido. Falta de 30,000 Kg e 3 Pç. Emitir nota fiscal de devolução ao "
             "fornecedor ou lançar ajuste de saída de 30,000 Kg."}}));
  // The invoice's summary on every row; Fraldinha, as invoiced, counts in it but is not listed.
  const Rows resumo = dialect_test::Query(
      erp->Session(),
      "SELECT DISTINCT divergencia FROM TABLE(veska_ven.pkg_recepcao_produto.ppl_divergencia_recepcao(1, 10, "
      "NULL, NULL))");
  EXPECT_EQ(
      resumo,
      (Rows{{"2 produto(s) com divergência pendente. Nota: 200,000 Kg / 20 Pç. Recepção: 177,000 Kg / 18 Pç. "
             "Diferença: -30,000 Kg / -2 Pç."}}));

  // The weight tolerance is a percent of the invoice weight; pieces have none.
  struct Caso {
    double tolerancia, peso;
    int pecas;
    const char* resolver;
  } casos[] = {
      {1, 12.1, 1, "(none)"},  // 0,1 kg over 12 kg is within 1 %
      {0, 12.1, 1,
       "Sobra de 0,100 Kg. Solicitar ao fornecedor nota fiscal de complemento ou lançar ajuste de entrada de "
       "0,100 Kg."},
      {1, 11.8, 2,
       "Peso e peças divergem em sentidos opostos (-0,200 Kg, 1 Pç). Solicitar o refaturamento da nota com "
       "11,800 Kg e 2 Pç."},
      {5, 11.5, 0, "Falta de 1 Pç. Emitir nota fiscal de devolução ao fornecedor."},
  };
  for (const Caso& c : casos) {
    (*erp)->Execute("UPDATE VESKA_VEN.PRODUTO SET TOLERANCIA_RECEPCAO = :t WHERE SEQUENCIAL_PRODUTO = 3",
                    {{"t", c.tolerancia}});
    (*erp)->Execute(
        "UPDATE VESKA_VEN.ITEM_RECEPCAO_PRODUTO SET PESO = :p, QUANTIDADE = :q "
        "WHERE ID_ITEM_RECEPCAO_PRODUTO = 6",
        {{"p", c.peso}, {"q", c.pecas}});
    const Rows r = dialect_test::Query(
        erp->Session(),
        "SELECT como_resolver FROM TABLE(veska_ven.pkg_recepcao_produto.ppl_divergencia_recepcao(1, 11, "
        "NULL, NULL))");
    EXPECT_EQ(r.empty() ? std::string("(none)") : r[0][0], c.resolver) << c.peso;
  }

  // By period: receptions of the company received in it (reception 12 is another company's).
  const Rows periodo = dialect_test::Query(
      erp->Session(),
      "SELECT DISTINCT id_recepcao_produto FROM "
      "TABLE(veska_ven.pkg_recepcao_produto.ppl_divergencia_recepcao("
      "1, 0, TO_DATE('10/12/2026', 'DD/MM/YYYY'), TO_DATE('10/12/2026', 'DD/MM/YYYY'))) ORDER BY 1");
  EXPECT_EQ(periodo, (Rows{{"10"}, {"11"}}));
  EXPECT_EQ(dialect_test::Query(
                erp->Session(),
                "SELECT COUNT(*) FROM TABLE(veska_ven.pkg_recepcao_produto.ppl_divergencia_recepcao("
                "1, 0, TO_DATE('11/12/2026', 'DD/MM/YYYY'), TO_DATE('31/12/2026', 'DD/MM/YYYY')))"),
            (Rows{{"0"}}));
}

TEST_F(DivergenciaRecepcaoTest, ThePreviewShowsTheGroupsSumsAndTotalAndTheReportExports) {
  auto w = ListaEm(10);
  const std::string pdf = folder.filePath("divergencias.pdf").toStdString();
  const std::vector<std::string> textos = Paginas(*w, pdf);
  EmOrdem(
      textos,
      {"Relatório de Divergências da Recepção Física", "EST11", "Período:", "10/12/2026 à 10/12/2026",
       "Empresa:", "1 - Matriz", "Recepção Física:", "10 - Fornecedor Ativo", "Produto", "Tolerância",
       "Nota Fiscal", "Recepção", "( - )", "Ajus. Entr.", "( + )", "Ajus. Sai.", "NF Compl.", "NF Dev.",
       "Diferença", "Resolução", "Pç", "Kg", "Pç", "Kg", "Kg", "Pç", "Kg", "Pç", "Pç", "Kg",
       // the reception's group
       "Nota Fiscal:", "1234", "Série:", "1", "Divergencias:",
       "2 produto(s) com divergência pendente. Nota: 200,000 Kg / 20 Pç. Recepção: 177,000 Kg / 18 Pç. "
       "Diferença: -30,000 Kg / -2 Pç.",
       // the rows, by material
       "100", "Picanha", "1,00", "10", "100,000", "9", "95,000", "0,000", "0,000", "0,000", "0", "5,000", "1",
       "0", "0,000", "Divergência resolvida.", "200", "Cupim", "0,00", "5", "50,000", "6", "52,000", "2,000",
       "0,000", "0,000", "0", "0,000", "0", "1", "0,000", "400", "Acém", "0,00", "0", "0,000", "1", "10,000",
       "0,000", "0,000", "10,000", "1", "0,000", "0", "0", "0,000", "Divergência resolvida.", "MATERIAL 5005",
       "0,00", "3", "30,000", "0", "0,000", "0,000", "0,000", "0,000", "0", "0,000", "0", "-3", "-30,000",
       // the reception's sums, then the grand total
       "18", "180,000", "16", "157,000", "2,000", "0,000", "10,000", "1", "5,000", "1", "-2", "-30,000",
       "Total Geral", "18", "180,000", "16", "157,000", "2,000", "0,000", "10,000", "1", "5,000", "1", "-2",
       "-30,000", "Página: 1", "Usuário: OPERADOR"});
  ASSERT_EQ(paginas.size(), 1u);
  // Numbers stand right-aligned under their unit titles; the memo wraps inside its column.
  const report::PreparedPage& pagina = paginas[0];
  auto caixa = [&](const std::string& texto, int vez = 1) {
    for (const report::Command& c : pagina.commands)
      if (c.kind == report::Command::Kind::Text && c.text.toStdString() == texto && --vez == 0) return c.rect;
    ADD_FAILURE() << texto;
    return QRectF();
  };
  const double margem = 10 / 25.4 * 96;                    // the 10 mm left margin
  EXPECT_NEAR(caixa("Kg", 1).right(), margem + 338, 0.5);  // invoice weight column
  EXPECT_NEAR(caixa("100,000").right(), margem + 338, 0.5);
  EXPECT_NEAR(caixa("-30,000", 2).right(), margem + 848, 0.5);  // the group's weight difference
  EXPECT_NEAR(caixa("Total Geral").left(), margem, 0.5);
  EXPECT_GT(caixa("Total Geral").top(), caixa("-30,000", 2).top());
  for (const report::Command& c : pagina.commands) {
    if (c.kind == report::Command::Kind::Text && c.text.startsWith(QStringLiteral("Sobra de"))) {
      EXPECT_GE(c.rect.left(), margem + 852 - 0.5);
    }
  }
  EXPECT_TRUE(pagina.landscape);
  EXPECT_EQ(TextosCortados(pagina), std::vector<std::string>{});

  QFile f(QString::fromStdString(pdf));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.read(5).startsWith("%PDF-"));
  EXPECT_GT(f.size(), 1000);
  QFile impresso(QString::fromStdString(pdf + ".impresso.pdf"));
  ASSERT_TRUE(impresso.open(QIODevice::ReadOnly));
  EXPECT_TRUE(impresso.read(5).startsWith("%PDF-"));
}

TEST_F(DivergenciaRecepcaoTest, WithoutDivergenceOnlyHeadersAndZeroTotals) {
  auto w = ListaEm(11);
  const std::vector<std::string> textos = Paginas(*w);
  // The period is a column of the rows: without rows it stays blank.
  EXPECT_EQ(std::find(textos.begin(), textos.end(), "10/12/2026 à 10/12/2026"), textos.end());
  EmOrdem(textos, {"Relatório de Divergências da Recepção Física", "Período:", "11 - Fornecedor Ativo",
                   "Resolução", "Total Geral", "0", "0,000", "0", "0,000", "0,000", "0,000", "0,000", "0",
                   "0,000", "0", "0", "0,000", "Usuário: OPERADOR"});
  EXPECT_EQ(std::find(textos.begin(), textos.end(), "Nota Fiscal:"), textos.end());
  EXPECT_EQ(std::find(textos.begin(), textos.end(), "Fraldinha"), textos.end());
}

TEST_F(DivergenciaRecepcaoTest, TheCompanyShownIsTheReceptionsOwn) {
  auto w = ListaEm(12, 2);
  const std::vector<std::string> textos = Paginas(*w);
  EmOrdem(textos, {"Empresa:", "2 - Filial", "Recepção Física:", "12 - Fornecedor Ativo", "Total Geral"});
}

// The form's own selection: the dates it requires, the reception named by its entity (a return
// batch of the bulletin too), the lookup on F3, and the preview of what it selects.
TEST_F(DivergenciaRecepcaoTest, TheSelectionChecksItsDatesAndNamesTheReception) {
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, CODIGO_EMPRESA, "
      "CODIGO_CLIENTE, "
      "DATA_BOLETIM) VALUES (5, 1, 50, TO_DATE('09/12/2026', 'DD/MM/YYYY'))");
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.LOTE_DEVOLUCAO (ID_LOTE_DEVOLUCAO, ID_BOLETIM_OCORRENCIA_DEV, "
      "GERA_RECEPCAO_FISICA) VALUES (40, 5, 1)");
  auto f = std::make_unique<TF_RDivergenciaRecepcaoFisica>();
  f->FormShow();
  EXPECT_EQ(f->cbEmpresa->currentText().toStdString(), "(01) Matriz");
  EXPECT_TRUE(TCF_Recepcao_Produto::DataDe(f->edtDataInicial).has_value());

  struct Caso {
    double recepcao;
    const char* entidade;
    bool aviso;
  } recepcoes[] = {{0, "<Todas>", false},
                   {10, "Fornecedor Ativo", false},
                   {40, "Fornecedor Ativo", false},
                   {99, "<Todas>", true}};
  for (const Caso& c : recepcoes) {
    if (c.aviso)
      dialogs.Expect(forms::mtWarning, "Recepção inválida ou não cadastrada no Sistema!", forms::mrOk);
    f->edtRecepcao->SetValue(c.recepcao);
    f->edtRecepcaoExit();
    EXPECT_EQ(f->lblRecepcao->text().toStdString(), c.entidade) << c.recepcao;
  }

  const double dia = forms::EncodeDate(2026, 12, 10);
  struct Datas {
    std::optional<double> inicial, final_;
    const char* aviso;
  } datas[] = {
      {std::nullopt, dia, "ATENÇÃO! É necessário informar a Data inicial. Por favor verifique."},
      {dia, std::nullopt, "ATENÇÃO! É necessário informar a Data final. Por favor verifique."},
      {dia + 1, dia, "ATENÇÃO! A Data Inicial deverá ser menor ou igual a Data Final. Por favor verifique."},
  };
  for (const Datas& d : datas) {
    TCF_Recepcao_Produto::SetData(f->edtDataInicial, d.inicial);
    TCF_Recepcao_Produto::SetData(f->edtDataFinal, d.final_);
    dialogs.Expect(forms::mtWarning, d.aviso, forms::mrOk);
    EXPECT_THROW(f->B_VisualizaClick(f->B_Visualiza), forms::EAbort) << d.aviso;
    EXPECT_FALSE(f->Q_Relatorio.Active());
  }

  // F3 opens the lookup over the period's receptions and return batches; the choice is named.
  TCF_Recepcao_Produto::SetData(f->edtDataInicial, dia - 1);
  TCF_Recepcao_Produto::SetData(f->edtDataFinal, dia);
  {
    forms::ScopedModalHook<TF_PesquisaGlobal5> pesquisa([&](TF_PesquisaGlobal5& p) {
      std::vector<int> ids;
      for (p.Query.First(); !p.Query.Eof(); p.Query.Next())
        ids.push_back(static_cast<int>(p.Query.Fields(0).AsInteger()));
      EXPECT_EQ(ids, (std::vector<int>{10, 11, 40}));
      p.Query.First();
      p.B_OKClick();
    });
    int tecla = Qt::Key_F3;
    f->edtRecepcaoKeyDown(tecla, Qt::NoModifier);
    EXPECT_EQ(pesquisa.Count(), 1);
  }
  EXPECT_EQ(f->edtRecepcao->Value(), 10);
  EXPECT_EQ(f->lblRecepcao->text().toStdString(), "Fornecedor Ativo");

  std::vector<std::string> textos;
  {
    forms::ScopedModalHook<TF_Preview> previa([&](TF_Preview& p) {
      for (const report::PreparedPage& page : p.ppViewer1->GetReport()->Pages())
        for (const std::string& t : page.Texts()) textos.push_back(t);
      p.SetModalResult(forms::mrCancel);
    });
    f->B_VisualizaClick(f->B_Visualiza);
  }
  EmOrdem(textos,
          {"09/12/2026 à 10/12/2026", "1 - Matriz", "10 - Fornecedor Ativo", "Picanha", "Total Geral"});
  EXPECT_FALSE(f->Q_Relatorio.Active());
  EXPECT_TRUE(dialogs.VerifyAllShown());
}

// The form's period as the operator types it: each date typed as its digits into its cleared
// editor, or over the whole date the editor shows (17/12/2026, all of it selected by Ctrl+A), and
// the report run by the form's own Visualiza button shows the period typed and the reception of
// 10/12/2026 in it.
TEST_F(DivergenciaRecepcaoTest, ThePeriodTakesTheDatesTypedIntoItsEditors) {
  forms::ModalHooks::SetUnhooked(nullptr);  // the preview runs its own modal loop
  forms::QtDialogPresenter qt;
  forms::DialogPresenter* anterior = forms::SetDialogPresenter(&qt);
  auto f = std::make_unique<TF_RDivergenciaRecepcaoFisica>();
  f->show();
  ASSERT_TRUE(kbtest::Activate(*f));
  struct Caso {
    bool sobre;  // typed over the date shown, else into the cleared editor
    const char *inicial, *final_;
  } casos[] = {{false, "09/12/2026", "10/12/2026"},
               {true, "10/12/2026", "15/12/2026"},
               {true, "01/12/2026", "31/12/2026"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.inicial) + " to " + c.final_);
    for (auto [e, data] : {std::pair{f->edtDataInicial, c.inicial}, std::pair{f->edtDataFinal, c.final_}}) {
      TCF_Recepcao_Produto::SetData(
          e, c.sobre ? std::optional<double>(forms::EncodeDate(2026, 12, 17)) : std::nullopt);
      ASSERT_EQ(e->text().toStdString(), c.sobre ? "17/12/2026" : " ");
      QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(12, e->height() / 2));
      if (c.sobre) QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(e, QString::fromLatin1(data).remove('/'));
      QTest::keyClick(e, Qt::Key_Tab);
      EXPECT_EQ(e->text().toStdString(), data) << e->objectName().toStdString();
    }
    kbtest::ModalWatch watch;
    std::vector<std::string> textos;
    kbtest::NextModal<TF_Preview> previa([&](TF_Preview& p) {
      for (const report::PreparedPage& page : p.ppViewer1->GetReport()->Pages())
        for (const std::string& t : page.Texts()) textos.push_back(t);
      kbtest::Click(p, "B_Sair");
    });
    kbtest::Click(*f, "B_Visualiza");
    EXPECT_TRUE(previa.Acted());
    EmOrdem(textos, {std::string(c.inicial) + " à " + c.final_, "Picanha", "Total Geral"});
  }
  f->hide();
  f.reset();
  forms::SetDialogPresenter(anterior);
}

}  // namespace
