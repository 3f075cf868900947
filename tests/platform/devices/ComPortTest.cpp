#include <gtest/gtest.h>

#include <chrono>

#include <QComboBox>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "DeviceTestSupport.h"
#include "PtyPair.h"
#include "ScaleSim.h"
#include "devices/ComPort.h"
#include "forms/Form.h"
#include "forms/core/IniFile.h"

using devices::TComDataPacket;
using devices::TComPort;

namespace {

struct SplitCase {
  const char* name;
  std::string start, stop;
  bool include;
  int size;
  std::vector<std::string> pieces;
  std::vector<std::string> packets;
};

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, CutsPackets) {
  const SplitCase& c = GetParam();
  TComDataPacket p;
  p.StartString = c.start;
  p.StopString = c.stop;
  p.IncludeStrings = c.include;
  p.Size = c.size;
  std::vector<std::string> got;
  p.OnPacket = [&](const std::string& s) { got.push_back(s); };
  for (const auto& piece : c.pieces) p.Feed(piece);
  EXPECT_EQ(got, c.packets);
}

INSTANTIATE_TEST_SUITE_P(
    Splitter, SplitTest,
    ::testing::Values(SplitCase{"StartStop",
                                "\x02",
                                "\r\n",
                                false,
                                0,
                                {"xx\x02"
                                 "001\r\n\x02"
                                 "002\r",
                                 "\n"},
                                {"001", "002"}},
                      SplitCase{"StartStopIncluded",
                                "\x02",
                                "\r\n",
                                true,
                                0,
                                {"\x02"
                                 "A\r\n"},
                                {"\x02"
                                 "A\r\n"}},
                      SplitCase{"StopOnly", "", "\r\n", false, 0, {"AB\r\nCD", "\r\nE"}, {"AB", "CD"}},
                      SplitCase{"SplitStartString", "<<", ">>", false, 0, {"zz<", "<12>", ">"}, {"12"}},
                      SplitCase{"SizeOnly", "", "", false, 4, {"abcdefghij"}, {"abcd", "efgh"}},
                      SplitCase{"StartAndSize", "#", "", true, 3, {"..#ab#cd"}, {"#ab#"}},
                      SplitCase{"StartOnlyRunsToNextStart",
                                "\x02",
                                "",
                                false,
                                0,
                                {"\x02"
                                 "A\x02"
                                 "B\x02"},
                                {"A", "B"}},
                      SplitCase{"NeitherEveryPiece", "", "", false, 0, {"one", "two"}, {"one", "two"}}),
    [](const auto& info) { return std::string(info.param.name); });

class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pair_ = std::make_unique<sim::PtyPair>(config_.Folder());
    config_.Map({{"COM3", pair_->A()}, {"COM7", "/etc/passwd"}, {"COM8", config_.Folder() + "/missing"}});
  }
  DevicesConfig config_;
  std::unique_ptr<sim::PtyPair> pair_;
};

TEST_F(SerialPortTest, OnlyMappedTerminalsResolve) {
  EXPECT_TRUE(devices::SerialPortPath("COM3"));
  EXPECT_TRUE(devices::SerialPortPath("com3"));
  EXPECT_FALSE(devices::SerialPortPath("COM7")) << "a regular file is no serial port";
  EXPECT_FALSE(devices::SerialPortPath("COM8"));
  EXPECT_FALSE(devices::SerialPortPath("COM1")) << "unmapped";
  EXPECT_FALSE(devices::SerialPortPath(pair_->A())) << "a device path is not a port name";
  EXPECT_FALSE(devices::SerialPortPath("/dev/null"));
  EXPECT_TRUE(devices::SerialPortAvailable("COM3"));
  EXPECT_FALSE(devices::SerialPortAvailable("COM7"));

  TComPort port("P");
  port.SetPort("/dev/null");
  EXPECT_THROW(port.Open(), devices::EComPort);
  EXPECT_FALSE(port.Connected());
}

