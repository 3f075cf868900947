#include "printing/common/U_CertificadoInspecao.h"

#include <QString>

#include "base/U_VESKA.h"
#include "forms/core/SysUtils.h"
#include "hostwindows/TF_CertificadoInspecao.h"
#include "peripherals/Rotinas.h"
#include "printing/common/PassosCertificado.h"
#include "printing/common/PassosCertificadoPlantas.h"
#include "printing/common/PassosGuia.h"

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

namespace {

using J = TF_CertificadoInspecao;

}  // namespace

void ImprimeRodapeCertificadoHenwarro(TF_CertificadoInspecao** janela) {
  TF_CertificadoInspecao& w = **janela;
  cert::Execucao e(janela);
  // Every column is measured from the window's offset as it stands when the text is placed.
  auto escreve = [&](int linha, int coluna, const std::string& texto, uint16_t flags = cert::kFonte) {
    e.D = (*janela)->DeslocamentoColuna;
    e.Escreve(linha, coluna, texto, flags);
  };
  const bool transferencia = w.CheckBox2->isChecked();
  const bool dados = w.Q_Verifica_Imprime_Dados.FieldByName("IMPRIME_DADOS_CERTIFICADO").AsFloat() == 1;
  const forms::TDateTime dataEmissao = w.edit_data_emissao->Date() > 0
                                           ? w.edit_data_emissao->Date()
                                           : w.Q_RelatorioFrig.FieldByName("DATA_EMISSAO").AsDateTime();
  auto data = [&](int linha, int dia, int mes, int ano) {
    escreve(linha, dia, forms::FormatDateTime("DD", dataEmissao), cert::kFonteData);
    escreve(linha, mes, NomeMes(static_cast<uint8_t>(DecodificaDataHora(dataEmissao).Mes)), cert::kFonteData);
    escreve(linha, ano, forms::FormatDateTime("YYYY", dataEmissao), cert::kFonteData);
  };
  std::string consignatario = cert::TextoEdit(janela, &J::edit_consignatario);
  if (consignatario.empty()) consignatario = w.ImprimeDiversos ? "DIVERSOS" : w.ConsignatarioAnterior;
  const std::string cidade = w.Q_Empresa.FieldByName("CIDADE").AsString();
  const std::string empresa = w.Q_Empresa.FieldByName("NOME_EMPRESA").AsString();
  // The SIF numbers of the orders' plants, 5 columns apart, after the text before them on the line.
  auto listaSIF = [&](guia::LinhaSIF l) {
    e.D = (*janela)->DeslocamentoColuna;
    guia::ImprimeLinhaSIF(e, l);
  };
  // Both layouts print the page sums the main routine handed over.
  w.CopiaSomaQuantidade = w.SomaQuantidade;
  w.CopiaSomaPeso = w.SomaPeso;
  if (guia::MetodoC()) {
    escreve(22, 80, "Totais");
    escreve(22, 88, guia::TextoPeso(w.CopiaSomaPeso));
    escreve(22, 107, guia::TextoQuantidade(w.CopiaSomaQuantidade, ",0.00", 12));
    escreve(23, 25, guia::Notas(janela));
    escreve(23, 75, cert::TextoEdit(janela, &J::edSerie));
    escreve(23, 129, guia::Temperatura(janela));
    escreve(24, 5, cert::Composto(cert::TextoEdit(janela, &J::edObsGeral)), 8);
    escreve(25, 28, guia::Transfere(janela, &J::edtPontoEmbarque, cert::Campo(janela, "PONTO_EMBARQUE")));
    escreve(25, 92,
            transferencia
                ? cert::TextoEdit(janela, &J::edtRemetente)
                : cert::EscolheTextoSimples(janela, &J::edit_remetente, cert::Campo(janela, "REMETENTE")));
    if (dados) escreve(26, 37, cidade);
    escreve(26, 27, transferencia ? cert::TextoEdit(janela, &J::edtMarca) : "HENWARRO");
    escreve(26, 96, consignatario);
    escreve(27, 93, guia::Transfere(janela, &J::edtEmbarcador, cert::Campo(janela, "EMBARCADOR")));
    if (dados) escreve(28, 47, "S.I.F. " + cert::Campo(janela, "SIF"));
    guia::LinhaSIF sif;
    sif.linha = 27;
    sif.colunaTexto = 36;
    sif.texto =
        guia::Transfere(janela, &J::edtEstabelecimentoOrigem, cert::Campo(janela, "ESTABELECIMENTO_ORIGEM"));
    sif.colunaRotulo = 52;
    sif.colunaLista = 58;
    sif.limite = 93;
    listaSIF(sif);
    escreve(28, 27, cert::Campo(janela, "MEIO_TRANSPORTE"));
    escreve(28, 88, cert::DestinoOuDiversos(janela));
    const std::string observacao = cert::ObservacaoCertificado(janela);
    if (!forms::Trim(observacao).empty()) {
      escreve(29, 74, RemoveQuebrasLinha(janela, forms::Trim(cert::Copia(observacao, 82))));
      const QString resto = QString::fromStdString(observacao).mid(82);
      if (!forms::Trim(resto.toStdString()).empty())
        escreve(30, 74, RemoveQuebrasLinha(janela, forms::Trim(resto.left(82).toStdString())));
    }
    e.D = w.DeslocamentoColuna;
    cert::ImprimeHoraLacre(e, 29, 39);
    escreve(30, 20, cert::Campo(janela, "NUMERO_LACRE"));
    e.D = w.DeslocamentoColuna;
    cert::ImprimeVias(e, 31, 93);
    if (dados) {
      data(34, 84, 96, 125);
    } else {
      escreve(33, 71, cidade, cert::kFonteData);
      data(33, 109, 121, 150);
    }
    return;
  }
  escreve(23, 30, guia::Notas(janela));
  escreve(23, 60, cert::TextoEdit(janela, &J::edSerie));
  escreve(23, 77, guia::TextoPeso(w.CopiaSomaPeso));
  escreve(23, 97, guia::TextoQuantidade(w.CopiaSomaQuantidade, ",0.00", 10));
  escreve(23, 113, guia::Temperatura(janela));
  escreve(25, 15, cert::Composto(cert::TextoEdit(janela, &J::edObsGeral)), 8);
  if (dados) {
    escreve(26, 37, cidade);
    escreve(26, 103, empresa);
  }
  escreve(27, 33, guia::Transfere(janela, &J::edtMarca, cert::Campo(janela, "MARCA")));
  escreve(27, 103, consignatario);
  guia::LinhaSIF sif;
  sif.linha = 28;
  if (dados) {
    sif.colunaTexto = 47;
    sif.texto = "S.I.F. " + cert::Campo(janela, "SIF");
    sif.limite = 103;
    escreve(28, 103, empresa);
  }
  sif.colunaLista = 52;
  listaSIF(sif);
  if (dados)
    escreve(29, 39, "Rodoviário - " + cert::Campo(janela, "MEIO_TRANSPORTE"));
  else
    escreve(29, 35, cert::Campo(janela, "MEIO_TRANSPORTE"));
  escreve(29, 96, cert::DestinoOuDiversos(janela));
  e.D = w.DeslocamentoColuna;
  cert::ImprimeHoraLacre(e, 30, 47);
  escreve(30, 100, cert::Campo(janela, "NUMERO_LACRE"));
  e.D = w.DeslocamentoColuna;
  cert::ImprimeVias(e, 31, 87);
  if (!dados) escreve(34, 55, cidade, cert::kFonteData);
  data(34, 94, 106, 135);
}
