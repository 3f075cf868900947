#include "HostWindow.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QMessageBox>

#include "CertificateWindow.h"
#include "StandAloneWindow.h"
#include "db/Session.h"
#include "forms/core/Exception.h"

namespace host {

namespace {

// Calls an entry point; the silent abort ends the call quietly, any other error is reported.
template <typename Fn>
bool CallEntryPoint(Fn&& fn, QWidget* parent) {
  try {
    fn();
    return true;
  } catch (const forms::EAbort&) {
    return false;
  } catch (const std::exception& e) {
    QMessageBox::critical(parent, "Kolbrite", QString::fromStdString(e.what()));
    return false;
  }
}

}  // namespace

HostWindow::HostWindow(Host& h) : host_(h) {
  setObjectName("HostWindow");
  setWindowTitle("Kolbrite ERP");
  resize(800, 500);
  QMenu* reception = menuBar()->addMenu("&Recepção");
  auto* modal = reception->addAction("Recepção de produtos (modal)");
  auto* modeless = reception->addAction("Recepção de produtos");
  auto recepcao = reinterpret_cast<void (*)(void*, bool)>(host_.Resolve("Ex_F_Recepcao_Produto"));
  modal->setEnabled(recepcao != nullptr);
  modeless->setEnabled(recepcao != nullptr);
  connect(modal, &QAction::triggered, this, [this, recepcao] {
    CallEntryPoint([&] { recepcao(nullptr, true); }, this);
    host_.Session().Commit();
  });
  connect(modeless, &QAction::triggered, this,
          [this, recepcao] { CallEntryPoint([&] { recepcao(nullptr, false); }, this); });
  QMenu* printing = menuBar()->addMenu("&Impressão");
  connect(printing->addAction("Certificados e Guias de Trânsito"), &QAction::triggered, this, [this] {
    CertificateWindow w(host_, this);
    w.exec();
  });
  connect(printing->addAction("Certificado e Guia de Trânsito Avulsos"), &QAction::triggered, this, [this] {
    StandAloneWindow w(host_, this);
    w.exec();
  });
  QMenu* file = menuBar()->addMenu("&Sair");
  connect(file->addAction("Sair"), &QAction::triggered, this, &QWidget::close);
}

void HostWindow::closeEvent(QCloseEvent* e) {
  host_.Unload();
  QMainWindow::closeEvent(e);
}

}  // namespace host
