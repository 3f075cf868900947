// The host's bind in-process, as kolbrite-host does it: the "*BDE*" rows it leaves in the
// session's own table are taken by the library, a bind that fails leaves none behind, and the
// same host binds again after an unload.
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <string>

#include "db/Session.h"
#include "hostapp/DemoHost.h"

namespace {

int64_t SessionRows(host::Host& h) {
  auto st = h.Session().Prepare("select count(*) from veska.veska_session where name like '*BDE*%'");
  return st->Step() ? st->Column(0).AsInteger() : -1;
}

TEST(HostBind, ABindThatFailsLeavesNoSessionRowsBehind) {
  QTemporaryDir elsewhere;
  DemoHost demo((elsewhere.path() + "/missing.so").toStdString(), false);
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_THROW(demo.host->LoadAndBind(), std::exception) << attempt;
    EXPECT_FALSE(demo.host->Loaded());
    EXPECT_EQ(SessionRows(*demo.host), 0) << attempt;
  }
}

TEST(HostBind, TheLibraryTakesTheRowsAndTheSameHostBindsAgain) {
  DemoHost demo;
  for (int bind = 0; bind < 2; ++bind) {
    if (bind > 0) demo.host->LoadAndBind();
    EXPECT_TRUE(demo.host->Loaded()) << bind;
    EXPECT_EQ(SessionRows(*demo.host), 0) << bind;
    demo.host->Unload();
  }
}

}  // namespace
