#include "printing/common/PassosCertificadoPlantas.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>

#include "forms/core/SysUtils.h"
#include "printing/common/U_CertificadoInspecao.h"

namespace cert {

std::string ConsignatarioOuDiversos(const Execucao& e) {
  const std::string edit = TextoEdit(e.janela, &TF_CertificadoInspecao::edit_consignatario);
  if (!edit.empty()) return edit;
  return e.Janela().ImprimeDiversos ? "DIVERSOS" : e.consignatario;
}

std::string DestinoOuDiversos(TF_CertificadoInspecao** janela) {
  const std::string edit = TextoEdit(janela, &TF_CertificadoInspecao::edit_destino);
  if (!edit.empty()) return edit;
  return (*janela)->ImprimeDiversos ? "DIVERSOS" : Campo(janela, "DESTINO");
}

std::string Diversos(TF_CertificadoInspecao** janela, const std::string& texto) {
  return (*janela)->ImprimeDiversos ? "DIVERSOS" : texto;
}

void EscolheTextosDocumento(Execucao& e) {
  e.consignatario =
      EscolheTextoAparado(e.janela, &TF_CertificadoInspecao::edit_consignatario, "CONSIGNATARIO");
  e.remetente = EscolheTextoAparado(e.janela, &TF_CertificadoInspecao::edit_remetente, "REMETENTE");
  e.embarcador = EscolheTextoAparado(e.janela, &TF_CertificadoInspecao::edit_embarcador, "EMBARCADOR");
  e.dataEmissao = DataEmissao(e.janela);
  e.destino = Campo(e.janela, "DESTINO");
}

std::vector<std::string> FatiasObservacao(const std::string& texto, int largura, int maximo) {
  std::vector<std::string> fatias;
  if (forms::Trim(texto).empty() || largura <= 0) return fatias;
  QString s = QString::fromStdString(texto);
  int fim = static_cast<int>(s.size());
  while (fim > 0 && s[fim - 1].unicode() <= ' ') --fim;
  s.truncate(fim);
  for (int i = 0; i < maximo && i * largura < s.size(); ++i)
    fatias.push_back(s.mid(i * largura, largura).toStdString());
  return fatias;
}

std::string TextoMemo1(TF_CertificadoInspecao** janela) {
  return (*janela)->Memo1->Text();
}

std::string LimpaFatia(TF_CertificadoInspecao** janela, const std::string& fatia) {
  return RemoveQuebrasLinha(janela, forms::Trim(fatia));
}

Nota Nota::De(const std::string& notas) {
  Nota n;
  n.texto = forms::Trim(notas);
  n.numero = !n.texto.empty() && forms::TryStrToFloat(n.texto, n.valor);
  return n;
}

bool Nota::operator!=(const Nota& o) const {
  if (numero && o.numero) return valor != o.valor;
  return numero != o.numero || texto != o.texto;
}

std::string Nota::Texto() const {
  return numero ? forms::FloatToStr(valor) : texto;
}

int LinhaContinua(int ultimaLinhaItem, int linhaAposArea) {
  return ultimaLinhaItem > 0 ? ultimaLinhaItem : linhaAposArea;
}

}  // namespace cert
