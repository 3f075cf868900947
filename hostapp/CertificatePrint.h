#pragma once
// The host's side of a certificate or guide print: its certificate window on its own database
// component, the preparation before a printing call (working fields, the selected orders under
// key 0, the report query, the jobs' design settings and open jobs) and the call itself inside a
// transaction that is committed after a successful print and rolled back after a failure, so that
// a failed print leaves no stamped batches behind.
#include <memory>
#include <string>
#include <vector>

#include "db/TDatabase.h"
#include "matrixprint/TRDprint.h"

class TF_CertificadoInspecao;

namespace host {

class Host;

struct PrintResult {
  enum Outcome { Printed, Aborted, Failed } outcome = Printed;
  std::string message;  // the failure's text
};

class CertificatePrint {
 public:
  explicit CertificatePrint(Host& host);
  ~CertificatePrint();

  TF_CertificadoInspecao& Window() { return *window_; }

  // The orders of a shipment in the window's order list; the company of its first order.
  void ShowShipment(int shipment);
  // The shipment an order travels on (0 when none).
  int ShipmentOf(int order);
  std::vector<int> Shipments();

  // Prepares the window for one document and calls the printing entry point.
  PrintResult Print(const std::string& entryPoint, const std::vector<int>& orders, int document);

  // The pages the routine placed: RDprint1's, then RDprint2's, of the jobs that got any text.
  std::vector<mp::Page> Pages() const;
  std::string PagesText() const;

 private:
  void Prepare(const std::vector<int>& orders, int document);
  Host& host_;
  db::TDatabase database_;
  std::unique_ptr<TF_CertificadoInspecao> window_;
};

}  // namespace host
