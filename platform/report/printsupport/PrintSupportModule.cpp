// Qt's printing support for kb_report, a module of its own (see report/Printing.h).
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "report/Printing.h"

namespace {

class QtPrintSupport : public report::PrintSupport {
 public:
  QPrinter* CreatePrinter(bool highResolution) override {
    return new QPrinter(highResolution ? QPrinter::HighResolution : QPrinter::ScreenResolution);
  }
  void DeletePrinter(QPrinter* printer) override { delete printer; }
  void SetPrinterName(QPrinter& printer, const QString& name) override { printer.setPrinterName(name); }
  bool Valid(QPrinter& printer) override { return printer.isValid(); }
  bool Choose(QPrinter& printer, QWidget* parent, bool pageRange) override {
    QPrintDialog dialog(&printer, parent);
    if (pageRange) dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    return dialog.exec() == QDialog::Accepted;
  }
  QPrintDialog* NewPrintDialog(QWidget* parent) override { return new QPrintDialog(parent); }
  void SetUpJob(QPrinter& printer, int copies, const QString& title) override {
    printer.setFullPage(true);
    printer.setCopyCount(copies);
    if (!title.isEmpty()) printer.setDocName(title);
  }
  int Resolution(QPrinter& printer) override { return printer.resolution(); }
  QStringList PrinterNames() override { return QPrinterInfo::availablePrinterNames(); }
  QString DefaultPrinterName() override {
    const QPrinterInfo def = QPrinterInfo::defaultPrinter();
    return def.isNull() ? QString() : def.printerName();
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) report::PrintSupport* kb_print_support() {
  static QtPrintSupport support;
  return &support;
}
