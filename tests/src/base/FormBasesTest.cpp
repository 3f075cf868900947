// The single-form, filter and consult bases and the record editor: Enter, the title sort,
// permissions and read-only mode, saving and deleting through cached updates, the close question.
#include <QLineEdit>
#include <QTest>
#include <algorithm>

#include "LibraryFixture.h"
#include "base/C_Consult_Form5.h"
#include "base/C_DetailGrid5.h"
#include "base/C_Filter5.h"
#include "base/C_Form5.h"
#include "base/U_Erro.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "db/TUpdateSQL.h"
#include "dbcontrols/DBControls.h"
#include "forms/Sound.h"

namespace {

using Editor = forms::ScopedModalHook<TF_DetailGrid5>;

// A record editor as a descendant builds it: edits and a grid over the caller's query.
class TF_Entidade : public TF_DetailGrid5 {
 public:
  TF_Entidade() {
    DS_MainTable = new dbc::TDataSource(this, "DS_MainTable");
    E_Razao = new dbc::TDBEdit(this);
    E_Razao->setObjectName(QStringLiteral("E_Razao"));
    E_Razao->SetDataSource(DS_MainTable);
    E_Razao->SetDataField("RAZAO_SOCIAL");
    E_Cidade = new dbc::TDBEdit(this);
    E_Cidade->setObjectName(QStringLiteral("E_Cidade"));
    E_Cidade->SetDataSource(DS_MainTable);
    E_Cidade->SetDataField("CIDADE");
    Grid = new dbc::TDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetDataSource(DS_MainTable);
    ClientLayout->addWidget(E_Razao);
    ClientLayout->addWidget(E_Cidade);
    ClientLayout->addWidget(Grid);
    FirstTabField = E_Razao;
  }
  ~TF_Entidade() override {
    Grid->SetDataSource(nullptr);
    DS_MainTable->SetDataSet(nullptr);
  }
  dbc::TDataSource* DS_MainTable;
  dbc::TDBEdit* E_Razao;
  dbc::TDBEdit* E_Cidade;
  dbc::TDBGrid* Grid;
};

class DetailGrid5Test : public LibraryFixture {
 protected:
  void SetUp() override {
    LibraryFixture::SetUp();
    erp->Execute(
        "insert into veska_ven.entidade (id_entidade, razao_social, cidade, ativa) values (1, 'Alfa', "
        "'Goiânia', 1)");
    erp->Execute(
        "insert into veska_ven.entidade (id_entidade, razao_social, cidade, ativa) values (2, 'Beta', "
        "'Cuiabá', 1)");
    q.DatabaseName = "Data_Base";
    q.SQL.Add("select ID_ENTIDADE, RAZAO_SOCIAL, CIDADE, ATIVA from veska_ven.entidade order by id_entidade");
    upd.ModifySQL.Add(
        "update veska_ven.entidade set razao_social = :RAZAO_SOCIAL, cidade = :CIDADE where id_entidade = "
        ":OLD_ID_ENTIDADE");
    upd.InsertSQL.Add(
        "insert into veska_ven.entidade (id_entidade, razao_social, cidade, ativa) values (:ID_ENTIDADE, "
        ":RAZAO_SOCIAL, "
        ":CIDADE, 1)");
    upd.DeleteSQL.Add("delete from veska_ven.entidade where id_entidade = :OLD_ID_ENTIDADE");
    q.SetCachedUpdates(true);
    q.SetUpdateObject(&upd);
    q.Open();
    w = std::make_unique<TF_Entidade>();
    w->DS_MainTable->SetDataSet(&q);
  }
  void TearDown() override {
    w.reset();
    q.Close();
    LibraryFixture::TearDown();
  }
  void Permissions(int noInsert, int noUpdate, int noDelete) {
    erp->Execute("delete from veska.usuario_permissao where usuario = 'OPERADOR'");
    erp->Execute(
        "insert into veska.usuario_permissao (usuario, no_insert, no_update, no_delete) values ('OPERADOR', "
        ":i, :u, :d)",
        {{"i", noInsert}, {"u", noUpdate}, {"d", noDelete}});
  }
  std::string Razao(int id) {
    return Scalar("select razao_social from veska_ven.entidade where id_entidade = " + std::to_string(id))
        .AsString();
  }
  static void Type(QLineEdit* e, const std::string& text) {
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, QString::fromStdString(text));
  }
  forms::ScriptedDialogPresenter::Expectation Ask(const std::string& text, int answer) {
    forms::ScriptedDialogPresenter::Expectation e;
    e.type = forms::mtConfirmation;
    e.text = text;
    e.answer = answer;
    return e;
  }

