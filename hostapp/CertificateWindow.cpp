#include "CertificateWindow.h"

#include <QComboBox>
#include <QFormLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "CertificatePrint.h"
#include "GuideForms.h"
#include "Host.h"
#include "db/TQuery.h"
#include "hostwindows/TF_CertificadoInspecao.h"
#include "matrixprint/Preview.h"

namespace host {

const std::vector<std::string>& CertificateEntryPoints() {
  static const std::vector<std::string> list = {
      "ex_impressao_certificado_sanitario_ulmarita_alimentos",
      "ex_impressao_certificado_sanitario_quenmora",
      "ex_impressao_certificado_sanitario_pravento",
      "ex_impressao_certificado_sanitario_henwarro",
      "ex_impressao_certificado_sanitario_zorlinde",
      "ex_impressao_certificado_sanitario_brascoli",
      "ex_impressao_certificado_sanitario_tessaron",
      "ex_impressao_certificado_sanitario_tessaron_para",
      "ex_impressao_certificado_sanitario_pellucar",
      "ex_impressao_certificado_sanitario_pellucarnorte",
      "ex_impressao_certificado_sanitario_orvelane",
      "ex_impressao_certificado_sanitario_marquelo",
      "ex_impressao_certificado_sanitario_marquelo_pardimo",
      "ex_impressao_certificado_sanitario_marquelo_lontrevo",
      "ex_ImpressaoCertificadoSanitarioMarqueloKelvora",
      "ex_impressao_certificado_sanitario_corvasto",
      "ex_impressao_certificado_sanitario_abrelso",
  };
  return list;
}

CertificateWindow::CertificateWindow(Host& host, QWidget* parent)
    : QDialog(parent), host_(host), print_(new CertificatePrint(host)) {
  setWindowTitle("Certificados e Guias de Trânsito");
  resize(1100, 650);
  shipments_ = new QComboBox(this);
  shipments_->setObjectName("cbRomaneio");
  for (int s : print_->Shipments()) shipments_->addItem(QString("Romaneio %1").arg(s), s);
  entryPoints_ = new QComboBox(this);
  entryPoints_->setObjectName("cbModelo");
  for (const std::string& e : CertificateEntryPoints())
    if (host_.Resolve(e.c_str())) entryPoints_->addItem(QString::fromStdString(e));
  for (const std::string& e : GuideEntryPoints())
    if (host_.Resolve(e.c_str())) entryPoints_->addItem(QString::fromStdString(e));
  // A guide is printed as a "Guia de Trânsito" unless the user picks another document.
  connect(entryPoints_, &QComboBox::currentTextChanged, this, [this](const QString& e) {
    if (IsGuide(e.toStdString())) print_->Window().VizuviRadioGroup1->SetItemIndex(0);
  });
  document_ = new QSpinBox(this);
  document_->setObjectName("edDocumento");
  document_->setRange(1, 999999999);
  auto* imprimir = new QPushButton("Imprimir", this);
  imprimir->setObjectName("B_Imprimir");

  auto* top = new QFormLayout;
  top->addRow("Romaneio", shipments_);
  top->addRow("Modelo", entryPoints_);
  top->addRow("Número do documento", document_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  print_->Window().setParent(this);
  layout->addWidget(&print_->Window(), 1);
  layout->addWidget(imprimir);

  connect(shipments_, &QComboBox::currentIndexChanged, this, [this] {
    if (shipments_->currentIndex() >= 0) print_->ShowShipment(shipments_->currentData().toInt());
  });
  connect(imprimir, &QPushButton::clicked, this, [this] { PrintSelected(); });
  if (shipments_->count() > 0) print_->ShowShipment(shipments_->currentData().toInt());
}

CertificateWindow::~CertificateWindow() {
  // The window belongs to the printer object, not to this dialog's children.
  print_->Window().setParent(nullptr);
  delete print_;
}

void CertificateWindow::PrintSelected() {
  TF_CertificadoInspecao& w = print_->Window();
  std::vector<int> orders;
  db::TQuery& pedidos = w.Q_Pedidos;
  if (!pedidos.Active() || pedidos.IsEmpty()) return;
  const db::TBookmark here = pedidos.GetBookmark();
  for (db::TBookmark b : w.DBGrid2->SelectedRows()) {
    pedidos.GotoBookmark(b);
    orders.push_back(static_cast<int>(pedidos.FieldByName("SEQUENCIAL_PEDIDO").AsInteger()));
  }
  pedidos.GotoBookmark(here);
  if (orders.empty())
    orders.push_back(static_cast<int>(pedidos.FieldByName("SEQUENCIAL_PEDIDO").AsInteger()));
  const PrintResult r = print_->Print(entryPoints_->currentText().toStdString(), orders, document_->value());
  ShowPrintResult(this, r, print_->Pages());
}

void ShowPrintResult(QWidget* parent, const PrintResult& result, const std::vector<mp::Page>& pages) {
  if (result.outcome == PrintResult::Failed) {
    QMessageBox::critical(parent, "Kolbrite", QString::fromStdString(result.message));
    return;
  }
  if (result.outcome == PrintResult::Aborted) return;
  mp::TPreviewDialog preview(pages, parent);
  preview.exec();
}

}  // namespace host
