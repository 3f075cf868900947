#include "TituloJson.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <set>

namespace slipjson {

namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw forms::Exception(path + ": " + what);
}

// Every text is held to a bound that the widest field it fills allows (a slip's line, a record's
// field), before the engine works on it: a name of millions of characters is refused here, not
// laid out for minutes on a slip.
constexpr qsizetype kMaiorTexto = 150;
constexpr qsizetype kMaiorLinha = 250;  // the place of payment and each instruction line

std::string Text(const QJsonValue& v, const std::string& path, qsizetype maior = kMaiorTexto) {
  if (!v.isString()) Fail(path, "a text is expected");
  const QString s = v.toString();
  if (s.size() > maior)
    Fail(path, "a text of at most " + std::to_string(maior) + " characters is expected (" +
                   std::to_string(s.size()) + " given)");
  return s.toStdString();
}

int32_t Int(const QJsonValue& v, const std::string& path) {
  if (!v.isDouble() || v.toDouble() != static_cast<double>(v.toInt()))
    Fail(path, "a whole number is expected");
  return v.toInt();
}

bool Bool(const QJsonValue& v, const std::string& path) {
  if (!v.isBool()) Fail(path, "true or false is expected");
  return v.toBool();
}

Currency Money(const QJsonValue& v, const std::string& path) {
  const std::string s = Text(v, path);
  try {
    return Currency::Parse(s);
  } catch (const forms::Exception&) {
    Fail(path, "\"" + s + "\" is not an amount like \"1234.56\"");
  }
}

forms::TDateTime Date(const QJsonValue& v, const std::string& path) {
  const std::string s = Text(v, path);
  if (s.empty()) return 0;
  return LerData(s, path);
}

template <class E>
E Enum(const QJsonValue& v, const std::string& path, std::initializer_list<const char*> names) {
  const std::string s = Text(v, path);
  int i = 0;
  for (const char* n : names) {
    if (s == n) return static_cast<E>(i);
    ++i;
  }
  std::string list;
  for (const char* n : names) list += (list.empty() ? "" : ", ") + std::string(n);
  Fail(path, "\"" + s + "\" is none of " + list);
}

QJsonObject Object(const QJsonValue& v, const std::string& path) {
  if (!v.isObject()) Fail(path, "an object is expected");
  return v.toObject();
}

using Setter = std::function<void(const QJsonValue&, const std::string&)>;

// Applies each member through its setter; a member without one is refused.
void Apply(const QJsonObject& o, const std::string& path, const std::map<std::string, Setter>& setters) {
  for (auto it = o.begin(); it != o.end(); ++it) {
    const std::string key = it.key().toStdString();
    const std::string p = path.empty() ? key : path + "." + key;
    auto s = setters.find(key);
    if (s == setters.end()) Fail(p, "unknown member");
    s->second(it.value(), p);
  }
}

Setter T(std::string& field) {
  return [&field](const QJsonValue& v, const std::string& p) { field = Text(v, p); };
}
template <int N, bool S>
Setter T(TTextoCurto<N, S>& field) {
  return [&field](const QJsonValue& v, const std::string& p) { field = Text(v, p); };
}
Setter I(int32_t& field) {
  return [&field](const QJsonValue& v, const std::string& p) { field = Int(v, p); };
}
Setter M(Currency& field) {
  return [&field](const QJsonValue& v, const std::string& p) { field = Money(v, p); };
}
Setter D(forms::TDateTime& field) {
  return [&field](const QJsonValue& v, const std::string& p) { field = Date(v, p); };
}

void ReadEndereco(const QJsonObject& o, const std::string& path, TcbEndereco& e) {
  Apply(o, path,
        {{"Rua", T(e.Rua)},
         {"Numero", T(e.Numero)},
         {"Complemento", T(e.Complemento)},
         {"Bairro", T(e.Bairro)},
         {"Cidade", T(e.Cidade)},
         {"Estado", T(e.Estado)},
         {"CEP", T(e.CEP)},
         {"EMail", T(e.EMail)}});
}

