// The reception report over a reception with two products: its page texts, the print mark set
// only by a real print or export, and nothing at all for a reception without items.
#include <QFile>

#include "ReceptionFixture.h"
#include "base/U_Preview.h"
#include "db/oracle/Packages.h"
#include "forms/Form.h"
#include "reception/U_Recepcao_Produto_Relatorios.h"
#include "support/RealModal.h"

namespace {

class RelatorioRecepcaoTest : public ReceptionFixture {
 public:
  void SetUp() override {
    ReceptionFixture::SetUp();
    static const char* const script[] = {
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, PESO_LIQUIDO) "
        "VALUES (1, '100', 'Picanha', 12)",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (2, '200', "
        "'Cupim')",
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "SEQUENCIAL_PRODUTO, NUMERO_CAIXA, PESO, QUANTIDADE) VALUES (1, 10, 2, 'C3', 10, 1)",
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "SEQUENCIAL_PRODUTO, NUMERO_CAIXA, PESO, QUANTIDADE) VALUES (2, 10, 1, 'C1', 11.5, 2)",
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "SEQUENCIAL_PRODUTO, NUMERO_CAIXA, PESO, QUANTIDADE) VALUES (3, 10, 1, 'C2', 13, 3)",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
    Recepcao(10, "E", 1);
    Recepcao(11, "E", 1);
    (*erp)->Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET OBSERVACAO = 'Carga recebida com atraso de duas horas por "
        "causa da chuva na estrada; lacre 4471 conferido' || CHR(13) || CHR(10) || 'Motorista: Jair' "
        "WHERE ID_RECEPCAO_PRODUTO = 10");
  }
  std::unique_ptr<TF_Recepcao_Produto> ListaEm(int id) {
    auto w = Lista();
    w->cbEncerrados->setChecked(true);
    w->AtualizaGrid();
    EXPECT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{id})));
    return w;
  }
  int Impresso(int id) {
    return Count("SELECT IMPRESSO FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = " +
                 std::to_string(id));
  }
};

TEST_F(RelatorioRecepcaoTest, PreviewShowsTheProductsAndOnlyAnExportMarksItPrinted) {
  auto w = ListaEm(10);
  std::vector<std::string> textos;
  const std::string pdf = folder.filePath("recepcao.pdf").toStdString();
  int vezes = 0;
  forms::ScopedModalHook<TF_Preview> hook([&](TF_Preview& p) {
    ++vezes;
    report::Report& r = *p.ppViewer1->GetReport();
    ASSERT_EQ(r.PageCount(), 1);
    textos = r.Page(1).Texts();
    EXPECT_EQ(TextosCortados(r.Page(1)), std::vector<std::string>{});
    if (vezes == 2) r.ExportPdf(pdf);
    p.SetModalResult(forms::mrCancel);
  });
  w->B_ImprimeClick();
  EXPECT_EQ(Impresso(10), 0);  // viewing is not printing
  const std::vector<std::string> esperados = {"Recepção de Produtos - 10",
                                              "Tipo Recepção :",
                                              "Entrada Produtos",
                                              "Entidade :",
                                              "50 - Fornecedor Ativo",
                                              "Produto :",
                                              "100 - Picanha",
                                              "11,500",
                                              "13,000",
                                              "Total do Produto:",
                                              "2 Cx   5 Peças   24,500 Kg",
                                              "Média Cx:",
                                              "12,250",
                                              "Acima Peso Líquido:",
                                              "3 Peças   13,000 Kg",
                                              "Abaixo Peso Líquido",
                                              "2 Peças   11,500 Kg",
                                              "200 - Cupim",
                                              "10,000",
                                              "1 Cx   1 Peças   10,000 Kg",
                                              "Total Geral:",
                                              "3 Cx   6 Peças   34,500 Kg",
                                              "11,500",
                                              "OPERADOR",
                                              "Código :",
                                              "Usuário:",
                                              "Observações :",
                                              "Motorista: Jair"};
  for (const std::string& t : esperados)
    EXPECT_NE(std::find(textos.begin(), textos.end(), t), textos.end()) << t;
  // The whole observation, on as many lines as it takes.
  std::string observacao;
  for (const std::string& t : textos)
    if (t.find("Carga") != std::string::npos ||
        (!observacao.empty() && observacao.find("4471") == std::string::npos))
      observacao += (observacao.empty() ? "" : " ") + t;
  EXPECT_NE(observacao.find("lacre 4471 conferido"), std::string::npos) << observacao;
  // No plate: neither the plate nor its label.
  EXPECT_EQ(std::find(textos.begin(), textos.end(), "Placa Veículo :"), textos.end());
  // Picanha before Cupim: groups by product in name order.
  const auto picanha = std::find(textos.begin(), textos.end(), "100 - Picanha");
  const auto cupim = std::find(textos.begin(), textos.end(), "200 - Cupim");
  EXPECT_LT(picanha, cupim);

  w->B_ImprimeClick();
  EXPECT_EQ(vezes, 2);
  EXPECT_EQ(Impresso(10), 1);
  QFile f(QString::fromStdString(pdf));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.read(5).startsWith("%PDF-"));
}

