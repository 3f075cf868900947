#pragma once
// The label printer simulators behind the station's port COM1, for windows whose label batches
// really print: the network one in the test's process, and the serial one as a program of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "LabelPrinterSim.h"
#include "ProgramaSimulador.h"
#include "peripherals/U_GeraEtiquetaProducao.h"
#include "printers/Printers.h"
#include "support/RealModal.h"
#include "support/TestPaths.h"

class ImpressoraEtiquetas {
 public:
  // Starts the simulator and sends COM1 to it (no print server), with short pauses between labels.
  void Liga(const QTemporaryDir& pasta) {
    SetPausaEtiqueta(std::chrono::milliseconds(1));
    sim.Start(0);
    ini_ = pasta.filePath("printers.ini").toStdString();
    semCups_ = pasta.filePath("no-cups.sock").toStdString();
    Configura(true);
    printers::SetConfigPath(ini_);
  }
  // COM1 leads to the printer, or nowhere (a port the configuration lost: each label to it fails
  // with its batch's message, as no printer's stop does).
  void Configura(bool comPorta) {
    std::ofstream out(ini_);
    out << "[Settings]\nCupsServer=" << semCups_ << "\n[Ports]\n";
    if (comPorta) out << "COM1=tcp:127.0.0.1:" << sim.Port() << "\n";
  }
  // Waits for the batches still running and puts the settings back.
  void Desliga() {
    AguardarLotesEtiqueta(std::chrono::seconds(30));
    printers::SetConfigPath("");
    SetPausaEtiqueta(std::chrono::milliseconds(800));
  }
  // Waits for every batch and gives the labels that reached the printer since the last call.
  std::vector<std::string> Recebidas(size_t esperadas) {
    EXPECT_TRUE(AguardarLotesEtiqueta(std::chrono::seconds(30)));
    if (esperadas > 0) {
      EXPECT_TRUE(sim.WaitConnections(vistas + esperadas));
    }
    std::vector<std::string> out;
    for (; vistas < sim.Connections(); ++vistas) out.push_back(sim.Received(vistas));
    return out;
  }

  sim::LabelPrinterSim sim;
  size_t vistas = 0;  // labels already looked at

 private:
  std::string ini_, semCups_;
};

// The text of the printer's non-modal notice of that name that shows now ("" when none does):
// F_AvisoImpressoraParada, F_AvisoEtiquetasDevidas, F_AvisoImpressoraVoltou.
inline std::string AvisoImpressora(const QString& nome) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == nome && w->isVisible())
      if (auto* texto = w->findChild<QLabel*>("lblMsg")) return texto->text().toStdString();
  return "";
}

// The labels a simulator program printed (each format that reached its end, in the files it
// writes to `pasta`), in the order it printed them.
inline std::string EtiquetasImpressas(const QString& pasta) {
  std::string bytes;
  for (const QFileInfo& f : QDir(pasta).entryInfoList({"label-*.prn"}, QDir::Files, QDir::Name)) {
    QFile arquivo(f.filePath());
    if (arquivo.open(QIODevice::ReadOnly)) bytes += arquivo.readAll().toStdString();
  }
  return bytes;
}

