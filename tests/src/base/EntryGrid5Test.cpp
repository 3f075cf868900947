// The list window base on a stand-in ERP: buttons by permission and current record, the
// criteria filter, the title sort and the listing of the grid's columns.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>

#include "base/C_EntryGrid5.h"
#include "base/U_FiltroGlobal2.h"
#include "base/U_Relatorio_Default5.h"
#include "db/Session.h"
#include "erp/TestDatabase.h"
#include "forms/Dialogs.h"
#include "forms/core/SysUtils.h"
#include "host/Library.h"
#include "report/PreviewWidget.h"

namespace {

struct Criterio {
  const char* conector;
  const char* campo;
  const char* operador;
  const char* valor1;
  const char* valor2;
};

class EntryGrid5Test : public ::testing::Test {
 protected:
  void SetUp() override {
    kb::LibraryLoad(folder.path().toStdString());
    kb::DBSync(&erp.Session());
    forms::ModalHooks::SetUnhooked([](forms::TForm& f) { ADD_FAILURE() << "unexpected modal " << f.Name(); });
    erp->Execute(
        "CREATE TABLE VESKA.CLIENTE_TESTE (ID NUMBER(10), NOME VARCHAR2(40), DATA DATE, PESO NUMBER(12,3))");
    erp->Execute(
        "INSERT INTO VESKA.CLIENTE_TESTE VALUES (1, 'Ana', TO_DATE('01/03/2024','DD/MM/YYYY'), 10.5)");
    erp->Execute(
        "INSERT INTO VESKA.CLIENTE_TESTE VALUES (2, 'O''Brien', TO_DATE('02/03/2024','DD/MM/YYYY'), 2)");
    erp->Execute(
        "INSERT INTO VESKA.CLIENTE_TESTE VALUES (3, 'Carla', TO_DATE('03/03/2024','DD/MM/YYYY'), NULL)");
  }
  void TearDown() override {
    forms::ModalHooks::SetUnhooked(nullptr);
    kb::LibraryExit();
  }

  std::unique_ptr<TF_EntryGrid5> Lista(const std::vector<std::string>& sql = {
                                           "SELECT ID, NOME, DATA, PESO FROM VESKA.CLIENTE_TESTE",
                                           "/* Clausula WHERE */", "/* Clausula ORDER BY */",
                                           "ORDER BY ID"}) {
    auto w = std::make_unique<TF_EntryGrid5>();
    w->SetCaption("Clientes");
    w->MainTable.SQL.Assign(sql);
    w->FormShow();
    return w;
  }
  static std::vector<std::string> Ids(db::TQuery& q) {
    std::vector<std::string> ids;
    for (q.First(); !q.Eof(); q.Next()) ids.push_back(q.FieldByName("ID").AsString());
    return ids;
  }
  // Runs the filter with these criteria rows typed into the dialog and OK pressed.
  void Filtra(TF_EntryGrid5& w, const std::vector<Criterio>& criterios, bool confirma = true) {
    forms::ScopedModalHook<TF_FiltroGlobal2> hook([&](TF_FiltroGlobal2& f) {
      EXPECT_EQ(f.CampoDefault, "ID");
      while (!f.Q_Criterio.IsEmpty()) f.Q_Criterio.Delete();
      for (const Criterio& c : criterios) {
        f.Q_Criterio.Append();
        EXPECT_EQ(f.Q_Criterio.FieldByName("CONECTOR").AsString(), "E");
        EXPECT_EQ(f.Q_Criterio.FieldByName("OPERADOR").AsString(), "IGUAL");
        f.Q_Criterio.FieldByName("CONECTOR").SetAsString(c.conector);
        f.Q_Criterio.FieldByName("CAMPO").SetAsString(c.campo);
        f.Q_Criterio.FieldByName("OPERADOR").SetAsString(c.operador);
        f.Q_Criterio.FieldByName("VALOR1").SetAsString(c.valor1);
        f.Q_Criterio.FieldByName("VALOR2").SetAsString(c.valor2);
        f.Q_Criterio.Post();
      }
      if (confirma)
        f.B_OK->click();
      else
        f.B_Cancela->click();
    });
    w.B_Filtro->click();
    EXPECT_EQ(hook.Count(), 1);
  }

