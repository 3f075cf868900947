#include "printing/certificates/DocumentoAvulso.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <string>

#include "forms/core/SysUtils.h"
#include "hostwindows/TF_CertificadoInspecaoAvulsa.h"
#include "peripherals/Rotinas.h"
#include "printing/certificates/U_CertificadoInspecaoAvulsa.h"
#include "printing/common/PassosCertificado.h"
#include "printing/common/PassosCertificadoPlantas.h"

namespace avulso {

namespace {

using W = TF_CertificadoInspecaoAvulsa;

// Positions of one document.
struct Layout {
  int primeiraLinha;         // first item line
  int linhaCheia;            // the item area is full on this line
  int linhaCheiaObservacao;  // the observation and filler stop above this line
  int colunaContinua;        // 0: no "CONTINUA..."
  int colunaDescricao, colunaPeso, colunaVolume, colunaNatureza;
  int larguraVolume;
  int estrelas;  // the row of asterisks closing the items
  int colunaObservacao;
  const char* prefixo;  // in front of a non-empty observation
};

constexpr Layout kCertificado{11, 23, 23, 124, 9, 76, 97, 110, 10, 73, 9, ""};
constexpr Layout kGuia{12, 27, 26, 0, 5, 76, 96, 115, 9, 74, 5, "OBS:"};
constexpr int kLarguraObservacao = 126;

std::string Texto(QLineEdit* edit) {
  return edit->text().toStdString();
}

struct Execucao {
  Execucao(W** j, const Layout& l, Documento d) : janela(j), layout(l), documento(d) {}
  W** janela;
  const Layout& layout;
  Documento documento;
  int L = 0;
  int ultimaLinhaItem = 0;
  double somaPeso = 0;
  double somaVolume = 0;

  void Escreve(int linha, int coluna, const std::string& texto, uint16_t flags = cert::kFonte) const {
    cert::Escreve((*janela)->RDprint1, linha, coluna, texto, flags);
  }
  void Data(int linha, int dia, int mes, int ano, const char* mascaraAno) const {
    Escreve(linha, dia, forms::FormatDateTime("DD", forms::Date()), cert::kFonteData);
    Escreve(linha, mes, NomeMes(static_cast<uint8_t>(DecodificaDataHora(forms::Date()).Mes)),
            cert::kFonteData);
    Escreve(linha, ano, forms::FormatDateTime(mascaraAno, forms::Date()), cert::kFonteData);
  }
  std::string Peso() const { return AlinhaDireita(forms::FormatFloat(",0.000", somaPeso), 15); }
  std::string Volume() const {
    return AlinhaDireita(forms::FormatFloat(",0.00", somaVolume), layout.larguraVolume);
  }

  void Rodape() const {
    W& w = **janela;
    if (documento == Documento::Certificado) {
      Escreve(24, 22, Texto(w.Edit8));
      Escreve(24, 52, Texto(w.Edit9));
      Escreve(24, 76, Peso());
      Escreve(24, 97, Volume());
      Escreve(24, 116, Texto(w.Edit10) + " " + Texto(w.Edit11));
      Escreve(26, 86, Texto(w.Edit13));
      Escreve(27, 86, Texto(w.Edit2));
      Escreve(28, 86, Texto(w.Edit15));
      Escreve(28, 36, Texto(w.Edit14));
      Escreve(29, 29, Texto(w.Edit3));
      Escreve(29, 86, Texto(w.Edit4));
      Escreve(30, 30, Texto(w.Edit5));
      Escreve(30, 86, Texto(w.Edit6) + " / " + Texto(w.Edit14));
      Escreve(31, 61, Texto(w.Edit7));
      Data(34, 76, 86, 126, "YY");
      return;
    }
    Escreve(27, 18, Texto(w.Edit8));
    Escreve(27, 58, Texto(w.Edit9));
    Escreve(27, 122, Texto(w.Edit10) + " " + Texto(w.Edit11));
    Escreve(27, 76, Peso());
    Escreve(27, 96, Volume());
    Escreve(29, 28, Texto(w.Edit12));
    Escreve(29, 84, Texto(w.Edit13));
    Escreve(31, 28, "CARIMBO OFICIAL");
    Escreve(31, 84, Texto(w.Edit2));
    Escreve(32, 35, Texto(w.Edit14));
    Escreve(32, 86, Texto(w.Edit15));
    Escreve(34, 33, Texto(w.Edit3));
    Escreve(34, 84, Texto(w.Edit4));
    Escreve(35, 35, Texto(w.Edit5));
    Escreve(35, 84, Texto(w.Edit6) + " / " + Texto(w.Edit14));
    Escreve(37, 74, Texto(w.Edit7));
    Escreve(39, 72, w.Q_Empresa.FieldByName("DESCRICAO_CIDADE").AsString());
    Data(39, 98, 110, 128, "YYYY");
  }

