#include "base/U_FiltroGlobal2.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "base/SqlText.h"
#include "base/Toolbar.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"
#include "forms/core/SysUtils.h"

namespace {

const char* const kMarcaWhere = "/* Clausula WHERE */";
const char* const kMarcaOrderBy = "/* Clausula ORDER BY */";

int UltimaLinhaCom(const std::vector<std::string>& lines, const std::string& marca) {
  for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i)
    if (lines[static_cast<size_t>(i)].find(marca) != std::string::npos) return i;
  return -1;
}

bool CampoTexto(db::FieldType t) {
  switch (t) {
    case db::FieldType::Integer:
    case db::FieldType::Float:
    case db::FieldType::BCD:
    case db::FieldType::Boolean:
    case db::FieldType::DateTime:
    case db::FieldType::Date:
      return false;
    default:
      return true;
  }
}

bool CampoData(db::FieldType t) {
  return t == db::FieldType::DateTime || t == db::FieldType::Date;
}

// An optional sign, digits and at most one decimal separator; written with a point for SQL.
bool Numero(const std::string& v, std::string& out) {
  const char sep = forms::FormatSettings().DecimalSeparator;
  out.clear();
  bool digits = false, separator = false;
  for (size_t i = 0; i < v.size(); ++i) {
    const char c = v[i];
    if ((c == '-' || c == '+') && i == 0) {
      out += c;
    } else if (c >= '0' && c <= '9') {
      out += c;
      digits = true;
    } else if (c == sep && !separator) {
      out += '.';
      separator = true;
    } else {
      return false;
    }
  }
  return digits;
}

// The value as a literal for the field's kind. False when the value cannot be one (the
// criterion then fails its test); a value that is not a date shows its message and aborts.
bool Literal(const db::TField& field, const std::string& v, std::string& out) {
  if (CampoTexto(field.DataType())) {
    out = base::QuotedStr(v);
    return true;
  }
  if (CampoData(field.DataType())) {
    forms::TDateTime date = 0;
    if (!forms::TryStrToDate(v, date)) {
      forms::MessageDlg("Data Inválida!\n\rFormato válido : DD/MM/AAAA", forms::mtError, {forms::mbOK});
      forms::Abort();
    }
    out = "TO_DATE('" + forms::FormatDateTime("dd/mm/yyyy", date) + "', 'DD-MM-YYYY')";
    return true;
  }
  return Numero(v, out);
}

std::string Campo(const db::TDataSet& d, const char* name) {
  return forms::Trim(d.FieldByName(name).AsString());
}

}  // namespace

void TF_FiltroGlobal2::CriterioSQL(db::TStrings& sql) {
  sql.Assign(std::vector<std::string>{"select  rpad(' ',2) conector, ", "           rpad(' ',30) campo,",
                                      "           rpad(' ',15) operador,", "           rpad(' ',40) valor1,",
                                      "           rpad(' ',40) valor2", "    from dual", "where 1 = 0"});
}

void TF_FiltroGlobal2::CriterioUpdate(db::TUpdateSQL& update) {
  update.ModifySQL.SetText("/* inserido para permitir alterar */");
  update.InsertSQL.SetText("/* inserido para permitir inserir */");
  update.DeleteSQL.SetText("/* inserido para permitir excluir */");
}

