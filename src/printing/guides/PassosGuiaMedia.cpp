#include "printing/guides/PassosGuiaMedia.h"

#include <QPlainTextEdit>
#include <memory>

#include "db/EDatabaseError.h"
#include "db/TQuery.h"
#include "forms/Dialogs.h"
#include "forms/core/Exception.h"
#include "peripherals/Rotinas.h"
#include "printing/common/PassosGuia.h"
#include "printing/common/U_CertificadoInspecao.h"

namespace guia {

GuardaMemo::GuardaMemo(TF_CertificadoInspecao** janela)
    : janela_(janela), texto_((*janela)->Memo1->toPlainText()) {}

GuardaMemo::~GuardaMemo() {
  if ((*janela_)->Memo1->toPlainText() != texto_) (*janela_)->Memo1->setPlainText(texto_);
}

MemoComCauda ComCauda(TF_CertificadoInspecao** janela, const std::string& cauda, size_t maximo) {
  const hw::TMemo* m = (*janela)->Memo1;
  const QString texto = QString::fromStdString(forms::Trim(m->Text())).replace(QLatin1String("\r\n"), "\n");
  const std::vector<std::pair<int, int>> visiveis = hw::TMemo::LinhasVisiveis(texto, m->Colunas());
  MemoComCauda r;
  for (const auto& [inicio, tamanho] : visiveis) r.linhas.push_back(texto.mid(inicio, tamanho).toStdString());
  if (r.linhas.empty()) r.linhas.emplace_back();
  r.linhas.back() += cauda;
  QString inteiro = texto + QString::fromStdString(cauda);
  if (r.linhas.size() > maximo) {
    r.linhas.resize(maximo);
    inteiro = texto.left(visiveis[maximo].first);
    if (inteiro.endsWith(QChar('\n'))) inteiro.chop(1);
  }
  r.texto = inteiro.replace(QChar('\n'), QLatin1String("\r\n")).toStdString();
  return r;
}

GuardaConsulta::GuardaConsulta(db::TQuery& consulta)
    : consulta_(consulta), sql_(consulta.SQL.Lines()), aberta_(consulta.Active()) {}

void GuardaConsulta::Restaura() {
  restaurada_ = true;
  consulta_.Close();
  consulta_.SQL.Assign(sql_);
  if (aberta_) {
    consulta_.Open();
    consulta_.First();
  }
}

GuardaConsulta::~GuardaConsulta() {
  if (restaurada_) return;
  try {
    consulta_.Close();
    consulta_.SQL.Assign(sql_);
    if (aberta_) {
      consulta_.Open();
      consulta_.First();
    }
  } catch (...) {
    // The print's own failure is on its way to the host, which outranks a failure to reopen.
  }
}

LimpaDiversos::~LimpaDiversos() {
  (*janela_)->DiversosDefinido = false;
  (*janela_)->ImprimeDiversos = false;
}

bool DataFaturamento(const db::Variant& codigoEmpresa, forms::TDateTime& data) {
  if (codigoEmpresa.IsNull()) return false;  // no row, no company
  std::string falha;
  try {
    auto q = std::make_unique<db::TQuery>();
    q->DatabaseName = "Data_Base";
    q->SQL.Add(
        "SELECT VESKA_VEN.PKG_NOTA_SAIDA.DATA_FATURAMENTO(:CODIGO_EMPRESA) Data_Faturamento FROM DUAL");
    q->ParamByName("CODIGO_EMPRESA").SetAsInteger(codigoEmpresa.AsInteger());
    q->Open();
    if (q->IsEmpty()) return false;
    data = q->FieldByName("Data_Faturamento").IsNull() ? 0 : q->FieldByName("Data_Faturamento").AsDateTime();
    return true;
  } catch (const forms::EAbort&) {
    throw;
  } catch (const std::exception& erro) {
    falha = erro.what();
  }
  forms::MessageDlg(
      "Não foi possível obter a data de faturamento da empresa " + codigoEmpresa.AsString() + ".\n" + falha,
      forms::mtError, {forms::mbOK});
  forms::Abort();
  return false;
}

void RemetenteEmbarcador(cert::Execucao& e, bool comEdits) {
  TF_CertificadoInspecao** j = e.janela;
  if (cert::Campo(j, "REMETENTE") == "VORSENA") {
    auto empresa = std::make_unique<db::TQuery>();
    empresa->DatabaseName = "Data_Base";
    empresa->SQL.Add("Select Razao_Social");
    empresa->SQL.Add("  from veska_fis.empresa");
    empresa->SQL.Add(" where codigo_empresa = 3");
    empresa->Open();
    e.remetente = empresa->IsEmpty() ? "" : empresa->FieldByName("Razao_Social").AsString();
    e.embarcador = "FRIGORIFICO PELLUCAR LTDA";
  } else if (comEdits) {
    e.remetente = cert::EscolheTextoAparado(j, &J::edit_remetente, "REMETENTE");
    e.embarcador = cert::EscolheTextoAparado(j, &J::edit_embarcador, "EMBARCADOR");
  } else {
    e.remetente = cert::Campo(j, "REMETENTE");
    e.embarcador = cert::Campo(j, "EMBARCADOR");
  }
}

void ConcluiItemMedio(cert::Execucao& e, const std::string& campoQuantidade) {
  db::TQuery& q = e.Janela().Q_RelatorioFrig;
  e.somaPeso += q.FieldByName("PESO").AsFloat();
  e.somaQuantidade += q.FieldByName(campoQuantidade).AsFloat();
  q.Next();
  e.L += 1;
  AtualizaConsignatarioDestino(e.janela);
}

std::string HoraLacre(TF_CertificadoInspecao** janela) {
  return forms::FormatDateTime(forms::FormatSettings().LongTimeFormat,
                               (*janela)->VizuviDateTimeEdit3->Time());
}

// Consignee, sender and shipper from the edits (trimmed test) or the first row; the issue date
// from edit_data_emissao, else DATA_EMISSAO of the first row. Tessaron and TessaronPara.
void CabecalhoTessaron(cert::Execucao& e) {
  TF_CertificadoInspecao** j = e.janela;
  e.consignatario = cert::EscolheTextoAparado(j, &J::edit_consignatario, "CONSIGNATARIO");
  e.remetente = cert::EscolheTextoAparado(j, &J::edit_remetente, "REMETENTE");
  e.embarcador = cert::EscolheTextoAparado(j, &J::edit_embarcador, "EMBARCADOR");
  const forms::TDateTime data = e.Janela().edit_data_emissao->Date();
  e.dataEmissao = data > 0 ? data : e.Janela().Q_RelatorioFrig.FieldByName("DATA_EMISSAO").AsDateTime();
}

// The default font size every guide of this scheme sets on its job (17 cpi).
void FonteMedia(cert::Execucao& e) {
  e.Impressora().FonteTamanhoPadrao = mp::TFonteTamanho::S17cpp;
}

void ImprimeGuiaMedia(TF_CertificadoInspecao** janela, const GuiaMedia& guia) {
  cert::Execucao e(janela, &J::RDprint2);
  if (guia.inicio) guia.inicio(e);
  e.F = guia.F;
  e.N = guia.N;
  e.L = guia.F;
  db::TQuery& q = e.Janela().Q_RelatorioFrig;
  q.First();
  GuardaMemo memo(janela);
  guia.cabecalho(e);
  const std::string observacao = cert::ObservacaoCertificado(janela);
  if (!forms::Trim(observacao).empty()) {
    std::string texto = e.Janela().Memo1->Text();
    if (guia.aparaMemo) texto = forms::Trim(texto);
    e.Janela().Memo1->SetText(forms::Trim(texto + " " + observacao));
  }
  bool entreObservacoes = false;
  e.rodape = [&e, &guia, &entreObservacoes] { guia.rodape(e, entreObservacoes); };
  auto cheia = [&e] { return e.L == e.F + e.N; };

  while (!q.Eof()) {
    if (cheia()) cert::SaltaPaginaItens(e, 0);
    e.Escreve(e.L, guia.colunaDescricao, q.FieldByName("DESCRICAO").AsString());
    e.Escreve(e.L, guia.colunaPeso, TextoPeso(q.FieldByName("PESO").AsFloat()));
    e.Escreve(e.L, guia.colunaQuantidade, TextoQuantidade(q.FieldByName(guia.campoQuantidade).AsFloat()));
    e.Escreve(e.L, guia.colunaNatureza, q.FieldByName(guia.campoNatureza).AsString());
    ConcluiItemMedio(e, guia.campoQuantidade);
  }

  const std::vector<std::string> linhas = LinhasMemo(janela);
  if (!linhas.empty() || !cheia()) {
    if (cheia()) cert::SaltaPaginaItens(e, 0);
    if (e.L != e.F) {
      e.Escreve(e.L, guia.colunaEstrelas, RepeteCaractere(u'*', guia.larguraEstrelas), cert::kFonteData);
      e.L += 1;
    }
  }
  entreObservacoes = true;
  for (size_t i = 0; i < linhas.size(); ++i) {
    if (cheia()) cert::SaltaPaginaItens(e, 0);
    if (i == 0 || e.L == e.F) e.Escreve(e.L, guia.colunaRotulo, "OBS:", guia.flagsRotulo);
    const std::string linha = guia.justifica ? JustificaTexto(linhas[i], guia.larguraLinha)
                                             : cert::Copia(linhas[i], guia.larguraLinha);
    e.Escreve(e.L, guia.colunaLinha, " " + linha, guia.flagsLinha);
    e.L += 1;
  }
  entreObservacoes = false;
  guia.rodape(e, false);
}

}  // namespace guia
