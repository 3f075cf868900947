// Barcode dispatch of the detail window (every input source, normalisation, layout checks,
// routing) and the reading of the plant's own box labels.
#include "reception/U_Recepcao_Produto_Detalhe.h"

// Not built yet: empty bodies that keep the window working without this road.
bool TF_Recepcao_Produto_Detalhe::TrataCodigoBarras(const std::string&, bool) { return false; }
void TF_Recepcao_Produto_Detalhe::FocaCodigoBarras() {}
void TF_Recepcao_Produto_Detalhe::PausaLeitor() {}
void TF_Recepcao_Produto_Detalhe::RetomaLeitor() {}
void TF_Recepcao_Produto_Detalhe::ContadorCaixa() {}
void TF_Recepcao_Produto_Detalhe::LocalizaParametros(const std::string&, double) {}
bool TF_Recepcao_Produto_Detalhe::LocalizaCaixaConsistencia(int, const std::string&) { return false; }
bool TF_Recepcao_Produto_Detalhe::ProcessaLeituraCaixa() { return false; }
void TF_Recepcao_Produto_Detalhe::SpeedButton3Click() {}
void TF_Recepcao_Produto_Detalhe::btnContadorClick() {}
