// The collection file: remittance and return files through the bank modules, and the report.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <cerrno>
#include <cstring>

#include "bankslip/cbCobranca.h"
#include "bankslip/modulos/ModulosBanco.h"
#include "forms/core/Encoding.h"
#include "forms/core/OutputFile.h"
#include "forms/core/StrUtils.h"

namespace {

std::string Fmt(const char* message, const std::string& arg) {
  return forms::StringReplace(message, "%s", arg, forms::rfReplaceAll);
}

// A return file holds at most 999,999 records (the layouts count them in six digits) of at most
// 400 characters and a line break: a larger file is no return file, and is refused before it
// is read. A line longer than kMaiorLinha is no record of either layout: the read stops there.
constexpr int64_t kMaiorRetorno = int64_t{999999} * 402;
constexpr size_t kMaiorLinha = 1024;

// The lines of a return file, read from the file as they are asked for (TcbLinhasRetorno), each
// given as Windows-1252 bytes: a byte-order mark selects UTF-8 or UTF-16, otherwise the bytes
// are the ANSI code page (Windows-1252) and are given as they stand. Lines end with CR LF, LF or
// CR (a break at the very end opens no further line). Only a regular file of at most
// kMaiorRetorno bytes is read (a directory, a device or a pipe is refused before any byte is
// read, and opening does not wait for a pipe's writer); a line longer than kMaiorLinha characters
// is refused with its number, and a first line that long sets laOutro, as a header of another
// length does. The blank lines that end the file are not given: a run of blank lines is read
// ahead to its end, and when a line that is not blank follows, the reader goes back to the run's
// start and gives its lines as they are.
class LeitorRetorno : public TcbLinhasRetorno {
 public:
  LeitorRetorno(const std::string& nome, TLayoutArquivo& layout) : nome_(nome), layout_(layout) {
    fd_ = ::open(nome.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
      if (errno == ENOENT || errno == ENOTDIR)
        throw forms::Exception(Fmt("O arquivo %s não foi localizado", nome));
      throw forms::Exception("O arquivo " + nome + " não pôde ser aberto: " + std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) Falha();
    if (!S_ISREG(st.st_mode))
      throw forms::Exception(nome + " não é um arquivo de retorno: não é um arquivo comum (é " +
                             (S_ISDIR(st.st_mode)    ? "uma pasta"
                              : S_ISFIFO(st.st_mode) ? "um pipe"
                              : S_ISSOCK(st.st_mode) ? "um socket"
                                                     : "um dispositivo") +
                             ")");
    if (st.st_size > kMaiorRetorno)
      throw forms::Exception(nome + " não é um arquivo de retorno: tem " + std::to_string(st.st_size) +
                             " bytes, mais que os " + std::to_string(kMaiorRetorno) +
                             " de 999.999 registros de 400 posições");
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    unsigned char mark[3] = {0, 0, 0};
    const size_t got = Ler(mark, 3);
    size_t inicio = 0;
    if (got >= 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) {
      cod_ = Codificacao::Utf8;
      inicio = 3;
    } else if (got >= 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
      cod_ = Codificacao::Utf16LE;
      inicio = 2;
    } else if (got >= 2 && mark[0] == 0xFE && mark[1] == 0xFF) {
      cod_ = Codificacao::Utf16BE;
      inicio = 2;
    }
    IrPara({static_cast<off_t>(inicio), false, 0});
  }
  ~LeitorRetorno() override {
    if (fd_ >= 0) ::close(fd_);
  }
  LeitorRetorno(const LeitorRetorno&) = delete;
  LeitorRetorno& operator=(const LeitorRetorno&) = delete;

  // Whether the file has at least n lines (n > 0), blank ones included, with the first one in
  // `primeira`; the next line given stays the one it was.
  bool TemLinhas(size_t n, std::string& primeira) {
    const Posicao antes = Aqui();
    size_t contadas = 0;
    while (contadas < n && Crua(contadas == 0 ? primeira : linhaAhead_)) ++contadas;
    IrPara(antes);
    return contadas >= n;
  }

  bool Proxima(std::string& linha) override {
    if (fim_) return false;
    const Posicao antes = Aqui();
    if (!Crua(linha)) return Terminar();
    if (antes.linha < sabidas_ || !EmBranco(linha)) return Dar(antes.linha);
    // A blank line: the end of the file, or a run of lines the file goes on after.
    for (;;) {
      if (!Crua(linhaAhead_)) return Terminar();
      if (!EmBranco(linhaAhead_)) break;
    }
    sabidas_ = proxima_;
    IrPara(antes);
    Crua(linha);
    return Dar(antes.linha);
  }
  size_t Indice() const override { return dada_; }

 private:
  enum class Codificacao { Ansi, Utf8, Utf16LE, Utf16BE };
  // Where a line starts: its byte in the file, whether a CR ended the line before (a LF right
  // after it ends no line), and its number.
  struct Posicao {
    off_t byte;
    bool cr;
    size_t linha;
  };

  [[noreturn]] void Falha() const {
    throw forms::Exception("O arquivo " + nome_ + " não pôde ser lido: " + std::strerror(errno));
  }
  size_t Ler(void* p, size_t n) {
    for (;;) {
      const ssize_t got = ::read(fd_, p, n);
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) Falha();
    }
  }
  Posicao Aqui() const { return {inicioBuf_ + static_cast<off_t>(pos_), cr_, proxima_}; }
  void IrPara(const Posicao& p) {
    if (::lseek(fd_, p.byte, SEEK_SET) < 0) Falha();
    inicioBuf_ = p.byte;
    pos_ = len_ = 0;
    cr_ = p.cr;
    proxima_ = p.linha;
  }
  // The next byte of the file, or -1 at its end.
  int Byte() {
    if (pos_ == len_) {
      inicioBuf_ += static_cast<off_t>(len_);
      pos_ = 0;
      len_ = Ler(buf_, sizeof buf_);
      if (len_ == 0) return -1;
    }
    return static_cast<unsigned char>(buf_[pos_++]);
  }
  static bool EmBranco(const std::string& l) { return l.find_first_not_of(" \t\x1A") == std::string::npos; }
  bool Dar(size_t indice) {
    dada_ = indice;
    return true;
  }
  bool Terminar() {
    fim_ = true;
    return false;
  }

