// Label outputs when printers stop taking data and when several writers share a port: a label
// counts as printed (its batch clears what it owed) only once the printer took all of it, every
// label arrives whole, none mixes with another (threads, spooled and port batches, a second
// process), values never shift or become commands, and the library's exit with a stalled
// printer asks nothing per batch and tells once what was not printed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "LabelsFixture.h"
#include "forms/Dialogs.h"
#include "host/Library.h"
#include "peripherals/U_EnvioPortaImpressora.h"
#include "support/LabelsTold.h"
#include "support/RealModal.h"

namespace {

// A printer-command label of about 6 KB that carries its box number: forty of them are more than
// the pseudo-terminals and socat hold.
const std::string kGrande(6000, 'X');

class SaidaEtiquetaTest : public LabelsTest {
 protected:
  void SetUp() override {
    LabelsTest::SetUp();
    Exec(
        "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, "
        "LAYOUT_ETIQUETA) "
        "VALUES (60, 'Caixa 6K', 'SELECT :NUMERO_CAIXA CAIXA FROM DUAL', 1, 1, :t)",
        {{"t", db::Variant("^XA^FD<<CAIXA>>^FS^FX" + kGrande + "^XZ")}});
    // A field layout of 20 KB a label: "[" box ":" 20,000 times y "]".
    Exec(
        "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO) "
        "VALUES (61, 'Caixa 20K', 'SELECT :NUMERO_CAIXA CAIXA FROM DUAL', 1)");
    Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_REGISTRO VALUES (611, 61, 1, 0)");
    Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (6111, 611, 1, 'C', NULL, NULL, '[', 'ini', 0)");
    Exec(
        "INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (6112, 611, 2, 'V', NULL, NULL, 'CAIXA', 'caixa', 0)");
    ConstantFields(6113, 611, 3, ":" + std::string(20000, 'y') + "]");
  }
  // Writes to the printer give up after a second; layout 67 is a label of 1 MB, which a printer
  // that stopped never takes whole.
  void ImpressoraParada() {
    settings_ = "WriteTimeout=1\nStopLimit=1\n";
    WriteConfig();
    Exec(
        "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, "
        "LAYOUT_ETIQUETA) "
        "VALUES (67, 'Grande', 'SELECT 1 X FROM DUAL', 1, 1, :t)",
        {{"t", db::Variant("^XA^FD" + std::string(1 << 20, 'X') + "^FS^XZ")}});
  }
  // What the exit says of COM4 when its label's rest was still on its way.
  static constexpr const char* kCortada =
      "A impressora da porta COM4 ficou com o início de uma etiqueta que não será impressa: a próxima "
      "etiqueta desta porta descarta esse início antes de imprimir.";
  // After an exit that left COM4 with an open format: once its rest arrived, the first label to
  // COM4 discards what the printer holds of that format first, the next goes as it is.
  void ProximasEtiquetasDaPortaCortada() {
    settings_ = "WriteTimeout=600\n";
    WriteConfig();
    ReadAllPending(master_, "COM4");
    for (const std::string caixa : {"D1", "D2"}) {
      SCOPED_TRACE(caixa);
      Run(Caixa(60, "COM4", caixa));
      const std::string esperado = (caixa == "D1" ? "~JA\r\n" : "") + EtiquetaGrande(caixa);
      EXPECT_TRUE(SameBytes(
          ReadUntil(master_, [&](const std::string& d) { return d.size() >= esperado.size(); }), esperado));
    }
  }
  static TEtiqueta Caixa(double layout, const std::string& porta, const std::string& caixa) {
    TEtiqueta e;
    e.idLayoutImpressao = layout;
    e.portaImpressora = porta;
    e.qtdEtiquetas = 1;
    e.imprimeTesteira = true;
    e.numeroCaixa = caixa;
    return e;
  }
  static std::string EtiquetaGrande(const std::string& caixa) {
    return "^XA^FD" + caixa + "^FS^FX" + kGrande + "^XZ\r\n";
  }
  // The box numbers of a stream of 6 KB labels; false when something is cut or mixed.
  static bool EtiquetasGrandes(const std::string& fluxo, std::vector<std::string>& caixas,
                               std::string& erro) {
    static const std::regex etiqueta("\\^XA\\^FD(B[0-9]{3})\\^FS\\^FX(X{6000})\\^XZ\r\n");
    auto it = fluxo.cbegin();
    std::smatch m;
    while (it != fluxo.cend()) {
      if (!std::regex_search(it, fluxo.cend(), m, etiqueta, std::regex_constants::match_continuous)) {
        erro = "label cut or mixed at byte " + std::to_string(it - fluxo.cbegin()) + ": " +
               std::string(it, it + std::min<long>(40, fluxo.cend() - it));
        return false;
      }
      caixas.push_back(m[1]);
      it = m[0].second;
    }
    return true;
  }
  // The box numbers of a stream of 20 KB labels ("[box:yyyy...]" and a line break).
  static bool Etiquetas20K(const std::string& fluxo, std::vector<std::string>& caixas, std::string& erro) {
    size_t pos = 0;
    const std::string corpo = ":" + std::string(20000, 'y') + "]\r\n";
    while (pos < fluxo.size()) {
      const size_t doisPontos = fluxo.find(':', pos);
      if (fluxo[pos] != '[' || doisPontos == std::string::npos || doisPontos - pos > 8 ||
          fluxo.compare(doisPontos, corpo.size(), corpo) != 0) {
        erro = "label cut or mixed at byte " + std::to_string(pos);
        return false;
      }
      caixas.push_back(fluxo.substr(pos + 1, doisPontos - pos - 1));
      pos = doisPontos + corpo.size();
    }
    return true;
  }
};

// A label sent through a print queue counts printed only once the queue printed the job. A queue
// that aborts the job its printer failed leaves the label owed: the queue's one notice says so,
// with no pop-up, and its owed labels may be offered once the queue prints a label again. A queue
// that stops on the failure is told as a stopped printer is; the label stays owed while the queue
// holds the job and counts printed, once, when the queue started again has printed it; the job it
// held cancelled instead, the label is owed and the queue's notice counts it.
TEST_F(SaidaEtiquetaTest, ALabelThroughAQueueCountsPrintedOnlyOnceTheQueuePrintedIt) {
  StartSpooler({{"ABORTA", "abort-job"}, {"PARA", "stop-printer"}});
  settings_ = "WriteTimeout=1\nStopLimit=1\n";
  WriteConfig();
  const auto aviso = [](const char* nome) -> std::string {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == nome && w->isVisible())
        if (auto* texto = w->findChild<QLabel*>("lblMsg")) return texto->text().toStdString();
    return "";
  };
  std::vector<std::string> voltas;
  const int inscricao = InscreveVoltaImpressora([&](const std::string& fila) { voltas.push_back(fila); });
  std::atomic<int> contadas{0};
  const auto impressa = [](const std::string& numero) {
    return "[" + numero + ":" + std::string(20000, 'y') + "]\r\n";
  };
  const auto caixa = [&](const std::string& numero) {
    TEtiqueta e = Caixa(61, "", numero);
    e.usaSpoolImpressora = true;
    e.aoEnviar = [&contadas] { ++contadas; };
    return e;
  };
  // The queue that gives the failed job up.
  printers::SetCurrentPrinter("ABORTA");
  cups_->Falha("ABORTA", true);
  Run(caixa("A1"));
  EXPECT_EQ(contadas, 0) << "the queue did not print it";
  ASSERT_TRUE(kbtest::WaitUntil([&] {
    return aviso("F_AvisoEtiquetasDevidas") ==
           TextoEtiquetasDevidasPorta("ABORTA", 1, printers::kJobNotPrinted);
  })) << aviso("F_AvisoEtiquetasDevidas")
      << (messages_.empty() ? "" : messages_.front());
  EXPECT_EQ(spoolPrinter_.Connections(), 0u);
  cups_->Falha("ABORTA", false);
  Run(caixa("A2"));
  EXPECT_EQ(contadas, 1);
  EXPECT_TRUE(SameBytes(spoolPrinter_.Received(0, std::chrono::seconds(20)), impressa("A2")));
  ASSERT_TRUE(kbtest::WaitUntil([&] { return voltas == std::vector<std::string>{"ABORTA"}; }))
      << "its owed labels may be offered once it printed again";
  // The queue that stops on the failure.
  printers::SetCurrentPrinter("PARA");
  cups_->Falha("PARA", true);
  Run(caixa("P1"));
  EXPECT_EQ(contadas, 1) << "held by the stopped queue: not printed yet";
  ASSERT_TRUE(kbtest::WaitUntil([&] { return aviso("F_AvisoImpressoraParada") == TextoFilaParada("PARA"); }))
      << aviso("F_AvisoImpressoraParada");
  EXPECT_EQ(printers::PendingDocuments(), 1);
  cups_->Falha("PARA", false);
  ASSERT_TRUE(cups_->Retoma("PARA"));
  ASSERT_TRUE(kbtest::WaitUntil([&] { return contadas == 2 && printers::PendingDocuments() == 0; }));
  EXPECT_TRUE(SameBytes(spoolPrinter_.Received(1, std::chrono::seconds(20)), impressa("P1")));
  EXPECT_EQ(spoolPrinter_.Connections(), 2u) << "printed once";
  ASSERT_TRUE(
      kbtest::WaitUntil([&] { return aviso("F_AvisoImpressoraVoltou") == TextoImpressoraVoltou("PARA"); }));
  // Stopped again, and the job it holds cancelled: that label is owed, and the notice says so.
  cups_->Falha("PARA", true);
  Run(caixa("P2"));
  ASSERT_TRUE(kbtest::WaitUntil([&] { return aviso("F_AvisoImpressoraParada") == TextoFilaParada("PARA"); }));
  ASSERT_TRUE(cups_->CancelaTrabalhos("PARA"));
  ASSERT_TRUE(kbtest::WaitUntil([&] {
    return aviso("F_AvisoEtiquetasDevidas") ==
           TextoEtiquetasDevidasPorta("PARA", 1, printers::kJobNotPrinted);
  })) << aviso("F_AvisoEtiquetasDevidas");
  EXPECT_EQ(contadas, 2);
  EXPECT_EQ(spoolPrinter_.Connections(), 2u);
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  CancelaVoltaImpressora(inscricao);
}

