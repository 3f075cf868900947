#include "base/C_PesquisaGlobal5.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "base/C_Form5.h"
#include "base/Toolbar.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"
#include "forms/core/FalseWarnings.h"
#include "forms/core/SysUtils.h"

base::LibraryWindow<TF_PesquisaGlobal5> F_PesquisaGlobal5;

namespace {

const char* const kWhere = "/* Clausula WHERE */";
const char* const kOrderBy = "/* Clausula ORDER BY */";

void SetToolButtonVisible(QToolBar* bar, QWidget* button, bool visible) {
  for (QAction* a : bar->actions())
    if (bar->widgetForAction(a) == button) a->setVisible(visible);
}

std::string AsciiUpper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string AsciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* owner) : forms::TForm(owner) {
  setObjectName(QStringLiteral("F_PesquisaGlobal5"));
  SetCaption("Pesquisa ");
  resize(640, 420);
  KeyPreview = true;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  B_OK = base::AddToolButton(ToolBar1, "B_OK", "&OK");
  B_Cancela = base::AddToolButton(ToolBar1, "B_Cancela", "&Cancela");
  B_Localiza = base::AddToolButton(ToolBar1, "B_Localiza", "&Localizar", "Localiza um registro");
  B_Localiza->setEnabled(false);
  layout->addWidget(ToolBar1);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* panel = new QHBoxLayout(Panel1);
  Word_Search = new QLineEdit(Panel1);
  Word_Search->setObjectName(QStringLiteral("Word_Search"));
  ComboBox1 = new QComboBox(Panel1);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox2 = new QComboBox(Panel1);
  ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
  RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), Panel1);
  RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
  RadioMaiuscula->setChecked(true);
  RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel1);
  RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
  RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), Panel1);
  RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));
  panel->addWidget(Word_Search, 1);
  panel->addWidget(ComboBox1);
  panel->addWidget(ComboBox2);
  panel->addWidget(RadioMaiuscula);
  panel->addWidget(RadioMinuscula);
  panel->addWidget(RadioIdentico);
  layout->addWidget(Panel1);
  SetOperators({"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"});

  DataSource1 = new dbc::TDataSource(this, "DataSource1");
  DataSource1->SetDataSet(&Query);
  DataSource1->AutoEdit = false;
  DBGrid1 = new dbc::TDBGrid(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->ReadOnly = true;
  // The rows are told apart by their whole texts (products whose names differ at the end).
  DBGrid1->FitColumnsToContents = true;
  DBGrid1->SetDataSource(DataSource1);
  layout->addWidget(DBGrid1, 1);
  Query.DatabaseName = "Data_Base";
  Query.AfterOpen = [this](db::TDataSet&) { QueryAfterOpen(); };

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  Pesquisar1 = base::AddMenuItem(PopupMenu1, this, "Pesquisar1", "&Localizar", QKeySequence(Qt::Key_F3));
  OK1 = base::AddMenuItem(PopupMenu1, nullptr, "OK1", "OK", QKeySequence(Qt::Key_Return));
  Cancela1 = base::AddMenuItem(PopupMenu1, nullptr, "Cancela1", "Cancela", QKeySequence(Qt::Key_Escape));
  PopupMenu2 = new QMenu(this);
  PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
  Localizar1 =
      base::AddMenuItem(PopupMenu2, nullptr, "Localizar1", "Localizar", QKeySequence(Qt::Key_Return));
  setContextMenuPolicy(Qt::CustomContextMenu);
  forms::Connect(this, &QWidget::customContextMenuRequested, this,
                 [this](const QPoint& p) { PopupMenu1->popup(mapToGlobal(p)); });

  SetCancelButton(B_Cancela);
  forms::Connect(B_OK, &QToolButton::clicked, this, [this] { B_OKClick(); });
  forms::Connect(B_Cancela, &QToolButton::clicked, this, [this] { B_CancelaClick(); });
  forms::Connect(B_Localiza, &QToolButton::clicked, this, [this] { B_LocalizaClick(); });
  forms::Connect(OK1, &QAction::triggered, this, [this] { B_OKClick(); });
  forms::Connect(Cancela1, &QAction::triggered, this, [this] { B_CancelaClick(); });
  forms::Connect(Pesquisar1, &QAction::triggered, this, [this] { B_LocalizaClick(); });
  forms::Connect(Localizar1, &QAction::triggered, this, [this] { Localizar1Click(); });
  forms::Connect(Word_Search, &QLineEdit::textChanged, this, [this] { Word_SearchChange(); });
  DBGrid1->OnDblClick = [this] { B_OKClick(); };
  DBGrid1->OnTitleClick = [this](dbc::TColumn& c) { forms::RunGuarded([&] { DBGrid1TitleClick(c); }); };
  // Enter: in the search text it searches (Localizar1); elsewhere it accepts the row (OK1).
  OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
    if (key != Qt::Key_Return) return;
    key = 0;
    if (ActiveControl() == Word_Search)
      Localizar1->trigger();
    else
      OK1->trigger();
  };
  OnShow = [this] { FormShow(); };
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5() {
  DBGrid1->SetDataSource(nullptr);
  DataSource1->SetDataSet(nullptr);
}

void TF_PesquisaGlobal5::SetOperators(const std::vector<const char*>& operators) {
  ComboBox2->clear();
  for (const char* o : operators) ComboBox2->addItem(QString::fromUtf8(o));
}

void TF_PesquisaGlobal5::QueryAfterOpen() {
  if (!handlesRowId_) return;
  for (int i = 0; i < Query.FieldCount(); ++i)
    if (AsciiUpper(Query.Fields(i).FieldName()) == "ROWID") Query.Fields(i).Visible = false;
}

