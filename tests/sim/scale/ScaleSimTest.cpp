// The simulators as tests and the demo use them: frame formats, the weight request, corrupt
// frames, the antenna's tag reads.
#include <gtest/gtest.h>

#include <QTest>

#include "AntennaSim.h"
#include "ScaleSim.h"
#include "devices/ClientSocket.h"

namespace {

TEST(ScaleSim, FrameFormats) {
  sim::FrameSpec fixed;
  EXPECT_EQ(sim::MakeFrame(fixed, {1.234, true}), "\x02 001234\r\n");
  EXPECT_EQ(sim::MakeFrame(fixed, {12.5, false}), "\x02M012500\r\n");
  EXPECT_EQ(sim::MakeFrame(fixed, {-1.2, true}), "\x02 -01200\r\n");
  EXPECT_EQ(sim::MakeFrame(fixed, {1.234, true, true}), "\x02 x01234\r\n");
  sim::FrameSpec bracketed;
  bracketed.Format = sim::FrameFormat::Bracketed;
  bracketed.Start.clear();
  bracketed.Decimals = 2;
  EXPECT_EQ(sim::MakeFrame(bracketed, {12.5, true}), "[012.50]\r\n");
  EXPECT_EQ(sim::MakeFrame(bracketed, {12.5, false}), "[U012.50]\r\n");
}

TEST(ScaleSim, AnswersWeightRequestsAndCorruptsEveryNthFrame) {
  sim::ScaleSim scale;
  scale.RequestChar = 'P';
  scale.CorruptEvery = 2;
  scale.Sequence = {{1.0, true}, {2.0, true}, {3.0, true}};
  devices::TClientSocket s;
  s.Host = "127.0.0.1";
  s.Port = scale.StartTcp();
  std::string got;
  s.OnRead = [&](devices::TClientSocket& c) { got += c.ReceiveText(); };
  s.Open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return s.Connected(); }, 30000));
  QTest::qWait(50);
  EXPECT_EQ(got, "") << "silent until asked";
  s.SendText("P");
  ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() >= 10; }, 30000));
  s.SendText("P");
  ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() >= 20; }, 30000));
  EXPECT_EQ(got, "\x02 001000\r\n\x02 x02000\r\n");
  EXPECT_EQ(scale.FramesSent(), 2);
}

// A settled box stays on the scale until it is taken, however long the reader takes to confirm it.
TEST(ScaleSim, HoldsABoxUntilItIsTaken) {
  sim::ScaleSim scale;
  scale.IntervalMs = 2;
  scale.Sequence = {{1.0, true}, {2.0, true, false, true}, {3.0, true}};
  devices::TClientSocket s;
  s.Host = "127.0.0.1";
  std::string got;
  s.OnRead = [&](devices::TClientSocket& c) { got += c.ReceiveText(); };
  s.Port = scale.StartTcp();
  s.Open();
  const std::string held = sim::MakeFrame({}, {2.0, true});
  const std::string after = sim::MakeFrame({}, {3.0, true});
  auto count = [&](const std::string& frame) {
    size_t n = 0;
    for (size_t at = got.find(frame); at != std::string::npos; at = got.find(frame, at + 1)) ++n;
    return n;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return count(held) >= 20; }, 30000));
  EXPECT_EQ(count(after), 0u);
  scale.Take();
  ASSERT_TRUE(QTest::qWaitFor([&] { return count(after) >= 1; }, 30000));
  // After the box, the rest of the sequence; the box does not come back.
  const size_t last = got.rfind(held);
  EXPECT_LT(last, got.find(after));
}

TEST(AntennaSim, KeepsTheGreetingAndSendsTags) {
  sim::AntennaSim antenna("#");
  devices::TClientSocket s;
  s.Host = "127.0.0.1";
  s.Port = antenna.Start();
  std::string got;
  s.OnRead = [&](devices::TClientSocket& c) { got += c.ReceiveText(); };
  s.OnWrite = [](devices::TClientSocket& c) { c.SendText("127.0.0.1:1"); };
  s.Open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return antenna.Received() == "127.0.0.1:1"; }, 30000));
  antenna.SendTag("KQ47XY");
  ASSERT_TRUE(QTest::qWaitFor([&] { return got == "#KQ47XY#"; }, 30000));
  EXPECT_EQ(antenna.Clients(), 1);
}

}  // namespace
