#pragma once
// The host's certificate screen: the certificate window over the demo's shipments, the choice of
// the printing entry point and the print button that prints and previews the pages.
#include <QDialog>
#include <string>
#include <vector>

#include "matrixprint/TRDprint.h"

class QComboBox;
class QSpinBox;

namespace host {

class Host;
class CertificatePrint;
struct PrintResult;

// The certificates the host offers in its certificate window (the guides follow them).
const std::vector<std::string>& CertificateEntryPoints();

// After a print: the failure's message, nothing after the silent abort, else the preview.
void ShowPrintResult(QWidget* parent, const PrintResult& result, const std::vector<mp::Page>& pages);

class CertificateWindow : public QDialog {
 public:
  explicit CertificateWindow(Host& host, QWidget* parent = nullptr);
  ~CertificateWindow() override;

  // Prints the selected orders (the current one when none is selected) and previews the pages.
  void PrintSelected();
  CertificatePrint& Printer() { return *print_; }

 private:
  Host& host_;
  CertificatePrint* print_;
  QComboBox* shipments_;
  QComboBox* entryPoints_;
  QSpinBox* document_;
};

}  // namespace host
