// The pack's bank modules: one table of codes and names, and per bank the operations its
// public collection manual defines (free field of the barcode, check digit of the nosso
// número, the texts of the printed slip, the collection files).
#include <array>
#include <cmath>
#include <utility>

#include "bankslip/cbCobranca.h"
#include "bankslip/modulos/Auxiliares.h"
#include "bankslip/modulos/Cnab.h"
#include "bankslip/modulos/ModulosBanco.h"

using modulos::Codigo;
using modulos::NossoNumero;
using modulos::Num;

namespace modulos {

std::string NossoNumeroBradesco(const TcbTitulo& t) {
  return NossoNumero(t, 11);
}

std::string NossoNumeroItau(const TcbTitulo& t) {
  return NossoNumero(t, 8);
}

}  // namespace modulos

namespace {

const TcbContaBancaria& Conta(const TcbTitulo& t) {
  return t.Cedente().ContaBancaria();
}

std::string Refuse(const TcbTitulo& t, const std::string& what) {
  throw forms::Exception("Banco " + CodigoBanco3(Conta(t).Banco().Codigo()) + ": " + what);
}

// The account and its check digit as one number (each part only digits, both given: without
// the digit the number would be another account's).
std::string ContaComDigito(const TcbTitulo& t, int width) {
  const std::string conta = modulos::DigitosCampo(Conta(t).NumeroConta, "conta");
  if (conta.empty()) throw forms::Exception("O campo conta está vazio");
  if (conta.find_first_not_of('0') == std::string::npos)
    throw forms::Exception("O campo conta (" + forms::Trim(Conta(t).NumeroConta) + ") não pode ser zero");
  return Num(conta + Num(Conta(t).DigitoConta, 1, "dígito da conta"), width, "conta com dígito");
}

// Remainder-based digit of the weights 9, 8, ... 2 from the right (then 9 again): the
// remainder itself, "X" for 10.
std::string Modulo11Pesos9a2(const std::string& digits) {
  int sum = 0, w = 9;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    sum += (*it - '0') * w;
    w = w == 2 ? 9 : w - 1;
  }
  int r = sum % 11;
  return r == 10 ? "X" : std::to_string(r);
}

// The two check digits of a 21-digit key (modulo 10, then modulo 11 with weights up to 7;
// a remainder of 1 raises the first digit and the second is computed again).
std::string DuploDigito(const std::string& key) {
  int d1 = std::stoi(DigitoModulo10(key));
  for (;;) {
    int r = std::stoi(DigitoModulo11(key + std::to_string(d1), 7, true));
    if (r == 1) {
      d1 = (d1 + 1) % 10;
      continue;
    }
    return std::to_string(d1) + std::to_string(r == 0 ? 0 : 11 - r);
  }
}

// ---- 001 Banco do Brasil: agreements of 4, 6 and 7 digits. --------------------------------

std::string BB_Convenio(const TcbTitulo& t) {
  const std::string conv = modulos::DigitosCampo(t.Cedente().CodigoConvenio, "convênio");
  if (!conv.empty() && conv.find_first_not_of('0') == std::string::npos)
    throw forms::Exception("O campo convênio (" + conv + ") não pode ser zero");
  return conv;
}

// The agreement's form of the bank's number (the account's NossoNumeroRegraPadrao): 0 the bank's
// standard composition, the number given being the sequence; 1 the agreement's own form (001:
// the 17-digit free number of a 6-digit agreement; 104: the number given composed whole). Never
// the typed length: "12345" and "0000012345" are one number.
int RegraNossoNumero(const TcbTitulo& t) {
  const int regra = Conta(t).NossoNumeroRegraPadrao;
  if (regra != 0 && regra != 1)
    Refuse(t, "a regra do nosso número " + std::to_string(regra) +
                  " (NossoNumeroRegraPadrao) não existe; use 0 (composição do banco) ou 1 (forma própria do "
                  "convênio)");
  return regra;
}

