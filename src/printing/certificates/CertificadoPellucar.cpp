#include "printing/certificates/CertificadoPellucar.h"

#include <QCheckBox>
#include <QString>
#include <cmath>
#include <memory>

#include "base/U_VESKA.h"
#include "db/TQuery.h"
#include "forms/NumEdit.h"
#include "peripherals/Rotinas.h"
#include "printing/common/PassosCertificado.h"
#include "printing/common/PassosCertificadoPlantas.h"
#include "printing/common/PassosGuia.h"
#include "printing/common/U_CertificadoInspecao.h"

namespace pellucar {

namespace {

using J = TF_CertificadoInspecao;

constexpr int kPrimeiraLinha = 11;
constexpr int kLinhasItens = 12;
constexpr int kLarguraObservacao = 126;
constexpr int kLinhasObservacao = 3;

// The sender rule: the sender named so on the first row prints as the company registered under
// code 3, shipped by the fixed shipper.
const char* const kRemetenteRegra = "VORSENA";
constexpr int kEmpresaRemetenteRegra = 3;
const char* const kEmbarcadorRegra = "FRIGORIFICO PELLUCAR LTDA";

const char* const kConsulta[] = {
    " SELECT TMP.*",
    "      , DECODE(CONSIGNATARIO_INI, CONSIGNATARIO_FIM, CONSIGNATARIO_INI, 'DIVERSOS') CONSIGNATARIO",
    "      , DECODE(DESTINO_INI, DESTINO_FIM, DESTINO_INI, 'DIVERSOS') DESTINO",
    "      , DECODE(ENDERECO_DESTINO_INI, ENDERECO_DESTINO_FIM, ENDERECO_DESTINO_INI, 'DIVERSOS') "
    "ENDERECO_DESTINO",
    " FROM (",
    "       SELECT",
    "              DECODE(C.DESCRICAO,NULL,NVL(PROD.DESCRICAO_CERTIFICADO,PROD.DESCRICAO_FATURAMENTO), "
    "C.DESCRICAO) DESCRICAO",
    "            , PROD.ESPECIE_VOLUME NATUREZA_VOLUME",
    "            , EMPRESA.CIDADE||' - '||EMPRESA.UF PONTO_EMBARQUE",
    "            , EMPRESA.CIDADE",
    "            , EMPRESA.ENDERECO||' '||EMPRESA.NUMERO ENDERECO_ORIGEM",
    "            , EMPRESA.RAZAO_SOCIAL REMETENTE",
    "            , MAX(NVL(NOTA.MARCA, ' ')) MARCA",
    "            , MIN(CLIENTE.RAZAO_SOCIAL) CONSIGNATARIO_INI",
    "            , MAX(CLIENTE.RAZAO_SOCIAL) CONSIGNATARIO_FIM",
    "            , EMPRESA.ESTABELECIMENTO_ORIGEM",
    "            , EMPRESA.RAZAO_SOCIAL EMBARCADOR",
    "            , SUBSTR(VESKA_FRO.DESCRICAO_EQUIPAMENTO(ROMANEIO.CODIGO_VEICULO),1,100)||' PLACA: "
    "'||ROMANEIO.PLACA_VEICULO MEIO_TRANSPORTE",
    "            , ROMANEIO.PLACA_VEICULO",
    "            , MIN(CLIENTE.CIDADE||' - '||CLIENTE.UF) DESTINO_INI",
    "            , MAX(CLIENTE.CIDADE||' - '||CLIENTE.UF) DESTINO_FIM",
    "            , MIN(CLIENTE.ENDERECO||' '||CLIENTE.NUMERO) ENDERECO_DESTINO_INI",
    "            , MAX(CLIENTE.ENDERECO||' '||CLIENTE.NUMERO) ENDERECO_DESTINO_FIM",
    "            , TO_CHAR(ROMANEIO.DATA_SAIDA, 'HH24:MI') HORA_LACRE",
    "            , ROMANEIO.NUMERO_LACRE",
    "            , NOTA.NOTA_SAIDA NOTAS",
    "            , DECODE(NVL(C.QUANTIDADE,0), 0, SUM(ITEM.QUANTIDADE), SUM(ITEM.QUANTIDADE) * "
    "NVL(C.QUANTIDADE,0)) QUANTIDADE",
    "            , DECODE(SUM(ITEM.PESO),0,0,DECODE(NVL(C.PERCENTUAL,0),0, SUM(ITEM.PESO), (SUM(ITEM.PESO) * "
    "NVL(C.PERCENTUAL,0))/100)) PESO",
    "            , COUNT(*) OVER() QUANTIDADE_TOTAL",
    "            , SUM(DECODE(SUM(ITEM.PESO),0,0,DECODE(NVL(C.PERCENTUAL,0),0, SUM(ITEM.PESO), "
    "(SUM(ITEM.PESO) * NVL(C.PERCENTUAL,0))/100))) OVER() PESO_TOTAL",
    "            , NOTA.DATA_EMISSAO",
    "            , PROD.SIF",
    "            , PROD.CODIGO_PRODUTO",
    "            , PED.SEQUENCIAL_PEDIDO",
    "         FROM VESKA_MAT.NOTA_SAIDA NOTA",
    "            , VESKA_FIN.CLIENTE",
    "            , VESKA_FIS.EMPRESA",
    "            , VESKA_VEN.ROMANEIO",
    "            , VESKA_VEN.ITEM_SAIDA_PRODUTO ITEM",
    "            , VESKA_VEN.PRODUTO PROD",
    "            , VESKA_VEN.PEDIDO PED",
    "            , VESKA_VEN.COMPOSICAO_CERTIFICADO C",
    "        WHERE NOTA.CODIGO_CLIENTE = CLIENTE.CODIGO_CLIENTE",
    "          AND NOTA.CODIGO_EMPRESA = EMPRESA.CODIGO_EMPRESA",
    "          AND NOTA.SEQUENCIAL_ROMANEIO = ROMANEIO.SEQUENCIAL_ROMANEIO",
    "          AND NOTA.SEQUENCIAL_NOTA_SAIDA = ITEM.SEQUENCIAL_NOTA_SAIDA",
    "          AND NOTA.SEQUENCIAL_PEDIDO = PED.SEQUENCIAL_PEDIDO",
    "          AND ITEM.SEQUENCIAL_PRODUTO = PROD.SEQUENCIAL_PRODUTO",
    "          AND PED.SEQUENCIAL_ROMANEIO = ROMANEIO.SEQUENCIAL_ROMANEIO",
    "          AND ITEM.SEQUENCIAL_PRODUTO = C.SEQUENCIAL_PRODUTO(+)",
    "          AND PED.SEQUENCIAL_PEDIDO IN (SELECT NUMERO FROM VESKA.CLAUSULA_IN WHERE CHAVE=0)",
    "          AND (NOTA.SITUACAO = 'G' OR NOTA.SITUACAO = 'I')",
    "        GROUP BY PROD.DESCRICAO_CERTIFICADO",
    "               , PROD.DESCRICAO_FATURAMENTO",
    "               , PROD.ESPECIE_VOLUME",
    "               , PROD.CODIGO_PRODUTO",
    "               , EMPRESA.CIDADE||' - '||EMPRESA.UF",
    "               , EMPRESA.CIDADE",
    "               , EMPRESA.ENDERECO||' '||EMPRESA.NUMERO",
    "               , EMPRESA.RAZAO_SOCIAL",
    "               , EMPRESA.ESTABELECIMENTO_ORIGEM",
    "               , EMPRESA.RAZAO_SOCIAL",
    "               , ROMANEIO.NUMERO_LACRE",
    "               , ROMANEIO.DATA_SAIDA",
    "               , ROMANEIO.CODIGO_VEICULO",
    "               , ROMANEIO.PLACA_VEICULO",
    "               , NOTA.DATA_EMISSAO",
    "               , NOTA.NOTA_SAIDA",
    "               , PED.SEQUENCIAL_PEDIDO",
    "               , PROD.SIF",
    "               , C.QUANTIDADE",
    "               , C.PERCENTUAL",
    "               , C.DESCRICAO",
    "       ) TMP",
    " ORDER BY NOTAS, CODIGO_PRODUTO",
};

struct Execucao {
  Execucao(TF_CertificadoInspecao** j, Planta p) : janela(j), planta(p) {}
  TF_CertificadoInspecao** janela;
  Planta planta;
  int L = kPrimeiraLinha;
  int ultimaLinhaItem = 0;
  int linhaAposUltima = 0;  // Orvelane: the current line after the last row and its observation block
  double somaQuantidade = 0;
  double somaPeso = 0;
  std::string consignatario, remetente, embarcador;
  forms::TDateTime dataEmissao = 0;