void ReadConta(const QJsonObject& o, const std::string& path, TcbContaBancaria& c) {
  Apply(o, path,
        {{"Banco",
          [&c](const QJsonValue& v, const std::string& p) {
            Apply(Object(v, p), p, {{"Codigo", [&c](const QJsonValue& x, const std::string& q) {
                                       c.Banco().SetCodigo(Text(x, q));
                                     }}});
          }},
         {"CodigoAgencia", T(c.CodigoAgencia)},
         {"DigitoAgencia", T(c.DigitoAgencia)},
         {"PostoAgencia", T(c.PostoAgencia)},
         {"NumeroConta", T(c.NumeroConta)},
         {"DigitoConta", T(c.DigitoConta)},
         {"BancoCorrespondente", T(c.BancoCorrespondente)},
         {"CodigoAgenciaCorrespondente", T(c.CodigoAgenciaCorrespondente)},
         {"DigitoAgenciaCorrespondente", T(c.DigitoAgenciaCorrespondente)},
         {"NumeroContaCorrespondente", T(c.NumeroContaCorrespondente)},
         {"DigitoContaCorrespondente", T(c.DigitoContaCorrespondente)},
         {"CIP", T(c.CIP)},
         {"NomeCliente", T(c.NomeCliente)},
         {"TipoConta", T(c.TipoConta)},
         {"UsoBanco", T(c.UsoBanco)},
         {"TipoContrato", T(c.TipoContrato)},
         {"NumeroContrato", T(c.NumeroContrato)},
         {"DigitoContrato", T(c.DigitoContrato)},
         {"ImprimirDigitoBoleto", I(c.ImprimirDigitoBoleto)},
         {"NossoNumeroRegraPadrao", I(c.NossoNumeroRegraPadrao)},
         {"BoletoResponsabilidade", T(c.BoletoResponsabilidade)}});
}

std::map<std::string, Setter> PessoaSetters(TcbPessoa& p) {
  return {{"TipoInscricao",
           [&p](const QJsonValue& v, const std::string& q) {
             p.TipoInscricao = Enum<TTipoInscricao>(v, q, {"tiPessoaFisica", "tiPessoaJuridica", "tiOutro"});
           }},
          {"NumeroCPFCGC", T(p.NumeroCPFCGC)},
          {"Nome", T(p.Nome)},
          {"EnderecoCedente", T(p.EnderecoCedente)},
          {"RazaoSocial", T(p.RazaoSocial)},
          {"Endereco",
           [&p](const QJsonValue& v, const std::string& q) { ReadEndereco(Object(v, q), q, p.Endereco()); }},
          {"ContaBancaria", [&p](const QJsonValue& v, const std::string& q) {
             ReadConta(Object(v, q), q, p.ContaBancaria());
           }}};
}

const std::initializer_list<const char*> kOcorrencias = {"toRemessaRegistrar",
                                                         "toRemessaBaixar",
                                                         "toRemessaDebitarEmConta",
                                                         "toRemessaConcederAbatimento",
                                                         "toRemessaCancelarAbatimento",
                                                         "toRemessaConcederDesconto",
                                                         "toRemessaCancelarDesconto",
                                                         "toRemessaAlterarVencimento",
                                                         "toRemessaProtestar",
                                                         "toRemessaCancelarInstrucaoProtesto",
                                                         "toRemessaDispensarJuros",
                                                         "toRemessaAlterarNomeEnderecoSacado",
                                                         "toRemessaAlterarNumeroControle",
                                                         "toRemessaOutrasOcorrencias"};

const std::initializer_list<const char*> kEspecies = {"edAluguel",
                                                      "edApoliceSeguro",
                                                      "edCheque",
                                                      "edContrato",
                                                      "edContribuicaoConfederativa",
                                                      "edCosseguros",
                                                      "edDividaAtivaEstado",
                                                      "edDividaAtivaMunicipio",
                                                      "edDividaAtivaUniao",
                                                      "edDuplicataMercantil",
                                                      "edDuplicataMercantialIndicacao",
                                                      "edDuplicataRural",
                                                      "edDuplicataServico",
                                                      "edDuplicataServicoIndicacao",
                                                      "edFatura",
                                                      "edLetraCambio",
                                                      "edMensalidadeEscolar",
                                                      "edNotaCreditoComercial",
                                                      "edNotaCreditoExportacao",
                                                      "edNotaCreditoIndustrial",
                                                      "edNotaCreditoRural",
                                                      "edNotaDebito",
                                                      "edNotaPromissoria",
                                                      "edNotaPromissoriaRural",
                                                      "edNotaSeguro",
                                                      "edOutros",
                                                      "edParcelaConsorcio",
                                                      "edRecibo",
                                                      "edTriplicataMercantil",
                                                      "edTriplicataServico",
                                                      "edWarrant"};

