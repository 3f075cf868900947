#include "reception/U_Recepcao_Produto_Janelas.h"

#include "reception/U_RecepcaoProdutoDetalheRetornoEstoque.h"

std::unique_ptr<TDetalheRecepcao> DetalheRecepcaoDaLista(TF_Recepcao_Produto& lista,
                                                         recepcao::JanelaDetalhe tipo) {
  if (tipo == recepcao::JanelaDetalhe::RetornoEstoque) return DetalheRetornoEstoque(lista);
  return DetalheRecepcaoPadrao(lista, tipo);
}

void InstalaJanelasRecepcao() {
  ServicosRecepcao().Detalhe = DetalheRecepcaoDaLista;
}