// A label file that opens but cannot be read (its first read fails, as /proc/self/mem's does) is
// not sent as if it were empty: the operator reads, in the batch's message window and its real
// loop, which file could not be read, and the label counts as not printed; the next label the same.
TEST_F(SaidaEtiquetaTest, ALabelFileThatCannotBeReadIsToldAndNotSent) {
  hook_.reset();
  forms::ModalHooks::SetUnhooked(nullptr);
  auto lote = TGeraEtiquetaTesteira::NovoLocal(Caixa(60, "COM3", "B001"));
  for (int vez = 0; vez < 2; ++vez) {
    kbtest::ModalWatch watch;
    std::string texto;
    kbtest::NextModal<TF_MensagemPadrao> mensagem([&](TF_MensagemPadrao& w) {
      texto = w.lblMsg->text().toStdString();
      kbtest::Click(w.btnOk);
    });
    EXPECT_EQ(lote->ImprimirArquivoPorta("/proc/self/mem", "COM3"), 1) << vez;
    EXPECT_EQ(texto, "Problemas ao ler o arquivo de impressão \"/proc/self/mem\"!") << vez;
  }
}

// One batch per box to a printer whose far end stops reading, through the socat pair (COM3) and
// the pseudo-terminal's own /dev/pts path (COM4): every label counted as printed reached the
// printer whole, the others stay owed (their batches did not clear them) and no box stops the
// operator with a pop-up (the port's one notice counts them); once the printer reads again nothing is cut or
// mixed, the label that was in flight counts as printed once it got there, and printing the ones still owed
// again completes the boxes and clears them, none twice. Only the stop is timed (a one-second write
// time-out); while the printer reads again the time-out is long, so a slow reader never looks like a stop.
TEST_F(SaidaEtiquetaTest, LabelsCountedPrintedArriveWholeWhenThePrinterStopsAndResumes) {
  for (const auto& [porta, fd] : {std::pair<std::string, int>{"COM3", ptyFd_}, {"COM4", master_}}) {
    SCOPED_TRACE(porta);
    settings_ = "WriteTimeout=1\nStopLimit=1\n";
    WriteConfig();
    messages_.clear();
    constexpr int kCaixas = 40;
    std::mutex mutex;
    std::set<std::string> impressas;
    auto lote = [&](const std::string& caixa) {
      TEtiqueta e = Caixa(60, porta, caixa);
      e.aoEnviar = [&mutex, &impressas, caixa] {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(impressas.insert(caixa).second) << caixa << " counted as printed twice";
      };
      CriarEtq(e, false);
    };
    for (int i = 0; i < kCaixas; ++i) {
      char caixa[8];
      std::snprintf(caixa, sizeof caixa, "B%03d", i);
      lote(caixa);
    }
    ASSERT_TRUE(AguardarLotesEtiqueta(std::chrono::minutes(5)));
    const std::set<std::string> primeira = impressas;
    const size_t devidas = kCaixas - primeira.size();
    EXPECT_GE(primeira.size(), 1u) << "the printer took some before it stopped";
    EXPECT_GE(devidas, 1u) << "and then stopped";
    EXPECT_TRUE(messages_.empty()) << messages_.size() << " pop-ups for a stop past the limit";
    // The printer reads again.
    settings_ = "WriteTimeout=600\n";
    WriteConfig();
    const std::string lido = ReadAllPending(fd, porta);
    std::vector<std::string> recebidas;
    std::string erro;
    ASSERT_TRUE(EtiquetasGrandes(lido, recebidas, erro)) << erro;
    const std::set<std::string> inteiras(recebidas.begin(), recebidas.end());
    EXPECT_EQ(inteiras.size(), recebidas.size()) << "no label twice";
    for (const auto& c : primeira)
      EXPECT_TRUE(inteiras.count(c)) << c << " counted as printed, never arrived";
    // Only a label whose batch stopped on the time-out can arrive after its batch ended (finished
    // in the background); it counts as printed once it got there. A batch refused as busy sent
    // nothing. What arrived is exactly what counts as printed.
    EXPECT_LE(recebidas.size(), primeira.size() + 1) << "at most the label being sent when it stopped";
    const std::set<std::string> depois = [&] {
      std::lock_guard lock(mutex);
      return impressas;
    }();
    EXPECT_EQ(depois, inteiras) << "counted as printed: exactly the labels at the printer";
    const size_t aindaDevidas = kCaixas - depois.size();
    // The owed labels are printed again: every box has its label, and each counts as printed.
    std::vector<std::string> devidasCaixas;
    for (int i = 0; i < kCaixas; ++i) {
      char caixa[8];
      std::snprintf(caixa, sizeof caixa, "B%03d", i);
      if (!depois.count(caixa)) {
        devidasCaixas.push_back(caixa);
        lote(caixa);
      }
    }
    // Read until every owed box's label arrived whole (a batch ends when the port took its bytes,
    // which may be before this end has read them).
    std::string segunda = ReadUntil(fd, [&](const std::string& d) {
      if (LotesEtiquetaAtivos() != 0) return false;
      for (const auto& c : devidasCaixas)
        if (d.find(EtiquetaGrande(c)) == std::string::npos) return false;
      return true;
    });
    ASSERT_TRUE(AguardarLotesEtiqueta(std::chrono::seconds(60)));
    recebidas.clear();
    ASSERT_TRUE(EtiquetasGrandes(segunda, recebidas, erro)) << erro;
    EXPECT_EQ(recebidas.size(), aindaDevidas) << "each label still owed once";
    std::set<std::string> todas = inteiras;
    todas.insert(recebidas.begin(), recebidas.end());
    EXPECT_EQ(todas.size(), static_cast<size_t>(kCaixas));
    EXPECT_EQ(impressas.size(), static_cast<size_t>(kCaixas)) << "every label printed again is owed no more";
    EXPECT_TRUE(messages_.empty()) << "the second round printed without a failure";
  }
}

