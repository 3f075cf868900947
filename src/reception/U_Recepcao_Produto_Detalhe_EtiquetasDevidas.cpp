#include "reception/U_Recepcao_Produto_Detalhe_EtiquetasDevidas.h"

#include "reception/U_EtiquetaDevida.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"

namespace recepcao {

void OfereceEtiquetasDevidas(TF_Recepcao_Produto_Detalhe& janela) {
  OfereceEtiquetasDevidas(janela.EtiquetasDevidas(), [&janela](const std::vector<TEtiquetaDevida>& marcadas) {
    // These boxes were received with their labels on; the operator asked for them again, so
    // they print whatever the switch shows now, and the switch is left as the operator set it.
    ComEtiquetaLigada(janela.cbImprimeEtq,
                      [&janela, &marcadas] { janela.ReimprimeEtiquetasDevidas(&marcadas); });
    janela.cbPaletizarClick();  // the panels follow the switch again
  });
}

}  // namespace recepcao