  mp::TRDprint& Impressora() const { return (*janela)->RDprint2; }
  void Escreve(int linha, int coluna, const std::string& texto, uint16_t flags = cert::kFonte) const {
    cert::Escreve(Impressora(), linha, coluna, texto, flags);
  }
  db::TQuery& Q() const { return (*janela)->Q_RelatorioFrig; }

  void Item() {
    Escreve(L, 9, Q().FieldByName("DESCRICAO").AsString());
    Escreve(L, 76, guia::TextoPeso(Q().FieldByName("PESO").AsFloat()));
    Escreve(L, 97, guia::TextoQuantidade(Q().FieldByName("QUANTIDADE").AsFloat(), ",0.00", 10));
    Escreve(L, 110, Q().FieldByName("NATUREZA_VOLUME").AsString());
    somaQuantidade += Q().FieldByName("QUANTIDADE").AsFloat();
    somaPeso += Q().FieldByName("PESO").AsFloat();
  }

  // The footer block of a page. `notas`: the invoice number at (24, 22); `empresaOrigem`:
  // PellucarNorte's company name at (28, 30).
  void Rodape(const std::string& notas, bool empresaOrigem = false) const {
    J& w = **janela;
    const std::string peso = guia::TextoPeso(somaPeso);
    const std::string quantidade = guia::TextoQuantidade(somaQuantidade, ",0.00", 10);
    const std::string temperatura = guia::Temperatura(janela);
    const std::string empresa =
        planta == Planta::PellucarNorte ? w.Q_Empresa.FieldByName("NOME_EMPRESA").AsString() : "";
    Escreve(24, 22, notas);
    Escreve(24, 52, cert::TextoEdit(janela, &J::edSerie));
    if (planta == Planta::PellucarNorte) {
      Escreve(24, 116, temperatura);
      Escreve(24, 76, peso);
      Escreve(24, 96, quantidade);
      Escreve(26, 86, cert::Campo(janela, "REMETENTE"));
    } else {
      Escreve(24, 76, peso);
      Escreve(24, 97, quantidade);
      Escreve(24, 116, temperatura);
      const bool transferencia = planta == Planta::Pellucar && w.CheckBox2->isChecked();
      Escreve(26, 86, transferencia ? cert::TextoEdit(janela, &J::edtRemetente) : remetente);
    }
    Escreve(27, 86, cert::Diversos(janela, consignatario));
    if (planta == Planta::PellucarNorte) {
      if (empresaOrigem) Escreve(28, 30, empresa);
      Escreve(28, 86, empresa);
    } else {
      const bool transferencia = planta == Planta::Pellucar && w.CheckBox2->isChecked();
      Escreve(28, 86, transferencia ? cert::TextoEdit(janela, &J::edtEmbarcador) : embarcador);
    }
    Escreve(29, 29, cert::Campo(janela, "MEIO_TRANSPORTE"));
    Escreve(29, 86, cert::Diversos(janela, cert::Campo(janela, "DESTINO")));
    Escreve(30, 30,
            forms::FormatDateTime(forms::FormatSettings().LongTimeFormat, w.VizuviDateTimeEdit3->Time()));
    Escreve(30, 86, cert::Campo(janela, "NUMERO_LACRE"));
    guia::ImprimeViasSempre(cert::Execucao(janela, &J::RDprint2), 31, 61);
    const forms::TDateTime data = planta == Planta::Orvelane ? dataEmissao : forms::Date();
    Escreve(34, 76, forms::FormatDateTime("DD", data), cert::kFonteData);
    Escreve(34, 86, NomeMes(static_cast<uint8_t>(DecodificaDataHora(data).Mes)), cert::kFonteData);
    Escreve(34, 126, forms::FormatDateTime("YY", data), cert::kFonteData);
  }

