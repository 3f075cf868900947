// The CNAB 400 collection layouts of banks 237 and 341 (their public remittance and return
// manuals): header, one detail record of type 1 per title, trailer.
#include "bankslip/cbCobranca.h"
#include "bankslip/modulos/Auxiliares.h"
#include "bankslip/modulos/Cnab.h"
#include "bankslip/modulos/ModulosBanco.h"
#include "forms/core/Encoding.h"

using namespace modulos;

namespace {

// The cast to size_t needs n to be zero or more. A negative count would become a huge length and
// the string constructor would throw. The same holds for Zeros.
std::string Sp(int n) {
  return std::string(static_cast<size_t>(n), ' ');
}
std::string Zeros(int n) {
  return std::string(static_cast<size_t>(n), '0');
}

// The occurrence code of a remittance command in each bank's CNAB 400 manual; empty for one the
// layout has no code for. A change of the payer's name or address is the banks' "31 alteração
// de outros dados"; the control number (uso da empresa) is 07 at both. Cancelling a protest
// instruction keeps the title in collection: Itaú's "18 sustar o protesto"; Bradesco's 18
// would also write the title off, and its code that keeps it is not confirmed, so the command
// is refused there.
std::string Ocorrencia400(TTipoOcorrencia t, bool itau) {
  // The cases name remittance commands, so a title whose TipoOcorrencia still holds a return type
  // falls to the default and gets the empty string, which the overload below turns into a refusal.
  switch (t) {
    case toRemessaRegistrar:
      return "01";
    case toRemessaBaixar:
      return "02";
    case toRemessaConcederAbatimento:
      return "04";
    case toRemessaCancelarAbatimento:
      return "05";
    case toRemessaAlterarVencimento:
      return "06";
    case toRemessaAlterarNumeroControle:
      return "07";
    case toRemessaProtestar:
      return "09";
    case toRemessaCancelarInstrucaoProtesto:
      return itau ? "18" : std::string();
    case toRemessaDispensarJuros:
      return itau ? "47" : std::string();
    case toRemessaAlterarNomeEnderecoSacado:
    case toRemessaOutrasOcorrencias:
      return "31";
    default:
      return {};
  }
}

// Chosen over the function above by its first argument. It takes the command from the title itself
// and hands an empty code to RecusarComando with the title's index. Detail builders should call
// this one, since an empty code would make the record two positions short.
std::string Ocorrencia400(const TcbTitulo& t, int indice, bool itau) {
  std::string code = Ocorrencia400(t.TipoOcorrencia, itau);
  if (code.empty()) RecusarComando(t, indice, "CNAB400");
  return code;
}

// One row of a bank's return table. The code is kept as two characters of text, because the record
// gives it that way and the leading zero counts in the comparison.
struct Code {
  const char* code;
  TTipoOcorrencia tipo;
};

// Scans from the first row and stops at the first exact match, so a code may stand in the table
// once and row order has no other effect. With the Bradesco table "06" gives toRetornoLiquidado,
// while "99" has no row and gives toRetornoOutrasOcorrencias. The reader keeps the raw code in
// OcorrenciaOriginal, so an unlisted code can still be told apart.
TTipoOcorrencia Lookup(const Code* table, size_t n, const std::string& code) {
  for (size_t i = 0; i < n; ++i)
    if (code == table[i].code) return table[i].tipo;
  return toRetornoOutrasOcorrencias;
}

// The tables of the two banks can't be merged: the same code may mean different things. "15" is a
// settlement at the notary here and a refused command in kItau, and "30" is a refused command here
// and a fee debit there.
const Code kBradesco[] = {
    {"02", toRetornoRegistroConfirmado},
    {"03", toRetornoRegistroRecusado},
    {"06", toRetornoLiquidado},
    {"09", toRetornoBaixado},
    {"10", toRetornoBaixado},
    {"11", toRetornoTituloEmSer},
    {"12", toRetornoAbatimentoConcedido},
    {"13", toRetornoAbatimentoCancelado},
    {"14", toRetornoVencimentoAlterado},
    {"15", toRetornoLiquidadoEmCartorio},
    {"17", toRetornoLiquidadoSemRegistro},
    {"18", toRetornoAcertoDepositaria},
    {"19", toRetornoRecebimentoInstrucaoProtestar},
    {"20", toRetornoRecebimentoInstrucaoSustarProtesto},
    {"23", toRetornoEncaminhadoACartorio},
    {"24", toRetornoRegistroRecusado},
    {"27", toRetornoComandoRecusado},
    {"28", toRetornoDebitoTarifas},
    {"30", toRetornoComandoRecusado},
    {"32", toRetornoComandoRecusado},
    {"33", toRetornoDadosAlterados},
    {"34", toRetornoRetiradoDeCartorio},
};

// Several codes may share one type, as 15, 16 and 17 do for a refused command. The way back from
// type to code is therefore ambiguous, and OcorrenciaOriginal is what identifies the bank's exact
// answer.
const Code kItau[] = {
    {"02", toRetornoRegistroConfirmado},
    {"03", toRetornoRegistroRecusado},
    {"04", toRetornoAlteracaoDadosNovaEntrada},
    {"05", toRetornoAlteracaoDadosBaixa},
    {"06", toRetornoLiquidado},
    {"08", toRetornoLiquidadoEmCartorio},
    {"09", toRetornoBaixado},
    {"10", toRetornoBaixado},
    {"11", toRetornoTituloEmSer},
    {"12", toRetornoAbatimentoConcedido},
    {"13", toRetornoAbatimentoCancelado},
    {"14", toRetornoVencimentoAlterado},
    {"15", toRetornoComandoRecusado},
    {"16", toRetornoComandoRecusado},
    {"17", toRetornoComandoRecusado},
    {"19", toRetornoRecebimentoInstrucaoProtestar},
    {"20", toRetornoRecebimentoInstrucaoSustarProtesto},
    {"23", toRetornoEncaminhadoACartorio},
    {"24", toRetornoInstrucaoProtestoRejeitadaSustadaOuPendente},
    {"29", toRetornoManutencaoTituloVencido},
    {"30", toRetornoDebitoTarifas},
    {"32", toRetornoBaixaPorProtesto},
    {"33", toRetornoDespesasProtesto},
    {"34", toRetornoDespesasSustacaoProtesto},
    {"35", toRetornoCustasCartorioDistribuidor},
    {"36", toRetornoCustasEdital},
};

// Position pair that says how to read the 14-digit document after it, so the two must come from
// the same person. TituloRetorno400 applies the reverse mapping, where whatever is neither "01"
// nor "02" becomes tiOutro.
std::string Inscricao2(const TcbPessoa& p) {
  return p.TipoInscricao == tiPessoaFisica ? "01" : p.TipoInscricao == tiPessoaJuridica ? "02" : "99";
}

// The CPF or CNPJ in 14 digits; a person of another kind (99) may go without number.
std::string Documento(const TcbPessoa& p, const char* campo) {
  return DocumentoPessoa(p, 14, campo);
}

// The kind of document in the two banks' CNAB 400 codes.
std::string Especie400(const TcbTitulo& t, bool itau) {
  // The banks share the numbers of the first four kinds and part at the bill of exchange and the
  // service invoice. A kind not listed goes out as "99" instead of being refused.
  switch (t.EspecieDocumento) {
    case edDuplicataMercantil:
      return "01";
    case edNotaPromissoria:
      return "02";
    case edNotaSeguro:
      return "03";
    case edRecibo:
      return "05";
    case edLetraCambio:
      return itau ? "07" : "10";
    case edDuplicataServico:
      return itau ? "08" : "12";
    default:
      return "99";
  }
}

// Joins the parts with single spaces and skips an empty number or complement, so "Rua A", "10" and
// no complement give "Rua A 10". Both detail layouts place the result in a 40-position field,
// where street, number and complement share the room.
std::string Endereco(const TcbEndereco& e) {
  std::string s = e.Rua;
  if (!e.Numero.empty()) s += " " + e.Numero;
  if (!e.Complemento.empty()) s += " " + e.Complemento;
  return s;
}

// The two instructions of a Bradesco detail (157-158, 159-160): "06" protest with the days
// after the due date in the second, or "18" write-off by lapse of time with its days.
std::string InstrucoesBradesco(const TcbTitulo& t) {
  // Both dates are passed to TemInstrucao before the choice is made. The record has one pair of
  // code and days, so protest takes precedence when both are present. A protest 5 days after the
  // due date gives "0605". Each way out must yield four positions, with "0000" for no instruction.
  const bool protesto = TemInstrucao(t, t.DataProtesto, "protesto");
  const bool baixa = TemInstrucao(t, t.DataBaixa, "baixa");
  if (protesto) return "06" + DiasAposVencimento(t, t.DataProtesto, 2, "dias para protesto");
  if (baixa) return "18" + DiasAposVencimento(t, t.DataBaixa, 2, "dias para baixa");
  return "0000";
}

// Itaú: instruction "09" protest (157-158) with the days after the due date in the term
// field (392-393); none otherwise.
bool ProtestoItau(const TcbTitulo& t) {
  // The detail record asks this twice, for the code at 157-160 and for the days at 392-393. Both
  // fields must follow the same answer, or a "09" would go out with no term or a term with no
  // instruction.
  return TemInstrucao(t, t.DataProtesto, "protesto");
}

// Ends by throwing, and noreturn tells the compiler so. The callers use it as a guard and go
// straight on to the CNAB 400 writer after it.
[[noreturn]] void Refuse400(const std::string& banco) {
  throw forms::Exception("O banco " + banco + " não tem arquivo remessa com o layout pedido");
}

// ---- 237 --------------------------------------------------------------------------------------

bool Remessa400Bradesco(TcbCobranca& cob, std::vector<std::string>& out) {
  ConferirTitulosRemessa(cob);
  // Zero stands for a date not set. The current time is stored back in cob, so after the call the
  // caller can see the date that went into the header.
  if (cob.DataArquivo == 0) cob.DataArquivo = forms::Now();
  // The header has room for one beneficiary and takes the first title's, so the list must hold at
  // least one title here. Name and company code of the other titles' beneficiaries are not
  // written.
  const TcbCedente& ced = cob.Titulos().Items(0).Cedente();
  // One counter numbers all records of the file. The header takes 1 and each detail the next
  // number. With three titles the details are 2 to 4 and the trailer is 5.
  int seq = 1;
  out.push_back(Linha(
      "0"
      "1"
      "REMESSA"
      "01" +
          Alfa("COBRANCA", 15) + Codigo(ced.CodigoEmpresaBanco, 20, "código da empresa") +
          Alfa(ced.Nome, 30) + "237" + Alfa("BRADESCO", 15) + Data6(cob.DataArquivo, "data do arquivo") +
          Sp(8) + "MX" + NumeroArquivo(cob, 7) + Sp(277) + Num(seq++, 6, "sequencial do registro"),
      400, "header"));
  for (int i = 0; i < cob.Titulos().Count(); ++i) {
    const TcbTitulo& t = cob.Titulos().Items(i);
    // The account comes from each title's own beneficiary, not from the one used in the header.
    const TcbContaBancaria& c = t.Cedente().ContaBancaria();
    const TcbPessoa& s = t.Sacado();
    // The record is built completely before push_back runs, so a title that throws adds no line.
    // The lines of the titles before it are already in out, and a caller that catches the
    // exception holds an incomplete file.
    out.push_back(DoTitulo(i, [&] {
      // Fields have no separators, so each piece must keep its exact width or all that follow
      // shift. Useful marks: portfolio 22-24, branch 25-29, account 30-36 and its digit 37,
      // client's number 38-62, bank's number 71-81 with its digit at 82, occurrence 109-110, due
      // date 121-126, payer from 219. When the bank assigns the number, 71-82 are twelve zeros.
      return Linha(
          "1" + Zeros(5) + "0" + Zeros(5) + Zeros(7) + "0" + "0" + Codigo(t.Carteira, 3, "carteira") +
              Codigo(c.CodigoAgencia, 5, "agência") + Codigo(c.NumeroConta, 7, "conta") +
              Num(c.DigitoConta, 1, "dígito da conta") + Ident(t.SeuNumero, 25, "seu número") + "000" + "0" +
              Zeros(4) +
              (NumeroDadoPeloBanco(t)
                   ? Zeros(11) + "0"
                   : NossoNumeroBradesco(t) + Ident(t.DigitoNossoNumero(), 1, "dígito do nosso número")) +
              Zeros(10) + (t.EmissaoBoleto == ebBancoEmite ? "1" : "2") + "N" + Sp(10) + " " + "2" + Sp(2) +
              Ocorrencia400(t, i, false) + Ident(t.NumeroDocumento, 10, "número do documento") +
              Data6(t.DataVencimento, "data de vencimento") +
              Valor(t.ValorDocumento, 13, "valor do documento") + "000" + "00000" + Especie400(t, false) +
              "N" + Data6(t.DataDocumento, "data do documento") + InstrucoesBradesco(t) +
              Valor(t.ValorMoraJuros, 13, "valor dos juros") + Data6(t.DataDesconto, "data do desconto") +
              Valor(t.ValorDesconto, 13, "valor do desconto") + Valor(t.ValorIOF, 13, "valor do IOF") +
              Valor(t.ValorAbatimento, 13, "valor do abatimento") + Inscricao2(s) +
              Documento(s, "CPF/CNPJ do sacado") + Alfa(s.Nome, 40) + Alfa(Endereco(s.Endereco()), 40) +
              Sp(12) + Cep(s.Endereco().CEP, "CEP do sacado") + Alfa(t.SacadoAvalista().Nome, 60) +
              Num(seq++, 6, "sequencial do registro"),
          400, "detalhe");
    }));
  }
  // The trailer uses the counter without advancing it, as it is the last record. Its widths are 1
  // + 393 + 6 = 400.
  out.push_back(Linha("9" + Sp(393) + Num(seq, 6, "sequencial do registro"), 400, "trailer"));
  return true;
}

// The title of a return detail line with the beneficiary as both banks give it: the header's
// name, the kind of inscription (positions 2-3) and its number (4-17), and the bank.
std::unique_ptr<TcbTitulo> TituloRetorno400(const std::string& l, const std::string& nome,
                                            const char* banco) {
  // Builds the title with what doesn't depend on the bank's own positions; the caller fills in the
  // account, number and occurrence afterwards. The name is passed in because detail records are
  // read without one for the beneficiary.
  auto t = std::make_unique<TcbTitulo>();
  TcbCedente& ced = t->Cedente();
  ced.Nome = nome;
  const std::string tipo = Campo(l, 2, 2);
  ced.TipoInscricao = tipo == "01" ? tiPessoaFisica : tipo == "02" ? tiPessoaJuridica : tiOutro;
  // A CPF has 11 digits in a field of 14, so NumLido is asked for 11 to keep the filling zeros out
  // of the number. For the other kinds the digits of the whole field are taken.
  ced.NumeroCPFCGC = tipo == "01" ? NumLido(Campo(l, 4, 14), 11, "CPF do cedente") : Digitos(Campo(l, 4, 14));
  ced.ContaBancaria().Banco().SetCodigo(banco);
  return t;
}

// The fields both banks' detail records of a return keep at the same places: the client's number,
// the occurrence's date, the document, the due date, the values and the credit date.
void CamposRetorno400(const std::string& l, size_t i, TcbTitulo& t) {
  // Positions count from 1, as in the manuals: 38 with length 25 is 38-62. Both remittances write
  // SeuNumero at that same place, which lets the caller match a returned title to its own record.
  // Other fields move between the two directions: the document number is at 111 in a remittance
  // and at 117 here.
  t.SeuNumero = CampoLimpo(l, 38, 25);
  t.DataOcorrencia = DataLida6(l, i, 111, "data da ocorrência", true);
  t.NumeroDocumento = CampoLimpo(l, 117, 10);
  t.DataVencimento = DataLida6(l, i, 147, "data de vencimento");
  t.ValorDocumento = CampoValor(l, 153, 13);
  t.ValorDespesaCobranca = CampoValor(l, 176, 13);
  t.ValorIOF = CampoValor(l, 215, 13);
  t.ValorAbatimento = CampoValor(l, 228, 13);
  t.ValorDesconto = CampoValor(l, 241, 13);
  t.ValorCobrado = CampoValor(l, 254, 13);
  t.ValorMoraJuros = CampoValor(l, 267, 13);
  t.ValorOutrosCreditos = CampoValor(l, 280, 13);
  t.DataCredito = DataLida6(l, i, 296, "data do crédito", true);
}

// The structure of a CNAB 400 return file, checked record by record as it is read: every record
// 400 characters, the header first, detail records of type 1, the trailer last, the records
// numbered 1, 2, ... at 395-400, digits in the values and dates the readers take. A fault is
// refused at once; a title's own fault (RecusasRetorno) is given once the structure of the whole
// file holds. `ler` reads a title from each detail record; the header goes to `cabecalho`.
template <class Cabecalho, class Ler>
bool LerRetorno400(TcbLinhasRetorno& linhas, Cabecalho&& cabecalho, Ler&& ler) {
  RecusasRetorno recusas;
  bool trailer = false;
  size_t n = 0;
  for (std::string l; linhas.Proxima(l); ++n) {
    const size_t i = linhas.Indice();
    // Tested before anything else, so a line after the trailer is reported as such, whatever its
    // length or content.
    if (trailer) RecusarRetorno(i, "registro depois do trailer");
    // Must precede the position reads below, which go up to 400.
    if (l.size() != 400)
      RecusarRetorno(i, "o registro tem " + std::to_string(l.size()) + " posições em vez de 400");
    // The digits are checked before CampoNumero turns them into a number for the comparison.
    ExigirDigitos(l, i, {{395, 6}});
    // The index i starts at 0 and the record numbers at 1, so the expected number is i + 1 and i
    // itself is the number of the record before. At i = 2 the record must say 000003, and the
    // message names record 2 as the one it fails to follow.
    if (CampoNumero(l, 395, 6) != static_cast<int64_t>(i + 1))
      RecusarRetorno(i, "o registro " + Campo(l, 395, 6) + " não segue o registro " + std::to_string(i));
    // The first record must be "0". Later ones may be "9" or "1", and any other type is compared
    // with "1" and refused, including a second header. A trailer in first place is refused too,
    // because i == 0 is tested first.
    const char esperado = i == 0 ? '0' : l[0] == '9' ? '9' : '1';
    if (l[0] != esperado) RecusarRetorno(i, std::string("registro do tipo ") + l[0] + " não esperado");
    trailer = l[0] == '9';
    if (l[0] == '1') {
      // Start and length of the numeric fields that CamposRetorno400 reads, plus 189, which the
      // Bradesco reader takes. The list is applied to both banks. A new date or value read in a
      // detail needs its entry here.
      ExigirNumeros(l, i,
                    {{111, 6},
                     {147, 6},
                     {153, 13},
                     {176, 13},
                     {189, 13},
                     {215, 13},
                     {228, 13},
                     {241, 13},
                     {254, 13},
                     {267, 13},
                     {280, 13},
                     {296, 6}});
      recusas.Leitura([&] { ler(l, i); });
    } else if (i == 0) {
      recusas.Leitura([&] { cabecalho(l); });
    }
  }
  // Catches an empty file, where n stays 0, and one cut off after its header or a detail, where
  // the last record was no trailer.
  if (n < 2 || !trailer) RecusarRetorno(n, "o arquivo termina antes do trailer");
  // Comes after the trailer test, so a broken file is reported as broken before the faults of
  // single titles are.
  recusas.Fim();
  return true;
}

bool Retorno400Bradesco(TcbCobranca& cob, TcbLinhasRetorno& linhas) {
  // Filled by the header callback and read by the detail callback, both of which capture them by
  // reference. This works because LerRetorno400 accepts a detail only after the header.
  std::string codigoEmpresa, nome;
  return LerRetorno400(
      linhas,
      [&](const std::string& h) {
        cob.DataArquivo = DataLida6(h, 0, 95, "data do arquivo", true);
        // Five digits, at most 99999, so the narrowing to 32 bits loses nothing.
        cob.NumeroArquivo = static_cast<int32_t>(CampoNumero(h, 109, 5));
        codigoEmpresa = CampoLimpo(h, 27, 20);
        nome = CampoLimpo(h, 47, 30);
      },
      [&](const std::string& l, size_t i) {
        auto t = TituloRetorno400(l, nome, "237");
        TcbCedente& ced = t->Cedente();
        ced.CodigoEmpresaBanco = codigoEmpresa;
        TcbContaBancaria& c = ced.ContaBancaria();
        // Two digits at 23-24, whereas the remittance writes the portfolio in three at 22-24.
        t->Carteira = Campo(l, 23, 2);
        // Branch and account lose their filling zeros, so "01234" becomes "1234". Code that
        // compares them with stored accounts must expect the short form.
        c.CodigoAgencia = RemoverZerosEsquerda(Campo(l, 25, 5));
        c.NumeroConta = RemoverZerosEsquerda(Campo(l, 30, 7));
        c.DigitoConta = Campo(l, 37, 1);
        // The eleven digits of 71-81, without the check digit that the remittance puts at 82.
        t->NossoNumero = Campo(l, 71, 11);
        t->OcorrenciaOriginal = Campo(l, 109, 2);
        t->TipoOcorrencia = Lookup(kBradesco, std::size(kBradesco), t->OcorrenciaOriginal);
        CamposRetorno400(l, i, *t);
        t->ValorOutrasDespesas = CampoValor(l, 189, 13);
        t->MotivoRejeicaoComando = MotivoRejeicao(l, 319, 10);
        // Runs when the occurrence, values and dates are all set, and before the title is moved
        // away, since t is empty after the insertion.
        ConferirLiquidacao(*t, i);
        // Appends, so titles keep the order of the file and follow those already in cob. Insertion
        // happens while reading, before the trailer is seen; if the file is refused later, the
        // earlier titles are already in the list.
        cob.Titulos().Insert(cob.Titulos().Count(), std::move(t));
      });
}

// ---- 341 --------------------------------------------------------------------------------------

std::string ItauConta(const TcbContaBancaria& c) {
  // Builds twelve positions: branch 4, two zeros, account 5, check digit 1. The digit is
  // calculated over branch and account without the zeros between them, and DigitoConta is not
  // consulted. Branch "0123" and account "04567" give "0123" + "00" + "04567" + the digit of
  // "012304567".
  const std::string ag = Codigo(c.CodigoAgencia, 4, "agência"), cc = Codigo(c.NumeroConta, 5, "conta");
  return ag + "00" + cc + DigitoModulo10(ag + cc);
}

// The portfolio of a title in the ordinary detail record. Itaú's manual sends the portfolios
// below to the detail layout of its Annex A, which this pack does not write.
std::string CarteiraItau(const TcbTitulo& t) {
  // The value is brought to three positions before the comparison, because the list holds
  // three-character codes and the result goes into the record as it is.
  const std::string cart = Codigo(t.Carteira, 3, "carteira");
  static const char* const kAnexoA[] = {"102", "103", "107", "172", "173", "195", "196"};
  for (const char* c : kAnexoA)
    if (cart == c)
      throw forms::Exception("a carteira " + cart +
                             " do banco 341 vai no registro do Anexo A do arquivo remessa CNAB400, que não "
                             "está disponível");
  return cart;
}

bool Remessa400Itau(TcbCobranca& cob, std::vector<std::string>& out) {
  ConferirTitulosRemessa(cob);
  if (cob.DataArquivo == 0) cob.DataArquivo = forms::Now();
  // As in the Bradesco file, the header speaks for the first title's beneficiary. Here each detail
  // also carries its own beneficiary's document and account.
  const TcbCedente& ced = cob.Titulos().Items(0).Cedente();
  int seq = 1;
  out.push_back(
      Linha("0"
            "1"
            "REMESSA"
            "01" +
                Alfa("COBRANCA", 15) + ItauConta(ced.ContaBancaria()) + Sp(8) + Alfa(ced.Nome, 30) + "341" +
                Alfa("BANCO ITAU SA", 15) + Data6(cob.DataArquivo, "data do arquivo") + Sp(294) +
                Num(seq++, 6, "sequencial do registro"),
            400, "header"));
  for (int i = 0; i < cob.Titulos().Count(); ++i) {
    const TcbTitulo& t = cob.Titulos().Items(i);
    // Evaluated before the record is put together, so a portfolio of the refused list stops the
    // title before its other fields are examined.
    const std::string carteira = DoTitulo(i, [&] { return CarteiraItau(t); });
    const TcbCedente& tc = t.Cedente();
    const TcbPessoa& s = t.Sacado();
    const TcbEndereco& e = s.Endereco();
    out.push_back(DoTitulo(i, [&] {
      // Useful marks for changing a width: branch and account 18-29, client's number 38-62, bank's
      // number 63-70, portfolio 84-86, occurrence 109-110, due date 121-126, protest code 157-158,
      // payer from 219, interest date 386-391, protest days 392-393. When the bank assigns the
      // number, 63-70 are eight zeros.
      return Linha(
          "1" + Inscricao2(tc) + Documento(tc, "CPF/CNPJ do cedente") + ItauConta(tc.ContaBancaria()) +
              Sp(4) + Zeros(4) + Ident(t.SeuNumero, 25, "seu número") +
              (NumeroDadoPeloBanco(t) ? Zeros(8) : NossoNumeroItau(t)) + Zeros(13) + carteira + Sp(21) + "I" +
              Ocorrencia400(t, i, true) + Ident(t.NumeroDocumento, 10, "número do documento") +
              Data6(t.DataVencimento, "data de vencimento") +
              Valor(t.ValorDocumento, 13, "valor do documento") + "341" + "00000" + Especie400(t, true) +
              (t.AceiteDocumento == adSim ? "A" : "N") + Data6(t.DataDocumento, "data do documento") +
              (ProtestoItau(t) ? "0900" : "0000") + Valor(t.ValorMoraJuros, 13, "valor dos juros") +
              Data6(t.DataDesconto, "data do desconto") + Valor(t.ValorDesconto, 13, "valor do desconto") +
              Valor(t.ValorIOF, 13, "valor do IOF") + Valor(t.ValorAbatimento, 13, "valor do abatimento") +
              Inscricao2(s) + Documento(s, "CPF/CNPJ do sacado") + Alfa(s.Nome, 30) + Sp(10) +
              Alfa(Endereco(e), 40) + Alfa(e.Bairro, 12) + Cep(e.CEP, "CEP do sacado") + Alfa(e.Cidade, 15) +
              Alfa(e.Estado, 2) + Alfa(t.SacadoAvalista().Nome, 30) + Sp(4) +
              Data6(t.DataMoraJuros, "data dos juros") +
              (ProtestoItau(t) ? DiasAposVencimento(t, t.DataProtesto, 2, "dias para protesto") : "00") +
              " " + Num(seq++, 6, "sequencial do registro"),
          400, "detalhe");
    }));
  }
  out.push_back(Linha("9" + Sp(393) + Num(seq, 6, "sequencial do registro"), 400, "trailer"));
  return true;
}

bool Retorno400Itau(TcbCobranca& cob, TcbLinhasRetorno& linhas) {
  // Carries the beneficiary's name from the header callback to every title read after it.
  std::string nome;
  return LerRetorno400(
      linhas,
      [&](const std::string& h) {
        cob.DataArquivo = DataLida6(h, 0, 95, "data do arquivo", true);
        cob.NumeroArquivo = static_cast<int32_t>(CampoNumero(h, 109, 5));
        nome = CampoLimpo(h, 47, 30);
      },
      [&](const std::string& l, size_t i) {
        auto t = TituloRetorno400(l, nome, "341");
        TcbCedente& ced = t->Cedente();
        TcbContaBancaria& c = ced.ContaBancaria();
        // Reads back the block ItauConta writes at 18-29, stepping over the two zeros at 22-23.
        // Unlike in the Bradesco reader, leading zeros stay in branch and account.
        c.CodigoAgencia = Campo(l, 18, 4);
        c.NumeroConta = Campo(l, 24, 5);
        c.DigitoConta = Campo(l, 29, 1);
        t->Carteira = Campo(l, 83, 3);
        // Eight digits at 86-93 in the return, while the remittance writes the number at 63-70.
        t->NossoNumero = Campo(l, 86, 8);
        t->OcorrenciaOriginal = Campo(l, 109, 2);
        t->TipoOcorrencia = Lookup(kItau, std::size(kItau), t->OcorrenciaOriginal);
        CamposRetorno400(l, i, *t);
        // The payer's name comes with the Itaú detail at 325-354; the Bradesco reader sets no
        // payer.
        t->Sacado().Nome = CampoLimpo(l, 325, 30);
        t->MotivoRejeicaoComando = MotivoRejeicao(l, 378, 8);
        ConferirLiquidacao(*t, i);
        cob.Titulos().Insert(cob.Titulos().Count(), std::move(t));
      });
}

}  // namespace

