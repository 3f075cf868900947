#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Listener.h"
#include "PrivateCups.h"
#include "printers/Printers.h"
#include "printers/RawPrinter.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string AllBytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

// A test folder with a private print server (queues ETIQUETA, the default, and LASER), a network
// printer and a configuration that names ports and printers of every kind.
class Printers : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kbprn.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "spool");
    std::ofstream(dir_ / "lp0");  // stands for a printer device node
    cups_ = std::make_unique<testsupport::PrivateCups>(
        dir_ / "cups",
        std::vector<testsupport::Queue>{{"ETIQUETA", etiqueta_.Port()}, {"LASER", laser_.Port()}},
        "ETIQUETA");
    ASSERT_TRUE(cups_->Reachable());
    WriteConfig("");
  }
  void TearDown() override {
    printers::SetConfigPath("");
    printers::SetCurrentPrinter("");
    cups_.reset();
    fs::remove_all(dir_);
  }
  void WriteConfig(const std::string& extraSettings) {
    testsupport::PrivateCups::Write(dir_ / "printers.ini",
                                    "; printers of this workstation\n"
                                    "[settings]\n"
                                    "SpoolFolder=" +
                                        (dir_ / "spool").string() +
                                        "\n"
                                        "CupsServer=" +
                                        cups_->Socket() + "\n" + extraSettings +
                                        "[Ports]\n"
                                        "LPT1=" +
                                        (dir_ / "lp0").string() +
                                        "\n"
                                        "LPT2=device:" +
                                        (dir_ / "missing").string() +
                                        "\n"
                                        "COM1=tcp:127.0.0.1:" +
                                        std::to_string(zebra_.Port()) +
                                        "\n"
                                        "PRN=cups:LASER\n"
                                        "LPT3=file:../escape.prn\n"
                                        "[Printers]\n"
                                        "\\\\PLANTA\\ZEBRA=tcp:127.0.0.1:" +
                                        std::to_string(zebra_.Port()) +
                                        "\n"
                                        "Arquivo=file:etiquetas.prn\n"
                                        "Remota=tcp:printer.example:9101\n"
                                        "Padrao9100=tcp:10.1.1.1\n");
    printers::SetConfigPath((dir_ / "printers.ini").string());
  }

  fs::path dir_;
  testsupport::PrinterListener etiqueta_, laser_, zebra_;
  std::unique_ptr<testsupport::PrivateCups> cups_;
};

TEST_F(Printers, NamesResolveThroughTheConfiguration) {
  using printers::TargetKind;
  struct Case {
    const char* name;
    bool found;
    TargetKind kind;
    std::string where;
  };
  const Case cases[] = {
      {"LPT1", true, TargetKind::Device, (dir_ / "lp0").string()},
      {"lpt1", true, TargetKind::Device, (dir_ / "lp0").string()},
      {"LPT1 ", true, TargetKind::Device, (dir_ / "lp0").string()},  // blanks around a name
      {" COM1\t", true, TargetKind::Tcp, "127.0.0.1:" + std::to_string(zebra_.Port())},
      {"etiqueta  ", true, TargetKind::Cups, "ETIQUETA"},
      {"  ", false, TargetKind::Device, ""},
      {"COM1", true, TargetKind::Tcp, "127.0.0.1:" + std::to_string(zebra_.Port())},
      {"\\\\planta\\zebra", true, TargetKind::Tcp, "127.0.0.1:" + std::to_string(zebra_.Port())},
      {"Remota", true, TargetKind::Tcp, "printer.example:9101"},
      {"Padrao9100", true, TargetKind::Tcp, "10.1.1.1:9100"},
      {"PRN", true, TargetKind::Cups, "LASER"},
      {"etiqueta", true, TargetKind::Cups, "ETIQUETA"},  // a CUPS destination not configured
      {"ARQUIVO", true, TargetKind::File, (dir_ / "spool/etiquetas.prn").string()},
      {"LPT3", false, TargetKind::File, ""},  // a file outside the spool folder is refused
      {"LPT9", false, TargetKind::Device, ""},
      {"/tmp/anything", false, TargetKind::Device, ""},
  };
  for (const auto& c : cases) {
    const auto t = printers::Resolve(c.name);
    ASSERT_EQ(t.has_value(), c.found) << c.name;
    if (!t) continue;
    EXPECT_EQ(t->kind, c.kind) << c.name;
    const std::string where = t->kind == TargetKind::Tcp    ? t->host + ":" + std::to_string(t->port)
                              : t->kind == TargetKind::Cups ? t->queue
                                                            : t->path;
    EXPECT_EQ(where, c.where) << c.name;
  }
}

