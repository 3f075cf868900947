#pragma once
// The PSP of bank 341: its PIX API base URLs per environment, the OAuth client-credentials
// token, the correlation and sandbox headers, the client certificate rules and the services
// that request and renew the client certificate with a CSR.
//
// The bank's hosts are settings (file KB_PIX_INI, else $XDG_CONFIG_HOME/kolbrite/pix.ini, else
// ~/.config/kolbrite/pix.ini; section [PSP341]): HostPixProducao, HostSTS, HostPortal, each a
// host with an optional port, and CAFile, extra trusted roots (PEM) for the PSP's servers.
#include <functional>
#include <string>

#include "bankslip/PixCDLoc.h"
#include "pix/OpenSSLUtils.h"

struct TPSPItauHosts {
  std::string PixProducao = "secure.api.itau";
  std::string STS = "sts.itau.com.br";
  std::string Portal = "devportal.itau.com.br";
  std::string CAFile;
  // The settings as they stand in the settings file (defaults for what it lacks), or the
  // process-wide override when one is set.
  static TPSPItauHosts Load();
  // Points every PSP made from now on at these hosts (a command-line run against a given PSP);
  // nullptr drops the override.
  static void SetOverride(const TPSPItauHosts* hosts);
  static std::string SettingsFile();
};

class TPixCDPSPItau : public TPSPCertificate {
 public:
  using TQuandoNecessitarCredenciais = std::function<void(TOpenSSLCredential kind, std::string& resposta)>;

  explicit TPixCDPSPItau(std::string name = {});
  std::string ClassName() const override { return "TPixCDPSPItau"; }

  TQuandoNecessitarCredenciais QuandoNecessitarCredenciais;
  std::string xCorrelationID;
  std::string SandboxStatusCode;  // sent only outside production
  TPSPItauHosts Hosts;            // loaded from the settings on construction

  std::string ObterURLAmbiente(TPixCDAmbienteLoc ambiente) override;
  void ConfigurarHeaders(const std::string& method, const std::string& url) override;
  void PrepararParametrosConsulta(const std::string& method, const std::string& endPoint) override;
  void Autenticar() override;
  bool TemCredencialPFX(const std::string& method, const std::string& url) override;
  bool TemCertificado(const std::string& method, const std::string& url) override;
  bool TemChavePrivada(const std::string& method, const std::string& url) override;

  std::string SolicitarCertificado(const std::string& TokenTemporario);
  std::string RenovarCertificado();
  std::string GerarCertificadoCSR();

  std::string URLToken() const;
  std::string URLSolicitacaoCertificado() const;
  std::string URLRenovacaoCertificado() const;

 private:
  std::string CarregarChavePrivadaCSR();
  bool HostDeProducao(const std::string& url) const;
  pix::TOpenSSLUtils fSSLUtils;
  bool trustLoaded_ = false;
};
