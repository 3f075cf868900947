// The FEBRABAN CNAB 240 collection layout: remittance (file header, batch header, segments P
// and Q per title, batch trailer, file trailer) and return (segments T and U per title), with
// Santander's own file and batch headers.
#include <cmath>

#include "bankslip/cbCobranca.h"
#include "bankslip/modulos/Auxiliares.h"
#include "bankslip/modulos/Cnab.h"
#include "bankslip/modulos/ModulosBanco.h"
#include "forms/core/Encoding.h"

using namespace modulos;

namespace {

std::string Sp(int n) {
  return std::string(static_cast<size_t>(n), ' ');
}
std::string Zeros(int n) {
  return std::string(static_cast<size_t>(n), '0');
}

// The FEBRABAN movement code of a remittance command; empty for one the layout has no code for
// (debit in account, and the return events).
std::string Movimento(TTipoOcorrencia t) {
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
    case toRemessaConcederDesconto:
      return "07";
    case toRemessaCancelarDesconto:
      return "08";
    case toRemessaProtestar:
      return "09";
    case toRemessaCancelarInstrucaoProtesto:
      return "11";  // "sustar protesto e manter em carteira"; 10 would also write the title off
    case toRemessaDispensarJuros:
      return "13";
    case toRemessaAlterarNumeroControle:
      return "22";
    case toRemessaAlterarNomeEnderecoSacado:
      return "23";
    case toRemessaOutrasOcorrencias:
      return "31";
    default:
      return {};
  }
}

TTipoOcorrencia OcorrenciaRetorno(const std::string& code) {
  static const std::pair<const char*, TTipoOcorrencia> kMap[] = {
      {"02", toRetornoRegistroConfirmado},
      {"03", toRetornoRegistroRecusado},
      {"04", toRetornoAlteracaoDadosNovaEntrada},
      {"05", toRetornoAlteracaoDadosBaixa},
      {"06", toRetornoLiquidado},
      {"07", toRetornoRecebimentoInstrucaoConcederDesconto},
      {"08", toRetornoRecebimentoInstrucaoCancelarDesconto},
      {"09", toRetornoBaixado},
      {"11", toRetornoTituloEmSer},
      {"12", toRetornoRecebimentoInstrucaoConcederAbatimento},
      {"13", toRetornoRecebimentoInstrucaoCancelarAbatimento},
      {"14", toRetornoRecebimentoInstrucaoAlterarVencimento},
      {"15", toRetornoBaixadoFrancoPagamento},
      {"17", toRetornoLiquidadoSemRegistro},
      {"19", toRetornoRecebimentoInstrucaoProtestar},
      {"20", toRetornoRecebimentoInstrucaoSustarProtesto},
      {"23", toRetornoEncaminhadoACartorio},
      {"24", toRetornoRetiradoDeCartorio},
      {"25", toRetornoBaixaPorProtesto},
      {"26", toRetornoComandoRecusado},
      {"27", toRetornoRecebimentoInstrucaoAlterarDados},
      {"28", toRetornoDebitoTarifas},
      {"30", toRetornoComandoRecusado},
  };
  for (const auto& [c, t] : kMap)
    if (code == c) return t;
  return toRetornoOutrasOcorrencias;
}

std::string Emissao(TEmissaoBoleto e) {
  switch (e) {
    case ebBancoEmite:
      return "1";
    case ebClienteEmite:
      return "2";
    case ebBancoReemite:
      return "4";
    default:
      return "5";
  }
}

// Who distributes the slip (P 62): the bank when it emits or re-emits it, else the client.
std::string Distribuicao(TEmissaoBoleto e) {
  return e == ebBancoEmite || e == ebBancoReemite ? "1" : "2";
}

std::string Endereco(const TcbEndereco& e) {
  std::string s = e.Rua;
  if (!e.Numero.empty()) s += " " + e.Numero;
  if (!e.Complemento.empty()) s += " " + e.Complemento;
  return s;
}

// The kind of registration and its number; "other" (no CPF or CNPJ) may go without number.
std::string Inscricao(const TcbPessoa& p, int width, const char* campo) {
  return (p.TipoInscricao == tiOutro ? "0" : TipoInscricao1(p)) + DocumentoPessoa(p, width, campo);
}

