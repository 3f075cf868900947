// The TCP connections of TClientSocket over Qt Network, a module of its own (see
// devices/TcpConnection.h).
#include <QHostAddress>
#include <QTcpSocket>

#include "devices/TcpConnection.h"

namespace {

class Connection : public QTcpSocket, public devices::TcpConnection {
 public:
  Connection() {
    connect(this, &QTcpSocket::connected, this, [this] {
      // A copy: the handler may let the connection go (and clear its events) while it runs.
      if (auto f = onConnected) f();
    });
    connect(this, &QTcpSocket::readyRead, this, [this] {
      if (auto f = onReadyRead) f();
    });
    connect(this, &QTcpSocket::disconnected, this, [this] {
      if (auto f = onDisconnected) f();
    });
    connect(this, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
      if (auto f = onError) f(e);
    });
  }
  QObject* Object() override { return this; }
  void ConnectToHost(const std::string& host, int port) override {
    connectToHost(QString::fromStdString(host), static_cast<quint16>(port));
  }
  QAbstractSocket::SocketState State() const override { return state(); }
  std::string ReadAll() override { return readAll().toStdString(); }
  int64_t BytesAvailable() const override { return bytesAvailable(); }
  int64_t Write(const std::string& bytes) override {
    return write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  void Flush() override { flush(); }
  void Abort() override { abort(); }
  std::string ErrorString() const override { return errorString().toStdString(); }
  std::string LocalAddress() const override { return localAddress().toString().toStdString(); }
  int LocalPort() const override { return localPort(); }
  std::string PeerAddress() const override { return peerAddress().toString().toStdString(); }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) devices::TcpConnection* kb_tcp_connection_new() {
  return new Connection;
}