// The report as the operator opens it (the list's "Imprime" and the preview's "Sair", in their
// real loops): the observation ends where its text ends, whatever line breaks were typed after it,
// and the warehouse is named by the ERP's own routine (here one the test puts in the stand-in's
// place, whose name the table does not hold); the next report the same.
TEST_F(RelatorioRecepcaoTest, TheObservationEndsWithItsTextAndTheWarehouseIsNamedByTheErp) {
  forms::ModalHooks::SetUnhooked(nullptr);
  auto& rotinas = db::oracle::Packages::Instance();
  const auto original = rotinas.Find("VESKA_MAT.DESCRICAO_ALMOXARIFADO");
  ASSERT_TRUE(original);
  rotinas.RegisterFunction("VESKA_MAT.DESCRICAO_ALMOXARIFADO", {db::oracle::ParamMode::In},
                           [](db::Session&, db::oracle::PackageArgs& a) {
                             return db::Variant("Câmara " + a[0].AsString() + " segundo o ERP");
                           });
  struct Volta {
    std::shared_ptr<const db::oracle::PackageEntry> e;
    ~Volta() { db::oracle::Packages::Instance().Register(*e); }
  } volta{original};
  (*erp)->Execute("INSERT INTO VESKA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, DESCRICAO) VALUES (7, 'Tabela')");
  (*erp)->Execute(
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET CODIGO_ALMOXARIFADO = 7, OBSERVACAO = 'Lacre conferido' || "
      "CHR(13) "
      "|| CHR(10) || CHR(13) || CHR(10) || CHR(10) WHERE ID_RECEPCAO_PRODUTO = 10");
  forms::QtDialogPresenter qt;
  forms::DialogPresenter* anterior = forms::SetDialogPresenter(&qt);
  auto w = ListaEm(10);
  w->show();
  for (int vez = 0; vez < 2; ++vez) {
    kbtest::ModalWatch watch;
    std::vector<std::string> textos;
    kbtest::NextModal<TF_Preview> previa([&](TF_Preview& p) {
      report::Report& r = *p.ppViewer1->GetReport();
      ASSERT_EQ(r.PageCount(), 1);
      textos = r.Page(1).Texts();
      kbtest::Click(p, "B_Sair");
    });
    kbtest::Click(w->B_Imprime);
    // The observation's one line, and no empty line under it.
    const auto linha = std::find(textos.begin(), textos.end(), "Lacre conferido");
    ASSERT_NE(linha, textos.end()) << vez;
    EXPECT_TRUE(linha + 1 == textos.end() || !(linha + 1)->empty()) << vez;
    EXPECT_NE(std::find(textos.begin(), textos.end(), "7 - Câmara 7 segundo o ERP"), textos.end()) << vez;
  }
  w.reset();
  forms::SetDialogPresenter(anterior);
}

