#pragma once
// Qt's printing support (printers, the print dialog, the list of printers) for the reports and
// the windows. It lives in a module (printsupport/PrintSupportModule.cpp, with Qt PrintSupport)
// that kb_report loads on the first printer, dialog or printer list asked for, so that a process
// that prints nothing never loads it. Printing() raises forms::Exception when the module cannot
// be loaded.
#include <QString>
#include <QStringList>
#include <memory>

class QPrintDialog;
class QPrinter;
class QWidget;

namespace report {

// A printer made by the module is freed by it (so that no code outside it needs Qt
// PrintSupport's type information).
struct PrinterDeleter {
  void operator()(QPrinter* printer) const;
};
using PrinterPtr = std::unique_ptr<QPrinter, PrinterDeleter>;

class PrintSupport {
 public:
  virtual ~PrintSupport() = default;
  // A printer at the printer's own resolution (highResolution) or at the screen's.
  PrinterPtr NewPrinter(bool highResolution) { return PrinterPtr(CreatePrinter(highResolution)); }
  virtual QPrinter* CreatePrinter(bool highResolution) = 0;
  virtual void DeletePrinter(QPrinter* printer) = 0;
  virtual void SetPrinterName(QPrinter& printer, const QString& name) = 0;
  virtual bool Valid(QPrinter& printer) = 0;
  // The system's print dialog on the printer, run modally; true when the user accepted it.
  virtual bool Choose(QPrinter& printer, QWidget* parent, bool pageRange = false) = 0;
  // A print dialog owned by parent, not shown.
  virtual QPrintDialog* NewPrintDialog(QWidget* parent) = 0;
  // Whole pages (no margins of the printer's), copies and the job's name (kept when empty).
  virtual void SetUpJob(QPrinter& printer, int copies, const QString& title) = 0;
  // Dots per inch.
  virtual int Resolution(QPrinter& printer) = 0;
  virtual QStringList PrinterNames() = 0;
  // The default printer's name; empty when there is none.
  virtual QString DefaultPrinterName() = 0;
};

PrintSupport& Printing();

}  // namespace report
