// The item insert of the detail window (rows, hook racks, RFID link, pallet, labels and sounds),
// the box label and its settings, and pallet placement.
#include "reception/U_Recepcao_Produto_Detalhe.h"

// Not built yet: empty bodies that keep the window working without this road.
void TF_Recepcao_Produto_Detalhe::GravaItemRecepcao(int, int, const std::string&, double, double, double, double, double, double, double, const db::Variant&, const db::Variant&, bool, bool) {}
double TF_Recepcao_Produto_Detalhe::GravaGancheira() { return 0; }
bool TF_Recepcao_Produto_Detalhe::UsaEtiquetaGancheira() { return false; }
void TF_Recepcao_Produto_Detalhe::exibirMensagemPesagemRealizada() {}
void TF_Recepcao_Produto_Detalhe::TocaSomOK() {}
void TF_Recepcao_Produto_Detalhe::SpinGancheiraExit() {}
void TF_Recepcao_Produto_Detalhe::ImprimeEtiquetaCaixa(double, double) {}
bool TF_Recepcao_Produto_Detalhe::DefineLayoutEtiqueta(double) { return false; }
void TF_Recepcao_Produto_Detalhe::AbreLinhaProduto(double) {}
void TF_Recepcao_Produto_Detalhe::cbPaletizarClick() {}
bool TF_Recepcao_Produto_Detalhe::PaletizaAutomatico(double) { return false; }
void TF_Recepcao_Produto_Detalhe::AdicionaCaixaPallet(double) {}
void TF_Recepcao_Produto_Detalhe::btnCarregarGRFClick() {}
