#include "printing/certificates/U_Impressao_Certificado_Sanitario_Brascoli.h"

#include <QPlainTextEdit>
#include <memory>

#include "db/TQuery.h"
#include "forms/Dialogs.h"
#include "forms/NumEdit.h"
#include "forms/core/Exception.h"
#include "peripherals/Rotinas.h"
#include "printing/common/Composicao.h"
#include "printing/common/PassosCertificado.h"
#include "printing/common/PassosCertificadoPlantas.h"
#include "printing/common/U_CertificadoInspecao.h"

namespace {

using J = TF_CertificadoInspecao;

constexpr int kPrimeiraLinha = 12;
constexpr int kLinhaCheia = 22;
constexpr int kLarguraObservacao = 86;
constexpr int kLinhasObservacao = 3;

// The company's billing date, with the company code of the report query's first row bound. A
// code that gives no date (no report row) gives today's date. A failure is shown to the operator
// and stops the print with the silent abort: a certificate is not issued with a guessed date.
forms::TDateTime DataFaturamento(TF_CertificadoInspecao** janela) {
  const std::string empresa = cert::Campo(janela, "CODIGO_EMPRESA");
  forms::TDateTime data = 0;
  try {
    auto q = std::make_unique<db::TQuery>();
    q->DatabaseName = "Data_Base";
    q->SQL.Add(
        "SELECT Veska_ven.pkg_nota_saida.data_faturamento(:CODIGO_EMPRESA) Data_Faturamento   FROM dual ");
    if (empresa.empty())
      q->ParamByName("CODIGO_EMPRESA").Clear();
    else
      q->ParamByName("CODIGO_EMPRESA").SetAsString(empresa);
    q->Open();
    if (!q->IsEmpty() && !q->FieldByName("Data_Faturamento").IsNull())
      data = q->FieldByName("Data_Faturamento").AsDateTime();
  } catch (const std::exception& erro) {
    forms::MessageDlg(
        "Não foi possível obter a data de faturamento da empresa " + empresa + ".\n" + erro.what(),
        forms::mtError, {forms::mbOK});
    forms::Abort();
  }
  return data > 0 ? data : forms::Date();
}

struct Brascoli {
  explicit Brascoli(TF_CertificadoInspecao** j) : janela(j) {}
  TF_CertificadoInspecao** janela;
  int L = kPrimeiraLinha;
  int ultimaLinhaItem = 0;
  forms::TDateTime dataEmissao = 0;
  std::string remetente;
  std::string consignatario;

  mp::TRDprint& Impressora() const { return (*janela)->RDprint1; }
  void Escreve(int linha, int coluna, const std::string& texto) const {
    cert::Escreve(Impressora(), linha, coluna, texto, 0);
  }
  void EscreveFormatado(int linha, int coluna, const std::string& texto) const {
    cert::Escreve(Impressora(), linha, coluna, texto, cert::kFonte);
  }

  void Rodape() const {
    J& w = **janela;
    Escreve(24, 12, cert::Campo(janela, "NOTAS"));
    Escreve(24, 45, cert::TextoEdit(janela, &J::edSerie));
    Escreve(24, 75, cert::TextoEdit(janela, &J::edGrau1) + " " + cert::TextoEdit(janela, &J::edGrau2));
    Escreve(26, 18, remetente);
    Escreve(26, 56, cert::Diversos(janela, consignatario));
    Escreve(27, 17, "BRASCOLI - SIF " + cert::Campo(janela, "SIF"));
    Escreve(28, 23, "BRASCOLI");
    Escreve(28, 56, w.Q_Empresa.FieldByName("NOME_EMPRESA").AsString());
    Escreve(29, 18, cert::Campo(janela, "PLACA_VEICULO"));
    Escreve(29, 53, cert::Diversos(janela, cert::Campo(janela, "DESTINO")));
    const forms::TDateTime hora = w.VizuviDateTimeEdit3->Time();
    if (hora != 0) Escreve(30, 24, forms::FormatDateTime(forms::FormatSettings().LongTimeFormat, hora));
    Escreve(31, 13, cert::Campo(janela, "NUMERO_LACRE"));
    if (w.edVias->Value() > 0) Escreve(32, 55, w.edVias->text().toStdString());
    EscreveFormatado(34, 47, cert::Copia(cert::Campo(janela, "PONTO_EMBARQUE"), 21));
    Escreve(34, 66, forms::FormatDateTime("DD", dataEmissao));
    Escreve(34, 71, NomeMes(static_cast<uint8_t>(DecodificaDataHora(dataEmissao).Mes)));
    Escreve(34, 89, forms::FormatDateTime("YY", dataEmissao));
  }

  void Quebra() {
    Rodape();
    L = kPrimeiraLinha;
    Escreve(ultimaLinhaItem + 1, 4, "CONTINUA...");
    cert::SaltaPagina(Impressora());
  }
};

}  // namespace

void ImprimeCertificadoSanitarioBrascoli(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  mp::TRDprint& rd = (*janela)->RDprint1;
  rd.TamanhoQteLinhas = 44;
  rd.TamanhoQteColunas = 94;
  rd.FonteTamanhoPadrao = mp::TFonteTamanho::S10cpp;
  Brascoli b(janela);
  db::TQuery& q = (*janela)->Q_RelatorioFrig;
  q.First();
  const forms::TDateTime data = (*janela)->edit_data_emissao->Date();
  b.dataEmissao = data > 0 ? data : DataFaturamento(janela);
  const std::string observacao =
      forms::Trim(cert::TextoMemo1(janela) + " " +
                  cert::Composto((*janela)->Q_Pedidos.FieldByName("OBSERVACAO_CERTIFICADO").AsString()));
  b.remetente = cert::EscolheTextoAparado(janela, &J::edit_remetente, "REMETENTE");
  b.consignatario = cert::EscolheTextoAparado(janela, &J::edit_consignatario, "CONSIGNATARIO");
  while (!q.Eof()) {
    if (b.L == kLinhaCheia) b.Quebra();
    b.EscreveFormatado(b.L, 4, cert::Copia(q.FieldByName("DESCRICAO").AsString(), 50));
    b.Escreve(b.L, 55, AlinhaDireita(forms::FormatFloat(",0.000", q.FieldByName("PESO").AsFloat()), 10));
    b.Escreve(b.L, 66, AlinhaDireita(forms::FormatFloat(",0.00", q.FieldByName("QUANTIDADE").AsFloat()), 7));
    b.Escreve(b.L, 78, q.FieldByName("NATUREZA_VOLUME").AsString());
    q.Next();
    b.ultimaLinhaItem = b.L;
    b.L += 1;
    AtualizaConsignatarioDestino(janela);
  }
  if (!observacao.empty() || b.L < kLinhaCheia) {
    if (b.L == kLinhaCheia) b.Quebra();
    if (b.L != kPrimeiraLinha) {
      b.Escreve(b.L, 3, RepeteCaractere('*', 90));
      b.L += 1;
    }
  }
  for (const std::string& fatia : cert::FatiasObservacao(observacao, kLarguraObservacao, kLinhasObservacao)) {
    if (b.L == kLinhaCheia) b.Quebra();
    b.Escreve(b.L, 4, cert::LimpaFatia(janela, fatia));
    b.L += 1;
  }
  b.Rodape();
}
