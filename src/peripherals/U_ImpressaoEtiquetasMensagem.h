#pragma once
// TF_ImpressaoEtiquetasMensagem: the large borderless pop-up of the label and pallet stations: a
// message in big dark-red letters (in Label1, wrapped, or as the panel's caption, centred), up
// to three buttons and the error sound. `resultado` tells the button pressed: 6 "&Sim",
// 7 "&Não" or Esc, 1 "&OK".
//
// F_ImpressaoEtiquetasMensagem is the one shared instance that pallet addressing and the reversal
// dialog show their refusals through; each creates it when none exists and frees it when it goes.
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <string>

#include "forms/Form.h"

class TF_ImpressaoEtiquetasMensagem : public forms::TForm {
  Q_OBJECT

 public:
  explicit TF_ImpressaoEtiquetasMensagem(QWidget* owner = nullptr);

  QFrame* Panel1;
  QLabel* Panel1Caption;  // the panel's own caption
  QLabel* Label1;
  QPushButton* SpeedButton2;  // "&Sim"
  QPushButton* SpeedButton1;  // "&OK"
  QPushButton* SpeedButton3;  // "&Não"
  std::string PlayerErro = "C:\\Work\\Erro.wav";
  bool PlayerErroEnabled = false;

  bool montagem_pallet = false;
  int resultado = 0;

  // The panel's caption (the centred message).
  void SetPanelCaption(const std::string& texto);
  std::string PanelCaption() const;

  void SomErro();
  void FormShow();
};

extern TF_ImpressaoEtiquetasMensagem* F_ImpressaoEtiquetasMensagem;
