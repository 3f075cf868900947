#pragma once
// The sibling of the integration client's database layer; it behaves as the shared dialog.
#include "base/C_PesquisaGlobal5.h"

class TF_PesquisaGlobalXE : public TF_PesquisaGlobal5 {
  Q_OBJECT

 public:
  explicit TF_PesquisaGlobalXE(QWidget* owner = nullptr);
};

extern base::LibraryWindow<TF_PesquisaGlobalXE> F_PesquisaGlobalXE;
