#include "reception/C_Login.h"

#include <QGridLayout>
#include <QValidator>

#include "base/C_Form5.h"
#include "base/U_VESKA.h"
#include "forms/core/Exception.h"
#include "forms/core/SysUtils.h"

namespace {

// Letters typed (or pasted) into the password go in lower case, as the users' passwords are kept.
class MinusculasValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& texto, int&) const override {
    texto = texto.toLower();
    return Acceptable;
  }
};

}  // namespace

TCF_Login::TCF_Login(QWidget* owner)
    : TFilter5(owner), Database_Login("Database_Login"), Q_ServerName("Q_ServerName") {
  setObjectName(QStringLiteral("CF_Login"));
  auto* grid = new QGridLayout;
  Label1 = new QLabel(QString::fromUtf8("Digite o nome e a Senha do Usuário"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  LabelUsuario = new QLabel(QString::fromUtf8("Usuário"), this);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  LabelSenha = new QLabel(QStringLiteral("Senha"), this);
  Edit2 = new QLineEdit(this);
  Edit2->setObjectName(QStringLiteral("Edit2"));
  Edit2->setEchoMode(QLineEdit::Password);
  Edit2->setValidator(new MinusculasValidator(Edit2));
  grid->addWidget(Label1, 0, 0, 1, 2);
  grid->addWidget(LabelUsuario, 1, 0);
  grid->addWidget(Edit1, 1, 1);
  grid->addWidget(LabelSenha, 2, 0);
  grid->addWidget(Edit2, 2, 1);
  ClientLayout->addLayout(grid);
  Database_Login.DriverName = "ORACLE";
  Database_Login.LoginPrompt = false;
  Q_ServerName.DatabaseName = "Data_Base";
  Q_ServerName.SQL.Add("select * from dual");
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  Ok1 = base::AddMenuItem(PopupMenu1, nullptr, "Ok1", "&Ok", QKeySequence(Qt::Key_Return));
  Cancel1 = base::AddMenuItem(PopupMenu1, nullptr, "Cancel1", "&Cancel", QKeySequence(Qt::Key_Escape));
}

TCF_Login::~TCF_Login() {
  Database_Login.Close();
}

bool TCF_Login::FuncionarioTemDireito(const std::string& usuario, const std::string& coluna) {
  if (!IdentificadorValido(coluna) || coluna.find('.') != std::string::npos)
    throw forms::Exception("Direito inválido: " + coluna);
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.Add("SELECT NVL(f." + coluna + ", 0) DIREITO");
  q.SQL.Add("  FROM veska_rh.funcionario f");
  q.SQL.Add(" WHERE UPPER(f.username) = UPPER(:usuario)");
  q.ParamByName("usuario").SetAsString(forms::Trim(usuario));
  q.Open();
  return !q.IsEmpty() && q.FieldByName("DIREITO").AsInteger() == 1;
}

bool TCF_Login::Usuario_Liberado() {
  return FuncionarioTemDireito(Edit1->text().toStdString(), "LIBERAR_EXPEDICAO");
}

bool TCF_Login::permiteClienteDevRomaneio() {
  return FuncionarioTemDireito(Edit1->text().toStdString(), "PERMITE_CLIENTE_DEV_ROMANEIO");
}