  void NovaPagina() {
    L = kPrimeiraLinha;
    cert::SaltaPagina(Impressora());
    somaQuantidade = 0;
    somaPeso = 0;
  }

  // The page break of a full item area: the footer with NOTAS of the current row, "CONTINUA..."
  // (on the last item row's line; Orvelane: on the line after the last row) and a new page.
  bool Quebra(bool empresaOrigem = false) {
    if (L - kPrimeiraLinha != kLinhasItens) return false;
    Rodape(cert::Campo(janela, "NOTAS"), empresaOrigem);
    const int linha = planta == Planta::Orvelane ? linhaAposUltima : ultimaLinhaItem;
    const int L0 = L;
    L = kPrimeiraLinha;
    Escreve(cert::LinhaContinua(linha, L0), 124, "CONTINUA...");
    cert::SaltaPagina(Impressora());
    somaQuantidade = 0;
    somaPeso = 0;
    return true;
  }

  // The closing star line and the observation slices of Memo1 (Pellucar and PellucarNorte).
  void Fecha() {
    if (!guia::LinhasMemo(janela).empty() || L - kPrimeiraLinha < kLinhasItens) {
      Quebra(planta == Planta::PellucarNorte);
      if (L != kPrimeiraLinha) {
        Escreve(L, 9, RepeteCaractere('*', 73), cert::kFonteData);
        L += 1;
      }
    }
    for (const std::string& fatia :
         cert::FatiasObservacao(cert::TextoMemo1(janela), kLarguraObservacao, kLinhasObservacao)) {
      Quebra();
      Escreve(L, 9, cert::LimpaFatia(janela, fatia));
      L += 1;
    }
  }

