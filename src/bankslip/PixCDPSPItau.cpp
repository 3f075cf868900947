#include "bankslip/PixCDPSPItau.h"

#include <QUrl>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "forms/core/IniFile.h"
#include "net/Json.h"

using pix::Trim;

std::string TPSPItauHosts::SettingsFile() {
  if (const char* env = std::getenv("KB_PIX_INI"); env && *env) return env;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    return std::string(xdg) + "/kolbrite/pix.ini";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.config/kolbrite/pix.ini";
  return {};
}

namespace {
std::unique_ptr<TPSPItauHosts>& Override() {
  static std::unique_ptr<TPSPItauHosts> hosts;
  return hosts;
}
}  // namespace

void TPSPItauHosts::SetOverride(const TPSPItauHosts* hosts) {
  Override() = hosts ? std::make_unique<TPSPItauHosts>(*hosts) : nullptr;
}

TPSPItauHosts TPSPItauHosts::Load() {
  if (Override()) return *Override();
  TPSPItauHosts h;
  std::string file = SettingsFile();
  if (file.empty() || !std::filesystem::exists(file)) return h;
  forms::TIniFile ini(file);
  h.PixProducao = ini.ReadString("PSP341", "HostPixProducao", h.PixProducao);
  h.STS = ini.ReadString("PSP341", "HostSTS", h.STS);
  h.Portal = ini.ReadString("PSP341", "HostPortal", h.Portal);
  h.CAFile = ini.ReadString("PSP341", "CAFile", "");
  return h;
}

TPixCDPSPItau::TPixCDPSPItau(std::string name)
    : TPSPCertificate(std::move(name)), Hosts(TPSPItauHosts::Load()) {
  fNomeClasse = "TPixCDPSPItau";
}

std::string TPixCDPSPItau::ObterURLAmbiente(TPixCDAmbienteLoc ambiente) {
  if (ambiente == ambProducao) return "https://" + Hosts.PixProducao + "/pix_recebimentos/v2";
  return "https://" + Hosts.Portal + "/sandboxapi/pix_recebimentos_ext_v2/v2";
}

std::string TPixCDPSPItau::URLToken() const {
  bool prod = fPixCD && fPixCD->Ambiente == ambProducao;
  return prod ? "https://" + Hosts.STS + "/as/token.oauth2" : "https://" + Hosts.Portal + "/api/jwt";
}

std::string TPixCDPSPItau::URLSolicitacaoCertificado() const {
  bool prod = fPixCD && fPixCD->Ambiente == ambProducao;
  return prod ? "https://" + Hosts.STS + "/seguranca/v1/certificado/solicitacao"
              : "https://" + Hosts.Portal + "/sandboxapi/seguranca/v1/certificado/solicitacao";
}

std::string TPixCDPSPItau::URLRenovacaoCertificado() const {
  bool prod = fPixCD && fPixCD->Ambiente == ambProducao;
  return prod ? "https://" + Hosts.STS + "/seguranca/v1/certificado/renovacao"
              : "https://" + Hosts.Portal + "/sandboxapi/seguranca/v1/certificado/renovacao";
}

bool TPixCDPSPItau::HostDeProducao(const std::string& url) const {
  QUrl u(QString::fromStdString(url));
  if (u.scheme().toLower() != "https") return false;
  std::string authority = u.host().toLower().toStdString();
  if (u.port() > 0) authority += ":" + std::to_string(u.port());
  auto same = [&](const std::string& host) {
    QUrl h(QString::fromStdString("https://" + host));
    std::string a = h.host().toLower().toStdString();
    if (h.port() > 0) a += ":" + std::to_string(h.port());
    return a == authority;
  };
  return same(Hosts.PixProducao) || same(Hosts.STS);
}

void TPixCDPSPItau::ConfigurarHeaders(const std::string& method, const std::string& url) {
  if (!trustLoaded_) {
    trustLoaded_ = true;
    if (!Hosts.CAFile.empty()) {
      std::ifstream in(Hosts.CAFile, std::ios::binary);
      std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!pem.empty()) fHttpSend.AddTrustedCaCertificates(pem);
    }
  }
  TPSPCertificate::ConfigurarHeaders(method, url);
  std::string id = Trim(xCorrelationID);
  if (id.empty()) id = pix::NovoGuid();
  if (!id.empty()) fHttpSend.Headers.push_back("x-correlationID: " + id);
  if (fPixCD && fPixCD->Ambiente == ambTeste && !fpToken.empty())
    fHttpSend.Headers.push_back("x-sandbox-token: " + fpToken);
}

void TPixCDPSPItau::PrepararParametrosConsulta(const std::string&, const std::string&) {
  // The sandbox simulates a status on request; production must never get that parameter.
  if (!SandboxStatusCode.empty() && fPixCD && fPixCD->Ambiente != ambProducao)
    fURLQueryParams.Values("status_code", SandboxStatusCode);
}

bool TPixCDPSPItau::TemCredencialPFX(const std::string& method, const std::string& url) {
  // The client certificate goes only to the bank's configured production hosts.
  return TPSPCertificate::TemCredencialPFX(method, url) && HostDeProducao(url);
}

bool TPixCDPSPItau::TemCertificado(const std::string& method, const std::string& url) {
  return TPSPCertificate::TemCertificado(method, url) && fPixCD && fPixCD->Ambiente == ambProducao &&
         url.find("/solicitacao") == std::string::npos && HostDeProducao(url);
}

