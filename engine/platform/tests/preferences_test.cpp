/*
 * Tests a typed key-value store kept in a JSON file: what survives a restart, when a save is due,
 * and what happens to files that cannot be read or written. Changes stay in memory and mark the
 * store dirty until flush writes them through a temporary file and a rename. Loading replaces what
 * is in memory; a broken file is moved aside and the store starts empty. A restart is played by
 * opening a second store on the same path.
 */
#include "engine/platform/preferences.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <fstream>

#include "engine/core/log.hpp"
#include "engine/platform/files.hpp"
#include "testing/child_process.hpp"
#include "testing/temp_folder.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

class PreferencesTest : public ::testing::Test {
 protected:
  void TearDown() override { files::testing::setBeforeRenameHook({}); }

  fs::path file() const { return tmp / "prefs.json"; }
  // Plays a restart by loading a new store from disk. A fatal assertion cannot be used in a
  // function that returns a value, so a failed load is recorded and the test carries on.
  Preferences reopened() const {
    Preferences p(file());
    EXPECT_TRUE(p.load());
    return p;
  }
  int warnings(const log::Capture& cap) const {
    int n = 0;
    // The comparison adds 1 for a warning and 0 for any other level.
    for (const auto& l : cap.lines()) n += l.level == log::Level::Warn;
    return n;
  }

  testing::TempFolder tmp;
};

TEST_F(PreferencesTest, FirstRunHasNoKeysAndWritesNothing) {
  Preferences p(file());
  // A missing file is a normal first run and loads successfully, unlike an empty file, which
  // counts as broken.
  EXPECT_TRUE(p.load());
  EXPECT_EQ(p.size(), 0u);
  EXPECT_FALSE(p.dirty());
  EXPECT_TRUE(p.flush());
  EXPECT_FALSE(files::exists(file()));
}

TEST_F(PreferencesTest, FloatKeepsSevenDigitsBeforeAndAfterRestart) {
  {
    Preferences p(file());
    p.load();
    p.setFloat("totalTimePlay", 123456.789f);
    // Rounding to seven digits happens when the value is set: 123456.789 already reads as 123456.8
    // before saving, so a restart does not change it.
    EXPECT_EQ(p.getFloat("totalTimePlay"), 123456.8f);
    ASSERT_TRUE(p.flush());
  }
  EXPECT_EQ(reopened().getFloat("totalTimePlay"), 123456.8f);
}

TEST_F(PreferencesTest, FloatTextTable) {
  struct Case {
    float in;
    const char* text;
    float out;
  };
  // A float cannot hold 16777217 and keeps 16777216; seven digits turn that into 1.677722e+07,
  // which reads back as 16777220. Very small and very large values use the exponent form, and
  // infinity has a text of its own.
  const Case cases[] = {
      {0.1f, "0.1", 0.1f},
      {7.0f, "7", 7.0f},
      {-2.5f, "-2.5", -2.5f},
      {1e-5f, "1e-05", 1e-5f},
      {16777217.0f, "1.677722e+07", 16777220.0f},
      {3.14159265f, "3.141593", 3.141593f},
      {INFINITY, "inf", INFINITY},
  };
  Preferences p(file());
  for (const Case& c : cases) {
    EXPECT_EQ(Preferences::floatText(c.in), c.text);
    // The expected text doubles as the key, which gives each case its own entry.
    p.setFloat(c.text, c.in);
    EXPECT_EQ(p.getFloat(c.text), c.out) << c.text;
  }
  ASSERT_TRUE(p.flush());
  Preferences q = reopened();
  for (const Case& c : cases) EXPECT_EQ(q.getFloat(c.text), c.out) << c.text;
  p.setFloat("nan", NAN);
  // NaN compares unequal even to itself, so an equality check could not pass.
  EXPECT_TRUE(std::isnan(p.getFloat("nan")));
}

TEST_F(PreferencesTest, ValuesSurviveRestartWithTheirTypes) {
  {
    Preferences p(file());
    p.load();
    p.setInt("sessionPlay", 3);
    p.setInt("min", INT_MIN);
    p.setInt("max", INT_MAX);
    p.setString("showtutResizeObject", "True");
    // Letters outside ASCII, quotes and a line break must all come through the JSON escaping
    // unchanged.
    p.setString("ключ", "значение \"quoted\"\n");
    p.setString("Key", "upper");
    p.setString("key", "lower");
    ASSERT_TRUE(p.flush());
  }
  Preferences q = reopened();
  EXPECT_EQ(q.getInt("sessionPlay"), 3);
  EXPECT_EQ(q.getInt("min"), INT_MIN);
  EXPECT_EQ(q.getInt("max"), INT_MAX);
  EXPECT_EQ(q.getString("showtutResizeObject"), "True");
  EXPECT_EQ(q.getString("ключ"), "значение \"quoted\"\n");
  EXPECT_EQ(q.getString("Key"), "upper");
  EXPECT_EQ(q.getString("key"), "lower");
  // Keys are case-sensitive: "Key" and "key" are separate entries and "KEY" matches neither.
  EXPECT_FALSE(q.has("KEY"));
}

