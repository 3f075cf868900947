#pragma once
// TF_PortaImpressao: the port of the workstation's label printer (a port, printer or share name),
// kept in the one-line printer-port file kArquivoPortaImpressao ("[PORTA] " + the name). That
// file is the printer port's alone: the reversal dialog keeps its serial settings in ".\PORT.INI".
#include <QComboBox>
#include <QGroupBox>
#include <QToolButton>
#include <optional>
#include <string>

#include "base/C_Form5.h"

// The printer-port file in the working folder.
extern const char* const kArquivoPortaImpressao;

// The port stored in the printer-port file; nothing when there is no file.
std::optional<std::string> LePortaImpressao();

class TF_PortaImpressao : public TF_Single_Form5 {
  Q_OBJECT

 public:
  explicit TF_PortaImpressao(QWidget* owner = nullptr);

  QToolButton* b_OK;
  QGroupBox* GroupBox1;  // "Porta"
  QComboBox* ComboBox1;

  void FormShow();
  void b_OKClick();
};
