#pragma once
// Helpers the bank modules share: fixed-width fields for free fields and collection-file
// lines, and reading such fields back.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "bankslip/Currency.h"
#include "forms/core/Exception.h"
#include "forms/core/SysUtils.h"

class TcbTitulo;
class TcbPessoa;
class TcbCobranca;

namespace modulos {

// The digits of the text, in order.
std::string Digitos(const std::string& s);
// Whether a field holds nothing but blanks.
bool CampoVazio(const std::string& s);
// The value of a numeric bank field: its digits, the blanks around them left out. Any other
// character is refused with a message naming the field (campo): dropped, "1234567A" and
// "A1234567" would be one number, and "0057-1" (an agency typed with its digit) another agency.
std::string DigitosCampo(const std::string& s, const char* campo);
// A numeric field right-aligned in width places, "0" filling. An empty field, a character other
// than a digit, or digits (leading zeros aside) that do not fit are refused with a message
// naming the field, never cut.
std::string Num(const std::string& s, int width, const char* campo);
// A count or sequence number: a negative one is refused naming the field.
std::string Num(int64_t v, int width, const char* campo);
// A code that names an account, agency, agreement, portfolio or beneficiary at the bank: as Num,
// and one of zeros only is refused (it names no account, and the barcode would carry another
// account's digits or none).
std::string Codigo(const std::string& s, int width, const char* campo);
// The collection's file sequence number (NumeroArquivo) in width digits; 0 or less is refused.
std::string NumeroArquivo(const TcbCobranca& cob, int width);
// The same for a field a record may leave out: empty gives zeros.
std::string NumOpcional(const std::string& s, int width, const char* campo);
// A number read from a return file: its digits right-aligned in width places (the file's
// structure is checked apart); digits that do not fit are refused.
std::string NumLido(const std::string& s, int width, const char* campo);
// The title's nosso número in width digits: empty, all zeros or not only digits is refused.
std::string NossoNumero(const TcbTitulo& t, int width);
// The bank's number of the title as the barcode carries it, for the banks whose files this
// pack writes: one routine composes the free field, the printed slip and the remittance record.
std::string NossoNumeroBradesco(const TcbTitulo& t);  // 11 digits
std::string NossoNumeroItau(const TcbTitulo& t);      // 8 digits
// Whether the title leaves its number to the bank: the bank emits the slip and no number (or
// only zeros) is given. Its records then carry zeros.
bool NumeroDadoPeloBanco(const TcbTitulo& t);
// An identifier (seu número, document number, agreement code, check digits), left-aligned in
// width places, blank filling, as typed: one the file cannot carry as it stands (a lower-case or
// accented letter, a "?", a character beyond ASCII) or one that does not fit is refused naming the
// field, never folded or cut: "abc1" and "ABC1", or "NF?1" and "NF 1", would be one title in the
// bank's return. The blanks around it are left out.
std::string Ident(const std::string& s, int width, const char* campo);
// A person's name as a file carries it (Alfa). A required one (obrigatorio) that is empty, and any
// given name of which the file's characters keep nothing (a name in another script), is refused
// naming the field: the record would name no one.
void ConferirNome(const std::string& s, const char* campo, bool obrigatorio);
// A CPF or CNPJ right-aligned in width digits: written the usual way ("123.456.789-09",
// "11.222.333/0001-81") its separators ".", "-", "/" and blanks are left out; any other
// character is refused naming the field. Required unless opcional.
std::string Documento(const std::string& s, int width, const char* campo, bool opcional = false);
// The person's document by its kind: a CPF of 11 digits or a CNPJ of 14 whose check digits hold
// (refused naming the field otherwise); another kind's number as it is, and it may be missing.
std::string DocumentoPessoa(const TcbPessoa& p, int width, const char* campo);
// A postal code: its digits, which must be exactly eight.
std::string Cep(const std::string& s, const char* campo);
// The text cleaned by AjustarTexto, left-aligned in width places, blank filling.
std::string Alfa(const std::string& s, int width);
// Money in cents, right-aligned in width places ("0" filling). A negative amount, one with a
// fraction of a cent or one that does not fit is refused naming the field, never written as
// zeros, rounded or cut.
std::string Valor(Currency v, int width, const char* campo);
// Dates as DDMMAAAA and DDMMAA; zeros for no date. A two-digit year is read as 2000 to 2099: a
// date of another century is refused naming the field (campo), not written as one of those.
std::string Data8(forms::TDateTime d);
std::string Data6(forms::TDateTime d, const char* campo);

// The characters pos..pos+len-1 (from 1) of a line given in Windows-1252, as UTF-8.
std::string Campo(const std::string& linha1252, int pos, int len);
std::string CampoLimpo(const std::string& linha1252, int pos, int len);  // trimmed
Currency CampoValor(const std::string& linha1252, int pos, int len);     // cents
int64_t CampoNumero(const std::string& linha1252, int pos, int len);     // digits only
// A date of a return file's record (index from 0) at pos, DDMMAAAA or DDMMAA (a two-digit year of
// 00 to 69 is 2000 on, 70 to 99 the 1900s): 0 when all zeros or blanks. A text that is no date
// ("31042025", "00002025"), and for a date of the bank's own (evento: the file's, an occurrence's,
// a credit's) one before 07/10/1997, when bank-slip collection with the due-date factor began,
// refuses the file naming the line, the positions and the field (campo).
forms::TDateTime DataLida8(const std::string& linha1252, size_t indice, int pos, const char* campo,
                           bool evento = false);
forms::TDateTime DataLida6(const std::string& linha1252, size_t indice, int pos, const char* campo,
                           bool evento = false);

// The days from the title's due date to the date (protest, write-off) in width digits; a date
// not after the due date is refused.
std::string DiasAposVencimento(const TcbTitulo& t, forms::TDateTime data, int width, const char* campo);

// A remittance command the layout has no code for: fails naming the title (index from 0), the
// command and the layout.
[[noreturn]] void RecusarComando(const TcbTitulo& t, int indice, const std::string& layout);

// Checks a title of a remittance (index from 0) before its records are written: a nosso número
// is due unless the bank numbers the title, and the title's whole barcode must be made (its
// value, due date and free field, the number given included), so that the file registers only
// what a slip can carry. Fails with "Título N: " and the reason.
void ConferirTituloRemessa(const TcbTitulo& t, int indice);
// ConferirTituloRemessa of every title of the collection, and no two titles under one number
// in the bank's eyes: by default the portfolio and the nosso número (1234 and 0001234 are one
// number); numeroNoArquivo, when given, is the title's identification as the file carries it
// (bank 001: agreement and sequence, whatever the portfolio).
void ConferirTitulosRemessa(const TcbCobranca& cob,
                            std::string (*numeroNoArquivo)(const TcbTitulo&) = nullptr);
// A protest or write-off date of a title (what the file's instructions count from its due date):
// refused, naming the instruction, when the title has no due date.
bool TemInstrucao(const TcbTitulo& t, forms::TDateTime data, const char* instrucao);

// Runs what writes a title's records (index from 0): a failure names the title ("Título N: ")
// unless it already does.
template <class F>
auto DoTitulo(int indice, F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const forms::Exception& e) {
    if (e.Message().rfind("Título ", 0) == 0) throw;
    throw forms::Exception("Título " + std::to_string(indice + 1) + ": " + e.Message());
  }
}

