#pragma once
// A mutual-TLS service on 127.0.0.1 speaking TLS 1.3 (or 1.2): it asks every client for a
// certificate that its CA signed and ends each connection as told, the ways real servers end one
// after judging the client's certificate. With TLS 1.3 that judgement comes after the client's
// side of the handshake is done, when the client may already be sending its request; with TLS
// 1.2 it comes inside the handshake.
#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace testsupport {

class MutualTlsPeer {
 public:
  enum class Ending {
    // A certificate the CA did not sign gets the TLS alert; the peer then reads whatever the
    // client sends until the client closes: no reset.
    RefuseThenReadOn,
    // The alert, then the connection closed with the client's last handshake bytes unread, as a
    // server whose handshake failed closes it: the kernel resets the connection.
    RefuseThenClose,
    // The connection reset the moment the certificate is judged: no alert reaches the client
    // (a server that drops it silently, or an alert lost on the way).
    RefuseWithoutAlert,
    // A signed certificate is taken, and so is the request; then the connection is reset
    // without a byte of reply.
    AcceptThenReset,
  };
  struct Options {
    std::string certFile, keyFile;  // the server's, PEM
    std::string clientCaFile;       // the CA whose client certificates it takes, PEM
    Ending ending = Ending::RefuseThenClose;
    bool sessionTickets = true;  // tickets sent once a client's handshake is taken
    // Run after the verdict on a refused certificate, before the connection ends (to let the
    // client's request go out first).
    std::function<void()> beforeEnding;
    bool tls12 = false;  // TLS 1.2 only
  };

  explicit MutualTlsPeer(Options options);
  ~MutualTlsPeer();
  MutualTlsPeer(const MutualTlsPeer&) = delete;
  MutualTlsPeer& operator=(const MutualTlsPeer&) = delete;

  int Start();  // the port; throws std::runtime_error
  void Stop();
  int Port() const { return port_; }
  std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string BaseUrl() const { return "https://" + HostPort(); }
  int Refused() const { return refused_; }         // certificates refused
  int RequestsTaken() const { return requests_; }  // requests read (AcceptThenReset)

 private:
  void Serve();
  void Handle(int fd);

  Options options_;
  void* ctx_ = nullptr;  // SSL_CTX
  int listen_ = -1;
  int stopPipe_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<int> current_{-1};
  std::atomic<int> refused_{0};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

}  // namespace testsupport
