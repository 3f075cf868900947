#include "reception/U_Login.h"

#include "base/U_Datamodule_Library.h"
#include "base/U_VESKA.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"
#include "reception/U_Recepcao_Produto.h"

TF_Login::TF_Login(QWidget* owner, TF_Recepcao_Produto* lista) : TCF_Login(owner), lista_(lista) {
  setObjectName(QStringLiteral("F_Login"));
  SetCaption("Login");
  // Both buttons run this dialog's own handlers instead of the base's.
  SpeedButton2->disconnect(this);
  SpeedButton1->disconnect(this);
  forms::Connect(SpeedButton2, &QToolButton::clicked, this, [this] { B_OkClick(); });
  forms::Connect(SpeedButton1, &QToolButton::clicked, this, [this] { B_CancelClick(); });
  forms::Connect(Ok1, &QAction::triggered, this, [this] { B_OkClick(); });
  forms::Connect(Cancel1, &QAction::triggered, this, [this] { B_CancelClick(); });
  SetCancelButton(nullptr);
  OnKeyPress = nullptr;
  OnShow = [this] { FormShow(); };
  OnActivate = [this] { FormActivate(); };
  OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { FormKeyDown(key, shift); };
}

void TF_Login::FormShow() {
  MrResult = 0;
  // The user box starts as the database user once, when the dialog shows: activations after a
  // refused try (the message closing) keep what the operator typed there.
  Edit1->setText(QString::fromStdString(UsuarioBanco()));
}

void TF_Login::FormActivate() {
  SetActiveControl(Edit2);
}

void TF_Login::FormKeyDown(int& Key, Qt::KeyboardModifiers) {
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
    Key = 0;
    B_OkClick();
  } else if (Key == Qt::Key_Escape) {
    Key = 0;
    B_CancelClick();
  }
}

void TF_Login::Marca(bool conectado) {
  if (lista_) lista_->vLoginConectou = conectado;
}

void TF_Login::B_OkClick() {
  const std::string usuario = forms::Trim(Edit1->text().toStdString());
  bool ok = false;
  // The trial connection proves the password as typed; any error counts as refused.
  try {
    Q_ServerName.Close();
    Q_ServerName.Open();
    Database_Login.Close();
    db::TDatabase& principal = DataModule_Library->Database1;
    Database_Login.Params.Assign(principal.Params);
    Database_Login.Params.SetValues("SERVER NAME", principal.Params.Values("SERVER NAME"));
    Database_Login.Params.SetValues("USER NAME", usuario);
    Database_Login.Params.SetValues("PASSWORD", Edit2->text().toStdString());
    Database_Login.Open();
    ok = Database_Login.Connected();
  } catch (...) {
    ok = false;
  }
  Database_Login.Close();
  Q_ServerName.Close();
  Edit2->clear();
  if (ok) {
    conectou = true;
    current_user = usuario;
    db::TQuery q;
    q.DatabaseName = "Data_Base";
    q.SQL.Add("SELECT user_id id FROM all_users");
    q.SQL.Add("WHERE  username = :usuario ");
    q.ParamByName("usuario").SetAsString(current_user);
    q.Open();
    codigo_user = q.IsEmpty() ? 0 : static_cast<int>(q.FieldByName("id").AsInteger());
    const bool direito = Direito.empty() || FuncionarioTemDireito(current_user, Direito);
    MrResult = direito ? 6 : 7;
    Marca(direito);
    Close();
    return;
  }
  ++Tentativas;
  Marca(false);
  MrResult = 7;
  conectou = false;
  current_user.clear();
  forms::MessageDlg("Senha e usuário não combinam !", forms::mtError, {forms::mbOK});
  if (Tentativas >= TentativasMaximas) {
    Close();
    return;
  }
  SetActiveControl(Edit2);
}

void TF_Login::B_CancelClick() {
  MrResult = 2;
  Database_Login.Close();
  Marca(false);
  Close();
}