TEST_F(Printers, RawJobsReachTheQueueByteForByte) {
  printers::SendRaw("LASER", AllBytes());
  EXPECT_EQ(laser_.Received(0), AllBytes());
  // A port name that leads to a queue, in two documents.
  printers::SendRaw("PRN", "^XA^XZ\r\n");
  EXPECT_EQ(laser_.Received(1), "^XA^XZ\r\n");
  EXPECT_EQ(etiqueta_.Connections(), 0u);
}

TEST_F(Printers, RawPrinterStepsAndSpooledFiles) {
  printers::RawPrinter p;
  ASSERT_TRUE(p.Open("ETIQUETA")) << p.ErrorText();
  ASSERT_TRUE(p.StartDocument("Spooler Document Name")) << p.ErrorText();
  EXPECT_GT(p.JobId(), 0);
  ASSERT_TRUE(p.StartPage());
  ASSERT_TRUE(p.Write("line 1\n"));
  ASSERT_TRUE(p.Write("line 2\n"));
  ASSERT_TRUE(p.EndPage());
  ASSERT_TRUE(p.EndDocument()) << p.ErrorText();
  EXPECT_TRUE(p.Close());
  EXPECT_EQ(etiqueta_.Received(0), "line 1\nline 2\n");

  const fs::path label = dir_ / "etiqueta_00000001";
  testsupport::PrivateCups::Write(label, "^XA\r\n^FO10,10^FDCaixa^FS\r\n^XZ\r\n");
  EXPECT_EQ(printers::SpoolFile("ETIQUETA", label.string()), 0);
  EXPECT_EQ(etiqueta_.Received(1), "^XA\r\n^FO10,10^FDCaixa^FS\r\n^XZ\r\n");
  EXPECT_EQ(printers::SpoolFile("ETIQUETA", (dir_ / "none").string()), ENOENT);
  EXPECT_NE(printers::SpoolFile("NINGUEM", label.string()), 0);
}

TEST_F(Printers, NetworkDeviceAndFileTargets) {
  printers::SendRaw("\\\\PLANTA\\ZEBRA", AllBytes());
  EXPECT_EQ(zebra_.Received(0), AllBytes());
  printers::SendRaw("lpt1", "to the device\r\n");
  EXPECT_EQ(ReadFile(dir_ / "lp0"), "to the device\r\n");
  printers::SendRaw("Arquivo", "one\r\n");
  printers::SendRaw("Arquivo", "two\r\n");  // appended, never replaced
  EXPECT_EQ(ReadFile(dir_ / "spool/etiquetas.prn"), "one\r\ntwo\r\n");
}

TEST_F(Printers, FailuresNameTheStepAndWriteNothing) {
  // A printer that cannot be reached is a stop: it fails once the stop limit is past.
  WriteConfig("WriteTimeout=1\nStopLimit=1\n");
  // A missing device is not created.
  try {
    printers::SendRaw("LPT2", "x");
    ADD_FAILURE() << "sent to a missing device";
  } catch (const printers::Error& e) {
    EXPECT_EQ(e.Code(), ENOENT);
  }
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  // Unknown names, path-like names and refused files lead nowhere.
  for (const char* name : {"LPT9", "/tmp/kbprn-should-not-exist", "LPT3", "../printers.ini"}) {
    printers::RawPrinter p;
    EXPECT_FALSE(p.Open(name)) << name;
    EXPECT_NE(p.ErrorCode(), 0);
  }
  EXPECT_FALSE(fs::exists("/tmp/kbprn-should-not-exist"));
  EXPECT_FALSE(fs::exists(dir_ / "escape.prn"));
  // A network printer that does not answer.
  testsupport::PrivateCups::Write(
      dir_ / "printers.ini", "[Settings]\nWriteTimeout=1\nStopLimit=1\n[Printers]\nMorta=tcp:127.0.0.1:1\n");
  try {
    printers::SendRaw("Morta", "x");
    ADD_FAILURE() << "sent to a closed port";
  } catch (const printers::Error& e) {
    EXPECT_EQ(e.Code(), ECONNREFUSED);
    EXPECT_NE(std::string(e.what()).find("127.0.0.1:1"), std::string::npos) << e.what();
  }
  // Steps out of order.
  printers::RawPrinter p;
  EXPECT_FALSE(p.Write("x"));
  EXPECT_FALSE(p.StartDocument("t"));
}