// Agency, its digit, account, its digit and the blank agency/account digit (20 places).
std::string ContaCampos(const TcbContaBancaria& c) {
  return Codigo(c.CodigoAgencia, 5, "agência") + Ident(c.DigitoAgencia, 1, "dígito da agência") +
         Codigo(c.NumeroConta, 12, "conta") + Ident(c.DigitoConta, 1, "dígito da conta") + " ";
}

// The structure of a CNAB 240 return file, checked record by record: every record 240
// characters of the header's bank (Registro, refused at once); the file header, batches
// (header, details numbered 1, 2, ... with every segment T followed by its U, trailer with the
// batch's record count) and the file trailer with the counts of batches and records; digits
// where the layout has numbers (Estrutura, refused as RecusasRetorno orders it).
class Estrutura240 {
 public:
  explicit Estrutura240(const std::string& header) : banco_(header.substr(0, 3)) {}

  void Registro(const std::string& l, size_t i) const {
    if (l.size() != 240)
      RecusarRetorno(i, "o registro tem " + std::to_string(l.size()) + " posições em vez de 240");
    if (l.compare(0, 3, banco_) != 0) RecusarRetorno(i, "o registro é de outro banco que o header");
  }

  void Estrutura(const std::string& l, size_t i) {
    const char tipo = l[7];
    switch (estado_) {
      case Estado::Header:
        if (tipo != '0' || l.compare(3, 4, "0000") != 0) RecusarRetorno(0, "não é um header de arquivo");
        estado_ = Estado::Lotes;
        return;
      case Estado::Lotes:
        if (tipo == '1') {
          ExigirDigitos(l, i, {{4, 4}});
          if (CampoNumero(l, 4, 4) != lotes_ + 1)
            RecusarRetorno(i, "o lote " + Campo(l, 4, 4) + " não segue o lote " + std::to_string(lotes_));
          ++lotes_;
          lote_ = l.substr(3, 4);
          inicio_ = i;
          sequencia_ = 0;
          esperaU_ = false;
          estado_ = Estado::Lote;
          return;
        }
        // The file trailer, if no record follows it; its figures are checked at the end.
        estado_ = Estado::Fora;
        foraEm_ = i;
        trailer_ = tipo == '9' && l.compare(3, 4, "9999") == 0 ? l : std::string();
        return;
      case Estado::Lote:
        if (tipo == '3') {
          if (l.compare(3, 4, lote_) != 0) RecusarRetorno(i, "o registro não é do lote " + lote_);
          ExigirDigitos(l, i, {{9, 5}});
          if (CampoNumero(l, 9, 5) != ++sequencia_)
            RecusarRetorno(i, "o registro " + Campo(l, 9, 5) + " não segue o registro " +
                                  std::to_string(sequencia_ - 1) + " do lote");
          const char seg = l[13];
          if (esperaU_ != (seg == 'U'))
            RecusarRetorno(i, esperaU_ ? "o segmento T não é seguido do seu segmento U"
                                       : "segmento U sem o seu segmento T");
          esperaU_ = seg == 'T';
          if (seg == 'T') {
            ExigirNumeros(l, i, {{74, 8}, {82, 15}, {199, 15}});
          } else if (seg == 'U') {
            ExigirNumeros(l, i,
                          {{18, 15},
                           {33, 15},
                           {48, 15},
                           {63, 15},
                           {78, 15},
                           {93, 15},
                           {108, 15},
                           {123, 15},
                           {138, 8},
                           {146, 8}});
          }
          return;
        }
        if (esperaU_) RecusarRetorno(i, "o segmento T não é seguido do seu segmento U");
        if (tipo != '5' || l.compare(3, 4, lote_) != 0) RecusarRetorno(i, "falta o trailer do lote " + lote_);
        ExigirDigitos(l, i, {{18, 6}});
        if (CampoNumero(l, 18, 6) != static_cast<int64_t>(i - inicio_ + 1))
          RecusarRetorno(i, "o trailer do lote conta " + std::to_string(CampoNumero(l, 18, 6)) +
                                " registros e o lote tem " + std::to_string(i - inicio_ + 1));
        // The counts and totals of the titles by kind of collection (simple, linked, pledged,
        // discounted): each field digits, or blank when the bank gives no such group. They are
        // not compared with the batch's titles: the batch's record count (above) is the one
        // figure of the trailer the layout defines as the batch's own.
        for (int pos : {24, 47, 70, 93}) ExigirNumeros(l, i, {{pos, 6}, {pos + 6, 17}});
        estado_ = Estado::Lotes;
        return;
      case Estado::Fora:
        RecusarRetorno(foraEm_, "registro fora de um lote");
    }
  }

