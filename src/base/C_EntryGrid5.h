#pragma once
// TF_EntryGrid5: the base of list windows: a grid over the main query with buttons to create,
// change, delete, filter and print, enabled by the user's permissions and by whether a row is
// current; the criteria filter; the title sorts; the listing of the grid's columns.
#include <QFrame>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <string>

#include "db/TQuery.h"
#include "db/TUpdateSQL.h"
#include "dbcontrols/DBGrid.h"
#include "dbcontrols/DataSource.h"
#include "forms/Form.h"
#include "forms/Language.h"

class TF_FiltroGlobal2;

class TF_EntryGrid5 : public forms::TForm {
  Q_OBJECT

 public:
  explicit TF_EntryGrid5(QWidget* owner = nullptr);
  ~TF_EntryGrid5() override;

  QFrame* Template_Panel1;
  QFrame* Panel_ToolBar;
  QFrame* Panel_TopToolBar;
  QToolBar* ToolBar1;
  QFrame* Bevel_Panel;
  QAction* Template_Separator1;
  QToolButton* B_Novo;
  QToolButton* B_Altera;
  QToolButton* B_Exclui;
  QAction* Template_Separator2;
  QToolButton* B_Localiza;
  QToolButton* B_Pesquisa_Principal;
  QToolButton* B_Filtro;
  QToolButton* B_Print;
  QAction* Template_Separator3;
  QToolButton* B_Sair;
  QMenu* PopupMenu1;
  QAction* Novo1;
  QAction* Altera1;
  QAction* Exclui1;
  QAction* Filtro1;
  QAction* Imprime1;
  QAction* Sair1;

  db::TQuery MainTable;
  db::TUpdateSQL UPD_MainTable;
  dbc::TDataSource DS_MainTable;
  db::TQuery Q_Criterio_Filtro2;
  db::TUpdateSQL Upd_Criterio;
  forms::TranslatedTexts* siLang_F_EntryGrid5;

  TF_FiltroGlobal2* F_FiltroGlobal2 = nullptr;
  bool NO_Insert = false;
  bool NO_Update = false;
  bool NO_Delete = false;
  // The descendant sets the one that matches its grid: a data grid or a grid-pack view.
  dbc::TDBGrid* Grid = nullptr;
  dbc::TDBGrid* cxGridTV = nullptr;
  dbc::TDBGrid* cxGridBandTV = nullptr;

  void FormCreate();
  void FormShow();
  void FormClose();
  void FormDestroy();
  void FormKeyPress(QChar& Key);
  void B_SairClick();
  void B_LocalizaClick();
  void B_FiltroClick();
  void B_PrintClick();
  void B_AlteraClick();
  void B_ExcluiClick();
  void Novo1Click();
  void Altera1Click();
  void Exclui1Click();
  void Filtro1Click();
  void Imprime1Click();
  void Sair1Click();
  void MainTableAfterOpen();
  void MainTableAfterPost();
  void MainTableAfterDelete();
  void CliqueTitulo(const dbc::TColumn& Column);
  void CliqueTituloCxGrid(dbc::TDBGrid& pGrid, const dbc::TColumn& Column);
  void Ativa_Desativa_Botoes();

  // Copies the rows of one criteria query into another (emptied first), field by position.
  static void CopiaCriterios(db::TDataSet& origem, db::TQuery& destino);

 private:
  // Sort of the grid-pack views: the field last sorted and whether ascending.
  std::string sortField_;
  bool sortAscending_ = false;
};