  // The next line of the file, blank or not, as Windows-1252 bytes; false at the end.
  bool Crua(std::string& linha) {
    cur_.clear();
    size_t units = 0;
    bool open = false;
    for (;;) {
      int c = Byte();
      const size_t n = cod_ == Codificacao::Utf16LE || cod_ == Codificacao::Utf16BE ? 2 : 1;
      char bytes[2] = {static_cast<char>(c), 0};
      if (c >= 0 && n == 2) {
        const int d = Byte();
        if (d < 0) {
          c = -1;  // half a unit at the end: no character
        } else {
          bytes[1] = static_cast<char>(d);
          c = cod_ == Codificacao::Utf16LE ? (d << 8 | c) : (c << 8 | d);
        }
      }
      if (c < 0) {
        if (!open) return false;
        break;
      }
      if (c == '\n' && cr_) {
        cr_ = false;
        continue;
      }
      cr_ = false;
      if (c == '\r' || c == '\n') {
        cr_ = c == '\r';
        break;
      }
      open = true;
      cur_.append(bytes, n);
      // UTF-8 counts characters, not bytes: continuation bytes add none.
      if (cod_ == Codificacao::Utf8 && (c & 0xC0) == 0x80) continue;
      if (++units > kMaiorLinha) {
        if (proxima_ == 0) {
          layout_ = laOutro;
          throw forms::Exception(nome_ +
                                 " não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400");
        }
        throw forms::Exception("Arquivo retorno recusado na linha " + std::to_string(proxima_ + 1) +
                               ": o registro tem mais de " + std::to_string(kMaiorLinha) + " posições");
      }
    }
    if (cod_ == Codificacao::Ansi) {
      linha.swap(cur_);
    } else if (cod_ == Codificacao::Utf8) {
      linha = forms::ToWin1252(cur_);
    } else {
      std::u16string u(cur_.size() / 2, u'\0');
      for (size_t i = 0; i < u.size(); ++i) {
        const auto a = static_cast<unsigned char>(cur_[2 * i]),
                   b = static_cast<unsigned char>(cur_[2 * i + 1]);
        u[i] = static_cast<char16_t>(cod_ == Codificacao::Utf16LE ? (b << 8 | a) : (a << 8 | b));
      }
      linha = forms::ToWin1252(QString::fromStdU16String(u).toStdString());
    }
    ++proxima_;
    return true;
  }

