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

// Sizes a message window of the floor so that the text of its word-wrapped label shows whole: the
// window grows in height (never below its own size) up to what a station screen of 1366 x 768
// leaves (the frame and the task bar take the rest), and when even that is too small the label's
// font gets smaller until the text fits. Called with the text and font set, before showing.
void AjustaJanelaAoTexto(QWidget* janela, QLabel* rotulo);
// The largest client area of a message window on a station screen.
inline constexpr int kLarguraMaximaMensagem = 1340;
inline constexpr int kAlturaMaximaMensagem = 690;