  db::TUpdateSQL upd;
  db::TQuery q{"MainTable"};
  std::unique_ptr<TF_Entidade> w;
};

TEST_F(DetailGrid5Test, NoUpdateOpensReadOnlyAndTheNextNewRecordRestores) {
  Permissions(0, 1, 0);
  w->B_Novo->setEnabled(false);  // a state of its own, to be kept
  int shows = 0;
  w->OnShow = [&] { ++shows; };
  {
    Editor hook([&](TF_DetailGrid5& e) {
      EXPECT_FALSE(e.B_Grava->isEnabled());
      EXPECT_FALSE(e.B_Novo->isEnabled());
      EXPECT_TRUE(e.B_Sair->isEnabled());
      EXPECT_FALSE(e.Grava1->isEnabled());
      EXPECT_FALSE(e.Novo1->isEnabled());
      EXPECT_FALSE(e.Modifica1->isEnabled());
      EXPECT_TRUE(e.Sair1->isEnabled());
      EXPECT_TRUE(w->Grid->ControlReadOnly());
      EXPECT_FALSE(e.OnShow);
      Type(w->E_Razao, "Mudado");
      e.B_Sair->click();  // asks nothing
    });
    w->AlteraRegistro(q);
    EXPECT_EQ(hook.Count(), 1);
  }
  EXPECT_TRUE(w->NO_Update);
  EXPECT_EQ(shows, 1);  // it ran as the window showed, before the activation took it away
  EXPECT_EQ(q.State(), db::TDataSetState::dsBrowse);
  Permissions(0, 0, 0);
  Editor hook([&](TF_DetailGrid5& e) {
    EXPECT_TRUE(e.B_Grava->isEnabled());
    EXPECT_FALSE(e.B_Novo->isEnabled());
    EXPECT_TRUE(e.Grava1->isEnabled());
    EXPECT_TRUE(e.Modifica1->isEnabled());
    EXPECT_FALSE(w->Grid->ControlReadOnly());
    EXPECT_EQ(q.State(), db::TDataSetState::dsInsert);
    e.B_Sair->click();
  });
  w->NovoRegistro(q);
  EXPECT_EQ(shows, 2);
  EXPECT_EQ(w->SavedObjectsCount, 0);
  EXPECT_EQ(q.State(), db::TDataSetState::dsBrowse);
  EXPECT_EQ(q.RecordCount(), 2);
}

TEST_F(DetailGrid5Test, DeleteWithRetornoNoDoesNothingAndYesDeletes) {
  int commits = -1;
  w->OnCommit = [&](int kind) { commits = kind; };
  w->ExcluiRegistro(q, false, forms::mrNo);
  EXPECT_EQ(q.RecordCount(), 2);
  EXPECT_EQ(commits, -1);
  dialogs.Expect(Ask("Deseja excluir registro?", forms::mrYes));
  w->ExcluiRegistro(q, true, 0);
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(Scalar("select count(*) from veska_ven.entidade").AsInteger(), 1);
  EXPECT_FALSE(q.UpdatesPending());
  EXPECT_FALSE(q.Database()->InTransaction());
}

