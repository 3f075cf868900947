// The collection file: remittance and return files through the bank modules, and the report.
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <fstream>
#include <iterator>

#include "bankslip/cbCobranca.h"
#include "bankslip/modulos/ModulosBanco.h"
#include "forms/core/Encoding.h"
#include "forms/core/StrUtils.h"

namespace {

std::string Fmt(const char* message, const std::string& arg) {
  return forms::StringReplace(message, "%s", arg, forms::rfReplaceAll);
}

size_t Length(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

// Bytes of a text file as UTF-8: a byte-order mark selects UTF-8 or UTF-16, otherwise the
// bytes are the ANSI code page (Windows-1252).
std::string DecodeFile(const std::string& bytes) {
  auto starts = [&](const char* bom, size_t n) {
    return bytes.size() >= n && bytes.compare(0, n, bom, n) == 0;
  };
  if (starts("\xEF\xBB\xBF", 3)) return bytes.substr(3);
  if (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2)) {
    const bool le = static_cast<unsigned char>(bytes[0]) == 0xFF;
    std::u16string u;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      unsigned char a = static_cast<unsigned char>(bytes[i]);
      unsigned char b = static_cast<unsigned char>(bytes[i + 1]);
      u += static_cast<char16_t>(le ? (b << 8 | a) : (a << 8 | b));
    }
    return QString::fromStdU16String(u).toStdString();
  }
  return forms::FromWin1252(bytes);
}

// Lines ended by CR LF, LF or CR; a break at the very end opens no further line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  bool open = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      open = false;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur += c;
      open = true;
    }
  }
  if (open) lines.push_back(cur);
  return lines;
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
  std::vector<std::string> lines;
  if (TipoMovimento != tmRemessa && TipoMovimento != tmRemessaTeste) TipoMovimento = tmRemessa;

  const TcbContaBancaria& first = titulos_.Items(0).Cedente().ContaBancaria();
  const std::string code = CodigoBanco3(first.Banco().Codigo());
  // One file goes to one bank for one account: a title of another bank or account is refused.
  for (int i = 1; i < titulos_.Count(); ++i) {
    const TcbContaBancaria& c = titulos_.Items(i).Cedente().ContaBancaria();
    if (CodigoBanco3(c.Banco().Codigo()) != code || c.CodigoAgencia != first.CodigoAgencia ||
        c.NumeroConta != first.NumeroConta || c.DigitoConta != first.DigitoConta)
      throw forms::Exception("O título " + std::to_string(i + 1) +
                             " é de outro banco ou de outra conta que o primeiro; um arquivo "
                             "remessa leva os títulos de uma só conta do banco " +
                             code);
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
  // Written whole to a new file that replaces the old one only when complete.
  QSaveFile f(QString::fromStdString(NomeArquivo));
  if (!f.open(QIODevice::WriteOnly) ||
      f.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
      !f.commit())
    throw forms::Exception("Não foi possível gravar o arquivo " + NomeArquivo);
  return true;
}

bool TcbCobranca::LerRetorno() {
  if (!QFile::exists(QString::fromStdString(NomeArquivo)))
    throw forms::Exception(Fmt("O arquivo %s não foi localizado", NomeArquivo));
  std::ifstream in(NomeArquivo, std::ios::binary);
  if (!in) throw forms::Exception(Fmt("O arquivo %s não foi localizado", NomeArquivo));
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<std::string> lines = SplitLines(DecodeFile(bytes));
  if (lines.size() < 3) return false;

  // Positions count characters of the file's code page.
  const std::string header = forms::ToWin1252(lines[0]);
  const size_t len = Length(lines[0]);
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
    ok = m->LerRetorno(*this, lines);
  } catch (...) {
    restore();
    throw;
  }
  if (!ok) restore();
  return ok;
}

std::vector<std::string> TcbCobranca::Relatorio() const {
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

  for (int i = 0; i < titulos_.Count(); ++i) {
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
  }
  return r;
}
