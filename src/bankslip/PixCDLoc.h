#pragma once
// The PIX component and its PSP family: the receiver's data, environment, time-out and log
// (TPixCDLoc); the PSP base with its request pipeline, token state, hooks and error mapping
// (TPixCDPSP); PSPs with OAuth client credentials and a TLS client certificate
// (TPSPCertificate); the query-string list and the Location endpoint (TPixEndPointLoc).
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "forms/core/SysUtils.h"
#include "net/HttpSend.h"
#include "pix/PixSchemas.h"
#include "pix/PixUtil.h"

enum TPixCDAmbienteLoc { ambTeste, ambProducao, ambPreProducao };
enum TPSPScope {
  scCobWrite,
  scCobRead,
  scCobVWrite,
  scCobVRead,
  scLoteCobVWrite,
  scLoteCobVRead,
  scPixWrite,
  scPixRead,
  scWebhookWrite,
  scWebhookRead,
  scPayloadLocationWrite,
  scPayloadLocationRead
};
using TPSPScopes = std::set<TPSPScope>;

class EPixHttpException : public EPixException {
 public:
  using EPixException::EPixException;
  std::string ClassName() const override { return "EPixHttpException"; }
};

class EPSPException : public EPixException {
 public:
  using EPixException::EPixException;
  std::string ClassName() const override { return "EPSPException"; }
};

class TPixRecebedor {
 public:
  const std::string& Nome() const { return nome_; }
  const std::string& Cidade() const { return cidade_; }
  const std::string& UF() const { return uf_; }
  const std::string& CEP() const { return cep_; }
  int CodCategoriaComerciante() const { return mcc_; }
  void SetNome(const std::string& v);      // trimmed, first 25 characters, accents removed
  void SetCidade(const std::string& v);    // trimmed, first 15 characters, accents removed
  void SetUF(const std::string& v);        // a state code or empty; EPixException otherwise
  void SetCEP(const std::string& v);       // its eight digits (pix::CEPRecebedor), or none
  void SetCodCategoriaComerciante(int v);  // 0 or 100 to 9999
  void Clear();
  void Assign(const TPixRecebedor& source);

 private:
  std::string nome_, cidade_, uf_, cep_;
  int mcc_ = 0;
};

struct TPixDadosAutomacao {
  std::string NomeSoftwareHouse, CNPJSoftwareHouse, NomeAplicacao, VersaoAplicacao;
  void Clear() { *this = TPixDadosAutomacao(); }
  void Assign(const TPixDadosAutomacao& s) { *this = s; }
};

struct THttpProxy {
  std::string Host, Port, User, Pass;
  void Clear() { *this = THttpProxy(); }
  void Assign(const THttpProxy& s) { *this = s; }
};

// "name=value" entries in order.
class TQueryParams {
 public:
  std::vector<std::string> Items;
  void Clear() { Items.clear(); }
  void Add(const std::string& name, const std::string& value) { Items.push_back(name + "=" + value); }
  void Values(const std::string& name, const std::string& value);  // sets or adds
  std::string Value(const std::string& name) const;
  // Read: pairs URL-encoded and joined with "&", entries without a name skipped.
  std::string AsURL() const;
  // Write: trimmed, one leading "?" dropped, split at "&", each piece URL-decoded.
  void SetAsURL(const std::string& url);
};

// Percent-encoding of every byte but letters, digits and "-._~".
std::string EncodeURLElement(const std::string& s);
std::string DecodeURL(const std::string& s);

class TPixCDPSP;
class TPixEndPointLoc;

class TPixCDLoc {
 public:
  explicit TPixCDLoc(std::string name = {});
  virtual ~TPixCDLoc();
  TPixCDLoc(const TPixCDLoc&) = delete;
  TPixCDLoc& operator=(const TPixCDLoc&) = delete;

