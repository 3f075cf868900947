#include "base/C_Form5.h"

#include "base/Toolbar.h"
#include "db/TQuery.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"

namespace base {

int LastLineWith(const db::TStrings& sql, const std::string& marker) {
  for (int i = sql.Count() - 1; i >= 0; --i)
    if (sql[i].find(marker) != std::string::npos) return i;
  return -1;
}

namespace {
std::string Quoted(const std::string& text, char quote) {
  std::string out(1, quote);
  for (char c : text) {
    out += c;
    if (c == quote) out += quote;
  }
  out += quote;
  return out;
}
}  // namespace

std::string QuotedName(const std::string& name) {
  return Quoted(name, '"');
}
std::string QuotedLiteral(const std::string& text) {
  return Quoted(text, '\'');
}

void OrdenaPorTitulo(db::TQuery& query, const std::string& fieldName) {
  forms::HourglassCursor wait;
  query.Close();
  const int o = LastLineWith(query.SQL, "/* Clausula ORDER BY */");
  std::vector<std::string> lines = query.SQL.Lines();
  if (o > 0)
    lines.resize(static_cast<size_t>(o));
  else
    lines.emplace_back("/* Clausula WHERE */");
  lines.emplace_back("/* Clausula ORDER BY */");
  lines.push_back("ORDER BY " + QuotedName(fieldName));
  query.SQL.Assign(std::move(lines));
  query.Open();
}

void OrdenaPorTitulo(db::TDataSet* dataSet, const std::string& fieldName) {
  if (auto* query = dynamic_cast<db::TQuery*>(dataSet)) OrdenaPorTitulo(*query, fieldName);
}

void BuildToolbarPanel(QWidget* form, QVBoxLayout* layout, QFrame*& panel, QFrame*& top, QToolBar*& bar,
                       QFrame*& bevel) {
  panel = new QFrame(form);
  panel->setObjectName(QStringLiteral("Panel_ToolBar"));
  panel->setStyleSheet(QStringLiteral("QFrame#Panel_ToolBar { background: white; }"));
  auto* toolLayout = new QVBoxLayout(panel);
  toolLayout->setContentsMargins(0, 0, 0, 0);
  toolLayout->setSpacing(0);
  top = new QFrame(panel);
  top->setObjectName(QStringLiteral("Panel_TopToolBar"));
  top->setFixedHeight(4);
  bar = new QToolBar(panel);
  bar->setObjectName(QStringLiteral("ToolBar1"));
  bar->setStyleSheet(QStringLiteral("QToolBar { background: white; border: none; }"));
  bevel = new QFrame(panel);
  bevel->setObjectName(QStringLiteral("Bevel_Panel"));
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  toolLayout->addWidget(top);
  toolLayout->addWidget(bar);
  toolLayout->addWidget(bevel);
  layout->addWidget(panel);
}

QAction* AddMenuItem(QMenu* menu, QWidget* window, const char* name, const char* caption,
                     const QKeySequence& key) {
  auto* a = new QAction(QString::fromUtf8(caption), menu);
  a->setObjectName(QString::fromLatin1(name));
  if (!key.isEmpty()) {
    a->setShortcut(key);
    if (window) {
      a->setShortcutContext(Qt::WindowShortcut);
      window->addAction(a);
    }
  }
  menu->addAction(a);
  return a;
}

}  // namespace base

TF_Global_Form5::TF_Global_Form5(QWidget* owner) : forms::TForm(owner) {
  setObjectName(QStringLiteral("F_Global_Form5"));
  SetCaption("<Inserir um Título>");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  setStyleSheet(QStringLiteral("QDialog { background: white; }"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  base::BuildToolbarPanel(this, layout, Panel_ToolBar, Panel_TopToolBar, ToolBar1, Bevel_Panel);
  Panel_Separator_1 = new QFrame(ToolBar1);
  Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
  Panel_Separator_1->setFixedWidth(4);
  ToolBar1->addWidget(Panel_Separator_1);
  ClientLayout = new QVBoxLayout;
  ClientLayout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(ClientLayout, 1);
}

TF_Single_Form5::TF_Single_Form5(QWidget* owner) : TF_Global_Form5(owner) {
  setObjectName(QStringLiteral("F_Single_Form5"));
  setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  KeyPreview = true;
  B_Sair = base::AddToolButton(ToolBar1, "B_Sair", "&Sair", "Fechar a tela");
  PopupMenu3 = new QMenu(this);
  PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
  Sair1 = base::AddMenuItem(PopupMenu3, nullptr, "Sair1", "&Sair", QKeySequence(Qt::Key_Escape));
  setContextMenuPolicy(Qt::CustomContextMenu);
  forms::Connect(this, &QWidget::customContextMenuRequested, this,
                 [this](const QPoint& p) { PopupMenu3->popup(mapToGlobal(p)); });
  SetCancelButton(B_Sair);
  forms::Connect(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(); });
  forms::Connect(Sair1, &QAction::triggered, this, [this] { Sair1Click(); });
  OnKeyPress = [this](QChar& key) { FormKeyPress(key); };
  OnShow = [this] { FormShow(); };
  FormCreate();
}

TF_Single_Form5::~TF_Single_Form5() {
  FormDestroy();
}

void TF_Single_Form5::B_SairClick() {
  Close();
}
void TF_Single_Form5::Sair1Click() {
  B_Sair->click();
}
void TF_Single_Form5::FormCreate() {
  forms::Application::ProcessMessages();
}
void TF_Single_Form5::FormShow() {}
void TF_Single_Form5::FormDestroy() {}
void TF_Single_Form5::FormKeyPress(QChar& Key) {
  forms::EnterAsTab(*this, Key);
}
