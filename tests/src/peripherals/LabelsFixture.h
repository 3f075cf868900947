#pragma once
// Label batches against real printers: a network label printer (the simulator on loopback) as
// COM1, a pseudo-terminal pair made by socat as COM3 (read at its other link), a pseudo-terminal
// by its own /dev/pts path as COM4 (read at its master), and, on demand, a private print server
// whose default raw queue leads to a second simulated printer. Messages of the batches are
// collected and closed.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QTest>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../platform/printers/PrivateCups.h"
#include "LabelPrinterSim.h"
#include "PeripheralsFixture.h"
#include "PtyPair.h"
#include "base/U_MensagemPadrao.h"
#include "forms/core/Encoding.h"
#include "peripherals/U_GeraEtiquetaProducao.h"
#include "printers/Printers.h"
#include "printers/RawPrinter.h"
#include "support/DeviceRead.h"

// Equal streams, or where they part (without printing megabytes).
inline ::testing::AssertionResult SameBytes(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  return ::testing::AssertionFailure()
         << got.size() << " bytes instead of " << want.size() << ", first difference at " << i << ": "
         << got.substr(i, 40) << " / " << want.substr(i, 40);
}

class LabelsTest : public PeripheralsTest {
 protected:
  void SetUp() override {
    setenv("ClientName", "ESTACAO01", 1);
    PeripheralsTest::SetUp();
    SetPausaEtiqueta(std::chrono::milliseconds(1));
    zebra_.Start(0);
    pty_ = std::make_unique<sim::PtyPair>(Folder(), "lblA", "lblB");
    ptyFd_ = open(pty_->B().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = ptsname(master_);
    WriteConfig();
    hook_ = std::make_unique<forms::ScopedModalHook<TF_MensagemPadrao>>([this](TF_MensagemPadrao& w) {
      messages_.push_back(w.lblMsg->text().toStdString());
      w.btnOk->click();
    });
    Exec("INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Frigorifico Um')");
    Exec("begin VESKA.PKG_VESKA.SET_EMPRESA(1); end;");
  }
  void TearDown() override {
    AguardarLotesEtiqueta(std::chrono::seconds(30));
    // A label still on its way to a stalled pseudo-terminal is read off, so that nothing of this
    // test holds a device when the next one starts.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (printers::PendingDocuments() > 0 && std::chrono::steady_clock::now() < end) {
      char buf[4096];
      const bool any = read(ptyFd_, buf, sizeof buf) > 0;
      if (!(read(master_, buf, sizeof buf) > 0 || any))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    hook_.reset();
    printers::SetConfigPath("");
    printers::SetCurrentPrinter("");
    cups_.reset();
    if (ptyFd_ >= 0) close(ptyFd_);
    if (master_ >= 0) close(master_);
    SetPausaEtiqueta(std::chrono::milliseconds(800));
    PeripheralsTest::TearDown();
    unsetenv("ClientName");
  }
  void WriteConfig() {
    std::ofstream out(Folder() + "/printers.ini");
    out << "[Settings]\n"
        << settings_ << "CupsServer=" << (cups_ ? cups_->Socket() : Folder() + "/no-cups.sock") << "\n"
        << "[Ports]\nCOM1=tcp:127.0.0.1:" << zebra_.Port() << "\nCOM3=device:" << pty_->A()
        << "\nCOM4=device:" << slave_ << "\n"
        << printersSection_;
    out.close();
    printers::SetConfigPath(Folder() + "/printers.ini");
  }
  // A private print server with the default raw queue ETIQUETAS at the spool printer, and the
  // queues named with their error policies (name, policy) at the same printer.
  void StartSpooler(const std::vector<std::pair<std::string, std::string>>& outras = {}) {
    spoolPrinter_.Start(0);
    std::vector<testsupport::Queue> filas{{"ETIQUETAS", spoolPrinter_.Port()}};
    for (const auto& [nome, politica] : outras) filas.push_back({nome, spoolPrinter_.Port(), politica});
    cups_ = std::make_unique<testsupport::PrivateCups>(Folder() + "/cups", filas, "ETIQUETAS");
    ASSERT_TRUE(cups_->Reachable());
    WriteConfig();
  }
  // Runs a batch on its own thread and waits for it.
  void Run(const TEtiqueta& etq) {
    CriarEtq(etq, false);
    ASSERT_TRUE(AguardarLotesEtiqueta(std::chrono::seconds(30)));
  }
  // Reads the far end of COM3 (`fd` ptyFd_) or COM4 (master_) until the condition holds on what was
  // read, or the time is up.
  std::string ReadUntil(int fd, const std::function<bool(const std::string&)>& done, int timeoutMs = 60000) {
    return testsupport::ReadDeviceUntil(fd, done, std::chrono::milliseconds(timeoutMs),
                                        [] { QTest::qWait(2); });
  }
  // Reads the far end of `porta` until no label is on its way any more and everything written to
  // the port has arrived (a mark sent through the port after the rest arrives last; it is not
  // part of what is returned).
  std::string ReadAllPending(int fd, const std::string& porta) {
    std::string lido = ReadUntil(fd, [](const std::string&) {
      return printers::PendingDocuments() == 0 && LotesEtiquetaAtivos() == 0;
    });
    const std::string marca = "<<FIM DA LEITURA>>";
    std::thread envia([&] {
      try {
        printers::SendRaw(porta, marca);
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
    });
    lido += ReadUntil(fd, [&](const std::string& d) {
      return d.size() >= marca.size() && d.compare(d.size() - marca.size(), marca.size(), marca) == 0;
    });
    envia.join();
    if (lido.size() >= marca.size() && lido.compare(lido.size() - marca.size(), marca.size(), marca) == 0)
      lido.resize(lido.size() - marca.size());
    return lido;
  }
  // The bytes that reached the pseudo-terminal within the time given.
  std::string ReadPty(size_t expected, int timeoutMs = 30000) {
    std::string data;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (data.size() < expected && std::chrono::steady_clock::now() < end) {
      char buf[512];
      const ssize_t n = read(ptyFd_, buf, sizeof buf);
      if (n > 0)
        data.append(buf, static_cast<size_t>(n));
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return data;
  }
  int64_t Count(const std::string& sql) { return Scalar(sql).AsInteger(); }
  // Reads the pseudo-terminal until the condition holds (or the time is up); what was read.
  std::string DrainPtyUntil(const std::function<bool(const std::string&)>& done, int timeoutMs = 60000) {
    std::string data;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done(data) && std::chrono::steady_clock::now() < end) {
      char buf[4096];
      const ssize_t n = read(ptyFd_, buf, sizeof buf);
      if (n > 0)
        data.append(buf, static_cast<size_t>(n));
      else
        QTest::qWait(5);
    }
    return data;
  }

  sim::LabelPrinterSim zebra_, spoolPrinter_;
  std::unique_ptr<sim::PtyPair> pty_;
  int ptyFd_ = -1;
  int master_ = -1;    // COM4's far end
  std::string slave_;  // COM4's device, /dev/pts/N
  std::unique_ptr<testsupport::PrivateCups> cups_;
  std::vector<std::string> messages_;
  std::unique_ptr<forms::ScopedModalHook<TF_MensagemPadrao>> hook_;
  std::string settings_;         // more lines of the printers' [Settings]
  std::string printersSection_;  // a [Printers] section, when a test needs one
};