// The batch's own record after a time-out: the label it was printing is not printed, however the
// one before went, and what it owed stays owed.
TEST_F(SaidaEtiquetaTest, AfterATimeOutTheBatchsRecordSaysNotPrinted) {
  settings_ = "WriteTimeout=1\nStopLimit=1\n";
  WriteConfig();
  // The first label is small, the second more than the pseudo-terminal holds.
  Exec(
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, LAYOUT_ETIQUETA_300DPI) "
      "VALUES (64, 'pequena', 'pequena')");
  Exec(
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, LAYOUT_ETIQUETA_300DPI) VALUES (65, "
      "'grande', :t)",
      {{"t", db::Variant(std::string(1 << 20, 'G'))}});
  Exec(
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, LAYOUT_ETIQUETA) "
      "VALUES (66, 'Duas', 'SELECT LAYOUT_ETIQUETA_300DPI X FROM VESKA_VEN.LAYOUT_EXP "
      "WHERE ID_LAYOUT_EXP = DECODE(:NUMERO_CAIXA, ''1'', 64, 65)', 1, 1, '^XA^FD<<X>>^XZ')");
  TEtiqueta e = Caixa(66, "COM4", "1");
  e.qtdEtiquetas = 2;
  bool limpou = false;
  e.aoEnviar = [&] { limpou = true; };
  auto lote = TGeraEtiquetaTesteira::NovoLocal(e);
  lote->Execute();
  EXPECT_EQ(lote->impressas, 1);
  EXPECT_FALSE(lote->etiquetaImpressa);
  EXPECT_EQ(lote->falhas, 1);
  EXPECT_EQ(lote->NaoImpressas(), 1);
  EXPECT_FALSE(limpou) << "what the batch owes stays owed";
  EXPECT_TRUE(messages_.empty()) << "a batch whose labels stay owed shows no pop-up of its own";
  const std::string lido = ReadAllPending(master_, "COM4");
  EXPECT_TRUE(SameBytes(lido, "^XA^FDpequena^XZ\r\n^XA^FD" + std::string(1 << 20, 'G') + "^XZ\r\n"))
      << "the stalled label still arrived whole";
}

