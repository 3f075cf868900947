#pragma once
// TCF_Login: the base of the login dialog: user and password boxes, the trial-connection
// component and the outcome fields.
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <string>

#include "base/C_Filter5.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"

class TCF_Login : public TFilter5 {
  Q_OBJECT

 public:
  explicit TCF_Login(QWidget* owner = nullptr);
  ~TCF_Login() override;

  QLabel* Label1;
  QLabel* LabelUsuario;
  QLineEdit* Edit1;  // user name
  QLabel* LabelSenha;
  QLineEdit* Edit2;  // password, shown as "*"
  db::TDatabase Database_Login;
  db::TQuery Q_ServerName;
  QMenu* PopupMenu1;
  QAction* Ok1;
  QAction* Cancel1;

  bool conectou = false;
  std::string current_user;
  int codigo_user = 0;
  int MrResult = 0;

  // Whether the employee of the user typed in Edit1 has the switch set.
  bool Usuario_Liberado();
  bool permiteClienteDevRomaneio();
  // The employee switch `coluna` (an identifier) of a database user, matched exactly.
  static bool FuncionarioTemDireito(const std::string& usuario, const std::string& coluna);
};
