#pragma once
// TF_MensagemPadrao: the large-font message window of the reception floor, staying on top,
// optionally with the error sound; ExibeMensagem shows it and waits for the operator's OK.
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <string>

#include "forms/Form.h"

class TF_MensagemPadrao : public forms::TForm {
  Q_OBJECT

 public:
  explicit TF_MensagemPadrao(QWidget* owner = nullptr);

  // The error sound's file (the player is hidden and disabled until it plays).
  std::string PlayerErro = "c:\\work\\Erro.wav";
  bool PlayerErroEnabled = false;
  QFrame* pnlMsg;
  QLabel* lblMsg;
  QPushButton* btnOk;
  QPushButton* btnSim;
  QPushButton* btnNao;
  bool DisparaSomErro = false;

  void FormShow();
  void TocaSomErro();
};

void ExibeMensagem(const std::string& Texto, int TamanhoFonte, bool SomErro);
