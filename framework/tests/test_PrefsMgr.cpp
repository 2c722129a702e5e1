// Preference keys and how each value type is kept.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/log.hpp"
#include "engine/platform/files.hpp"
#include "engine/platform/preferences.hpp"
#include "framework/GameContext.hpp"
#include "framework/MissingKeyError.hpp"
#include "framework/PrefConfig.hpp"
#include "framework/PrefsMgr.hpp"
#include "testing/temp_folder.hpp"

using namespace VelmoFramework;

namespace {

// A fresh store on disk per test, served to PrefsMgr by a context of the test's own.
class Prefs : public ::testing::Test {
 protected:
  // load() has to succeed although the new folder holds no file yet. PrefsMgr's static calls reach
  // the store through the current context, so the context must exist before the test body runs.
  void SetUp() override {
    ASSERT_TRUE(store.load());
    context = std::make_unique<GameContext>(GameServices{.prefs = &store});
  }
  // The context holds a pointer to store, so it goes first.
  void TearDown() override { context.reset(); }

  // What a later run of the game would read.
  engine::Preferences Reopen() {
    // The second object reads the same file, so it sees only what flush put on disk. EXPECT is
    // used because ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(store.flush());
    engine::Preferences again(store.file());
    EXPECT_TRUE(again.load());
    return again;
  }

  engine::testing::TempFolder folder;
  engine::Preferences store{folder.path() / "prefs.json"};
  // Declared last, and so destroyed first; store in turn depends on the folder above it.
  std::unique_ptr<GameContext> context;
};

}  // namespace

TEST_F(Prefs, FirstRunReadsDefaults) {
  EXPECT_EQ(PrefsMgr::GetValue<int>(PrefKeyDeclare::SessionPlay), 0);
  EXPECT_EQ(PrefsMgr::TotalTimePlay(), 0.0f);
  EXPECT_EQ(PrefsMgr::TotalShowRate(), 0);
  EXPECT_FALSE(PrefsMgr::IsShowTutorial());
  EXPECT_FALSE(PrefsMgr::IsRateGame());
  // The bool defaults are not consulted: "firstplay" defaults to true but reads false.
  EXPECT_FALSE(PrefsMgr::GetValue<bool>(PrefKeyDeclare::FirstPlay));
  for (const TutorialType step : engine::enumValues<TutorialType>()) EXPECT_FALSE(PrefsMgr::IsShowTutType(step));
  // The sense is inverted here: an item is new as long as its key is absent.
  for (const ObjectID id : engine::enumValues<ObjectID>()) EXPECT_TRUE(PrefsMgr::IsNewItem(id));
  EXPECT_EQ(store.size(), 0u);  // reading writes nothing
}

// Reading a bool tells whether the key is present, not what it holds. Storing false writes the
// text "False", and the next read gives true.
TEST_F(Prefs, AnyWrittenBoolReadsTrue) {
  PrefsMgr::SetValue<bool>(PrefKeyDeclare::FirstPlay, false);
  EXPECT_TRUE(PrefsMgr::GetValue<bool>(PrefKeyDeclare::FirstPlay));
  EXPECT_EQ(store.getString("firstplay"), "False");
  PrefsMgr::SetIsRateGame(false);
  EXPECT_TRUE(PrefsMgr::IsRateGame());
  PrefsMgr::SetIsShowTutorial(true);
  EXPECT_EQ(store.getString("showtut"), "True");
  const engine::Preferences later = Reopen();
  EXPECT_TRUE(later.has("firstplay"));
  EXPECT_TRUE(later.has("rated"));
}

TEST_F(Prefs, TutorialStepsHaveTheirOwnKeys) {
  PrefsMgr::ShowTutDone(TutorialType::ResizeObject);
  // The key is "showtut" followed by the step's enumerator name, so finishing one step leaves the
  // others untouched.
  EXPECT_EQ(store.keys(), std::vector<std::string>{"showtutResizeObject"});
  EXPECT_EQ(store.getString("showtutResizeObject"), "True");
  EXPECT_TRUE(PrefsMgr::IsShowTutType(TutorialType::ResizeObject));
  EXPECT_FALSE(PrefsMgr::IsShowTutType(TutorialType::UsePower));
  EXPECT_FALSE(PrefsMgr::IsShowTutorial());  // "showtut" itself is another key
  EXPECT_TRUE(Reopen().has("showtutResizeObject"));
}