TEST_F(DetailGrid5Test, FailingApplyRollsBackKeepsEditingAndShowsTheError) {
  upd.ModifySQL.Clear();
  upd.ModifySQL.Add("update veska_ven.entidade set razao_social = null where id_entidade = :OLD_ID_ENTIDADE");
  std::string shown;
  forms::ScopedModalHook<TF_Erro> error([&](TF_Erro& e) {
    shown = e.Memo1->toPlainText().toStdString();
    e.SpeedButton1->click();
  });
  Editor hook([&](TF_DetailGrid5& e) {
    Type(w->E_Razao, "Alfa Nova");
    e.B_Grava->click();
    EXPECT_EQ(error.Count(), 1);
    EXPECT_TRUE(e.Visible());
    EXPECT_EQ(q.State(), db::TDataSetState::dsEdit);
    EXPECT_FALSE(q.Database()->InTransaction());
    EXPECT_EQ(q.FieldByName("RAZAO_SOCIAL").AsString(), "Alfa Nova");
    dialogs.Expect(Ask("Dados alterados. Deseja gravar o registro?", forms::mrNo));
    e.B_Sair->click();
  });
  w->AlteraRegistro(q);
  EXPECT_FALSE(shown.empty());
  EXPECT_EQ(Razao(1), "Alfa");
  EXPECT_EQ(q.FieldByName("RAZAO_SOCIAL").AsString(), "Alfa");
  EXPECT_FALSE(q.UpdatesPending());
}

TEST_F(DetailGrid5Test, TwoReadOnlyOpeningsThenANewRecordGiveTheStatesBack) {
  Permissions(0, 1, 0);
  for (int i = 0; i < 2; ++i) {
    Editor hook([&](TF_DetailGrid5& e) {
      EXPECT_FALSE(e.B_Grava->isEnabled());
      EXPECT_FALSE(e.B_Novo->isEnabled());
      e.B_Sair->click();
    });
    w->AlteraRegistro(q);
    ASSERT_EQ(hook.Count(), 1);
  }
  Permissions(0, 0, 0);
  Editor hook([&](TF_DetailGrid5& e) {
    EXPECT_TRUE(e.B_Grava->isEnabled());
    EXPECT_TRUE(e.B_Novo->isEnabled());
    EXPECT_TRUE(e.Grava1->isEnabled());
    EXPECT_TRUE(e.Novo1->isEnabled());
    EXPECT_FALSE(w->Grid->ControlReadOnly());
    e.B_Sair->click();
  });
  w->NovoRegistro(q);
  EXPECT_EQ(hook.Count(), 1);
}

TEST_F(DetailGrid5Test, AFailedSaveOnCloseKeepsTheWindowOpenEditing) {
  upd.ModifySQL.Clear();
  upd.ModifySQL.Add("update veska_ven.entidade set razao_social = null where id_entidade = :OLD_ID_ENTIDADE");
  forms::ScopedModalHook<TF_Erro> error([&](TF_Erro& e) { e.SpeedButton1->click(); });
  Editor hook([&](TF_DetailGrid5& e) {
    Type(w->E_Razao, "Alfa Nova");
    dialogs.Expect(Ask("Dados alterados. Deseja gravar o registro?", forms::mrYes));
    e.B_Sair->click();
    EXPECT_EQ(error.Count(), 1) << "the error is shown";
    EXPECT_TRUE(e.Visible());
    EXPECT_EQ(q.State(), db::TDataSetState::dsEdit);
    EXPECT_FALSE(q.Database()->InTransaction());
    EXPECT_EQ(w->E_Razao->text(), "Alfa Nova");
    dialogs.Expect(Ask("Dados alterados. Deseja gravar o registro?", forms::mrNo));
    e.B_Sair->click();
    EXPECT_FALSE(e.Visible());
  });
  EXPECT_NO_THROW(w->AlteraRegistro(q));
  EXPECT_EQ(hook.Count(), 1);
  EXPECT_EQ(Razao(1), "Alfa");
  EXPECT_EQ(q.State(), db::TDataSetState::dsBrowse);
  EXPECT_EQ(q.FieldByName("RAZAO_SOCIAL").AsString(), "Alfa");
  EXPECT_TRUE(dialogs.VerifyAllShown());
}

