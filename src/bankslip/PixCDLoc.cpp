#include "bankslip/PixCDLoc.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QUrl>
#include <cerrno>
#include <regex>

#include "pix/BRCode.h"
#include "pix/Decompress.h"

using pix::Trim;

// Receiver -----------------------------------------------------------------------------------

void TPixRecebedor::SetNome(const std::string& v) {
  std::string s = pix::RemoverAcentos(pix::Utf8Left(Trim(v), 25));
  if (s != nome_) nome_ = s;
}

void TPixRecebedor::SetCidade(const std::string& v) {
  std::string s = pix::RemoverAcentos(pix::Utf8Left(Trim(v), 15));
  if (s != cidade_) cidade_ = s;
}

void TPixRecebedor::SetUF(const std::string& v) {
  std::string s = Trim(v);
  if (s == uf_) return;
  if (!s.empty()) {
    std::string erro = pix::ValidarUF(s);
    if (!erro.empty()) throw EPixException(erro);
  }
  uf_ = s;
}

void TPixRecebedor::SetCEP(const std::string& v) {
  cep_ = pix::CEPRecebedor(Trim(v));
}

void TPixRecebedor::SetCodCategoriaComerciante(int v) {
  if (v == mcc_) return;
  if (v != 0 && (v < 100 || v > 9999)) throw EPixException("MCC fora da Faixa, 0100-9999");
  mcc_ = v;
}

void TPixRecebedor::Clear() {
  nome_.clear();
  cidade_.clear();
  cep_.clear();
  mcc_ = 0;
}

void TPixRecebedor::Assign(const TPixRecebedor& s) {
  nome_ = s.nome_;
  cidade_ = s.cidade_;
  cep_ = s.cep_;
  mcc_ = s.mcc_;
}

// Query parameters ---------------------------------------------------------------------------

