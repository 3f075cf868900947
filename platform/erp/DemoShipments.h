#pragma once
namespace db {
class Session;
}
namespace erp {
// The demo plant's products, a shipment of two invoiced orders with their batches (one order with
// more item rows than a certificate page holds, and an observation) and the sales parameters.
void PopulateShipments(db::Session& s);
}  // namespace erp
