#include "reception/U_Recepcao_Produto_Relatorios.h"

#include "reception/U_Recepcao_Produto.h"

namespace recepcao {

void ImprimeRecepcao(TF_Recepcao_Produto&) {}
void RelatorioDivergencia(TF_Recepcao_Produto&) {}

}  // namespace recepcao
