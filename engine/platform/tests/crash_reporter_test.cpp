/*
 * Crashes child processes on purpose and reads the reports they leave, because a fatal signal
 * would end the test runner too. Each child enables the reporter and then fails; the parent checks
 * the wait status first and the report file second. The temporary folder is what links the two.
 * The ring of recent lines and the build id are tested directly in the test process.
 */
#include "engine/platform/crash_reporter.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <stdexcept>

#include "engine/core/log.hpp"
#include "engine/platform/files.hpp"
#include "testing/child_process.hpp"
#include "testing/temp_folder.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A real invalid access, hidden from the sanitizers so the hardware fault happens.
__attribute__((no_sanitize("address", "undefined"), noinline)) void writeThroughNull() {
  // The pointer itself is volatile, so the compiler cannot assume it is null and replace the store
  // with a trap, which could raise a different signal.
  volatile int* volatile p = nullptr;
  *p = 42;
}

class CrashReporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The console logger exists once something has been logged.
    log::warn("crash reporter test starting");
  }
  void TearDown() override { crash::disable(); }

  // A report folder that cannot be listed counts as empty, so a test can expect no reports without
  // the folder existing.
  std::vector<fs::path> reports() {
    auto found = files::list(crash::reportFolder(tmp.path()));
    return found.value_or(std::vector<fs::path>{});
  }
  // Returns an empty text when there is no report, so the caller's searches fail instead of
  // indexing an empty list.
  std::string onlyReport() {
    auto r = reports();
    EXPECT_EQ(r.size(), 1u);
    return r.empty() ? std::string() : files::readText(r[0]).value_or("");
  }

  testing::TempFolder tmp;
};

TEST_F(CrashReporterTest, NullDereferenceLeavesAReportWithTheLastLogLine) {
  int status = testing::runInChild([&] {
    // A normal exit makes the parent's WIFSIGNALED check fail, which tells a failed set-up from
    // the intended crash.
    if (!crash::enable(tmp.path(), "1.2.3")) ::_exit(1);
    log::warn("about to fail: marker 7731");
    writeThroughNull();
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);  // raised again with the default action
  const std::string report = onlyReport();
  EXPECT_NE(report.find("cause: signal SIGSEGV (11)"), std::string::npos) << report;
  EXPECT_NE(report.find("address: 0x0"), std::string::npos) << report;
  EXPECT_NE(report.find("version: 1.2.3"), std::string::npos);
  EXPECT_NE(report.find("build id: " + crash::buildId()), std::string::npos);
  EXPECT_NE(report.find("backtrace:\n"), std::string::npos);
  const auto lines = report.find("recent log lines");
  ASSERT_NE(lines, std::string::npos);
  // The search starts at the log section's heading, so the marker has to appear after it.
  EXPECT_NE(report.find("about to fail: marker 7731", lines), std::string::npos) << report;
  EXPECT_EQ(reports()[0].filename().string().rfind("crash-", 0), 0u);
}

TEST_F(CrashReporterTest, EachHandledSignalIsNamed) {
  for (int sig : {SIGABRT, SIGFPE, SIGBUS, SIGILL}) {
    // A folder for each signal keeps the count at exactly one report per child.
    testing::TempFolder own;
    int status = testing::runInChild([&] {
      if (!crash::enable(own.path())) ::_exit(1);
      ::raise(sig);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << sig;
    EXPECT_EQ(WTERMSIG(status), sig);
    auto found = files::list(crash::reportFolder(own.path())).value_or(std::vector<fs::path>{});
    ASSERT_EQ(found.size(), 1u) << sig;
    const std::string report = files::readText(found[0]).value_or("");
    const std::string name = sig == SIGABRT  ? "SIGABRT"
                             : sig == SIGFPE ? "SIGFPE"
                             : sig == SIGBUS ? "SIGBUS"
                                             : "SIGILL";
    EXPECT_NE(report.find("cause: signal " + name), std::string::npos) << report;
  }
}

TEST_F(CrashReporterTest, UncaughtExceptionIsReportedOnce) {
  int status = testing::runInChild([&] {
    if (!crash::enable(tmp.path())) ::_exit(1);
    try {
      throw std::runtime_error("boom at level 3");
    } catch (...) {
      // Called inside the catch block, where the exception is still the current one and its
      // message can be read. The abort that follows raises SIGABRT, itself a handled signal, yet
      // only one report may result.
      std::terminate();  // what an exception escaping main amounts to
    }
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  const std::string report = onlyReport();
  EXPECT_NE(report.find("cause: uncaught exception: boom at level 3"), std::string::npos) << report;
}

// The child sets the default action itself, so it dies by SIGABRT whatever handler disable()
// leaves behind. The last check concerns the parent, where the reporter was not enabled.
TEST_F(CrashReporterTest, DisabledReporterWritesNothing) {
  int status = testing::runInChild([&] {
    if (!crash::enable(tmp.path())) ::_exit(1);
    crash::disable();
    ::signal(SIGABRT, SIG_DFL);
    ::raise(SIGABRT);
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(reports().empty());
  EXPECT_FALSE(crash::enabled());
}

TEST(CrashRing, KeepsTheLastLinesCut) {
  // The ring is shared by the whole process, so lines from earlier tests are dropped first.
  crash::clearRecentLines();
  for (int i = 0; i < crash::kRecentLines + 7; ++i) crash::noteLine("line " + std::to_string(i));
  auto lines = crash::recentLines();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(crash::kRecentLines));
  // Seven more lines than fit were added, so numbers 0 to 6 have been pushed out.
  EXPECT_EQ(lines.front(), "line 7");
  EXPECT_EQ(lines.back(), "line " + std::to_string(crash::kRecentLines + 6));
  crash::noteLine(std::string(1000, 'L') + "\nsecond");
  EXPECT_LT(crash::recentLines().back().size(), 1000u);
  crash::clearRecentLines();
  crash::noteLine("a\nb");
  // A line break becomes a space, so one entry stays one line.
  EXPECT_EQ(crash::recentLines(), std::vector<std::string>{"a b"});
}

TEST(CrashBuildId, IsHexOrUnknown) {
  const std::string id = crash::buildId();
  ASSERT_FALSE(id.empty());
  if (id != "unknown") {
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    // 16 hex digits stand for 8 bytes.
    EXPECT_GE(id.size(), 16u);
  }
}

}  // namespace
}  // namespace engine
