#pragma once
namespace db {
class Session;
}
namespace erp {
// One shipment for each client plant that prints a two-level transit guide: invoiced orders with
// their batches, production and validity dates, observations, and one order of more rows than a
// guide page holds.
void PopulateGuideShipments(db::Session& s);
}  // namespace erp
