#pragma once
namespace db {
class Session;
}
namespace erp {
// The demo plant's products, a shipment of two invoiced orders with their batches (one order with
// more item rows than a certificate page holds, and an observation) and the sales parameters.
void PopulateShipments(db::Session& s);
// One invoiced item of a demo order: the order item (with production and validity dates
// `diasProducao` days before today and a year later, when not negative), its invoice item on the
// order's invoice (numbered as the order), its lot and the lot's entry batch of plant `sif`.
void InsereItemDemo(db::Session& s, int item, int pedido, int produto, double quantidade, double peso,
                    const char* sif = "2817", int diasProducao = -1);
}  // namespace erp
