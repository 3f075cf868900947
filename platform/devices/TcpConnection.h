#pragma once
// The TCP connection under TClientSocket, made by the TCP module (tcp/TcpModule.cpp, with Qt
// Network) that kb_devices loads on the first socket opened: a process that opens none never
// loads Qt Network and what it brings (Kerberos, the proxy library).
#include <QAbstractSocket>
#include <cstdint>
#include <functional>
#include <string>

class QObject;

namespace devices {

class TcpConnection {
 public:
  virtual ~TcpConnection() = default;
  // The connection as a Qt object: the context of timers, deleted later from inside its events.
  virtual QObject* Object() = 0;
  virtual void ConnectToHost(const std::string& host, int port) = 0;
  virtual QAbstractSocket::SocketState State() const = 0;
  virtual std::string ReadAll() = 0;
  virtual int64_t BytesAvailable() const = 0;
  virtual int64_t Write(const std::string& bytes) = 0;
  virtual void Flush() = 0;
  virtual void Abort() = 0;
  virtual std::string ErrorString() const = 0;
  virtual std::string LocalAddress() const = 0;
  virtual int LocalPort() const = 0;
  virtual std::string PeerAddress() const = 0;

  // The connection's events; cleared (Forget) before the owner lets the connection go.
  std::function<void()> onConnected, onReadyRead, onDisconnected;
  std::function<void(QAbstractSocket::SocketError)> onError;
  void Forget() {
    onConnected = nullptr;
    onReadyRead = nullptr;
    onDisconnected = nullptr;
    onError = nullptr;
  }
};

// A new connection from the module; raises ESocketError when the module cannot be loaded.
TcpConnection* NewTcpConnection();

}  // namespace devices