  // Sender and shipper by the sender rule on REMETENTE of the first row; otherwise the fallbacks.
  bool RegraRemetente() {
    if (cert::Campo(janela, "REMETENTE") != kRemetenteRegra) return false;
    auto q = std::make_unique<db::TQuery>();
    q->DatabaseName = "Data_Base";
    q->SQL.Add("Select Razao_Social");
    q->SQL.Add("  from veska_fis.empresa");
    q->SQL.Add(" where codigo_empresa = " + std::to_string(kEmpresaRemetenteRegra));
    q->Open();
    remetente = q->IsEmpty() ? "" : q->FieldByName("Razao_Social").AsString();
    embarcador = kEmbarcadorRegra;
    return true;
  }
};

// Replaces the report query's SQL by the certificate query and gives the host's SQL back (reopened
// when it was open) when the certificate ends, also by an exception.
class ConsultaTrocada {
 public:
  ConsultaTrocada(TF_CertificadoInspecao** janela, Planta planta)
      : janela_(janela),
        sql_((*janela)->Q_RelatorioFrig.SQL.Text()),
        ativa_((*janela)->Q_RelatorioFrig.Active()) {
    db::TQuery& q = (*janela)->Q_RelatorioFrig;
    q.Close();
    q.SQL.Clear();
    for (const std::string& linha : ConsultaCertificado(planta)) q.SQL.Add(linha);
    q.Open();
  }
  ~ConsultaTrocada() {
    db::TQuery& q = (*janela_)->Q_RelatorioFrig;
    try {
      q.Close();
      q.SQL.SetText(sql_);
      if (ativa_) q.Open();
    } catch (...) {
      // The host's query stays closed with its own SQL; the certificate's outcome stands.
    }
  }
  ConsultaTrocada(const ConsultaTrocada&) = delete;
  ConsultaTrocada& operator=(const ConsultaTrocada&) = delete;