// The 17-digit free number (service 21): the form of a 6-digit agreement of portfolio 16 or 18
// whose account says so.
bool BB_Numero17(const TcbTitulo& t) {
  if (RegraNossoNumero(t) != 1) return false;
  const std::string cart = Codigo(t.Carteira, 2, "carteira");
  if (BB_Convenio(t).size() != 6 || (cart != "16" && cart != "18"))
    Refuse(t,
           "o nosso número livre de 17 dígitos (NossoNumeroRegraPadrao 1) é dos convênios de 6 dígitos nas "
           "carteiras 16 e 18");
  return true;
}

// The title's number as the bank's slip and barcode carry it: the agreement, then the sequence
// in the rest of 11 digits (agreements of 4 and 6 digits) or in 10 (agreements of 7, 17 in all);
// the 17-digit free number follows the 6-digit agreement whole.
std::string BB_Numero(const TcbTitulo& t) {
  const std::string conv = BB_Convenio(t);
  if (conv.size() == 4) return conv + NossoNumero(t, 7);
  if (conv.size() == 6) return conv + NossoNumero(t, BB_Numero17(t) ? 17 : 5);
  if (conv.size() == 7) return conv + NossoNumero(t, 10);
  return Refuse(t, "convênio de " + std::to_string(conv.size()) + " dígitos não é atendido");
}

std::string BB_Digito(const TcbTitulo& t) {
  // Numbers of 7-digit agreements and the 17-digit free number carry no check digit.
  if (BB_Convenio(t).size() == 7 || BB_Numero17(t)) return {};
  return Modulo11Pesos9a2(BB_Numero(t));
}

std::string BB_CampoLivre(const TcbTitulo& t) {
  const std::string conv = BB_Convenio(t);
  const std::string cart = Codigo(t.Carteira, 2, "carteira");
  // The 17-digit free number: agreement, number and service "21".
  if (BB_Numero17(t)) return BB_Numero(t) + "21";
  if (conv.size() == 7) return "000000" + BB_Numero(t) + cart;
  // Agency and account enter only the free fields of 4- and 6-digit agreements.
  return BB_Numero(t) + Codigo(Conta(t).CodigoAgencia, 4, "agência") +
         Codigo(Conta(t).NumeroConta, 8, "conta") + cart;
}

void BB_Formatar(const TcbTitulo& t, std::string& agCod, std::string& nn, std::string& cart, std::string&,
                 std::string&) {
  agCod = Codigo(Conta(t).CodigoAgencia, 4, "agência") + "-" + Conta(t).DigitoAgencia + " / " +
          Codigo(Conta(t).NumeroConta, 8, "conta") + "-" + Conta(t).DigitoConta;
  const std::string digito = BB_Digito(t);
  nn = BB_Numero(t) + (digito.empty() ? "" : "-" + digito);
  cart = Codigo(t.Carteira, 2, "carteira");
}

// Segment P's identification of the title (positions 38-57): the number as the slip carries it,
// with its check digit for agreements of 4 and 6 digits (12 characters) and without for
// agreements of 7 (17 digits), left-aligned with blanks after. The 17-digit free number of a
// 6-digit agreement has no place there.
std::string BB_Identificacao240(const TcbTitulo& t) {
  if (BB_Numero17(t))
    Refuse(t,
           "o nosso número livre de 17 dígitos do convênio de 6 dígitos não tem lugar no arquivo "
           "remessa CNAB240; use o nosso número de 5 dígitos");
  const std::string id = BB_Numero(t) + BB_Digito(t);
  return id + std::string(20 - id.size(), ' ');
}

bool BB_Remessa(TcbCobranca& cob, std::vector<std::string>& linhas) {
  if (cob.LayoutArquivo != laCNAB240) return cnab::RecusarRemessa240(cob, linhas);
  return cnab::GerarRemessa240(cob, linhas, BB_Identificacao240);
}

// ---- 004 Banco do Nordeste. ---------------------------------------------------------------

std::string BNB_Digito(const TcbTitulo& t) {
  return DigitoModulo11(NossoNumero(t, 7), 8);
}