  QTemporaryDir folder;
  erp::TestDatabase erp;
  forms::ScriptedDialogPresenter dialogs{[](const std::string& m) { ADD_FAILURE() << m; }};
};

}  // namespace

TEST_F(EntryGrid5Test, ButtonsFollowPermissionsAndTheCurrentRecord) {
  struct Case {
    bool rows, noInsert, noDelete;
    bool novo, altera, exclui, print;
  } cases[] = {
      {false, false, false, true, false, false, false}, {false, true, false, false, false, false, false},
      {true, false, false, true, true, true, true},     {true, false, true, true, true, false, true},
      {true, true, true, false, true, false, true},
  };
  for (const Case& c : cases) {
    erp->Execute("DELETE FROM VESKA.USUARIO_PERMISSAO");
    erp->Execute("INSERT INTO VESKA.USUARIO_PERMISSAO VALUES ('OPERADOR', :i, 0, :d)",
                 {{"i", c.noInsert ? 1 : 0}, {"d", c.noDelete ? 1 : 0}});
    auto w = Lista({"SELECT ID, NOME FROM VESKA.CLIENTE_TESTE", c.rows ? "WHERE 1 = 1" : "WHERE 1 = 0"});
    const std::string where =
        std::to_string(c.rows) + std::to_string(c.noInsert) + std::to_string(c.noDelete);
    EXPECT_EQ(w->B_Novo->isEnabled(), c.novo) << where;
    EXPECT_EQ(w->B_Altera->isEnabled(), c.altera) << where;
    EXPECT_EQ(w->B_Exclui->isEnabled(), c.exclui) << where;
    EXPECT_EQ(w->B_Print->isEnabled(), c.print) << where;
    EXPECT_EQ(w->Novo1->isEnabled(), c.novo) << where;
    EXPECT_EQ(w->Altera1->isEnabled(), c.altera) << where;
    EXPECT_EQ(w->Exclui1->isEnabled(), c.exclui) << where;
    EXPECT_EQ(w->Imprime1->isEnabled(), c.print) << where;
  }
}

TEST_F(EntryGrid5Test, FilterContainingQuotesTheValueAndIsKeptForTheNextRun) {
  auto w = Lista();
  Filtra(*w, {{"E", "NOME", "CONTENDO", "O'Brien", ""}});
  EXPECT_EQ(w->MainTable.SQL.Lines(),
            (std::vector<std::string>{"SELECT ID, NOME, DATA, PESO FROM VESKA.CLIENTE_TESTE",
                                      "/* Clausula WHERE */", "WHERE ", "  \"NOME\" LIKE '%O''Brien%'",
                                      "/* Clausula ORDER BY */", "ORDER BY ID"}));
  EXPECT_EQ(Ids(w->MainTable), std::vector<std::string>{"2"});
  EXPECT_EQ(w->Q_Criterio_Filtro2.RecordCount(), 1);

  // The next run starts with the saved criteria; cancelling keeps list and criteria.
  forms::ScopedModalHook<TF_FiltroGlobal2> hook([&](TF_FiltroGlobal2& f) {
    EXPECT_EQ(f.Q_Criterio.RecordCount(), 1);
    EXPECT_EQ(forms::Trim(f.Q_Criterio.FieldByName("VALOR1").AsString()), "O'Brien");
    f.B_Cancela->click();
  });
  w->B_Filtro->click();
  EXPECT_EQ(Ids(w->MainTable), std::vector<std::string>{"2"});
  EXPECT_EQ(w->Q_Criterio_Filtro2.RecordCount(), 1);
}

