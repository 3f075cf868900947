#pragma once
// PIX charges of a bank-slip title: the stateless charge routines (each builds its own client
// and PSP for one task) and the five PIX operations of a title. A charge or location the PSP
// refuses reaches the caller with the PSP's problem details (EPixProblemaException).
#include <memory>
#include <string>

#include "bankslip/PixCD.h"
#include "bankslip/cbCobranca.h"

struct TConfiguracaoPix {
  std::string ChavePIX;
  std::string RecebedorNome, RecebedorCEP, RecebedorCidade, RecebedorUF;
  int32_t Ambiente = 0;  // position in TPixCDAmbienteLoc
  int32_t TimeOut = 0;
  double CodigoBanco = 0;
  // The credentials are the title's shared object, not a copy of the secret.
  std::shared_ptr<TCredenciaisPix> Credenciais;
  std::string ArqChavePrivada, ArqCertificado;
  const std::string& ClientID() const;
  const std::string& ClientSecret() const;
};

struct TCobranca {
  std::string CompradorDocumento, CompradorNome;
  forms::TDateTime Vencimento = 0;
  int32_t DiasPagarAposVenc = 0;
  double ValorOriginal = 0;
  int32_t MultaModaliade = 0;
  double MultaValorPerc = 0;
  int32_t JurosModaliade = 0;
  double JurosValorPerc = 0;
  int32_t DescontoModaliade = 0;
  double DescontoValorPerc = 0;
  int32_t TempoExpiracao = 0;
  bool AlterarValor = false;
  std::string QR_TXID, QR_IDLOCATION, QR_LOCATION;
};

struct TDadosQrCode {
  std::string idLocation, Location, QrCode, IdTX;
  TPIXProblema Problema;  // filled when the PSP refused the request
  std::string Etapa;      // the request refused, when it was not the creation
  // Filled when the PSP's answer is not what was asked: what differs, in words. Nothing of the
  // answer is kept but the id of a charge the PSP holds (IdTX), so that it can be removed.
  std::string Divergencia;
};

struct TDadosPagamento {
  std::string endToEndId;
  double Valor = 0;
  forms::TDateTime DataHora = 0;
  TPIXStatusCobranca Status = stcNENHUM;
  std::string Retorno;
};

// The PSP refused a charge, a location or a consultation: its problem details.
class EPixProblemaException : public EPixHttpException {
 public:
  EPixProblemaException(const std::string& operacao, TPIXProblema problema)
      : EPixHttpException(operacao + " recusada pelo PSP: " + problema.Resumo()),
        problema_(std::move(problema)) {}
  const TPIXProblema& Problema() const { return problema_; }
  std::string ClassName() const override { return "EPixProblemaException"; }

 private:
  TPIXProblema problema_;
};

// The PSP answered, but not with what was asked: another charge, value, key or location, or a
// code the payer's app could not read. Nothing of the answer reaches the slip.
class EPixRespostaException : public EPixHttpException {
 public:
  EPixRespostaException(const std::string& operacao, const std::string& divergencia)
      : EPixHttpException(operacao +
                          " recusada: a resposta do PSP não confere com o pedido: " + divergencia) {}
  std::string ClassName() const override { return "EPixRespostaException"; }
};

class TConsultaImediata {
 public:
  TQrCodePIX QrCodePIX;
  TPIXCobCompleta CobCompleta;
  TPagamentoPix DadosPagamento;
  std::string ConsultaJson;
  std::string RetornoJson;
};

// Charge routines.
bool ConfigurarPixCD(const TConfiguracaoPix& cfg, TPixCD& pixCD, TPSPItau& psp);
bool ConfigurarPixCDLoc(const TConfiguracaoPix& cfg, TPixCDLoc& pixCD, TPixCDPSPItau& psp);
TDadosQrCode CriarCobrancaComVencimento(const TConfiguracaoPix& cfg, const TCobranca& cob);
// True when the previous charge is removed (or there is none); problema tells why not, and
// codigoHttp the PSP's status (0: no answer).
bool CancelarCobrancaComVencimento(const TConfiguracaoPix& cfg, const TCobranca& cob,
                                   TPIXProblema* problema = nullptr, int* codigoHttp = nullptr);
TDadosQrCode ObterCobrancaImediata(const TConfiguracaoPix& cfg, const TCobranca& cob);
TDadosQrCode RemontarQrCodeCobrancaAtiva(const TConfiguracaoPix& cfg, const TCobranca& cob, TPixCD& pixCD);
bool ConsultarCobrancaImediataPix(const TConfiguracaoPix& cfg, const TCobranca& cob,
                                  TDadosPagamento& pagamento, TPIXCobCompleta& cobranca,
                                  TPIXProblema* problema = nullptr);
TDadosQrCode CriarLocationPix(const TConfiguracaoPix& cfg, const TCobranca& cob);
TDadosQrCode ConsultarLocationPix(const TConfiguracaoPix& cfg, const TCobranca& cob);
TDadosQrCode MontarQrCodeLocation(const TConfiguracaoPix& cfg, const TCobranca& cob);

// What in a created charge, as the PSP answered it, differs from the request, in words; empty when
// it is the charge asked for (txid, value and key), active, at a location of its own, and its
// copy-and-paste code, when given, is a single-use BR Code of that location and value in the
// receiver's name (recebedor, as the settings give it).
std::string DivergenciaDaCobranca(const TPIXCobCompleta& cobranca, const std::string& txid, pix::Money valor,
                                  const std::string& chave, const std::string& recebedor);
std::string DivergenciaDaCobranca(const TPIXCobVCompleta& cobranca, const std::string& txid, pix::Money valor,
                                  const std::string& chave, const std::string& recebedor);

// The debtor of a charge from the payer's name and document; raises when a name has no digits.
TPIXDevedor DevedorDaCobranca(const TCobranca& cob);

// The five PIX operations of a title; each returns the title's own QRCodePix (the last one a
// new consultation owned by the caller).
TQrCodePIX& GerarCobrancaPix(TcbTitulo& titulo);
TQrCodePIX& GerarCobrancaImediataPix(TcbTitulo& titulo);
TQrCodePIX& GerarLocationPix(TcbTitulo& titulo);
TQrCodePIX& ConsultarLocation(TcbTitulo& titulo);
std::unique_ptr<TConsultaImediata> ConsultarCobrancaImediataTXId(TcbTitulo& titulo);