 private:
  TF_CertificadoInspecao** janela_;
  std::string sql_;
  bool ativa_;
};

void ImprimePellucar(Execucao& e) {
  db::TQuery& q = e.Q();
  q.First();
  e.consignatario = cert::Campo(e.janela, "CONSIGNATARIO");
  if (!e.RegraRemetente()) {
    e.remetente = cert::Campo(e.janela, "REMETENTE");
    e.embarcador = cert::Campo(e.janela, "EMBARCADOR");
  }
  while (!q.Eof()) {
    e.Quebra();
    e.Item();
    q.Next();
    e.ultimaLinhaItem = e.L;
    e.L += 1;
    AtualizaConsignatarioDestino(e.janela);
  }
  e.Fecha();
  e.Rodape(cert::Campo(e.janela, "NOTAS"));
}

void ImprimePellucarNorte(Execucao& e) {
  TF_CertificadoInspecao** janela = e.janela;
  LimpaClausulaIn(0);
  db::TQuery& pedidos = (*janela)->Q_Pedidos;
  if (pedidos.Active() && !pedidos.IsEmpty()) {
    const db::TBookmark aqui = pedidos.GetBookmark();
    for (db::TBookmark b : (*janela)->DBGrid2->SelectedRows()) {
      pedidos.GotoBookmark(b);
      GravaClausulaIn(0, db::Variant(pedidos.FieldByName("SEQUENCIAL_PEDIDO").AsFloat()));
    }
    pedidos.GotoBookmark(aqui);
  }
  ConsultaTrocada consulta(janela, e.planta);
  db::TQuery& q = e.Q();
  q.First();
  e.consignatario = cert::Campo(janela, "CONSIGNATARIO");
  cert::Nota salva = cert::Nota::De(cert::Campo(janela, "NOTAS"));
  while (!q.Eof()) {
    const cert::Nota nota = cert::Nota::De(cert::Campo(janela, "NOTAS"));
    if (nota != salva) {
      e.Rodape(salva.Texto());
      e.NovaPagina();
      salva = nota;
    }
    e.Quebra();
    e.Item();
    q.Next();
    e.ultimaLinhaItem = e.L;
    e.L += 1;
    AtualizaConsignatarioDestino(janela);
  }
  e.Fecha();
  e.Rodape(cert::Campo(janela, "NOTAS"));
}

// Orvelane's observation of the current row: 126 asterisks, "Obs:" and Memo1 with the order's
// OBSERVACAO_CERTIFICADO; empty when the two are.
QString ObservacaoOrvelane(TF_CertificadoInspecao** janela) {
  const std::string t = forms::Trim(cert::TextoMemo1(janela) + " " + cert::ObservacaoCertificado(janela));
  if (t.empty()) return {};
  return QString::fromStdString(RepeteTexto("*", kLarguraObservacao) + "Obs:" + t);
}

void ImprimeOrvelane(Execucao& e) {
  TF_CertificadoInspecao** janela = e.janela;
  ConsultaTrocada consulta(janela, e.planta);
  db::TQuery& q = e.Q();
  int linhasNota = 0;  // rows placed of the current invoice
  q.First();
  e.consignatario = cert::EscolheTextoAparado(janela, &J::edit_consignatario, "CONSIGNATARIO");
  if (!e.RegraRemetente()) {
    e.remetente = cert::EscolheTextoAparado(janela, &J::edit_remetente, "REMETENTE");
    e.embarcador = cert::EscolheTextoAparado(janela, &J::edit_embarcador, "EMBARCADOR");
  }
  const forms::TDateTime data = (*janela)->edit_data_emissao->Date();
  e.dataEmissao = data > 0 ? data : DataHoraServidor();
  cert::Nota salva = cert::Nota::De(cert::Campo(janela, "NOTAS"));
  while (!q.Eof()) {
    const cert::Nota nota = cert::Nota::De(cert::Campo(janela, "NOTAS"));
    if (nota != salva) {
      e.Rodape(salva.Texto());
      linhasNota = 0;
      e.NovaPagina();
      salva = nota;
    }
    e.Quebra();
    e.Item();
    ++linhasNota;
    e.L += 1;
    // The observation block of the row's order, sized by its own text: at the foot of the page
    // when exactly its lines remain, and after the invoice's last row; a block longer than the
    // lines left goes on over a page break, so no line of it is lost.
    QString observacao = ObservacaoOrvelane(janela);
    const int linhasBloco =
        static_cast<int>(std::ceil(static_cast<double>(observacao.size()) / kLarguraObservacao));
    if (linhasBloco > 0 && (e.L - kPrimeiraLinha == kLinhasItens - linhasBloco ||
                            q.FieldByName("QTDE_ITEM_NOTA").AsInteger() == linhasNota)) {
      while (!observacao.isEmpty() || e.L - kPrimeiraLinha < kLinhasItens) {
        if (e.L - kPrimeiraLinha == kLinhasItens) {
          e.linhaAposUltima = e.L;
          e.Quebra();
        }
        if (observacao.size() < kLarguraObservacao)
          observacao += QString::fromStdString(
              RepeteTexto("X", kLarguraObservacao - static_cast<int>(observacao.size())));
        e.Escreve(e.L, 9, cert::LimpaFatia(janela, observacao.left(kLarguraObservacao).toStdString()));
        observacao.remove(0, kLarguraObservacao);
        e.L += 1;
      }
    }
    q.Next();
    e.linhaAposUltima = e.L;
    AtualizaConsignatarioDestino(janela);
  }
  if (ObservacaoOrvelane(janela).isEmpty() && e.L - kPrimeiraLinha < kLinhasItens && e.L != kPrimeiraLinha) {
    e.Escreve(e.L, 9, RepeteCaractere('*', kLarguraObservacao));
    e.L += 1;
  }
  e.Rodape(cert::Campo(janela, "NOTAS"));
}

}  // namespace

std::vector<std::string> ConsultaCertificado(Planta planta) {
  std::vector<std::string> linhas;
  const int n = static_cast<int>(sizeof(kConsulta) / sizeof(kConsulta[0]));
  for (int i = 1; i <= n; ++i) {
    const bool orvelane = planta == Planta::Orvelane;
    if (orvelane && i == 59)
      linhas.push_back("               , EMPRESA.ENDERECO||' ' ||EMPRESA.NUMERO");
    else
      linhas.push_back(kConsulta[i - 1]);
    if (!orvelane) continue;
    if (i == 4) linhas.push_back("      , COUNT(1) OVER(PARTITION BY NOTAS) QTDE_ITEM_NOTA");
    if (i == 34) linhas.push_back("            , PED.OBSERVACAO_CERTIFICADO ");
    if (i == 69) linhas.push_back("               , PED.OBSERVACAO_CERTIFICADO ");
  }
  return linhas;
}

void Imprime(TF_CertificadoInspecao** janela, Planta planta) {
  Execucao e(janela, planta);
  switch (planta) {
    case Planta::Pellucar:
      ImprimePellucar(e);
      break;
    case Planta::PellucarNorte:
      ImprimePellucarNorte(e);
      break;
    case Planta::Orvelane:
      ImprimeOrvelane(e);
      break;
  }
}

}  // namespace pellucar