TEST_F(EntryGrid5Test, ConnectorsRangesListsAndAnEmptyFilter) {
  auto w = Lista();
  Filtra(*w, {{"E", "ID", "IGUAL", "1", ""}, {"OU", "ID", "IGUAL", "3", ""}});
  const auto& lines = w->MainTable.SQL.Lines();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[2], "WHERE ");
  EXPECT_EQ(lines[3], "  \"ID\" = 1");
  EXPECT_EQ(lines[4], "OR  \"ID\" = 3");
  EXPECT_EQ(Ids(w->MainTable), (std::vector<std::string>{"1", "3"}));

  Filtra(*w, {{"E", "DATA", "ENTRE", "02/03/2024", "03/03/2024"}, {"E", "PESO", "NULO", "", ""}});
  EXPECT_EQ(w->MainTable.SQL.Lines()[3],
            "  \"DATA\" BETWEEN TO_DATE('02/03/2024', 'DD-MM-YYYY') AND TO_DATE('03/03/2024', 'DD-MM-YYYY')");
  EXPECT_EQ(Ids(w->MainTable), std::vector<std::string>{"3"});

  Filtra(*w, {{"E", "ID", "DENTRO", "1, 2", ""}, {"E", "PESO", "MAIOR", "2,5", ""}});
  EXPECT_EQ(w->MainTable.SQL.Lines()[3], "  \"ID\" IN (1,2)");
  EXPECT_EQ(w->MainTable.SQL.Lines()[4], "AND  \"PESO\" > 2.5");
  EXPECT_EQ(Ids(w->MainTable), std::vector<std::string>{"1"});

  // No criteria: the WHERE part goes and every row shows; the order stays.
  Filtra(*w, {});
  EXPECT_EQ(w->MainTable.SQL.Lines(),
            (std::vector<std::string>{"SELECT ID, NOME, DATA, PESO FROM VESKA.CLIENTE_TESTE",
                                      "/* Clausula ORDER BY */", "ORDER BY ID"}));
  EXPECT_EQ(Ids(w->MainTable), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(w->Q_Criterio_Filtro2.RecordCount(), 0);
}

TEST_F(EntryGrid5Test, BadValuesNeverReachTheList) {
  auto w = Lista();
  const std::vector<std::string> before = w->MainTable.SQL.Lines();
  dialogs.Expect(forms::mtError, "Data Inválida!\n\rFormato válido : DD/MM/AAAA", forms::mrOk);
  Filtra(*w, {{"E", "DATA", "IGUAL", "31/02/2024", ""}});
  EXPECT_EQ(w->MainTable.SQL.Lines(), before);
  EXPECT_EQ(Ids(w->MainTable).size(), 3u);
  EXPECT_EQ(w->Q_Criterio_Filtro2.RecordCount(), 0);

  // A number column takes only numbers: anything else fails the criterion's test.
  for (const char* bad : {"1 OR 1=1", "1; DELETE FROM VESKA.CLIENTE_TESTE", "1,2,3", "", "-"}) {
    dialogs.Expect(forms::mtError, "Erro no Critério de Seleção!", forms::mrOk);
    Filtra(*w, {{"E", "ID", "IGUAL", bad, ""}});
    EXPECT_EQ(w->MainTable.SQL.Lines(), before) << bad;
  }
  // So does a column the list does not have.
  dialogs.Expect(forms::mtError, "Erro no Critério de Seleção!", forms::mrOk);
  Filtra(*w, {{"E", "NAO_EXISTE", "IGUAL", "1", ""}});
  EXPECT_EQ(Ids(w->MainTable).size(), 3u);
  dialogs.VerifyAllShown();
}

TEST_F(EntryGrid5Test, TitleSortKeepsOneOrderByLine) {
  auto w = Lista({"SELECT ID, NOME, DATA, PESO FROM VESKA.CLIENTE_TESTE"});
  dbc::TColumn nome;
  nome.FieldName = "NOME";
  w->CliqueTitulo(nome);
  w->CliqueTitulo(nome);
  EXPECT_EQ(
      w->MainTable.SQL.Lines(),
      (std::vector<std::string>{"SELECT ID, NOME, DATA, PESO FROM VESKA.CLIENTE_TESTE",
                                "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"NOME\""}));
  EXPECT_EQ(Ids(w->MainTable), (std::vector<std::string>{"1", "3", "2"}));

  dbc::TDBGrid view;
  view.SetDataSource(&w->DS_MainTable);
  w->CliqueTituloCxGrid(view, nome);
  EXPECT_EQ(w->MainTable.SQL.Lines().back(), "ORDER BY \"NOME\" ASC");
  w->CliqueTituloCxGrid(view, nome);
  EXPECT_EQ(w->MainTable.SQL.Lines().back(), "ORDER BY \"NOME\" DESC");
  EXPECT_EQ(Ids(w->MainTable), (std::vector<std::string>{"2", "3", "1"}));
  view.SetDataSource(nullptr);
}

