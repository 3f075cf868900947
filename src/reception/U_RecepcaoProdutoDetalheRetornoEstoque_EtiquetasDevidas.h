#pragma once
// The labels a station owes for a return-to-stock reception, offered to the operator when the
// window opens on it.
class TF_RecepcaoProdutoDetalheRetornoEstoque;

namespace recepcao {

// Tells how many labels the station owes for the window's reception and, on yes, prints them at
// the station's configured label printer (the port the palletizing takes), with "Imprimir
// Etiqueta" on for these labels only; without a configured printer, or on no, they stay owed and
// are offered at the next opening.
void OfereceEtiquetasDevidas(TF_RecepcaoProdutoDetalheRetornoEstoque& janela);

}  // namespace recepcao
