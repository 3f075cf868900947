#pragma once
// Rules the client plants' certificates share beyond the common steps: the consignee and
// destination with "DIVERSOS", the observation cut into a limited number of slices, and the
// "CONTINUA..." line of a page that holds no item row.
#include <string>
#include <vector>

#include "printing/common/PassosCertificado.h"

namespace cert {

// edit_consignatario when not empty (blanks count); else "DIVERSOS" when the window's
// ImprimeDiversos is set; else the document consignee.
std::string ConsignatarioOuDiversos(const Execucao& e);
// edit_destino when not empty; else "DIVERSOS" when ImprimeDiversos is set; else DESTINO.
std::string DestinoOuDiversos(TF_CertificadoInspecao** janela);
// "DIVERSOS" when ImprimeDiversos is set, else the text.
std::string Diversos(TF_CertificadoInspecao** janela, const std::string& texto);

// The document's texts on the report query's current (first) row: consignee, sender and shipper
// by the trimmed test, uncut; the issue date (edit_data_emissao, else today); the destination.
void EscolheTextosDocumento(Execucao& e);

// The slices of an observation, at most `maximo` of `largura` characters each: every character up
// to the last one that is not blank is placed (the text's leading blanks count in the slices),
// so a text of one character or a last slice of one character is kept; what lies beyond
// maximo * largura characters does not fit the form and is dropped. Each slice is returned as
// cut, untrimmed; an empty or blank text gives none.
std::vector<std::string> FatiasObservacao(const std::string& texto, int largura, int maximo);
// The whole text of Memo1, lines joined by line breaks.
std::string TextoMemo1(TF_CertificadoInspecao** janela);
// A slice as placed: trimmed and with its line breaks turned into blanks.
std::string LimpaFatia(TF_CertificadoInspecao** janela, const std::string& fatia);

// An invoice number (NOTAS): compared as a number when it reads as one, else as its text, so that
// an invoice number that is not a number still groups its rows.
struct Nota {
  bool numero = false;
  double valor = 0;
  std::string texto;

  static Nota De(const std::string& notas);
  bool operator!=(const Nota& o) const;
  // As printed: the number written as a number, else the text.
  std::string Texto() const;
};

// The line of "CONTINUA..." at a page break: the line of the last item row, or, on a page that
// holds no item row (the last item line is still 0), the line just below its item area, where
// the mark covers none of the observation lines that fill the area.
int LinhaContinua(int ultimaLinhaItem, int linhaAposArea);

}  // namespace cert