void ReadTitulo(const QJsonObject& o, const std::string& path, TcbTitulo& t) {
  std::map<std::string, Setter> s = {
      {"TipoOcorrencia",
       [&t](const QJsonValue& v, const std::string& p) {
         t.TipoOcorrencia = Enum<TTipoOcorrencia>(v, p, kOcorrencias);
       }},
      {"OcorrenciaOriginal", T(t.OcorrenciaOriginal)},
      {"MotivoRejeicaoComando", T(t.MotivoRejeicaoComando)},
      {"LocalPagamento",
       [&t](const QJsonValue& v, const std::string& p) { t.LocalPagamento = Text(v, p, kMaiorLinha); }},
      {"Cedente",
       [&t](const QJsonValue& v, const std::string& p) {
         TcbCedente& c = t.Cedente();
         auto setters = PessoaSetters(c);
         setters.insert({{"CodigoConvenio", T(c.CodigoConvenio)},
                         {"IdentificacaoEmpresa", T(c.IdentificacaoEmpresa)},
                         {"CodigoEmpresaBanco", T(c.CodigoEmpresaBanco)},
                         {"CodigoCedente", T(c.CodigoCedente)},
                         {"DigitoCodigoCedente", T(c.DigitoCodigoCedente)},
                         {"LinhaDigitavelRecibPagador", T(c.LinhaDigitavelRecibPagador)},
                         {"Cedente7posicoes", [&c](const QJsonValue& x, const std::string& q) {
                            c.Cedente7posicoes = Bool(x, q);
                          }}});
         Apply(Object(v, p), p, setters);
       }},
      {"Sacado", [&t](const QJsonValue& v,
                      const std::string& p) { Apply(Object(v, p), p, PessoaSetters(t.Sacado())); }},
      {"SacadoAvalista",
       [&t](const QJsonValue& v, const std::string& p) {
         Apply(Object(v, p), p, PessoaSetters(t.SacadoAvalista()));
       }},
      {"SeuNumero", T(t.SeuNumero)},
      {"NossoNumero", T(t.NossoNumero)},
      {"NumeroDocumento", T(t.NumeroDocumento)},
      {"Carteira", T(t.Carteira)},
      {"AceiteDocumento",
       [&t](const QJsonValue& v, const std::string& p) {
         t.AceiteDocumento = Enum<TAceiteDocumento>(v, p, {"adSim", "adNao"});
       }},
      {"ImprimeComprovanteEntrega",
       [&t](const QJsonValue& v, const std::string& p) {
         t.ImprimeComprovanteEntrega = Enum<TImprimeComprovanteEntrega>(v, p, {"aSim", "aNao"});
       }},
      {"ImprimeFichaRegistro",
       [&t](const QJsonValue& v, const std::string& p) {
         t.ImprimeFichaRegistro = Enum<TImprimeFichaRegistro>(v, p, {"tSim", "tNao"});
       }},
      {"EspecieDocumento",
       [&t](const QJsonValue& v, const std::string& p) {
         t.EspecieDocumento = Enum<TEspecieDocumento>(v, p, kEspecies);
       }},
      {"DataProcessamento", D(t.DataProcessamento)},
      {"DataDocumento", D(t.DataDocumento)},
      {"DataVencimento", D(t.DataVencimento)},
      {"DataOcorrencia", D(t.DataOcorrencia)},
      {"DataCredito", D(t.DataCredito)},
      {"DataAbatimento", D(t.DataAbatimento)},
      {"DataDesconto", D(t.DataDesconto)},
      {"DataMoraJuros", D(t.DataMoraJuros)},
      {"DataProtesto", D(t.DataProtesto)},
      {"DataBaixa", D(t.DataBaixa)},
      {"ValorDocumento", M(t.ValorDocumento)},
      {"ValorDespesaCobranca", M(t.ValorDespesaCobranca)},
      {"ValorAbatimento", M(t.ValorAbatimento)},
      {"ValorDesconto", M(t.ValorDesconto)},
      {"ValorMoraJuros", M(t.ValorMoraJuros)},
      {"ValorIOF", M(t.ValorIOF)},
      {"ValorOutrasDespesas", M(t.ValorOutrasDespesas)},
      {"ValorOutrosCreditos", M(t.ValorOutrosCreditos)},
      {"Instrucoes",
       [&t](const QJsonValue& v, const std::string& p) {
         if (!v.isArray()) Fail(p, "a list of texts is expected");
         if (v.toArray().size() > 50) Fail(p, "at most 50 lines are expected");
         std::vector<std::string> lines;
         int i = 0;
         for (const QJsonValue& x : v.toArray())
           lines.push_back(Text(x, p + "[" + std::to_string(i++) + "]", kMaiorLinha));
         t.SetInstrucoes(lines);
       }},
      {"EmissaoBoleto",
       [&t](const QJsonValue& v, const std::string& p) {
         t.EmissaoBoleto = Enum<TEmissaoBoleto>(
             v, p, {"ebBancoEmite", "ebClienteEmite", "ebBancoReemite", "ebBancoNaoReemite"});
       }},
      {"DescontoAbatimento", M(t.DescontoAbatimento)},
      {"ValorCobrado", M(t.ValorCobrado)},
      {"Parcela", T(t.Parcela)},
      {"TipoIdentificadorBoleto", I(t.TipoIdentificadorBoleto)},
      {"CobrancaRegistrada", I(t.CobrancaRegistrada)},
      {"DataJuliana", T(t.DataJuliana)},
      {"GeraObsevacaoPadraoVariaveis", I(t.GeraObsevacaoPadraoVariaveis)},
      {"TipoImpressaoBoleto", I(t.TipoImpressaoBoleto)},
  };
  Apply(o, path, s);
}

}  // namespace