TF_FiltroGlobal2::TF_FiltroGlobal2(QWidget* owner)
    : forms::TForm(owner), Q_Criterio("Q_Criterio"), DS_Criterio(this, "DS_Criterio"), QryTeste("QryTeste") {
  setObjectName(QStringLiteral("F_FiltroGlobal2"));
  SetCaption("Filtro");
  KeyPreview = true;
  Q_Criterio.DatabaseName = "Data_Base";
  CriterioSQL(Q_Criterio.SQL);
  CriterioUpdate(Upd_Criterio);
  Q_Criterio.SetCachedUpdates(true);
  Q_Criterio.SetUpdateObject(&Upd_Criterio);
  Q_Criterio.AfterInsert = [this](db::TDataSet&) { Q_CriterioAfterInsert(); };
  QryTeste.DatabaseName = "Data_Base";
  DS_Criterio.SetDataSet(&Q_Criterio);

  auto* layout = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  B_OK = base::AddToolButton(bar, "B_OK", "&OK");
  B_Cancela = base::AddToolButton(bar, "B_Cancela", "&Cancela");
  layout->addWidget(bar);
  layout->addWidget(new QLabel(QStringLiteral("Critério de Seleção"), this));
  auto* titles = new QGridLayout();
  titles->addWidget(new QLabel(QStringLiteral("Campo"), this), 0, 0);
  titles->addWidget(new QLabel(QStringLiteral("Operador"), this), 0, 1);
  titles->addWidget(new QLabel(QStringLiteral("Valor"), this), 0, 2);
  layout->addLayout(titles);

  DBCtrlGrid1 = new dbc::TDBCtrlGrid(this);
  DBCtrlGrid1->setObjectName(QStringLiteral("DBCtrlGrid1"));
  DBCtrlGrid1->RowCount = 8;
  DBCtrlGrid1->SetDataSource(&DS_Criterio);
  QWidget* panel = DBCtrlGrid1->Panel();
  auto combo = [&](const char* name, const char* field, int x, int w) {
    auto* c = new dbc::TDBComboBox(panel);
    c->setObjectName(QString::fromLatin1(name));
    c->SetDataSource(&DS_Criterio);
    c->SetDataField(field);
    c->SetListOnly(true);
    c->setGeometry(x, 3, w, 24);
    return c;
  };
  auto edit = [&](const char* name, const char* field, int x, int w) {
    auto* e = new dbc::TDBEdit(panel);
    e->setObjectName(QString::fromLatin1(name));
    e->SetDataSource(&DS_Criterio);
    e->SetDataField(field);
    e->setGeometry(x, 3, w, 24);
    return e;
  };
  DBComboBox3 = combo("DBComboBox3", "CONECTOR", 2, 50);
  DBComboBox3->addItems({QStringLiteral("E"), QStringLiteral("OU")});
  DBComboBox1 = combo("DBComboBox1", "CAMPO", 56, 170);
  DBComboBox2 = combo("DBComboBox2", "OPERADOR", 230, 120);
  DBComboBox2->addItems({"CONTENDO", "DENTRO", "DIFERENTE", "ENTRE", "FINALIZADO", "IGUAL", "INICIADO",
                         "MAIOR", "MAIOR IGUAL", "MENOR", "MENOR IGUAL", "NULO"});
  DBEdit1 = edit("DBEdit1", "VALOR1", 354, 150);
  DBEdit2 = edit("DBEdit2", "VALOR2", 508, 150);
  DBCtrlGrid1->setMinimumSize(670, 8 * DBCtrlGrid1->PanelHeight);
  layout->addWidget(DBCtrlGrid1, 1);

  DBNavigator1 = new dbc::TDBNavigator(this);
  DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
  DBNavigator1->SetDataSource(&DS_Criterio);
  DBNavigator1->SetVisibleButtons({dbc::nbInsert, dbc::nbDelete});
  DBNavigator1->ConfirmDelete = false;
  layout->addWidget(DBNavigator1);

  forms::Connect(B_OK, &QToolButton::clicked, this, [this] { B_OKClick(); });
  forms::Connect(B_Cancela, &QToolButton::clicked, this, [this] { B_CancelaClick(); });
  forms::Connect(DBComboBox2, &QComboBox::activated, this, [this] { DBComboBox2Change(); });
  forms::Events(DBEdit1).OnEnter = [this] { DBEdit1Enter(); };
  forms::Events(DBEdit2).OnEnter = [this] { DBEdit2Enter(); };
  OnKeyPress = [this](QChar& key) { forms::EnterAsTab(*this, key, true); };
}

