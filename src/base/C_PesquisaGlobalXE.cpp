#include "base/C_PesquisaGlobalXE.h"

base::LibraryWindow<TF_PesquisaGlobalXE> F_PesquisaGlobalXE;

TF_PesquisaGlobalXE::TF_PesquisaGlobalXE(QWidget* owner) : TF_PesquisaGlobal5(owner) {
  setObjectName(QStringLiteral("F_PesquisaGlobalXE"));
}
