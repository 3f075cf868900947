#include "reception/U_RecepcaoProdutoDetalheRetornoEstoque_EtiquetasDevidas.h"

#include "reception/U_EtiquetaDevida.h"
#include "reception/U_Mensagem_Expedicao.h"
#include "reception/U_RecepcaoProdutoDetalheRetornoEstoque.h"

namespace recepcao {

void OfereceEtiquetasDevidas(TF_RecepcaoProdutoDetalheRetornoEstoque& janela) {
  OfereceEtiquetasDevidas(janela.EtiquetasDevidas(), [&janela](const std::vector<TEtiquetaDevida>& marcadas) {
    const std::string porta = janela.PortaImpressoraEstacao();
    const int indice =
        janela.cmbPortaImpressora->findText(QString::fromStdString(porta), Qt::MatchFixedString);
    if (porta.empty() || indice < 0) {
      ExibirMensagemExpedicao(
          "Atenção! Nenhuma porta de impressora selecionada. A etiqueta não será impressa!", 19);
      return;
    }
    // The station's printer stays chosen.
    janela.cmbPortaImpressora->setCurrentIndex(indice);
    ComEtiquetaLigada(janela.ckbImprimeEtiqueta,
                      [&janela, &marcadas] { janela.ReimprimeEtiquetasDevidas(&marcadas); });
  });
}

}  // namespace recepcao