TEST_F(DetailGrid5Test, CloseQuestionCancelKeepsTheChangeThenSave) {
  int commits = -1;
  w->OnCommit = [&](int kind) {
    commits = kind;
    EXPECT_TRUE(q.Database()->InTransaction());
  };
  Editor hook([&](TF_DetailGrid5& e) {
    Type(w->E_Razao, "Alfa Carnes");
    dialogs.Expect(Ask("Dados alterados. Deseja gravar o registro?", forms::mrCancel));
    e.B_Sair->click();
    EXPECT_TRUE(e.Visible());
    EXPECT_EQ(w->E_Razao->text(), "Alfa Carnes");
    e.B_Grava->click();
  });
  w->AlteraRegistro(q);
  EXPECT_EQ(commits, 0);
  EXPECT_EQ(Razao(1), "Alfa Carnes");
  EXPECT_FALSE(q.UpdatesPending());
  EXPECT_FALSE(q.Database()->InTransaction());
}

TEST_F(DetailGrid5Test, SaveRunsTheFocusedEditsExitHandlerOnceAfterPosting) {
  std::vector<std::string> seen;
  forms::Events(w->E_Cidade).OnExit = [&] { seen.push_back(q.FieldByName("CIDADE").AsString()); };
  Editor hook([&](TF_DetailGrid5& e) {
    Type(w->E_Cidade, "Anapolis");
    e.B_Grava->click();
    EXPECT_FALSE(e.Visible());
  });
  w->AlteraRegistro(q);
  EXPECT_EQ(seen, std::vector<std::string>{"Anapolis"});
  EXPECT_EQ(Scalar("select cidade from veska_ven.entidade where id_entidade = 1").AsString(), "Anapolis");
  EXPECT_TRUE(forms::Events(w->E_Cidade).OnExit);  // given back
}

TEST_F(DetailGrid5Test, ConsultRestoresTheFourStatesAndEnglishTexts) {
  w->B_Grava->setEnabled(false);
  w->Novo1->setEnabled(false);
  Editor hook([&](TF_DetailGrid5& e) {
    EXPECT_FALSE(e.B_Grava->isEnabled());
    EXPECT_FALSE(e.B_Novo->isEnabled());
    EXPECT_FALSE(e.Grava1->isEnabled());
    EXPECT_FALSE(e.Novo1->isEnabled());
    e.B_Sair->click();
  });
  w->ConsultaRegistro(q);
  EXPECT_FALSE(w->B_Grava->isEnabled());
  EXPECT_TRUE(w->B_Novo->isEnabled());
  EXPECT_TRUE(w->Grava1->isEnabled());
  EXPECT_FALSE(w->Novo1->isEnabled());
  forms::LanguageDispatcher::Instance().SetActiveLanguage(3);
  EXPECT_EQ(w->siLang_F_DetailGrid5->GetText("IDS_1"), "Do you save record?");
  forms::LanguageDispatcher::Instance().SetActiveLanguage(1);
}

