// kolbrite-host: plays the host ERP. It opens an ERP database file, leaves the session
// parameters in the session table, loads the plug-in, binds it, and offers the library's
// windows from its menu. --headless runs one scripted task and exits.
#include <QApplication>
#include <QCommandLineParser>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "Host.h"
#include "db/Session.h"
#include "forms/core/Exception.h"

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

class HostWindow : public QMainWindow {
 public:
  explicit HostWindow(host::Host& h) : host_(h) {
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
    connect(modeless, &QAction::triggered, this, [this, recepcao] {
      CallEntryPoint([&] { recepcao(nullptr, false); }, this);
    });
    menuBar()->addMenu("&Impressão");
    QMenu* file = menuBar()->addMenu("&Sair");
    connect(file->addAction("Sair"), &QAction::triggered, this, &QWidget::close);
  }
  void closeEvent(QCloseEvent* e) override {
    host_.Unload();
    QMainWindow::closeEvent(e);
  }

 private:
  host::Host& host_;
};

}  // namespace

int main(int argc, char** argv) {
  // Qt takes "-plugin"/"--plugin" for its own plug-ins: read ours before QApplication sees it.
  std::string pluginPath;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--plugin" || a == "-plugin") && i + 1 < argc) {
      pluginPath = argv[++i];
    } else if (a.rfind("--plugin=", 0) == 0) {
      pluginPath = a.substr(9);
    } else {
      args.push_back(argv[i]);
    }
  }
  int qtArgc = static_cast<int>(args.size());
  args.push_back(nullptr);
  QApplication app(qtArgc, args.data());
  QApplication::setApplicationName("kolbrite-host");
  QCommandLineParser parser;
  parser.setApplicationDescription("Stand-in host ERP for the Kolbrite plug-in library");
  parser.addHelpOption();
  parser.addOption({"db", "ERP database file (created as a demo database when missing).", "file"});
  parser.addOption({"user", "Database user.", "name", "OPERADOR"});
  parser.addOption({"password", "Password of the database user.", "password"});
  parser.addOption({"language", "Language: 1 Portuguese, 2 Spanish, 3 English.", "n", "1"});
  parser.addOption({"company", "Default company.", "code", "1"});
  parser.addOption({"plugin", "The plug-in library (default: next to the program).", "file"});
  parser.addOption({"headless", "Runs a task without windows: bind.", "task"});
  parser.process(QCoreApplication::arguments());

  host::Options options;
  options.database = parser.value("db").toStdString();
  options.user = parser.value("user").toStdString();
  options.password = parser.value("password").toStdString();
  if (options.password.empty())
    if (const char* env = std::getenv("KOLBRITE_PASSWORD")) options.password = env;
  options.language = parser.value("language").toInt();
  options.company = parser.value("company").toInt();
  options.plugin = pluginPath;

  host::Host h(options);
  if (parser.isSet("headless")) {
    const QString task = parser.value("headless");
    try {
      h.OpenDatabase();
      if (task == "bind") {
        h.LoadAndBind();
        h.Unload();
        std::cout << "bound" << std::endl;
        return 0;
      }
      std::cerr << "unknown task: " << task.toStdString() << std::endl;
      return 2;
    } catch (const forms::EAbort&) {
      return 0;
    } catch (const std::exception& e) {
      std::cerr << e.what() << std::endl;
      return 1;
    }
  }
  try {
    h.OpenDatabase();
    h.LoadAndBind();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, "Kolbrite", QString::fromStdString(e.what()));
    return 1;
  }
  HostWindow w(h);
  w.show();
  return app.exec();
}
