#include "printing/certificates/U_CertificadoInspecao.h"

#include "base/U_VESKA.h"
#include "hostwindows/TF_CertificadoInspecao.h"
#include "printing/certificates/PassosCertificado.h"

void AtualizaConsignatarioDestino(TF_CertificadoInspecao** janela) {
  const db::Variant metodo = LeConfiguracao("calculo_faturamento");
  if (!metodo.IsNull() && metodo.AsString() == "METODO_C") {
    (*janela)->ConsignatarioAnterior = (*janela)->UltimoConsignatario;
    (*janela)->DestinoAnterior = (*janela)->UltimoDestino;
  }
  (*janela)->ConsignatarioAtual = (*janela)->Q_RelatorioFrig.FieldByName("CONSIGNATARIO").AsString();
  (*janela)->DestinoAtual = (*janela)->Q_RelatorioFrig.FieldByName("DESTINO").AsString();
  if ((*janela)->DiversosDefinido) return;
  (*janela)->ImprimeDiversos = (*janela)->ConsignatarioAnterior != (*janela)->ConsignatarioAtual &&
                               (*janela)->DestinoAnterior != (*janela)->DestinoAtual &&
                               (*janela)->QuantidadeSelecionados >= 2;
  (*janela)->DiversosDefinido = true;
}

std::string RemoveQuebrasLinha(TF_CertificadoInspecao** /*janela*/, const std::string& texto) {
  return cert::TrocaQuebrasLinha(texto);
}