  // The footer, "CONTINUA..." (certificate) on the last item row's line, or on the line below
  // the area when the page holds no item row; a new page and the sums at 0.
  void Quebra() {
    Rodape();
    L = layout.primeiraLinha;
    if (layout.colunaContinua > 0)
      Escreve(cert::LinhaContinua(ultimaLinhaItem, layout.linhaCheia), layout.colunaContinua, "CONTINUA...");
    ultimaLinhaItem = 0;  // the new page holds no item row yet
    cert::SaltaPagina((*janela)->RDprint1);
    somaPeso = 0;
    somaVolume = 0;
  }
};

}  // namespace

void Imprime(TF_CertificadoInspecaoAvulsa** janela, Documento documento) {
  const Layout& layout = documento == Documento::Certificado ? kCertificado : kGuia;
  Execucao e(janela, layout, documento);
  auto observacaoDoMemo = [&] {
    std::string t = forms::Trim((*janela)->Memo1->Text());
    if (!t.empty()) t = layout.prefixo + t;
    return QString::fromStdString(t);
  };
  QString observacao;
  if (documento == Documento::Certificado) observacao = observacaoDoMemo();
  e.L = layout.primeiraLinha;
  db::TQuery& q = (*janela)->Q_Certificado_Avulsa;
  q.First();
  while (!q.Eof()) {
    if (e.L == layout.linhaCheia) e.Quebra();
    e.Escreve(e.L, layout.colunaDescricao, q.FieldByName("DESCRICAO").AsString());
    e.Escreve(e.L, layout.colunaPeso,
              AlinhaDireita(forms::FormatFloat(",0.000", q.FieldByName("PESO").AsFloat()), 15));
    e.Escreve(
        e.L, layout.colunaVolume,
        AlinhaDireita(forms::FormatFloat(",0.00", q.FieldByName("VOLUME").AsFloat()), layout.larguraVolume));
    e.Escreve(e.L, layout.colunaNatureza, q.FieldByName("NATUREZA").AsString());
    e.somaVolume += q.FieldByName("VOLUME").AsFloat();
    e.somaPeso += q.FieldByName("PESO").AsFloat();
    q.Next();
    e.ultimaLinhaItem = e.L;
    e.L += 1;
  }
  if ((*janela)->Memo1->LineCount() > 0 || e.L < layout.linhaCheia) {
    if (e.L == layout.linhaCheia) e.Quebra();
    if (e.L != layout.primeiraLinha) {
      e.Escreve(e.L, layout.colunaObservacao, RepeteCaractere('*', layout.estrelas), cert::kFonteData);
      e.L += 1;
    }
  }
  if (documento == Documento::Guia) observacao = observacaoDoMemo();
  // Every character of the observation is placed (also a single one left over); the rest of the
  // item area gets "X".
  if (e.L < layout.linhaCheiaObservacao) {
    while (!observacao.isEmpty() || e.L < layout.linhaCheiaObservacao) {
      if (e.L == layout.linhaCheiaObservacao) e.Quebra();
      if (observacao.size() < kLarguraObservacao)
        observacao += QString::fromStdString(
            RepeteTexto("X", kLarguraObservacao - static_cast<int>(observacao.size())));
      const std::string linha =
          RemoveQuebrasLinhaAvulsa(janela, forms::Trim(observacao.left(kLarguraObservacao).toStdString()));
      e.Escreve(e.L, layout.colunaObservacao, linha);
      observacao.remove(0, kLarguraObservacao);
      e.L += 1;
    }
  }
  e.Rodape();
}

}  // namespace avulso
