// The shared lookup dialog: the wrapped statement, the word search, the title sort, the
// single-match accept and Cancel.
#include <QTest>
#include <algorithm>

#include "LibraryFixture.h"
#include "base/C_PesquisaGlobal2.h"
#include "base/C_PesquisaGlobal5.h"
#include "forms/Guard.h"
#include "support/RealModal.h"

namespace {

using Hook = forms::ScopedModalHook<TF_PesquisaGlobal5>;

class PesquisaGlobal5Test : public LibraryFixture {
 protected:
  void SetUp() override {
    LibraryFixture::SetUp();
    const char* rows[][3] = {{"1", "Frigorífico Alfa", "1"},
                             {"2", "Açougue D'Angelo", "1"},
                             {"3", "Casa de Carnes Beta", "1"},
                             {"4", "Casa de Carnes Gama", "0"},
                             {"5", "Distribuidora Delta", "1"}};
    for (auto& r : rows)
      erp->Execute("insert into veska_ven.entidade (id_entidade, razao_social, ativa) values (:i, :r, :a)",
                   {{"i", std::stoi(r[0])}, {"r", std::string(r[1])}, {"a", std::stoi(r[2])}});
  }
  static int WhereLines(const TF_PesquisaGlobal5& w) {
    const auto& l = w.Query.SQL.Lines();
    return static_cast<int>(
        std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("WHERE ", 0) == 0; }));
  }
  static void Search(TF_PesquisaGlobal5& w, const std::string& text) {
    w.Word_Search->setText(QString::fromStdString(text));
    w.B_Localiza->click();
  }
  // Oracle names unquoted columns in upper case; the statements here write them so.
  const std::string kSql = "select ID_ENTIDADE, RAZAO_SOCIAL from veska_ven.entidade";
};

TEST_F(PesquisaGlobal5Test, SingleMatchClosesByItself) {
  Hook hook([&](TF_PesquisaGlobal5& w) {
    EXPECT_EQ(w.Tag, 1);
    EXPECT_FALSE(w.B_Localiza->isEnabled());
    EXPECT_EQ(w.ComboBox1->currentText(), "RAZAO_SOCIAL");
    EXPECT_EQ(w.ComboBox2->currentText(), "Contendo");
    Search(w, "beta");  // upper case by default
  });
  const db::Variant v = F_PesquisaGlobal5->Open(kSql, 1, 2, 3, pgWordSearch, "");
  EXPECT_EQ(hook.Count(), 1);
  EXPECT_EQ(v.AsInteger(), 3);
  EXPECT_FALSE(F_PesquisaGlobal5->Query.Active());
}

TEST_F(PesquisaGlobal5Test, SecondSearchReplacesTheFirstAndCancelGivesNull) {
  Hook hook([&](TF_PesquisaGlobal5& w) {
    Search(w, "casa");
    EXPECT_EQ(w.Query.RecordCount(), 2);
    EXPECT_EQ(WhereLines(w), 1);
    w.ComboBox2->setCurrentText("Iniciado");
    Search(w, "  ");  // trimmed: every name
    EXPECT_EQ(WhereLines(w), 1);
    EXPECT_EQ(w.Query.RecordCount(), 5);
    const auto& l = w.Query.SQL.Lines();
    ASSERT_EQ(l.size(), 7u);
    EXPECT_EQ(l[3], "/* Clausula WHERE */");
    EXPECT_EQ(l[4], "WHERE Upper(\"RAZAO_SOCIAL\") LIKE '%' ");
    EXPECT_EQ(l[5], "/* Clausula ORDER BY */");
    EXPECT_EQ(l[6], "ORDER BY \"RAZAO_SOCIAL\"");
    w.B_Cancela->click();
  });
  EXPECT_TRUE(F_PesquisaGlobal5->Open(kSql, 1, 2, 3, pgWordSearch, " RAZAO_SOCIAL ").IsNull());
}

TEST_F(PesquisaGlobal5Test, QuotesInTheTextStayInsideTheLiteral) {
  Hook hook([&](TF_PesquisaGlobal5& w) {
    Search(w, "x' or '1'='1");
    EXPECT_EQ(w.Query.RecordCount(), 0);
    EXPECT_EQ(w.Query.SQL[4], "WHERE Upper(\"RAZAO_SOCIAL\") LIKE '%X'' OR ''1''=''1%' ");
    EXPECT_EQ(w.ModalResult(), 0);
    Search(w, "d'angelo");
  });
  EXPECT_EQ(F_PesquisaGlobal5->Open(kSql, 2, 2, 3, pgWordSearch, "").AsString(), "Açougue D'Angelo");
  EXPECT_EQ(hook.Count(), 1);
}

