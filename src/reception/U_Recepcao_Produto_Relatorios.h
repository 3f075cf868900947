#pragma once
// The reception report and the divergence report of the list's current reception.
class TF_Recepcao_Produto;

namespace recepcao {
// The reception report in the preview; the reception is marked printed only after a real
// print or export, and a reception without items prints nothing.
void ImprimeRecepcao(TF_Recepcao_Produto& lista);
// The divergence report of the reception in the preview.
void RelatorioDivergencia(TF_Recepcao_Produto& lista);
}  // namespace recepcao