std::string BNB_CampoLivre(const TcbTitulo& t) {
  return Codigo(Conta(t).CodigoAgencia, 4, "agência") + Codigo(Conta(t).NumeroConta, 7, "conta") +
         Num(Conta(t).DigitoConta, 1, "dígito da conta") + NossoNumero(t, 7) + BNB_Digito(t) +
         Codigo(t.Carteira, 2, "carteira") + "000";
}

// ---- 021 Banestes: the ASBACE key. ---------------------------------------------------------

std::string Banestes_Digito(const TcbTitulo& t) {
  return DigitoModulo11(NossoNumero(t, 8), 9);
}

std::string Banestes_CampoLivre(const TcbTitulo& t) {
  // Number, account, the portfolio's type of collection digit (2 when not given), bank code,
  // then the two check digits of the 21 digits.
  const std::string tipo = modulos::CampoVazio(t.Carteira) ? "2" : Codigo(t.Carteira, 1, "carteira");
  const std::string key = NossoNumero(t, 8) + ContaComDigito(t, 11) + tipo + "021";
  return key + DuploDigito(key);
}

// ---- 033 Santander. ------------------------------------------------------------------------

std::string Santander_Digito(const TcbTitulo& t) {
  return DigitoModulo11(NossoNumero(t, 12), 9);
}

std::string Santander_CampoLivre(const TcbTitulo& t) {
  const std::string cart = modulos::CampoVazio(t.Carteira) ? "101" : Codigo(t.Carteira, 3, "carteira");
  return "9" + Codigo(t.Cedente().CodigoCedente, 7, "código do cedente") + NossoNumero(t, 12) +
         Santander_Digito(t) + "0" + cart;
}

// ---- 104 Caixa: 17-digit number (registration kind, issuer "4", 15 digits). ----------------

// The 17-digit number: the kind of collection ("1" registered, "2" without registration, from
// the title's CobrancaRegistrada), the issuer "4" (the beneficiary) and the 15-digit sequence
// given. With the agreement's own form (NossoNumeroRegraPadrao 1) the number is given composed
// and its kind and issuer must be those.
std::string Caixa_Nosso17(const TcbTitulo& t) {
  const std::string tipo = t.CobrancaRegistrada == 1 ? "1" : "2";
  if (RegraNossoNumero(t) == 0) return tipo + "4" + NossoNumero(t, 15);
  const std::string nn = NossoNumero(t, 17);
  if (nn.substr(0, 1) != tipo || nn.substr(1, 1) != "4")
    Refuse(t, "o nosso número composto " + nn + " é de " +
                  (nn[0] == '1'   ? std::string("cobrança registrada")
                   : nn[0] == '2' ? std::string("cobrança sem registro")
                                  : "modalidade " + nn.substr(0, 1)) +
                  " emitido por " +
                  (nn[1] == '4' ? std::string("beneficiário") : "emissor " + nn.substr(1, 1)) +
                  ", e o título é de " + (tipo == "1" ? "cobrança registrada" : "cobrança sem registro") +
                  " emitido pelo beneficiário (" + tipo + "4)");
  return nn;
}

std::string Caixa_Digito(const TcbTitulo& t) {
  return DigitoModulo11(Caixa_Nosso17(t), 9);
}

std::string Caixa_CampoLivre(const TcbTitulo& t) {
  const std::string cod = Codigo(t.Cedente().CodigoCedente, 6, "código do cedente");
  const std::string nn = Caixa_Nosso17(t);
  const std::string field = cod + DigitoModulo11(cod, 9) + nn.substr(2, 3) + nn.substr(0, 1) +
                            nn.substr(5, 3) + nn.substr(1, 1) + nn.substr(8, 9);
  return field + DigitoModulo11(field, 9);
}

void Caixa_Formatar(const TcbTitulo& t, std::string& agCod, std::string& nn, std::string& cart, std::string&,
                    std::string&) {
  const std::string cod = Codigo(t.Cedente().CodigoCedente, 6, "código do cedente");
  agCod = Codigo(Conta(t).CodigoAgencia, 4, "agência") + " / " + cod + "-" + DigitoModulo11(cod, 9);
  nn = Caixa_Nosso17(t) + "-" + Caixa_Digito(t);
  cart = t.CobrancaRegistrada == 1 ? "RG" : "SR";
}

