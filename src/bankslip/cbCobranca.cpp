// The data model of the bank-slip core: persons, accounts, banks, titles and their list, and
// the shared text routines.
#include "bankslip/cbCobranca.h"

#include <QString>

#include "bankslip/modulos/ModulosBanco.h"
#include "forms/core/StrUtils.h"

namespace {

// UTF-8 text to code points; invalid sequences become U+FFFD.
std::u32string Decode(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toStdU32String();
}

std::string Encode(const std::u32string& s) {
  return QString::fromStdU32String(s).toStdString();
}

std::string Fmt(const char* message, const std::string& arg) {
  return forms::StringReplace(message, "%s", arg, forms::rfReplaceAll);
}

}  // namespace

std::string CortarTexto(const std::string& s, int n) {
  std::u32string u = Decode(s);
  if (static_cast<int>(u.size()) <= n) return s;
  return Encode(u.substr(0, static_cast<size_t>(n)));
}

// ---------------------------------------------------------------------------------------------
// Text routines.

std::string LimparTexto(const std::string& Texto) {
  // Composed first: a letter typed as a plain letter and its combining mark ("E" and U+0301) is
  // the accented letter, folded as such, not a letter and a blank.
  std::u32string u = QString::fromStdU32String(Decode(Texto))
                         .normalized(QString::NormalizationForm_C)
                         .toUpper()
                         .toStdU32String();
  size_t b = 0, e = u.size();
  while (b < e && u[b] <= U' ') ++b;
  while (e > b && u[e - 1] <= U' ') --e;
  u = u.substr(b, e - b);

  std::string text;
  text.reserve(u.size());
  for (char32_t c : u) {
    if (c >= 32 && c <= 126 && c != U'?') {
      text += static_cast<char>(c);
      continue;
    }
    switch (c) {
      case U'À':
      case U'Á':
      case U'Â':
      case U'Ã':
      case U'Ä':
        text += 'A';
        break;
      case U'Ç':
        text += 'C';
        break;
      case U'È':
      case U'É':
      case U'Ê':
      case U'Ë':
        text += 'E';
        break;
      case U'Ì':
      case U'Í':
      case U'Î':
      case U'Ï':
        text += 'I';
        break;
      case U'Ñ':
        text += 'N';
        break;
      case U'Ò':
      case U'Ó':
      case U'Ô':
      case U'Õ':
      case U'Ö':
        text += 'O';
        break;
      case U'Ù':
      case U'Ú':
      case U'Û':
      case U'Ü':
        text += 'U';
        break;
      default:
        text += ' ';
    }
  }
  return text;
}

