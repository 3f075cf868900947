#pragma once
// TF_DetailGrid5: the base of the modal windows that insert, change, show or delete one record
// of a list window's query. Saves through the query's cached updates inside a transaction of the
// shared session (started when none is open), with a hook before the commit; without the update
// right the window opens read-only.
#include <QFrame>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "dbcontrols/DBGrid.h"
#include "forms/Form.h"
#include "forms/Language.h"

namespace db {
class TQuery;
}

// One component remembered by the read-only mode.
struct TSavedObject {
  QPointer<QObject> SavedObject;
  std::string SavedClass;
  bool Enabled = false;
  bool ReadOnly = false;
  std::function<void()> OnShow;
  std::function<void()> OnEnter;
  std::function<void()> OnExit;
};
using TSavedObjects = std::array<TSavedObject, 513>;

class TF_DetailGrid5 : public forms::TForm {
  Q_OBJECT

 public:
  explicit TF_DetailGrid5(QWidget* owner = nullptr);
  ~TF_DetailGrid5() override;

  QFrame* Panel_ToolBar;
  QFrame* Panel_TopToolBar;
  QToolBar* ToolBar1;
  QFrame* Bevel_Panel;
  QAction* Template_Separator1;
  QToolButton* B_Novo;
  QToolButton* B_Grava;
  QAction* Template_Separator2;
  QToolButton* B_Sair;
  QMenu* PopupMenu1;
  QAction* Novo1;
  QAction* Grava1;
  QAction* N1;
  QAction* Sair1;
  QMenu* PopupMenu2;
  QAction* Adiciona1;
  QAction* Modifica1;
  QAction* Exclui1;
  forms::TranslatedTexts* siLang_F_DetailGrid5;
  // The area below the toolbar where descendants place their controls.
  QVBoxLayout* ClientLayout;

  db::TQuery* MainTable = nullptr;
  bool NO_Insert = false;
  bool NO_Update = false;
  bool NO_Delete = false;
  QPointer<QWidget> FirstTabField;
  std::function<void(int)> OnCommit;
  std::function<void()> OnCancel;
  bool SaveObjectsNow = false;
  int SavedObjectsCount = 0;
  TSavedObjects SavedObjects;

  void NovoRegistro(db::TQuery& MTable);
  void AlteraRegistro(db::TQuery& MTable);
  void ConsultaRegistro(db::TQuery& MTable);
  void ExcluiRegistro(db::TQuery& MTable, bool Pergunta, int Retorno);
  void Grava();
  void Novo();
  void Altera();
  void Cancela();
  void ExecutaOnExit();

  void B_NovoClick();
  void B_GravaClick();
  void B_SairClick();
  void Novo1Click();
  void Grava1Click();
  void Sair1Click();
  void FormCreate();
  void FormShow();
  void FormActivate();
  void FormClose(forms::TCloseAction& Action);
  void FormKeyPress(QChar& Key);
  void CliqueTitulo(dbc::TColumn& Column, dbc::TDBGrid& grid);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // A new record's values once the window has set it up (the defaults of the insert and of the
  // show handler): closing asks to save only what the operator changed from them.
  void GuardaNovoRegistro();
  bool NovoRegistroAlterado() const;
  std::vector<std::string> novoRegistro_;
  bool novoRegistroGuardado_ = false;
  void EmUnidade(const std::function<void()>& trabalho);
  void LePermissoes();
  void RestauraObjetos();
  void Remember(QObject* object, bool enabled, bool readOnly);
};