TF_FiltroGlobal2::~TF_FiltroGlobal2() {
  DS_Criterio.SetDataSet(nullptr);
}

void TF_FiltroGlobal2::Q_CriterioAfterInsert() {
  Q_Criterio.FieldByName("CONECTOR").SetAsString("E");
  Q_Criterio.FieldByName("OPERADOR").SetAsString("IGUAL");
  if (DBComboBox1->currentIndex() < 0 || Q_Criterio.FieldByName("CAMPO").IsNull())
    Q_Criterio.FieldByName("CAMPO").SetAsString(CampoDefault);
}

void TF_FiltroGlobal2::DBComboBox2Change() {
  DBComboBox2->UpdateRecord();
  if (!Q_Criterio.Active() || Q_Criterio.IsEmpty()) return;
  const std::string op = Campo(Q_Criterio, "OPERADOR");
  if (op != "ENTRE") {
    if (!DS_Criterio.Edit()) return;
    if (op == "NULO") Q_Criterio.FieldByName("VALOR1").Clear();
    Q_Criterio.FieldByName("VALOR2").Clear();
  }
}

void TF_FiltroGlobal2::DBEdit1Enter() {
  const bool nulo = Q_Criterio.Active() && !Q_Criterio.IsEmpty() && Campo(Q_Criterio, "OPERADOR") == "NULO";
  DBEdit1->SetReadOnly(nulo);
  DBEdit1->setCursor(nulo ? Qt::ForbiddenCursor : Qt::IBeamCursor);
}

void TF_FiltroGlobal2::DBEdit2Enter() {
  const bool entre = Q_Criterio.Active() && !Q_Criterio.IsEmpty() && Campo(Q_Criterio, "OPERADOR") == "ENTRE";
  DBEdit2->SetReadOnly(!entre);
}

void TF_FiltroGlobal2::B_OKClick() {
  SetActiveControl(nullptr);
  DS_Criterio.UpdateRecord();
  if (Q_Criterio.Active()) Q_Criterio.CheckBrowseMode();
  SetModalResult(forms::mrOk);
}

void TF_FiltroGlobal2::B_CancelaClick() {
  SetActiveControl(nullptr);
  SetModalResult(forms::mrCancel);
}