// ---- 237 Bradesco. -------------------------------------------------------------------------

std::string Bradesco_Digito(const TcbTitulo& t) {
  const int r =
      std::stoi(DigitoModulo11(Codigo(t.Carteira, 2, "carteira") + modulos::NossoNumeroBradesco(t), 7, true));
  if (r == 0) return "0";
  if (r == 1) return "P";
  return std::to_string(11 - r);
}

std::string Bradesco_CampoLivre(const TcbTitulo& t) {
  return Codigo(Conta(t).CodigoAgencia, 4, "agência") + Codigo(t.Carteira, 2, "carteira") +
         modulos::NossoNumeroBradesco(t) + Codigo(Conta(t).NumeroConta, 7, "conta") + "0";
}

void Bradesco_Formatar(const TcbTitulo& t, std::string& agCod, std::string& nn, std::string& cart,
                       std::string&, std::string&) {
  agCod = Codigo(Conta(t).CodigoAgencia, 4, "agência") + "-" + Conta(t).DigitoAgencia + " / " +
          Codigo(Conta(t).NumeroConta, 7, "conta") + "-" + Conta(t).DigitoConta;
  nn = Codigo(t.Carteira, 2, "carteira") + "/" + modulos::NossoNumeroBradesco(t) + "-" + Bradesco_Digito(t);
  cart = Codigo(t.Carteira, 2, "carteira");
}

// ---- 341 Itaú. -----------------------------------------------------------------------------

bool Itau_CarteiraSemAgencia(const std::string& cart) {
  return cart == "126" || cart == "131" || cart == "146" || cart == "150" || cart == "168";
}

std::string Itau_Digito(const TcbTitulo& t) {
  const std::string cart = Codigo(t.Carteira, 3, "carteira");
  const std::string nn = modulos::NossoNumeroItau(t);
  if (Itau_CarteiraSemAgencia(cart)) return DigitoModulo10(cart + nn);
  return DigitoModulo10(Codigo(Conta(t).CodigoAgencia, 4, "agência") +
                        Codigo(Conta(t).NumeroConta, 5, "conta") + cart + nn);
}

// Portfolios whose free field carries the document number and the client code in place of the
// agency and account.
bool Itau_CarteiraEspecial(const std::string& cart) {
  return cart == "107" || cart == "122" || cart == "142" || cart == "143" || cart == "196" || cart == "198";
}

std::string Itau_CampoLivre(const TcbTitulo& t) {
  const std::string cart = Codigo(t.Carteira, 3, "carteira");
  if (Itau_CarteiraEspecial(cart)) {
    // Portfolio, number, document number (7), client code (5), the modulo-10 digit of those
    // 23 digits, "0".
    const std::string field = cart + modulos::NossoNumeroItau(t) +
                              Num(t.NumeroDocumento, 7, "número do documento") +
                              Codigo(t.Cedente().CodigoCedente, 5, "código do cedente");
    return field + DigitoModulo10(field) + "0";
  }
  const std::string ag = Codigo(Conta(t).CodigoAgencia, 4, "agência"),
                    cc = Codigo(Conta(t).NumeroConta, 5, "conta");
  return cart + modulos::NossoNumeroItau(t) + Itau_Digito(t) + ag + cc + DigitoModulo10(ag + cc) + "000";
}

void Itau_Formatar(const TcbTitulo& t, std::string& agCod, std::string& nn, std::string& cart, std::string&,
                   std::string&) {
  const std::string ag = Codigo(Conta(t).CodigoAgencia, 4, "agência"),
                    cc = Codigo(Conta(t).NumeroConta, 5, "conta");
  agCod = ag + " / " + cc + "-" + DigitoModulo10(ag + cc);
  nn = Codigo(t.Carteira, 3, "carteira") + "/" + modulos::NossoNumeroItau(t) + "-" + Itau_Digito(t);
  cart = Codigo(t.Carteira, 3, "carteira");
}

// ---- 399 HSBC: unregistered collection (CNR). ---------------------------------------------