void LerTitulo(const QJsonObject& json, TcbTitulo& titulo) {
  ReadTitulo(json, "", titulo);
}

void LerCobranca(const QJsonObject& json, TcbCobranca& c) {
  if (!json.contains("Titulos")) Fail("Titulos", "missing");
  Apply(json, "",
        {{"Titulos",
          [&c](const QJsonValue& v, const std::string& p) {
            if (!v.isArray()) Fail(p, "a list of titles is expected");
            int i = 0;
            for (const QJsonValue& x : v.toArray()) {
              const std::string q = p + "[" + std::to_string(i++) + "]";
              auto t = std::make_unique<TcbTitulo>();
              ReadTitulo(Object(x, q), q, *t);
              c.Titulos().Insert(c.Titulos().Count(), std::move(t));
            }
          }},
         {"NumeroArquivo", I(c.NumeroArquivo)},
         {"DataArquivo", D(c.DataArquivo)},
         {"LayoutArquivo",
          [&c](const QJsonValue& v, const std::string& p) {
            c.LayoutArquivo = Enum<TLayoutArquivo>(v, p, {"laCNAB240", "laCNAB400", "laOutro"});
          }},
         {"TipoMovimento", [&c](const QJsonValue& v, const std::string& p) {
            c.TipoMovimento = Enum<TTipoMovimento>(
                v, p, {"tmRemessa", "tmRetorno", "tmRemessaTeste", "tmRetornoTeste", "tmOutro"});
          }}});
}

forms::TDateTime LerData(const std::string& s, const std::string& path) {
  // Exactly "YYYY-MM-DD", every place a digit: "2025-03-1x" is no date.
  bool ok = s.size() == 10 && s[4] == '-' && s[7] == '-';
  for (size_t i = 0; ok && i < s.size(); ++i)
    if (i != 4 && i != 7) ok = s[i] >= '0' && s[i] <= '9';
  forms::TDateTime out = 0;
  if (!ok || !forms::TryEncodeDate(std::stoi(s.substr(0, 4)), std::stoi(s.substr(5, 2)),
                                   std::stoi(s.substr(8, 2)), out))
    Fail(path, "\"" + s + "\" is not a date like \"2025-03-10\"");
  return out;
}

