#pragma once
namespace db {
class Session;
}
namespace erp {
// One shipment for each client plant that prints a medium transit guide (Orvelane's with two
// orders, so two invoices): invoiced orders with their billing client, invoice number and state,
// the shipment's vehicle, certificate observations, and orders of more rows than a page holds.
void PopulateMediumGuideShipments(db::Session& s);
}  // namespace erp