// The remainder rule of both digits of the bank's number: weights 2 to 9 from the right,
// remainder 0 or 1 gives 0, else 11 minus the remainder.
std::string Hsbc_Modulo11(const std::string& digits) {
  return DigitoModulo11(digits, 9, false);
}

void Hsbc_SoSemRegistro(const TcbTitulo& t) {
  if (t.CobrancaRegistrada != 0)
    Refuse(t, "a cobrança registrada não está disponível; use a cobrança não registrada (CNR)");
}

// The due date as "dddA": the day of the year in three digits and the year's last digit;
// "0000" without due date.
std::string Hsbc_DataJuliana(forms::TDateTime d) {
  if (d == 0) return "0000";
  int y = 0, m = 0, day = 0;
  forms::DecodeDate(d, y, m, day);
  const int dia = static_cast<int>(std::floor(d) - forms::EncodeDate(y, 1, 1)) + 1;
  return Num(dia, 3, "dia juliano") + std::to_string(y % 10);
}

// The digits after the 13-digit number: its digit, the kind of identifier (4 with the due
// date, 5 without) and the digit of the sum of number-digit-kind, beneficiary code and due date
// (DDMMAA; left out with kind 5).
std::string Hsbc_Digito(const TcbTitulo& t) {
  Hsbc_SoSemRegistro(t);
  const std::string numero = NossoNumero(t, 13);
  const std::string dv1 = Hsbc_Modulo11(numero);
  const std::string tipo = t.DataVencimento != 0 ? "4" : "5";
  int64_t soma =
      std::stoll(numero + dv1 + tipo) + std::stoll(Codigo(t.Cedente().CodigoCedente, 7, "código do cedente"));
  if (tipo == "4") soma += std::stoll(forms::FormatDateTime("ddmmyy", t.DataVencimento));
  return dv1 + tipo + Hsbc_Modulo11(std::to_string(soma));
}

std::string Hsbc_CampoLivre(const TcbTitulo& t) {
  Hsbc_SoSemRegistro(t);
  // Beneficiary code, the 13-digit number, the Julian due date, product "2" (CNR).
  return Codigo(t.Cedente().CodigoCedente, 7, "código do cedente") + NossoNumero(t, 13) +
         Hsbc_DataJuliana(t.DataVencimento) + "2";
}

// ---- 356 and 275 Real: agency, account, the "digitão", 13-digit number. --------------------

std::string Real_Digito(const TcbTitulo& t) {
  return DigitoModulo10(NossoNumero(t, 13) + Codigo(Conta(t).CodigoAgencia, 4, "agência") +
                        Codigo(Conta(t).NumeroConta, 7, "conta"));
}

std::string Real_CampoLivre(const TcbTitulo& t) {
  return Codigo(Conta(t).CodigoAgencia, 4, "agência") + Codigo(Conta(t).NumeroConta, 7, "conta") +
         Real_Digito(t) + NossoNumero(t, 13);
}

// ---- 422 Safra. ----------------------------------------------------------------------------

std::string Safra_Digito(const TcbTitulo& t) {
  return DigitoModulo11Alternativo(NossoNumero(t, 8), 9);
}

std::string Safra_CampoLivre(const TcbTitulo& t) {
  return "7" + Codigo(Conta(t).CodigoAgencia, 5, "agência") + ContaComDigito(t, 9) + NossoNumero(t, 8) +
         Safra_Digito(t) + "2";
}

// ---- 748 Sicredi: number yy + byte + 5 digits + digit; agency, post and beneficiary. --------

std::string Sicredi_Digito(const TcbTitulo& t) {
  return DigitoModulo11(Codigo(Conta(t).CodigoAgencia, 4, "agência") +
                            Num(Conta(t).PostoAgencia, 2, "posto da agência") +
                            Codigo(t.Cedente().CodigoCedente, 5, "código do cedente") + NossoNumero(t, 8),
                        9);
}

