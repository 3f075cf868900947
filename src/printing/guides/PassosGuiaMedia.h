#pragma once
// The steps the medium transit guides share: the guards that give the host its window back as it
// was (the observation memo, the report query, the several-consignees fields), the billing-date
// lookup, the sender-town rule, the end of an item row without the write-back of the working
// fields, and the page scheme of the guides that print the host's report query with a footer at
// the foot of every page, a star line and the memo's lines.
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "db/Variant.h"
#include "printing/common/PassosCertificado.h"

namespace db {
class TQuery;
}

namespace guia {

// The memo's trimmed text with `cauda` closing it, the " X" filler of the guides that close their
// observation with it: `linhas`, the shown lines (the filler at the end of the last one; a line
// of its own for an empty memo), those from `maximo` on left out; `texto`, the text itself, its
// lines joined by their own line breaks (CR LF), ending where the first line left out began
// (with the filler when none is). A place where the memo only wraps on the screen is no line
// break of the text.
struct MemoComCauda {
  std::vector<std::string> linhas;
  std::string texto;
};
MemoComCauda ComCauda(TF_CertificadoInspecao** janela, const std::string& cauda, size_t maximo);

// Memo1's text on entry, put back exactly when the guard goes, on every path.
class GuardaMemo {
 public:
  explicit GuardaMemo(TF_CertificadoInspecao** janela);
  ~GuardaMemo();
  GuardaMemo(const GuardaMemo&) = delete;
  GuardaMemo& operator=(const GuardaMemo&) = delete;
  const QString& Texto() const { return texto_; }

 private:
  TF_CertificadoInspecao** janela_;
  QString texto_;
};

// The report query as the host loaded it (its SQL, open or not). Restaura puts it back and
// reopens it on its first row, reporting a failure; when the guard goes without Restaura (a
// failed print), it is put back and reopened the same way, and a failure to reopen gives way to
// the print's own failure.
class GuardaConsulta {
 public:
  explicit GuardaConsulta(db::TQuery& consulta);
  ~GuardaConsulta();
  GuardaConsulta(const GuardaConsulta&) = delete;
  GuardaConsulta& operator=(const GuardaConsulta&) = delete;
  void Restaura();

 private:
  db::TQuery& consulta_;
  std::vector<std::string> sql_;
  bool aberta_;
  bool restaurada_ = false;
};

// Clears DiversosDefinido, then ImprimeDiversos, when the guard goes, on every path.
class LimpaDiversos {
 public:
  explicit LimpaDiversos(TF_CertificadoInspecao** janela) : janela_(janela) {}
  ~LimpaDiversos();
  LimpaDiversos(const LimpaDiversos&) = delete;
  LimpaDiversos& operator=(const LimpaDiversos&) = delete;

 private:
  TF_CertificadoInspecao** janela_;
};

// The billing-date lookup of a company (VESKA_VEN.PKG_NOTA_SAIDA.DATA_FATURAMENTO, the company
// code bound). True when it gave its row: `data` is then the billing date, or stays 0 when the
// function gives none (NULL). False when there is no company to look up (no report row). A
// failure is shown to the operator and ends the print with the silent abort: an official
// document never carries a date made up in its place.
bool DataFaturamento(const db::Variant& codigoEmpresa, forms::TDateTime& data);

// The sender-town rule: a sender "VORSENA" prints the legal name of company 3 and the shipper
// "FRIGORIFICO PELLUCAR LTDA"; otherwise REMETENTE and EMBARCADOR of the current row, or, with
// comEdits, edit_remetente and edit_embarcador when their trimmed text is not empty.
void RemetenteEmbarcador(cert::Execucao& e, bool comEdits);

// The end of an item row of a medium guide: the page sums (quantity from the field given), the
// next row, the next line and AtualizaConsignatarioDestino, no working field written.
void ConcluiItemMedio(cert::Execucao& e, const std::string& campoQuantidade = "QUANTIDADE");

// The seal time in the long time format, whatever its value.
std::string HoraLacre(TF_CertificadoInspecao** janela);

// --- the page scheme of the guides on the host's report query

struct GuiaMedia {
  int F = 15;
  int N = 10;
  // Item row: DESCRICAO, the weight, the quantity field and the kind field at these columns.
  int colunaDescricao = 6;
  int colunaPeso = 70;
  int colunaQuantidade = 90;
  int colunaNatureza = 110;
  std::string campoQuantidade = "QUANTIDADE";
  std::string campoNatureza = "NATUREZA_VOLUME";
  // The star line after the last row.
  int larguraEstrelas = 74;
  int colunaEstrelas = 6;
  // The memo's lines: "OBS:" and a blank followed by the line, justified or only cut.
  int colunaRotulo = 6;
  uint16_t flagsRotulo = cert::kFonte;
  int colunaLinha = 12;
  uint16_t flagsLinha = cert::kFonte;
  int larguraLinha = 72;
  bool justifica = true;
  // The memo's text joined with OBSERVACAO_CERTIFICADO: trimmed first (or untrimmed).
  bool aparaMemo = true;
  // Job settings, consignee/sender/shipper and issue date, read on the first row.
  std::function<void(cert::Execucao&)> inicio;
  std::function<void(cert::Execucao&)> cabecalho;
  // The footer block; the flag tells a footer placed at a page break among the memo's lines.
  std::function<void(cert::Execucao&, bool entreObservacoes)> rodape;
};
void ImprimeGuiaMedia(TF_CertificadoInspecao** janela, const GuiaMedia& guia);

// Consignee, sender and shipper from the edits (trimmed test) or the first row; the issue date
// from edit_data_emissao when above zero, else DATA_EMISSAO of the first row.
void CabecalhoTessaron(cert::Execucao& e);
// The default font size the guides of this scheme set on their job: 3 (17 cpi).
void FonteMedia(cert::Execucao& e);

}  // namespace guia