  std::string nome_;
  TLayoutArquivo& layout_;
  int fd_ = -1;
  Codificacao cod_ = Codificacao::Ansi;
  char buf_[65536];
  off_t inicioBuf_ = 0;  // the file's byte at buf_[0]
  size_t pos_ = 0, len_ = 0;
  bool cr_ = false;
  size_t proxima_ = 0;  // the number of the line read next
  size_t sabidas_ = 0;  // the lines numbered below it come before a line that is not blank
  size_t dada_ = 0;
  bool fim_ = false;
  std::string cur_, linhaAhead_;
};

// A number as a bank keeps it: its digits without leading zeros ("0057" and "57" are one agency);
// a text with anything but digits and blanks as it is, cleaned.
std::string NumeroDoBanco(const std::string& s) {
  const std::string t = forms::Trim(s);
  if (t.find_first_not_of("0123456789") != std::string::npos) return LimparTexto(t);
  return RemoverZerosEsquerda(t);
}

// What of the beneficiary named in a remittance's headers differs between the first title (a)
// and another (b), as "conta (54321 e não 12345)", or empty when nothing does. The bank and the
// account are compared whole; the agreement, the codes, the document and the name where both
// titles give them (a value not given is the file's).
std::string DiferencaDeCedente(const TcbCedente& a, const TcbCedente& b) {
  struct Campo {
    const char* nome;
    std::string x, y;  // as typed, for the message
    std::string (*normal)(const std::string&);
    bool seDados;  // compared only when both are given
  };
  const TcbContaBancaria& ca = a.ContaBancaria();
  const TcbContaBancaria& cb = b.ContaBancaria();
  auto texto = [](const std::string& s) { return LimparTexto(s); };
  auto numero = [](const std::string& s) { return NumeroDoBanco(s); };
  auto documento = [](const std::string& s) {
    std::string d;
    for (char c : s)
      if (c >= '0' && c <= '9') d += c;
    return RemoverZerosEsquerda(d);
  };
  const Campo campos[] = {
      {"banco", CodigoBanco3(ca.Banco().Codigo()), CodigoBanco3(cb.Banco().Codigo()), texto, false},
      {"agência", ca.CodigoAgencia, cb.CodigoAgencia, numero, false},
      {"dígito da agência", ca.DigitoAgencia, cb.DigitoAgencia, texto, false},
      {"posto da agência", ca.PostoAgencia, cb.PostoAgencia, numero, false},
      {"conta", ca.NumeroConta, cb.NumeroConta, numero, false},
      {"dígito da conta", ca.DigitoConta, cb.DigitoConta, texto, false},
      {"convênio", a.CodigoConvenio, b.CodigoConvenio, numero, true},
      {"código da empresa", a.CodigoEmpresaBanco, b.CodigoEmpresaBanco, numero, true},
      {"código do cedente", a.CodigoCedente, b.CodigoCedente, numero, true},
      {"CPF/CNPJ do cedente", a.NumeroCPFCGC, b.NumeroCPFCGC, documento, true},
      {"nome do cedente", a.Nome, b.Nome, texto, true},
  };
  for (const Campo& c : campos) {
    const std::string x = c.normal(c.x), y = c.normal(c.y);
    if (c.seDados && (x.empty() || y.empty())) continue;
    if (x != y) {
      auto mostrar = [](const std::string& s) {
        return forms::Trim(s).empty() ? std::string("vazio") : forms::Trim(s);
      };
      return std::string(c.nome) + " (" + mostrar(c.y) + " e não " + mostrar(c.x) + ")";
    }
  }
  return {};
}

std::string Money(Currency v) {
  return forms::FormatFloat("#,##0.00", v.ToDouble());
}

std::string Date(forms::TDateTime d) {
  return forms::DateToStr(d);
}

std::string PersonLine(const TcbPessoa& p) {
  switch (p.TipoInscricao) {
    case tiPessoaFisica:
      // A CPF has 11 digits: the 11-place mask.
      return " Nome / CPF      : " + p.Nome + " / " +
             AplicarMascara("!###\\.###\\.###\\-##;0; ", p.NumeroCPFCGC);
    case tiPessoaJuridica:
      return " Nome / CNPJ     : " + p.Nome + " / " +
             AplicarMascara("!##\\.###\\.###\\/####\\-##;0; ", p.NumeroCPFCGC);
    default:
      return " Nome / Inscrição: " + p.Nome + " / " + p.NumeroCPFCGC;
  }
}

void AddressLine(std::vector<std::string>& out, const TcbEndereco& e) {
  const std::string joined =
      e.Rua + e.Numero + e.Complemento + e.Bairro + e.Cidade + e.Estado.str() + e.CEP.str();
  if (forms::Trim(joined).empty()) return;
  out.push_back(" Endereço        : " + e.Rua + " " + e.Numero + " " + e.Complemento + " - " + e.Bairro +
                " - " + e.Cidade + " - " + e.Estado.str() + " - " + AplicarMascara("#####\\-##;0; ", e.CEP));
}

void BankLine(std::vector<std::string>& out, const TcbContaBancaria& c) {
  const TcbBanco& b = c.Banco();
  if (forms::Trim(b.Codigo()).empty()) return;
  out.push_back(" Banco/Ag./Conta : " + b.Codigo() + "-" + b.Digito() + " - " + b.Nome() + " / " +
                forms::Trim(c.CodigoAgencia) + " / " + forms::Trim(c.NumeroConta) + "-" +
                forms::Trim(c.DigitoConta));
}

}  // namespace

