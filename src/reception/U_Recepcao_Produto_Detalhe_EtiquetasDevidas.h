#pragma once
// The labels a station owes for the reception, offered to the operator when the detail window
// opens on it.
class TF_Recepcao_Produto_Detalhe;

namespace recepcao {

// Tells how many labels the station owes for the window's reception, and which, and on yes prints them
// again at the station's port (as when the boxes were received, with "Imprimir Etiqueta" on for
// these labels only); on no they stay owed and are offered at the next opening.
void OfereceEtiquetasDevidas(TF_Recepcao_Produto_Detalhe& janela);

}  // namespace recepcao
