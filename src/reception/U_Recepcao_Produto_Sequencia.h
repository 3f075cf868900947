#pragma once
// TF_Recepcao_Produto_Sequencia: the traceability prompt of traced-product receptions. The
// operator types a piece's slaughter sequence, its band (1 = 'A', 2 = 'B') and its slaughter
// date; Enter in the band or date field closes with OK, closing the window is cancel. The date
// proposed is the one confirmed last (kept by the detail window), else the earliest slaughter
// date of the reception's traceability map, else the server's date.
#include <QDateEdit>
#include <QLineEdit>
#include <functional>
#include <optional>

#include "db/Variant.h"
#include "forms/Form.h"
#include "forms/core/SysUtils.h"

class TF_Recepcao_Produto_Sequencia : public forms::TForm {
  Q_OBJECT

 public:
  // `dataAbate`: the detail window's `v_dataAbate` (0 when none); `idRecepcao`: the reception
  // being edited.
  TF_Recepcao_Produto_Sequencia(QWidget* owner, forms::TDateTime& dataAbate,
                                std::function<db::Variant()> idRecepcao);

  QLineEdit* Edit_Sequencia;
  QLineEdit* Edit_Banda;
  QDateEdit* cxDataAbate;

  void FormShow();
  void FormClose(forms::TCloseAction& Action);
  void Edit_SequenciaKeyPress(QChar& Key);
  void Edit_BandaKeyPress(QChar& Key);
  void Edit_BandaExit();
  void cxDataAbateKeyPress(QChar& Key);

  // What the callers read after OK.
  int Sequencia() const;
  int Banda() const;
  forms::TDateTime DataAbate() const;

  // Why the typed values cannot close the prompt; nullopt when they can.
  static std::optional<std::string> Recusa(const std::string& sequencia, const std::string& banda);

 private:
  void Confirma();
  forms::TDateTime& dataAbate_;
  std::function<db::Variant()> idRecepcao_;
};

// The prompt of the one detail window; null while none exists.
extern TF_Recepcao_Produto_Sequencia* F_Recepcao_Produto_Sequencia;