// Fixed-width field layouts with values that hold '^', '~' and a line break: in a text layout
// only the line break is a command (it becomes a blank); in a ZPL layout '^' and '~' are too.
// Values are filtered before they are padded: every later field keeps its column, on the port and
// through the spooler.
TEST_F(SaidaEtiquetaTest, FixedWidthFieldsKeepTheirColumnsWhateverTheValuesHold) {
  StartSpooler();
  const char* const sql =
      "SELECT 'A^1~2' CODIGO, 'MANTER' || CHR(13) || CHR(10) || 'CONGELADO' DESCR, 'FIM' FIM FROM DUAL";
  Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO) VALUES (62, 'Texto', :s, 1)",
       {{"s", db::Variant(std::string(sql))}});
  Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO) VALUES (63, 'ZPL', :s, 1)",
       {{"s", db::Variant(std::string(sql))}});
  Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_REGISTRO VALUES (621, 62, 1, 1)");
  Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_REGISTRO VALUES (622, 62, 2, 1)");
  Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (6211, 621, 1, 'V', NULL, 8, 'CODIGO', 'c', 0)");
  Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (6212, 621, 2, 'V', NULL, 20, 'DESCR', 'd', 0)");
  Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (6213, 621, 3, 'V', NULL, 3, 'FIM', 'f', 0)");
  Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (6221, 622, 1, 'V', NULL, 8, 'DESCR', 't', 1)");
  Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_REGISTRO VALUES (631, 63, 1, 1)");
  Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (6310, 631, 0, 'C', NULL, 6, '^XA^FD', 'i', 0)");
  Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (6311, 631, 1, 'V', NULL, 8, 'CODIGO', 'c', 0)");
  Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (6312, 631, 2, 'V', NULL, 20, 'DESCR', 'd', 0)");
  Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (6313, 631, 3, 'V', NULL, 3, 'FIM', 'f', 0)");
  Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (6314, 631, 4, 'C', NULL, 6, '^FS^XZ', 'z', 0)");
  const std::string texto = "A^1~2   MANTER CONGELADO    FIM";
  Run(Caixa(62, "COM1", "1"));
  EXPECT_EQ(zebra_.Received(0), texto + "MANTER CONGELADO\r\n") << "the port joins the lines";
  Run(Caixa(63, "COM1", "1"));
  EXPECT_EQ(zebra_.Received(1), "^XA^FDA 1 2   MANTER CONGELADO    FIM^FS^XZ\r\n");
  TEtiqueta spool = Caixa(62, "", "1");
  spool.usaSpoolImpressora = true;
  Run(spool);
  EXPECT_EQ(spoolPrinter_.Received(0, std::chrono::seconds(20)), texto + "\r\nMANTER CONGELADO\r\n");
  EXPECT_TRUE(messages_.empty()) << messages_.front();
}