std::string AjustarTexto(const std::string& Texto, int Width, bool AlinharEsquerda, char Preenchimento) {
  const bool fillOk = (Preenchimento >= '0' && Preenchimento <= '9') ||
                      (Preenchimento >= 'A' && Preenchimento <= 'Z') ||
                      (Preenchimento >= 'a' && Preenchimento <= 'z');
  const char fill = fillOk ? Preenchimento : ' ';
  const std::string text = LimparTexto(Texto);
  const int width = Width < 0 ? 0 : Width;
  const int len = static_cast<int>(text.size());
  const int missing = width > len ? width - len : 0;
  std::string result;
  if (AlinharEsquerda) {
    result = text.substr(0, static_cast<size_t>(std::min(width, len))) +
             std::string(static_cast<size_t>(missing), fill);
  } else {
    result = std::string(static_cast<size_t>(missing), fill) +
             (len > width ? text.substr(static_cast<size_t>(len - width)) : text);
  }
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

std::string AplicarMascara(const std::string& Mascara, const std::string& Valor) {
  // Split "pattern;save;blank" (a "\;" in the pattern is a literal).
  std::string pattern;
  std::vector<std::string> tail;
  {
    size_t i = 0;
    for (; i < Mascara.size(); ++i) {
      if (Mascara[i] == '\\' && i + 1 < Mascara.size()) {
        pattern += Mascara[i];
        pattern += Mascara[++i];
      } else if (Mascara[i] == ';') {
        break;
      } else {
        pattern += Mascara[i];
      }
    }
    std::string rest = i < Mascara.size() ? Mascara.substr(i + 1) : std::string();
    size_t start = 0;
    while (i < Mascara.size()) {
      size_t p = rest.find(';', start);
      tail.push_back(rest.substr(start, p == std::string::npos ? std::string::npos : p - start));
      if (p == std::string::npos) break;
      start = p + 1;
    }
  }
  char blank = ' ';
  if (tail.size() >= 2 && !tail.back().empty()) blank = tail.back()[0];
  bool fromRight = false;
  if (!pattern.empty() && pattern[0] == '!') {
    fromRight = true;
    pattern.erase(0, 1);
  }
  // Elements of the pattern: a place (true) or a literal character.
  struct Element {
    bool place;
    char literal;
  };
  std::vector<Element> elements;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      elements.push_back({false, pattern[++i]});
    } else if (c == '#' || c == '0' || c == '9' || c == 'L' || c == 'l' || c == 'A' || c == 'a' || c == 'C' ||
               c == 'c') {
      elements.push_back({true, 0});
    } else {
      elements.push_back({false, c});
    }
  }
  std::u32string value = Decode(Valor);
  std::u32string out;
  if (!fromRight) {
    size_t v = 0;
    for (const Element& el : elements) {
      if (!el.place) {
        out += static_cast<char32_t>(static_cast<unsigned char>(el.literal));
      } else {
        out += v < value.size() ? value[v++] : static_cast<char32_t>(blank);
      }
    }
    if (v < value.size()) out += value.substr(v);
  } else {
    size_t v = value.size();
    std::u32string rev;
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
      if (!it->place) {
        rev += static_cast<char32_t>(static_cast<unsigned char>(it->literal));
      } else {
        rev += v > 0 ? value[--v] : static_cast<char32_t>(blank);
      }
    }
    out = value.substr(0, v);
    out.append(rev.rbegin(), rev.rend());
  }
  return Encode(out);
}

