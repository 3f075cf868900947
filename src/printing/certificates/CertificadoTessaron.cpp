#include "printing/certificates/CertificadoTessaron.h"

#include <QCheckBox>
#include <QString>

#include "db/TQuery.h"
#include "forms/NumEdit.h"
#include "peripherals/Rotinas.h"
#include "printing/common/PassosCertificado.h"
#include "printing/common/PassosCertificadoPlantas.h"
#include "printing/common/PassosGuia.h"
#include "printing/common/U_CertificadoInspecao.h"

namespace tessaron {

namespace {

using J = TF_CertificadoInspecao;

struct Posicao {
  int linha, coluna;  // 0: not placed
};

struct Layout {
  mp::TRDprint J::*componente;
  int linhaCheia;  // the item area is full on this line
  int colunaDescricao, colunaPeso, colunaQuantidade, colunaNatureza;
  int colunaArea;  // closing line, observation and temperature lines
  Posicao notas, serie, peso, quantidade, remetente, consignatario, marca, origem, embarcador, placa, destino,
      hora, lacre, vias, pontoEmbarque, dia, mes, ano;
  const char* mascaraAno;
  int colunaContinua;
  bool totaisEmTodaPagina;
  int maximoLinhasObservacao;  // 0: no limit
};

const Layout kTessaron{&J::RDprint1, 25,       6,        68,       92,       110,      6,        {25, 22},
                       {25, 52},     {25, 68}, {25, 92}, {27, 90}, {28, 90}, {28, 28}, {29, 35}, {29, 90},
                       {30, 52},     {30, 90}, {31, 35}, {31, 90}, {33, 71}, {35, 54}, {35, 92}, {35, 102},
                       {35, 132},    "YY",     124,      false,    0};
const Layout kTessaronPara{&J::RDprint2, 29,       4,        66,       85,       108,    4,        {30, 23},
                           {30, 53},     {30, 66}, {30, 85}, {32, 88}, {33, 88}, {0, 0}, {34, 36}, {34, 88},
                           {35, 50},     {35, 88}, {36, 35}, {36, 88}, {0, 0},   {0, 0}, {40, 75}, {40, 98},
                           {40, 125},    "YYYY",   122,      true,     3};

constexpr int kPrimeiraLinha = 15;
constexpr int kLarguraObservacao = 126;

struct Execucao {
  Execucao(TF_CertificadoInspecao** j, const Layout& l) : janela(j), layout(l) {}
  TF_CertificadoInspecao** janela;
  const Layout& layout;
  int L = kPrimeiraLinha;
  int ultimaLinhaItem = 0;
  double somaQuantidade = 0;
  double somaPeso = 0;
  std::string sif, remetente, consignatario, embarcador;
  forms::TDateTime dataEmissao = 0;

  mp::TRDprint& Impressora() const { return (**janela).*(layout.componente); }
  void Escreve(Posicao p, const std::string& texto, uint16_t flags = cert::kFonte) const {
    if (p.linha > 0) cert::Escreve(Impressora(), p.linha, p.coluna, texto, flags);
  }
  void Escreve(int linha, int coluna, const std::string& texto, uint16_t flags = cert::kFonte) const {
    Escreve(Posicao{linha, coluna}, texto, flags);
  }

  // The frame block. `totais`: the page sums (Tessaron: the last block only); `pontoTransferido`:
  // the boarding point from the transfer page (page breaks among the item rows); `embarcadorEmpresa`:
  // the shipper line with the company's name (TessaronPara, before the third observation line).
  void Quadro(bool totais, bool pontoTransferido, bool embarcadorEmpresa) const {
    J& w = **janela;
    const bool transferencia = w.CheckBox2->isChecked();
    Escreve(layout.notas, cert::Campo(janela, "NOTAS"));
    Escreve(layout.serie, cert::TextoEdit(janela, &J::edSerie));
    if (totais || layout.totaisEmTodaPagina) {
      Escreve(layout.peso, guia::TextoPeso(somaPeso));
      Escreve(layout.quantidade, guia::TextoQuantidade(somaQuantidade, ",0.00", 10));
    }
    Escreve(layout.remetente, transferencia ? cert::TextoEdit(janela, &J::edtRemetente) : remetente);
    Escreve(layout.consignatario, cert::Diversos(janela, consignatario));
    Escreve(layout.marca, transferencia ? cert::TextoEdit(janela, &J::edtMarca)
                                        : cert::Campo(janela, "NOME_FANTASIA") +
                                              " - S.I.F.: " + cert::Campo(janela, "SIF_EMPRESA"));
    Escreve(layout.origem, transferencia ? cert::TextoEdit(janela, &J::edtEstabelecimentoOrigem)
                                         : cert::Campo(janela, "ESTABELECIMENTO_ORIGEM"));
    std::string embarcadorQuadro = embarcador;
    if (embarcadorEmpresa)
      embarcadorQuadro =
          cert::Campo(janela, "SIF_EMPRESA") + " - " + w.Q_Empresa.FieldByName("NOME_EMPRESA").AsString();
    Escreve(layout.embarcador, transferencia ? cert::TextoEdit(janela, &J::edtEmbarcador) : embarcadorQuadro);
    Escreve(layout.placa, cert::Campo(janela, "PLACA_VEICULO"));
    Escreve(layout.destino, cert::Diversos(janela, cert::Campo(janela, "DESTINO")));
    const forms::TDateTime hora = w.VizuviDateTimeEdit3->Time();
    if (hora != 0) Escreve(layout.hora, forms::FormatDateTime(forms::FormatSettings().LongTimeFormat, hora));
    Escreve(layout.lacre, cert::Campo(janela, "NUMERO_LACRE"));
    if (layout.vias.linha > 0 && w.edVias->Value() > 0)
      cert::Escreve(Impressora(), layout.vias.linha, layout.vias.coluna,
                    forms::FormatFloat("00", w.edVias->Value()), 0);
    const std::string ponto = pontoTransferido && transferencia
                                  ? cert::TextoEdit(janela, &J::edtPontoEmbarque)
                                  : cert::Campo(janela, "PONTO_EMBARQUE");
    Escreve(layout.pontoEmbarque, cert::Copia(ponto, 21), cert::kFonteData);
    Escreve(layout.dia, forms::FormatDateTime("DD", dataEmissao), cert::kFonteData);
    Escreve(layout.mes, NomeMes(static_cast<uint8_t>(DecodificaDataHora(dataEmissao).Mes)), cert::kFonteData);
    Escreve(layout.ano, forms::FormatDateTime(layout.mascaraAno, dataEmissao), cert::kFonteData);
  }

