#pragma once
// The stand-in host's main window: its menu opens the library's reception (modal and modeless)
// and the host's certificate windows; closing it unloads the library.
#include <QMainWindow>

#include "Host.h"

namespace host {

class HostWindow : public QMainWindow {
 public:
  explicit HostWindow(Host& h);

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  Host& host_;
};

}  // namespace host
