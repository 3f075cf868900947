#include "pix-psp/TestPki.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace sim {

namespace {
void Run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
    throw std::runtime_error("openssl failed: " + command);
}

void Write(const std::string& file, const std::string& text) {
  std::ofstream out(file);
  out << text;
}

// A key and a certificate signed by the CA (ca, caKey) with the given extensions.
void Issue(const std::string& d, const std::string& name, const std::string& cn, const std::string& ca,
           const std::string& caKey, const std::string& ext) {
  Write(d + "/" + name + ".ext", ext);
  Run("openssl req -newkey rsa:2048 -nodes -keyout '" + d + "/" + name + ".key' -out '" + d + "/" + name +
      ".csr' -subj '/CN=" + cn + "'");
  Run("openssl x509 -req -in '" + d + "/" + name + ".csr' -CA '" + ca + "' -CAkey '" + caKey +
      "' -CAcreateserial -days 2 -out '" + d + "/" + name + ".pem' -extfile '" + d + "/" + name + ".ext'");
}

void MakeCa(const std::string& d, const std::string& name, const std::string& cn) {
  Run("openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + d + "/" + name + ".key' -out '" + d + "/" +
      name + ".pem' -days 2 -subj '/CN=" + cn +
      "' -addext 'basicConstraints=critical,CA:TRUE' -addext "
      "'keyUsage=critical,keyCertSign,cRLSign'");
}
}  // namespace

std::string ReadTextFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

namespace {

// The files' names in d.
PixTestPki PkiIn(const std::string& d) {
  PixTestPki p;
  p.dir = d;
  p.pfxPassword = "senha-pfx";
  p.caCert = d + "/ca.pem";
  p.serverCert = d + "/server.pem";
  p.serverKey = d + "/server.key";
  p.clientCert = d + "/client.pem";
  p.clientKey = d + "/client.key";
  p.clientPfx = d + "/client.pfx";
  p.clientPfxLegacy = d + "/client-legacy.pfx";
  p.otherCaCert = d + "/other-ca.pem";
  p.otherServerCert = d + "/other-server.pem";
  p.otherServerKey = d + "/other-server.key";
  p.otherClientCert = d + "/other-client.pem";
  p.otherClientKey = d + "/other-client.key";
  return p;
}

}  // namespace

PixTestPki MakePixTestPki(const std::string& d) {
  const std::string server = "subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n";
  const std::string client = "extendedKeyUsage=clientAuth\n";
  MakeCa(d, "ca", "Kolbrite Test CA");
  Issue(d, "server", "127.0.0.1", d + "/ca.pem", d + "/ca.key", server);
  Issue(d, "client", "kolbrite-client", d + "/ca.pem", d + "/ca.key", client);
  MakeCa(d, "other-ca", "Other Test CA");
  Issue(d, "other-server", "127.0.0.1", d + "/other-ca.pem", d + "/other-ca.key", server);
  Issue(d, "other-client", "other-client", d + "/other-ca.pem", d + "/other-ca.key", client);
  const PixTestPki p = PkiIn(d);
  Run("openssl pkcs12 -export -in '" + d + "/client.pem' -inkey '" + d + "/client.key' -out '" + d +
      "/client.pfx' -passout pass:" + p.pfxPassword);
  Run("openssl pkcs12 -export -legacy -in '" + d + "/client.pem' -inkey '" + d + "/client.key' -out '" + d +
      "/client-legacy.pfx' -passout pass:" + p.pfxPassword);
  return p;
}

PixTestPki SharedPixTestPki(const std::string& d) {
  namespace fs = std::filesystem;
  const int lock = ::open((d + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) throw std::runtime_error("cannot lock " + d + ".lock");
  struct Unlock {
    int fd;
    ~Unlock() { ::close(fd); }
  } unlock{lock};
  // "made" is written last: a folder without it (a process killed while making it) is made again.
  const fs::path made = fs::path(d) / "made";
  std::error_code ec;
  const auto when = fs::last_write_time(made, ec);
  if (!ec && fs::file_time_type::clock::now() - when < std::chrono::hours(24)) return PkiIn(d);
  fs::remove_all(d, ec);
  fs::create_directories(d);
  fs::permissions(d, fs::perms::owner_all, ec);
  MakePixTestPki(d);
  Write(made.string(), "");
  return PkiIn(d);
}

}  // namespace sim
