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
  ASSERT_TRUE(QTest::qWaitFor([&] { return s.Connected(); }, 2000));
  QTest::qWait(50);
  EXPECT_EQ(got, "") << "silent until asked";
  s.SendText("P");
  ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() >= 10; }, 2000));
  s.SendText("P");
  ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() >= 20; }, 2000));
  EXPECT_EQ(got, "\x02 001000\r\n\x02 x02000\r\n");
  EXPECT_EQ(scale.FramesSent(), 2);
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
  ASSERT_TRUE(QTest::qWaitFor([&] { return antenna.Received() == "127.0.0.1:1"; }, 2000));
  antenna.SendTag("KQ47XY");
  ASSERT_TRUE(QTest::qWaitFor([&] { return got == "#KQ47XY#"; }, 2000));
  EXPECT_EQ(antenna.Clients(), 1);
}

}  // namespace
