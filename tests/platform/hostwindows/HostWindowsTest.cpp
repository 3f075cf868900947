// The certificate windows' contract: design values, the "not given" values of the date and time
// editors, the order grid's selection by bookmarks, the data-aware memo and the observation memo's
// lines as it shows them.
#include <gtest/gtest.h>
#include <QScrollBar>
#include <QTableView>

#include "db/Session.h"
#include "db/TDatabase.h"
#include "erp/TestDatabase.h"
#include "forms/core/SysUtils.h"
#include "hostwindows/TF_CertificadoInspecao.h"
#include "hostwindows/TF_CertificadoInspecaoAvulsa.h"
#include "support/LinhasNaTela.h"

namespace {

class HostWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    database.SetDatabaseName("HostWindows_Test");
    database.SetHandle(&erp.Session());
    janela.SetDatabaseName("HostWindows_Test");
  }
  void TearDown() override { database.SetHandle(nullptr); }
  erp::TestDatabase erp;
  db::TDatabase database{"Database1"};
  TF_CertificadoInspecao janela;
};

TEST_F(HostWindowsTest, DesignValues) {
  EXPECT_EQ(janela.VizuviRadioGroup1->ItemIndex(), 1);
  EXPECT_EQ(janela.edSerie->text(), "0");
  EXPECT_EQ(janela.edGrau1->text(), "0");
  EXPECT_EQ(janela.edGrau2->text(), "GRAUS");
  EXPECT_TRUE(janela.CheckBox1->isChecked());
  EXPECT_FALSE(janela.CheckBox2->isChecked());
  EXPECT_TRUE(janela.findChild<QObject*>("edVias") != nullptr);
  EXPECT_TRUE(janela.findChild<QObject*>("edit_consignatario") != nullptr);
  EXPECT_EQ(janela.edit_data_emissao->Date(), hw::TDateEdit::NullDate);
  EXPECT_EQ(janela.VizuviDateTimeEdit3->Time(), 0);

  // A routine's settings stay until the host puts the design back.
  janela.RDprint1.TamanhoQteColunas = 155;
  janela.RDprint1.FonteTamanhoPadrao = mp::TFonteTamanho::S20cpp;
  janela.RDprint2.FonteTamanhoPadrao = mp::TFonteTamanho::S17cpp;
  janela.RestauraConfiguracaoImpressao();
  EXPECT_EQ(janela.RDprint1.TamanhoQteLinhas, 44);
  EXPECT_EQ(janela.RDprint1.TamanhoQteColunas, 136);
  EXPECT_EQ(janela.RDprint1.FonteTamanhoPadrao, mp::TFonteTamanho::S17cpp);
  EXPECT_EQ(janela.RDprint2.TamanhoQteLinhas, 50);
  EXPECT_EQ(janela.RDprint2.TamanhoQteColunas, 92);
  EXPECT_EQ(janela.RDprint2.FonteTamanhoPadrao, mp::TFonteTamanho::S10cpp);
  bool called = false;
  janela.RDprint1.Open();
  ASSERT_TRUE(janela.RDprint1.OnNewPage);
  auto handler = janela.RDprint1.OnNewPage;
  janela.RDprint1.OnNewPage = [&](mp::TRDprint& s, int p) {
    called = true;
    handler(s, p);
  };
  EXPECT_EQ(janela.RDprint1.SaltaPagina(), 2);
  EXPECT_TRUE(called);

  TF_CertificadoInspecaoAvulsa avulsa;
  EXPECT_EQ(avulsa.RDprint1.TamanhoQteColunas, 136);
  EXPECT_TRUE(avulsa.findChild<QObject*>("Edit15") != nullptr);
}

TEST_F(HostWindowsTest, DateAndTimeEditors) {
  const struct {
    const char* texto;
    double data;
  } casos[] = {{"", hw::TDateEdit::NullDate},
               {"  ", hw::TDateEdit::NullDate},
               {"31/02/2024", hw::TDateEdit::NullDate},
               {"07/03/2024", forms::EncodeDate(2024, 3, 7)}};
  for (const auto& c : casos) {
    janela.edit_data_emissao->setText(c.texto);
    EXPECT_EQ(janela.edit_data_emissao->Date(), c.data) << c.texto;
  }
  janela.edit_data_emissao->SetDate(hw::TDateEdit::NullDate);
  EXPECT_TRUE(janela.edit_data_emissao->text().isEmpty());
  janela.VizuviDateTimeEdit3->SetTime(forms::EncodeTime(23, 59, 0, 0));
  EXPECT_DOUBLE_EQ(janela.VizuviDateTimeEdit3->Time(), forms::EncodeTime(23, 59, 0, 0));
}