// Port batches and spooled batches of one process whose spooler's printer is that same port,
// and port batches of a second process: every 20 KB label reaches the port whole.
TEST_F(SaidaEtiquetaTest, TwoProcessesAndSpooledAndPortBatchesNeverMixTheirLabels) {
  printersSection_ = "[Printers]\nETQ=device:" + slave_ + "\n";
  settings_ = "DefaultPrinter=ETQ\nWriteTimeout=60\n";
  WriteConfig();
  constexpr int kLotes = 8;
  std::atomic<bool> lendo{true};
  std::atomic<size_t> total{0};
  std::string lido;
  std::thread leitor([&] {
    while (lendo) {
      char buf[512];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) {
        lido.append(buf, static_cast<size_t>(n));
        total += static_cast<size_t>(n);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  });
  QProcess filho;
  QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
  ambiente.insert("KB_PRINTERS_INI", QString::fromStdString(Folder() + "/printers.ini"));
  ambiente.insert("KB_TEST_LABEL_CHILD", QString::number(kLotes));
  filho.setProcessEnvironment(ambiente);
  filho.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=SaidaEtiquetaFilho.PrintsItsBatchesToCOM4")});
  ASSERT_TRUE(filho.waitForStarted(60000));
  for (int i = 0; i < kLotes; ++i) {
    TEtiqueta e = Caixa(61, "COM4", (i % 2 ? "S" : "P") + std::to_string(i));
    e.usaSpoolImpressora = i % 2 == 1;
    CriarEtq(e, false);
  }
  ASSERT_TRUE(AguardarLotesEtiqueta(std::chrono::minutes(5)));
  ASSERT_TRUE(filho.waitForFinished(300000));
  EXPECT_EQ(filho.exitCode(), 0) << filho.readAllStandardOutput().toStdString();
  std::string erro;
  std::vector<std::string> caixas;
  // Each label: "[", a box number of two characters, ":", the 20,000 bytes, "]" and CR LF.
  const size_t esperado = 2 * kLotes * (1 + 2 + 1 + 20000 + 1 + 2);
  const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (total < esperado && std::chrono::steady_clock::now() < fim)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  lendo = false;
  leitor.join();
  ASSERT_TRUE(Etiquetas20K(lido, caixas, erro)) << erro;
  const std::set<std::string> todas(caixas.begin(), caixas.end());
  EXPECT_EQ(caixas.size(), 2u * kLotes);
  EXPECT_EQ(todas.size(), 2u * kLotes);
  for (int i = 0; i < kLotes; ++i) {
    EXPECT_TRUE(todas.count((i % 2 ? "S" : "P") + std::to_string(i))) << i;
    EXPECT_TRUE(todas.count("F" + std::to_string(i))) << i;
  }
  EXPECT_TRUE(messages_.empty()) << messages_.front();
}

// The library's exit with a printer that stopped and batches queued for it: no message per
// batch, one warning that says how many labels were not printed and which port holds the start
// of a label whose rest was still on its way (the end of the process would cut it), and no batch
// left running. At the next run the first label to that port first ends the format left open;
// the one after it goes as it is.
TEST_F(SaidaEtiquetaTest, ExitWithAStalledPrinterTellsOnceAndLeavesNoBatch) {
  ImpressoraParada();
  // The batches wait for the label lock until the exit has begun.
  SecaoCriticaEtiqueta.Acquire();
  for (int i = 0; i < 4; ++i) CriarEtq(Caixa(67, "COM4", "C" + std::to_string(i)), false);
  QTimer::singleShot(0, [] { SecaoCriticaEtiqueta.Release(); });
  dialogs_.Expect({.type = forms::mtWarning,
                   .text = "Impressão de etiquetas interrompida ao sair: 4 etiqueta(s) não impressa(s) em 4 "
                           "lote(s).\rPorta COM4, layout 67, caixa C0, 1 etiqueta(s)\rPorta COM4, layout 67, "
                           "caixa C1, 1 etiqueta(s)\rPorta COM4, layout 67, caixa C2, 1 etiqueta(s)\rPorta "
                           "COM4, layout 67, caixa C3, 1 etiqueta(s)\r" +
                           std::string(kCortada),
                   .answer = forms::mrOk});
  kb::LibraryExit();
  EXPECT_TRUE(dialogs_.VerifyAllShown());
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  EXPECT_EQ(LotesEtiquetaAtivos(), 0);
  kb::LibraryLoad(Folder());
  kb::DBSync(&erp_.Session());
  // The next run (this process goes on, so the rest of the cut label still arrives here).
  ProximasEtiquetasDaPortaCortada();
}

// The exit while the network printer holds a label whole without closing its connection (its
// paper is being changed; its system acknowledged every byte) and the next box's label waits for
// the port: the warning counts the first as one the printer had whole (it may print), the second
// as not printed, and names no port as left with a cut label.
TEST_F(SaidaEtiquetaTest, TheExitsWarningTellsALabelThePrinterHadWholeFromOneNotPrinted) {
  zebra_.Hold(true);
  SetEsperaSaidaLotes(std::chrono::milliseconds(200));
  std::atomic<bool> recebida{false};
  TEtiqueta primeira = Caixa(60, "COM1", "H1");
  primeira.aoReceberBytes = [&recebida] { recebida = true; };
  CriarEtq(primeira, false);
  ASSERT_TRUE(kbtest::WaitUntil([&] { return recebida.load(); })) << "the printer's system has every byte";
  CriarEtq(Caixa(60, "COM1", "H2"), false);
  dialogs_.Expect({.type = forms::mtWarning,
                   .text = "Impressão de etiquetas interrompida ao sair: 1 etiqueta(s) não impressa(s) e 1 "
                           "etiqueta(s) que a impressora recebeu inteira(s) sem confirmar (podem ter sido "
                           "impressas) em 2 lote(s).\rPorta COM1, layout 60, caixa H1, 1 etiqueta(s)\rPorta "
                           "COM1, layout 60, caixa H2, 1 etiqueta(s)",
                   .answer = forms::mrOk});
  kb::LibraryExit();
  EXPECT_TRUE(dialogs_.VerifyAllShown());
  zebra_.Hold(false);
  EXPECT_EQ(zebra_.Received(0), EtiquetaGrande("H1")) << "the label it held reaches it whole";
  kb::LibraryLoad(Folder());
  kb::DBSync(&erp_.Session());
  SetEsperaSaidaLotes(std::chrono::seconds(10));
  EXPECT_TRUE(messages_.empty()) << messages_.front();
}

// The exit's wait for a label a stopped printer still holds in the background keeps the GUI
// thread answering: what is posted to it runs while the exit waits, once every batch is over.
TEST_F(SaidaEtiquetaTest, TheExitsWaitForALabelInTheBackgroundKeepsTheWindowsAnswering) {
  ImpressoraParada();
  CriarEtq(Caixa(67, "COM4", "E1"), false);
  ASSERT_TRUE(
      kbtest::WaitUntil([] { return printers::PendingDocuments() > 0 && LotesEtiquetaAtivos() == 0; }));
  bool atendeu = false;
  QTimer relogio;
  QObject::connect(&relogio, &QTimer::timeout, [&] { atendeu = true; });
  relogio.start(10);
  const TSaidaLotesEtiqueta saida =
      EncerrarLotesEtiqueta(std::chrono::milliseconds(0), std::chrono::seconds(1));
  relogio.stop();
  EXPECT_TRUE(atendeu) << "the GUI thread answered during the exit's wait";
  EXPECT_EQ(saida.portasComEtiquetaCortada, std::vector<std::string>{"COM4"});
  ProximasEtiquetasDaPortaCortada();
}

// The printer's notices are the library's windows: one replaced by the next notice of its port
// (the stop's by the printer back) and not deleted yet when the library's exit comes (its deletion
// waits for the event loop that replaced it) goes with the exit too, never left to be deleted after
// the library's code is gone.
TEST_F(SaidaEtiquetaTest, TheExitDeletesEveryPrinterNoticeEvenOneReplacedJustBefore) {
  ImpressoraParada();
  TEtiqueta etiqueta = Caixa(67, "COM4", "N1");
  etiqueta.aoEnviar = [] {};  // a label recorded as owed: its stop past the limit shows no pop-up
  CriarEtq(etiqueta, false);
  const auto aviso = [](const char* nome) {
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == nome) return true;
    return false;
  };
  ASSERT_TRUE(
      kbtest::WaitUntil([&] { return aviso("F_AvisoImpressoraParada") && LotesEtiquetaAtivos() == 0; }));
  // The printer takes data again: its notice that it is back takes the place of the stop's.
  ReadAllPending(master_, "COM4");
  ASSERT_TRUE(kbtest::WaitUntil([&] { return aviso("F_AvisoImpressoraVoltou"); }));
  kb::LibraryExit();
  EXPECT_FALSE(aviso("F_AvisoImpressoraParada")) << "the replaced notice outlived the exit";
  EXPECT_FALSE(aviso("F_AvisoImpressoraVoltou"));
  kb::LibraryLoad(Folder());
  kb::DBSync(&erp_.Session());
}

