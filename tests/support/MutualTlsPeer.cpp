#include "support/MutualTlsPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace testsupport {

namespace {

std::mutex connectionMutex;  // Stop against the end of a connection

SSL_CTX* Ctx(void* p) {
  return static_cast<SSL_CTX*>(p);
}

// Resets the connection under OpenSSL's feet: the descriptor then names /dev/null, so the alert
// OpenSSL writes next goes nowhere and no signal comes of it.
void ResetUnderneath(int fd) {
  linger l{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return;
  dup2(null, fd);
  close(null);
}

struct Connection {
  MutualTlsPeer::Ending ending;
  const std::function<void()>* beforeEnding;
  std::atomic<int>* refused;
  int fd;
  bool judged = false;
};

int connectionIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

int OnVerify(int ok, X509_STORE_CTX* store) {
  if (ok) return 1;
  auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* c = static_cast<Connection*>(SSL_get_ex_data(ssl, connectionIndex()));
  if (!c || c->judged) return 0;
  // Counted before the client can learn of it.
  c->judged = true;
  ++*c->refused;
  if (c->ending == MutualTlsPeer::Ending::RefuseWithoutAlert) {
    if (*c->beforeEnding) (*c->beforeEnding)();
    ResetUnderneath(c->fd);
  }
  return 0;
}

// Reads a request whole: its headers and the body their Content-Length announces.
void ReadRequest(SSL* ssl) {
  std::string in;
  char buf[4096];
  for (;;) {
    const size_t end = in.find("\r\n\r\n");
    if (end != std::string::npos) {
      size_t length = 0;
      for (size_t p = in.find("\r\n"); p < end; p = in.find("\r\n", p + 2)) {
        static const std::string name = "content-length:";
        std::string line = in.substr(p + 2, name.size());
        for (char& ch : line) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (line == name) length = std::strtoul(in.c_str() + p + 2 + name.size(), nullptr, 10);
      }
      if (in.size() >= end + 4 + length) return;
    }
    const int n = SSL_read(ssl, buf, sizeof buf);
    if (n <= 0) return;
    in.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace

MutualTlsPeer::MutualTlsPeer(Options options) : options_(std::move(options)) {}

MutualTlsPeer::~MutualTlsPeer() {
  Stop();
}

int MutualTlsPeer::Start() {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  ctx_ = ctx;
  const int version = options_.tls12 ? TLS1_2_VERSION : TLS1_3_VERSION;
  if (!ctx || SSL_CTX_set_min_proto_version(ctx, version) != 1 ||
      SSL_CTX_set_max_proto_version(ctx, version) != 1 ||
      SSL_CTX_use_certificate_chain_file(ctx, options_.certFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, options_.keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_load_verify_locations(ctx, options_.clientCaFile.c_str(), nullptr) != 1)
    throw std::runtime_error("mutual TLS peer: certificate, key or CA not usable");
  SSL_CTX_set_client_CA_list(ctx, SSL_load_client_CA_file(options_.clientCaFile.c_str()));
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, OnVerify);
  if (!options_.sessionTickets) {
    SSL_CTX_set_num_tickets(ctx, 0);
    SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET);
  }

  listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t l = sizeof a;
  if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      listen(listen_, 8) != 0 || getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &l) != 0 ||
      pipe2(stopPipe_, O_CLOEXEC) != 0)
    throw std::runtime_error("mutual TLS peer: cannot listen on 127.0.0.1");
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { Serve(); });
  return port_;
}

void MutualTlsPeer::Stop() {
  if (thread_.joinable()) {
    (void)!write(stopPipe_[1], "x", 1);
    {
      std::lock_guard<std::mutex> lock(connectionMutex);
      if (current_ >= 0) shutdown(current_, SHUT_RDWR);
    }
    thread_.join();
  }
  for (int* fd : {&listen_, &stopPipe_[0], &stopPipe_[1]}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  SSL_CTX_free(Ctx(ctx_));
  ctx_ = nullptr;
}

void MutualTlsPeer::Serve() {
  for (;;) {
    pollfd p[2] = {{listen_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (poll(p, 2, -1) < 0 || (p[1].revents & POLLIN)) return;
    const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    current_ = fd;
    Handle(fd);
    std::lock_guard<std::mutex> lock(connectionMutex);
    current_ = -1;
    close(fd);
  }
}

void MutualTlsPeer::Handle(int fd) {
  Connection c{options_.ending, &options_.beforeEnding, &refused_, fd};
  SSL* ssl = SSL_new(Ctx(ctx_));
  SSL_set_ex_data(ssl, connectionIndex(), &c);
  SSL_set_fd(ssl, fd);
  if (SSL_accept(ssl) == 1) {
    ReadRequest(ssl);
    ++requests_;
    SSL_free(ssl);
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    return;
  }
  ERR_clear_error();
  SSL_free(ssl);
  switch (options_.ending) {
    case Ending::RefuseThenReadOn: {
      char buf[4096];
      while (read(fd, buf, sizeof buf) > 0) {
      }
      break;
    }
    case Ending::RefuseThenClose:
      if (options_.beforeEnding) options_.beforeEnding();
      shutdown(fd, SHUT_RDWR);
      break;
    case Ending::RefuseWithoutAlert:
    case Ending::AcceptThenReset:
      break;
  }
}

}  // namespace testsupport
