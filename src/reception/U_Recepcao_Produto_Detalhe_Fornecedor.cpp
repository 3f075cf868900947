// Supplier labels, pallet barcodes, the export reception, the storage-return import and the
// RFID input of the detail window.
#include "reception/U_Recepcao_Produto_Detalhe.h"

// Not built yet: empty bodies that keep the window working without this road.
bool TF_Recepcao_Produto_Detalhe::ProcessaEtiquetaFornecedor() { return false; }
bool TF_Recepcao_Produto_Detalhe::LeituraPallet() { return false; }
void TF_Recepcao_Produto_Detalhe::btnRecepcionaExpClick() {}
void TF_Recepcao_Produto_Detalhe::AtualizaBotaoRecepcaoExportacao() {}
void TF_Recepcao_Produto_Detalhe::btnRecepcaoProdutoArmazenagemClick() {}
void TF_Recepcao_Produto_Detalhe::VinculaTagCarretilha(double) {}