// A device whose far end stops reading (a pseudo-terminal nobody reads) fails the write after the
// configured time-out instead of blocking, and refuses the next document while the first is still
// on its way; once read again, what was written arrives and a second open writes as usual.
TEST_F(Printers, ADeviceThatStopsTakingDataTimesOut) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  testsupport::PrivateCups::Write(
      dir_ / "printers.ini", "[Settings]\nWriteTimeout=1\nStopLimit=1\n[Ports]\nCOM5=device:" + slave + "\n");
  {
    printers::RawPrinter p;
    ASSERT_TRUE(p.Open("COM5")) << p.ErrorText();
    ASSERT_TRUE(p.StartDocument("t"));
    EXPECT_FALSE(p.Write(std::string(1 << 20, 'X')));
    EXPECT_EQ(p.ErrorCode(), ETIMEDOUT);
    EXPECT_NE(p.ErrorText().find("COM5"), std::string::npos) << p.ErrorText();
    EXPECT_TRUE(p.Close());
  }
  try {
    printers::SendRaw("COM5", "^XA^XZ");
    ADD_FAILURE() << "sent before the document on its way";
  } catch (const printers::Error& e) {
    EXPECT_EQ(e.Code(), EBUSY);
  }
  // Read what is there until nothing is on its way, then the device takes data again.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  char buf[4096];
  size_t lidos = 0;
  for (int i = 0; i < 60000 && (printers::PendingDocuments() > 0 || lidos < (1u << 20)); ++i) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n > 0)
      lidos += static_cast<size_t>(n);
    else
      usleep(1000);
  }
  EXPECT_EQ(lidos, 1u << 20);
  printers::SendRaw("COM5", "^XA^XZ");
  std::string received;
  for (int i = 0; i < 2000 && received.size() < 6; ++i) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n > 0)
      received.append(buf, static_cast<size_t>(n));
    else
      usleep(5000);
  }
  EXPECT_EQ(received, "^XA^XZ");
  close(master);
}

TEST_F(Printers, InstalledDefaultAndCurrentPrinters) {
  EXPECT_EQ(printers::InstalledPrinters(), (std::vector<std::string>{"\\\\PLANTA\\ZEBRA", "Arquivo", "Remota",
                                                                     "Padrao9100", "ETIQUETA", "LASER"}));
  EXPECT_EQ(printers::DefaultPrinter(), "ETIQUETA");
  EXPECT_EQ(printers::CurrentPrinter(), "ETIQUETA");
  printers::SetCurrentPrinter("LASER");
  EXPECT_EQ(printers::CurrentPrinter(), "LASER");
  WriteConfig("DefaultPrinter=Arquivo\n");
  EXPECT_EQ(printers::DefaultPrinter(), "Arquivo");
  EXPECT_EQ(printers::CurrentPrinter(), "LASER");  // stays until another is picked
}

TEST(PrinterConfig, ThePathComesFromTheEnvironment) {
  printers::SetConfigPath("");
  setenv("KB_PRINTERS_INI", "/etc/kb-test/printers.ini", 1);
  EXPECT_EQ(printers::ConfigPath(), "/etc/kb-test/printers.ini");
  unsetenv("KB_PRINTERS_INI");
  printers::SetConfigPath("/x/p.ini");
  EXPECT_EQ(printers::ConfigPath(), "/x/p.ini");
  printers::SetConfigPath("");
}

}  // namespace
