// The services behave the same with no network at all: run them in a fresh network namespace
// (only a loopback interface, down). Needs the right to create one; skipped otherwise.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/platform/adverts.hpp"
#include "engine/platform/reachability.hpp"
#include "testing/child_process.hpp"

namespace engine {
namespace {

constexpr int kNoNamespace = 77;

// Runs `check` in a child inside a new network namespace; its result is the exit code.
int inEmptyNetwork(const std::function<int()>& check) {
  int status = testing::runInChild([&] {
    if (::unshare(CLONE_NEWNET) != 0) ::_exit(kNoNamespace);
    ::_exit(check());
  });
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(NoNetwork, InterfacesReportNone) {
  int code = inEmptyNetwork([] { return probeInterfaces() == Reach::None ? 0 : 1; });
  if (code == kNoNamespace) GTEST_SKIP() << "cannot create a network namespace here";
  EXPECT_EQ(code, 0);
}

TEST(NoNetwork, AdvertLifeCycleRunsUnchanged) {
  struct Counter : AdListener {
    void onInitialised() override { ++events; }
    void onLoaded(AdFormat, const AdInfo&) override { ++events; }
    void onDisplayed(AdFormat, const AdInfo&) override { ++events; }
    void onRevenuePaid(AdFormat, const AdInfo&) override { ++events; }
    void onHidden(AdFormat, const AdInfo&) override { ++events; }
    int events = 0;
  };
  int code = inEmptyNetwork([] {
    HeadlessAdPresenter presenter(0.2);
    LocalAdverts ads(&presenter);
    Counter c;
    ads.setListener(&c);
    ads.setSdkKey("key");
    ads.initialise();
    for (int i = 0; i < 40; ++i) ads.update(0.05);
    ads.load(AdFormat::Interstitial, "inter");
    for (int i = 0; i < 10; ++i) ads.update(0.05);
    ads.show(AdFormat::Interstitial, "inter");
    for (int i = 0; i < 10; ++i) ads.update(0.05);
    return c.events == 5 && !ads.isShowing() ? 0 : 1;
  });
  if (code == kNoNamespace) GTEST_SKIP() << "cannot create a network namespace here";
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace engine