// Material items print under their material, apart from the product whose key is the same
// number, and count in the reception's totals.
TEST_F(RelatorioRecepcaoTest, MaterialItemsPrintWithTheMaterialInPlaceOfTheProduct) {
  static const char* const script[] = {
      "INSERT INTO VESKA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO) VALUES (1, 'Embalagem')",
      "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_MATERIAL (ID_ITEM_RECEPCAO_MATERIAL, ID_RECEPCAO_PRODUTO, "
      "CODIGO_MATERIAL, "
      "CODIGO_UNIDADE_MEDIDA, QUANTIDADE, PESO) VALUES (1, 10, 1, 'UN', 10, 3)",
      "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_MATERIAL (ID_ITEM_RECEPCAO_MATERIAL, ID_RECEPCAO_PRODUTO, "
      "CODIGO_MATERIAL, "
      "CODIGO_UNIDADE_MEDIDA, QUANTIDADE, PESO) VALUES (2, 10, 1, 'UN', 5, 2)",
      // A reception with only material items prints too.
      "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_MATERIAL (ID_ITEM_RECEPCAO_MATERIAL, ID_RECEPCAO_PRODUTO, "
      "CODIGO_MATERIAL, "
      "QUANTIDADE, PESO) VALUES (3, 11, 1, 1, 4)",
  };
  for (const char* sql : script) (*erp)->Execute(sql);
  recepcao::TRelatorioRecepcao relatorio(10);
  ASSERT_TRUE(relatorio.Abre());
  std::vector<std::vector<std::string>> linhas;
  for (db::TQuery& q = relatorio.Q_RRecepcao; !q.Eof(); q.Next())
    linhas.push_back({q.FieldByName("TIPO_ITEM").AsString(), q.FieldByName("SEQUENCIAL_PRODUTO").AsString(),
                      q.FieldByName("PRODUTO").AsString(), q.FieldByName("ESPECIE_VOLUME").AsString(),
                      q.FieldByName("CODIGO_UNIDADE_MEDIDA").AsString()});
  EXPECT_EQ(linhas, (std::vector<std::vector<std::string>>{{"M", "1", "1 - Embalagem", " ", "UN"},
                                                           {"P", "1", "100 - Picanha", "", "KG"},
                                                           {"P", "2", "200 - Cupim", "", "KG"}}));
  relatorio.ppReport.Prepare();
  ASSERT_EQ(relatorio.ppReport.PageCount(), 1);
  const std::vector<std::string> textos = relatorio.ppReport.Page(1).Texts();
  const std::vector<std::string> esperados = {"1 - Embalagem",
                                              "3,000",
                                              "2,000",
                                              "2 Cx   15 Peças   5,000 Kg",
                                              "Acima Peso Líquido:",
                                              "15 Peças   5,000 Kg",
                                              "100 - Picanha",
                                              "11,500",
                                              "13,000",
                                              "2 Cx   5 Peças   24,500 Kg",
                                              "200 - Cupim",
                                              "10,000",
                                              "Total Geral:",
                                              "5 Cx   21 Peças   39,500 Kg",
                                              "7,900"};
  auto at = textos.begin();
  for (const std::string& e : esperados) {
    at = std::find(at, textos.end(), e);
    ASSERT_NE(at, textos.end()) << e;
    ++at;
  }
  relatorio.Fecha();
  recepcao::TRelatorioRecepcao soMaterial(11);
  EXPECT_TRUE(soMaterial.Abre());
  soMaterial.Fecha();
}

TEST_F(RelatorioRecepcaoTest, AReceptionWithoutItemsPrintsNothing) {
  auto w = ListaEm(11);
  forms::ScopedModalHook<TF_Preview> hook([&](TF_Preview& p) { p.SetModalResult(forms::mrCancel); });
  w->B_ImprimeClick();
  EXPECT_EQ(hook.Count(), 0);
  EXPECT_EQ(Impresso(11), 0);
}

}  // namespace