TEST_F(PesquisaGlobal5Test, CallersWhereAndOrderStayInsideWithBoundValues) {
  const std::string sql =
      "select ID_ENTIDADE, RAZAO_SOCIAL from veska_ven.entidade where ativa = :ativa order by razao_social "
      "desc";
  Hook hook([&](TF_PesquisaGlobal5& w) {
    EXPECT_EQ(w.Query.SQL[0], "SELECT * FROM (");
    EXPECT_EQ(w.Query.SQL[1], sql);
    EXPECT_EQ(w.Query.SQL[2], ")");
    EXPECT_EQ(w.Query.RecordCount(), 4);
    EXPECT_EQ(w.Query.FieldByName("RAZAO_SOCIAL").AsString(), "Frigorífico Alfa");  // caller's own order
    w.RadioIdentico->setChecked(true);
    Search(w, "Casa");  // the inactive Gama stays out
    EXPECT_EQ(w.Query.RecordCount(), 1);
  });
  EXPECT_EQ(F_PesquisaGlobal5->Open(sql, 1, 2, 1, pgWordSearch, "", {{"ativa", db::Variant(1)}}).AsInteger(),
            3);
}

TEST_F(PesquisaGlobal5Test, DefaultFieldCountsTheRowIdAndTheRowIdIsHidden) {
  Hook hook([&](TF_PesquisaGlobal5& w) {
    EXPECT_EQ(w.ComboBox1->currentText(), "RAZAO_SOCIAL");
    EXPECT_EQ(w.ComboBox1->count(), 3);
    EXPECT_EQ(w.ComboBox1->findText("ROWID", Qt::MatchFixedString), -1);
    for (const auto& c : w.DBGrid1->Columns()) EXPECT_NE(c.FieldName, "ROWID");
    w.Query.Last();
    w.B_OK->click();
  });
  const db::Variant v =
      F_PesquisaGlobal5->Open("select ROWID, ID_ENTIDADE, RAZAO_SOCIAL, CIDADE from veska_ven.entidade", 2, 3,
                              1, pgWordSearch, "ID_ENTIDADE");
  EXPECT_EQ(v.AsInteger(), 5);
}

TEST_F(PesquisaGlobal5Test, SingleStyleAndTitleSort) {
  Hook hook([&](TF_PesquisaGlobal5& w) {
    EXPECT_EQ(w.Tag, 0);
    EXPECT_FALSE(w.Panel1->isVisible());
    EXPECT_FALSE(w.Pesquisar1->isEnabled());
    w.DBGrid1TitleClick(w.DBGrid1->Column(1));
    w.DBGrid1TitleClick(w.DBGrid1->Column(1));
    const auto& l = w.Query.SQL.Lines();
    EXPECT_EQ(std::count(l.begin(), l.end(), "/* Clausula ORDER BY */"), 1);
    EXPECT_EQ(l.back(), "ORDER BY \"RAZAO_SOCIAL\"");
    EXPECT_EQ(w.Query.FieldByName("ID_ENTIDADE").AsInteger(), 2);  // "Açougue" sorts first
    w.OK1->trigger();
  });
  EXPECT_EQ(F_PesquisaGlobal5->Open(kSql, 1, 1, 1, pgSingle, "ID_ENTIDADE").AsInteger(), 2);
}

TEST_F(PesquisaGlobal5Test, EnterSearchesInTheTextAndAcceptsElsewhere) {
  Hook hook([&](TF_PesquisaGlobal5& w) {
    EXPECT_EQ(w.ActiveControl(), w.Word_Search);
    QTest::keyClicks(w.Word_Search, "casa");
    QTest::keyClick(w.Word_Search, Qt::Key_Return);  // two rows: the grid takes the focus
    EXPECT_EQ(w.Query.RecordCount(), 2);
    EXPECT_EQ(w.ModalResult(), 0);
    EXPECT_EQ(w.ActiveControl(), w.DBGrid1);
    w.Query.Next();
    QTest::keyClick(w.DBGrid1, Qt::Key_Return);
  });
  EXPECT_EQ(F_PesquisaGlobal5->Open(kSql, 1, 2, 3, pgWordSearch, "ID_ENTIDADE").AsInteger(), 4);
}

