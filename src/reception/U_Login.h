#pragma once
// TF_Login: proves a database user's password by a trial connection of its own on the server of
// the shared session (closed again at once), then checks the employee switch the caller asks
// for. The outcome goes to the dialog's fields and to the owning list window's login flag.
// After a limited number of wrong passwords the dialog closes refused.
#include <string>

#include "reception/C_Login.h"

class TF_Recepcao_Produto;

class TF_Login : public TCF_Login {
  Q_OBJECT

 public:
  // lista: the list window whose login flag the outcome sets (may be null).
  explicit TF_Login(QWidget* owner = nullptr, TF_Recepcao_Produto* lista = nullptr);

  // The employee switch (a column of veska_rh.funcionario) the user must have; empty: the
  // password alone.
  std::string Direito;
  int TentativasMaximas = 3;
  int Tentativas = 0;

  void FormShow();
  void FormActivate();
  void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift);
  void B_OkClick();
  void B_CancelClick();

 private:
  void Marca(bool conectado);
  TF_Recepcao_Produto* lista_;
};

// The switches the reception asks the login for.
inline constexpr const char* kDireitoPesoManual = "PESO_MANUAL";