std::string Sicredi_CampoLivre(const TcbTitulo& t) {
  const std::string field = std::string(t.CobrancaRegistrada == 1 ? "1" : "3") + "1" + NossoNumero(t, 8) +
                            Sicredi_Digito(t) + Codigo(Conta(t).CodigoAgencia, 4, "agência") +
                            Num(Conta(t).PostoAgencia, 2, "posto da agência") +
                            Codigo(t.Cedente().CodigoCedente, 5, "código do cedente") +
                            (t.ValorDocumento > Currency() ? "1" : "0") + "0";
  return field + DigitoModulo11(field, 9);
}

// ---- 756 Sicoob: weights 3, 1, 9, 7 over agency, client and number. ------------------------

std::string Sicoob_Digito(const TcbTitulo& t) {
  static const int kWeights[4] = {3, 1, 9, 7};
  const std::string s = Codigo(Conta(t).CodigoAgencia, 4, "agência") +
                        Codigo(t.Cedente().CodigoCedente, 10, "código do cedente") + NossoNumero(t, 7);
  int sum = 0;
  for (size_t i = 0; i < s.size(); ++i) sum += (s[i] - '0') * kWeights[i % 4];
  int r = sum % 11;
  return std::to_string(r <= 1 ? 0 : 11 - r);
}

std::string Sicoob_CampoLivre(const TcbTitulo& t) {
  const std::string cart = modulos::CampoVazio(t.Carteira) ? "1" : Codigo(t.Carteira, 1, "carteira");
  const std::string modalidade =
      modulos::CampoVazio(Conta(t).TipoContrato) ? "01" : Num(Conta(t).TipoContrato, 2, "modalidade");
  const std::string parcela = modulos::CampoVazio(t.Parcela) ? "001" : Num(t.Parcela, 3, "parcela");
  return cart + Codigo(Conta(t).CodigoAgencia, 4, "agência") + modalidade +
         Codigo(t.Cedente().CodigoCedente, 7, "código do cedente") + NossoNumero(t, 7) + Sicoob_Digito(t) +
         parcela;
}

// ---------------------------------------------------------------------------------------------
// The table.

struct Banco {
  const char* codigo;
  const char* nome;
  std::string (*campoLivre)(const TcbTitulo&);
  std::string (*digito)(const TcbTitulo&);
  void (*formatar)(const TcbTitulo&, std::string&, std::string&, std::string&, std::string&, std::string&);
  bool cnab240;  // its return files follow the FEBRABAN CNAB 240 collection layout
};