// A port left holding a cut label, whose next label a stop past the printer's limit leaves on its
// way: that label ends the open format first and, once all of it got there in the background, the
// port holds no cut label any more: the labels after it go as they are, none ends a format again.
TEST_F(SaidaEtiquetaTest, ALabelThatEndsAnOpenFormatEndsItOnceThoughAStopLeftItOnItsWay) {
  MarcaFormatoAberto("COM4");
  ImpressoraParada();
  Run(Caixa(67, "COM4", "C0"));
  EXPECT_TRUE(FormatoAberto("COM4")) << "its rest is still on its way";
  settings_ = "WriteTimeout=600\n";
  WriteConfig();
  EXPECT_TRUE(
      SameBytes(ReadAllPending(master_, "COM4"), "~JA\r\n^XA^FD" + std::string(1 << 20, 'X') + "^FS^XZ\r\n"))
      << "the stalled label arrived whole, after the end of the open format";
  EXPECT_FALSE(FormatoAberto("COM4"));
  for (const std::string caixa : {"D1", "D2"}) {
    SCOPED_TRACE(caixa);
    Run(Caixa(60, "COM4", caixa));
    const std::string esperado = EtiquetaGrande(caixa);
    EXPECT_TRUE(SameBytes(
        ReadUntil(master_, [&](const std::string& d) { return d.size() >= esperado.size(); }), esperado));
  }
}