TEST_F(HostWindowsTest, OrderGridSelectsByBookmarkAndMemoFollowsTheRecord) {
  for (int p : {10, 11, 12})
    erp->Execute(
        "INSERT INTO VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, "
        "OBSERVACAO_CERTIFICADO) VALUES (:p, 1, 5, :o)",
        {{"p", p}, {"o", "OBS " + std::to_string(p)}});
  janela.Q_Pedidos.ParamByName("SEQUENCIAL_ROMANEIO").SetAsInteger(5);
  janela.Q_Pedidos.Open();
  ASSERT_EQ(janela.DBGrid2->model()->rowCount(), 3);
  EXPECT_EQ(janela.DBMemo1->Text(), "OBS 10");

  // Selecting rows in the view gives their bookmarks, in row order.
  janela.DBGrid2->selectionModel()->select(janela.DBGrid2->model()->index(2, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
  janela.DBGrid2->selectionModel()->select(janela.DBGrid2->model()->index(0, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
  std::vector<int> pedidos;
  for (db::TBookmark b : janela.DBGrid2->SelectedRows()) {
    janela.Q_Pedidos.GotoBookmark(b);
    pedidos.push_back(static_cast<int>(janela.Q_Pedidos.FieldByName("SEQUENCIAL_PEDIDO").AsInteger()));
  }
  EXPECT_EQ(pedidos, (std::vector<int>{10, 12}));
  EXPECT_EQ(janela.DBMemo1->Text(), "OBS 12");

  // Choosing a row in the view moves the dataset.
  janela.DBGrid2->setCurrentIndex(janela.DBGrid2->model()->index(1, 0));
  EXPECT_EQ(janela.Q_Pedidos.FieldByName("SEQUENCIAL_PEDIDO").AsInteger(), 11);
  EXPECT_EQ(janela.DBMemo1->toPlainText(), "OBS 11");

  janela.DBGrid2->ClearSelectedRows();
  EXPECT_EQ(janela.DBGrid2->SelectedCount(), 0);
  janela.DBGrid2->SelectAllRows();
  EXPECT_EQ(janela.DBGrid2->SelectedCount(), 3);
  janela.Q_Pedidos.Close();
  EXPECT_EQ(janela.DBGrid2->SelectedCount(), 0);
  EXPECT_EQ(janela.DBMemo1->Text(), "");
}

// The observation memo wraps long text at its width: a line holds at most that many characters
// and the blanks at which it wraps (or ends after a hyphen), a word longer than the width is cut
// at the width, and the text keeps its own line breaks as CR LF.
TEST_F(HostWindowsTest, MemoWrapsAtItsWidth) {
  const struct {
    std::string texto;
    int colunas;
    std::vector<std::string> linhas;
  } casos[] = {
      {"", 10, {}},
      {"curta", 10, {"curta"}},
      {"exatamente", 10, {"exatamente"}},
      {"um dois tres quatro", 10, {"um dois ", "tres ", "quatro"}},
      {"um   dois", 4, {"um   ", "dois"}},
      {"abcdefghijklmnop", 5, {"abcde", "fghij", "klmno", "p"}},
      {"ab cdefghijk", 5, {"ab ", "cdefg", "hijk"}},
      {"dez letras fim", 10, {"dez letras ", "fim"}},
      {"carne-bovina fresca", 10, {"carne-", "bovina ", "fresca"}},
      {"um\r\n\r\ndois\r\n", 10, {"um", "", "dois"}},
      {"um\rdois\ntres", 10, {"um", "dois", "tres"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    janela.Memo1->SetColunas(c.colunas);
    janela.Memo1->SetText(c.texto);
    EXPECT_EQ(janela.Memo1->Lines(), c.linhas);
    EXPECT_EQ(janela.Memo1->LineCount(), static_cast<int>(c.linhas.size()));
  }
  janela.Memo1->SetText("um\ndois");
  EXPECT_EQ(janela.Memo1->Text(), "um\r\ndois");
  // Text in decomposed form (a letter, then its accent) is read composed: "ação" is four
  // characters, one column each, as the memo shows it.
  janela.Memo1->SetColunas(9);
  janela.Memo1->SetText(QString("ação ação ação").normalized(QString::NormalizationForm_D).toStdString());
  EXPECT_EQ(janela.Memo1->Text(), "ação ação ação");
  EXPECT_EQ(janela.Memo1->Lines(), (std::vector<std::string>{"ação ação ", "ação"}));

  // Each of the window's memos starts at the design width; a 188-character observation of
  // words is shown in lines that each fit.
  TF_CertificadoInspecao outra;
  EXPECT_EQ(outra.Memo1->Colunas(), hw::TMemo::kColunasPadrao);
  std::string longa;
  while (longa.size() < 188) longa += "CARNE ";
  longa.resize(188);
  outra.Memo1->SetText(longa);
  std::string junta;
  for (const std::string& l : outra.Memo1->Lines()) {
    EXPECT_LE(forms::Trim(l).size(), static_cast<size_t>(hw::TMemo::kColunasPadrao)) << l;
    junta += l;
  }
  EXPECT_EQ(junta, longa);
  EXPECT_EQ(outra.Memo1->LineCount(), 3);
}

// The memo of the shown window wraps its text exactly where Lines() does, so the operator reviews
// the lines that print: a short observation (nothing to scroll) and a long one (the scroll bar in
// use) both show 72 columns, a word wider than the memo breaks at 72, and lines wrap after blanks
// and hyphens as the screen does.
TEST_F(HostWindowsTest, MemoShowsTheLinesItReports) {
  janela.resize(1000, 700);
  janela.show();
  hw::TMemo& memo = *janela.Memo1;
  std::string palavras;
  while (palavras.size() < 300) palavras += "CARNE-BOVINA RESFRIADA, 1.000,50 KG (LOTE 10/03/2024) ";
  std::string muitas;
  for (int i = 0; i < 40; ++i) muitas += "LINHA " + std::to_string(i) + " " + std::string(70, 'Y') + "\n";
  const std::string casos[] = {
      std::string(72, 'M'),
      std::string(73, 'M'),
      std::string(200, 'W'),
      "MANTER REFRIGERADO DURANTE TODO O TRANSPORTE, TEMPERATURA MAXIMA DE 7 GRAUS",
      palavras,
      "um   dois   tres\n\n" + palavras,
      muitas,
      muitas + std::string(200, 'W'),
      // A tab pasted between words takes the one column it takes in the lines and in print.
      "MANTER\tSOB\tREFRIGERACAO\tCONSTANTE\tDURANTE\tTODO\tO\tTRANSPORTE\tATE\tO\tDESTINO\tFINAL "
      "DA\tCARGA",
  };
  for (const std::string& texto : casos) {
    SCOPED_TRACE(texto.substr(0, 40));
    memo.SetText(texto);
    const std::vector<std::string> linhas = memo.Lines();
    EXPECT_EQ(testsupport::LinhasNaTela(memo), linhas);
    EXPECT_TRUE(memo.verticalScrollBar()->isVisible());
    for (const std::string& l : linhas) EXPECT_LE(forms::Trim(l).size(), 72u) << l;
  }
  // A text in decomposed form wraps on the screen where its composed lines do.
  QString acentos;
  while (acentos.size() < 200) acentos += "INSPEÇÃO SANITÁRIA ";
  memo.SetText(acentos.normalized(QString::NormalizationForm_D).toStdString());
  std::vector<std::string> naTela;
  for (const std::string& l : testsupport::LinhasNaTela(memo))
    naTela.push_back(QString::fromStdString(l).normalized(QString::NormalizationForm_C).toStdString());
  EXPECT_EQ(naTela, memo.Lines());
  memo.SetText(std::string(72, 'M'));
  EXPECT_EQ(testsupport::LinhasNaTela(memo).size(), 1u);
  memo.SetText(muitas + std::string(73, 'M'));
  EXPECT_EQ(testsupport::LinhasNaTela(memo).back(), "M");
}

// Deleting the shown lines from one on leaves the text up to where that line began, without a
// line break of its own at the end.
TEST_F(HostWindowsTest, MemoDeletesShownLines) {
  const struct {
    std::string texto;
    int de;
    std::string resto;
  } casos[] = {
      {"um dois tres quatro", 1, "um dois "},
      {"um dois tres quatro", 2, "um dois tres "},
      {"um\r\ndois\r\ntres", 2, "um\r\ndois"},
      {"um\r\ndois", 2, "um\r\ndois"},
      {"um\r\ndois", 0, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto + " " + std::to_string(c.de));
    janela.Memo1->SetColunas(10);
    janela.Memo1->SetText(c.texto);
    janela.Memo1->DeleteLinesFrom(c.de);
    EXPECT_EQ(janela.Memo1->Text(), c.resto);
  }
}

}  // namespace
