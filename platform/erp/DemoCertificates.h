#pragma once
namespace db {
class Session;
}
namespace erp {
// One shipment for each client plant whose certificate is printed from the certificate window
// (orders 5201 to 5212 on shipments 7201 to 7210, two invoices on the PellucarNorte and the
// Orvelane shipments), the invoice data the certificate query groups by, and the items of the
// stand-alone certificate window.
void PopulateCertificateShipments(db::Session& s);
}  // namespace erp