std::string TextoTipoOcorrencia(TTipoOcorrencia tipo) {
  switch (tipo) {
    case toRemessaRegistrar:
      return "Registrar o título no banco";
    case toRemessaBaixar:
      return "Baixar o título no banco";
    case toRemessaDebitarEmConta:
      return "Debitar em conta";
    case toRemessaConcederAbatimento:
      return "Conceder abatimento";
    case toRemessaCancelarAbatimento:
      return "Cancelar abatimento";
    case toRemessaConcederDesconto:
      return "Conceder desconto";
    case toRemessaCancelarDesconto:
      return "Cancelar desconto";
    case toRemessaAlterarVencimento:
      return "Alterar vencimento";
    case toRemessaProtestar:
      return "Protestar o título";
    case toRemessaCancelarInstrucaoProtesto:
      return "Cancelar instrução de protesto";
    case toRemessaDispensarJuros:
      return "Dispensar juros";
    case toRemessaAlterarNomeEnderecoSacado:
      return "Alterar nome e endereço do sacado";
    case toRemessaOutrasOcorrencias:
      return "Outras ocorrências de remessa";
    case toRetornoRegistroConfirmado:
      return "Registro do título foi confirmado";
    case toRetornoRegistroRecusado:
      return "Registro do título foi recusado";
    case toRetornoComandoRecusado:
      return "Comando recusado";
    case toRetornoLiquidado:
      return "O título foi liquidado";
    case toRetornoBaixado:
      return "O título foi baixado";
    case toRetornoRecebimentoInstrucaoBaixar:
      return "Recebimento de instrução para baixar título";
    case toRetornoBaixaOuLiquidacaoEstornada:
      return "Baixa / liquidação estornada";
    case toRetornoTituloEmSer:
      return "Título em ser";
    case toRetornoRecebimentoInstrucaoConcederAbatimento:
      return "Recebimento de instrução para conceder abatimento";
    case toRetornoAbatimentoConcedido:
      return "Abatimento concedido";
    case toRetornoRecebimentoInstrucaoCancelarAbatimento:
      return "Recebimento de instrução para cancelar abatimento";
    case toRetornoAbatimentoCancelado:
      return "Abatimento cancelado";
    case toRetornoRecebimentoInstrucaoConcederDesconto:
      return "Recebimento de instrução para conceder desconto";
    case toRetornoDescontoConcedido:
      return "Desconto concedido";
    case toRetornoRecebimentoInstrucaoCancelarDesconto:
      return "Recebimento de instrução para cancelar desconto";
    case toRetornoDescontoCancelado:
      return "Desconto cancelado";
    case toRetornoRecebimentoInstrucaoAlterarDados:
      return "Recebimento de instrução para alterar dados";
    case toRetornoDadosAlterados:
      return "Dados alterados";
    case toRetornoRecebimentoInstrucaoAlterarVencimento:
      return "Recebimento de instrução para alterar vencimento";
    case toRetornoVencimentoAlterado:
      return "Vencimento alterado";
    case toRetornoRecebimentoInstrucaoProtestar:
      return "Recebimento de instrução para protestar título";
    case toRetornoProtestado:
      return "Título protestado";
    case toRetornoRecebimentoInstrucaoSustarProtesto:
      return "Recebimento de instrução para sustar protesto";
    case toRetornoProtestoSustado:
      return "Protesto sustado";
    case toRetornoDebitoEmConta:
      return "Debitado em conta";
    case toRetornoRecebimentoInstrucaoAlterarNomeSacado:
      return "Recebimento de instrução para alterar nome do sacado";
    case toRetornoNomeSacadoAlterado:
      return "Nome do sacado alterado";
    case toRetornoRecebimentoInstrucaoAlterarEnderecoSacado:
      return "Recebimento instrução para alterar endereço do sacado";
    case toRetornoEnderecoSacadoAlterado:
      return "Endereço do sacado alterado";
    case toRetornoEncaminhadoACartorio:
      return "Título encaminhado para cartório";
    case toRetornoRetiradoDeCartorio:
      return "Título retirado do cartório";
    case toRetornoRecebimentoInstrucaoDispensarJuros:
      return "Recebimento de instrucão para dispensar juros";
    case toRetornoJurosDispensados:
      return "Juros dispensados";
    case toRetornoManutencaoTituloVencido:
      return "Manutenção de título vencido";
    case toRetornoRecebimentoInstrucaoAlterarTipoCobranca:
      return "Recebimento de instrução para alterar tipo de cobrança";
    case toRetornoTipoCobrancaAlterado:
      return "Tipo de cobrança alterado";
    case toRetornoDespesasProtesto:
      return "Despesas com protesto";
    case toRetornoDespesasSustacaoProtesto:
      return "Despesas com sustação de protesto";
    case toRetornoProtestoOuSustacaoEstornado:
      return "Protesto ou sustação estornado";
    case toRetornoDebitoTarifas:
      return "Débito de tarifas";
    case toRetornoOutrasOcorrencias:
      return "Outra ocorrência de retorno";
    default:
      return "Outra ocorrência não identificada";
  }
}

