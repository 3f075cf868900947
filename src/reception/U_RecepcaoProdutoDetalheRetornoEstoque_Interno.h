#pragma once
// What the files of the return-to-stock window share among themselves: its message texts, its
// refusal and a plain named edit.
#include <QLineEdit>
#include <string>

#include "forms/Dialogs.h"
#include "forms/core/Exception.h"

namespace retorno_estoque {

inline const char* const kCR = "\r";
inline const char* const kMensagemLayout =
    "É necessário parametrizar o Código de Barras no Parâmetros de Código de Barra!";

// Shows the message and aborts silently.
[[noreturn]] inline void Recusa(const std::string& texto, forms::TMsgDlgType tipo = forms::mtError) {
  forms::MessageDlg(texto, tipo, {forms::mbOK});
  forms::Abort();
}

inline QLineEdit* Edit(QWidget* dono, const char* nome) {
  auto* e = new QLineEdit(dono);
  e->setObjectName(QString::fromUtf8(nome));
  return e;
}

}  // namespace retorno_estoque