// kb-sim-label-printer as a program of its own on a pseudo-terminal it makes, behind COM1 (a
// link to it in the test's folder): a serial label printer whose operator stops it (a paper or
// ribbon change: it holds its line with XOFF) and lets it go again, or unplugs it (its device node
// goes) and plugs it again.
class ImpressoraSerialProcesso {
 public:
  explicit ImpressoraSerialProcesso(const QTemporaryDir& pasta)
      : pasta_(pasta.path()),
        programa_("kb-sim-label-printer",
                  {"--pty", "--record", pasta_, "--link", pasta_ + "/impressora-serial", "--labels",
                   (QDir().mkpath(pasta_ + "/impressas"), pasta_ + "/impressas")}) {
    SetPausaEtiqueta(std::chrono::milliseconds(1));
    EXPECT_FALSE(programa_.Serial().empty()) << "kb-sim-label-printer made no serial line";
    Configura(600);
    printers::SetConfigPath((pasta_ + "/printers.ini").toStdString());
  }
  ~ImpressoraSerialProcesso() {
    AguardarLotesEtiqueta(std::chrono::seconds(30));
    printers::SetConfigPath("");
    SetPausaEtiqueta(std::chrono::milliseconds(800));
  }
  ImpressoraSerialProcesso(const ImpressoraSerialProcesso&) = delete;
  ImpressoraSerialProcesso& operator=(const ImpressoraSerialProcesso&) = delete;
  // The printer's write time-out and its stop limit (`segundos` both, unless given): short while a
  // stop is to pass its limit, long while the printer reads (a slow reader never looks like a stop).
  void Configura(int segundos, int limite = 0) {
    std::ofstream((pasta_ + "/printers.ini").toStdString())
        << "[Settings]\nWriteTimeout=" << segundos << "\nStopLimit=" << (limite ? limite : segundos)
        << "\nCupsServer=" << (pasta_ + "/no-cups.sock").toStdString()
        << "\n[Ports]\nCOM1=device:" << programa_.Serial() << "\n";
  }
  // The printer stops taking data, and takes it again; each returns once the printer did it.
  void Para() { programa_.Comando("stop"); }
  void Volta() { programa_.Comando("go"); }
  // The printer is unplugged (switched off), and plugged in again.
  void Desliga() { programa_.Comando("unplug"); }
  void Liga() { programa_.Comando("plug"); }
  // Every byte the printer took.
  std::string Lido() const {
    QFile f(pasta_ + "/serial.prn");
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
  }
  // The labels it printed.
  std::string Impressas() const { return EtiquetasImpressas(pasta_ + "/impressas"); }

 private:
  QString pasta_;
  ProgramaSimulador programa_;
};

// kb-sim-label-printer as a program of its own on TCP, behind COM1: a network label printer that
// its operator stops (a paper or ribbon change: it reads nothing, neither the label it holds nor
// a new connection) and lets go again, or switches off (no one listens) and on again.
class ImpressoraRedeProcesso {
 public:
  explicit ImpressoraRedeProcesso(const QTemporaryDir& pasta)
      : pasta_(pasta.path() + "/rede"),
        programa_("kb-sim-label-printer",
                  {"--port", "0", "--record", (QDir().mkpath(pasta_), pasta_), "--labels",
                   (QDir().mkpath(pasta_ + "/impressas"), pasta_ + "/impressas")}) {
    SetPausaEtiqueta(std::chrono::milliseconds(1));
    EXPECT_GT(programa_.Porta(), 0) << "kb-sim-label-printer gave no port";
    Configura(600);
    printers::SetConfigPath((pasta_ + "/printers.ini").toStdString());
  }
  ~ImpressoraRedeProcesso() {
    programa_.Comando("go");
    AguardarLotesEtiqueta(std::chrono::seconds(30));
    printers::SetConfigPath("");
    SetPausaEtiqueta(std::chrono::milliseconds(800));
  }
  ImpressoraRedeProcesso(const ImpressoraRedeProcesso&) = delete;
  ImpressoraRedeProcesso& operator=(const ImpressoraRedeProcesso&) = delete;
  // As ImpressoraSerialProcesso::Configura.
  void Configura(int segundos, int limite = 0) {
    std::ofstream((pasta_ + "/printers.ini").toStdString())
        << "[Settings]\nWriteTimeout=" << segundos << "\nStopLimit=" << (limite ? limite : segundos)
        << "\nCupsServer=" << (pasta_ + "/no-cups.sock").toStdString()
        << "\n[Ports]\nCOM1=tcp:127.0.0.1:" << programa_.Porta() << "\n";
  }
  void Para() { programa_.Comando("stop"); }
  void Volta() { programa_.Comando("go"); }
  void Desliga() { programa_.Comando("off"); }
  void Liga() { programa_.Comando("on"); }
  std::string Impressas() const { return EtiquetasImpressas(pasta_ + "/impressas"); }
  // Every byte of the connections the printer closed, in order.
  std::string Lido() const {
    std::string bytes;
    for (const QFileInfo& f : QDir(pasta_).entryInfoList({"connection-*.prn"}, QDir::Files, QDir::Name)) {
      QFile arquivo(f.filePath());
      if (arquivo.open(QIODevice::ReadOnly)) bytes += arquivo.readAll().toStdString();
    }
    return bytes;
  }

 private:
  QString pasta_;
  ProgramaSimulador programa_;
};
