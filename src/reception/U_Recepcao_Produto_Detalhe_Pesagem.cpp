// Product weighing of the detail window: product entry, tare, the confirm and the weighing that
// composes an own box code per part and hands it to the dispatcher.
#include "reception/U_Recepcao_Produto_Detalhe.h"

// Not built yet: empty bodies that keep the window working without this road.
void TF_Recepcao_Produto_Detalhe::B_PesagemClick(QObject*) {}
bool TF_Recepcao_Produto_Detalhe::ExecutaPesagemProduto() { return false; }
double TF_Recepcao_Produto_Detalhe::BuscaProximaSequenceCaixa() { return 0; }
double TF_Recepcao_Produto_Detalhe::CalculaTaraProduto(const std::string&) { return 0; }
double TF_Recepcao_Produto_Detalhe::BuscaTaraCarretilha() { return 0; }
bool TF_Recepcao_Produto_Detalhe::ProdutoPesoPadraoAutomatico(const std::string&) { return false; }
bool TF_Recepcao_Produto_Detalhe::ProdutoInativoAlmoxarifado() { return false; }
double TF_Recepcao_Produto_Detalhe::Redonda(double valor) { return valor; }
void TF_Recepcao_Produto_Detalhe::edProdutoExit() {}