namespace {

// A title or a collection file is read whole: a regular file of at most this size (a collection
// of some hundred thousand titles); a device, a pipe or a folder is refused before any byte is
// read, and opening does not wait for a pipe's writer.
constexpr qint64 kMaiorJson = qint64{256} << 20;

QByteArray LerArquivoLimitado(const std::string& file, qint64 limite) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw forms::Exception(file + ": cannot be read (" + std::strerror(errno) + ")");
  struct Fechar {
    int fd;
    ~Fechar() { ::close(fd); }
  } fechar{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw forms::Exception(file + ": cannot be read (" + std::strerror(errno) + ")");
  if (!S_ISREG(st.st_mode)) throw forms::Exception(file + ": not a regular file");
  if (st.st_size > limite)
    throw forms::Exception(file + ": " + std::to_string(st.st_size) + " bytes, more than the " +
                           std::to_string(limite) + " a title or collection file may have");
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  QByteArray out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw forms::Exception(file + ": cannot be read (" + std::strerror(errno) + ")");
    if (n == 0) break;
    if (out.size() + n > limite)
      throw forms::Exception(file + ": more than the " + std::to_string(limite) +
                             " bytes a title or collection file may have");
    out.append(buf, n);
  }
  return out;
}

// A JSON text's characters from offset i (after the opening quote) to its closing quote, its
// escapes decoded; i ends after the quote. The text is known to be valid JSON.
std::string JsonString(const QByteArray& b, qsizetype& i) {
  QByteArray raw;
  const qsizetype start = i;
  while (i < b.size() && b[i] != '"') i += b[i] == '\\' ? 2 : 1;
  raw = b.mid(start - 1, i - start + 2);
  ++i;
  if (!raw.contains('\\')) return raw.mid(1, raw.size() - 2).toStdString();
  // Qt decodes the escapes: the text alone as a one-element array.
  const QJsonDocument d = QJsonDocument::fromJson("[" + raw + "]");
  return d.array().at(0).toString().toStdString();
}

}  // namespace

void ConferirMembrosRepetidos(const QByteArray& json) {
  struct Nivel {
    bool objeto = false;
    std::string caminho{};
    std::set<std::string> membros{};
    bool esperaNome = true;
    std::string membro{};  // the member whose value comes
    int indice = 0;        // arrays: the element whose value comes
  };
  std::vector<Nivel> pilha;
  auto caminhoDoValor = [&]() -> std::string {
    if (pilha.empty()) return {};
    const Nivel& n = pilha.back();
    if (n.objeto) return n.caminho.empty() ? n.membro : n.caminho + "." + n.membro;
    return n.caminho + "[" + std::to_string(n.indice) + "]";
  };
  for (qsizetype i = 0; i < json.size();) {
    const char c = json[i];
    if (c == '"') {
      ++i;
      std::string texto = JsonString(json, i);
      if (!pilha.empty() && pilha.back().objeto && pilha.back().esperaNome) {
        Nivel& n = pilha.back();
        n.membro = texto;
        n.esperaNome = false;
        if (!n.membros.insert(texto).second) Fail(caminhoDoValor(), "member repeated");
      }
      continue;
    }
    if (c == '{' || c == '[') {
      Nivel n{.objeto = c == '{', .caminho = caminhoDoValor()};
      pilha.push_back(std::move(n));
    } else if (c == '}' || c == ']') {
      if (!pilha.empty()) pilha.pop_back();
    } else if (c == ',' && !pilha.empty()) {
      if (pilha.back().objeto)
        pilha.back().esperaNome = true;
      else
        ++pilha.back().indice;
    }
    ++i;
  }
}

QJsonObject LerArquivo(const std::string& file) {
  const QByteArray bytes = LerArquivoLimitado(file, kMaiorJson);
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
  if (err.error != QJsonParseError::NoError)
    throw forms::Exception(file + ": not JSON (" + err.errorString().toStdString() + " at offset " +
                           std::to_string(err.offset) + ")");
  if (!doc.isObject()) throw forms::Exception(file + ": a JSON object is expected");
  try {
    ConferirMembrosRepetidos(bytes);
  } catch (const forms::Exception& e) {
    throw forms::Exception(file + ": " + e.Message());
  }
  return doc.object();
}

}  // namespace slipjson
