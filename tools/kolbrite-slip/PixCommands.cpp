#include "PixCommands.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <map>
#include <regex>

#include "TituloJson.h"
#include "bankslip/UQrCode.h"

namespace slippix {

namespace {

// "--name value" pairs; a repeated or unknown option, or one without value, is refused.
std::map<std::string, std::string> Options(const std::vector<std::string>& args, size_t from,
                                           std::initializer_list<const char*> known) {
  std::map<std::string, std::string> out;
  for (size_t i = from; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool ok = false;
    for (const char* k : known) ok = ok || a == k;
    if (!ok) throw forms::Exception("opção desconhecida: " + a);
    if (i + 1 >= args.size()) throw forms::Exception("falta o valor de " + a);
    if (out.count(a)) throw forms::Exception("opção repetida: " + a);
    out[a] = args[++i];
  }
  return out;
}

std::string Get(const std::map<std::string, std::string>& o, const std::string& k) {
  auto it = o.find(k);
  return it == o.end() ? std::string() : it->second;
}

pix::Money Amount(const std::string& text) {
  static const std::regex amount(R"(^[0-9]{1,10}(\.[0-9]{1,2})?$)");
  if (!std::regex_match(text, amount)) throw forms::Exception("valor inválido (use 0.00): " + text);
  return pix::MoneyFromDouble(std::stod(text));
}

// A title's PIX settings from the member "EmissaoQrCode" (property names, dates "YYYY-MM-DD").
void LerEmissao(const QJsonObject& o, TEmissaoQrCode& e) {
  for (auto it = o.begin(); it != o.end(); ++it) {
    const std::string k = it.key().toStdString();
    const QJsonValue v = it.value();
    auto text = [&] {
      if (!v.isString()) throw forms::Exception("EmissaoQrCode." + k + ": esperado texto");
      // Held to its field, as the title's texts are (file names of the certificate and key may
      // be longer).
      const qsizetype maior = k == "ArqCertificado" || k == "ArqChavePrivada" ? 4096 : 150;
      if (v.toString().size() > maior)
        throw forms::Exception("EmissaoQrCode." + k + ": texto de no máximo " + std::to_string(maior) +
                               " caracteres");
      return v.toString().toStdString();
    };
    auto number = [&] {
      if (!v.isDouble()) throw forms::Exception("EmissaoQrCode." + k + ": esperado número");
      return v.toDouble();
    };
    // The settings held as 32-bit integers: a whole number that fits, never one cast from 1e20.
    auto inteiro = [&] {
      const double d = number();
      if (d != std::trunc(d) || d < std::numeric_limits<int32_t>::min() ||
          d > std::numeric_limits<int32_t>::max())
        throw forms::Exception("EmissaoQrCode." + k + ": esperado número inteiro de 32 bits");
      return static_cast<int32_t>(d);
    };
    if (k == "Gerar")
      e.Gerar = inteiro();
    else if (k == "ChavePIX")
      e.ChavePIX = text();
    else if (k == "RecebedorNome")
      e.RecebedorNome = text();
    else if (k == "RecebedorCEP")
      e.RecebedorCEP = text();
    else if (k == "RecebedorCidade")
      e.RecebedorCidade = text();
    else if (k == "RecebedorUF")
      e.RecebedorUF = text();
    else if (k == "Ambiente")
      e.Ambiente = inteiro();
    else if (k == "TimeOut")
      e.TimeOut = inteiro();
    else if (k == "CodigoBanco")
      e.CodigoBanco = number();
    else if (k == "ClientID")
      e.SetClientID(text());
    else if (k == "ArqChavePrivada")
      e.ArqChavePrivada = text();
    else if (k == "ArqCertificado")
      e.ArqCertificado = text();
    else if (k == "CompradorDocumento")
      e.CompradorDocumento = text();
    else if (k == "CompradorNome")
      e.CompradorNome = text();
    else if (k == "Vencimento")
      e.Vencimento = slipjson::LerData(text(), "EmissaoQrCode.Vencimento");
    else if (k == "DiasPagarAposVenc")
      e.DiasPagarAposVenc = inteiro();
    else if (k == "ValorOriginal")
      e.ValorOriginal = pix::MoneyToDouble(Amount(text()));
    else if (k == "MultaModaliade")
      e.MultaModaliade = inteiro();
    else if (k == "MultaValorPerc")
      e.MultaValorPerc = pix::MoneyToDouble(Amount(text()));
    else if (k == "JurosModaliade")
      e.JurosModaliade = inteiro();
    else if (k == "JurosValorPerc")
      e.JurosValorPerc = pix::MoneyToDouble(Amount(text()));
    else if (k == "DescontoModaliade")
      e.DescontoModaliade = inteiro();
    else if (k == "DescontoValorPerc")
      e.DescontoValorPerc = pix::MoneyToDouble(Amount(text()));
    else if (k == "TempoExpiracao")
      e.TempoExpiracao = inteiro();
    else if (k == "AlterarValor") {
      if (!v.isBool()) throw forms::Exception("EmissaoQrCode.AlterarValor: esperado true ou false");
      e.AlterarValor = v.toBool();
    } else if (k == "TXID")
      e.TXID = text();
    else if (k == "idLocation")
      e.idLocation = text();
    else if (k == "Location")
      e.Location = text();
    else if (k == "ClientSecret")
      throw forms::Exception(
          "EmissaoQrCode.ClientSecret: o segredo vem da variável KOLBRITE_PIX_CLIENT_SECRET");
    else
      throw forms::Exception("EmissaoQrCode." + k + ": membro desconhecido");
  }
}

void Mostrar(const TQrCodePIX& q) {
  std::cout << "IdTX: " << q.IdTX << "\nidLocation: " << q.idLocation << "\nLocation: " << q.Location
            << "\nQrCode: " << q.QrCode << "\n";
}

}  // namespace

int BrCode(const std::vector<std::string>& args) {
  auto o =
      Options(args, 1, {"--key", "--name", "--city", "--amount", "--txid", "--cep", "--info", "--location"});
  TPixCDLoc pix;
  pix.Recebedor().SetNome(Get(o, "--name"));
  pix.Recebedor().SetCidade(Get(o, "--city"));
  pix.Recebedor().SetCEP(Get(o, "--cep"));
  std::string payload;
  if (o.count("--location")) {
    if (o.count("--key") || o.count("--amount") || o.count("--txid") || o.count("--info"))
      throw forms::Exception("--location não se combina com --key, --amount, --txid nem --info");
    std::string url = Get(o, "--location");
    if (url.find("://") != std::string::npos)
      throw forms::Exception("--location é a URL do payload sem o esquema (sem https://): " + url);
    payload = pix.GerarQRCodeDinamico(url);
  } else {
    if (!o.count("--key")) throw forms::Exception("informe --key ou --location");
    pix::Money valor = o.count("--amount") ? Amount(Get(o, "--amount")) : 0;
    payload = pix.GerarQRCodeEstatico(Get(o, "--key"), valor, Get(o, "--info"), Get(o, "--txid"));
  }
  std::cout << payload << "\n";
  return 0;
}

int Pix(const std::vector<std::string>& args) {
  if (args.size() < 2) throw forms::Exception("informe o arquivo do título");
  auto o = Options(args, 2, {"--psp", "--ca", "--op"});
  QJsonObject json = slipjson::LerArquivo(args[1]);
  QJsonObject emissao;
  if (json.contains("EmissaoQrCode")) {
    if (!json.value("EmissaoQrCode").isObject()) throw forms::Exception("EmissaoQrCode: esperado objeto");
    emissao = json.value("EmissaoQrCode").toObject();
    json.remove("EmissaoQrCode");
  }
  TcbTitulo titulo;
  slipjson::LerTitulo(json, titulo);
  LerEmissao(emissao, titulo.EmissaoQrCode());
  if (const char* secret = std::getenv("KOLBRITE_PIX_CLIENT_SECRET"); secret && *secret)
    titulo.EmissaoQrCode().SetClientSecret(secret);

  std::string psp = Get(o, "--psp");
  if (psp.empty()) throw forms::Exception("informe --psp https://HOST[:PORTA]");
  QUrl url(QString::fromStdString(psp));
  if (url.scheme() != "https" || url.host().isEmpty() || (!url.path().isEmpty() && url.path() != "/"))
    throw forms::Exception("--psp deve ser https://HOST[:PORTA]: " + psp);
  TPSPItauHosts hosts;
  std::string authority = url.host().toStdString() + (url.port() > 0 ? ":" + std::to_string(url.port()) : "");
  hosts.PixProducao = hosts.STS = hosts.Portal = authority;
  hosts.CAFile = Get(o, "--ca");
  TPSPItauHosts::SetOverride(&hosts);

  std::string op = o.count("--op") ? Get(o, "--op") : "imediata";
  if (op == "imediata")
    Mostrar(GerarCobrancaImediataPix(titulo));
  else if (op == "vencimento")
    Mostrar(GerarCobrancaPix(titulo));
  else if (op == "location")
    Mostrar(GerarLocationPix(titulo));
  else if (op == "consultar-location")
    Mostrar(ConsultarLocation(titulo));
  else if (op == "consultar-cobranca") {
    auto c = ConsultarCobrancaImediataTXId(titulo);
    Mostrar(c->QrCodePIX);
    std::cout << "Status: " << pix::StatusCobrancaToText(c->DadosPagamento.Status)
              << "\nValor: " << pix::AmountText(c->DadosPagamento.Valor)
              << "\nendToEndId: " << c->DadosPagamento.endToEndId << "\n";
  } else {
    throw forms::Exception("--op desconhecida: " + op);
  }
  return 0;
}

}  // namespace slippix
