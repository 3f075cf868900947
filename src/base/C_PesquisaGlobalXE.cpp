#include "base/C_PesquisaGlobalXE.h"

TF_PesquisaGlobalXE* F_PesquisaGlobalXE = nullptr;

TF_PesquisaGlobalXE::TF_PesquisaGlobalXE(QWidget* owner) : TF_PesquisaGlobal5(owner) {
  setObjectName(QStringLiteral("F_PesquisaGlobalXE"));
}
