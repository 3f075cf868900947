#include "StandAloneWindow.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "CertificateWindow.h"
#include "Host.h"
#include "StandAlonePrint.h"
#include "hostwindows/Controls.h"
#include "hostwindows/TF_CertificadoInspecaoAvulsa.h"

namespace host {

StandAloneWindow::StandAloneWindow(Host& host, QWidget* parent)
    : QDialog(parent), host_(host), print_(new StandAlonePrint(host)) {
  setWindowTitle("Certificado e Guia de Trânsito Avulsos");
  resize(1000, 700);
  print_->Refresh();
  entryPoints_ = new QComboBox(this);
  entryPoints_->setObjectName("cbModelo");
  for (const std::string& e : StandAloneEntryPoints())
    if (host_.Resolve(e.c_str())) entryPoints_->addItem(QString::fromStdString(e));
  auto* grid = new hw::TDBGridMultiSelect(print_->Window().Q_Certificado_Avulsa, this);
  grid->setObjectName("DBGrid1");
  grid_ = grid;
  grid->SetColumns(
      {{"DESCRICAO", "Produto"}, {"PESO", "Peso"}, {"VOLUME", "Volume"}, {"NATUREZA", "Natureza"}});
  product_ = new QSpinBox(this);
  product_->setObjectName("edProduto");
  product_->setRange(1, 999999999);
  weight_ = new QDoubleSpinBox(this);
  weight_->setObjectName("edPeso");
  weight_->setRange(0, 999999999);
  weight_->setDecimals(3);
  volume_ = new QDoubleSpinBox(this);
  volume_->setObjectName("edVolume");
  volume_->setRange(0, 999999999);
  volume_->setDecimals(2);
  nature_ = new QLineEdit("CAIXAS", this);
  nature_->setObjectName("edNatureza");
  auto* incluir = new QPushButton("Incluir item", this);
  incluir->setObjectName("B_Incluir");
  auto* limpar = new QPushButton("Limpar itens", this);
  limpar->setObjectName("B_Limpar");
  auto* imprimir = new QPushButton("Imprimir", this);
  imprimir->setObjectName("B_Imprimir");

  auto* itemRow = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{product_, weight_, volume_, nature_, incluir, limpar})
    itemRow->addWidget(w);
  auto* top = new QFormLayout;
  top->addRow("Modelo", entryPoints_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(grid, 1);
  layout->addLayout(itemRow);
  print_->Window().setParent(this);
  layout->addWidget(&print_->Window(), 2);
  layout->addWidget(imprimir);

  connect(incluir, &QPushButton::clicked, this, [this, grid] {
    try {
      print_->AddItem(product_->value(), weight_->value(), volume_->value(), nature_->text().toStdString());
    } catch (const std::exception& e) {
      QMessageBox::critical(this, "Kolbrite", QString::fromStdString(e.what()));
    }
    grid->Reload();
  });
  connect(limpar, &QPushButton::clicked, this, [this, grid] {
    print_->ClearItems();
    grid->Reload();
  });
  connect(imprimir, &QPushButton::clicked, this, [this] { PrintSelected(); });
}

StandAloneWindow::~StandAloneWindow() {
  delete grid_;  // it listens to a query of the stand-alone window, which goes with print_
  print_->Window().setParent(nullptr);
  delete print_;
}

void StandAloneWindow::PrintSelected() {
  const PrintResult r = print_->Print(entryPoints_->currentText().toStdString());
  ShowPrintResult(this, r, print_->Pages());
}

}  // namespace host