bool TcbCobranca::GerarRemessa() {
  if (titulos_.Count() == 0)
    throw forms::Exception("Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia");
  forms::CheckOutputFile(NomeArquivo);
  std::vector<std::string> lines;
  if (TipoMovimento != tmRemessa && TipoMovimento != tmRemessaTeste) TipoMovimento = tmRemessa;

  const TcbCedente& first = titulos_.Items(0).Cedente();
  const std::string code = CodigoBanco3(first.ContaBancaria().Banco().Codigo());
  // One file goes to one bank for one beneficiary's account and agreement, all named once in its
  // headers: a title with another one of them is refused, naming what differs.
  for (int i = 1; i < titulos_.Count(); ++i) {
    const std::string diferenca = DiferencaDeCedente(first, titulos_.Items(i).Cedente());
    if (!diferenca.empty())
      throw forms::Exception(
          "O título " + std::to_string(i + 1) + " difere do primeiro no campo " + diferenca +
          "; um arquivo remessa leva os títulos de um só cedente, conta e convênio do banco " + code);
  }

  std::unique_ptr<TcbModuloBanco> m = ProcurarModuloBanco(code);
  if (!m)
    throw forms::Exception(
        Fmt("Processamento de arquivos remessa / retorno para o banco %s não está disponível", code));
  if (!m->GerarRemessa)
    throw forms::Exception(Fmt("A geração de arquivo remessa para o banco %s não está disponível", code));
  const bool ok = m->GerarRemessa(*this, lines);
  if (!ok) return false;

  std::string bytes;
  for (const std::string& l : lines) bytes += forms::ToWin1252(l) + "\r\n";
  // The owner's alone (0600): a remittance holds the payers' CPF and CNPJ.
  forms::WriteOutputFile(NomeArquivo, bytes, 0600);
  return true;
}