std::string RemoverZerosEsquerda(const std::string& Texto) {
  for (size_t i = 0; i < Texto.size(); ++i) {
    char c = Texto[i];
    if (c == '-' || (c >= '1' && c <= '9')) return Texto.substr(i);
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// Persons, accounts, banks.

void TcbEndereco::Assign(const TcbEndereco& a) {
  Rua = a.Rua;
  Numero = a.Numero;
  Complemento = a.Complemento;
  Bairro = a.Bairro;
  Cidade = a.Cidade;
  Estado = a.Estado;
  CEP = a.CEP;
  EMail = a.EMail;
}

void TcbBanco::SetCodigo(const std::string& value) {
  // A code of more than three characters (leading zeros aside) is refused, not cut.
  const std::string given = forms::Trim(value);
  const size_t first = given.find_first_not_of('0');
  if (first != std::string::npos && given.size() - first > 3)
    throw forms::Exception("O código do banco (" + given + ") tem mais de três dígitos");
  std::string c = AjustarTexto(value, 3, false, '0');
  codigo_ = c == "000" ? std::string() : c;
}

std::string TcbBanco::Digito() const {
  if (codigo_.empty()) return {};
  return DigitoModulo11(codigo_, 9, false);
}

std::string TcbBanco::Nome() const {
  const std::string code = codigo_.empty() ? std::string("000") : codigo_;
  std::unique_ptr<TcbModuloBanco> m = ProcurarModuloBanco(code);
  if (!m) throw forms::Exception(Fmt("O banco %s não está disponível", code));
  if (!m->GetNomeBanco) throw forms::Exception(Fmt("O nome do banco %s não está disponível", code));
  return m->GetNomeBanco();
}

void TcbBanco::Assign(const TcbBanco& a) {
  SetCodigo(a.Codigo());
}

TcbContaBancaria::TcbContaBancaria() : banco_(std::make_unique<TcbBanco>()) {}
TcbContaBancaria::~TcbContaBancaria() = default;

void TcbContaBancaria::Assign(const TcbContaBancaria& a) {
  banco_->Assign(a.Banco());
  CodigoAgencia = a.CodigoAgencia;
  DigitoAgencia = a.DigitoAgencia;
  PostoAgencia = a.PostoAgencia;
  NumeroConta = a.NumeroConta;
  DigitoConta = a.DigitoConta;
  NomeCliente = a.NomeCliente;
  TipoConta = a.TipoConta;
  UsoBanco = a.UsoBanco;
  TipoContrato = a.TipoContrato;
  NumeroContrato = a.NumeroContrato;
  DigitoContrato = a.DigitoContrato;
}

void TcbContaBancaria::AssignAll(const TcbContaBancaria& a) {
  Assign(a);
  BancoCorrespondente = a.BancoCorrespondente;
  CodigoAgenciaCorrespondente = a.CodigoAgenciaCorrespondente;
  DigitoAgenciaCorrespondente = a.DigitoAgenciaCorrespondente;
  NumeroContaCorrespondente = a.NumeroContaCorrespondente;
  DigitoContaCorrespondente = a.DigitoContaCorrespondente;
  CIP = a.CIP;
  ImprimirDigitoBoleto = a.ImprimirDigitoBoleto;
  NossoNumeroRegraPadrao = a.NossoNumeroRegraPadrao;
  BoletoResponsabilidade = a.BoletoResponsabilidade;
}

TcbPessoa::TcbPessoa() = default;
TcbPessoa::~TcbPessoa() = default;

namespace {
// What a part not made yet reads as.
// A part made on its first change; read before that, it is the empty part.
template <class T>
T& Feito(std::unique_ptr<T>& part) {
  if (!part) part = std::make_unique<T>();
  return *part;
}
template <class T>
const T& Lido(const std::unique_ptr<T>& part) {
  static const T empty;
  return part ? *part : empty;
}
}  // namespace

TcbEndereco& TcbPessoa::Endereco() {
  return Feito(endereco_);
}
const TcbEndereco& TcbPessoa::Endereco() const {
  return Lido(endereco_);
}
TcbContaBancaria& TcbPessoa::ContaBancaria() {
  return Feito(conta_);
}
const TcbContaBancaria& TcbPessoa::ContaBancaria() const {
  return Lido(conta_);
}

void TcbPessoa::AssignContaCompleta(const TcbPessoa& a) {
  if (a.conta_ || conta_) ContaBancaria().AssignAll(a.ContaBancaria());
}

void TcbPessoa::Assign(const TcbPessoa& a) {
  TipoInscricao = a.TipoInscricao;
  NumeroCPFCGC = a.NumeroCPFCGC;
  Nome = a.Nome;
  EnderecoCedente = a.EnderecoCedente;
  RazaoSocial = a.RazaoSocial;
  if (a.endereco_ || endereco_) Endereco().Assign(a.Endereco());
  if (a.conta_ || conta_) ContaBancaria().Assign(a.ContaBancaria());
}

void TcbCedente::Assign(const TcbCedente& a) {
  TcbPessoa::Assign(a);
  CodigoConvenio = a.CodigoConvenio;
  CodigoCedente = a.CodigoCedente;
  DigitoCodigoCedente = a.DigitoCodigoCedente;
  LinhaDigitavelRecibPagador = a.LinhaDigitavelRecibPagador;
  Cedente7posicoes = a.Cedente7posicoes;
}

// ---------------------------------------------------------------------------------------------
// PIX settings.

namespace {
const std::string kEmpty;
}

const std::string& TEmissaoQrCode::ClientID() const {
  return credenciais_ ? credenciais_->ClientID : kEmpty;
}
const std::string& TEmissaoQrCode::ClientSecret() const {
  return credenciais_ ? credenciais_->ClientSecret : kEmpty;
}
TCredenciaisPix& TEmissaoQrCode::OwnCredentials() {
  if (!credenciais_)
    credenciais_ = std::make_shared<TCredenciaisPix>();
  else if (credenciais_.use_count() > 1)
    credenciais_ = std::make_shared<TCredenciaisPix>(*credenciais_);
  return *credenciais_;
}
void TEmissaoQrCode::SetClientID(const std::string& value) {
  OwnCredentials().ClientID = value;
}
void TEmissaoQrCode::SetClientSecret(const std::string& value) {
  OwnCredentials().ClientSecret = value;
}

// ---------------------------------------------------------------------------------------------
// The title.

TcbTitulo::TcbTitulo(QObject* AOwner)
    : QObject(AOwner),
      cedente_(std::make_unique<TcbCedente>()),
      sacado_(std::make_unique<TcbPessoa>()),
      avalista_(std::make_unique<TcbPessoa>()) {}

TcbTitulo::~TcbTitulo() = default;

TEmissaoQrCode& TcbTitulo::EmissaoQrCode() {
  return Feito(emissaoQrCode_);
}
const TEmissaoQrCode& TcbTitulo::EmissaoQrCode() const {
  return Lido(emissaoQrCode_);
}
TQrCodePIX& TcbTitulo::QRCodePix() {
  return Feito(qrCodePix_);
}
const TQrCodePIX& TcbTitulo::QRCodePix() const {
  return Lido(qrCodePix_);
}

void TcbTitulo::Assign(const TcbTitulo& a) {
  if (&a == this) return;
  OcorrenciaOriginal = a.OcorrenciaOriginal;
  TipoOcorrencia = a.TipoOcorrencia;
  MotivoRejeicaoComando = a.MotivoRejeicaoComando;
  cedente_->Assign(a.Cedente());
  sacado_->Assign(a.Sacado());
  avalista_->Assign(a.SacadoAvalista());
  LocalPagamento = a.LocalPagamento;
  SeuNumero = a.SeuNumero;
  NossoNumero = a.NossoNumero;
  NumeroDocumento = a.NumeroDocumento;
  Carteira = a.Carteira;
  AceiteDocumento = a.AceiteDocumento;
  ImprimeComprovanteEntrega = a.ImprimeComprovanteEntrega;
  ImprimeFichaRegistro = a.ImprimeFichaRegistro;
  EspecieDocumento = a.EspecieDocumento;
  DataProcessamento = a.DataProcessamento;
  DataDocumento = a.DataDocumento;
  DataVencimento = a.DataVencimento;
  DataOcorrencia = a.DataOcorrencia;
  DataCredito = a.DataCredito;
  DataAbatimento = a.DataAbatimento;
  DataDesconto = a.DataDesconto;
  DataMoraJuros = a.DataMoraJuros;
  DataProtesto = a.DataProtesto;
  DataBaixa = a.DataBaixa;
  ValorDocumento = a.ValorDocumento;
  ValorDespesaCobranca = a.ValorDespesaCobranca;
  ValorAbatimento = a.ValorAbatimento;
  ValorDesconto = a.ValorDesconto;
  ValorMoraJuros = a.ValorMoraJuros;
  ValorIOF = a.ValorIOF;
  ValorOutrasDespesas = a.ValorOutrasDespesas;
  ValorOutrosCreditos = a.ValorOutrosCreditos;
  instrucoes_ = a.instrucoes_;
  EmissaoBoleto = a.EmissaoBoleto;
  DescontoAbatimento = a.DescontoAbatimento;
  ValorCobrado = a.ValorCobrado;
  Parcela = a.Parcela;
  TipoIdentificadorBoleto = a.TipoIdentificadorBoleto;
  CobrancaRegistrada = a.CobrancaRegistrada;
  GeraObsevacaoPadraoVariaveis = a.GeraObsevacaoPadraoVariaveis;
}

void TcbTitulo::AssignAll(const TcbTitulo& a) {
  if (&a == this) return;
  Assign(a);
  TipoImpressaoBoleto = a.TipoImpressaoBoleto;
  DataJuliana = a.DataJuliana;
  cedente_->IdentificacaoEmpresa = a.Cedente().IdentificacaoEmpresa;
  cedente_->CodigoEmpresaBanco = a.Cedente().CodigoEmpresaBanco;
  cedente_->AssignContaCompleta(a.Cedente());
  sacado_->AssignContaCompleta(a.Sacado());
  avalista_->AssignContaCompleta(a.SacadoAvalista());
  if (a.emissaoQrCode_ || emissaoQrCode_) EmissaoQrCode() = a.EmissaoQrCode();
}

std::string TcbTitulo::DigitoNossoNumero() const {
  const std::string code = CodigoBanco3(cedente_->ContaBancaria().Banco().Codigo());
  std::unique_ptr<TcbModuloBanco> m = ProcurarModuloBanco(code);
  if (!m) throw forms::Exception(Fmt("Os boletos para o banco %s não estão disponíveis", code));
  if (!m->CalcularDigitoNossoNumero)
    throw forms::Exception(
        Fmt("O cálculo do dígito do nosso número para o banco %s não está disponível", code));
  return m->CalcularDigitoNossoNumero(*this);
}

// ---------------------------------------------------------------------------------------------
// The list of titles.

void TcbTituloList::CheckIndex(int Index, int limit) const {
  if (Index < 0 || Index > limit)
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

void TcbTituloList::Delete(int Index) {
  CheckIndex(Index, Count() - 1);
  items_.erase(items_.begin() + Index);
}

int TcbTituloList::Add(const TcbTitulo& ATitulo) {
  auto copy = std::make_unique<TcbTitulo>();
  copy->AssignAll(ATitulo);
  items_.push_back(std::move(copy));
  return Count() - 1;
}

void TcbTituloList::Insert(int Index, std::unique_ptr<TcbTitulo> ATitulo) {
  CheckIndex(Index, Count());
  if (!ATitulo) throw EListError("Título não informado");
  ATitulo->setParent(nullptr);
  items_.insert(items_.begin() + Index, std::move(ATitulo));
}

TcbTitulo& TcbTituloList::Items(int Index) const {
  CheckIndex(Index, Count() - 1);
  return *items_[static_cast<size_t>(Index)];
}

void TcbTituloList::SetItems(int Index, std::unique_ptr<TcbTitulo> ATitulo) {
  CheckIndex(Index, Count() - 1);
  if (!ATitulo) throw EListError("Título não informado");
  auto& slot = items_[static_cast<size_t>(Index)];
  if (slot.get() == ATitulo.get()) {
    (void)ATitulo.release();  // the same object: it stays where it is
    return;
  }
  ATitulo->setParent(nullptr);
  slot = std::move(ATitulo);
}

int TcbTituloList::Remove(const TcbTitulo* ATitulo) {
  int i = IndexOf(ATitulo);
  if (i >= 0) items_.erase(items_.begin() + i);
  return i;
}

std::unique_ptr<TcbTitulo> TcbTituloList::Extract(int Index) {
  CheckIndex(Index, Count() - 1);
  std::unique_ptr<TcbTitulo> t = std::move(items_[static_cast<size_t>(Index)]);
  items_.erase(items_.begin() + Index);
  return t;
}

int TcbTituloList::IndexOf(const TcbTitulo* ATitulo) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == ATitulo) return static_cast<int>(i);
  return -1;
}

// ---------------------------------------------------------------------------------------------
// The collection component.

TcbCobranca::TcbCobranca(QObject* AOwner) : QObject(AOwner) {}
TcbCobranca::~TcbCobranca() = default;