TEST_F(PreferencesTest, ReadingAsAnotherTypeGivesTheDefault) {
  Preferences p(file());
  p.setInt("i", 5);
  p.setFloat("f", 1.5f);
  p.setString("s", "7");
  // Nothing is converted on reading: the int 5 does not widen to a float, and the string "7" is
  // not parsed as a number.
  EXPECT_EQ(p.getFloat("i", -1.0f), -1.0f);
  EXPECT_EQ(p.getString("i", "d"), "d");
  EXPECT_EQ(p.getInt("f", -1), -1);
  EXPECT_EQ(p.getString("f", "d"), "d");
  EXPECT_EQ(p.getInt("s", -1), -1);
  EXPECT_EQ(p.getFloat("s", -1.0f), -1.0f);
  EXPECT_EQ(p.getInt("missing", 42), 42);
  // Setting another type replaces the value and its type.
  p.setString("i", "now text");
  EXPECT_EQ(p.getInt("i", -1), -1);
  EXPECT_EQ(p.getString("i"), "now text");
}

TEST_F(PreferencesTest, HasRemoveClearAndDirtyFlag) {
  Preferences p(file());
  p.load();
  EXPECT_FALSE(p.has("firstplay"));
  p.setString("firstplay", "False");
  EXPECT_TRUE(p.has("firstplay"));
  EXPECT_TRUE(p.dirty());
  ASSERT_TRUE(p.flush());
  EXPECT_FALSE(p.dirty());

  p.setString("firstplay", "False");  // same value: nothing to write
  EXPECT_FALSE(p.dirty());
  // Removing an absent key changes nothing, so no save becomes due.
  p.remove("absent");
  EXPECT_FALSE(p.dirty());
  p.remove("firstplay");
  EXPECT_TRUE(p.dirty());
  EXPECT_FALSE(p.has("firstplay"));
  ASSERT_TRUE(p.flush());
  EXPECT_FALSE(reopened().has("firstplay"));

  p.setInt("a", 1);
  p.setInt("b", 2);
  p.flush();
  p.clear();
  EXPECT_TRUE(p.dirty());
  EXPECT_EQ(p.size(), 0u);
  // An emptied store is still written out; otherwise the old keys would return at the next load.
  p.flush();
  EXPECT_EQ(reopened().size(), 0u);
}

TEST_F(PreferencesTest, BrokenFileIsKeptAsideOnceWithOneWarning) {
  // The top level must be an object with version 1. An int must be whole and fit 32 bits, so
  // 3000000000 fails against a maximum of 2147483647. Floats are stored as text with a decimal
  // point, so both "1,5" and a bare 1.5 fail. Each value carries exactly one known type, and the
  // last entry is not valid UTF-8.
  const std::string broken[] = {
      "{not json",
      "",
      "[1, 2]",
      R"({"version": 2, "values": {}})",
      R"({"version": 1, "values": {"a": {"int": 1.5}}})",
      R"({"version": 1, "values": {"a": {"int": 3000000000}}})",
      R"({"version": 1, "values": {"a": {"float": "1,5"}}})",
      R"({"version": 1, "values": {"a": {"float": 1.5}}})",
      R"({"version": 1, "values": {"a": {"bool": true}}})",
      R"({"version": 1, "values": {"a": {"int": 1, "string": "x"}}})",
      "\xff\xfe{}",
  };
  for (const std::string& text : broken) {
    ASSERT_TRUE(files::writeText(file(), text));
    log::Capture cap;
    Preferences p(file());
    EXPECT_FALSE(p.load()) << text;
    EXPECT_EQ(p.size(), 0u);
    EXPECT_EQ(warnings(cap), 1) << text;
    ASSERT_FALSE(cap.lines().empty());
    EXPECT_NE(cap.lines().back().text.find(file().string()), std::string::npos);
    EXPECT_FALSE(files::exists(file()));
    // The broken text is kept byte for byte under the new name.
    EXPECT_EQ(files::readText(tmp / "prefs.json.bad").value(), text);
    // The empty store saves normally afterwards.
    p.setInt("sessionPlay", 1);
    ASSERT_TRUE(p.flush());
    EXPECT_EQ(reopened().getInt("sessionPlay"), 1);
    // Both files are removed so that the next case can use the plain ".bad" name again and not a
    // numbered one.
    files::remove(file());
    files::remove(tmp / "prefs.json.bad");
  }
}

