#pragma once
// The host's stand-alone certificate screen: the stand-alone window, the items typed by the user,
// the choice between the stand-alone certificate and guide, and the print button that prints and
// previews the pages.
#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

namespace host {

class Host;
class StandAlonePrint;

class StandAloneWindow : public QDialog {
 public:
  explicit StandAloneWindow(Host& host, QWidget* parent = nullptr);
  ~StandAloneWindow() override;

  void PrintSelected();
  StandAlonePrint& Printer() { return *print_; }

 private:
  Host& host_;
  StandAlonePrint* print_;
  QComboBox* entryPoints_;
  QSpinBox* product_;
  QDoubleSpinBox* weight_;
  QDoubleSpinBox* volume_;
  QLineEdit* nature_;
  QWidget* grid_;  // shows a query of print_'s window: freed before it
};

}  // namespace host