  // The end of the file, after n records.
  void Fim(size_t n) const {
    switch (estado_) {
      case Estado::Header:
      case Estado::Lotes:
        RecusarRetorno(n, "falta o trailer de arquivo");
      case Estado::Lote:
        RecusarRetorno(n, esperaU_ ? "o segmento T não é seguido do seu segmento U"
                                   : "falta o trailer do lote " + lote_);
      case Estado::Fora:
        break;
    }
    if (trailer_.empty()) RecusarRetorno(foraEm_, "falta o trailer de arquivo");
    const std::string& f = trailer_;
    ExigirDigitos(f, foraEm_, {{18, 6}, {24, 6}});
    if (CampoNumero(f, 18, 6) != lotes_)
      RecusarRetorno(foraEm_, "o trailer de arquivo conta " + std::to_string(CampoNumero(f, 18, 6)) +
                                  " lotes e o arquivo tem " + std::to_string(lotes_));
    if (CampoNumero(f, 24, 6) != static_cast<int64_t>(n))
      RecusarRetorno(foraEm_, "o trailer de arquivo conta " + std::to_string(CampoNumero(f, 24, 6)) +
                                  " registros e o arquivo tem " + std::to_string(n));
  }

 private:
  enum class Estado { Header, Lotes, Lote, Fora };
  std::string banco_;
  Estado estado_ = Estado::Header;
  int lotes_ = 0;
  std::string lote_;
  size_t inicio_ = 0;
  int64_t sequencia_ = 0;
  bool esperaU_ = false;
  size_t foraEm_ = 0;
  std::string trailer_;
};

// The file and batch headers: FEBRABAN's, or Santander's own (its CNAB 240 collection manual),
// where the transmission code the bank gives, which this system keeps as the agreement code,
// stands in 15 digits in place of the agreement and the account, the company's document takes
// 15 digits from position 18 of the file header, the layout versions are 040 (file) and 030
// (batch) and the file header has no time.
std::string CodigoTransmissao(const TcbCedente& ced) {
  return Codigo(ced.CodigoConvenio, 15, "código de transmissão");
}

std::string HeaderArquivo(const TcbCobranca& cob, const TcbCedente& ced, const std::string& banco) {
  const TcbContaBancaria& conta = ced.ContaBancaria();
  const std::string data = Data8(cob.DataArquivo);
  const std::string sequencia = NumeroArquivo(cob, 6);
  if (banco == "033")
    return banco + "0000" + "0" + Sp(8) + Inscricao(ced, 15, "CPF/CNPJ do cedente") + CodigoTransmissao(ced) +
           Sp(25) + Alfa(ced.Nome, 30) + Alfa("Banco Santander", 30) + Sp(10) + "1" + data + Sp(6) +
           sequencia + "040" + Sp(74);
  return banco + "0000" + "0" + Sp(9) + Inscricao(ced, 14, "CPF/CNPJ do cedente") +
         Ident(ced.CodigoConvenio, 20, "código do convênio") + ContaCampos(conta) + Alfa(ced.Nome, 30) +
         Alfa(conta.Banco().Nome(), 30) + Sp(10) + "1" + data +
         forms::FormatDateTime("hhnnss", cob.DataArquivo) + sequencia + "103" + "00000" + Sp(20) + Sp(20) +
         Sp(29);
}

std::string HeaderLote(const TcbCobranca& cob, const TcbCedente& ced, const std::string& banco,
                       const std::string& lote) {
  const std::string remessa = NumeroArquivo(cob, 8) + Data8(cob.DataArquivo);
  if (banco == "033")
    return banco + lote + "1" + "R" + "01" + Sp(2) + "030" + " " + Inscricao(ced, 15, "CPF/CNPJ do cedente") +
           Sp(20) + CodigoTransmissao(ced) + Sp(5) + Alfa(ced.Nome, 30) + Sp(40) + Sp(40) + remessa + Sp(41);
  return banco + lote + "1" + "R" + "01" + Sp(2) + "060" + " " + Inscricao(ced, 15, "CPF/CNPJ do cedente") +
         Ident(ced.CodigoConvenio, 20, "código do convênio") + ContaCampos(ced.ContaBancaria()) +
         Alfa(ced.Nome, 30) + Sp(40) + Sp(40) + remessa + Zeros(8) + Sp(33);
}

