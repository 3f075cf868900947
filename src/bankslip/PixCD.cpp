#include "bankslip/PixCD.h"

namespace {

// One request of an endpoint: path parameter, optional body, expected status; the response
// goes to read on success, else the problem is filled.
template <class Read>
bool Requisitar(TPixCDPSP& psp, TPIXProblema& problema, int& codigoHttp, const std::string& method,
                const std::string& endPoint, const std::string& txid, const std::string* body, int revisao,
                int esperado, Read read) {
  psp.PrepararHTTP();
  psp.URLPathParams().push_back(txid);
  if (revisao > 0) psp.URLQueryParams().Values("revisao", std::to_string(revisao));
  if (body) {
    psp.Http().Document = *body;
    psp.Http().MimeType = "application/json";
  }
  problema.Clear();
  int code = 0;
  std::string resposta;
  psp.AcessarEndPoint(method, endPoint, code, resposta);
  codigoHttp = code;
  if (code == esperado) {
    try {
      read(resposta);
    } catch (const forms::Exception& e) {
      problema.status = code;
      problema.title = "Resposta inválida do PSP";
      problema.detail = e.Message();
      return false;
    }
    return true;
  }
  psp.TratarRetornoComErro(code, resposta, problema);
  return false;
}

}  // namespace

TPixEndPointCob::TPixEndPointCob(TPixCDPSP* owner) : TPixEndPoint(owner) {
  fpEndPoint = "/cob";
}

void TPixEndPointCob::Clear() {
  TPixEndPoint::Clear();
  CobGerada.Clear();
  CobCompleta.Clear();
}

bool TPixEndPointCob::CriarCobrancaImediata(const std::string& TxId) {
  if (NivelLog() > 1) RegistrarLog("CriarCobrancaImediata( " + TxId + " )");
  std::string body = CobSolicitada.AsJSON();
  Clear();
  return Requisitar(*fPSP, problema_, codigoHttp_, "PUT", fpEndPoint, TxId, &body, 0, 201,
                    [&](const std::string& r) { CobGerada.SetAsJSON(r); });
}

bool TPixEndPointCob::RevisarCobrancaImediata(const std::string& TxId) {
  if (NivelLog() > 1) RegistrarLog("RevisarCobrancaImediata( " + TxId + " )");
  std::string body = CobRevisada.AsJSON();
  Clear();
  return Requisitar(*fPSP, problema_, codigoHttp_, "PATCH", fpEndPoint, TxId, &body, 0, 200,
                    [&](const std::string& r) { CobCompleta.SetAsJSON(r); });
}

bool TPixEndPointCob::ConsultarCobrancaImediata(const std::string& TxId, int Revisao) {
  if (NivelLog() > 1)
    RegistrarLog("ConsultarCobrancaImediata( " + TxId + ", " + std::to_string(Revisao) + " )");
  Clear();
  return Requisitar(*fPSP, problema_, codigoHttp_, "GET", fpEndPoint, TxId, nullptr, Revisao, 200,
                    [&](const std::string& r) { CobCompleta.SetAsJSON(r); });
}

TPixEndPointCobV::TPixEndPointCobV(TPixCDPSP* owner) : TPixEndPoint(owner) {
  fpEndPoint = "/cobv";
}

void TPixEndPointCobV::Clear() {
  TPixEndPoint::Clear();
  CobVGerada.Clear();
  CobVCompleta.Clear();
}

bool TPixEndPointCobV::CriarCobranca(const std::string& TxId) {
  if (NivelLog() > 1) RegistrarLog("CriarCobranca( " + TxId + " )");
  std::string body = CobVSolicitada.AsJSON();
  Clear();
  return Requisitar(*fPSP, problema_, codigoHttp_, "PUT", fpEndPoint, TxId, &body, 0, 201,
                    [&](const std::string& r) { CobVGerada.SetAsJSON(r); });
}

bool TPixEndPointCobV::RevisarCobranca(const std::string& TxId) {
  if (NivelLog() > 1) RegistrarLog("RevisarCobranca( " + TxId + " )");
  std::string body = CobVRevisada.AsJSON();
  Clear();
  return Requisitar(*fPSP, problema_, codigoHttp_, "PATCH", fpEndPoint, TxId, &body, 0, 200,
                    [&](const std::string& r) { CobVGerada.SetAsJSON(r); });
}

bool TPixEndPointCobV::ConsultarCobranca(const std::string& TxId, int Revisao) {
  if (NivelLog() > 1) RegistrarLog("ConsultarCobranca( " + TxId + " )");
  Clear();
  return Requisitar(*fPSP, problema_, codigoHttp_, "GET", fpEndPoint, TxId, nullptr, Revisao, 200,
                    [&](const std::string& r) { CobVCompleta.SetAsJSON(r); });
}

TPSPItau::TPSPItau(std::string name)
    : TPixCDPSPItau(std::move(name)),
      epCob_(std::make_unique<TPixEndPointCob>(this)),
      epCobV_(std::make_unique<TPixEndPointCobV>(this)) {
  fNomeClasse = "TPSPItau";
}