TEST_F(Prefs, FloatsKeepSevenSignificantDigits) {
  PrefsMgr::SetTotalTimePlay(123456.789f);
  EXPECT_EQ(PrefsMgr::TotalTimePlay(), 123456.8f);
  EXPECT_EQ(Reopen().getFloat("totalTimePlay"), 123456.8f);
  // Rounding happens on each write, so small additions can drift: 123456.8 plus 0.25 is about
  // 123457.05, which is kept as 123457.0.
  PrefsMgr::AddValue<float>(PrefKeyDeclare::TotalTimePlay, 0.25f);
  EXPECT_EQ(PrefsMgr::TotalTimePlay(), 123457.0f);
}

TEST_F(Prefs, AddValueCountsFromTheDefault) {
  PrefsMgr::AddValue<int>(PrefKeyDeclare::SessionPlay, 1);
  EXPECT_EQ(store.getInt("sessionPlay"), 1);
  PrefsMgr::AddValue<int>(PrefKeyDeclare::SessionPlay, 2);
  EXPECT_EQ(PrefsMgr::GetValue<int>(PrefKeyDeclare::SessionPlay), 3);
  PrefsMgr::SetTotalShowRate(2147483647);
  PrefsMgr::AddValue<int>(PrefKeyDeclare::TotalShowRate, 1);
  // The counter wraps past the largest int to the smallest. The value is spelled as a subtraction
  // because 2147483648 does not fit an int literal.
  EXPECT_EQ(PrefsMgr::TotalShowRate(), -2147483647 - 1);
  // Other types are not counters.
  PrefsMgr::AddValue<bool>(PrefKeyDeclare::RateGame, true);
  PrefsMgr::AddValue<std::string>(PrefKeyDeclare::ShowTut, std::string("x"));
  // Both calls above were dropped without creating a key. For the bool this matters, since mere
  // presence would read as true.
  EXPECT_FALSE(store.has("rated"));
  EXPECT_FALSE(store.has("showtut"));
  EXPECT_EQ(Reopen().getInt("sessionPlay"), 3);
}

TEST_F(Prefs, OtherTypesGoThroughInvariantText) {
  PrefsMgr::SetValue<double>(PrefKeyDeclare::TotalTimePlay, 0.1);
  // The double is stored as text under the same key that the float accessors use.
  EXPECT_EQ(store.getString("totalTimePlay"), "0.1");
  EXPECT_EQ(PrefsMgr::GetValue<double>(PrefKeyDeclare::TotalTimePlay), 0.1);
  PrefsMgr::SetValue<std::string>(PrefKeyDeclare::NewItem, std::string("seen"), ObjectID::Katana);
  EXPECT_EQ(PrefsMgr::GetValue<std::string>(PrefKeyDeclare::NewItem, ObjectID::Katana), "seen");
  // The stored text is irrelevant to IsNewItem; that Katana's key exists is enough. Knife has a
  // key of its own and stays new.
  EXPECT_FALSE(PrefsMgr::IsNewItem(ObjectID::Katana));
  EXPECT_TRUE(PrefsMgr::IsNewItem(ObjectID::Knife));
  // An absent key reads the default's text.
  EXPECT_EQ(PrefsMgr::GetValue<std::string>(PrefKeyDeclare::SessionPlay), "0");
  // The default's text "0" is parsed into the requested type.
  EXPECT_EQ(PrefsMgr::GetValue<std::int64_t>(PrefKeyDeclare::TotalShowRate), 0);
}