TEST_F(DetailGrid5Test, EnterMovesFocusInEditorsSingleFormsAndFilters) {
  std::vector<std::string> sounds;
  forms::SetSoundObserver([&](const std::string& s) { sounds.push_back(s); });
  TF_Single_Form5 single;
  auto* a = new QLineEdit(&single);
  auto* b = new QLineEdit(&single);
  single.ClientLayout->addWidget(a);
  single.ClientLayout->addWidget(b);
  forms::ScopedModalHook<TF_Single_Form5> hook([&](TF_Single_Form5& f) {
    f.SetActiveControl(a);
    QTest::keyClick(a, Qt::Key_Return);
    EXPECT_EQ(f.ActiveControl(), b);
    f.B_Sair->click();
  });
  single.ShowModal();
  EXPECT_EQ(hook.Count(), 1);
  EXPECT_TRUE(sounds.empty());
  forms::SetSoundObserver(nullptr);

  // OK in a filter posts the value still in the edit.
  TFilter5 filter;
  auto* edit = new dbc::TDBEdit(&filter);
  dbc::TDataSource ds(&filter);
  ds.SetDataSet(&q);
  edit->SetDataSource(&ds);
  edit->SetDataField("CIDADE");
  filter.ClientLayout->addWidget(edit);
  forms::ScopedModalHook<TFilter5> fhook([&](TFilter5& f) {
    f.SetActiveControl(edit);
    QTest::keyClicks(edit, "Xambioa");  // the edit selects its text on entry
    f.SpeedButton2->click();
  });
  EXPECT_EQ(filter.ShowModal(), forms::mrOk);
  EXPECT_EQ(q.FieldByName("CIDADE").AsString(), "Xambioa");
  edit->SetDataSource(nullptr);
  q.Cancel();
}

TEST_F(DetailGrid5Test, TwoTitleClicksLeaveOneOrderBy) {
  TF_Consult_Form5 consult;
  db::TQuery cq;
  cq.DatabaseName = "Data_Base";
  cq.SQL.Assign({"select ID_ENTIDADE, RAZAO_SOCIAL from veska_ven.entidade"});
  dbc::TDataSource ds(&consult);
  ds.SetDataSet(&cq);
  auto* grid = new dbc::TDBGrid(&consult);
  grid->SetDataSource(&ds);
  cq.Open();
  consult.CliqueTitulo(grid->Column(1), *grid);
  consult.CliqueTitulo(grid->Column(0), *grid);
  const auto& l = cq.SQL.Lines();
  EXPECT_EQ(
      std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("ORDER BY", 0) == 0; }), 1);
  EXPECT_EQ(l, (std::vector<std::string>{"select ID_ENTIDADE, RAZAO_SOCIAL from veska_ven.entidade",
                                         "/* Clausula WHERE */", "/* Clausula ORDER BY */",
                                         "ORDER BY \"ID_ENTIDADE\""}));
  EXPECT_TRUE(cq.Active());
  grid->SetDataSource(nullptr);
}

}  // namespace

TEST_F(DetailGrid5Test, SaveInsideACallersUnitJoinsItAndUndoesOnlyItsOwnWorkOnFailure) {
  db::Session& s = q.Database()->GetSession();
  // The caller's unit is open: the save joins it and commits nothing.
  s.StartTransaction();
  erp->Execute("update veska_ven.entidade set cidade = 'Campo Grande' where id_entidade = 2");
  w->MainTable = &q;
  q.First();
  q.Edit();
  q.FieldByName("RAZAO_SOCIAL").SetAsString("Alfa Nova");
  w->Grava();
  EXPECT_TRUE(s.InTransaction());
  s.Rollback();
  EXPECT_EQ(Razao(1), "Alfa") << "the caller's rollback takes the save back";

  // A save that fails inside the caller's unit undoes only its own statements.
  upd.ModifySQL.Clear();
  upd.ModifySQL.Add("update veska_ven.entidade set razao_social = null where id_entidade = :OLD_ID_ENTIDADE");
  q.CancelUpdates();
  s.StartTransaction();
  erp->Execute("update veska_ven.entidade set cidade = 'Campo Grande' where id_entidade = 2");
  q.First();
  q.Edit();
  q.FieldByName("RAZAO_SOCIAL").SetAsString("Alfa Nova");
  EXPECT_THROW(w->Grava(), db::EDatabaseError);
  ASSERT_TRUE(s.InTransaction());
  EXPECT_EQ(Scalar("select cidade from veska_ven.entidade where id_entidade = 2").AsString(), "Campo Grande");
  s.Commit();
  EXPECT_EQ(Razao(1), "Alfa");
  EXPECT_EQ(Scalar("select cidade from veska_ven.entidade where id_entidade = 2").AsString(), "Campo Grande");
}