// Another station's run ended while it sent a label to the network printer that COM1 leads to: the
// printer holds the start of that format, and that station marked the printer in the database.
// This station's next label there, after its own restart too, discards that start first: the cut
// label never prints, not even merged into the new one, which prints alone and whole; the mark
// then goes and the label after it goes as it is.
TEST_F(SaidaEtiquetaTest, ALabelCutByAnotherStationsExitIsDiscardedByTheNextLabelToThatPrinter) {
  printers::SendRaw("COM1", "^XA^FDCORTADA^FS^FX" + std::string(500, 'X'));
  Exec(
      "INSERT INTO VESKA_VEN.IMPRESSORA_FORMATO_ABERTO (DESTINO, PORTA, NOME_TERMINAL, DATA_REGISTRO) "
      "VALUES (:destino, 'COM2', 'ESTACAO02', SYSDATE)",
      {{"destino", "tcp:127.0.0.1:" + std::to_string(zebra_.Port())}});
  kb::LibraryExit();
  kb::LibraryLoad(Folder());
  kb::DBSync(&erp_.Session());
  for (const std::string caixa : {"D1", "D2"}) Run(Caixa(60, "COM1", caixa));
  EXPECT_EQ(zebra_.Received(1), "~JA\r\n" + EtiquetaGrande("D1"));
  EXPECT_EQ(zebra_.Received(2), EtiquetaGrande("D2"));
  // The boxes of the labels printed (each from its "^XA^FD" to its "^FS").
  std::vector<std::string> caixas;
  for (const std::string& etiqueta : zebra_.Printed())
    caixas.push_back(etiqueta.substr(6, etiqueta.find("^FS") - 6));
  EXPECT_EQ(caixas, (std::vector<std::string>{"D1", "D2"})) << "the cut label is never printed";
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.IMPRESSORA_FORMATO_ABERTO"), 0);
  EXPECT_TRUE(messages_.empty()) << messages_.front();
}

