#include "bankslip/modulos/Auxiliares.h"

#include <cmath>
#include <map>

#include "bankslip/cbCobranca.h"
#include "bankslip/modulos/ModulosBanco.h"
#include "forms/core/Encoding.h"
#include "forms/core/StrUtils.h"
#include "pix/PixUtil.h"

namespace modulos {

std::string Digitos(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

bool CampoVazio(const std::string& s) {
  return s.find_first_not_of(" \t") == std::string::npos;
}

std::string DigitosCampo(const std::string& s, const char* campo) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const std::string v = s.substr(b, s.find_last_not_of(" \t") - b + 1);
  for (char c : v)
    if (c < '0' || c > '9')
      throw forms::Exception(std::string("O campo ") + campo + " (" + s + ") deve ter só dígitos");
  return v;
}

namespace {

std::string Alinhar(std::string d, const std::string& original, int width, const char* campo) {
  const size_t significant = d.find_first_not_of('0');
  d = significant == std::string::npos ? std::string() : d.substr(significant);
  if (static_cast<int>(d.size()) > width)
    throw forms::Exception(std::string("O campo ") + campo + " (" + forms::Trim(original) + ") tem mais de " +
                           std::to_string(width) + (width == 1 ? " dígito" : " dígitos"));
  return std::string(static_cast<size_t>(width) - d.size(), '0') + d;
}

}  // namespace

std::string Num(const std::string& s, int width, const char* campo) {
  const std::string d = DigitosCampo(s, campo);
  if (d.empty()) throw forms::Exception(std::string("O campo ") + campo + " está vazio");
  return Alinhar(d, s, width, campo);
}

std::string Num(int64_t v, int width, const char* campo) {
  if (v < 0)
    throw forms::Exception(std::string("O campo ") + campo + " (" + std::to_string(v) +
                           ") não pode ser negativo");
  return Num(std::to_string(v), width, campo);
}

std::string Codigo(const std::string& s, int width, const char* campo) {
  const std::string v = Num(s, width, campo);
  if (v.find_first_not_of('0') == std::string::npos)
    throw forms::Exception(std::string("O campo ") + campo + " (" + forms::Trim(s) + ") não pode ser zero");
  return v;
}

std::string NumeroArquivo(const TcbCobranca& cob, int width) {
  if (cob.NumeroArquivo <= 0)
    throw forms::Exception("O número do arquivo (" + std::to_string(cob.NumeroArquivo) +
                           ") deve ser 1 ou mais: é a sequência das remessas ao banco");
  return Num(cob.NumeroArquivo, width, "número do arquivo");
}

std::string NumOpcional(const std::string& s, int width, const char* campo) {
  return Alinhar(DigitosCampo(s, campo), s, width, campo);
}

std::string NumLido(const std::string& s, int width, const char* campo) {
  return Alinhar(Digitos(s), s, width, campo);
}

std::string NossoNumero(const TcbTitulo& t, int width) {
  const std::string d = DigitosCampo(t.NossoNumero, "nosso número");
  if (d.empty()) throw forms::Exception("O nosso número do título está vazio");
  if (d.find_first_not_of('0') == std::string::npos)
    throw forms::Exception("O nosso número do título não pode ser zero (" + d + ")");
  return Alinhar(d, t.NossoNumero, width, "nosso número");
}

bool NumeroDadoPeloBanco(const TcbTitulo& t) {
  return t.EmissaoBoleto == ebBancoEmite &&
         DigitosCampo(t.NossoNumero, "nosso número").find_first_not_of('0') == std::string::npos;
}

std::string Ident(const std::string& s, int width, const char* campo) {
  const std::string cleaned = LimparTexto(s);
  if (cleaned != forms::Trim(s))
    throw forms::Exception(
        std::string("O campo ") + campo + " (" + forms::Trim(s) + ") iria ao arquivo como " + cleaned +
        ": o arquivo leva só letras maiúsculas sem acento, dígitos, espaços e sinais ASCII "
        "(sem \"?\")");
  if (static_cast<int>(cleaned.size()) > width)
    throw forms::Exception(std::string("O campo ") + campo + " (" + forms::Trim(s) + ") tem mais de " +
                           std::to_string(width) + (width == 1 ? " caractere" : " caracteres"));
  return Alfa(cleaned, width);
}

void ConferirNome(const std::string& s, const char* campo, bool obrigatorio) {
  if (!forms::Trim(LimparTexto(s)).empty()) return;
  if (forms::Trim(s).empty()) {
    if (obrigatorio) throw forms::Exception(std::string("O campo ") + campo + " está vazio");
    return;
  }
  throw forms::Exception(
      std::string("O campo ") + campo + " (" + forms::Trim(s) +
      ") ficaria em branco no arquivo, que leva só letras latinas, dígitos e sinais ASCII");
}

std::string Documento(const std::string& s, int width, const char* campo, bool opcional) {
  std::string d;
  for (char c : s) {
    if (c >= '0' && c <= '9')
      d += c;
    else if (c != '.' && c != '-' && c != '/' && c != ' ' && c != '\t')
      throw forms::Exception(std::string("O campo ") + campo + " (" + s + ") deve ter só dígitos");
  }
  return opcional ? NumOpcional(d, width, campo) : Num(d, width, campo);
}

std::string DocumentoPessoa(const TcbPessoa& p, int width, const char* campo) {
  if (p.TipoInscricao == tiOutro) return Documento(p.NumeroCPFCGC, width, campo, true);
  const std::string v = Documento(p.NumeroCPFCGC, width, campo);
  const bool cpf = p.TipoInscricao == tiPessoaFisica;
  const size_t size = cpf ? 11 : 14;
  // Its digits without leading zeros, brought back to the document's length (a number kept as a
  // number loses them): more is no CPF or CNPJ.
  std::string d = RemoverZerosEsquerda(Digitos(p.NumeroCPFCGC));
  if (d.size() > size)
    throw forms::Exception(std::string("O campo ") + campo + " (" + forms::Trim(p.NumeroCPFCGC) + ") tem " +
                           std::to_string(d.size()) + " dígitos; um " + (cpf ? "CPF" : "CNPJ") + " tem " +
                           std::to_string(size));
  d.insert(0, size - d.size(), '0');
  if (!(cpf ? pix::ValidarCPF(d) : pix::ValidarCNPJ(d)))
    throw forms::Exception(std::string("O campo ") + campo + " (" + forms::Trim(p.NumeroCPFCGC) +
                           ") não é um " + (cpf ? "CPF" : "CNPJ") +
                           " válido: os dígitos verificadores não conferem");
  return v;
}

std::string Cep(const std::string& s, const char* campo) {
  const std::string d = Digitos(s);
  if (d.size() != 8)
    throw forms::Exception(std::string("O campo ") + campo + " (" + forms::Trim(s) + ") deve ter 8 dígitos");
  return d;
}

std::string Alfa(const std::string& s, int width) {
  return AjustarTexto(s, width, true, ' ');
}

std::string Valor(Currency v, int width, const char* campo) {
  if (v < Currency())
    throw forms::Exception(std::string("O campo ") + campo + " (" + v.ToString(2) +
                           ") não pode ser negativo");
  if (v.Raw() % 100 != 0)
    throw forms::Exception(std::string("O campo ") + campo + " (" + v.ToString(4) +
                           ") tem mais de duas casas decimais: o arquivo leva centavos");
  return Num(v.Cents(), width, campo);
}

std::string Data8(forms::TDateTime d) {
  if (d == 0) return "00000000";
  return forms::FormatDateTime("ddmmyyyy", d);
}

std::string Data6(forms::TDateTime d, const char* campo) {
  if (d == 0) return "000000";
  int y = 0, m = 0, day = 0;
  forms::DecodeDate(d, y, m, day);
  if (y < 2000 || y > 2099)
    throw forms::Exception(std::string("O campo ") + campo + " (" + forms::DateToStr(d) +
                           ") não cabe no ano de dois dígitos do arquivo, que vai de 2000 a 2099");
  return forms::FormatDateTime("ddmmyy", d);
}

std::string Campo(const std::string& linha, int pos, int len) {
  return forms::FromWin1252(forms::Copy(linha, pos, len));
}

std::string CampoLimpo(const std::string& linha, int pos, int len) {
  return forms::Trim(Campo(linha, pos, len));
}

int64_t CampoNumero(const std::string& linha, int pos, int len) {
  int64_t v = 0;
  for (char c : Digitos(Campo(linha, pos, len))) v = v * 10 + (c - '0');
  return v;
}

Currency CampoValor(const std::string& linha, int pos, int len) {
  return Currency::FromCents(CampoNumero(linha, pos, len));
}

namespace {

std::string Posicoes(int pos, int len) {
  return std::to_string(pos) + "-" + std::to_string(pos + len - 1);
}

forms::TDateTime DataLida(const std::string& linha, size_t indice, int pos, int len, const char* campo,
                          bool evento) {
  const std::string s = Campo(linha, pos, len);
  if (s.find_first_not_of(" ") == std::string::npos || s.find_first_not_of("0") == std::string::npos)
    return 0;
  auto recusar = [&](const std::string& motivo) {
    RecusarRetorno(indice, std::string("a ") + campo + " (posições " + Posicoes(pos, len) + ") " + motivo);
  };
  forms::TDateTime out = 0;
  const bool digitos =
      static_cast<int>(s.size()) == len && s.find_first_not_of("0123456789") == std::string::npos;
  int ano = 0;
  if (digitos) {
    ano = std::stoi(s.substr(4));
    if (len == 6) ano += ano < 70 ? 2000 : 1900;  // two-digit years of collection files
  }
  if (!digitos || !forms::TryEncodeDate(ano, std::stoi(s.substr(2, 2)), std::stoi(s.substr(0, 2)), out))
    recusar("não é uma data: \"" + s + "\"");
  static const forms::TDateTime kBase = forms::EncodeDate(1997, 10, 7);
  if (evento && out < kBase)
    recusar("é " + forms::DateToStr(out) +
            ", anterior a 07/10/1997, quando começou a cobrança com fator de vencimento");
  return out;
}

}  // namespace

forms::TDateTime DataLida8(const std::string& linha, size_t indice, int pos, const char* campo, bool evento) {
  return DataLida(linha, indice, pos, 8, campo, evento);
}

forms::TDateTime DataLida6(const std::string& linha, size_t indice, int pos, const char* campo, bool evento) {
  return DataLida(linha, indice, pos, 6, campo, evento);
}

std::string DiasAposVencimento(const TcbTitulo& t, forms::TDateTime data, int width, const char* campo) {
  const int64_t dias = static_cast<int64_t>(std::floor(data) - std::floor(t.DataVencimento));
  if (dias <= 0)
    throw forms::Exception(std::string("O campo ") + campo + " (" + std::to_string(dias) +
                           ") pede uma data depois do vencimento");
  return Num(dias, width, campo);
}

void RecusarComando(const TcbTitulo& t, int indice, const std::string& layout) {
  throw forms::Exception("Título " + std::to_string(indice + 1) + ": o comando \"" +
                         TextoTipoOcorrencia(t.TipoOcorrencia) + "\" não tem código no arquivo remessa " +
                         layout + " do banco " + CodigoBanco3(t.Cedente().ContaBancaria().Banco().Codigo()));
}

namespace {

// What a remittance registers of the title's value: the value itself (no registered title is of
// 0), and a discount and an abatement that leave something of it to pay.
void ConferirValores(const TcbTitulo& t) {
  const Currency valor = t.ValorDocumento;
  if (valor == Currency()) throw forms::Exception(kValorZeroRegistrado);
  if (valor < Currency()) return;  // refused with the barcode's value
  const std::string doc = " do que o valor do documento (" + valor.ToString(2) + ")";
  if (t.ValorDesconto > valor)
    throw forms::Exception("O campo valor do desconto (" + t.ValorDesconto.ToString(2) + ") é maior" + doc);
  if (t.ValorAbatimento > valor)
    throw forms::Exception("O campo valor do abatimento (" + t.ValorAbatimento.ToString(2) + ") é maior" +
                           doc);
  if (t.ValorDesconto > Currency() && t.ValorAbatimento > Currency() &&
      t.ValorDesconto + t.ValorAbatimento > valor)
    throw forms::Exception("Os campos valor do desconto (" + t.ValorDesconto.ToString(2) +
                           ") e valor do abatimento (" + t.ValorAbatimento.ToString(2) + ") somam mais" +
                           doc);
}

}  // namespace

void ConferirTituloRemessa(const TcbTitulo& t, int indice) {
  try {
    if (NumeroDadoPeloBanco(t)) {
      // The bank numbers the title and makes its barcode: what the title gives of it must fit.
      ValorCodigoBarra(t.ValorDocumento);
      ObterFatorVencimento(t.DataVencimento);
    } else {
      NossoNumero(t, 20);
      std::unique_ptr<TcbModuloBanco> m =
          ProcurarModuloBanco(CodigoBanco3(t.Cedente().ContaBancaria().Banco().Codigo()));
      if (m && m->GetCampoLivreCodigoBarra) ComporCodigoBarra(t);
    }
    ConferirValores(t);
    ConferirNome(t.Cedente().Nome, "nome do cedente", true);
    ConferirNome(t.Sacado().Nome, "nome do sacado", true);
    ConferirNome(t.SacadoAvalista().Nome, "nome do sacador avalista", false);
  } catch (const forms::Exception& e) {
    throw forms::Exception("Título " + std::to_string(indice + 1) + ": " + e.Message());
  }
}

void ConferirTitulosRemessa(const TcbCobranca& cob, std::string (*numeroNoArquivo)(const TcbTitulo&)) {
  std::map<std::string, int> numeros;  // the number in the bank's eyes -> title
  for (int i = 0; i < cob.Titulos().Count(); ++i) {
    const TcbTitulo& t = cob.Titulos().Items(i);
    ConferirTituloRemessa(t, i);
    if (NumeroDadoPeloBanco(t)) continue;
    const std::string chave = numeroNoArquivo
                                  ? forms::Trim(DoTitulo(i, [&] { return numeroNoArquivo(t); }))
                                  : RemoverZerosEsquerda(Digitos(t.Carteira)) + "/" +
                                        RemoverZerosEsquerda(DigitosCampo(t.NossoNumero, "nosso número"));
    const auto [it, novo] = numeros.emplace(chave, i);
    if (!novo)
      throw forms::Exception(
          "Título " + std::to_string(i + 1) + ": o nosso número " + forms::Trim(t.NossoNumero) +
          (numeroNoArquivo ? " (" + chave + " no arquivo)" : std::string()) + " é o mesmo do título " +
          std::to_string(it->second + 1) + " (" + forms::Trim(cob.Titulos().Items(it->second).NossoNumero) +
          "); o banco registraria um só título");
  }
}

bool TemInstrucao(const TcbTitulo& t, forms::TDateTime data, const char* instrucao) {
  if (data == 0) return false;
  if (t.DataVencimento == 0)
    throw forms::Exception(std::string("a instrução de ") + instrucao + " (" + forms::DateToStr(data) +
                           ") conta dias do vencimento, e o título não tem data de vencimento");
  return true;
}

void RecusasRetorno::Fim() const {
  if (!estrutura_.empty()) throw forms::Exception(estrutura_);
  if (!leitura_.empty()) throw forms::Exception(leitura_);
}

void ConferirLiquidacao(const TcbTitulo& t, size_t indice) {
  switch (t.TipoOcorrencia) {
    case toRetornoLiquidado:
    case toRetornoLiquidadoEmCartorio:
    case toRetornoLiquidadoParcialmente:
    case toRetornoLiquidadoSaldoRestante:
    case toRetornoLiquidadoSemRegistro:
    case toRetornoLiquidadoPorConta:
      break;
    default:
      return;
  }
  const std::string quem = "o título liquidado (ocorrência " + t.OcorrenciaOriginal + ")";
  if (forms::Trim(t.NossoNumero).find_first_not_of('0') == std::string::npos)
    RecusarRetorno(indice, quem + " não tem nosso número");
  if (t.ValorCobrado <= Currency()) RecusarRetorno(indice, quem + " não tem o valor pago");
  if (t.DataOcorrencia == 0) RecusarRetorno(indice, quem + " não tem a data da ocorrência");
  if (t.DataCredito == 0) RecusarRetorno(indice, quem + " não tem a data do crédito");
  // What a payer may have paid: the title's value and what the record says was added to it.
  const Currency acrescimos = t.ValorMoraJuros + t.ValorOutrosCreditos + t.ValorIOF;
  if (t.ValorDocumento > Currency() && t.ValorCobrado > t.ValorDocumento + acrescimos)
    RecusarRetorno(indice, quem + " tem o valor pago de " + t.ValorCobrado.ToString(2) +
                               ", mais que o valor do título (" + t.ValorDocumento.ToString(2) +
                               ") com os juros, acréscimos e IOF do registro (" + acrescimos.ToString(2) +
                               ")");
}

bool SoDigitos(const std::string& line, int pos, int len) {
  if (pos < 1 || static_cast<size_t>(pos - 1 + len) > line.size()) return false;
  for (int i = 0; i < len; ++i) {
    const char c = line[static_cast<size_t>(pos - 1 + i)];
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool EmBranco(const std::string& line, int pos, int len) {
  if (pos < 1 || static_cast<size_t>(pos - 1 + len) > line.size()) return false;
  return line.compare(static_cast<size_t>(pos - 1), static_cast<size_t>(len),
                      std::string(static_cast<size_t>(len), ' ')) == 0;
}

void RecusarRetorno(size_t indice, const std::string& motivo) {
  throw forms::Exception("Arquivo retorno recusado na linha " + std::to_string(indice + 1) + ": " + motivo);
}

void ExigirDigitos(const std::string& line, size_t indice,
                   std::initializer_list<std::pair<int, int>> campos) {
  for (const auto& [pos, len] : campos)
    if (!SoDigitos(line, pos, len))
      RecusarRetorno(indice, "as posições " + Posicoes(pos, len) + " deveriam ter só dígitos (\"" +
                                 Campo(line, pos, len) + "\")");
}

void ExigirNumeros(const std::string& line, size_t indice,
                   std::initializer_list<std::pair<int, int>> campos) {
  for (const auto& [pos, len] : campos)
    if (!SoDigitos(line, pos, len) && !EmBranco(line, pos, len))
      RecusarRetorno(indice, "as posições " + Posicoes(pos, len) + " deveriam ter só dígitos (\"" +
                                 Campo(line, pos, len) + "\")");
}

std::string MotivoRejeicao(const std::string& line, int pos, int len) {
  const std::string m = CampoLimpo(line, pos, len);
  return m.find_first_not_of("0 ") == std::string::npos ? std::string() : m;
}

std::string TipoInscricao1(const TcbPessoa& p) {
  switch (p.TipoInscricao) {
    case tiPessoaFisica:
      return "1";
    case tiPessoaJuridica:
      return "2";
    default:
      return "9";
  }
}

std::string CodigoEspecie(const TcbTitulo& t) {
  // Positions of TEspecieDocumento to the FEBRABAN kind codes; 99 = other.
  static const char* const kCodes[] = {"99", "20", "01", "99", "99", "99", "27", "28", "29", "02", "03",
                                       "06", "04", "05", "18", "07", "21", "08", "09", "10", "11", "19",
                                       "12", "13", "16", "99", "22", "17", "14", "15", "26"};
  const int i = static_cast<int>(t.EspecieDocumento);
  return i >= 0 && i < 31 ? kCodes[i] : "99";
}

std::string Linha(const std::string& joined, int width, const char* registro) {
  std::string line = forms::ToWin1252(joined);
  if (static_cast<int>(line.size()) != width)
    throw forms::Exception(std::string("O registro ") + registro + " tem " + std::to_string(line.size()) +
                           " posições em vez de " + std::to_string(width));
  return forms::FromWin1252(line);
}

}  // namespace modulos