bool TcbCobranca::LerRetorno() {
  LeitorRetorno leitor(NomeArquivo, LayoutArquivo);
  std::string header;  // positions count characters of the file's code page
  if (!leitor.TemLinhas(3, header)) return false;
  const size_t len = header.size();
  std::string code;
  if (len == 240) {
    LayoutArquivo = laCNAB240;
    if (forms::Copy(header, 143, 1) != "2")
      throw forms::Exception(NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB240");
    code = forms::FromWin1252(forms::Copy(header, 1, 3));
  } else if (len == 400) {
    LayoutArquivo = laCNAB400;
    if (forms::Copy(header, 1, 19) != "02RETORNO01COBRANCA")
      throw forms::Exception(NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB400");
    code = forms::FromWin1252(forms::Copy(header, 77, 3));
  } else {
    LayoutArquivo = laOutro;
    throw forms::Exception(NomeArquivo +
                           " não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400");
  }
  TipoMovimento = tmRetorno;

  std::unique_ptr<TcbModuloBanco> m = ProcurarModuloBanco(code);
  if (!m)
    throw forms::Exception(
        Fmt("Processamento de arquivos remessa / retorno para o banco %s não está disponível", code));
  if (!m->LerRetorno)
    throw forms::Exception(Fmt("O processamento de arquivo retorno do banco %s não está disponível", code));

  // The titles held stay when the read fails; the module fills an empty list.
  std::vector<std::unique_ptr<TcbTitulo>> kept;
  while (titulos_.Count() > 0) kept.push_back(titulos_.Extract(0));
  auto restore = [&] {
    titulos_.Clear();
    for (auto& t : kept) titulos_.Insert(titulos_.Count(), std::move(t));
  };
  bool ok = false;
  try {
    ok = m->LerRetorno(*this, leitor);
  } catch (...) {
    restore();
    throw;
  }
  if (!ok) restore();
  return ok;
}

std::vector<std::string> TcbCobranca::Relatorio() const {
  std::vector<std::string> todas;
  Relatorio(
      [&](const std::vector<std::string>& parte) { todas.insert(todas.end(), parte.begin(), parte.end()); });
  return todas;
}

void TcbCobranca::Relatorio(const std::function<void(const std::vector<std::string>&)>& parte) const {
  std::vector<std::string> r;
  const std::string eq(80, '='), dash(80, '-');
  r.push_back(eq);
  r.push_back("");
  r.push_back("Nome do arquivo  : " + NomeArquivo);
  r.push_back("Número do arquivo: " + std::to_string(NumeroArquivo));
  {
    std::string l = "Data do arquivo  : " + Date(DataArquivo);
    if (forms::TimeOf(DataArquivo) != 0)
      l += " " + forms::FormatDateTime(forms::FormatSettings().LongTimeFormat, DataArquivo);
    r.push_back(l);
  }
  r.push_back(std::string("Layout do arquivo: ") + (LayoutArquivo == laCNAB240   ? "CNAB240"
                                                    : LayoutArquivo == laCNAB400 ? "CNAB400"
                                                                                 : "Outro"));
  const char* mov = "Outro";
  switch (TipoMovimento) {
    case tmRemessa:
      mov = "Remessa";
      break;
    case tmRetorno:
      mov = "Retorno";
      break;
    case tmRemessaTeste:
      mov = "Remessa - Teste";
      break;
    case tmRetornoTeste:
      mov = "Retorno - Teste";
      break;
    default:
      break;
  }
  r.push_back(std::string("Tipo de movimento: ") + mov);
  r.push_back("");
  r.push_back(eq);
  parte(r);

  for (int i = 0; i < titulos_.Count(); ++i) {
    r.clear();
    const TcbTitulo& t = titulos_.Items(i);
    auto text = [&](const char* caption, const std::string& v) {
      if (!forms::Trim(v).empty()) r.push_back(caption + v);
    };
    auto date = [&](const char* caption, forms::TDateTime d) {
      if (d != 0) r.push_back(caption + Date(d));
    };
    auto money = [&](const char* caption, Currency v) {
      if (v > Currency()) r.push_back(caption + Money(v));
    };
    r.push_back("");
    r.push_back("Tipo ocorrência  : " + TextoTipoOcorrencia(t.TipoOcorrencia));
    text("Motivo rejeição  : ", t.MotivoRejeicaoComando);
    text("Seu número       : ", t.SeuNumero);
    if (!forms::Trim(t.NossoNumero).empty()) {
      std::string l = "Nosso número     : " + t.NossoNumero;
      if (t.Cedente().ContaBancaria().ImprimirDigitoBoleto == 1) l += "-" + t.DigitoNossoNumero();
      r.push_back(l);
    }
    text("Carteira         : ", t.Carteira);
    text("Número documento : ", t.NumeroDocumento);
    date("Data documento   : ", t.DataDocumento);
    date("Data vencimento  : ", t.DataVencimento);
    date("Data ocorrência  : ", t.DataOcorrencia);
    date("Data crédito     : ", t.DataCredito);
    r.push_back("Valor documento  : " + Money(t.ValorDocumento));
    money("Despesa cobrança : ", t.ValorDespesaCobranca);
    date("Abatimento até   : ", t.DataAbatimento);
    money("Valor abatimento : ", t.ValorAbatimento);
    if (t.ValorDesconto > Currency()) {
      if (t.DataDesconto != 0) {
        r.push_back("Desconto até     : " + Date(t.DataDesconto));
        r.push_back("Vr. desconto/dia : " + Money(t.ValorDesconto));
      } else {
        r.push_back("Valor desconto   : " + Money(t.ValorDesconto));
      }
    }
    if (t.ValorMoraJuros > Currency()) {
      if (t.DataMoraJuros != 0) {
        r.push_back("Juros a partir de: " + Date(t.DataMoraJuros));
        r.push_back("Valor juros/dia  : " + Money(t.ValorMoraJuros));
      } else {
        r.push_back("Valor mora/juros : " + Money(t.ValorMoraJuros));
      }
    }
    money("Outros acréscimos: ", t.ValorOutrosCreditos);
    money("Valor IOF        : ", t.ValorIOF);
    if (t.DataCredito != 0)
      r.push_back("Valor do crédito : " +
                  Money(t.ValorDocumento - t.ValorDespesaCobranca - t.ValorAbatimento - t.ValorDesconto +
                        t.ValorMoraJuros + t.ValorOutrosCreditos - t.ValorOutrasDespesas));
    date("Protestar em     : ", t.DataProtesto);
    date("Baixar em        : ", t.DataBaixa);
    r.push_back("CEDENTE");
    r.push_back(PersonLine(t.Cedente()));
    AddressLine(r, t.Cedente().Endereco());
    BankLine(r, t.Cedente().ContaBancaria());
    {
      const std::string cc = forms::Trim(t.Cedente().CodigoCedente);
      const std::string dc = forms::Trim(t.Cedente().DigitoCodigoCedente);
      if (!(cc + dc).empty()) r.push_back(" Código cedente  : " + cc + "-" + dc);
    }
    r.push_back("SACADO");
    r.push_back(PersonLine(t.Sacado()));
    AddressLine(r, t.Sacado().Endereco());
    BankLine(r, t.Sacado().ContaBancaria());
    {
      std::string instr;
      for (size_t k = 0; k < t.Instrucoes().size(); ++k) {
        if (k) instr += "\r\n";
        instr += t.Instrucoes()[k];
      }
      if (!forms::Trim(instr).empty()) {
        r.push_back("<INSTRUÇÕES>     :");
        r.push_back(instr);
      }
    }
    r.push_back("");
    r.push_back(dash);
    parte(r);
  }
}
