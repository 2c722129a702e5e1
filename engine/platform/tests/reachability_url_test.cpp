/*
 * Tests how the program decides whether a network is there, and which web addresses it agrees to
 * open. Reachability caches the answer of a probe function handed to it and asks again as update
 * adds up time, so most of its tests count probe calls and need no real network. The URL openers
 * apply an address check first; a refused address is logged as a warning and goes no further.
 */
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/platform/open_url.hpp"
#include "engine/platform/reachability.hpp"

namespace engine {
namespace {

TEST(Reachability, FollowsTheProbeCachedForOneSecond) {
  int probes = 0;
  Reach answer = Reach::LocalNetwork;
  // The probe captures by reference, so the test can change the answer and count the calls
  // afterwards.
  Reachability r([&] {
    ++probes;
    return answer;
  });
  EXPECT_EQ(r.state(), Reach::LocalNetwork);
  answer = Reach::None;
  // Three steps reach 0.75 seconds, still within the cache time; the fourth, after the loop,
  // brings it to 1.0 and the probe runs again.
  for (int i = 0; i < 3; ++i) {
    r.update(0.25);
    EXPECT_EQ(r.state(), Reach::LocalNetwork);  // still the cached answer
  }
  EXPECT_EQ(probes, 1);
  r.update(0.25);
  EXPECT_EQ(r.state(), Reach::None);
  EXPECT_FALSE(r.online());
  EXPECT_EQ(probes, 2);
}

TEST(Reachability, OfflineAndOverrideWin) {
  int probes = 0;
  Reachability r([&] {
    ++probes;
    return Reach::LocalNetwork;
  });
  r.setOffline(true);
  EXPECT_EQ(r.state(), Reach::None);
  r.setOffline(false);
  r.setOverride(Reach::Carrier);
  EXPECT_EQ(r.state(), Reach::Carrier);
  r.setOffline(true);
  EXPECT_EQ(r.state(), Reach::None);  // --offline beats everything
  // Offline mode and the override are settled before the probe is consulted, so it has not run
  // yet.
  EXPECT_EQ(probes, 0);
  r.setOffline(false);
  r.setOverride(std::nullopt);
  EXPECT_TRUE(r.online());
  EXPECT_EQ(probes, 1);
}

TEST(Reachability, NamesAndRealProbeAnswer) {
  EXPECT_EQ(reachName(Reach::None), "none");
  EXPECT_EQ(reachName(Reach::LocalNetwork), "local network");
  EXPECT_EQ(reachName(Reach::Carrier), "carrier");
  // Interfaces alone never give "carrier".
  EXPECT_NE(probeInterfaces(), Reach::Carrier);
}

TEST(OpenUrl, OnlyWebAddressesPass) {
  struct Case {
    const char* url;
    bool ok;
  };
  const Case cases[] = {
      {"https://example.com/store?id=1#top", true},
      {"http://example.com", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"https://user@host:8080/p", true},
      {"http://[::1]:80/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:a@b.c", false},
      {"https://", false},
      {"http:///path", false},
      {"http://:80/", false},
      {"https://exa mple.com", false},
      {"https://example.com/\n", false},
      {"https://example.com/\"; rm -rf ~", false},
      {"https:\\\\example.com", false},
      {"", false},
      {" https://example.com", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isOpenableUrl(c.url), c.ok) << c.url;
  // The characters are all acceptable here, so its length of 14 + 3000 is what gets this address
  // refused.
  EXPECT_FALSE(isOpenableUrl("https://e.com/" + std::string(3000, 'a')));
}

TEST(OpenUrl, RefusedAddressesWarnAndNeverReachTheHandler) {
  RecordingUrlOpener opener;
  log::Capture cap;
  EXPECT_FALSE(opener.open("file:///etc/passwd"));
  EXPECT_TRUE(opener.open("https://example.com/app"));
  EXPECT_EQ(opener.opened(), std::vector<std::string>{"https://example.com/app"});
  // A single line means that the accepted address logged nothing.
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_EQ(cap.lines()[0].level, log::Level::Warn);
  EXPECT_NE(cap.lines()[0].text.find("file:///etc/passwd"), std::string::npos);
}

TEST(OpenUrl, HeadlessOnlyLogs) {
  LoggingUrlOpener opener;
  log::Capture cap;
  // The headless opener reports success although nothing opens, so callers carry on as they would
  // after a real open.
  EXPECT_TRUE(opener.open("https://example.com/app"));
  EXPECT_TRUE(cap.contains("open URL (headless, not opened): https://example.com/app"));
}

}  // namespace
}  // namespace engine