TEST_F(Prefs, KeysWithoutARowAreProgrammingErrors) {
  const auto gap = static_cast<PrefKeyDeclare>(3);
  EXPECT_THROW((void)PrefsMgr::GetValue<int>(gap), MissingKeyError);
  EXPECT_THROW(PrefsMgr::SetValue<int>(gap, 1), MissingKeyError);
  // The key is looked up before the store is touched, so the failed write leaves nothing behind.
  EXPECT_EQ(store.size(), 0u);
}

TEST(PrefKeys, FormatFillsPlaceholders) {
  EXPECT_EQ(PrefConfig::KeyOf(PrefKeyDeclare::ShowTutPart, TutorialType::ResizeObject), "showtutResizeObject");
  EXPECT_EQ(PrefConfig::KeyOf(PrefKeyDeclare::NewItem, ObjectID::MetalMan), "newitem_MetalMan");
  // An id without an enumerator is written as its number.
  EXPECT_EQ(PrefConfig::KeyOf(PrefKeyDeclare::NewItem, static_cast<ObjectID>(400)), "newitem_400");
  EXPECT_EQ(PrefConfig::KeyOf(PrefKeyDeclare::TotalShowRate, 5), "totalShowrate");  // extra arguments unused
  // Too few arguments throw, whereas surplus ones are ignored.
  EXPECT_THROW((void)PrefConfig::KeyOf(PrefKeyDeclare::ShowTutPart), std::invalid_argument);
  const std::string args[] = {"a", "b"};
  // Traced: {1} and {0} give "ba", the doubled braces become single ones around a literal 0, {x}
  // is no index and stays as it is, and so does the unclosed brace at the end.
  EXPECT_EQ(PrefConfig::Format("{1}{0}-{{0}}-{x}-{", args), "ba-{0}-{x}-{");
  EXPECT_EQ(PrefConfig::KeyOf(PrefKeyDeclare::FirstPlay), "firstplay");
  EXPECT_EQ(PrefConfig::KeyOf(PrefKeyDeclare::TotalTimePlay), "totalTimePlay");
  EXPECT_EQ(PrefConfig::KeyOf(PrefKeyDeclare::RateGame), "rated");
}

TEST(PrefsWithoutAStore, EachContextKeepsItsOwnInMemory) {
  {
    // No store is supplied, so the context provides one itself, with an empty file path. The block
    // ends this context before the second is created, and the count of 1 goes with it.
    GameContext first{GameServices{}};
    PrefsMgr::AddValue<int>(PrefKeyDeclare::SessionPlay, 1);
    EXPECT_EQ(PrefsMgr::GetValue<int>(PrefKeyDeclare::SessionPlay), 1);
    EXPECT_TRUE(first.prefs().file().empty());  // never written to disk
  }
  GameContext second{GameServices{}};
  EXPECT_EQ(PrefsMgr::GetValue<int>(PrefKeyDeclare::SessionPlay), 0);
}

// Needs a moment when no GameContext is alive, so a context leaked by another test would make it
// fail.
TEST(PrefsWithoutAContext, ReadDefaultsDropWritesAndSaySo) {
  engine::log::Capture log;
  PrefsMgr::SetValue<int>(PrefKeyDeclare::SessionPlay, 7);
  PrefsMgr::SetValue<bool>(PrefKeyDeclare::RateGame, true);
  EXPECT_EQ(PrefsMgr::GetValue<int>(PrefKeyDeclare::SessionPlay), 0);
  EXPECT_FALSE(PrefsMgr::IsRateGame());
  // Read as text, the default does come through as "True", although the same key read as a bool
  // gives false.
  EXPECT_EQ(PrefsMgr::GetValue<std::string>(PrefKeyDeclare::FirstPlay), "True");
  EXPECT_TRUE(PrefsMgr::IsNewItem(ObjectID::Knife));
  EXPECT_EQ(PrefsMgr::Store(), nullptr);
  EXPECT_TRUE(log.contains("PrefsMgr.SetValue: no game is running"));
  EXPECT_TRUE(log.contains("PrefsMgr.GetValue: no game is running"));
}