const Banco kBancos[] = {
    {"001", "Banco do Brasil S.A.", BB_CampoLivre, BB_Digito, BB_Formatar, true},
    {"004", "Banco do Nordeste do Brasil S.A.", BNB_CampoLivre, BNB_Digito, nullptr, false},
    {"021", "Banestes S.A. Banco do Estado do Espírito Santo", Banestes_CampoLivre, Banestes_Digito, nullptr,
     false},
    {"033", "Banco Santander (Brasil) S.A.", Santander_CampoLivre, Santander_Digito, nullptr, true},
    {"094", "Banco Finaxis S.A.", nullptr, nullptr, nullptr, false},
    {"104", "Caixa Econômica Federal", Caixa_CampoLivre, Caixa_Digito, Caixa_Formatar, true},
    {"133", "Cresol Confederação", nullptr, nullptr, nullptr, false},
    {"208", "Banco BTG Pactual S.A.", nullptr, nullptr, nullptr, false},
    {"212", "Banco Original S.A.", nullptr, nullptr, nullptr, false},
    {"224", "Banco Fibra S.A.", nullptr, nullptr, nullptr, false},
    {"237", "Banco Bradesco S.A.", Bradesco_CampoLivre, Bradesco_Digito, Bradesco_Formatar, true},
    {"246", "Banco ABC Brasil S.A.", nullptr, nullptr, nullptr, false},
    {"274", "Money Plus Sociedade de Crédito ao Microempreendedor", nullptr, nullptr, nullptr, false},
    {"275", "Banco ABN Amro Real S.A.", Real_CampoLivre, Real_Digito, nullptr, false},
    {"329", "QI Sociedade de Crédito Direto S.A.", nullptr, nullptr, nullptr, false},
    {"336", "Banco C6 S.A.", nullptr, nullptr, nullptr, false},
    {"341", "Itaú Unibanco S.A.", Itau_CampoLivre, Itau_Digito, Itau_Formatar, true},
    {"347", "Banco Sudameris Brasil S.A.", nullptr, nullptr, nullptr, false},
    {"356", "Banco Real S.A.", Real_CampoLivre, Real_Digito, nullptr, false},
    {"399", "HSBC Bank Brasil S.A.", Hsbc_CampoLivre, Hsbc_Digito, nullptr, false},
    {"409", "Unibanco - União de Bancos Brasileiros S.A.", nullptr, nullptr, nullptr, false},
    {"422", "Banco Safra S.A.", Safra_CampoLivre, Safra_Digito, nullptr, false},
    {"453", "Banco Rural S.A.", nullptr, nullptr, nullptr, false},
    {"457", "UY3 Sociedade de Crédito Direto S.A.", nullptr, nullptr, nullptr, false},
    {"479", "Banco ItauBank S.A.", nullptr, nullptr, nullptr, false},
    {"594", "Banco 594", nullptr, nullptr, nullptr, false},
    {"604", "Banco Industrial do Brasil S.A.", nullptr, nullptr, nullptr, false},
    {"637", "Banco Sofisa S.A.", nullptr, nullptr, nullptr, false},
    {"643", "Banco Pine S.A.", nullptr, nullptr, nullptr, false},
    {"653", "Banco Voiter S.A.", nullptr, nullptr, nullptr, false},
    {"707", "Banco Daycoval S.A.", nullptr, nullptr, nullptr, false},
    {"745", "Banco Citibank S.A.", nullptr, nullptr, nullptr, false},
    {"748", "Banco Cooperativo Sicredi S.A.", Sicredi_CampoLivre, Sicredi_Digito, nullptr, true},
    {"756", "Banco Cooperativo do Brasil S.A. - Sicoob", Sicoob_CampoLivre, Sicoob_Digito, nullptr, true},
};

// Names have to be plain functions without state: one per table row, chosen by index.
template <size_t I>
std::string NomeBanco() {
  return kBancos[I].nome;
}

template <size_t... I>
constexpr auto NameFunctions(std::index_sequence<I...>) {
  return std::array<std::string (*)(), sizeof...(I)>{&NomeBanco<I>...};
}

constexpr size_t kCount = sizeof(kBancos) / sizeof(kBancos[0]);

}  // namespace

std::vector<std::pair<std::string, TcbFabricaModulo>> ModulosDoPacote() {
  static const auto kNames = NameFunctions(std::make_index_sequence<kCount>());
  std::vector<std::pair<std::string, TcbFabricaModulo>> out;
  for (size_t i = 0; i < kCount; ++i) {
    const Banco& b = kBancos[i];
    auto nome = kNames[i];
    const std::string code = b.codigo;
    out.emplace_back("TcbBanco" + code, [&b, nome, code]() {
      auto m = std::make_unique<TcbModuloBanco>();
      m->GetNomeBanco = nome;
      m->GetCampoLivreCodigoBarra = b.campoLivre;
      m->CalcularDigitoNossoNumero = b.digito;
      m->FormatarBoleto = b.formatar;
      // Return files of these banks are read in the FEBRABAN layout. Their CNAB 240 remittance
      // is written only where the bank's identification of the title in segment P is known
      // (001); elsewhere it is refused rather than register a number the slip does not carry.
      if (b.cnab240) {
        m->GerarRemessa = cnab::RecusarRemessa240;
        m->LerRetorno = cnab::LerRetorno240;
      }
      if (code == "001") {
        m->GerarRemessa = BB_Remessa;
      } else if (code == "237") {
        m->GerarRemessa = cnab::GerarRemessaBradesco;
        m->LerRetorno = cnab::LerRetornoBradescoOu240;
      } else if (code == "341") {
        m->GerarRemessa = cnab::GerarRemessaItau;
        m->LerRetorno = cnab::LerRetornoItauOu240;
      }
      return m;
    });
  }
  return out;
}
