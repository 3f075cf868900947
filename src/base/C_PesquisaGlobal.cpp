#include "base/C_PesquisaGlobal.h"

#include <QVBoxLayout>

#include "base/C_Form5.h"
#include "base/Toolbar.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"
#include "forms/core/SysUtils.h"

base::LibraryWindow<TF_PesquisaGlobal> F_PesquisaGlobal;

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* owner) : forms::TForm(owner) {
  setObjectName(QStringLiteral("F_PesquisaGlobal"));
  SetCaption("Pesquisa");
  resize(600, 400);
  auto* layout = new QVBoxLayout(this);
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  B_OK = base::AddToolButton(ToolBar1, "B_OK", "&OK");
  B_Cancela = base::AddToolButton(ToolBar1, "B_Cancela", "&Cancela");
  B_Localiza = base::AddToolButton(ToolBar1, "B_Localiza", "&Localizar", "Localiza um registro");
  layout->addWidget(ToolBar1);
  Edit_WordSearch = new QLineEdit(this);
  Edit_WordSearch->setObjectName(QStringLiteral("Edit_WordSearch"));
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  for (const char* m : {"Conteúdo", "Iniciado por", "Finalizado por"})
    ComboBox1->addItem(QString::fromUtf8(m));
  layout->addWidget(Edit_WordSearch);
  layout->addWidget(ComboBox1);
  Query.DatabaseName = "Data_Base";
  DataSource1 = new dbc::TDataSource(this, "DataSource1");
  DataSource1->SetDataSet(&Query);
  DataSource1->AutoEdit = false;
  DBGrid1 = new dbc::TDBGrid(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->ReadOnly = true;
  DBGrid1->SetDataSource(DataSource1);
  layout->addWidget(DBGrid1, 1);
  SetCancelButton(B_Cancela);
  SetButtonModalResult(B_OK, forms::mrOk);
  SetButtonModalResult(B_Cancela, forms::mrCancel);
  forms::Connect(B_Localiza, &QToolButton::clicked, this, [this] { B_LocalizaClick(); });
  DBGrid1->OnDblClick = [this] { SetModalResult(forms::mrOk); };
  DBGrid1->OnTitleClick = [this](dbc::TColumn& c) { forms::RunGuarded([&] { DBGrid1TitleClick(c); }); };
}

TF_PesquisaGlobal::~TF_PesquisaGlobal() {
  DBGrid1->SetDataSource(nullptr);
  DataSource1->SetDataSet(nullptr);
}

void TF_PesquisaGlobal::BindWordSearch() {
  db::TParam* p = Query.Params.FindParam("WordSearch");
  if (!p) return;
  const std::string texto = forms::UpperCase(forms::Trim(Edit_WordSearch->text().toStdString()));
  const int modo = ComboBox1->currentIndex();
  p->SetAsString(modo == 1 ? texto + "%" : modo == 2 ? "%" + texto : "%" + texto + "%");
}

db::Variant TF_PesquisaGlobal::Open() {
  results_.clear();
  Edit_WordSearch->setText(QString::fromStdString(WordSearch));
  Query.Close();
  BindWordSearch();
  struct CloseAtEnd {
    db::TQuery& q;
    ~CloseAtEnd() { q.Close(); }
  } closeAtEnd{Query};
  Query.Open();
  if (ShowModal() != forms::mrOk || Query.IsEmpty()) return db::Variant();
  for (int i = 0; i < Query.FieldCount(); ++i) results_.push_back(Query.Fields(i).Value());
  return GetResults(ResultField);
}

db::Variant TF_PesquisaGlobal::GetResults(int index) const {
  if (index < 1 || index > static_cast<int>(results_.size())) return db::Variant();
  return results_[static_cast<size_t>(index - 1)];
}

void TF_PesquisaGlobal::B_LocalizaClick() {
  forms::HourglassCursor wait;
  Query.Close();
  BindWordSearch();
  Query.Open();
}

void TF_PesquisaGlobal::DBGrid1TitleClick(dbc::TColumn& Column) {
  forms::HourglassCursor wait;
  const std::vector<std::string> anterior = Query.SQL.Lines();
  std::vector<std::string> lines = anterior;
  // The sort is the last "ORDER BY" line; it alternates between ascending and descending.
  for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i)
    if (forms::UpperCase(forms::Trim(lines[static_cast<size_t>(i)])).rfind("ORDER BY", 0) == 0) {
      lines.erase(lines.begin() + i, lines.end());
      break;
    }
  const bool descendente = descending_;
  descending_ = !descending_;
  lines.push_back("ORDER BY " + base::QuotedName(Column.FieldName) +
                  (descendente ? " DESC /* ORDER DESC */" : " ASC /* ORDER ASC */"));
  Query.Close();
  Query.SQL.Assign(lines);
  try {
    BindWordSearch();
    Query.Open();
  } catch (const std::exception&) {
    forms::ShowMessage("Erro no filtro!");
    Query.SQL.Assign(anterior);
    BindWordSearch();
    Query.Open();
    forms::Abort();
  }
}