TEST_F(SerialPortTest, FramesFromTheScaleArriveAsPackets) {
  TComPort port("ComPortBalanca");
  TComDataPacket packet("ComDataPacketBalanca");
  packet.SetComPort(&port);
  packet.StartString = "\x02";
  packet.StopString = "\r\n";
  packet.IncludeStrings = true;
  std::vector<std::string> frames;
  packet.OnPacket = [&](const std::string& s) { frames.push_back(s); };
  int beforeOpen = 0;
  port.OnBeforeOpen = [&] { ++beforeOpen; };
  port.SetPort("COM3");
  port.BaudRate = 19200;
  port.FlowControl = devices::TFlowControl::Hardware;  // a pseudo-terminal ignores the lines
  port.Open();
  ASSERT_TRUE(port.Connected());
  EXPECT_EQ(beforeOpen, 1);
  EXPECT_FALSE(devices::SerialPortAvailable("COM3")) << "busy while open";
  port.ClearBuffer(true, true);

  sim::ScaleSim scale;
  scale.Sequence = {{1.234, false}, {12.5, true}};
  scale.IntervalMs = 5;
  scale.StartSerial(pair_->B());
  ASSERT_TRUE(QTest::qWaitFor([&] { return frames.size() >= 3; }, 30000));
  scale.Stop();
  EXPECT_EQ(frames[0].substr(0, 1), "\x02");
  EXPECT_TRUE(frames[1] ==
                  "\x02"
                  "M001234\r\n" ||
              frames[1] ==
                  "\x02"
                  " 012500\r\n")
      << frames[1];
  EXPECT_EQ(frames.back(),
            "\x02"
            " 012500\r\n");
  port.Close();
  EXPECT_TRUE(devices::SerialPortAvailable("COM3"));
}

TEST_F(SerialPortTest, WritesReadsAndDiscardsNul) {
  TComPort port("ComPortLeitor");
  port.SetPort("COM3");
  port.Open();
  sim::ScaleSim other;
  other.Sequence.clear();
  other.StartSerial(pair_->B());
  std::string received;
  port.OnRxChar = [&](const std::string& s) { received += s; };
  port.DiscardNull = true;
  other.SendRaw(std::string("A\0B\0C", 5));
  ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= 3; }, 30000));
  EXPECT_EQ(received, "ABC");
  port.OnRxChar = nullptr;

  port.DiscardNull = false;
  other.SendRaw("pesagem");
  std::string read;
  // Each read polls the device for 20 ms; the loop ends when everything came (a minute at most).
  const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (read.size() < 7 && std::chrono::steady_clock::now() < limite) read += port.ReadStr(1024, 20);
  EXPECT_EQ(read, "pesagem");
  EXPECT_EQ(port.WriteStr("P"), 1);
  other.Stop();
}

TEST_F(SerialPortTest, SettingsRoundTripThroughIniPerComponentName) {
  const std::string ini = config_.Folder() + "/PORT.INI";
  TComPort a("ComPortBalanca"), b("ComPortLeitor");
  a.SetPort("COM3");
  a.BaudRate = 4800;
  a.DataBits = 7;
  a.StopBits = devices::TStopBits::OneAndHalf;
  a.Parity = devices::TParity::Even;
  a.FlowControl = devices::TFlowControl::Software;
  b.SetPort("COM5");
  a.StoreSettings(ini);
  b.StoreSettings(ini);

  TComPort c("COMPORTBALANCA");
  c.LoadSettings(ini);
  EXPECT_EQ(c.Port(), "COM3");
  EXPECT_EQ(c.BaudRate, 4800);
  EXPECT_EQ(c.DataBits, 7);
  EXPECT_EQ(c.StopBits, devices::TStopBits::OneAndHalf);
  EXPECT_EQ(c.Parity, devices::TParity::Even);
  EXPECT_EQ(c.FlowControl, devices::TFlowControl::Software);
  TComPort d("ComPortLeitor");
  d.LoadSettings(ini);
  EXPECT_EQ(d.Port(), "COM5");
  EXPECT_EQ(d.BaudRate, 9600);

  forms::TIniFile(ini).WriteString("ComPortLeitor", "Parity", "Bogus");
  forms::TIniFile(ini).WriteString("ComPortLeitor", "DataBits", "12");
  TComPort e("ComPortLeitor");
  e.DataBits = 6;
  e.LoadSettings(ini);
  EXPECT_EQ(e.Parity, devices::TParity::None);
  EXPECT_EQ(e.DataBits, 6) << "an unreadable value keeps the setting";
}

TEST(ComPortDialog, TakesTheChosenSettings) {
  TComPort port("ComPort3");
  {
    forms::ScopedModalHook<forms::TForm> hook([](forms::TForm& w) {
      EXPECT_EQ(w.objectName(), "TComPortSetupDialog");
      w.findChild<QComboBox*>("cbPorta")->setCurrentText("COM4");
      w.findChild<QComboBox*>("cbVelocidade")->setCurrentText("2400");
      w.findChild<QComboBox*>("cbParidade")->setCurrentText("Odd");
      w.SetModalResult(forms::mrOk);
    });
    ASSERT_TRUE(port.ShowSetupDialog());
    EXPECT_EQ(port.Port(), "COM4");
    EXPECT_EQ(port.BaudRate, 2400);
    EXPECT_EQ(port.Parity, devices::TParity::Odd);
  }

  forms::ScopedModalHook<forms::TForm> cancel([](forms::TForm& w) {
    w.findChild<QComboBox*>("cbPorta")->setCurrentText("COM9");
    w.SetModalResult(forms::mrCancel);
  });
  EXPECT_FALSE(port.ShowSetupDialog());
  EXPECT_EQ(port.Port(), "COM4");
}

}  // namespace