// The refusals of a return file read record by record, given in the order a check of the whole
// file before any title would give them: a record of a wrong length or bank at once (the
// caller throws it); then the first fault of the file's structure, found as its records come
// and given at the file's end; then the first fault of a title read (a settled title without
// its value, a CPF of another length). After a fault of the structure no title is read, and
// after a title's fault no other title is.
class RecusasRetorno {
 public:
  // A check of the structure: its refusal is kept, and the structure is not checked further.
  template <class F>
  void Estrutura(F&& f) {
    if (estrutura_.empty()) Guardar(f, estrutura_);
  }
  // The reading of a title from a record whose structure holds so far.
  template <class F>
  void Leitura(F&& f) {
    if (Lendo()) Guardar(f, leitura_);
  }
  bool Lendo() const { return estrutura_.empty() && leitura_.empty(); }
  bool EstruturaBoa() const { return estrutura_.empty(); }
  // At the end of the file: the refusal kept, the structure's first.
  void Fim() const;

 private:
  template <class F>
  static void Guardar(F& f, std::string& onde) {
    try {
      f();
    } catch (const forms::Exception& e) {
      onde = e.Message();
    }
  }
  std::string estrutura_, leitura_;
};

// Whether the characters pos..pos+len-1 are all digits / all blanks.
bool SoDigitos(const std::string& line, int pos, int len);
bool EmBranco(const std::string& line, int pos, int len);
// Fails with the number (from 1) of the line that does not hold, and why.
[[noreturn]] void RecusarRetorno(size_t indice, const std::string& motivo);
// Refuses the line unless each (pos, len) field is digits (counts, sequence numbers), or digits
// or all blanks (values and dates a record may leave empty): a field partly blank or with
// another character is corrupt.
void ExigirDigitos(const std::string& line, size_t indice, std::initializer_list<std::pair<int, int>> campos);
void ExigirNumeros(const std::string& line, size_t indice, std::initializer_list<std::pair<int, int>> campos);
// A title of a return file whose occurrence settles it (liquidado in any form) must carry its
// nosso número, the value paid, the occurrence's date and the credit date: refused, naming the line
// (index from 0) and what is missing, when one is blank or zero; and a value paid beyond the
// title's value with the interest, other additions and IOF the record gives is refused as well.
void ConferirLiquidacao(const TcbTitulo& t, size_t indice);

// A rejection reason field as sent, empty when it holds only zeros or blanks (no reason).
std::string MotivoRejeicao(const std::string& line, int pos, int len);

// Registration type of a person in the files: "1" CPF, "2" CNPJ, "9" other.
std::string TipoInscricao1(const TcbPessoa& p);
// The FEBRABAN code of the title's kind of document (two digits).
std::string CodigoEspecie(const TcbTitulo& t);

// A line of exactly width characters (Windows-1252) put together from fields; fails with a
// message when the fields do not add up to it, so that no line of a wrong length is written.
std::string Linha(const std::string& joined, int width, const char* registro);

}  // namespace modulos