  // The frame block without the last page's totals, "CONTINUA..." on the last item row's line (on
  // the line below the area when the page holds no item row), a new page and the sums at 0.
  void Quebra(bool pontoTransferido, bool embarcadorEmpresa = false) {
    Quadro(false, pontoTransferido, embarcadorEmpresa);
    L = kPrimeiraLinha;
    Escreve(cert::LinhaContinua(ultimaLinhaItem, layout.linhaCheia), layout.colunaContinua, "CONTINUA...");
    ultimaLinhaItem = 0;  // the new page holds no item row yet
    cert::SaltaPagina(Impressora());
    somaQuantidade = 0;
    somaPeso = 0;
  }
};

}  // namespace

void Imprime(TF_CertificadoInspecao** janela, Planta planta) {
  const Layout& layout = planta == Planta::Tessaron ? kTessaron : kTessaronPara;
  Execucao e(janela, layout);
  // The default font size of the component the certificate prints on.
  e.Impressora().FonteTamanhoPadrao = mp::TFonteTamanho::S17cpp;
  db::TQuery& q = (*janela)->Q_RelatorioFrig;
  q.First();
  e.sif = cert::Campo(janela, "SIF_EMPRESA");
  e.remetente = e.sif + " - " + cert::EscolheTextoAparado(janela, &J::edit_remetente, "REMETENTE");
  const std::string consignatario = forms::Trim(cert::TextoEdit(janela, &J::edit_consignatario));
  e.consignatario = consignatario.empty() ? cert::Campo(janela, "CONSIGNATARIO") : consignatario;
  e.embarcador = e.sif + " - " + cert::EscolheTextoAparado(janela, &J::edit_embarcador, "REMETENTE");
  const forms::TDateTime data = (*janela)->edit_data_emissao->Date();
  e.dataEmissao = data > 0 ? data : q.FieldByName("data_emissao").AsDateTime();
  const std::string observacao =
      forms::Trim(cert::TextoMemo1(janela) + " " +
                  cert::Composto((*janela)->Q_Pedidos.FieldByName("OBSERVACAO_CERTIFICADO").AsString()));
  while (!q.Eof()) {
    if (e.L == layout.linhaCheia) e.Quebra(true);
    e.Escreve(e.L, layout.colunaDescricao, q.FieldByName("DESCRICAO").AsString());
    e.Escreve(e.L, layout.colunaPeso, guia::TextoPeso(q.FieldByName("PESO").AsFloat()));
    e.Escreve(e.L, layout.colunaQuantidade,
              guia::TextoQuantidade(q.FieldByName("QUANTIDADE").AsFloat(), ",0.00", 10));
    e.Escreve(e.L, layout.colunaNatureza, q.FieldByName("NATUREZA_VOLUME").AsString());
    e.somaQuantidade += q.FieldByName("QUANTIDADE").AsFloat();
    e.somaPeso += q.FieldByName("PESO").AsFloat();
    q.Next();
    e.ultimaLinhaItem = e.L;
    e.L += 1;
    AtualizaConsignatarioDestino(janela);
  }
  const bool fecha = planta == Planta::Tessaron ? !guia::LinhasMemo(janela).empty() : !observacao.empty();
  if (fecha || e.L < layout.linhaCheia) {
    if (e.L == layout.linhaCheia) e.Quebra(false);
    if (e.L != kPrimeiraLinha) {
      e.Escreve(e.L, layout.colunaArea, RepeteCaractere('*', 73), cert::kFonteData);
      e.L += 1;
    }
  }
  const std::string temperatura = guia::Temperatura(janela);
  // Every character of the observation is placed (TessaronPara: up to its three lines).
  const std::vector<std::string> fatias =
      cert::FatiasObservacao(observacao, kLarguraObservacao,
                             layout.maximoLinhasObservacao > 0 ? layout.maximoLinhasObservacao
                                                               : 1 + static_cast<int>(observacao.size()));
  for (size_t i = 0; i < fatias.size(); ++i) {
    if (e.L == layout.linhaCheia) e.Quebra(false, planta == Planta::TessaronPara && i == 2);
    e.Escreve(e.L, layout.colunaArea, cert::LimpaFatia(janela, fatias[i]));
    e.L += 1;
    if (planta == Planta::TessaronPara && i == 2) {
      e.Escreve(e.L, layout.colunaArea, temperatura);
      e.L += 1;
    }
  }
  e.Escreve(e.L, layout.colunaArea, "Temp.: " + temperatura);
  e.Quadro(true, false, false);
}

}  // namespace tessaron