TEST_F(PesquisaGlobal5Test, SiblingsDiffer) {
  EXPECT_EQ(F_PesquisaGlobal2->ComboBox2->itemText(0), "Contendo");
  EXPECT_EQ(F_PesquisaGlobal2->B_Pesquisa->objectName(), "B_Pesquisa");
  forms::ScopedModalHook<TF_PesquisaGlobal2> hook([&](TF_PesquisaGlobal2& w) {
    Search(w, "beta");  // one row, but this sibling waits for OK
    EXPECT_EQ(w.ModalResult(), 0);
    EXPECT_EQ(w.Query.RecordCount(), 1);
    w.B_OK->click();
  });
  EXPECT_EQ(F_PesquisaGlobal2->Open(kSql, 2, 2, 1, pgWordSearch).AsString(), "Casa de Carnes Beta");
  EXPECT_EQ(kb::LibraryObjectNames(),
            (std::vector<std::string>{"TF_PesquisaGlobal", "TF_PesquisaGlobal2", "TF_PesquisaGlobal5",
                                      "TF_PesquisaGlobalXE", "TF_Erro", "TDataModule_Library"}));
}

// The lookup as the operator works it, in its real modal loop: products whose names differ only
// at their end are told apart (each column as wide as its longest text), a word search by Enter
// moves to the grid, and Enter there chooses the highlighted row; the next opening the same.
TEST_F(PesquisaGlobal5Test, LongNamesShowWholeAndEnterChoosesTheHighlightedRow) {
  forms::ModalHooks::SetUnhooked(nullptr);
  for (int i = 1; i <= 11; ++i)
    erp->Execute("insert into veska_ven.entidade (id_entidade, razao_social, ativa) values (:i, :r, 1)",
                 {{"i", 100 + i},
                  {"r", "CARNE BOVINA DESOSSADA RESFRIADA EMBALADA A VACUO PECA " + std::to_string(i)}});
  const std::string sql = "select RAZAO_SOCIAL \"Produto\", ID_ENTIDADE \"Código\" from veska_ven.entidade";
  struct Caso {
    int linha;  // the row clicked after the search (-1: the first, as the search leaves it)
    int escolhido;
  } casos[] = {{-1, 101}, {2, 103}, {-1, 101}};
  for (const Caso& c : casos) {
    kbtest::ModalWatch watch;
    db::Variant v;
    kbtest::NextModal<TF_PesquisaGlobal5> pesquisa([&](TF_PesquisaGlobal5& w) {
      EXPECT_EQ(QApplication::focusWidget(), w.Word_Search);
      const int largura = w.DBGrid1->columnWidth(0);
      for (w.Query.First(); !w.Query.Eof(); w.Query.Next()) {
        const QString nome = QString::fromStdString(w.Query.Fields(0).AsString());
        EXPECT_GE(largura, w.DBGrid1->fontMetrics().horizontalAdvance(nome)) << nome.toStdString();
      }
      EXPECT_LE(w.DBGrid1->columnWidth(0) + w.DBGrid1->columnWidth(1), w.width());
      w.Query.First();
      w.Word_Search->selectAll();
      QTest::keyClicks(w.Word_Search, "carne");
      kbtest::Key(w, Qt::Key_Return);
      ASSERT_TRUE(w.isVisible());
      EXPECT_EQ(w.Query.RecordCount(), 11);
      EXPECT_EQ(QApplication::focusWidget(), w.DBGrid1);
      if (c.linha >= 0) {
        const QRect r = w.DBGrid1->visualRect(w.DBGrid1->model()->index(c.linha, 0));
        QTest::mouseClick(w.DBGrid1->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
      }
      kbtest::Key(w, Qt::Key_Return);
    });
    forms::RunGuarded([&] { v = F_PesquisaGlobal5->Open(sql, 2, 1, 1, pgWordSearch, "Código"); });
    ASSERT_FALSE(v.IsNull()) << c.escolhido;
    EXPECT_EQ(v.AsInteger(), c.escolhido);
  }
}

}  // namespace
