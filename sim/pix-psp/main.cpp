// kb-sim-pix-psp: a PIX payment service provider on loopback over mutual TLS.
//
//   kb-sim-pix-psp --cert FILE --key FILE [--client-ca FILE] [--host H] [--port N]
//                  [--client-id ID] [--expires-in SECONDS] [--copia-e-cola TEXT]
//
// The client secret comes from the environment variable PIX_PSP_CLIENT_SECRET (default
// "segredo-de-teste"), which keeps it off the command line. With --client-ca every connection
// must present a client certificate signed by that CA. Prints the port it listens on as the
// first line of standard output, then one line per request (method, path, query, client
// certificate subject). Runs until SIGINT or SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

#include "common/Arguments.h"
#include "pix-psp/PixPspSimulator.h"

namespace {
volatile sig_atomic_t stop = 0;
void OnSignal(int) {
  stop = 1;
}
}  // namespace

int main(int argc, char** argv) {
  sim::PixPspSimulator::Options options;
  try {
    for (int i = 1; i < argc; ++i) {
      std::string a = argv[i];
      auto next = [&]() -> std::string {
        if (i + 1 >= argc) throw std::runtime_error("missing value after " + a);
        return argv[++i];
      };
      if (a == "--cert")
        options.certFile = next();
      else if (a == "--key")
        options.keyFile = next();
      else if (a == "--client-ca")
        options.clientCaFile = next();
      else if (a == "--host")
        options.host = next();
      else if (a == "--port")
        options.port = sim::Port(a, next());
      else if (a == "--client-id")
        options.clientId = next();
      else if (a == "--expires-in")
        options.expiresIn = static_cast<int>(sim::WholeNumber(a, next(), -1, 31536000));
      else if (a == "--copia-e-cola")
        options.copiaECola = next();
      else
        throw std::runtime_error("unknown option " + a);
    }
    if (options.certFile.empty() || options.keyFile.empty())
      throw std::runtime_error("--cert and --key are required");
    if (const char* secret = std::getenv("PIX_PSP_CLIENT_SECRET"); secret && *secret)
      options.clientSecret = secret;
    sim::PixPspSimulator psp(options);
    int port = psp.Start();
    std::cout << port << std::endl;
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    size_t shown = 0;
    while (!stop) {
      usleep(100 * 1000);
      auto requests = psp.Requests();
      for (; shown < requests.size(); ++shown) {
        const auto& r = requests[shown];
        std::cout << r.method << " " << r.path << (r.query.empty() ? "" : "?" + r.query) << " ["
                  << r.clientSubject << "]" << std::endl;
      }
    }
    psp.Stop();
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "kb-sim-pix-psp: " << e.what() << "\n";
    return 2;
  }
}