namespace cnab {

bool GerarRemessaBradesco(TcbCobranca& cob, std::vector<std::string>& linhas) {
  if (cob.LayoutArquivo == laCNAB240) return RecusarRemessa240(cob, linhas);
  // CNAB 240 has been dealt with above, so this stops any third layout value before the 400 writer
  // could produce a file nobody asked for.
  if (cob.LayoutArquivo != laCNAB400) Refuse400("237");
  return Remessa400Bradesco(cob, linhas);
}

// Unlike the remittance, reading has no refusal by layout: every value other than laCNAB240 is
// read as CNAB 400, and a file of another shape is then stopped by the record checks of
// LerRetorno400.
bool LerRetornoBradescoOu240(TcbCobranca& cob, TcbLinhasRetorno& linhas) {
  if (cob.LayoutArquivo == laCNAB240) return LerRetorno240(cob, linhas);
  return Retorno400Bradesco(cob, linhas);
}

// Follows the same order of tests as the Bradesco entry point; a change in how layouts are chosen
// belongs in both.
bool GerarRemessaItau(TcbCobranca& cob, std::vector<std::string>& linhas) {
  if (cob.LayoutArquivo == laCNAB240) return RecusarRemessa240(cob, linhas);
  if (cob.LayoutArquivo != laCNAB400) Refuse400("341");
  return Remessa400Itau(cob, linhas);
}

// The layout must be set in cob before the call, since it is taken from there and not detected
// from the lines.
bool LerRetornoItauOu240(TcbCobranca& cob, TcbLinhasRetorno& linhas) {
  if (cob.LayoutArquivo == laCNAB240) return LerRetorno240(cob, linhas);
  return Retorno400Itau(cob, linhas);
}

}  // namespace cnab
