#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <fstream>

#include "db/Session.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "dbcontrols/DBControls.h"
#include "dbcontrols/DBCtrlGrid.h"
#include "dbcontrols/DBGrid.h"
#include "dbcontrols/DataSource.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "forms/Form.h"
#include "forms/core/SysUtils.h"
#include "support/TestPaths.h"

using namespace dbc;
using forms::mrOk;

namespace {

// A fresh in-memory database with a few items, the "Data_Base" component, an editable query
// over the items and a window holding the controls.
class DbControls : public ::testing::Test {
 protected:
  void SetUp() override {
    forms::Application::Instance().SetOnException(
        [this](const std::exception& e) { errors.push_back(e.what()); });
    session = db::Session::Open(":memory:");
    session->ExecuteRaw(
        "CREATE TABLE ITEM (ID NUMBER(10), NOME VARCHAR2(20), GRUPO NUMBER(5), PESO NUMBER(12,3), "
        "DATA DATE, SEL NUMBER(1));"
        "INSERT INTO ITEM VALUES (1, 'Picanha', 20, 1.5, 45000, 0);"
        "INSERT INTO ITEM VALUES (2, 'Alcatra', 10, 2.25, 45001.5, 1);"
        "INSERT INTO ITEM VALUES (3, 'Maminha', 20, NULL, NULL, 0);"
        "INSERT INTO ITEM VALUES (4, 'Fraldinha', 10, 1000, 45002, 0);"
        "CREATE TABLE GRUPO (CODIGO NUMBER(5), DESCRICAO VARCHAR2(20));"
        "INSERT INTO GRUPO VALUES (10, 'Dianteiro');"
        "INSERT INTO GRUPO VALUES (20, 'Traseiro');");
    database = std::make_unique<db::TDatabase>("Database1");
    database->SetDatabaseName("Data_Base");
    database->SetHandle(session.get());
    q = std::make_unique<db::TQuery>("MainTable");
    q->DatabaseName = "Data_Base";
    q->SQL.Add("SELECT ID, NOME, GRUPO, PESO, DATA, SEL FROM ITEM ORDER BY ID");
    q->SetCachedUpdates(true);
    q->Open();
    ds.SetDataSet(q.get());
  }
  void TearDown() override {
    ds.SetDataSet(nullptr);
    forms::Application::Instance().SetOnException(nullptr);
  }
  forms::ScriptedDialogPresenter dialogs{[](const std::string& m) { ADD_FAILURE() << m; }};
  std::vector<std::string> errors;
  std::unique_ptr<db::Session> session;
  std::unique_ptr<db::TDatabase> database;
  std::unique_ptr<db::TQuery> q;
  TDataSource ds{nullptr, "DS_MainTable"};
};

TEST_F(DbControls, GridFollowsTheDataSetBothWays) {
  TDBGrid grid;
  grid.SetDataSource(&ds);
  ASSERT_EQ(grid.ColumnCount(), 6);  // one per field
  EXPECT_EQ(grid.Model().rowCount(), 4);
  EXPECT_EQ(grid.currentIndex().row(), 0);
  q->Next();
  q->Next();
  EXPECT_EQ(grid.currentIndex().row(), 2);
  grid.setCurrentIndex(grid.Model().index(3, 1));
  EXPECT_EQ(q->RecNo(), 4);
  EXPECT_EQ(q->FieldByName("NOME").AsString(), "Fraldinha");
  // A move the dataset refuses puts the grid back.
  q->BeforeScroll = [](db::TDataSet&) { forms::Abort(); };
  grid.setCurrentIndex(grid.Model().index(0, 1));
  QCoreApplication::processEvents();
  EXPECT_EQ(q->RecNo(), 4);
  EXPECT_EQ(grid.currentIndex().row(), 3);
  q->BeforeScroll = nullptr;
  // Inserting shows the new row; cancelling removes it.
  q->First();
  q->Insert();
  EXPECT_EQ(grid.Model().rowCount(), 5);
  EXPECT_EQ(grid.currentIndex().row(), 0);
  q->Cancel();
  EXPECT_EQ(grid.Model().rowCount(), 4);
  EXPECT_TRUE(errors.empty());
}

TEST_F(DbControls, GridCellEditPostsWhenAnotherRowIsChosen) {
  TDBGrid grid;
  grid.SetDataSource(&ds);
  auto& m = grid.Model();
  ASSERT_TRUE(m.flags(m.index(1, 1)) & Qt::ItemIsEditable);
  EXPECT_TRUE(m.setData(m.index(1, 1), QString("Cupim"), Qt::EditRole));
  QCoreApplication::processEvents();
  EXPECT_EQ(q->State(), db::TDataSetState::dsEdit);
  EXPECT_EQ(q->RecNo(), 2);
  EXPECT_EQ(m.data(m.index(1, 1), Qt::DisplayRole).toString(), "Cupim");
  grid.setCurrentIndex(m.index(3, 1));
  EXPECT_EQ(q->State(), db::TDataSetState::dsBrowse);
  EXPECT_EQ(q->RecNo(), 4);
  EXPECT_TRUE(q->UpdatesPending());
  // A value the field refuses leaves the cell as it was and reaches the error handler.
  EXPECT_FALSE(m.setData(m.index(0, 3), QString("abc"), Qt::EditRole));
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(DbControls, GridColumnsFormatsTitleClickAndEnterStep) {
  TDBGrid grid;
  grid.SetDataSource(&ds);
  grid.AddColumn("NOME", "Produto", 120);
  grid.AddColumn("PESO", "Peso").DisplayFormat = ",0.000";
  grid.AddColumn("DATA", "Data").DisplayFormat = "dd/mm/yyyy";
  grid.AddColumn("ID", "Id").Visible = false;
  grid.ColumnsChanged();
  auto& m = grid.Model();
  EXPECT_EQ(m.columnCount(), 4);
  EXPECT_TRUE(grid.isColumnHidden(3));
  EXPECT_EQ(m.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Produto");
  EXPECT_EQ(grid.columnWidth(0), 120);
  EXPECT_EQ(m.data(m.index(3, 1), Qt::DisplayRole).toString(), "1.000,000");
  EXPECT_EQ(m.data(m.index(2, 1), Qt::DisplayRole).toString(), "");
  EXPECT_EQ(m.data(m.index(1, 2), Qt::DisplayRole).toString(), "16/03/2023");
  EXPECT_EQ(m.data(m.index(1, 1), Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);
  std::vector<std::string> clicked;
  grid.OnTitleClick = [&](TColumn& c) { clicked.push_back(c.FieldName); };
  grid.resize(500, 200);
  grid.show();
  auto* header = grid.horizontalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
  EXPECT_EQ(clicked, std::vector<std::string>{"PESO"});
  // Enter steps through the visible columns, the last back to the first.
  grid.SetSelectedIndex(0);
  for (int expected : {1, 2, 0}) {
    grid.StepColumn();
    EXPECT_EQ(grid.SelectedIndex(), expected);
  }
  grid.ReadOnly = true;
  grid.ColumnsChanged();
  EXPECT_FALSE(m.flags(m.index(0, 0)) & Qt::ItemIsEditable);
}

// A column is as wide as its title in the header's bold font, measured in the font the header has
// when the columns are laid out: the same title keeps its width through the dataset's reopens, and
// follows the header's font when that changes.
TEST_F(DbControls, GridTitleWidthFollowsTheHeaderFont) {
  TDBGrid grid;
  grid.SetDataSource(&ds);
  const std::string titulo = "Quantidade de Peças Recebidas na Câmara";
  grid.AddColumn("ID", titulo, 20);
  grid.AddColumn("NOME", titulo, 20);
  grid.ColumnsChanged();
  auto* header = grid.horizontalHeader();
  const auto larguraDoTitulo = [&] {
    QFont negrito = header->font();
    negrito.setBold(true);
    return QFontMetrics(negrito).horizontalAdvance(QString::fromStdString(titulo));
  };
  const int antes = grid.columnWidth(0);
  EXPECT_GE(antes, larguraDoTitulo());
  EXPECT_EQ(grid.columnWidth(1), antes);
  q->Close();
  q->Open();
  EXPECT_EQ(grid.columnWidth(0), antes) << "a reopen lays the same title out alike";
  const QFont fonte = header->font();
  QFont maior = fonte;
  maior.setPointSize(maior.pointSize() * 2);
  header->setFont(maior);
  q->Close();
  q->Open();
  EXPECT_GE(grid.columnWidth(0), larguraDoTitulo());
  EXPECT_GT(grid.columnWidth(0), antes);
  header->setFont(fonte);
  q->Close();
  q->Open();
  EXPECT_EQ(grid.columnWidth(0), antes) << "back in the former font";
}

TEST_F(DbControls, MultiSelectKeepsBookmarks) {
  TDBGrid grid;
  grid.MultiSelect = true;
  grid.SetDataSource(&ds);
  grid.resize(500, 200);
  grid.show();
  const int rowH = grid.rowHeight(0);
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(20, rowH / 2));
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(20, rowH * 2 + rowH / 2));
  auto sel = grid.SelectedRows();
  ASSERT_EQ(sel.size(), 2u);
  std::vector<std::string> names;
  for (auto bm : sel) {
    q->GotoBookmark(bm);
    names.push_back(q->FieldByName("NOME").AsString());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Picanha", "Maminha"}));
  // A deleted row leaves the selection; reopening clears it.
  q->GotoBookmark(sel[1]);
  q->Delete();
  EXPECT_EQ(grid.SelectedCount(), 1);
  grid.SelectAllRows();
  EXPECT_EQ(grid.SelectedCount(), 3);
  q->Close();
  q->Open();
  EXPECT_EQ(grid.SelectedCount(), 0);
}

TEST_F(DbControls, CheckBoxColumnFooterAndGroups) {
  TDBGrid grid;
  grid.SetDataSource(&ds);
  TColumn& nome = grid.AddColumn("NOME", "Produto");
  nome.Footer = FooterKind::Count;
  nome.FooterFormat = "Total:,0";
  TColumn& peso = grid.AddColumn("PESO", "Peso");
  peso.Footer = FooterKind::Sum;
  peso.FooterFormat = ",#0.000";
  TColumn& sel = grid.AddColumn("SEL", "Sel");
  sel.CheckBox = true;
  grid.AddColumn("GRUPO", "Grupo");
  grid.ShowFooter = true;
  grid.ColumnsChanged();
  EXPECT_EQ(grid.FooterText(0), "Total:4");
  EXPECT_EQ(grid.FooterText(1), "1.003,750");
  auto& m = grid.Model();
  EXPECT_EQ(m.data(m.index(1, 2), Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_TRUE(m.setData(m.index(0, 2), Qt::Checked, Qt::CheckStateRole));
  QCoreApplication::processEvents();                   // the grid rebuilds after the write
  EXPECT_EQ(q->State(), db::TDataSetState::dsBrowse);  // posted at once
  EXPECT_EQ(q->RecNo(), 1);
  EXPECT_EQ(q->FieldByName("SEL").AsInteger(), 1);
  EXPECT_TRUE(q->UpdatesPending());

  grid.SetGroupColumn("GRUPO");
  ASSERT_EQ(m.rowCount(), 6);  // two group rows
  EXPECT_EQ(m.data(m.index(0, 0), Qt::DisplayRole).toString(), "Grupo : 10");
  EXPECT_EQ(m.data(m.index(1, 0), Qt::DisplayRole).toString(), "Alcatra");
  EXPECT_EQ(m.data(m.index(2, 0), Qt::DisplayRole).toString(), "Fraldinha");
  EXPECT_EQ(m.data(m.index(3, 0), Qt::DisplayRole).toString(), "Grupo : 20");
  EXPECT_TRUE(m.IsGroupRow(3));
  grid.setCurrentIndex(m.index(2, 0));
  EXPECT_EQ(q->FieldByName("NOME").AsString(), "Fraldinha");
  q->First();
  EXPECT_EQ(grid.currentIndex().row(), 4);  // Picanha, under group 20
  // Row colours come from the window.
  grid.OnCellStyle = [](const RowView& row, const TColumn&, CellStyle& s) {
    if (row.Value("GRUPO").AsInteger() == 10) s.Background = QColor(Qt::yellow);
  };
  EXPECT_EQ(m.data(m.index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
  EXPECT_FALSE(m.data(m.index(4, 0), Qt::BackgroundRole).isValid());
}

// A record window: two edits, a date edit, a lookup and a check box over the same record.
class TF_Item : public forms::TForm {
 public:
  explicit TF_Item(TDataSource& ds, TDataSource& grupos) {
    auto* lay = new QVBoxLayout(this);
    for (QWidget* w : std::initializer_list<QWidget*>{edtNome, edtPeso, edtData, cbGrupo, cbSel, lblNome})
      lay->addWidget(w);
    edtNome->SetDataSource(&ds);
    edtNome->SetDataField("NOME");
    edtPeso->SetDataSource(&ds);
    edtPeso->SetDataField("PESO");
    edtData->SetDataSource(&ds);
    edtData->SetDataField("DATA");
    cbGrupo->KeyField = "CODIGO";
    cbGrupo->ListField = "DESCRICAO";
    cbGrupo->SetListSource(&grupos);
    cbGrupo->SetDataSource(&ds);
    cbGrupo->SetDataField("GRUPO");
    cbSel->ValueChecked = "1";
    cbSel->ValueUnchecked = "0";
    cbSel->SetDataSource(&ds);
    cbSel->SetDataField("SEL");
    lblNome->SetDataSource(&ds);
    lblNome->SetDataField("NOME");
    KeyPreview = true;
    OnKeyPress = [this](QChar& k) { forms::EnterAsTab(*this, k); };
  }
  TDBEdit* edtNome = new TDBEdit(this);
  TDBEdit* edtPeso = new TDBEdit(this);
  TDBDateEdit* edtData = new TDBDateEdit(this);
  TDBLookupComboBox* cbGrupo = new TDBLookupComboBox(this);
  TDBCheckBox* cbSel = new TDBCheckBox(this);
  TDBText* lblNome = new TDBText(this);
};

TEST_F(DbControls, EditsPostOnExitAndFollowTheRecord) {
  db::TQuery grupos("Q_Grupo");
  grupos.DatabaseName = "Data_Base";
  grupos.SQL.Add("SELECT CODIGO, DESCRICAO FROM GRUPO ORDER BY CODIGO");
  grupos.Open();
  TDataSource dsGrupo(nullptr, "DS_Grupo");
  dsGrupo.SetDataSet(&grupos);
  {
    TF_Item f(ds, dsGrupo);
    f.Show();
    EXPECT_EQ(f.edtNome->text(), "Picanha");
    EXPECT_EQ(f.lblNome->text(), "Picanha");
    EXPECT_EQ(f.cbGrupo->currentText(), "Traseiro");
    EXPECT_FALSE(f.cbSel->isChecked());
    f.edtNome->setFocus();
    f.edtNome->selectAll();
    QTest::keyClicks(f.edtNome, "Cupim");
    EXPECT_EQ(q->State(), db::TDataSetState::dsEdit);         // typing started the edit
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "Picanha");  // not written yet
    QTest::keyClick(f.edtNome, Qt::Key_Return);               // leaves: written
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "Cupim");
    EXPECT_EQ(f.lblNome->text(), "Cupim");
    EXPECT_EQ(f.ActiveControl(), f.edtPeso);

    // A number the field refuses keeps the focus and reaches the error handler.
    f.edtPeso->selectAll();
    QTest::keyClicks(f.edtPeso, "1,5,5");
    QTest::keyClick(f.edtPeso, Qt::Key_Return);
    EXPECT_EQ(f.ActiveControl(), f.edtPeso);
    EXPECT_EQ(errors.size(), 1u);
    QTest::keyClick(f.edtPeso, Qt::Key_Escape);  // drops the pending text
    EXPECT_EQ(f.edtPeso->text(), "1,5");
    f.edtPeso->selectAll();
    QTest::keyClicks(f.edtPeso, "2x,75");  // the letter is dropped
    QTest::keyClick(f.edtPeso, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(q->FieldByName("PESO").AsFloat(), 2.75);

    // The date edit: emptied means null; a bad date refuses.
    EXPECT_EQ(f.edtData->text(), "15/03/2023");
    f.edtData->selectAll();
    QTest::keyClick(f.edtData, Qt::Key_Backspace);
    QTest::keyClick(f.edtData, Qt::Key_Return);
    EXPECT_TRUE(q->FieldByName("DATA").IsNull());
    f.SetActiveControl(f.edtData);
    f.edtData->setCursorPosition(0);
    QTest::keyClicks(f.edtData, "31022024");
    EXPECT_THROW(f.RunExitCheck(), forms::EConvertError);
    f.edtData->setText("29/02/2024");
    f.edtData->setModified(true);
    QTest::keyClicks(f.edtData, "");
    f.edtData->UpdateRecord();  // nothing pending from setText: still null
    f.edtData->setCursorPosition(0);
    QTest::keyClicks(f.edtData, "29022024");
    f.RunExitCheck();
    EXPECT_EQ(q->FieldByName("DATA").AsDateTime(), forms::EncodeDate(2024, 2, 29));

    // Choices are written at once.
    f.cbGrupo->setCurrentIndex(0);
    emit f.cbGrupo->activated(0);
    EXPECT_EQ(q->FieldByName("GRUPO").AsInteger(), 10);
    f.cbSel->click();
    EXPECT_EQ(q->FieldByName("SEL").AsString(), "1");
    q->Post();

    // The record moves: every control follows.
    q->Next();
    EXPECT_EQ(f.edtNome->text(), "Alcatra");
    EXPECT_EQ(f.edtPeso->text(), "2,25");
    EXPECT_EQ(f.cbGrupo->currentText(), "Dianteiro");
    EXPECT_TRUE(f.cbSel->isChecked());
    // Read-only switching.
    forms::SetReadOnly(f.edtNome, true);
    EXPECT_TRUE(f.edtNome->isReadOnly());
    EXPECT_TRUE(forms::IsReadOnly(f.edtNome));
    f.edtNome->setFocus();
    QTest::keyClicks(f.edtNome, "x");
    EXPECT_EQ(q->State(), db::TDataSetState::dsBrowse);
  }
  EXPECT_EQ(errors.size(), 1u);
  dsGrupo.SetDataSet(nullptr);
}

TEST_F(DbControls, NavigatorAndRowOfControlsGrid) {
  db::TQuery crit("Q_Criterio");
  crit.DatabaseName = "Data_Base";
  crit.SQL.Add("SELECT 'E' CONECTOR, 'NOME' CAMPO, 'IGUAL' OPERADOR, 'x' VALOR1 FROM ITEM WHERE 1 = 0");
  crit.SetCachedUpdates(true);
  crit.Open();
  crit.OnNewRecord = [](db::TDataSet& d) {
    d.FieldByName("CONECTOR").SetAsString("E");
    d.FieldByName("OPERADOR").SetAsString("IGUAL");
  };
  TDataSource dsCrit(nullptr, "DS_Criterio");
  dsCrit.SetDataSet(&crit);
  forms::TForm f;
  auto* lay = new QVBoxLayout(&f);
  auto* grid = new TDBCtrlGrid(&f);
  auto* nav = new TDBNavigator(&f);
  lay->addWidget(grid);
  lay->addWidget(nav);
  auto* campo = new TDBComboBox(grid->Panel());
  campo->SetListOnly(true);
  for (const char* n : {"ID", "NOME", "PESO"}) campo->addItem(n);
  campo->setGeometry(2, 2, 100, 24);
  campo->SetDataSource(&dsCrit);
  campo->SetDataField("CAMPO");
  auto* valor = new TDBEdit(grid->Panel());
  valor->setGeometry(110, 2, 120, 24);
  valor->SetDataSource(&dsCrit);
  valor->SetDataField("VALOR1");
  grid->SetDataSource(&dsCrit);
  nav->SetDataSource(&dsCrit);
  nav->SetVisibleButtons({nbInsert, nbDelete});
  nav->ConfirmDelete = false;
  f.resize(300, 300);
  f.Show();
  EXPECT_FALSE(nav->Button(nbDelete)->isEnabled());
  nav->Button(nbInsert)->click();
  EXPECT_EQ(crit.State(), db::TDataSetState::dsInsert);
  EXPECT_FALSE(nav->Button(nbFirst)->isVisible());
  emit campo->activated(2);
  EXPECT_EQ(crit.FieldByName("CAMPO").AsString(), "PESO");
  valor->setFocus();
  QTest::keyClicks(valor, "12");
  nav->Button(nbInsert)->click();  // posts the pending text and the row, then a new one
  EXPECT_EQ(crit.RecordCount(), 1);
  nav->Button(nbInsert)->click();  // an untouched new row is dropped, as the dataset does
  EXPECT_EQ(crit.RecordCount(), 1);
  emit campo->activated(1);
  crit.First();  // posts; the new row was inserted before the current one
  EXPECT_EQ(crit.RecordCount(), 2);
  EXPECT_EQ(crit.FieldByName("CAMPO").AsString(), "NOME");
  EXPECT_EQ(grid->Panel()->y(), 0);
  crit.Last();
  EXPECT_EQ(crit.FieldByName("VALOR1").AsString(), "12");
  EXPECT_EQ(crit.FieldByName("CONECTOR").AsString(), "E");
  EXPECT_EQ(grid->Panel()->y(), grid->PanelHeight);
  QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(250, 5));  // the first row
  EXPECT_EQ(crit.RecNo(), 1);
  nav->Button(nbDelete)->click();  // no confirmation
  EXPECT_EQ(crit.RecordCount(), 1);
  EXPECT_TRUE(errors.empty());
  dsCrit.SetDataSet(nullptr);
}

TEST(GridLocalizerTest, TextsFromTheFileInTheChosenLanguage) {
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/traducaodevexpress.ini";
  std::ofstream(path) << "[English]\nNoDataToDisplay=<No data>\n[Portuguese]\nNoDataToDisplay=<Nada aqui>\n";
  auto& l = GridLocalizer::Instance();
  EXPECT_EQ(l.Text("NoDataToDisplay", "def"), "def");
  l.LoadFromFile(path);
  l.SetLanguageIndex(1);
  l.SetActive(true);
  EXPECT_EQ(l.Text("NoDataToDisplay", "def"), "<Nada aqui>");
  EXPECT_EQ(l.Text("Other", "def"), "def");
  l.Clear();
}

// Renders a sample window with a banded grid and footer, for a person to look at.
TEST_F(DbControls, SampleWindowRendersToPng) {
  forms::TForm f;
  f.SetCaption("Inconsistências");
  auto* lay = new QVBoxLayout(&f);
  auto* grid = new TDBGrid(&f);
  lay->addWidget(grid);
  grid->SetDataSource(&ds);
  const int b0 = grid->AddBand("Item");
  const int b1 = grid->AddBand("Pesagem");
  TColumn& sel = grid->AddColumn("SEL", "", 30);
  sel.CheckBox = true;
  sel.Band = b0;
  TColumn& nome = grid->AddColumn("NOME", "Produto", 140);
  nome.Band = b0;
  nome.Footer = FooterKind::Count;
  nome.FooterFormat = "Total:,0";
  TColumn& peso = grid->AddColumn("PESO", "Peso", 90);
  peso.Band = b1;
  peso.DisplayFormat = ",0.000";
  peso.Footer = FooterKind::Sum;
  peso.FooterFormat = ",#0.000";
  TColumn& data = grid->AddColumn("DATA", "Data", 100);
  data.Band = b1;
  data.DisplayFormat = "dd/mm/yyyy";
  grid->AddColumn("GRUPO", "Grupo", 60);
  grid->ShowFooter = true;
  grid->SetGroupColumn("GRUPO");
  grid->OnCellStyle = [](const RowView& row, const TColumn&, CellStyle& s) {
    if (row.Value("PESO").IsNull()) s.Foreground = QColor(Qt::red);
  };
  f.resize(520, 300);
  f.Show();
  QCoreApplication::processEvents();
  const QString file = QString(KB_BINARY_DIR) + "/sample_grid_window.png";
  ASSERT_TRUE(f.grab().save(file));
  EXPECT_TRUE(QFile::exists(file));
  EXPECT_GT(grid->horizontalHeader()->sizeHint().height(), grid->fontMetrics().height() * 2 - 1);
}

}  // namespace
