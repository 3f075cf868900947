#include "CertificatePrint.h"

#include <algorithm>

#include "GuideForms.h"
#include "Host.h"
#include "db/Session.h"
#include "forms/core/Exception.h"
#include "hostwindows/TF_CertificadoInspecao.h"

namespace host {

namespace {

// The host's own database component; the library's is "Data_Base".
const char* const kHostDatabase = "Kolbrite_Host";

int64_t ScalarInt(db::Session& s, const std::string& sql, const db::ParamValues& params) {
  auto st = s.Prepare(sql);
  st->Bind(params);
  return st->Step() ? st->Column(0).AsInteger() : 0;
}

}  // namespace

CertificatePrint::CertificatePrint(Host& host) : host_(host), database_("Database1") {
  database_.SetDatabaseName(kHostDatabase);
  database_.SetHandle(&host_.Session());
  window_ = std::make_unique<TF_CertificadoInspecao>();
  window_->SetDatabaseName(kHostDatabase);
}

CertificatePrint::~CertificatePrint() {
  window_.reset();
  database_.SetHandle(nullptr);
}

std::vector<int> CertificatePrint::Shipments() {
  std::vector<int> list;
  auto st = host_.Session().Prepare(
      "SELECT DISTINCT SEQUENCIAL_ROMANEIO FROM VESKA_VEN.PEDIDO WHERE SEQUENCIAL_ROMANEIO IS NOT NULL "
      "ORDER BY SEQUENCIAL_ROMANEIO");
  while (st->Step()) list.push_back(static_cast<int>(st->Column(0).AsInteger()));
  return list;
}

int CertificatePrint::ShipmentOf(int order) {
  return static_cast<int>(ScalarInt(
      host_.Session(), "SELECT SEQUENCIAL_ROMANEIO FROM VESKA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :p",
      {{"p", order}}));
}

void CertificatePrint::ShowShipment(int shipment) {
  TF_CertificadoInspecao& w = *window_;
  w.Q_Pedidos.Close();
  w.Q_Pedidos.ParamByName("SEQUENCIAL_ROMANEIO").SetAsInteger(shipment);
  w.Q_Pedidos.Open();
  const int64_t company =
      ScalarInt(host_.Session(),
                "SELECT NVL(MIN(CODIGO_EMPRESA), 0) FROM VESKA_VEN.PEDIDO WHERE SEQUENCIAL_ROMANEIO = :r",
                {{"r", shipment}});
  for (db::TQuery* q : {&w.Q_Empresa, &w.Q_Verifica_Imprime_Dados}) {
    q->Close();
    q->ParamByName("CODIGO_EMPRESA").SetAsInteger(company);
    q->Open();
  }
}

void CertificatePrint::Prepare(const std::vector<int>& orders, int document) {
  TF_CertificadoInspecao& w = *window_;
  db::Session& s = host_.Session();
  s.Execute("DELETE VESKA.CLAUSULA_IN WHERE CHAVE = 0");
  for (int order : orders)
    s.Execute("INSERT INTO VESKA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (0, :n)", {{"n", order}});
  // The orders printed are the rows selected in the order grid (read by the routines that fill
  // key 0 themselves).
  if (w.Q_Pedidos.Active() && !w.Q_Pedidos.IsEmpty()) {
    const db::TBookmark here = w.Q_Pedidos.GetBookmark();
    w.DBGrid2->ClearSelectedRows();
    for (w.Q_Pedidos.First(); !w.Q_Pedidos.Eof(); w.Q_Pedidos.Next()) {
      const int order = static_cast<int>(w.Q_Pedidos.FieldByName("SEQUENCIAL_PEDIDO").AsInteger());
      if (std::find(orders.begin(), orders.end(), order) != orders.end())
        w.DBGrid2->SetRowSelected(w.Q_Pedidos.GetBookmark(), true);
    }
    w.Q_Pedidos.GotoBookmark(here);
  }
  w.ImprimeDiversos = false;
  w.DiversosDefinido = false;
  w.NumeroDocumentoEmitido = document;
  w.QuantidadeSelecionados = static_cast<int>(orders.size());
  // A setting a routine writes holds for that call only.
  w.RestauraConfiguracaoImpressao();
  w.Q_SIF.Close();
  w.Q_SIF.Open();
  // The report query with the window's design SQL, whatever an earlier routine left in it.
  w.Q_RelatorioFrig.Close();
  w.Q_RelatorioFrig.SQL.SetText(kSQLRelatorioFrig);
  w.Q_RelatorioFrig.Open();
  w.Q_RelatorioFrig.First();
}

PrintResult CertificatePrint::Print(const std::string& entryPoint, const std::vector<int>& orders,
                                    int document) {
  PrintResult result;
  auto routine = reinterpret_cast<void (*)(TF_CertificadoInspecao**)>(host_.Resolve(entryPoint.c_str()));
  if (!routine) {
    result.outcome = PrintResult::Failed;
    result.message = "A biblioteca não exporta " + entryPoint + ".";
    return result;
  }
  db::Session& s = host_.Session();
  if (s.InTransaction()) s.Commit();
  s.StartTransaction();
  TF_CertificadoInspecao* variable = window_.get();
  try {
    Prepare(orders, document);
    ApplyGuideForm(*window_, entryPoint);
    window_->RDprint1.Open();
    window_->RDprint2.Open();
    routine(&variable);
    window_->RDprint1.Close();
    window_->RDprint2.Close();
    s.Commit();
  } catch (const forms::EAbort&) {
    window_->RDprint1.Close();
    window_->RDprint2.Close();
    s.Rollback();
    result.outcome = PrintResult::Aborted;
  } catch (const std::exception& e) {
    window_->RDprint1.Close();
    window_->RDprint2.Close();
    s.Rollback();
    result.outcome = PrintResult::Failed;
    result.message = e.what();
  }
  return result;
}

std::vector<mp::Page> CertificatePrint::Pages() const {
  std::vector<mp::Page> pages;
  for (const mp::TRDprint* job : {&window_->RDprint1, &window_->RDprint2}) {
    const std::vector<mp::Page> own = job->Pages();
    bool any = false;
    for (const auto& p : own) any = any || !p.items.empty();
    if (any) pages.insert(pages.end(), own.begin(), own.end());
  }
  return pages;
}

std::string CertificatePrint::PagesText() const {
  std::string text;
  for (const mp::TRDprint* job : {&window_->RDprint1, &window_->RDprint2}) {
    bool any = false;
    for (const auto& p : job->Pages()) any = any || !p.items.empty();
    if (any) text += job->DumpText();
  }
  return text;
}

}  // namespace host
