#include "base/C_EntryGrid5.h"

#include <QVBoxLayout>
#include <memory>

#include "base/SqlText.h"
#include "base/Toolbar.h"
#include "base/U_FiltroGlobal2.h"
#include "base/U_Relatorio_Default5.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"

namespace {

const char* const kMarcaWhere = "/* Clausula WHERE */";
const char* const kMarcaOrderBy = "/* Clausula ORDER BY */";

bool Visivel(QToolBar* bar, QToolButton* button) {
  for (QAction* a : bar->actions())
    if (bar->widgetForAction(a) == button) return a->isVisible();
  return button->isVisibleTo(bar);
}

// The statement with its ORDER BY part replaced; the WHERE marker is added when the text has
// none at all.
void TrocaOrdem(db::TQuery& query, const std::string& ordem) {
  std::vector<std::string> lines = query.SQL.Lines();
  int o = -1;
  for (int i = static_cast<int>(lines.size()) - 1; i >= 0 && o < 0; --i)
    if (lines[static_cast<size_t>(i)].find(kMarcaOrderBy) != std::string::npos) o = i;
  if (o >= 0) lines.erase(lines.begin() + o, lines.end());
  bool temWhere = false;
  for (const std::string& l : lines) temWhere = temWhere || l.find(kMarcaWhere) != std::string::npos;
  if (!temWhere) lines.push_back(kMarcaWhere);
  lines.push_back(kMarcaOrderBy);
  lines.push_back(ordem);
  query.Close();
  query.SQL.Assign(lines);
  query.Open();
}

}  // namespace

TF_EntryGrid5::TF_EntryGrid5(QWidget* owner)
    : forms::TForm(owner),
      MainTable("MainTable"),
      UPD_MainTable("UPD_MainTable"),
      DS_MainTable(this, "DS_MainTable"),
      Q_Criterio_Filtro2("Q_Criterio_Filtro2"),
      Upd_Criterio("Upd_Criterio") {
  setObjectName(QStringLiteral("F_EntryGrid5"));
  SetCaption("EntryGrid5");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Template_Panel1 = new QFrame(this);
  Template_Panel1->setObjectName(QStringLiteral("Template_Panel1"));
  auto* top = new QVBoxLayout(Template_Panel1);
  top->setContentsMargins(0, 0, 0, 0);
  const base::ToolbarPanel panel = base::AddToolbarPanel(Template_Panel1);
  Panel_ToolBar = panel.Panel_ToolBar;
  Panel_TopToolBar = panel.Panel_TopToolBar;
  ToolBar1 = panel.ToolBar1;
  Bevel_Panel = panel.Bevel_Panel;
  layout->addWidget(Template_Panel1);

  Template_Separator1 = ToolBar1->addSeparator();
  B_Novo = base::AddToolButton(ToolBar1, "B_Novo", "&Novo", "Cria um novo registro");
  B_Altera = base::AddToolButton(ToolBar1, "B_Altera", "&Altera", "Altera o registro corrente");
  B_Exclui = base::AddToolButton(ToolBar1, "B_Exclui", "&Exclui", "Exclui o registro corrente");
  Template_Separator2 = ToolBar1->addSeparator();
  B_Localiza = base::AddToolButton(ToolBar1, "B_Localiza", "&Localiza", "Localiza um registro");
  B_Pesquisa_Principal = base::AddToolButton(ToolBar1, "B_Pesquisa_Principal", "&Pesquisa");
  base::HideToolButton(ToolBar1, B_Pesquisa_Principal);
  B_Filtro = base::AddToolButton(ToolBar1, "B_Filtro", "&Filtro", "Filtra os dados");
  B_Print = base::AddToolButton(ToolBar1, "B_Print", "&Imprime", "Imprime relatório de conferência");
  Template_Separator3 = ToolBar1->addSeparator();
  B_Sair = base::AddToolButton(ToolBar1, "B_Sair", "&Sair", "Fechar a janela");

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  auto item = [&](const char* name, const char* caption, const QKeySequence& key) {
    QAction* a = PopupMenu1->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(key);
    addAction(a);
    return a;
  };
  Novo1 = item("Novo1", "&Novo", QKeySequence(Qt::Key_Insert));
  Altera1 = item("Altera1", "&Altera", QKeySequence(Qt::ALT | Qt::Key_Return));
  Exclui1 = item("Exclui1", "&Exclui", QKeySequence(Qt::CTRL | Qt::Key_Delete));
  PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N1"));
  Filtro1 = item("Filtro1", "&Filtro", QKeySequence(Qt::CTRL | Qt::Key_F));
  Imprime1 = item("Imprime1", "&Imprime", QKeySequence(Qt::CTRL | Qt::Key_P));
  PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N2"));
  Sair1 = item("Sair1", "&Sair", QKeySequence(Qt::ALT | Qt::Key_F4));

  MainTable.DatabaseName = "Data_Base";
  MainTable.SetCachedUpdates(true);
  MainTable.SetUpdateObject(&UPD_MainTable);
  MainTable.AfterOpen = [this](db::TDataSet&) { MainTableAfterOpen(); };
  MainTable.AfterPost = [this](db::TDataSet&) { MainTableAfterPost(); };
  MainTable.AfterDelete = [this](db::TDataSet&) { MainTableAfterDelete(); };
  DS_MainTable.SetDataSet(&MainTable);
  Q_Criterio_Filtro2.DatabaseName = "Data_Base";
  TF_FiltroGlobal2::CriterioSQL(Q_Criterio_Filtro2.SQL);
  TF_FiltroGlobal2::CriterioUpdate(Upd_Criterio);
  Q_Criterio_Filtro2.SetCachedUpdates(true);
  Q_Criterio_Filtro2.SetUpdateObject(&Upd_Criterio);

  siLang_F_EntryGrid5 = new forms::TranslatedTexts(this, "siLang_F_EntryGrid5");
  siLang_F_EntryGrid5->AddString("IDS_0", {"Listagem ", "Listado", "Report"});

  forms::Connect(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(); });
  forms::Connect(B_Localiza, &QToolButton::clicked, this, [this] { B_LocalizaClick(); });
  forms::Connect(B_Filtro, &QToolButton::clicked, this, [this] { B_FiltroClick(); });
  forms::Connect(B_Print, &QToolButton::clicked, this, [this] { B_PrintClick(); });
  forms::Connect(Novo1, &QAction::triggered, this, [this] { Novo1Click(); });
  forms::Connect(Altera1, &QAction::triggered, this, [this] { Altera1Click(); });
  forms::Connect(Exclui1, &QAction::triggered, this, [this] { Exclui1Click(); });
  forms::Connect(Filtro1, &QAction::triggered, this, [this] { Filtro1Click(); });
  forms::Connect(Imprime1, &QAction::triggered, this, [this] { Imprime1Click(); });
  forms::Connect(Sair1, &QAction::triggered, this, [this] { Sair1Click(); });
  OnShow = [this] { FormShow(); };
  OnClose = [this](forms::TCloseAction&) { FormClose(); };
  OnKeyPress = [this](QChar& key) { FormKeyPress(key); };
  FormCreate();
}

