#include <chrono>
#include <future>
#include <thread>

#include "PixFixture.h"

namespace pixtest {
namespace {

using PixSimulator = PixTest;

// A simulator stopped before its accept loop ran (a test that never calls it, a loaded machine)
// must still stop: the fixture's simulators are stopped at exit, and a stuck stop hangs the test.
TEST_F(PixSimulator, StopsRightAfterStartWithAndWithoutClientCertificates) {
  sim::PixPspSimulator::Options sandboxLike;
  sandboxLike.certFile = env->pki.serverCert;
  sandboxLike.keyFile = env->pki.serverKey;
  sim::PixPspSimulator::Options productionLike = sandboxLike;
  productionLike.clientCaFile = env->pki.caCert;
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread([=] {
    for (int i = 0; i < 50; ++i)
      for (const auto& o : {sandboxLike, productionLike}) {
        sim::PixPspSimulator s(o);
        s.Start();
        s.Stop();
      }
    done->set_value();
  }).detach();
  if (finished.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    std::fprintf(stderr, "a simulator did not stop within 60 s\n");
    std::_Exit(1);
  }
}

}  // namespace
}  // namespace pixtest
