// The script's `team` step: it names a team, and sets it on the selected body part's human.
#include <gtest/gtest.h>

#include <string>

#include "humans/BaseBodyPartController.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "src/ScriptPlayer.hpp"
#include "testing/temp_folder.hpp"
#include "tests/game_fixture.hpp"

using namespace VelmoFramework;
using namespace VelmoFramework::testing;

namespace {

TEST(ScriptTeamStep, ReadsATeamNameAndNothingElse) {
  struct Case {
    const char* text;
    bool good;
  };
  for (const Case& c :
       {Case{R"([{"team": "Red"}])", true}, Case{R"([{"team": "None"}])", true}, Case{R"([{"team": "Purple"}])", false},
        Case{R"([{"team": 0}])", false}, Case{R"([{"team": ["Red"]}])", false}}) {
    std::string error;
    auto script = ParseScript(c.text, "s.json", &error);
    EXPECT_EQ(script.has_value(), c.good) << c.text;
    if (!c.good) {
      EXPECT_NE(error.find("step 1 (team): expected a team"), std::string::npos) << error;
    }
  }
}

// In the game with its own TomatoMan: the step refuses without a body part selected and sets
// the team through the selected part otherwise.
TEST(ScriptTeamStep, SetsTheTeamOfTheSelectedBodyPartOnly) {
  TempDataDir data;
  GameRun run(data.path());
  std::string error;
  auto script = ParseScript(R"([{"play": "Map1"}, {"choose": ["Living", "TomatoMan"]}, {"spawn": [0, -2.5]},
                                {"team": "Red"}, {"select": 0}, {"team": "Red"}, {"select": [0, "Head"]},
                                {"team": "Red"}])",
                            "s.json", &error);
  ASSERT_TRUE(script) << error;
  ASSERT_TRUE(run.StartToHome());
  struct Expect {
    bool begins;
    const char* reason;
  };
  const Expect expect[] = {
      {true, ""}, {true, ""}, {true, ""}, {false, "nothing is selected"}, {true, ""}, {false, "is not a body part"},
      {true, ""}, {true, ""}};
  for (size_t i = 0; i < script->steps.size(); ++i) {
    std::string why;
    EXPECT_EQ(script->steps[i].step->Begin(run.root(), &why), expect[i].begins) << script->steps[i].label << why;
    EXPECT_NE(why.find(expect[i].reason), std::string::npos) << why;
    for (int f = 0; f < 300 && !script->steps[i].step->Finished(run.root()); ++f) run.Frames(1);
    run.Frames(1);
  }
  GameplayMgr* mgr = run.root().gameplayMgr.get();
  auto* head = mgr->objectSelected->getComponent<BaseBodyPartController>();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->gameObject().name(), "Head");
  // The last step reached the selected part's human.
  EXPECT_EQ(head->HumanTeam(), TeamLivingType::Red);
}

}  // namespace
