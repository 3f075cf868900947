#pragma once
// The PIX pack's charge client: the component TPixCD with the bank 341 PSP TPSPItau and its
// endpoints for immediate charges (epCob, "/cob") and charges with due date (epCobV, "/cobv").
// They ride on the request pipeline of the location client, so authentication, the client
// certificate rules, redirects, decompression and logging are the same for every request.
#include <memory>

#include "bankslip/PixCDLoc.h"
#include "bankslip/PixCDPSPItau.h"

class TPixCD : public TPixCDLoc {
 public:
  using TPixCDLoc::TPixCDLoc;
};

class TPixEndPointCob : public TPixEndPoint {
 public:
  explicit TPixEndPointCob(TPixCDPSP* owner);
  TPIXCobSolicitada CobSolicitada;
  TPIXCobGerada CobGerada;
  TPIXCobCompleta CobCompleta;
  TPIXCobRevisada CobRevisada;
  void Clear() override;
  bool CriarCobrancaImediata(const std::string& TxId);                       // PUT /cob/{txid}: 201
  bool RevisarCobrancaImediata(const std::string& TxId);                     // PATCH /cob/{txid}: 200
  bool ConsultarCobrancaImediata(const std::string& TxId, int Revisao = 0);  // GET /cob/{txid}: 200
};

class TPixEndPointCobV : public TPixEndPoint {
 public:
  explicit TPixEndPointCobV(TPixCDPSP* owner);
  TPIXCobVSolicitada CobVSolicitada;
  TPIXCobVGerada CobVGerada;
  TPIXCobVRevisada CobVRevisada;
  TPIXCobVCompleta CobVCompleta;
  void Clear() override;
  bool CriarCobranca(const std::string& TxId);                       // PUT /cobv/{txid}: 201
  bool RevisarCobranca(const std::string& TxId);                     // PATCH /cobv/{txid}: 200
  bool ConsultarCobranca(const std::string& TxId, int Revisao = 0);  // GET /cobv/{txid}: 200
};

class TPSPItau : public TPixCDPSPItau {
 public:
  explicit TPSPItau(std::string name = {});
  std::string ClassName() const override { return "TPSPItau"; }
  TPixEndPointCob& epCob() { return *epCob_; }
  TPixEndPointCobV& epCobV() { return *epCobV_; }

 private:
  std::unique_ptr<TPixEndPointCob> epCob_;
  std::unique_ptr<TPixEndPointCobV> epCobV_;
};