TEST_F(EntryGrid5Test, ListingTurnsToLandscapeAndDropsColumnsThatDoNotFit) {
  auto w = Lista();
  dbc::TDBGrid grid;
  grid.SetDataSource(&w->DS_MainTable);
  grid.AddColumn("ID", "Código", 80);
  grid.AddColumn("NOME", "Nome do Cliente", 400);
  grid.AddColumn("PESO", "Peso", 300);  // past the portrait page: landscape
  grid.AddColumn("DATA", "Data", 400);  // past the landscape page too: left out
  grid.AddColumn("ID", "Fim", 60);
  w->Grid = &grid;
  int shown = 0;
  report::Report::SetPreviewHook([&](QWidget& window) {
    ++shown;
    report::Report& r = *dynamic_cast<report::PreviewWindow&>(window).Viewer().GetReport();
    auto& listagem = dynamic_cast<TF_Listagem5&>(r);
    EXPECT_EQ(listagem.Orientation, QPageLayout::Landscape);
    EXPECT_EQ(listagem.QRLabel1.Caption, "Listagem Clientes");
    EXPECT_EQ(listagem.ColumnHeaderBand1.Items().size(), 4u);
    ASSERT_EQ(r.PageCount(), 1);
    const std::vector<std::string> texts = r.Page(1).Texts();
    for (const char* t : {"Listagem Clientes", "Código", "Nome do Cliente", "Peso", "Fim", "O'Brien", "10,5"})
      EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Data"), texts.end());
    // Numbers to the right, texts to the left; the footer moved with the wider page.
    EXPECT_EQ(r.Get<report::Label>("QRLabelTitulo1").Alignment, report::Align::Right);
    EXPECT_EQ(r.Get<report::Label>("QRLabelTitulo2").Alignment, report::Align::Left);
    EXPECT_EQ(listagem.QRSysData2.Left, 668 + 328);
    EXPECT_EQ(listagem.QRImage1.Tag, 1);  // the logo was looked for once
  });
  w->B_Print->click();
  report::Report::SetPreviewHook(nullptr);
  EXPECT_EQ(shown, 1);
  grid.SetDataSource(nullptr);
}

TEST_F(EntryGrid5Test, ChoosingAnOperatorClearsTheValuesItDoesNotUse) {
  TF_FiltroGlobal2 f;
  f.CampoDefault = "NOME";
  f.Q_Criterio.Open();
  f.Q_Criterio.Append();
  EXPECT_EQ(f.Q_Criterio.FieldByName("CAMPO").AsString(), "NOME");
  f.Q_Criterio.FieldByName("VALOR1").SetAsString("a");
  f.Q_Criterio.FieldByName("VALOR2").SetAsString("b");
  f.Q_Criterio.Post();
  auto choose = [&](const char* op) {
    f.Q_Criterio.Edit();
    f.Q_Criterio.FieldByName("OPERADOR").SetAsString(op);
    f.DBComboBox2Change();
    f.Q_Criterio.Post();
  };
  choose("ENTRE");
  EXPECT_EQ(f.Q_Criterio.FieldByName("VALOR2").AsString(), "b");
  f.DBEdit2Enter();
  EXPECT_FALSE(f.DBEdit2->ReadOnly());
  choose("MAIOR");
  EXPECT_EQ(f.Q_Criterio.FieldByName("VALOR1").AsString(), "a");
  EXPECT_TRUE(f.Q_Criterio.FieldByName("VALOR2").IsNull());
  f.DBEdit2Enter();
  EXPECT_TRUE(f.DBEdit2->ReadOnly());
  choose("NULO");
  EXPECT_TRUE(f.Q_Criterio.FieldByName("VALOR1").IsNull());
  f.DBEdit1Enter();
  EXPECT_TRUE(f.DBEdit1->ReadOnly());
  choose("IGUAL");
  f.DBEdit1Enter();
  EXPECT_FALSE(f.DBEdit1->ReadOnly());
}