bool TPixCDPSPItau::TemChavePrivada(const std::string& method, const std::string& url) {
  return TPSPCertificate::TemChavePrivada(method, url) && fPixCD && fPixCD->Ambiente == ambProducao &&
         url.find("/solicitacao") == std::string::npos && HostDeProducao(url);
}

void TPixCDPSPItau::Autenticar() {
  LimparHTTP();
  fpToken.clear();  // an old token goes to no header of the token request
  fpAutenticado = false;
  std::string url = URLToken();
  // In production the bank's token service takes the client secret over mutual TLS only: without
  // the client certificate and its key (or a PFX) the secret is not sent at all.
  if (fPixCD && fPixCD->Ambiente == ambProducao && !TemCredencialPFX("POST", url) &&
      !(TemCertificado("POST", url) && TemChavePrivada("POST", url)))
    RegistrarEDispararExcecao(EPSPException(
        "O PSP exige em produção o certificado do cliente e a sua chave privada (TLS mútuo): sem "
        "eles o segredo do cliente não é enviado"));
  TQueryParams form;
  form.Add("grant_type", "client_credentials");
  form.Add("client_id", ClientID());
  form.Add("client_secret", ClientSecret());
  fHttpSend.Document = form.AsURL();
  fHttpSend.MimeType = "application/x-www-form-urlencoded";
  std::string resposta;
  int code = 0;
  TransmitirHttp("POST", url, resposta, code);
  fHttpSend.Document.clear();  // the secret does not stay in the client
  if (code == 200) {
    std::string token, refresh;
    int64_t expiresIn = 0;
    try {
      net::JsonValue v = net::JsonValue::Parse(resposta);
      token = pix::JsonText(v, "access_token");
      expiresIn = pix::JsonInt(v, "expires_in");
      refresh = pix::JsonText(v, "refresh_token");
    } catch (const forms::Exception&) {
    }
    if (Trim(token).empty()) RegistrarEDispararExcecao(EPixHttpException("Erro de Autenticação"));
    fpToken = token;
    fpRefreshToken = refresh;
    fpValidadeToken = forms::Now() + static_cast<double>(expiresIn) / 86400.0;
    fpAutenticado = true;
  } else {
    fpAutenticado = false;
    RegistrarEDispararExcecao(ErroHttp("POST", url));
  }
}

std::string TPixCDPSPItau::CarregarChavePrivadaCSR() {
  if (!ArquivoChavePrivada().empty() && std::filesystem::exists(ArquivoChavePrivada()))
    fSSLUtils.LoadPrivateKeyFromFile(ArquivoChavePrivada());
  else if (!ChavePrivada().empty())
    fSSLUtils.LoadPrivateKeyFromString(ChavePrivada());
  else if (QuandoNecessitarCredenciais) {
    std::string resposta;
    QuandoNecessitarCredenciais(crePrivKey, resposta);
    if (!Trim(resposta).empty()) fSSLUtils.LoadCertificateBundle(resposta);
  }
  return fSSLUtils.PrivateKeyAsString();
}

std::string TPixCDPSPItau::GerarCertificadoCSR() {
  ExigirComponentePix();
  CarregarChavePrivadaCSR();
  const TPixRecebedor& r = fPixCD->Recebedor();
  const std::pair<std::string, std::string> required[] = {
      {ClientID(), "ClientID"},
      {r.Nome(), "PixCD.Recebedor.Nome"},
      {r.Cidade(), "PixCD.Recebedor.Cidade"},
      {r.UF(), "PixCD.Recebedor.UF"},
      {fPixCD->DadosAutomacao.NomeAplicacao, "PixCD.DadosAutomacao.NomeAplicacao"}};
  for (const auto& [value, name] : required)
    if (Trim(value).empty()) throw EPSPException("Propriedade " + name + " não atribuida");
  return fSSLUtils.CreateCertificateSignRequest(ClientID(), r.Nome(), fPixCD->DadosAutomacao.NomeAplicacao,
                                                r.Cidade(), r.UF(), "BR", "", "sha512");
}

std::string TPixCDPSPItau::SolicitarCertificado(const std::string& TokenTemporario) {
  ExigirComponentePix();
  if (fPixCD->Ambiente != ambProducao) VerificarAutenticacao();
  std::string url = URLSolicitacaoCertificado();
  std::string csr = GerarCertificadoCSR();
  LimparHTTP();
  std::string bearer = Trim(TokenTemporario).empty() ? fpToken : TokenTemporario;
  if (!bearer.empty()) fHttpSend.Headers.insert(fHttpSend.Headers.begin(), "Authorization:Bearer " + bearer);
  fHttpSend.Document = csr;
  fHttpSend.MimeType = "text/plain";
  std::string resposta;
  int code = 0;
  TransmitirHttp("POST", url, resposta, code);
  if (code != 200) RegistrarEDispararExcecao(ErroHttp("POST", url));
  return resposta;
}

std::string TPixCDPSPItau::RenovarCertificado() {
  ExigirComponentePix();
  if (fPixCD->Ambiente != ambProducao) VerificarAutenticacao();
  std::string url = URLRenovacaoCertificado();
  std::string csr = GerarCertificadoCSR();
  LimparHTTP();
  PrepararHTTP();
  ConfigurarAutenticacao("POST", "/renovacao");
  fHttpSend.Document = csr;
  fHttpSend.MimeType = "text/plain";
  std::string resposta;
  int code = 0;
  TransmitirHttp("POST", url, resposta, code);
  if (code != 200) RegistrarEDispararExcecao(ErroHttp("POST", url));
  return resposta;
}
