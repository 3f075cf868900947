// The host's exit with a label batch of the plug-in stuck on a printer that takes no data: LibExit
// returns within a bound and the host's unload of the plug-in does not crash the host. Run in a
// child process (the host, as a plant runs it, on the demo database); the parent looks at how it
// ended.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QToolButton>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "Host.h"
#include "db/Session.h"
#include "forms/Dialogs.h"
#include "forms/Form.h"
#include "hostapp/DemoHost.h"
#include "support/RealModal.h"

namespace {

// Answers every dialog as an operator would here: yes to a question, OK to the rest.
class Operador : public forms::DialogPresenter {
 public:
  Operador() : anterior_(forms::SetDialogPresenter(this)) {}
  ~Operador() override { forms::SetDialogPresenter(anterior_); }
  int Present(forms::DialogRequest& r) override {
    std::cout << "DIALOGO " << r.text << std::endl;
    return r.type == forms::mtConfirmation ? forms::mrYes : forms::mrOk;
  }

 private:
  forms::DialogPresenter* anterior_;
};

// Whether this process holds a descriptor of the device.
bool Aberto(const std::string& dispositivo) {
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code erro;
    if (std::filesystem::read_symlink(e.path(), erro).string() == dispositivo) return true;
  }
  return false;
}

TEST(SaidaComLote, ChildExitsWithABatchStuckOnItsPrinter) {
  if (!std::getenv("KB_TESTE_SAIDA_COM_LOTE")) GTEST_SKIP() << "runs as the child of HostSurvivesIt";
  QTemporaryDir pasta;
  // The station's label printer (COM1) is a pseudo-terminal whose far end reads nothing: the
  // label's write waits for it.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  const std::string ini = pasta.filePath("printers.ini").toStdString();
  std::ofstream(ini) << "[Settings]\nWriteTimeout=600\nCupsServer="
                     << pasta.filePath("sem-cups.sock").toStdString() << "\n[Ports]\nCOM1=device:" << slave
                     << "\n";
  setenv("KB_PRINTERS_INI", ini.c_str(), 1);
  // The label files and what the exit leaves of a cut label go to a folder of this test.
  setenv("TMPDIR", pasta.path().toUtf8().constData(), 1);
  setenv("ClientName", "RECEPCAO01", 1);
  QDir::setCurrent(pasta.path());
  Operador operador;
  DemoHost demo;
  host::Host& h = *demo.host;
  // The station's box label is more than the pseudo-terminal holds.
  const std::string etiqueta = "^XA^FX" + std::string(1 << 20, 'X') + "^XZ";
  h.Session().Execute("UPDATE VESKA_VEN.LAYOUT_EXP SET LAYOUT_ETIQUETA = :t WHERE ID_LAYOUT_EXP = 8002",
                      {{"t", etiqueta}});
  // The station owes a box label of each open reception of the host's company.
  h.Session().Execute(
      "INSERT INTO VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO (ID_ITEM_RECEPCAO_PRODUTO, ID_GANCHEIRA, ID_PALLET, "
      "ID_RECEPCAO_PRODUTO, NOME_TERMINAL, DATA_REGISTRO) "
      "SELECT MIN(I.ID_ITEM_RECEPCAO_PRODUTO), 0, 0, R.ID_RECEPCAO_PRODUTO, 'RECEPCAO01', SYSDATE "
      "FROM VESKA_VEN.RECEPCAO_PRODUTO R, VESKA_VEN.ITEM_RECEPCAO_PRODUTO I, VESKA_PCP.LOTE_ENTRADA L "
      "WHERE I.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO AND L.ID_ITEM_RECEPCAO_PRODUTO = "
      "I.ID_ITEM_RECEPCAO_PRODUTO AND R.DATA_ENCERRAMENTO IS NULL AND R.CODIGO_EMPRESA = 1 "
      "GROUP BY R.ID_RECEPCAO_PRODUTO");
  // The operator opens the reception list and the first reception; it offers the owed label,
  // the operator prints it and leaves the reception.
  auto recepcao = reinterpret_cast<void (*)(void*, bool)>(h.Resolve("Ex_F_Recepcao_Produto"));
  ASSERT_NE(recepcao, nullptr);
  recepcao(nullptr, false);
  QApplication::processEvents();
  QWidget* lista = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "F_Recepcao_Produto" && w->isVisible()) lista = w;
  ASSERT_NE(lista, nullptr);
  auto* altera = lista->findChild<QToolButton*>("B_Altera");
  ASSERT_NE(altera, nullptr);
  {
    kbtest::NextModal<forms::TForm> oferta("F_EtiquetasDevidas",
                                           [](forms::TForm& f) { kbtest::Click(f, "btnOk"); });
    kbtest::NextModal<forms::TForm> detalhe("F_Recepcao_Produto_Detalhe",
                                            [](forms::TForm& f) { kbtest::CloseByWindowManager(&f); });
    kbtest::Click(altera);
    EXPECT_TRUE(detalhe.Acted());
    ASSERT_TRUE(oferta.Acted());
  }

  // Its batch is writing to the printer, which takes nothing.
  QElapsedTimer relogio;
  relogio.start();
  while (!Aberto(slave) && relogio.elapsed() < 120000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_TRUE(Aberto(slave)) << "the batch opened the printer";
  lista->close();
  QApplication::processEvents();
  // The host ends: LibExit, then the plug-in is unloaded.
  relogio.restart();
  h.Unload();
  std::cout << "SAIDA " << relogio.elapsed() << std::endl;
  // The printer reads again; the host goes on running while the label's rest arrives.
  std::string lido;
  relogio.restart();
  for (bool aberto = true; relogio.elapsed() < 60000;) {
    char buf[4096];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) {
      lido.append(buf, static_cast<size_t>(n));
    } else {
      if (!aberto) break;  // closed, and everything read
      aberto = Aberto(slave);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  EXPECT_TRUE(lido == etiqueta + "\r\n")
      << "the label the batch had started arrives whole: " << lido.size() << " bytes";
  close(master);
  std::cout << "FIM" << std::endl;
}

TEST(SaidaComLote, HostSurvivesIt) {
  QProcess filho;
  QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
  ambiente.insert("KB_TESTE_SAIDA_COM_LOTE", "1");
  filho.setProcessEnvironment(ambiente);
  filho.setProcessChannelMode(QProcess::MergedChannels);
  filho.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=SaidaComLote.ChildExitsWithABatchStuckOnItsPrinter")});
  ASSERT_TRUE(filho.waitForStarted(60000));
  const bool terminou = filho.waitForFinished(600000);
  const std::string saida = filho.readAll().toStdString();
  if (!terminou) filho.kill();
  ASSERT_TRUE(terminou) << saida;
  EXPECT_EQ(filho.exitStatus(), QProcess::NormalExit) << "the host crashed\n" << saida;
  EXPECT_EQ(filho.exitCode(), 0) << saida;
  const size_t p = saida.find("SAIDA ");
  ASSERT_NE(p, std::string::npos) << saida;
  EXPECT_LT(std::stol(saida.substr(p + 6)), 60000) << "LibExit waits within a bound";
  EXPECT_NE(saida.find("FIM"), std::string::npos) << saida;
}

}  // namespace
