#pragma once
// The detail windows the reception list opens: the factory the library installs at load
// (TServicosRecepcao::Detalhe), so that the list knows the windows only through TDetalheRecepcao.
#include <memory>

#include "reception/U_Recepcao_Produto.h"

// The product detail window (null for the other kinds).
std::unique_ptr<TDetalheRecepcao> DetalheRecepcaoPadrao(TF_Recepcao_Produto& lista,
                                                        recepcao::JanelaDetalhe tipo);
// The detail window of each kind: the return-to-stock window for type N, else the above.
std::unique_ptr<TDetalheRecepcao> DetalheRecepcaoDaLista(TF_Recepcao_Produto& lista,
                                                         recepcao::JanelaDetalhe tipo);

// Installs DetalheRecepcaoDaLista as the list windows' factory (the library's load); tests may
// install another after it.
void InstalaJanelasRecepcao();
