#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "devices/ClientSocket.h"
#include "forms/Application.h"

using devices::TClientSocket;

namespace {

TEST(ClientSocket, ConnectsReadsWritesAndSeesThePeerLeave) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  TClientSocket s("ssClient");
  s.Host = "127.0.0.1";
  s.Port = server.serverPort();
  std::vector<std::string> events;
  std::string received;
  s.OnConnect = [&](TClientSocket&) { events.push_back("connect"); };
  s.OnWrite = [&](TClientSocket& c) {
    events.push_back("write");
    c.SendText(c.LocalAddress() + ":" + std::to_string(c.Port));
  };
  s.OnRead = [&](TClientSocket& c) { received += c.ReceiveText(); };
  s.OnDisconnect = [&](TClientSocket&) { events.push_back("disconnect"); };
  s.Open();
  EXPECT_TRUE(s.Active());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return server.hasPendingConnections() || server.waitForNewConnection(0); }, 30000));
  QTcpSocket* peer = server.nextPendingConnection();
  ASSERT_TRUE(peer);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return peer->bytesAvailable() > 0 || peer->waitForReadyRead(0); }, 30000));
  EXPECT_EQ(peer->readAll().toStdString(), "127.0.0.1:" + std::to_string(s.Port));
  peer->write("ol\xe1");  // Windows-1252 on the wire
  ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, 30000));
  EXPECT_EQ(received, "olá");
  peer->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !s.Active(); }, 30000));
  EXPECT_EQ(events, (std::vector<std::string>{"connect", "write", "disconnect"}));
}

TEST(ClientSocket, ErrorsComeAsWindowsCodes) {
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const int port = probe.serverPort();
  probe.close();  // nobody listens there now

  TClientSocket s;
  s.Host = "127.0.0.1";
  s.Port = port;
  int code = -1;
  s.OnError = [&](TClientSocket&, int& c) {
    code = c;
    c = 0;  // handled: nothing raised
  };
  std::vector<std::string> raised;
  forms::Application::Instance().SetOnException([&](const std::exception& e) { raised.push_back(e.what()); });
  s.Open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return code != -1; }, 30000));
  EXPECT_EQ(code, 10061);
  EXPECT_FALSE(s.Active());
  EXPECT_TRUE(raised.empty());

  // Left unhandled, the error reaches the application's exception handler.
  code = -1;
  s.OnError = [&](TClientSocket&, int& c) { code = c; };
  s.Open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return code != -1; }, 30000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !raised.empty(); }, 30000));
  EXPECT_NE(raised[0].find("10061"), std::string::npos);
  forms::Application::Instance().SetOnException(nullptr);

  EXPECT_EQ(devices::SocketErrorCode(QAbstractSocket::SocketTimeoutError), 10060);
  EXPECT_EQ(devices::SocketErrorCode(QAbstractSocket::HostNotFoundError), 11001);
  EXPECT_THROW(TClientSocket().SendText("x"), devices::ESocketError);
}

}  // namespace