std::string EncodeURLElement(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
      out += static_cast<char>(c);
    else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string DecodeURL(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

void TQueryParams::Values(const std::string& name, const std::string& value) {
  for (auto& item : Items)
    if (item.substr(0, item.find('=')) == name) {
      item = name + "=" + value;
      return;
    }
  Add(name, value);
}

std::string TQueryParams::Value(const std::string& name) const {
  for (const auto& item : Items) {
    size_t eq = item.find('=');
    if (item.substr(0, eq) == name) return eq == std::string::npos ? std::string() : item.substr(eq + 1);
  }
  return {};
}

std::string TQueryParams::AsURL() const {
  std::string out;
  for (const auto& item : Items) {
    size_t eq = item.find('=');
    std::string name = item.substr(0, eq);
    if (name.empty()) continue;
    std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
    if (!out.empty()) out += "&";
    out += EncodeURLElement(name) + "=" + EncodeURLElement(value);
  }
  return out;
}

void TQueryParams::SetAsURL(const std::string& url) {
  Items.clear();
  std::string s = Trim(url);
  if (!s.empty() && s[0] == '?') s.erase(0, 1);
  if (s.empty()) return;
  // Each piece is decoded after the split, so that an encoded "&" stays inside its value.
  size_t start = 0;
  while (true) {
    size_t amp = s.find('&', start);
    Items.push_back(DecodeURL(s.substr(start, amp == std::string::npos ? std::string::npos : amp - start)));
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
}

// Component ----------------------------------------------------------------------------------

TPixCDLoc::TPixCDLoc(std::string name) : Name(std::move(name)) {}

TPixCDLoc::~TPixCDLoc() {
  if (psp_) psp_->fPixCD = nullptr;
}

void TPixCDLoc::SetPSP(TPixCDPSP* psp) {
  if (psp == psp_) return;
  RegistrarLog(psp ? "Atribuindo PSP: " + psp->ClassName() + ", Nome: " + psp->Name : "Atribuindo PSP: Nil");
  TPixCDPSP* old = psp_;
  psp_ = nullptr;
  if (old) old->SetPixCD(nullptr);
  psp_ = psp;
  if (psp) psp->SetPixCD(this);
}

void TPixCDLoc::PSPDestruido(TPixCDPSP* psp) {
  if (psp != psp_) return;
  RegistrarLog("Removendo PSP: " + psp->fNomeClasse + ", Nome: " + psp->Name);
  psp_ = nullptr;
}

void TPixCDLoc::RegistrarLog(const std::string& linha, int nivel) {
  bool tratado = false;
  if (QuandoGravarLog) QuandoGravarLog(linha, tratado);
  if (tratado || NivelLog < nivel || ArqLOG.empty()) return;
  std::string text = forms::FormatDateTime("dd/mm/yy hh:nn:ss:zzz", forms::Now()) + " - " + linha + "\r\n";
  // The log may hold request details: it is created readable by its owner only. It is a missing
  // path or a regular file, as every output file, checked before it is opened: a link is not
  // followed, and a pipe, a device or a socket is not opened at all (opening one is already an
  // effect: a reader sees a writer come and go, a device may act on it). A log that cannot be
  // written does not stop the request.
  struct stat antes {};
  const bool existe = ::lstat(ArqLOG.c_str(), &antes) == 0;
  if (existe ? !S_ISREG(antes.st_mode) : errno != ENOENT) return;
  // A new file only where none is (O_EXCL); an existing one only if it is still the file seen.
  const int criar = existe ? 0 : O_CREAT | O_EXCL;
  int fd = ::open(ArqLOG.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | criar, 0600);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      (existe && (st.st_dev != antes.st_dev || st.st_ino != antes.st_ino))) {
    ::close(fd);
    return;
  }
  ssize_t ignored = ::write(fd, text.data(), text.size());
  (void)ignored;
  ::close(fd);
}

void TPixCDLoc::ExigirPSP() {
  if (!psp_) RegistrarEDispararExcecao(EPixException("Componente PSP não atribuido"));
}

std::string TPixCDLoc::GerarQRCodeEstatico(pix::Money Valor, const std::string& infoAdicional,
                                           const std::string& TxId) {
  ExigirPSP();
  return GerarQRCodeEstatico(psp_->ChavePIX(), Valor, infoAdicional, TxId);
}

std::string TPixCDLoc::GerarQRCodeEstatico(const std::string& ChavePix, pix::Money Valor,
                                           const std::string& infoAdicional, const std::string& TxId) {
  // The key and the payload are personal data: at the lowest level only the call is logged.
  RegistrarLog("GerarQRCodeEstatico( " + pix::MoneyToLogText(Valor) + ", " + TxId + " )");
  if (NivelLog > 2) RegistrarLog("  ChavePix: " + ChavePix + ", infoAdicional: " + infoAdicional, 3);
  std::string erros;
  if (recebedor_.Nome().empty()) erros += "Nome do Recebedor não informado\r\n";
  if (recebedor_.Cidade().empty()) erros += "Cidade do Recebedor não informada\r\n";
  if (ChavePix.empty()) erros += "Chave Pix não informada\r\n";
  if (pix::DetectarTipoChave(ChavePix) == tchNenhuma) erros += "Chave Pix inválida\r\n";
  if (!erros.empty()) RegistrarEDispararExcecao(EPixException(erros));
  pix::TPIXQRCodeEstatico qr;
  qr.NomeRecebedor = recebedor_.Nome();
  qr.CidadeRecebedor = recebedor_.Cidade();
  qr.CEPRecebedor = recebedor_.CEP();
  qr.ChavePix = ChavePix;
  qr.Valor = Valor;
  qr.infoAdicional = infoAdicional;
  qr.TxId = TxId;
  qr.mcc = recebedor_.CodCategoriaComerciante();
  std::string payload = qr.QRCode();
  RegistrarLog("   " + payload, 3);
  return payload;
}

std::string TPixCDLoc::GerarQRCodeDinamico(const std::string& Location, const std::string& TxID,
                                           pix::Money Valor) {
  std::string line = "GerarQRCodeDinamico( " + Location;
  if (!TxID.empty()) line += ", " + TxID;
  if (Valor > 0) line += ", " + pix::MoneyToLogText(Valor);
  RegistrarLog(line + " )");
  std::string erros;
  if (recebedor_.Nome().empty()) erros += "Nome do Recebedor não informado\r\n";
  if (recebedor_.Cidade().empty()) erros += "Cidade do Recebedor não informada\r\n";
  if (!erros.empty()) RegistrarEDispararExcecao(EPixException(erros));
  pix::TPIXQRCodeDinamico qr;
  qr.NomeRecebedor = recebedor_.Nome();
  qr.CidadeRecebedor = recebedor_.Cidade();
  qr.CEPRecebedor = recebedor_.CEP();
  qr.URL = Location;
  qr.TxId = TxID;
  qr.Valor = Valor;
  qr.mcc = recebedor_.CodCategoriaComerciante();
  std::string payload = qr.QRCode();
  RegistrarLog("   " + payload, 3);
  return payload;
}

// Endpoint base ------------------------------------------------------------------------------

TPixEndPoint::TPixEndPoint(TPixCDPSP* owner) : fPSP(owner), fHTTP(owner ? &owner->Http() : nullptr) {}
void TPixEndPoint::RegistrarLog(const std::string& linha) {
  fPSP->RegistrarLog(linha);
}
int TPixEndPoint::NivelLog() const {
  return fPSP->NivelLogEfetivo();
}

// PSP ----------------------------------------------------------------------------------------

TPixCDPSP::TPixCDPSP(std::string name) : Name(std::move(name)) {
  fepLoc = std::make_unique<TPixEndPointLoc>(this);
}

TPixCDPSP::~TPixCDPSP() {
  if (fPixCD) fPixCD->PSPDestruido(this);
}

void TPixCDPSP::SetPixCD(TPixCDLoc* pixCD) {
  if (pixCD == fPixCD) return;
  TPixCDLoc* old = fPixCD;
  fPixCD = nullptr;
  if (old) old->SetPSP(nullptr);
  fPixCD = pixCD;
  if (pixCD) pixCD->SetPSP(this);
}

void TPixCDPSP::SetChavePIX(const std::string& chave) {
  if (chave == fChavePIX) return;
  TPIXTipoChave tipo = pix::DetectarTipoChave(chave);
  if (tipo == tchNenhuma) throw EPixException("Chave Inválida: " + chave);
  fChavePIX = Trim(chave);
  fTipoChave = tipo;
}

int TPixCDPSP::NivelLogEfetivo() const {
  return fPixCD ? fPixCD->NivelLog : 1;
}

void TPixCDPSP::RegistrarLog(const std::string& linha, int nivel) {
  if (fPixCD) fPixCD->RegistrarLog(linha, nivel);
}

void TPixCDPSP::ExigirComponentePix() {
  if (!fPixCD) throw EPixException("Componente PSP não atribuido");
}

std::string TPixCDPSP::OcultarCredenciais(const std::string& texto) {
  static const std::regex json(
      R"re(("(?:access_token|refresh_token|client_secret)"\s*:\s*)"(?:[^"\\]|\\.)*")re");
  static const std::regex form(R"re((^|&)(client_secret=)[^&]*)re");
  std::string s = std::regex_replace(texto, json, "$1\"***\"");
  return std::regex_replace(s, form, "$1$2***");
}

std::string TPixCDPSP::OcultarCabecalhos(const std::vector<std::string>& linhas) {
  std::string out;
  for (const auto& line : linhas) {
    auto [name, value] = net::SplitHeaderLine(line);
    if (strcasecmp(name.c_str(), "Authorization") == 0 || strcasecmp(name.c_str(), "x-sandbox-token") == 0) {
      size_t colon = line.find(':');
      std::string scheme = value.substr(0, value.find(' '));
      out += line.substr(0, colon + 1) + (strcasecmp(scheme.c_str(), "Bearer") == 0 ? "Bearer ***" : "***");
    } else {
      out += line;
    }
    out += "\r\n";
  }
  return out;
}

std::string TPixCDPSP::ObterURLAmbiente(TPixCDAmbienteLoc) {
  throw EPixHttpException("Método ObterURLAmbiente não implementado na Classe " + ClassName());
}

void TPixCDPSP::ConfigurarHTTP() {
  if (NivelLogEfetivo() > 2) RegistrarLog("ConfigurarHTTP");
  ConfigurarProxy();
  ConfigurarTimeOut();
}

void TPixCDPSP::ConfigurarProxy() {
  if (NivelLogEfetivo() > 3) RegistrarLog("ConfigurarProxy");
  ExigirComponentePix();
  const THttpProxy& p = fPixCD->Proxy;
  fHttpSend.Proxy.host = p.Host;
  fHttpSend.Proxy.port = std::atoi(p.Port.c_str());
  fHttpSend.Proxy.user = p.User;
  fHttpSend.Proxy.password = p.Pass;
}

void TPixCDPSP::ConfigurarTimeOut() {
  if (NivelLogEfetivo() > 3) RegistrarLog("ConfigurarTimeOut");
  ExigirComponentePix();
  // 0 keeps the client's own limit, which is finite. Within one transmission (redirects
  // followed) the limit bounds the whole: each request gets what is left of it.
  fHttpSend.Timeout = fPixCD->TimeOut > 0 ? fPixCD->TimeOut : 0;
  if (fPrazo) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*fPrazo - std::chrono::steady_clock::now());
    fHttpSend.Timeout = static_cast<int>(std::max<int64_t>(1, left.count()));
  }
  // A reply is capped as a decompressed one is.
  fHttpSend.MaxResponseBytes = pix::kMaxDescompactado;
}

void TPixCDPSP::ConfigurarHeaders(const std::string& method, const std::string& url) {
  if (NivelLogEfetivo() > 2) RegistrarLog("ConfigurarHeaders( " + method + ", " + url + " )");
  fHttpSend.Headers.push_back("Accept-Encoding: gzip, deflate");
}

void TPixCDPSP::ConfigurarAutenticacao(const std::string& method, const std::string& endPoint) {
  if (NivelLogEfetivo() > 2) RegistrarLog("ConfigurarAutenticacao( " + method + ", " + endPoint + " )");
  if (!fpToken.empty())
    fHttpSend.Headers.insert(fHttpSend.Headers.begin(), "Authorization:Bearer " + fpToken);
}

void TPixCDPSP::LimparHTTP() {
  if (NivelLogEfetivo() > 2) RegistrarLog("LimparHTTP");
  fHttpSend.Clear();
  fURLPathParams.clear();
  fURLQueryParams.Clear();
}

void TPixCDPSP::PrepararHTTP() {
  if (NivelLogEfetivo() > 2) RegistrarLog("PrepararHTTP");
  ExigirComponentePix();
  VerificarAutenticacao();
  LimparHTTP();
}

bool TPixCDPSP::AcessarEndPoint(const std::string& methodIn, const std::string& endPoint, int& resultCode,
                                std::string& respostaHttp) {
  respostaHttp.clear();
  std::string method = methodIn;
  if (NivelLogEfetivo() > 1) RegistrarLog("AcessarEndPoint( " + method + ", " + endPoint + " )");
  ConfigurarAutenticacao(method, endPoint);
  std::string url = CalcularURLEndPoint(method, endPoint);
  ChamarEventoQuandoAcessarEndPoint(endPoint, url, method);
  bool ok = TransmitirHttp(method, url, respostaHttp, resultCode);
  ChamarEventoQuandoReceberRespostaEndPoint(endPoint, url, method, resultCode, respostaHttp);
  if (NivelLogEfetivo() > 1) RegistrarLog("  ResultCode:" + std::to_string(resultCode));
  if (NivelLogEfetivo() > 2) RegistrarLog("  RespostaHttp: " + OcultarCredenciais(respostaHttp));
  return ok;
}

std::string TPixCDPSP::CalcularURLEndPoint(const std::string& method, const std::string& endPoint) {
  if (NivelLogEfetivo() > 3) RegistrarLog("CalcularURLEndPoint( " + method + ", " + endPoint + " )");
  std::string path = CalcularCaminhoEndPoint(method, endPoint);
  std::string url = Trim(ObterURLAmbiente(fPixCD ? fPixCD->Ambiente : ambTeste));
  while (!url.empty() && url.back() == '/') url.pop_back();
  url += path;
  PrepararParametrosCaminho(method, endPoint);
  PrepararParametrosConsulta(method, endPoint);
  for (const auto& param : fURLPathParams) {
    std::string p = EncodeURLElement(param);
    while (!p.empty() && p.back() == '/') p.pop_back();
    url = Trim(url);
    if (url.empty() || url.back() != '/') url += "/";
    url += p;
  }
  std::string query = fURLQueryParams.AsURL();
  if (!query.empty()) url += "?" + query;
  if (NivelLogEfetivo() > 3) RegistrarLog("  " + url);
  return url;
}

std::string TPixCDPSP::CalcularCaminhoEndPoint(const std::string&, const std::string& endPoint) {
  return Trim(endPoint);
}

std::string TPixCDPSP::EscopoParaTexto(TPSPScope scope) {
  static const char* const names[] = {"cob.write",
                                      "cob.read",
                                      "cobv.write",
                                      "cobv.read",
                                      "lotecobv.write",
                                      "lotecobv.read",
                                      "pix.write",
                                      "pix.read",
                                      "webhook.write",
                                      "webhook.read",
                                      "payloadlocation.write",
                                      "payloadlocation.read"};
  return names[scope];
}

bool TPixCDPSP::PodeSeguirRedirect(const std::string& origem, const std::string& destino) {
  QUrl a(QString::fromStdString(origem)), b(QString::fromStdString(destino));
  return a.isValid() && b.isValid() && a.scheme().toLower() == "https" && b.scheme().toLower() == "https" &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(443) == b.port(443);
}

namespace {

// A reference resolved against the URL of the response that gave it (RFC 3986, section 5).
std::string ResolverReferencia(const std::string& base, const std::string& ref) {
  QUrl b(QString::fromStdString(base));
  QUrl r(QString::fromStdString(ref));
  return b.resolved(r).toString(QUrl::FullyEncoded).toStdString();
}

bool IsRedirect(int code) {
  return code == 301 || code == 302 || code == 303 || code == 307;
}

}  // namespace

bool TPixCDPSP::TransmitirHttp(const std::string& methodIn, const std::string& urlIn,
                               std::string& respostaHttp, int& resultCode) {
  respostaHttp.clear();
  ExigirComponentePix();
  std::string method = methodIn, url = urlIn;
  if (NivelLogEfetivo() > 1) RegistrarLog("TransmitirHttp( " + method + ", " + url + " )");
  const std::vector<std::string> headers = fHttpSend.Headers;
  const std::string body = fHttpSend.Document, mime = fHttpSend.MimeType;
  const std::string origem = url;
  // A request that may wait for days holds the slip that waits for it: the limit is bounded.
  if (fPixCD->TimeOut < 0 || fPixCD->TimeOut > TPixCDLoc::kMaiorTimeOut)
    RegistrarEDispararExcecao(EPSPException("TimeOut de " + std::to_string(fPixCD->TimeOut) +
                                            " ms fora da faixa de 0 a " +
                                            std::to_string(TPixCDLoc::kMaiorTimeOut) + " ms (10 minutos)"));
  const int limite = fPixCD->TimeOut > 0 ? fPixCD->TimeOut : net::HttpSend::kDefaultTimeoutMs;
  fPrazo = std::chrono::steady_clock::now() + std::chrono::milliseconds(limite);
  struct FimDoPrazo {
    std::optional<std::chrono::steady_clock::time_point>& prazo;
    ~FimDoPrazo() { prazo.reset(); }
  } fimDoPrazo{fPrazo};

  bool ok = EnviarRequisicao(method, url, resultCode);
  int redirects = 0;
  while (ok && redirects <= 10 && IsRedirect(resultCode)) {
    std::string location;
    for (const auto& line : fHttpSend.Headers) {
      auto [name, value] = net::SplitHeaderLine(line);
      if (strcasecmp(name.c_str(), "Location") == 0) {
        location = Trim(value.substr(0, value.find(';')));
        break;
      }
    }
    if (location.empty()) break;
    std::string destino = ResolverReferencia(url, location);
    if (!PodeSeguirRedirect(origem, destino)) {
      if (NivelLogEfetivo() > 2) RegistrarLog("  Redirect não seguido (outra origem): " + destino);
      break;
    }
    ++redirects;
    if (NivelLogEfetivo() > 2) RegistrarLog("  Redirect: " + std::to_string(redirects));
    if (std::chrono::steady_clock::now() >= *fPrazo) {
      // The time-out is spent: the chain ends as a request that timed out.
      fHttpSend.OutputStream.clear();
      fHttpSend.Headers.clear();
      fHttpSend.ResultCode = 0;
      fHttpSend.LastFailure = net::NetworkFailure::Connection;
      fHttpSend.LastError = fHttpSend.ResultString = "Socket Error # 10060\r\nConnection timed out.";
      resultCode = 0;
      ok = false;
      RegistrarLog("  " + FalhaDaConexao() + ": " + method + " " + destino);
      break;
    }
    url = destino;
    fHttpSend.Clear();
    fHttpSend.Headers = headers;
    fHttpSend.Document = body;
    fHttpSend.MimeType = mime;
    if (resultCode == 303 || ((resultCode == 301 || resultCode == 302) && method == "POST")) {
      method = "GET";
      fHttpSend.Document.clear();
      fHttpSend.MimeType.clear();
    }
    ok = EnviarRequisicao(method, url, resultCode);
  }

  std::string encoding = fHttpSend.ResponseHeader("Content-Encoding");
  for (char& c : encoding) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (encoding.find("gzip") != std::string::npos || encoding.find("compress") != std::string::npos ||
      encoding.find("deflate") != std::string::npos) {
    if (NivelLogEfetivo() > 2) RegistrarLog("    Decompress Content");
    try {
      fHttpSend.OutputStream = pix::DescompactarStream(fHttpSend.OutputStream);
    } catch (const EPixException& e) {
      fHttpSend.OutputStream.clear();
      RegistrarEDispararExcecao(EPixHttpException(e.Message()));
    }
    respostaHttp = fHttpSend.OutputStream;
  } else {
    respostaHttp = fHttpSend.OutputStream;
  }
  if (NivelLogEfetivo() > 2) RegistrarLog("Resp.Body:\r\n" + OcultarCredenciais(respostaHttp));
  ChamarEventoQuandoReceberRespostaHttp(url, method, resultCode, respostaHttp);
  return ok;
}

bool TPixCDPSP::EnviarRequisicao(std::string& method, std::string& url, int& resultCode) {
  ConfigurarHTTP();
  ConfigurarHeaders(method, url);
  ChamarEventoQuandoTransmitirHttp(url, method);
  if (NivelLogEfetivo() > 2) {
    RegistrarLog("  Req.Headers:\r\n" + OcultarCabecalhos(fHttpSend.Headers));
    RegistrarLog("  Req.Body:\r\n" + OcultarCredenciais(fHttpSend.Document));
  }
  if (fHttpSend.HasTlsCredentials()) {
    std::string entry = "\r\n";
    if (!fHttpSend.PFX.empty()) entry += "Http.Sock.SSL.PFX: \r\n";
    if (!fHttpSend.PrivateKey.empty()) entry += "Http.Sock.SSL.PrivateKey: \r\n";
    if (!fHttpSend.Certificate.empty())
      entry += "Http.Sock.SSL.Certificate: " + fHttpSend.Certificate + "\r\n";
    if (!fHttpSend.PrivateKeyFile.empty())
      entry += "Http.Sock.SSL.PrivateKeyFile: " + fHttpSend.PrivateKeyFile + "\r\n";
    if (!fHttpSend.CertificateFile.empty())
      entry += "Http.Sock.SSL.CertificateFile: " + fHttpSend.CertificateFile + "\r\n";
    RegistrarLog(entry, 4);
  }
  fHttpSend.OutputStream.clear();
  bool ok = fHttpSend.HTTPMethod(method, url);
  resultCode = fHttpSend.ResultCode;
  // A request without reply is logged with its reason at every log level.
  if (!ok) RegistrarLog("  " + FalhaDaConexao() + ": " + method + " " + url);
  if (NivelLogEfetivo() > 1)
    RegistrarLog("  ResultCode: " + std::to_string(resultCode) + " - " + fHttpSend.ResultString);
  if (NivelLogEfetivo() > 3) {
    RegistrarLog("  Sock.LastError: " + fHttpSend.LastError);
    RegistrarLog("  Resp.Headers:\r\n" + OcultarCabecalhos(fHttpSend.Headers));
  }
  return ok;
}

void TPixCDPSP::ChamarEventoQuandoAcessarEndPoint(const std::string& endPoint, std::string& url,
                                                  std::string& method) {
  if (!fpQuandoAcessarEndPoint) return;
  if (NivelLogEfetivo() > 2)
    RegistrarLog("ChamarEventoQuandoAcessarEndPoint( " + endPoint + ", " + url + ", " + method + " )");
  std::string oldUrl = url, oldMethod = method, oldBody = fHttpSend.Document;
  fpQuandoAcessarEndPoint(endPoint, url, method);
  if (NivelLogEfetivo() > 2) {
    if (url != oldUrl) RegistrarLog("  URL modificada: " + oldUrl + " -> " + url);
    if (method != oldMethod) RegistrarLog("  Method modificado: " + oldMethod + " -> " + method);
  }
  if (fHttpSend.Document != oldBody) {
    if (NivelLogEfetivo() >= 3) RegistrarLog("  Body Modificado");
    if (NivelLogEfetivo() >= 4) RegistrarLog("  Body Original:\r\n" + OcultarCredenciais(oldBody));
  }
}

void TPixCDPSP::ChamarEventoQuandoTransmitirHttp(std::string& url, std::string& method) {
  if (!QuandoTransmitirHttp) return;
  if (NivelLogEfetivo() > 2) RegistrarLog("ChamarEventoQuandoTransmitirHttp( " + url + ", " + method + " )");
  std::string oldUrl = url, oldMethod = method;
  const std::string body = fHttpSend.Document;  // handed over as a copy
  QuandoTransmitirHttp(url, method, fHttpSend.Headers, body);
  if (NivelLogEfetivo() > 2) {
    if (url != oldUrl) RegistrarLog("  URL modificada: " + oldUrl + " -> " + url);
    if (method != oldMethod) RegistrarLog("  Method modificado: " + oldMethod + " -> " + method);
  }
}

void TPixCDPSP::ChamarEventoQuandoReceberRespostaEndPoint(const std::string& endPoint, const std::string& url,
                                                          const std::string& method, int& code,
                                                          std::string& resposta) {
  if (!fpQuandoReceberRespostaEndPoint) return;
  if (NivelLogEfetivo() > 2)
    RegistrarLog("ChamarEventoQuandoReceberRespostaEndPoint( " + endPoint + ", " + method + " )");
  int oldCode = code;
  std::string old = resposta;
  fpQuandoReceberRespostaEndPoint(endPoint, url, method, code, resposta);
  if (NivelLogEfetivo() > 2 && code != oldCode)
    RegistrarLog("  ResultCode modificado: " + std::to_string(oldCode) + " -> " + std::to_string(code));
  if (resposta != old) {
    if (NivelLogEfetivo() >= 4) RegistrarLog("  RespostaHttp Original:\r\n" + OcultarCredenciais(old));
    if (NivelLogEfetivo() >= 3) RegistrarLog("  RespostaHTTP Modificada:");
  }
}

void TPixCDPSP::ChamarEventoQuandoReceberRespostaHttp(const std::string& url, const std::string& method,
                                                      int& code, std::string& resposta) {
  if (!QuandoReceberRespostaHttp) return;
  if (NivelLogEfetivo() > 2)
    RegistrarLog("ChamarEventoQuandoReceberRespostaHttp( " + url + ", " + method + " )");
  int oldCode = code;
  std::string old = resposta;
  QuandoReceberRespostaHttp(url, method, fHttpSend.Headers, code, resposta);
  if (NivelLogEfetivo() > 2 && code != oldCode)
    RegistrarLog("  ResultCode modificado: " + std::to_string(oldCode) + " -> " + std::to_string(code));
  if (resposta != old) {
    if (NivelLogEfetivo() >= 4) RegistrarLog("  RespostaHttp Original:\r\n" + OcultarCredenciais(old));
    if (NivelLogEfetivo() >= 3) RegistrarLog("  RespostaHttp Modificada:");
  }
}

void TPixCDPSP::TratarRetornoComErro(int resultCode, const std::string& respostaHttp,
                                     TPIXProblema& problema) {
  if (NivelLogEfetivo() > 2) RegistrarLog("TratarRetornoComErro( " + std::to_string(resultCode) + " )");
  if (resultCode == 401) fpAutenticado = false;
  problema.Clear();
  if (!Trim(respostaHttp).empty()) {
    try {
      problema.SetAsJSON(respostaHttp);
    } catch (const forms::Exception&) {
      problema.Clear();
    }
    if (problema.detail.empty()) PreencherProblemaHttp(problema);
  } else {
    PreencherProblemaHttp(problema);
  }
}

std::string TPixCDPSP::FalhaDaConexao() const {
  if (fHttpSend.ResultCode != 0 || fHttpSend.LastError.empty()) return {};
  const char* what = "Sem conexão com o servidor";
  switch (fHttpSend.LastFailure) {
    case net::NetworkFailure::ServerCertificate:
      what = "Certificado do servidor não confiável";
      break;
    case net::NetworkFailure::ClientCertificate:
      what = "Certificado do cliente recusado pelo servidor";
      break;
    case net::NetworkFailure::ClientCredentials:
      what = "Certificado ou chave do cliente ilegível";
      break;
    case net::NetworkFailure::ReplyTooLong:
      what = "Resposta do servidor longa demais";
      break;
    case net::NetworkFailure::NotSent:
      what = "Envio recusado pela configuração";
      break;
    case net::NetworkFailure::ReplyCut:
      what = "Resposta do servidor incompleta";
      break;
    case net::NetworkFailure::ClientCertificateOrConnection:
      what =
          "Conexão encerrada sem aviso do servidor no fim do handshake TLS em que ele pediu o certificado do "
          "cliente: o certificado pode ter sido recusado, ou a conexão perdida por outro motivo";
      break;
    case net::NetworkFailure::Connection:
      break;
  }
  return std::string(what) + " (" + fHttpSend.LastError + ")";
}

namespace {

// What an error answer says, for a message: a problem's title and detail, an OAuth error and its
// description, else the text itself; on one line, printable, cut, and without credentials.
std::string TextoDoErro(const std::string& resposta) {
  std::string texto;
  try {
    const net::JsonValue v = net::JsonValue::Parse(resposta);
    auto junta = [&](const char* a, const char* b) {
      const std::string x = Trim(pix::JsonText(v, a)), y = Trim(pix::JsonText(v, b));
      return x.empty() || y.empty() ? x + y : x + " - " + y;
    };
    texto = junta("title", "detail");
    if (texto.empty()) texto = junta("error", "error_description");
  } catch (const forms::Exception&) {
  }
  if (texto.empty()) texto = resposta;
  texto = TPixCDPSP::OcultarCredenciais(texto);
  std::string linha;
  for (unsigned char c : texto) {
    if (c < ' ' || c == 0x7F) c = ' ';
    if (c == ' ' && (linha.empty() || linha.back() == ' ')) continue;
    linha += static_cast<char>(c);
  }
  constexpr size_t kMaximo = 300;
  if (linha.size() > kMaximo) linha = pix::Utf8Left(linha, kMaximo) + "...";
  return Trim(linha);
}

}  // namespace

EPixHttpException TPixCDPSP::ErroHttp(const std::string& method, const std::string& url) const {
  const std::string falha = FalhaDaConexao();
  if (!falha.empty()) return EPixHttpException(falha + ", Metodo: " + method + ", URL: " + url);
  const std::string texto = TextoDoErro(fHttpSend.OutputStream);
  return EPixHttpException("Erro HTTP: " + std::to_string(fHttpSend.ResultCode) + ", Metodo: " + method +
                           ", URL: " + url + (texto.empty() ? "" : " (resposta do PSP: " + texto + ")"));
}

void TPixCDPSP::PreencherProblemaHttp(TPIXProblema& problema) {
  if (problema.status == 0) problema.status = fHttpSend.ResultCode;
  if (problema.title.empty())
    problema.title =
        fHttpSend.ResultCode == 0 && !fHttpSend.LastError.empty() ? FalhaDaConexao() : fHttpSend.ResultString;
  if (problema.detail.empty()) problema.detail = fHttpSend.OutputStream;
}

void TPixCDPSP::Clear() {
  fHttpSend.Clear();
  fURLQueryParams.Clear();
  fepLoc->Clear();
}

void TPixCDPSP::Autenticar() {
  fpAutenticado = true;
}

bool TPixCDPSP::AutenticarPorEvento() {
  if (!OnAntesAutenticar) return false;
  std::string token;
  forms::TDateTime validade = 0;
  OnAntesAutenticar(token, validade);
  fpAutenticado = !token.empty() && validade != 0;
  if (fpAutenticado) {
    fpToken = token;
    fpValidadeToken = validade;
    if (NivelLogEfetivo() > 1)
      RegistrarLog("Efetuada autenticação manual\r\n - Validade: " + forms::DateTimeToStr(validade));
  }
  return fpAutenticado;
}

void TPixCDPSP::VerificarAutenticacao() {
  if (!fpAutenticado) {
    if (!AutenticarPorEvento()) {
      if (NivelLogEfetivo() > 2) RegistrarLog("Autenticar");
      Autenticar();
      if (OnDepoisAutenticar) OnDepoisAutenticar(fpToken, fpValidadeToken);
    }
    return;  // a token just obtained is not tested again at once
  }
  VerificarValidadeToken();
}

void TPixCDPSP::VerificarValidadeToken() {
  if (fpValidadeToken == 0) return;
  const forms::TDateTime margem = kMargemRenovacaoTokenSeg / 86400.0;
  if (forms::Now() > fpValidadeToken - margem) {
    if (NivelLogEfetivo() > 2) RegistrarLog("RenovarToken");
    RenovarToken();
  }
}

void TPixCDPSP::RenovarToken() {
  Autenticar();
  if (OnDepoisAutenticar) OnDepoisAutenticar(fpToken, fpValidadeToken);
}

// Certificate PSP ----------------------------------------------------------------------------

void TPSPCertificate::SetClientID(const std::string& v) {
  if (v == fClientID) return;
  fClientID = v;
  fpAutenticado = false;
}

void TPSPCertificate::SetClientSecret(const std::string& v) {
  if (v == fClientSecret) return;
  fClientSecret = v;
  fpAutenticado = false;
}

void TPSPCertificate::SetArquivoCertificado(const std::string& v) {
  fArquivoCertificado = Trim(v);
  fCertificado.clear();
}
void TPSPCertificate::SetArquivoChavePrivada(const std::string& v) {
  fArquivoChavePrivada = Trim(v);
  fChavePrivada.clear();
}
void TPSPCertificate::SetArquivoPFX(const std::string& v) {
  fArquivoPFX = Trim(v);
  fPFX.clear();
}
void TPSPCertificate::SetCertificado(const std::string& v) {
  fCertificado = v;
  fArquivoCertificado.clear();
}
void TPSPCertificate::SetChavePrivada(const std::string& v) {
  fChavePrivada = v;
  fArquivoChavePrivada.clear();
}
void TPSPCertificate::SetPFX(const std::string& v) {
  fPFX = v;
  fArquivoPFX.clear();
}

bool TPSPCertificate::TemCredencialPFX(const std::string&, const std::string&) {
  return !fPFX.empty() || !fArquivoPFX.empty();
}
bool TPSPCertificate::TemCertificado(const std::string&, const std::string&) {
  return !fCertificado.empty() || !fArquivoCertificado.empty();
}
bool TPSPCertificate::TemChavePrivada(const std::string&, const std::string&) {
  return !fChavePrivada.empty() || !fArquivoChavePrivada.empty();
}

void TPSPCertificate::ConfigurarHeaders(const std::string& method, const std::string& url) {
  TPixCDPSP::ConfigurarHeaders(method, url);
  // Every send decides anew: credentials of an earlier send never travel to another URL.
  fHttpSend.ClearTlsCredentials();
  if (TemCredencialPFX(method, url)) {
    if (!fPFX.empty())
      fHttpSend.PFX = fPFX;
    else
      fHttpSend.PFXFile = fArquivoPFX;
    if (!fSenhaPFX.empty()) fHttpSend.KeyPassword = fSenhaPFX;
    return;
  }
  if (TemCertificado(method, url)) {
    if (!fCertificado.empty())
      fHttpSend.Certificate = fCertificado;  // PEM or DER, as given
    else
      fHttpSend.CertificateFile = fArquivoCertificado;
  }
  if (TemChavePrivada(method, url)) {
    if (!fChavePrivada.empty())
      fHttpSend.PrivateKey = fChavePrivada;
    else
      fHttpSend.PrivateKeyFile = fArquivoChavePrivada;
    if (!fSenhaPFX.empty()) fHttpSend.KeyPassword = fSenhaPFX;
  }
}

// Location endpoint --------------------------------------------------------------------------

TPixEndPointLoc::TPixEndPointLoc(TPixCDPSP* owner) : TPixEndPoint(owner) {
  if (!owner) throw EPixException("Componente PSP não atribuido");
  fpEndPoint = "/loc";
}

void TPixEndPointLoc::Clear() {
  TPixEndPoint::Clear();
  fLocCompleta.Clear();
  fLocSolicitada.Clear();
  fCopiaECola.clear();
}

bool TPixEndPointLoc::CriarLocation(const std::string& TxId) {
  if (NivelLog() > 1) RegistrarLog("CriarLocation( " + TxId + " )");
  std::string body = Trim(fLocSolicitada.AsJSON());
  std::string inner;
  for (char c : body)
    if (c != '{' && c != '}') inner += c;
  if (Trim(inner).empty()) body = "{\"tipoCob\" : \"cob\"}";
  fPSP->PrepararHTTP();
  fPSP->PrepararCorpo("POST", fpEndPoint, body);
  fHTTP->Document = body;
  fHTTP->MimeType = "application/json";
  Clear();
  int code = 0;
  std::string resposta;
  fPSP->AcessarEndPoint("POST", fpEndPoint, code, resposta);
  if (code == 201) {
    try {
      fLocCompleta.SetAsJSON(resposta);
    } catch (const forms::Exception&) {
      fLocCompleta.Clear();
    }
    GerarCopiaECola();
  } else {
    fPSP->TratarRetornoComErro(code, resposta, problema_);
  }
  return code == 201;
}

void TPixEndPointLoc::GerarCopiaECola() {
  try {
    TPixCDLoc* pixCD = fPSP->PixCD();
    if (Trim(fCopiaECola).empty() && pixCD && !fLocCompleta.location.empty() &&
        !pixCD->Recebedor().Nome().empty() && !pixCD->Recebedor().Cidade().empty())
      fCopiaECola = pixCD->GerarQRCodeDinamico(fLocCompleta.location);
  } catch (const std::exception&) {
  }
}

bool TPixEndPointLoc::ConsultarLocation(const std::string& idLocation) {
  if (idLocation.empty()) return false;
  if (NivelLog() > 1) RegistrarLog("ConsultarLocation( " + idLocation + " )");
  Clear();
  fPSP->PrepararHTTP();
  fPSP->URLPathParams().push_back(idLocation);
  int code = 0;
  std::string resposta;
  fPSP->AcessarEndPoint("GET", fpEndPoint, code, resposta);
  if (code == 200) {
    try {
      fLocCompleta.SetAsJSON(resposta);
    } catch (const forms::Exception&) {
      fLocCompleta.Clear();
    }
  } else {
    fPSP->TratarRetornoComErro(code, resposta, problema_);
  }
  return code == 200;
}
