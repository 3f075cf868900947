#pragma once
// The label printer simulators behind the station's port COM1, for windows whose label batches
// really print: the network one in the test's process, and the serial one as a program of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "LabelPrinterSim.h"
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
    std::ofstream out(pasta.filePath("printers.ini").toStdString());
    out << "[Settings]\nCupsServer=" << pasta.filePath("no-cups.sock").toStdString() << "\n"
        << "[Ports]\nCOM1=tcp:127.0.0.1:" << sim.Port() << "\n";
    out.close();
    printers::SetConfigPath(pasta.filePath("printers.ini").toStdString());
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
};

// The text of the printer's non-modal notice of that name that shows now ("" when none does):
// F_AvisoImpressoraParada, F_AvisoEtiquetasDevidas, F_AvisoImpressoraVoltou.
inline std::string AvisoImpressora(const QString& nome) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == nome && w->isVisible())
      if (auto* texto = w->findChild<QLabel*>("lblMsg")) return texto->text().toStdString();
  return "";
}

// kb-sim-label-printer as a program of its own on a pseudo-terminal it makes, behind COM1: a
// serial label printer whose operator stops it (a paper or ribbon change: it holds its line with
// XOFF) and lets it go again.
class ImpressoraSerialProcesso {
 public:
  explicit ImpressoraSerialProcesso(const QTemporaryDir& pasta) : pasta_(pasta.path()) {
    SetPausaEtiqueta(std::chrono::milliseconds(1));
    processo_.setProgram(QString(KB_BINARY_DIR) + "/bin/kb-sim-label-printer");
    processo_.setArguments({"--pty", "--record", pasta_});
    processo_.setProcessChannelMode(QProcess::SeparateChannels);
    processo_.start();
    if (!processo_.waitForStarted(kbtest::kBoundMs)) {
      ADD_FAILURE() << "kb-sim-label-printer did not start";
      return;
    }
    const QString linha = Linha();
    if (linha.startsWith("serial "))
      linha_ = linha.mid(7).toStdString();
    else
      ADD_FAILURE() << "kb-sim-label-printer said \"" << linha.toStdString() << "\"";
    Configura(600);
    printers::SetConfigPath((pasta_ + "/printers.ini").toStdString());
  }
  ~ImpressoraSerialProcesso() {
    AguardarLotesEtiqueta(std::chrono::seconds(30));
    printers::SetConfigPath("");
    SetPausaEtiqueta(std::chrono::milliseconds(800));
    processo_.terminate();
    if (!processo_.waitForFinished(kbtest::kBoundMs)) processo_.kill();
    processo_.waitForFinished();
  }
  ImpressoraSerialProcesso(const ImpressoraSerialProcesso&) = delete;
  ImpressoraSerialProcesso& operator=(const ImpressoraSerialProcesso&) = delete;
  // The printer's write time-out and its stop limit (`segundos` both, unless given): short while a
  // stop is to pass its limit, long while the printer reads (a slow reader never looks like a stop).
  void Configura(int segundos, int limite = 0) {
    std::ofstream((pasta_ + "/printers.ini").toStdString())
        << "[Settings]\nWriteTimeout=" << segundos << "\nStopLimit=" << (limite ? limite : segundos)
        << "\nCupsServer=" << (pasta_ + "/no-cups.sock").toStdString() << "\n[Ports]\nCOM1=device:" << linha_
        << "\n";
  }
  // The printer stops taking data, and takes it again; each returns once the printer did it.
  void Para() { Comando("stop"); }
  void Volta() { Comando("go"); }
  // Every byte the printer took.
  std::string Lido() const {
    QFile f(pasta_ + "/serial.prn");
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
  }

 private:
  void Comando(const std::string& linha) {
    processo_.write(QByteArray::fromStdString(linha + "\n"));
    processo_.waitForBytesWritten(kbtest::kBoundMs);
    EXPECT_EQ(Linha().toStdString(), "ok") << linha;
  }
  QString Linha() {
    if (!kbtest::WaitUntil([&] { return processo_.canReadLine() || processo_.state() != QProcess::Running; }))
      ADD_FAILURE() << "kb-sim-label-printer said nothing";
    return QString::fromLocal8Bit(processo_.readLine()).trimmed();
  }
  QString pasta_;
  QProcess processo_;
  std::string linha_;
};
