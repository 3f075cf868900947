#pragma once
// Two PSP simulators on loopback for the PIX client tests: "production" (mutual TLS with the
// test CA's client certificate) and "sandbox" (server TLS only), the settings file that points
// the bank 341 PSP at them, and a component with its PSP ready to use.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "bankslip/PixCDPSPItau.h"
#include "pix-psp/PixPspSimulator.h"
#include "pix-psp/TestPki.h"
#include "support/TestPaths.h"

namespace pixtest {

struct Ambiente {
  QTemporaryDir dir;
  sim::PixTestPki pki;
  std::unique_ptr<sim::PixPspSimulator> prod, sandbox;
  std::string ini;

  Ambiente() {
    // Made once for the build's test processes (it takes seconds), each test's files in `dir`.
    pki = sim::SharedPixTestPki(std::string(KB_BINARY_DIR) + "/pix-test-pki");
    sim::PixPspSimulator::Options o;
    o.certFile = pki.serverCert;
    o.keyFile = pki.serverKey;
    sim::PixPspSimulator::Options p = o;
    p.clientCaFile = pki.caCert;
    prod = std::make_unique<sim::PixPspSimulator>(p);
    prod->Start();
    sandbox = std::make_unique<sim::PixPspSimulator>(o);
    sandbox->Start();
    ini = dir.path().toStdString() + "/pix.ini";
    std::ofstream(ini) << "[PSP341]\nHostPixProducao=" << prod->HostPort() << "\nHostSTS=" << prod->HostPort()
                       << "\nHostPortal=" << sandbox->HostPort() << "\nCAFile=" << pki.caCert << "\n";
    setenv("KB_PIX_INI", ini.c_str(), 1);
  }
};

inline std::unique_ptr<Ambiente> env;

// A component with the bank 341 PSP, receiver set, client certificate files set.
struct Cliente {
  TPixCDLoc loc{"PixCDLoc1"};
  TPixCDPSPItau psp{"PSPItau1"};
  explicit Cliente(TPixCDAmbienteLoc ambiente) {
    loc.Recebedor().SetNome("Frigorifico Teste");
    loc.Recebedor().SetCidade("Sao Paulo");
    loc.Recebedor().SetUF("SP");
    loc.Ambiente = ambiente;
    // The limit of a whole operation (a chain of redirects included): one that twelve mutual-TLS
    // requests meet on a loaded machine under the sanitizers. Tests of the limit set their own.
    loc.TimeOut = 120000;
    psp.SetChavePIX("12345678909");
    psp.SetClientID("kolbrite-client");
    psp.SetClientSecret("segredo-de-teste");
    psp.SetArquivoCertificado(env->pki.clientCert);
    psp.SetArquivoChavePrivada(env->pki.clientKey);
    loc.SetPSP(&psp);
  }
};

class PixTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!env) env = std::make_unique<Ambiente>();
  }
  void SetUp() override {
    env->prod->ClearRequests();
    env->sandbox->ClearRequests();
    // A reply scripted by an earlier test whose request never reached the provider (a time-out
    // during the handshake on a slow machine) must not answer this test's request.
    env->prod->ClearScript();
    env->sandbox->ClearScript();
    env->prod->SetExpiresIn(3600);
    env->sandbox->SetExpiresIn(3600);
  }
  sim::PixPspSimulator& prod() { return *env->prod; }
  sim::PixPspSimulator& sandbox() { return *env->sandbox; }
};

}  // namespace pixtest