  std::string Name;
  TPixRecebedor& Recebedor() { return recebedor_; }
  void SetRecebedor(const TPixRecebedor& r) { recebedor_.Assign(r); }
  TPixDadosAutomacao DadosAutomacao;
  THttpProxy Proxy;
  // Milliseconds, for a whole transmission; 0: the HTTP client's own finite time-out. More than
  // kMaiorTimeOut, or less than 0, is refused before any request.
  int TimeOut = 90000;
  static constexpr int kMaiorTimeOut = 600000;
  TPixCDAmbienteLoc Ambiente = ambTeste;
  std::string ArqLOG;  // created owner-only
  int NivelLog = 1;
  std::function<void(const std::string& linha, bool& tratado)> QuandoGravarLog;

  TPixCDPSP* PSP() const { return psp_; }
  void SetPSP(TPixCDPSP* psp);

  void RegistrarLog(const std::string& linha, int nivel = 1);

  std::string GerarQRCodeEstatico(pix::Money Valor, const std::string& infoAdicional = {},
                                  const std::string& TxId = {});
  std::string GerarQRCodeEstatico(const std::string& ChavePix, pix::Money Valor,
                                  const std::string& infoAdicional, const std::string& TxId);
  std::string GerarQRCodeDinamico(const std::string& Location, const std::string& TxID = {},
                                  pix::Money Valor = 0);

 private:
  friend class TPixCDPSP;
  void PSPDestruido(TPixCDPSP* psp);
  template <class E>
  [[noreturn]] void RegistrarEDispararExcecao(const E& e) {
    RegistrarLog(e.ClassName() + ": " + e.Message());
    throw e;
  }
  void ExigirPSP();

  TPixRecebedor recebedor_;
  TPixCDPSP* psp_ = nullptr;
};

class TPixEndPoint {
 public:
  explicit TPixEndPoint(TPixCDPSP* owner);
  virtual ~TPixEndPoint() = default;
  TPIXProblema& Problema() { return problema_; }
  // The HTTP status of the last request (0 when no answer came: no connection, a time-out).
  int CodigoHttp() const { return codigoHttp_; }
  const std::string& EndPoint() const { return fpEndPoint; }
  virtual void Clear() {
    problema_.Clear();
    codigoHttp_ = 0;
  }

 protected:
  void RegistrarLog(const std::string& linha);
  int NivelLog() const;
  TPixCDPSP* fPSP;
  net::HttpSend* fHTTP;
  TPIXProblema problema_;
  int codigoHttp_ = 0;
  std::string fpEndPoint;
};

class TPixCDPSP {
 public:
  using TQuandoTransmitirHttp = std::function<void(
      std::string& url, std::string& method, std::vector<std::string>& headers, const std::string& body)>;
  using TQuandoReceberRespostaHttp =
      std::function<void(const std::string& url, const std::string& method,
                         const std::vector<std::string>& headers, int& code, std::string& resposta)>;
  using TQuandoAcessarEndPoint =
      std::function<void(const std::string& endPoint, std::string& url, std::string& method)>;
  using TQuandoReceberRespostaEndPoint =
      std::function<void(const std::string& endPoint, const std::string& url, const std::string& method,
                         int& code, std::string& resposta)>;
  using TOnAntesAutenticar = std::function<void(std::string& token, forms::TDateTime& validade)>;
  using TOnDepoisAutenticar = std::function<void(const std::string& token, forms::TDateTime validade)>;

  // A token is renewed this long before the end of its validity.
  static constexpr int kMargemRenovacaoTokenSeg = 60;

  explicit TPixCDPSP(std::string name = {});
  virtual ~TPixCDPSP();
  TPixCDPSP(const TPixCDPSP&) = delete;
  TPixCDPSP& operator=(const TPixCDPSP&) = delete;

  std::string Name;
  virtual std::string ClassName() const { return "TPixCDPSP"; }

  TPixCDLoc* PixCD() const { return fPixCD; }
  void SetPixCD(TPixCDLoc* pixCD);
  const std::string& ChavePIX() const { return fChavePIX; }
  void SetChavePIX(const std::string& chave);
  TPIXTipoChave TipoChave() const { return fTipoChave; }
  TPIXAPIVersion APIVersion = ver262;
  TPSPScopes Scopes{scCobWrite, scCobRead, scPixWrite, scPixRead};

