#pragma once
// The one body of the Tessaron certificates; each plant's positions are in its table.
class TF_CertificadoInspecao;

namespace tessaron {

enum class Planta { Tessaron, TessaronPara };
void Imprime(TF_CertificadoInspecao** janela, Planta planta);

}  // namespace tessaron