db::Variant TF_PesquisaGlobal5::Open(const std::string& SQL, int ResultField, int DefaultField,
                                     int DefaultOperator, pgStyle Style, const std::string& OrderField,
                                     const db::ParamValues& params) {
  return Run(SQL, ResultField, DefaultField, DefaultOperator, Style, OrderField, params);
}

db::Variant TF_PesquisaGlobal5::Run(const std::string& SQL, int ResultField, int DefaultField,
                                    int DefaultOperator, pgStyle Style, const std::string& OrderField,
                                    const db::ParamValues& params) {
  Query.Close();
  std::vector<std::string> lines = {"SELECT * FROM (", SQL, ")", kWhere, kOrderBy};
  if (!OrderField.empty()) lines.push_back("ORDER BY " + base::QuotedName(forms::Trim(OrderField)));
  Query.SQL.Assign(std::move(lines));
  for (const auto& [name, value] : params) Query.ParamByName(name).SetValue(value);
  struct CloseAtEnd {
    db::TQuery& q;
    ~CloseAtEnd() { q.Close(); }
  } closeAtEnd{Query};
  Query.Open();

  if (Style == pgWordSearch) {
    SetToolButtonVisible(ToolBar1, B_Localiza, true);
    Panel1->setVisible(true);
    Pesquisar1->setEnabled(true);
    ComboBox1->clear();
    int rowId = -1;
    for (int i = 0; i < Query.FieldCount(); ++i) {
      const std::string& name = Query.Fields(i).FieldName();
      if (rowId < 0 && AsciiUpper(name) == "ROWID") rowId = i;
      ComboBox1->addItem(QString::fromStdString(name));
    }
    ComboBox1->setCurrentIndex(DefaultField - 1);
    if (handlesRowId_ && rowId >= 0) ComboBox1->removeItem(rowId);
    ComboBox2->setCurrentIndex(DefaultOperator - 1);
    Tag = 1;
  } else {
    SetToolButtonVisible(ToolBar1, B_Localiza, false);
    Panel1->setVisible(false);
    Pesquisar1->setEnabled(false);
    Tag = 0;
  }

  if (ShowModal() != forms::mrOk) return db::Variant();
  const int index = ResultField - 1;
  if (!Query.Active() || index < 0 || index >= Query.FieldCount()) return db::Variant();
  return Query.Fields(index).Value();
}

void TF_PesquisaGlobal5::FormShow() {
  if (Tag == 1) {
    SetActiveControl(Word_Search);
    Word_Search->selectAll();
  } else {
    SetActiveControl(DBGrid1);
  }
}

std::string TF_PesquisaGlobal5::Predicado(const std::string& Operador, const std::string& Valor) const {
  const std::string v = forms::Trim(Valor);
  if (Operador == "Contendo") return "LIKE " + base::QuotedLiteral("%" + v + "%") + " ";
  if (Operador == "Iniciado") return "LIKE " + base::QuotedLiteral(v + "%") + " ";
  if (Operador == "Finalizado") return "LIKE " + base::QuotedLiteral("%" + v) + " ";
  return Operador + " " + base::QuotedLiteral(v) + " ";
}

void TF_PesquisaGlobal5::B_LocalizaClick() {
  forms::HourglassCursor wait;
  std::vector<std::string> lines = Query.SQL.Lines();
  int w = 0, o = 0;
  for (int i = static_cast<int>(lines.size()) - 1; i >= 0 && (w == 0 || o == 0); --i) {
    if (w == 0 && lines[static_cast<size_t>(i)].find(kWhere) != std::string::npos) w = i;
    if (o == 0 && lines[static_cast<size_t>(i)].find(kOrderBy) != std::string::npos) o = i;
  }
  if (o - w > 0) lines.erase(lines.begin() + w, lines.begin() + o);
  const std::string coluna = base::QuotedName(ComboBox1->currentText().toStdString());
  std::string expressao, valor = Word_Search->text().toStdString();
  if (RadioMaiuscula->isChecked()) {
    expressao = "Upper(" + coluna + ")";
    valor = AsciiUpper(valor);
  } else if (RadioMinuscula->isChecked()) {
    expressao = "Lower(" + coluna + ")";
    valor = AsciiLower(valor);
  } else {
    expressao = coluna;
  }
  // g++ 12 takes the move of the new lines into the list for a copy out of bounds
  // (forms/core/FalseWarnings.h).
  KB_FALSE_STRING_BOUNDS_OFF
  lines.insert(lines.begin() + w, kWhere);
  lines.insert(lines.begin() + w + 1,
               "WHERE " + expressao + " " + Predicado(ComboBox2->currentText().toStdString(), valor));
  KB_FALSE_STRING_BOUNDS_ON
  // Reassigning the text keeps the values of the caller's bound parameters.
  Query.SQL.Assign(std::move(lines));
  Query.Open();
  if (Query.RecordCount() == 1 && acceptsSingleMatch_)
    B_OKClick();
  else if (Query.RecordCount() >= 2)
    Query.First();
}

void TF_PesquisaGlobal5::Localizar1Click() {
  B_LocalizaClick();
  if (ModalResult() == forms::mrNone) SetActiveControl(DBGrid1);
}

void TF_PesquisaGlobal5::DBGrid1TitleClick(dbc::TColumn& Column) {
  base::OrdenaPorTitulo(Query, Column.FieldName);
}

void TF_PesquisaGlobal5::B_OKClick() {
  SetModalResult(forms::mrOk);
}
void TF_PesquisaGlobal5::B_CancelaClick() {
  SetModalResult(forms::mrCancel);
}
void TF_PesquisaGlobal5::Word_SearchChange() {
  B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}