bool TF_FiltroGlobal2::MontaCriterios(db::TQuery& MTable, std::vector<std::string>& S) {
  bool valid = true;
  bool first = true;
  for (Q_Criterio.First(); !Q_Criterio.Eof(); Q_Criterio.Next()) {
    const std::string conector = Campo(Q_Criterio, "CONECTOR");
    const std::string campo = Campo(Q_Criterio, "CAMPO");
    const std::string operador = Campo(Q_Criterio, "OPERADOR");
    std::string con;
    if (!first) con = conector == "E" ? "AND" : conector == "OU" ? "OR" : "";
    std::string op;
    if (operador == "ENTRE")
      op = "BETWEEN";
    else if (operador == "INICIADO" || operador == "FINALIZADO" || operador == "CONTENDO")
      op = "LIKE";
    else if (operador == "IGUAL")
      op = "=";
    else if (operador == "MAIOR")
      op = ">";
    else if (operador == "MAIOR IGUAL")
      op = ">=";
    else if (operador == "MENOR")
      op = "<";
    else if (operador == "MENOR IGUAL")
      op = "<=";
    else if (operador == "DIFERENTE")
      op = "<>";
    else if (operador == "NULO")
      op = "IS NULL";
    else if (operador == "DENTRO")
      op = "IN";
    else
      valid = false;

    // Only a column of the list's query may be named; its kind decides the literal.
    const db::TField* field = MTable.FindField(campo);
    std::string valor;
    if (!field || campo.find('"') != std::string::npos) {
      valid = false;
    } else if (operador == "DENTRO") {
      std::string lista;
      const std::string v = forms::Trim(Q_Criterio.FieldByName("VALOR1").AsString());
      size_t start = 0;
      while (true) {
        const size_t comma = v.find(',', start);
        std::string literal;
        if (!Literal(
                *field,
                forms::Trim(v.substr(start, comma == std::string::npos ? std::string::npos : comma - start)),
                literal))
          valid = false;
        lista += (lista.empty() ? "" : ",") + literal;
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      valor = "(" + lista + ")";
    } else if (operador != "NULO") {
      std::string v = forms::Trim(Q_Criterio.FieldByName("VALOR1").AsString());
      if (operador == "INICIADO") v += "%";
      if (operador == "FINALIZADO") v = "%" + v;
      if (operador == "CONTENDO") v = "%" + v + "%";
      if (!Literal(*field, v, valor)) valid = false;
      if (operador == "ENTRE") {
        std::string segundo;
        if (!Literal(*field, forms::Trim(Q_Criterio.FieldByName("VALOR2").AsString()), segundo))
          valid = false;
        valor += " AND " + segundo;
      }
    }
    if (first) {
      S.push_back(kMarcaWhere);
      S.push_back("WHERE ");
    }
    S.push_back(con + "  \"" + campo + "\" " + op + " " + valor);
    first = false;
  }
  return valid;
}

bool TF_FiltroGlobal2::TestaCriterio(const std::vector<std::string>& S, bool comCriterio) {
  QryTeste.Close();
  std::vector<std::string> lines = S;
  lines.push_back(comCriterio ? "AND 1 = 0" : "WHERE 1 = 0");
  QryTeste.SQL.Assign(lines);
  for (int i = 0; i < QryTeste.Params.Count() && i < static_cast<int>(ParametersValues.size()); ++i)
    QryTeste.Params[i].SetValue(ParametersValues[static_cast<size_t>(i)]);
  bool opened = false;
  try {
    QryTeste.Open();
    opened = QryTeste.Active();
  } catch (const std::exception&) {
    opened = false;
  }
  QryTeste.Close();
  return opened;
}

void TF_FiltroGlobal2::Filtro(db::TQuery& MTable) {
  DBComboBox1->clear();
  for (int i = 0; i < MTable.FieldCount(); ++i)
    DBComboBox1->addItem(QString::fromStdString(MTable.Fields(i).FieldName()));
  CampoDefault = MTable.FieldCount() > 0 ? MTable.Fields(0).FieldName() : "";
  ParametersValues.clear();
  for (int i = 0; i < MTable.Params.Count(); ++i) ParametersValues.push_back(MTable.Params[i].Value());

  std::vector<std::string> S = MTable.SQL.Lines();
  std::vector<std::string> S2;
  if (!Q_Criterio.Active()) Q_Criterio.Open();
  Q_Criterio.First();
  OK = false;
  if (ShowModal() != forms::mrOk) {
    ParametersValues.clear();
    return;
  }

  const int b = UltimaLinhaCom(S, kMarcaWhere);
  const int n = UltimaLinhaCom(S, kMarcaOrderBy);
  if (n >= 0) {
    S2.assign(S.begin() + n, S.end());
    S.erase(S.begin() + n, S.end());
  }
  if (b >= 0 && b < static_cast<int>(S.size())) S.erase(S.begin() + b, S.end());

  const bool valid = MontaCriterios(MTable, S);
  const bool comCriterio = !Q_Criterio.IsEmpty();
  if (valid && TestaCriterio(S, comCriterio)) {
    std::vector<std::string> sql = S;
    sql.insert(sql.end(), S2.begin(), S2.end());
    MTable.Close();
    MTable.SQL.Assign(sql);
    for (int i = 0; i < MTable.Params.Count() && i < static_cast<int>(ParametersValues.size()); ++i)
      MTable.Params[i].SetValue(ParametersValues[static_cast<size_t>(i)]);
    MTable.Open();
    OK = true;
  } else {
    forms::MessageDlg("Erro no Critério de Seleção!", forms::mtError, {forms::mbOK});
  }
  ParametersValues.clear();
}