// The segments P and Q of a title (from position 14 on) with its movement code.
std::vector<std::string> Detalhes240(const TcbTitulo& t, const std::string& mov,
                                     cnab::IdentificacaoTitulo240 identificacao) {
  const std::string juros =
      t.ValorMoraJuros != Currency()
          ? "1" + Data8(t.DataMoraJuros) + Valor(t.ValorMoraJuros, 15, "valor dos juros")
          : "3" + Zeros(8) + Zeros(15);
  const std::string desconto =
      t.ValorDesconto != Currency()
          ? "1" + Data8(t.DataDesconto) + Valor(t.ValorDesconto, 15, "valor do desconto")
          : "0" + Zeros(8) + Zeros(15);
  const std::string protesto = TemInstrucao(t, t.DataProtesto, "protesto")
                                   ? "1" + DiasAposVencimento(t, t.DataProtesto, 2, "dias para protesto")
                                   : "3" + Zeros(2);
  const std::string baixa = TemInstrucao(t, t.DataBaixa, "baixa")
                                ? "1" + DiasAposVencimento(t, t.DataBaixa, 3, "dias para baixa")
                                : "2" + Zeros(3);
  // The bank's identification of the title: the number its barcode carries, composed by the
  // bank's own routine; blank when the bank gives the number.
  std::string nosso = Sp(20);
  if (!NumeroDadoPeloBanco(t)) {
    nosso = identificacao(t);
    if (nosso.size() != 20)
      throw forms::Exception("a identificação do título no banco não tem as 20 posições do segmento P");
  }
  std::vector<std::string> d;
  d.push_back("P" + std::string(" ") + mov + ContaCampos(t.Cedente().ContaBancaria()) + nosso + "1" + "1" +
              "1" + Emissao(t.EmissaoBoleto) + Distribuicao(t.EmissaoBoleto) +
              Ident(t.NumeroDocumento, 15, "número do documento") + Data8(t.DataVencimento) +
              Valor(t.ValorDocumento, 15, "valor do documento") + "00000" + "0" + CodigoEspecie(t) +
              (t.AceiteDocumento == adSim ? "A" : "N") + Data8(t.DataDocumento) + juros + desconto +
              Valor(t.ValorIOF, 15, "valor do IOF") + Valor(t.ValorAbatimento, 15, "valor do abatimento") +
              Ident(t.SeuNumero, 25, "seu número") + protesto + baixa + "09" +
              NumOpcional(t.Cedente().ContaBancaria().NumeroContrato, 10, "número do contrato") + " ");
  const TcbPessoa& s = t.Sacado();
  const TcbPessoa& a = t.SacadoAvalista();
  const std::string avalista = a.Nome.empty()
                                   ? "0" + Zeros(15) + Sp(40)
                                   : Inscricao(a, 15, "CPF/CNPJ do sacador avalista") + Alfa(a.Nome, 40);
  d.push_back("Q" + std::string(" ") + mov + Inscricao(s, 15, "CPF/CNPJ do sacado") + Alfa(s.Nome, 40) +
              Alfa(Endereco(s.Endereco()), 40) + Alfa(s.Endereco().Bairro, 15) +
              Cep(s.Endereco().CEP, "CEP do sacado") + Alfa(s.Endereco().Cidade, 15) +
              Alfa(s.Endereco().Estado, 2) + avalista + "000" + Sp(20) + Sp(8));
  return d;
}

}  // namespace

