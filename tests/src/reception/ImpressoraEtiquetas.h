#pragma once
// The network label printer simulator behind the station's port COM1, for windows whose label
// batches really print.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "LabelPrinterSim.h"
#include "peripherals/U_GeraEtiquetaProducao.h"
#include "printers/Printers.h"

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