namespace {

TEST_F(SerialPortTest, APacketHandlerMayCloseItsPort) {
  TComPort port("ComPortLeitor");
  TComDataPacket packet;
  packet.SetComPort(&port);
  packet.StopString = "\r\n";
  std::vector<std::string> got;
  packet.OnPacket = [&](const std::string& s) {
    got.push_back(s);
    port.Close();
  };
  port.SetPort("COM3");
  port.Open();
  sim::ScaleSim other;
  other.Sequence.clear();
  other.StartSerial(pair_->B());
  other.SendRaw("A\r\nB\r\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !got.empty(); }, 30000));
  QTest::qWait(20);
  EXPECT_EQ(got, std::vector<std::string>{"A"});
  EXPECT_FALSE(port.Connected());
  // Reopened, it reads again.
  port.OnAfterOpen = [&] { port.ClearBuffer(true, true); };
  port.Open();
  EXPECT_TRUE(port.Connected());
}

// A handler that waits for the operator (a nested event loop) while more bytes come: those bytes
// raise no second readyRead, and still reach the splitter once the handler returns.
TEST_F(SerialPortTest, BytesThatComeWhileAHandlerWaitsAreDeliveredAfterIt) {
  TComPort port("ComPortLeitor");
  TComDataPacket packet;
  packet.SetComPort(&port);
  packet.StopString = "\r\n";
  sim::ScaleSim other;
  other.Sequence.clear();
  std::vector<std::string> got;
  packet.OnPacket = [&](const std::string& s) {
    got.push_back(s);
    if (got.size() != 1) return;
    other.SendRaw("B\r\nC\r\n");
    QTest::qWait(150);
  };
  port.SetPort("COM3");
  port.Open();
  other.StartSerial(pair_->B());
  other.SendRaw("A\r\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() >= 3; }, 30000)) << got.size();
  EXPECT_EQ(got, (std::vector<std::string>{"A", "B", "C"}));
  other.Stop();
}

}  // namespace

namespace {

// A port mapped to the pseudo-terminal itself (a path under /dev, as real ports are): closing
// it, by Close or by the destructor, frees the device for the next opening.
TEST_F(SerialPortTest, APortUnderDevOpensAgainAfterClose) {
  std::error_code ec;
  const std::string target = std::filesystem::canonical(pair_->A(), ec).string();
  ASSERT_FALSE(ec);
  ASSERT_EQ(target.rfind("/dev/", 0), 0u) << target;
  config_.Map({{"COM4", target}});
  for (int round = 0; round < 3; ++round) {
    TComPort port("ComPortBalanca");
    port.SetPort("COM4");
    ASSERT_NO_THROW(port.Open()) << "opening " << round;
    EXPECT_TRUE(port.Connected());
    EXPECT_FALSE(devices::SerialPortAvailable("COM4")) << "busy while open";
    port.Close();
    EXPECT_TRUE(devices::SerialPortAvailable("COM4")) << "free after Close, round " << round;
    ASSERT_NO_THROW(port.Open()) << "reopening " << round;
    // This time the destructor closes it.
  }
  EXPECT_TRUE(devices::SerialPortAvailable("COM4")) << "free after the destructor";
}

// A port opened through a link that goes away while it is open (an adapter unplugged): once the
// port is closed, by Close or by the destructor, its device is free for the next opening under
// any name.
TEST_F(SerialPortTest, APortWhoseLinkWentAwayWhileOpenFreesItsDevice) {
  std::error_code ec;
  const std::string target = std::filesystem::canonical(pair_->A(), ec).string();
  ASSERT_FALSE(ec);
  const std::string link = config_.Folder() + "/adaptador";
  for (const bool destrutor : {false, true}) {
    SCOPED_TRACE(destrutor ? "destructor" : "Close");
    std::filesystem::create_symlink(target, link);
    config_.Map({{"COM4", link}, {"COM5", target}});
    {
      TComPort port("ComPortBalanca");
      port.SetPort("COM4");
      ASSERT_NO_THROW(port.Open());
      EXPECT_FALSE(devices::SerialPortAvailable("COM5")) << "busy while open";
      std::filesystem::remove(link);
      if (!destrutor) port.Close();
    }
    EXPECT_TRUE(devices::SerialPortAvailable("COM5")) << "free once closed";
    TComPort next("ComPortBalanca");
    next.SetPort("COM5");
    EXPECT_NO_THROW(next.Open());
  }
}

}  // namespace