  TQuandoTransmitirHttp QuandoTransmitirHttp;
  TQuandoReceberRespostaHttp QuandoReceberRespostaHttp;
  TOnAntesAutenticar OnAntesAutenticar;
  TOnDepoisAutenticar OnDepoisAutenticar;

  bool Autenticado() const { return fpAutenticado; }
  forms::TDateTime ValidadeToken() const { return fpValidadeToken; }
  TPixEndPointLoc& epLoc() { return *fepLoc; }
  net::HttpSend& Http() { return fHttpSend; }
  bool IsBacen() const { return fpIsBacen; }

  virtual std::string ObterURLAmbiente(TPixCDAmbienteLoc ambiente);
  virtual void ConfigurarHTTP();
  virtual void ConfigurarProxy();
  virtual void ConfigurarTimeOut();
  virtual void ConfigurarHeaders(const std::string& method, const std::string& url);
  virtual void ConfigurarAutenticacao(const std::string& method, const std::string& endPoint);
  virtual void PrepararParametrosCaminho(const std::string&, const std::string&) {}
  virtual void PrepararParametrosConsulta(const std::string&, const std::string&) {}
  virtual void PrepararCorpo(const std::string&, const std::string&, std::string&) {}
  virtual void LimparHTTP();
  virtual void PrepararHTTP();
  virtual bool AcessarEndPoint(const std::string& method, const std::string& endPoint, int& resultCode,
                               std::string& respostaHttp);
  virtual std::string CalcularURLEndPoint(const std::string& method, const std::string& endPoint);
  virtual std::string CalcularCaminhoEndPoint(const std::string& method, const std::string& endPoint);
  virtual std::string EscopoParaTexto(TPSPScope scope);
  virtual bool TransmitirHttp(const std::string& method, const std::string& url, std::string& respostaHttp,
                              int& resultCode);
  virtual void TratarRetornoComErro(int resultCode, const std::string& respostaHttp, TPIXProblema& problema);
  virtual void PreencherProblemaHttp(TPIXProblema& problema);
  virtual void Clear();
  virtual void Autenticar();
  virtual void VerificarValidadeToken();
  virtual void RenovarToken();
  virtual void VerificarAutenticacao();

  // The path parameters and query of the request under way.
  std::vector<std::string>& URLPathParams() { return fURLPathParams; }
  TQueryParams& URLQueryParams() { return fURLQueryParams; }

  int NivelLogEfetivo() const;
  void RegistrarLog(const std::string& linha, int nivel = 1);  // through the component, when linked
  void ExigirComponentePix();
  template <class E>
  [[noreturn]] void RegistrarEDispararExcecao(const E& e) {
    RegistrarLog(e.ClassName() + ": " + e.Message());
    throw e;
  }

  // The credential values of header lines, form and JSON bodies replaced by "***", as logs show them.
  static std::string OcultarCredenciais(const std::string& texto);
  static std::string OcultarCabecalhos(const std::vector<std::string>& linhas);

 protected:
  // Whether a redirect from the URL of the first send to target is followed: only within the
  // same https origin, so that the token, the body and the client certificate reach no other host.
  virtual bool PodeSeguirRedirect(const std::string& origem, const std::string& destino);
  bool EnviarRequisicao(std::string& method, std::string& url, int& resultCode);
  // Why the last request got no reply, in words: the server's certificate, the client's
  // certificate or no connection, with the reason; empty after a reply.
  std::string FalhaDaConexao() const;
  // The error of a request that did not get the status expected: its HTTP status, or what kept
  // the reply from arriving.
  EPixHttpException ErroHttp(const std::string& method, const std::string& url) const;