TF_EntryGrid5::~TF_EntryGrid5() {
  FormDestroy();
  DS_MainTable.SetDataSet(nullptr);
}

void TF_EntryGrid5::FormCreate() {}

void TF_EntryGrid5::FormShow() {
  Q_Criterio_Filtro2.Open();
  forms::Application::ProcessMessages();
  db::TQuery q("Q_Permissao");
  q.DatabaseName = "Data_Base";
  q.SQL.Add(
      "SELECT NVL(veska.pkg_veska.get_NO_INSERT,0) NO_INSERT, NVL(veska.pkg_veska.get_NO_UPDATE,0) "
      "NO_UPDATE, "
      "NVL(veska.pkg_veska.get_NO_DELETE,0) NO_DELETE from DUAL");
  q.Open();
  NO_Insert = q.FieldByName("NO_INSERT").AsInteger() == 1;
  NO_Update = q.FieldByName("NO_UPDATE").AsInteger() == 1;
  NO_Delete = q.FieldByName("NO_DELETE").AsInteger() == 1;
  q.Close();
  MainTable.Open();
  Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::FormClose() {
  Q_Criterio_Filtro2.Close();
}
void TF_EntryGrid5::FormDestroy() {
  MainTable.Close();
}
void TF_EntryGrid5::FormKeyPress(QChar& Key) {
  forms::EnterAsTab(*this, Key);
}
void TF_EntryGrid5::B_SairClick() {
  Close();
}
void TF_EntryGrid5::B_LocalizaClick() {
  SetActiveControl(nullptr);
}
void TF_EntryGrid5::B_AlteraClick() {}
void TF_EntryGrid5::B_ExcluiClick() {}
void TF_EntryGrid5::Novo1Click() {
  B_Novo->click();
}
void TF_EntryGrid5::Altera1Click() {
  B_Altera->click();
}
void TF_EntryGrid5::Exclui1Click() {
  B_Exclui->click();
}
void TF_EntryGrid5::Filtro1Click() {
  B_Filtro->click();
}
void TF_EntryGrid5::Imprime1Click() {
  B_Print->click();
}
void TF_EntryGrid5::Sair1Click() {
  B_Sair->click();
}
void TF_EntryGrid5::MainTableAfterOpen() {
  Ativa_Desativa_Botoes();
}
void TF_EntryGrid5::MainTableAfterPost() {
  Ativa_Desativa_Botoes();
}
void TF_EntryGrid5::MainTableAfterDelete() {
  Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::Ativa_Desativa_Botoes() {
  B_Novo->setEnabled(!NO_Insert);
  const bool registro = MainTable.Active() && !MainTable.IsEmpty();
  if (registro) {
    if (Visivel(ToolBar1, B_Altera)) B_Altera->setEnabled(true);
    if (Visivel(ToolBar1, B_Print)) B_Print->setEnabled(true);
    if (Visivel(ToolBar1, B_Exclui)) B_Exclui->setEnabled(!NO_Delete);
  } else {
    for (QToolButton* b : {B_Altera, B_Exclui, B_Print})
      if (Visivel(ToolBar1, b)) b->setEnabled(false);
  }
  Novo1->setEnabled(B_Novo->isEnabled());
  Altera1->setEnabled(B_Altera->isEnabled());
  Exclui1->setEnabled(B_Exclui->isEnabled());
  Imprime1->setEnabled(B_Print->isEnabled());
}

void TF_EntryGrid5::CopiaCriterios(db::TDataSet& origem, db::TQuery& destino) {
  destino.Close();
  destino.Open();
  for (origem.First(); !origem.Eof(); origem.Next()) {
    destino.Append();
    for (int i = 0; i < origem.FieldCount() && i < destino.FieldCount(); ++i)
      destino.Fields(i).SetValue(origem.Fields(i).Value());
    destino.Post();
  }
}

void TF_EntryGrid5::B_FiltroClick() {
  std::unique_ptr<TF_FiltroGlobal2> dialog(new TF_FiltroGlobal2(this));
  F_FiltroGlobal2 = dialog.get();
  struct Clear {
    TF_EntryGrid5* w;
    ~Clear() { w->F_FiltroGlobal2 = nullptr; }
  } clear{this};
  if (!Q_Criterio_Filtro2.Active()) Q_Criterio_Filtro2.Open();
  CopiaCriterios(Q_Criterio_Filtro2, dialog->Q_Criterio);
  dialog->Filtro(MainTable);
  if (dialog->OK) CopiaCriterios(dialog->Q_Criterio, Q_Criterio_Filtro2);
}

void TF_EntryGrid5::B_PrintClick() {
  dbc::TDBGrid* grid = Grid ? Grid : cxGridTV ? cxGridTV : cxGridBandTV;
  if (!grid) return;
  auto listagem = std::make_unique<TF_Listagem5>();
  listagem->CriaRelatorio(*grid, grid == Grid       ? TF_Listagem5::TipoGrade::Grade
                                 : grid == cxGridTV ? TF_Listagem5::TipoGrade::Visao
                                                    : TF_Listagem5::TipoGrade::VisaoBandas);
  listagem->QRLabel1.Caption = siLang_F_EntryGrid5->GetText("IDS_0") + Caption();
  // The listing walks the list's own rows: the row the operator chose is current again before
  // the preview shows, so the buttons that act on it act on that row.
  db::TDataSet* dados = grid->DataSet();
  const bool volta =
      dados && dados->Active() && !dados->IsEmpty() && dados->State() == db::TDataSetState::dsBrowse;
  const db::TBookmark marca = volta ? dados->GetBookmark() : 0;
  try {
    listagem->Prepare();
  } catch (...) {
    if (volta && dados->Active() && dados->BookmarkValid(marca)) dados->GotoBookmark(marca);
    throw;
  }
  if (volta && dados->Active() && dados->BookmarkValid(marca)) dados->GotoBookmark(marca);
  listagem->Preview();
}

void TF_EntryGrid5::CliqueTitulo(const dbc::TColumn& Column) {
  forms::HourglassCursor wait;
  TrocaOrdem(MainTable, "ORDER BY " + base::QuotedStr(Column.FieldName, '"'));
}

void TF_EntryGrid5::CliqueTituloCxGrid(dbc::TDBGrid& pGrid, const dbc::TColumn& Column) {
  forms::HourglassCursor wait;
  const bool ascendente = sortField_ == Column.FieldName && sortAscending_;
  const std::string direcao = ascendente ? "DESC" : "ASC";
  auto* query = dynamic_cast<db::TQuery*>(pGrid.DataSet());
  if (!query) return;
  TrocaOrdem(*query, "ORDER BY " + base::QuotedStr(Column.FieldName, '"') + " " + direcao);
  sortField_ = Column.FieldName;
  sortAscending_ = !ascendente;
}