// The exit warning as the operator meets it: the station window closed by the window manager (the
// host ends the library from its window's close) while a batch waits for a stalled printer; the
// warning is a real message box in its own loop, closed by its OK button and by Escape.
TEST_F(SaidaEtiquetaTest, ExitWarningClosesByItsButtonAndByEscape) {
  ImpressoraParada();
  forms::ModalHooks::SetUnhooked(nullptr);
  forms::QtDialogPresenter qt;
  forms::DialogPresenter* anterior = forms::SetDialogPresenter(&qt);
  for (bool porTecla : {false, true}) {
    SCOPED_TRACE(porTecla ? "Escape" : "OK");
    kbtest::ModalWatch watch;
    // The batch waits for the label lock until the exit has begun (the exit's wait for the batches
    // runs this timer), so that however slow the machine it fails during the exit, which shows no
    // message per batch, and never before it: the first batch on the stalled printer, the second
    // on the port still holding the first one's label.
    SecaoCriticaEtiqueta.Acquire();
    CriarEtq(Caixa(67, "COM4", "C0"), false);
    forms::TForm estacao;
    estacao.setObjectName("F_Estacao");
    estacao.OnClose = [](forms::TCloseAction&) {
      QTimer::singleShot(0, [] { SecaoCriticaEtiqueta.Release(); });
      kb::LibraryExit();
    };
    kbtest::NextModal<forms::TForm> janela("F_Estacao", [&](forms::TForm& w) {
      kbtest::NextModal<QMessageBox> aviso([&](QMessageBox& m) {
        EXPECT_EQ(m.text().toStdString(),
                  "Impressão de etiquetas interrompida ao sair: 1 etiqueta(s) não impressa(s) em 1 lote(s).\n"
                  "Porta COM4, layout 67, caixa C0, 1 etiqueta(s)\n" +
                      std::string(kCortada));
        if (porTecla)
          QTest::keyClick(&m, Qt::Key_Escape);
        else
          kbtest::Click(kbtest::ButtonWithText(m, "OK"));
      });
      kbtest::CloseByWindowManager(&w);
    });
    forms::RunGuarded([&] { estacao.ShowModal(); });
    EXPECT_FALSE(estacao.isVisible());
    EXPECT_FALSE(kb::LibraryLoaded());
    EXPECT_EQ(LotesEtiquetaAtivos(), 0);
    kb::LibraryLoad(Folder());
    kb::DBSync(&erp_.Session());
  }
  forms::SetDialogPresenter(anterior);
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  ProximasEtiquetasDaPortaCortada();
}

// The second process of TwoProcessesAndSpooledAndPortBatchesNeverMixTheirLabels: port batches
// to COM4 of the configuration it is given.
class SaidaEtiquetaFilho : public PeripheralsTest {};

TEST_F(SaidaEtiquetaFilho, PrintsItsBatchesToCOM4) {
  const char* lotes = std::getenv("KB_TEST_LABEL_CHILD");
  if (!lotes) GTEST_SKIP() << "runs as the second process of TwoProcessesAndSpooledAndPortBatches...";
  SetPausaEtiqueta(std::chrono::milliseconds(1));
  Exec(
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO) "
      "VALUES (61, 'Caixa 20K', 'SELECT :NUMERO_CAIXA CAIXA FROM DUAL', 1)");
  Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_REGISTRO VALUES (611, 61, 1, 0)");
  Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (6111, 611, 1, 'C', NULL, NULL, '[', 'ini', 0)");
  Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (6112, 611, 2, 'V', NULL, NULL, 'CAIXA', 'caixa', 0)");
  ConstantFields(6113, 611, 3, ":" + std::string(20000, 'y') + "]");
  int falhas = 0;
  for (int i = 0; i < std::atoi(lotes); ++i) {
    TEtiqueta e;
    e.idLayoutImpressao = 61;
    e.portaImpressora = "COM4";
    e.imprimeTesteira = true;
    e.numeroCaixa = "F" + std::to_string(i);
    auto lote = TGeraEtiquetaTesteira::NovoLocal(e);
    lote->Execute();
    falhas += lote->falhas;
  }
  EXPECT_EQ(falhas, 0);
  SetPausaEtiqueta(std::chrono::milliseconds(800));
}

}  // namespace