TEST_F(PreferencesTest, EachBrokenFileIsKeptBesideTheEarlierOnes) {
  const std::string broken[] = {"{first broken", "[\"second\"]", "third"};
  // The first kept file has no number and later ones count from 1, so no earlier copy is
  // overwritten.
  const std::string aside[] = {"prefs.json.bad", "prefs.json.bad.1", "prefs.json.bad.2"};
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(files::writeText(file(), broken[run]));
    log::Capture cap;
    Preferences p(file());
    EXPECT_FALSE(p.load());
    ASSERT_EQ(warnings(cap), 1);
    EXPECT_NE(cap.lines().back().text.find("kept aside as " + (tmp / aside[run]).string()), std::string::npos)
        << cap.lines().back().text;
    p.setInt("sessionPlay", run);
    ASSERT_TRUE(p.flush());
  }
  for (int run = 0; run < 3; ++run) EXPECT_EQ(files::readText(tmp / aside[run]).value(), broken[run]) << aside[run];
  // Each run saved its own number over the last, so the final run leaves 2.
  EXPECT_EQ(reopened().getInt("sessionPlay", -1), 2);
}

TEST_F(PreferencesTest, BrokenFileThatCannotBeMovedIsNeverSavedOver) {
  // At 255 bytes the name has no room for ".bad": every rename fails, even for root.
  const fs::path longName = tmp / (std::string(250, 'p') + ".json");
  std::ofstream(longName) << "{broken";  // the atomic write's temporary name would be too long
  log::Capture cap;
  Preferences p(longName);
  EXPECT_FALSE(p.load());
  EXPECT_EQ(warnings(cap), 1);
  EXPECT_NE(cap.lines().back().text.find("could not keep it aside"), std::string::npos) << cap.lines().back().text;
  p.setInt("sessionPlay", 1);
  // The file at this path is the only copy of the broken text, so the save has to fail and leave
  // it as it was.
  EXPECT_FALSE(p.flush());
  EXPECT_EQ(files::readText(longName).value(), "{broken");
}

TEST_F(PreferencesTest, CrashBetweenTempWriteAndRenameLeavesOldFileReadable) {
  {
    Preferences p(file());
    p.setInt("sessionPlay", 4);
    p.setFloat("totalTimePlay", 10.5f);
    ASSERT_TRUE(p.flush());
  }
  int status = testing::runInChild([&] {
    // _exit ends the child without running destructors, so nothing tidies up the temporary file or
    // saves again.
    files::testing::setBeforeRenameHook([](const fs::path&, const fs::path&) -> bool { ::_exit(9); });
    Preferences p(file());
    p.load();
    p.setInt("sessionPlay", 5);
    p.setFloat("totalTimePlay", 99.0f);
    p.flush();
  });
  ASSERT_TRUE(WIFEXITED(status));
  // Exit code 9 shows that the flush got as far as the hook.
  ASSERT_EQ(WEXITSTATUS(status), 9);
  Preferences q = reopened();
  EXPECT_EQ(q.getInt("sessionPlay"), 4);
  EXPECT_EQ(q.getFloat("totalTimePlay"), 10.5f);
  // Loading cleared the orphaned temporary.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(tmp.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(PreferencesTest, FailedFlushStaysDirtyWarnsOnceAndRetries) {
  Preferences p(file());
  p.setInt("a", 1);
  ASSERT_TRUE(p.flush());
  files::testing::setBeforeRenameHook([](const fs::path&, const fs::path&) { return false; });
  log::Capture cap;
  p.setInt("a", 2);
  EXPECT_FALSE(p.flush());
  // The repeated failure returns false again but adds no second warning, so a save retried every
  // frame does not flood the log.
  EXPECT_FALSE(p.flush());
  EXPECT_TRUE(p.dirty());
  EXPECT_EQ(warnings(cap), 1);
  // A second store reads what is really on disk, while the value 2 still waits in the first.
  EXPECT_EQ(reopened().getInt("a"), 1);
  files::testing::setBeforeRenameHook({});
  // The change was kept through the failures, so flushing again is enough; nothing has to be set
  // anew.
  EXPECT_TRUE(p.flush());
  EXPECT_FALSE(p.dirty());
  EXPECT_EQ(reopened().getInt("a"), 2);
}

TEST_F(PreferencesTest, LoadReplacesUnsavedChanges) {
  Preferences p(file());
  p.setInt("a", 1);
  ASSERT_TRUE(p.flush());
  p.setInt("b", 2);
  // Loading drops the unsaved "b" and clears the dirty flag, since memory now matches the file.
  ASSERT_TRUE(p.load());
  EXPECT_FALSE(p.has("b"));
  EXPECT_FALSE(p.dirty());
}

}  // namespace
}  // namespace engine
