#pragma once
namespace db {
class Session;
}
namespace erp {
// One shipment for each client plant printed on a band form (Marquelo and its plants Pardimo,
// Lontrevo and Kelvora, Corvasto, Abrelso, Oskarelo): invoiced orders with their batches and
// observations, one of inedible products of the second company, one of more rows than a page.
void PopulateBandShipments(db::Session& s);
}  // namespace erp
