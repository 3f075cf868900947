#include "base/C_DetailGrid5.h"

#include "db/Session.h"

#include <QShowEvent>
#include <QToolBar>
#include <typeinfo>

#include "base/C_Form5.h"
#include "base/Toolbar.h"
#include "base/U_VESKA.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "dbcontrols/DBControls.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"

TF_DetailGrid5::TF_DetailGrid5(QWidget* owner) : forms::TForm(owner) {
  setObjectName(QStringLiteral("F_DetailGrid5"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  KeyPreview = true;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  base::BuildToolbarPanel(this, layout, Panel_ToolBar, Panel_TopToolBar, ToolBar1, Bevel_Panel);
  Template_Separator1 = ToolBar1->addSeparator();
  Template_Separator1->setObjectName(QStringLiteral("Template_Separator1"));
  B_Novo = base::AddToolButton(ToolBar1, "B_Novo", "&Novo", "Gravar e inserir um registro");
  B_Grava = base::AddToolButton(ToolBar1, "B_Grava", "&Grava", "Gravar e fechar a tela");
  Template_Separator2 = ToolBar1->addSeparator();
  Template_Separator2->setObjectName(QStringLiteral("Template_Separator2"));
  B_Sair = base::AddToolButton(ToolBar1, "B_Sair", "&Sair", "Fechar a janela");
  ClientLayout = new QVBoxLayout;
  ClientLayout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(ClientLayout, 1);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  Novo1 = base::AddMenuItem(PopupMenu1, this, "Novo1", "&Novo", QKeySequence(Qt::Key_Insert));
  Grava1 = base::AddMenuItem(PopupMenu1, this, "Grava1", "&Grava", QKeySequence(Qt::CTRL | Qt::Key_S));
  N1 = PopupMenu1->addSeparator();
  N1->setObjectName(QStringLiteral("N1"));
  Sair1 = base::AddMenuItem(PopupMenu1, nullptr, "Sair1", "&Sair", QKeySequence(Qt::Key_Escape));
  PopupMenu2 = new QMenu(this);
  PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
  Adiciona1 = base::AddMenuItem(PopupMenu2, nullptr, "Adiciona1", "&Adiciona", QKeySequence(Qt::Key_Insert));
  Modifica1 = base::AddMenuItem(PopupMenu2, nullptr, "Modifica1", "&Modifica", QKeySequence(Qt::Key_Return));
  Exclui1 =
      base::AddMenuItem(PopupMenu2, nullptr, "Exclui1", "&Exclui", QKeySequence(Qt::CTRL | Qt::Key_Delete));
  setContextMenuPolicy(Qt::CustomContextMenu);
  forms::Connect(this, &QWidget::customContextMenuRequested, this,
                 [this](const QPoint& p) { PopupMenu1->popup(mapToGlobal(p)); });

  siLang_F_DetailGrid5 = new forms::TranslatedTexts(this, "siLang_F_DetailGrid5");
  siLang_F_DetailGrid5->AddString(
      "IDS_0", {"Deseja excluir registro?", "Desea borrar el registro?", "Do you delete record?"});
  siLang_F_DetailGrid5->AddString("IDS_1", {"Dados alterados. Deseja gravar o registro?",
                                            "Desea gravar el registro?", "Do you save record?"});

  SetCancelButton(B_Sair);
  forms::Connect(B_Novo, &QToolButton::clicked, this, [this] { B_NovoClick(); });
  forms::Connect(B_Grava, &QToolButton::clicked, this, [this] { B_GravaClick(); });
  forms::Connect(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(); });
  forms::Connect(Novo1, &QAction::triggered, this, [this] { Novo1Click(); });
  forms::Connect(Grava1, &QAction::triggered, this, [this] { Grava1Click(); });
  forms::Connect(Sair1, &QAction::triggered, this, [this] { Sair1Click(); });
  OnShow = [this] { FormShow(); };
  OnActivate = [this] { FormActivate(); };
  OnClose = [this](forms::TCloseAction& action) { FormClose(action); };
  OnKeyPress = [this](QChar& key) { FormKeyPress(key); };
  FormCreate();
}

TF_DetailGrid5::~TF_DetailGrid5() = default;

void TF_DetailGrid5::LePermissoes() {
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.Add(
      "SELECT NVL(veska.pkg_veska.get_NO_INSERT,0) NO_INSERT, NVL(veska.pkg_veska.get_NO_UPDATE,0) "
      "NO_UPDATE, "
      "NVL(veska.pkg_veska.get_NO_DELETE,0) NO_DELETE from DUAL");
  q.Open();
  NO_Insert = q.FieldByName("NO_INSERT").AsInteger() == 1;
  NO_Update = q.FieldByName("NO_UPDATE").AsInteger() == 1;
  NO_Delete = q.FieldByName("NO_DELETE").AsInteger() == 1;
}

void TF_DetailGrid5::RestauraObjetos() {
  if (SavedObjectsCount > 0) {
    OnShow = SavedObjects[0].OnShow;
    for (int i = 1; i < SavedObjectsCount; ++i) {
      TSavedObject& s = SavedObjects[static_cast<size_t>(i)];
      if (!s.SavedObject) continue;
      if (auto* grid = dynamic_cast<dbc::TDBGrid*>(s.SavedObject.data()))
        grid->SetControlReadOnly(s.ReadOnly);
      else if (auto* w = qobject_cast<QWidget*>(s.SavedObject.data()))
        w->setEnabled(s.Enabled);
      else if (auto* a = qobject_cast<QAction*>(s.SavedObject.data()))
        a->setEnabled(s.Enabled);
    }
  }
  SavedObjectsCount = 0;
  SaveObjectsNow = false;
}

void TF_DetailGrid5::NovoRegistro(db::TQuery& MTable) {
  MainTable = &MTable;
  LePermissoes();
  RestauraObjetos();
  MainTable->Insert();
  novoRegistroGuardado_ = false;
  ShowModal();
  novoRegistroGuardado_ = false;
  if (MainTable->State() == db::TDataSetState::dsInsert || MainTable->State() == db::TDataSetState::dsEdit)
    MainTable->Cancel();
}

void TF_DetailGrid5::showEvent(QShowEvent* event) {
  forms::TForm::showEvent(event);
  if (!event->spontaneous()) GuardaNovoRegistro();
}

void TF_DetailGrid5::GuardaNovoRegistro() {
  novoRegistroGuardado_ = false;
  novoRegistro_.clear();
  if (!MainTable || !MainTable->Active() || MainTable->State() != db::TDataSetState::dsInsert) return;
  for (int i = 0; i < MainTable->FieldCount(); ++i) {
    const db::TField& f = MainTable->Fields(i);
    novoRegistro_.push_back(f.IsNull() ? std::string() : f.Value().AsString());
  }
  novoRegistroGuardado_ = true;
}

bool TF_DetailGrid5::NovoRegistroAlterado() const {
  if (static_cast<int>(novoRegistro_.size()) != MainTable->FieldCount()) return RegistroAlterado(MainTable);
  for (int i = 0; i < MainTable->FieldCount(); ++i) {
    const db::TField& f = MainTable->Fields(i);
    if (f.IsBlob()) {
      if (f.Modified()) return true;
      continue;
    }
    const std::string& texto = novoRegistro_[static_cast<size_t>(i)];
    // As text: an edit that posts its empty text leaves an empty value, not a change.
    if ((f.IsNull() ? std::string() : f.Value().AsString()) != texto) return true;
  }
  return false;
}

void TF_DetailGrid5::AlteraRegistro(db::TQuery& MTable) {
  MainTable = &MTable;
  LePermissoes();
  if (!OnShow && SavedObjectsCount > 0) OnShow = SavedObjects[0].OnShow;
  SaveObjectsNow = NO_Update;
  MainTable->Edit();
  ShowModal();
  if (MainTable->State() == db::TDataSetState::dsInsert || MainTable->State() == db::TDataSetState::dsEdit)
    MainTable->Cancel();
}

void TF_DetailGrid5::ConsultaRegistro(db::TQuery& MTable) {
  MainTable = &MTable;
  struct Saved {
    QToolButton* grava;
    QToolButton* novo;
    QAction* grava1;
    QAction* novo1;
    bool g, n, g1, n1;
    ~Saved() {
      grava->setEnabled(g);
      novo->setEnabled(n);
      grava1->setEnabled(g1);
      novo1->setEnabled(n1);
    }
  } saved{B_Grava,
          B_Novo,
          Grava1,
          Novo1,
          B_Grava->isEnabled(),
          B_Novo->isEnabled(),
          Grava1->isEnabled(),
          Novo1->isEnabled()};
  B_Grava->setEnabled(false);
  B_Novo->setEnabled(false);
  Grava1->setEnabled(false);
  Novo1->setEnabled(false);
  ShowModal();
}

void TF_DetailGrid5::ExcluiRegistro(db::TQuery& MTable, bool Pergunta, int Retorno) {
  if (Pergunta)
    Retorno =
        forms::MessageDlg(siLang_F_DetailGrid5->GetText("IDS_0"), forms::mtConfirmation, forms::mbYesNo);
  if (Retorno != forms::mrYes) return;
  MainTable = &MTable;
  try {
    EmUnidade([&] {
      MainTable->Delete();
      MainTable->ApplyUpdates();
      OnCommit(1);
    });
  } catch (...) {
    Cancela();
    throw;
  }
  MainTable->CommitUpdates();
}

// Runs the save's work as a unit of its own, or, inside a unit a caller opened, under a
// savepoint: a failure undoes only this work, and the caller's unit is never committed here.
void TF_DetailGrid5::EmUnidade(const std::function<void()>& trabalho) {
  db::Session& sessao = MainTable->Database()->GetSession();
  db::UnitOfWork unidade(sessao);
  if (unidade.Opened())
    trabalho();
  else
    sessao.Atomically(trabalho);
  unidade.Commit();
}

void TF_DetailGrid5::Grava() {
  try {
    EmUnidade([&] {
      MainTable->Post();
      MainTable->ApplyUpdates();
      OnCommit(0);
    });
  } catch (...) {
    MainTable->Edit();
    throw;
  }
  MainTable->CommitUpdates();
}

void TF_DetailGrid5::Novo() {
  MainTable->Insert();
}
void TF_DetailGrid5::Altera() {
  MainTable->Edit();
}
void TF_DetailGrid5::Cancela() {
  MainTable->CancelUpdates();
}

void TF_DetailGrid5::ExecutaOnExit() {
  QWidget* control = ActiveControl();
  if (!control) return;
  if (dynamic_cast<dbc::TDBEdit*>(control)) {
    forms::ControlEvents& events = forms::Events(control);
    std::function<void()> handler = std::move(events.OnExit);
    events.OnExit = nullptr;
    struct Restore {
      QWidget* c;
      std::function<void()>& h;
      ~Restore() { forms::Events(c).OnExit = std::move(h); }
    } restore{control, handler};
    SetActiveControl(nullptr);
    if (handler) handler();
  } else {
    SetActiveControl(nullptr);
  }
  if (forms::CanFocus(control)) SetActiveControl(control);
}

void TF_DetailGrid5::B_NovoClick() {
  ExecutaOnExit();
  Grava();
  Novo();
  if (OnShow) OnShow();
  GuardaNovoRegistro();
}

void TF_DetailGrid5::B_GravaClick() {
  ExecutaOnExit();
  Grava();
  Close();
}

void TF_DetailGrid5::B_SairClick() {
  Close();
}
void TF_DetailGrid5::Novo1Click() {
  B_Novo->click();
}
void TF_DetailGrid5::Grava1Click() {
  B_Grava->click();
}
void TF_DetailGrid5::Sair1Click() {
  B_Sair->click();
}

void TF_DetailGrid5::FormCreate() {
  OnCommit = [](int) {};
  OnCancel = [] {};
  FirstTabField = ActiveControl();
}

void TF_DetailGrid5::FormShow() {
  if (FirstTabField && forms::CanFocus(FirstTabField)) SetActiveControl(FirstTabField);
}

void TF_DetailGrid5::Remember(QObject* object, bool enabled, bool readOnly) {
  if (SavedObjectsCount >= static_cast<int>(SavedObjects.size())) return;  // beyond 512: left as it is
  TSavedObject& s = SavedObjects[static_cast<size_t>(SavedObjectsCount++)];
  s = TSavedObject();
  s.SavedObject = object;
  s.SavedClass = object->metaObject()->className();
  s.Enabled = enabled;
  s.ReadOnly = readOnly;
}

void TF_DetailGrid5::FormActivate() {
  if (!SaveObjectsNow) return;
  // States still held from an earlier read-only opening go back first, so that what is kept
  // now is the window's own state, not the disabled one.
  RestauraObjetos();
  SavedObjects[0] = TSavedObject();
  SavedObjects[0].OnShow = std::move(OnShow);
  OnShow = nullptr;
  SavedObjectsCount = 1;
  for (QObject* o : findChildren<QObject*>()) {
    if (o->objectName().startsWith(QStringLiteral("qt_"))) continue;
    if (typeid(*o) == typeid(QToolButton)) {
      if (o == B_Sair || SavedObjectsCount >= static_cast<int>(SavedObjects.size())) continue;
      auto* b = static_cast<QToolButton*>(o);
      Remember(b, b->isEnabled(), false);
      b->setEnabled(false);
    } else if (typeid(*o) == typeid(QAction)) {
      // Toolbar dividers are not menu items.
      if (o == Sair1 || qobject_cast<QToolBar*>(o->parent()) ||
          SavedObjectsCount >= static_cast<int>(SavedObjects.size()))
        continue;
      auto* a = static_cast<QAction*>(o);
      Remember(a, a->isEnabled(), false);
      a->setEnabled(false);
    } else if (typeid(*o) == typeid(dbc::TDBGrid)) {
      if (SavedObjectsCount >= static_cast<int>(SavedObjects.size())) continue;
      auto* g = static_cast<dbc::TDBGrid*>(o);
      Remember(g, g->isEnabled(), g->ControlReadOnly());
      g->SetControlReadOnly(true);
    }
  }
  SaveObjectsNow = false;
}

void TF_DetailGrid5::FormClose(forms::TCloseAction& Action) {
  if (NO_Update || !MainTable) return;
  if (MainTable->State() == db::TDataSetState::dsInsert || MainTable->State() == db::TDataSetState::dsEdit)
    ExecutaOnExit();
  // A new record counts as changed by what differs from the values the window gave it.
  const bool alterado = novoRegistroGuardado_ && MainTable->State() == db::TDataSetState::dsInsert
                            ? NovoRegistroAlterado()
                            : RegistroAlterado(MainTable);
  if (MainTable->CachedUpdates() && (MainTable->UpdatesPending() || alterado)) {
    switch (forms::MessageDlg(siLang_F_DetailGrid5->GetText("IDS_1"), forms::mtConfirmation,
                              forms::mbYesNoCancel)) {
      case forms::mrCancel:
        Action = forms::caNone;
        break;
      case forms::mrYes:
        Grava();
        break;
      case forms::mrNo:
        Cancela();
        break;
      default:
        break;
    }
  }
}

void TF_DetailGrid5::FormKeyPress(QChar& Key) {
  forms::EnterAsTab(*this, Key);
}

void TF_DetailGrid5::CliqueTitulo(dbc::TColumn& Column, dbc::TDBGrid& grid) {
  base::OrdenaPorTitulo(grid.DataSet(), Column.FieldName);
}
