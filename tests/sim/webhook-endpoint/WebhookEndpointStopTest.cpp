#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "common/HttpServerThread.h"
#include "webhook-endpoint/WebhookEndpoint.h"

namespace {

// Runs work on a thread of its own and ends the process when it has not finished within the
// limit: a stuck join cannot be undone, and the test must not wait for the run's time-out.
void FinishesWithin(std::chrono::seconds limit, const std::function<void()>& work) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread([work, done] {
    try {
      work();
      done->set_value();
    } catch (...) {
      done->set_exception(std::current_exception());
    }
  }).detach();
  if (finished.wait_for(limit) != std::future_status::ready) {
    std::fprintf(stderr, "the servers did not stop within %lld s\n", static_cast<long long>(limit.count()));
    std::_Exit(1);
  }
  finished.get();
}

// The accept loop's thread may not have run at all when Stop comes: stop() alone would miss it.
TEST(HttpServerThread, StopsAServerStoppedRightAfterItStarted) {
  FinishesWithin(std::chrono::seconds(60), [] {
    for (int i = 0; i < 100; ++i) {
      httplib::Server server;
      ASSERT_GT(server.bind_to_any_port("127.0.0.1"), 0);
      sim::HttpServerThread thread;
      thread.Start(server);
      thread.Stop();
      EXPECT_FALSE(server.is_running());
    }
  });
}

TEST(WebhookEndpoint, StopsRightAfterStartAndStartsAgain) {
  FinishesWithin(std::chrono::seconds(60), [] {
    sim::WebhookEndpoint restarted;
    for (int i = 0; i < 100; ++i) {
      sim::WebhookEndpoint endpoint;
      endpoint.Start();
      endpoint.Stop();
      restarted.Start();
      restarted.Stop();
    }
    // Still answers after all those stops.
    int port = restarted.Start();
    httplib::Client client("127.0.0.1", port);
    auto res = client.Post("/x", "{}", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    restarted.Stop();
  });
}

}  // namespace