namespace cnab {

// A batch's details are numbered in 5 digits and the file's records counted in 6: a batch takes
// at most 99,999 detail records, and a file at most 999,999 records.
constexpr int kDetalhesPorLote = 99999;
constexpr int kRegistrosPorArquivo = 999999;

bool GerarRemessa240(TcbCobranca& cob, std::vector<std::string>& out, IdentificacaoTitulo240 identificacao) {
  if (cob.DataArquivo == 0) cob.DataArquivo = forms::Now();
  const TcbTitulo& first = cob.Titulos().Items(0);
  const TcbCedente& ced = first.Cedente();
  const std::string banco = CodigoBanco3(ced.ContaBancaria().Banco().Codigo());
  const int n = cob.Titulos().Count();

  // The detail records of each title, from position 14 (segment) on; the bank, batch, record
  // type and sequence number are put in front when the titles are laid into batches.
  std::vector<std::vector<std::string>> detalhes(static_cast<size_t>(n));
  ConferirTitulosRemessa(cob, identificacao);
  for (int i = 0; i < n; ++i) {
    const TcbTitulo& t = cob.Titulos().Items(i);
    const std::string mov = Movimento(t.TipoOcorrencia);
    if (mov.empty()) RecusarComando(t, i, "CNAB240");
    detalhes[static_cast<size_t>(i)] = DoTitulo(i, [&] { return Detalhes240(t, mov, identificacao); });
  }

  // The titles in order, in as many batches as the batch's numbering needs.
  std::vector<std::pair<int, int>> lotes;  // first title, end
  for (int i = 0; i < n;) {
    int registros = 0, j = i;
    while (j < n && registros + static_cast<int>(detalhes[static_cast<size_t>(j)].size()) <= kDetalhesPorLote)
      registros += static_cast<int>(detalhes[static_cast<size_t>(j++)].size());
    lotes.emplace_back(i, j);
    i = j;
  }
  size_t registrosArquivo = 2 + 2 * lotes.size();
  for (const auto& d : detalhes) registrosArquivo += d.size();
  if (registrosArquivo > static_cast<size_t>(kRegistrosPorArquivo) || lotes.size() > 9998)
    throw forms::Exception("O arquivo remessa CNAB240 teria " + std::to_string(registrosArquivo) +
                           " registros, mais que os " + std::to_string(kRegistrosPorArquivo) +
                           " do layout; divida os " + std::to_string(n) + " títulos em mais arquivos");

  out.push_back(Linha(HeaderArquivo(cob, ced, banco), 240, "header de arquivo"));
  for (size_t b = 0; b < lotes.size(); ++b) {
    const std::string lote = Num(static_cast<int64_t>(b + 1), 4, "número do lote");
    out.push_back(Linha(HeaderLote(cob, ced, banco, lote), 240, "header de lote"));
    Currency total;
    int sequencia = 0;
    for (int i = lotes[b].first; i < lotes[b].second; ++i) {
      for (const std::string& d : detalhes[static_cast<size_t>(i)])
        out.push_back(Linha(banco + lote + "3" + Num(++sequencia, 5, "sequencial do registro no lote") + d,
                            240, d[0] == 'P' ? "segmento P" : "segmento Q"));
      total += cob.Titulos().Items(i).ValorDocumento;
    }
    out.push_back(Linha(banco + lote + "5" + Sp(9) +
                            Num(sequencia + 2, 6, "quantidade de registros do lote") +
                            Num(lotes[b].second - lotes[b].first, 6, "quantidade de títulos") +
                            Valor(total, 17, "valor total dos títulos do lote") + Zeros(23) + Zeros(23) +
                            Zeros(23) + Sp(8) + Sp(117),
                        240, "trailer de lote"));
  }
  out.push_back(
      Linha(banco + "9999" + "9" + Sp(9) + Num(static_cast<int64_t>(lotes.size()), 6, "quantidade de lotes") +
                Num(static_cast<int64_t>(registrosArquivo), 6, "quantidade de registros do arquivo") +
                Zeros(6) + Sp(205),
            240, "trailer de arquivo"));
  return true;
}

bool RecusarRemessa240(TcbCobranca& cob, std::vector<std::string>&) {
  const std::string banco = CodigoBanco3(cob.Titulos().Items(0).Cedente().ContaBancaria().Banco().Codigo());
  if (cob.LayoutArquivo != laCNAB240)
    throw forms::Exception("O banco " + banco + " não tem arquivo remessa com o layout pedido");
  throw forms::Exception("O arquivo remessa CNAB240 do banco " + banco +
                         " não está disponível: não se conhece como o banco compõe o nosso número no "
                         "segmento P, e o arquivo levaria um número que o boleto não tem");
}

bool LerRetorno240(TcbCobranca& cob, TcbLinhasRetorno& linhas) {
  std::string h;
  if (!linhas.Proxima(h)) RecusarRetorno(0, "o arquivo termina antes do trailer de arquivo");
  Estrutura240 estrutura(h);
  RecusasRetorno recusas;
  estrutura.Registro(h, 0);
  recusas.Estrutura([&] { estrutura.Estrutura(h, 0); });
  const std::string banco = Campo(h, 1, 3);
  cob.NumeroArquivo = static_cast<int32_t>(CampoNumero(h, 158, 6));
  recusas.Leitura([&] {
    cob.DataArquivo = DataLida8(h, 0, 144, "data do arquivo", true);
    const std::string hms = Digitos(Campo(h, 152, 6));
    if (cob.DataArquivo != 0 && hms.size() == 6)
      cob.DataArquivo += forms::EncodeTime(std::stoi(hms.substr(0, 2)) % 24, std::stoi(hms.substr(2, 2)) % 60,
                                           std::stoi(hms.substr(4, 2)) % 60, 0);
  });
  const std::string cedTipo = Campo(h, 18, 1);
  const std::string cedDoc = Digitos(Campo(h, 19, 14));
  const std::string cedNome = CampoLimpo(h, 73, 30);
  const std::string convenio = CampoLimpo(h, 33, 20);

  TcbTitulo* current = nullptr;
  size_t n = 1;
  for (std::string l; linhas.Proxima(l); ++n) {
    const size_t i = linhas.Indice();
    estrutura.Registro(l, i);
    recusas.Estrutura([&] { estrutura.Estrutura(l, i); });
    if (Campo(l, 8, 1) != "3") continue;
    const std::string seg = Campo(l, 14, 1);
    recusas.Leitura([&] {
      if (seg == "T") {
        auto t = std::make_unique<TcbTitulo>();
        TcbCedente& ced = t->Cedente();
        ced.TipoInscricao = cedTipo == "1" ? tiPessoaFisica : cedTipo == "2" ? tiPessoaJuridica : tiOutro;
        ced.NumeroCPFCGC = cedTipo == "1" ? NumLido(cedDoc, 11, "CPF do cedente") : cedDoc;
        ced.Nome = cedNome;
        ced.CodigoConvenio = convenio;
        TcbContaBancaria& c = ced.ContaBancaria();
        c.Banco().SetCodigo(banco);
        c.CodigoAgencia = RemoverZerosEsquerda(Campo(l, 18, 5));
        c.DigitoAgencia = CampoLimpo(l, 23, 1);
        c.NumeroConta = RemoverZerosEsquerda(Campo(l, 24, 12));
        c.DigitoConta = CampoLimpo(l, 36, 1);
        t->OcorrenciaOriginal = Campo(l, 16, 2);
        t->TipoOcorrencia = OcorrenciaRetorno(t->OcorrenciaOriginal);
        t->NossoNumero = CampoLimpo(l, 38, 20);
        t->NumeroDocumento = CampoLimpo(l, 59, 15);
        t->DataVencimento = DataLida8(l, i, 74, "data de vencimento");
        t->ValorDocumento = CampoValor(l, 82, 15);
        t->SeuNumero = CampoLimpo(l, 106, 25);
        const std::string st = Campo(l, 133, 1);
        TcbPessoa& s = t->Sacado();
        s.TipoInscricao = st == "1" ? tiPessoaFisica : st == "2" ? tiPessoaJuridica : tiOutro;
        s.NumeroCPFCGC = st == "1"   ? NumLido(Campo(l, 134, 15), 11, "CPF do sacado")
                         : st == "2" ? NumLido(Campo(l, 134, 15), 14, "CNPJ do sacado")
                                     : CampoLimpo(l, 134, 15);
        s.Nome = CampoLimpo(l, 149, 40);
        t->ValorDespesaCobranca = CampoValor(l, 199, 15);
        t->MotivoRejeicaoComando = MotivoRejeicao(l, 214, 10);
        cob.Titulos().Insert(cob.Titulos().Count(), std::move(t));
        current = &cob.Titulos().Items(cob.Titulos().Count() - 1);
      } else if (seg == "U" && current) {
        current->ValorMoraJuros = CampoValor(l, 18, 15);
        current->ValorDesconto = CampoValor(l, 33, 15);
        current->ValorAbatimento = CampoValor(l, 48, 15);
        current->ValorIOF = CampoValor(l, 63, 15);
        current->ValorCobrado = CampoValor(l, 78, 15);
        current->ValorOutrasDespesas = CampoValor(l, 108, 15);
        current->ValorOutrosCreditos = CampoValor(l, 123, 15);
        current->DataOcorrencia = DataLida8(l, i, 138, "data da ocorrência", true);
        current->DataCredito = DataLida8(l, i, 146, "data do crédito", true);
        ConferirLiquidacao(*current, i);
        current = nullptr;
      }
    });
  }
  if (n < 4) RecusarRetorno(n, "o arquivo termina antes do trailer de arquivo");
  if (recusas.EstruturaBoa()) recusas.Estrutura([&] { estrutura.Fim(n); });
  recusas.Fim();
  return true;
}

}  // namespace cnab