  std::string fChavePIX;
  std::vector<std::string> fURLPathParams;
  TQueryParams fURLQueryParams;
  TPIXTipoChave fTipoChave = tchNenhuma;
  std::unique_ptr<TPixEndPointLoc> fepLoc;
  TPixCDLoc* fPixCD = nullptr;
  net::HttpSend fHttpSend;
  // The end of the time-out of the transmission under way (redirects included).
  std::optional<std::chrono::steady_clock::time_point> fPrazo;
  bool fpIsBacen = true;
  bool fpAutenticado = false;
  std::string fpToken;
  std::string fpRefreshToken;
  forms::TDateTime fpValidadeToken = 0;
  TQuandoAcessarEndPoint fpQuandoAcessarEndPoint;
  TQuandoReceberRespostaEndPoint fpQuandoReceberRespostaEndPoint;
  // The class name as the unlink at destruction logs it (each class's constructor sets it).
  std::string fNomeClasse = "TPixCDPSP";

 private:
  friend class TPixCDLoc;
  bool AutenticarPorEvento();
  void ChamarEventoQuandoAcessarEndPoint(const std::string& endPoint, std::string& url, std::string& method);
  void ChamarEventoQuandoTransmitirHttp(std::string& url, std::string& method);
  void ChamarEventoQuandoReceberRespostaEndPoint(const std::string& endPoint, const std::string& url,
                                                 const std::string& method, int& code, std::string& resposta);
  void ChamarEventoQuandoReceberRespostaHttp(const std::string& url, const std::string& method, int& code,
                                             std::string& resposta);
};

// PSPs with OAuth client credentials and a TLS client certificate. The secrets are held once,
// in plain memory, and never logged.
class TPSPCertificate : public TPixCDPSP {
 public:
  explicit TPSPCertificate(std::string name = {}) : TPixCDPSP(std::move(name)) {
    fNomeClasse = "TPSPCertificate";
  }
  std::string ClassName() const override { return "TPSPCertificate"; }

  const std::string& ClientID() const { return fClientID; }
  void SetClientID(const std::string& v);
  const std::string& ClientSecret() const { return fClientSecret; }
  void SetClientSecret(const std::string& v);
  const std::string& SenhaPFX() const { return fSenhaPFX; }
  void SetSenhaPFX(const std::string& v) { fSenhaPFX = v; }

  const std::string& ArquivoCertificado() const { return fArquivoCertificado; }
  void SetArquivoCertificado(const std::string& v);
  const std::string& ArquivoChavePrivada() const { return fArquivoChavePrivada; }
  void SetArquivoChavePrivada(const std::string& v);
  const std::string& ArquivoPFX() const { return fArquivoPFX; }
  void SetArquivoPFX(const std::string& v);
  const std::string& Certificado() const { return fCertificado; }
  void SetCertificado(const std::string& v);
  const std::string& ChavePrivada() const { return fChavePrivada; }
  void SetChavePrivada(const std::string& v);
  const std::string& PFX() const { return fPFX; }
  void SetPFX(const std::string& v);

  void ConfigurarHeaders(const std::string& method, const std::string& url) override;
  virtual bool TemCredencialPFX(const std::string& method, const std::string& url);
  virtual bool TemCertificado(const std::string& method, const std::string& url);
  virtual bool TemChavePrivada(const std::string& method, const std::string& url);

 protected:
  std::string fClientID, fClientSecret, fSenhaPFX;
  std::string fArquivoCertificado, fArquivoChavePrivada, fArquivoPFX;
  std::string fCertificado, fChavePrivada, fPFX;
};

class TPixEndPointLoc : public TPixEndPoint {
 public:
  explicit TPixEndPointLoc(TPixCDPSP* owner);
  TPIXLocationCobSolicitada& LocSolicitada() { return fLocSolicitada; }
  TPIXLocationCompleta& LocCompleta() { return fLocCompleta; }
  const std::string& CopiaECola() const { return fCopiaECola; }
  void Clear() override;
  bool CriarLocation(const std::string& TxId = {});
  bool ConsultarLocation(const std::string& idLocation);

 private:
  void GerarCopiaECola();
  TPIXLocationCompleta fLocCompleta;
  TPIXLocationCobSolicitada fLocSolicitada;
  std::string fCopiaECola;
};
