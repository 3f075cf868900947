#include "devices/ClientSocket.h"

#include <dlfcn.h>

#include <QTimer>
#include <mutex>

#include "devices/ComPort.h"
#include "devices/TcpConnection.h"
#include "forms/core/Encoding.h"
#include "forms/core/Folders.h"

namespace devices {

TcpConnection* NewTcpConnection() {
  static TcpConnection* (*make)() = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    if (void* h = forms::OpenModuleBeside(reinterpret_cast<const void*>(&NewTcpConnection), "libkb_tcp.so"))
      make = reinterpret_cast<TcpConnection* (*)()>(dlsym(h, "kb_tcp_connection_new"));
  });
  if (!make) throw ESocketError("The TCP module libkb_tcp.so is missing", 10004);
  return make();
}

int SocketErrorCode(QAbstractSocket::SocketError error) {
  switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
      return 10061;
    case QAbstractSocket::RemoteHostClosedError:
      return 10054;
    case QAbstractSocket::HostNotFoundError:
      return 11001;
    case QAbstractSocket::SocketAccessError:
      return 10013;
    case QAbstractSocket::SocketResourceError:
      return 10055;
    case QAbstractSocket::SocketTimeoutError:
      return 10060;
    case QAbstractSocket::DatagramTooLargeError:
      return 10040;
    case QAbstractSocket::NetworkError:
      return 10050;
    case QAbstractSocket::AddressInUseError:
      return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError:
      return 10049;
    case QAbstractSocket::UnsupportedSocketOperationError:
      return 10045;
    case QAbstractSocket::UnfinishedSocketOperationError:
      return 10036;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError:
      return 10061;
    case QAbstractSocket::OperationError:
      return 10022;
    case QAbstractSocket::TemporaryError:
      return 10035;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
      return 10053;
    case QAbstractSocket::UnknownSocketError:
      return 10004;
  }
  return 10004;
}

TClientSocket::TClientSocket(const std::string& name, QObject* parent) : QObject(parent) {
  setObjectName(QString::fromStdString(name));
}

TClientSocket::~TClientSocket() {
  if (socket_) {
    socket_->Forget();
    socket_->Abort();
  }
}

bool TClientSocket::Connected() const {
  return socket_ && socket_->State() == QAbstractSocket::ConnectedState;
}

void TClientSocket::Open() {
  if (active_) return;
  const std::string host = Host.empty() ? Address : Host;
  if (host.empty()) throw ESocketError("Host name required", 10039);
  if (Port <= 0 || Port > 65535) throw ESocketError("Invalid port", 10043);
  socket_.reset(NewTcpConnection());
  TcpConnection* s = socket_.get();
  s->onConnected = [this] {
    RunHandler([this] {
      if (OnConnect) OnConnect(*this);
    });
    // A fresh connection is writable at once.
    if (Connected())
      RunHandler([this] {
        if (OnWrite) OnWrite(*this);
      });
  };
  s->onReadyRead = [this] {
    RunHandler([this] {
      if (OnRead) OnRead(*this);
    });
  };
  s->onDisconnected = [this] {
    active_ = false;
    RunHandler([this] {
      if (OnDisconnect) OnDisconnect(*this);
    });
  };
  s->onError = [this](QAbstractSocket::SocketError e) { HandleError(e); };
  active_ = true;
  s->ConnectToHost(host, Port);
  if (ConnectTimeoutMs > 0) {
    QTimer::singleShot(ConnectTimeoutMs, s->Object(), [this, s] {
      if (socket_.get() == s && s->State() != QAbstractSocket::ConnectedState &&
          s->State() != QAbstractSocket::UnconnectedState)
        HandleError(QAbstractSocket::SocketTimeoutError);
    });
  }
}

void TClientSocket::HandleError(QAbstractSocket::SocketError error) {
  if (!socket_) return;
  if (error == QAbstractSocket::RemoteHostClosedError) return;  // a disconnect follows
  int code = SocketErrorCode(error);
  const std::string text = socket_->ErrorString();
  // Closing from inside a Qt socket signal must not destroy the socket under its own feet.
  TcpConnection* s = socket_.release();
  s->Forget();
  s->Abort();
  s->Object()->deleteLater();
  const bool wasActive = active_;
  active_ = false;
  RunHandler([&] {
    if (OnError) OnError(*this, code);
    if (code != 0)
      throw ESocketError("Windows socket error: " + text + " (" + std::to_string(code) + ")", code);
  });
  if (wasActive)
    RunHandler([this] {
      if (OnDisconnect) OnDisconnect(*this);
    });
}

void TClientSocket::Close() {
  if (!socket_) {
    active_ = false;
    return;
  }
  TcpConnection* s = socket_.release();
  s->Forget();
  const bool wasConnected = s->State() == QAbstractSocket::ConnectedState;
  s->Abort();
  s->Object()->deleteLater();
  active_ = false;
  if (wasConnected)
    RunHandler([this] {
      if (OnDisconnect) OnDisconnect(*this);
    });
}

std::string TClientSocket::ReceiveText() {
  if (!socket_) return std::string();
  return forms::FromWin1252(socket_->ReadAll());
}

int TClientSocket::ReceiveLength() const {
  return socket_ ? static_cast<int>(socket_->BytesAvailable()) : 0;
}

int TClientSocket::SendText(const std::string& text) {
  if (!Connected()) throw ESocketError("Socket is not connected", 10057);
  const std::string bytes = forms::ToWin1252(text);
  const int64_t n = socket_->Write(bytes);
  if (n < 0) throw ESocketError(socket_->ErrorString(), 10057);
  socket_->Flush();
  return static_cast<int>(n);
}

std::string TClientSocket::LocalAddress() const {
  return socket_ ? socket_->LocalAddress() : std::string();
}

int TClientSocket::LocalPort() const {
  return socket_ ? socket_->LocalPort() : 0;
}

std::string TClientSocket::RemoteAddress() const {
  return socket_ ? socket_->PeerAddress() : std::string();
}

}  // namespace devices
