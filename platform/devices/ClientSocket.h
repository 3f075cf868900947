#pragma once
// A non-blocking TCP client with the events the system's windows handle.
//
//   TClientSocket s("ssClient");
//   s.Host = "10.0.0.7"; s.Port = 4001;     // Host, else Address, is where Open connects
//   s.OnConnect = ...; s.OnRead = [&](TClientSocket& c) { c.ReceiveText(); };
//   s.OnWrite = ...;                        // once connected: the connection is writable
//   s.OnError = [](TClientSocket&, int& code) { code = 0; };
//   s.Open();                               // Active() at once; connects through the event loop
//
// Events run on the GUI thread through Qt's event loop (as window messages did). Socket errors
// come as the Windows socket codes (10061 refused, 10060 timed out, 11001 host not found ...,
// see SocketErrorCode). An error whose code the handler leaves non-zero raises ESocketError to
// the application object's exception handler; after any error the socket is closed. A peer
// that closes the connection is a disconnect, not an error.
#include <QAbstractSocket>
#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "forms/core/Exception.h"

namespace devices {

class TcpConnection;

class ESocketError : public forms::Exception {
 public:
  ESocketError(const std::string& message, int code) : forms::Exception(message), code_(code) {}
  int Code() const { return code_; }
  std::string ClassName() const override { return "ESocketError"; }

 private:
  int code_;
};

// The Windows socket error code of a Qt socket error.
int SocketErrorCode(QAbstractSocket::SocketError error);

class TClientSocket : public QObject {
  Q_OBJECT

 public:
  explicit TClientSocket(const std::string& name = "ClientSocket", QObject* parent = nullptr);
  ~TClientSocket() override;

  std::string Name() const { return objectName().toStdString(); }

  std::string Host;
  std::string Address;
  int Port = 0;
  int ConnectTimeoutMs = 0;  // 0: the system's own connect timeout

  std::function<void(TClientSocket&)> OnConnect;
  std::function<void(TClientSocket&)> OnDisconnect;
  std::function<void(TClientSocket&)> OnRead;
  std::function<void(TClientSocket&)> OnWrite;
  std::function<void(TClientSocket&, int& errorCode)> OnError;

  void Open();
  void Close();
  bool Active() const { return active_; }
  void SetActive(bool active) { active ? Open() : Close(); }
  bool Connected() const;

  // What has arrived (Windows-1252 turned to UTF-8) and how many bytes wait.
  std::string ReceiveText();
  int ReceiveLength() const;
  // Sends the text as Windows-1252 bytes; the byte count queued.
  int SendText(const std::string& text);

  std::string LocalAddress() const;
  int LocalPort() const;
  std::string RemoteAddress() const;

 private:
  void HandleError(QAbstractSocket::SocketError error);
  std::unique_ptr<TcpConnection> socket_;
  bool active_ = false;
};

}  // namespace devices
