// The script's effect steps: burn, freeze and wound name a body part of a placed object, and
// put that effect on it in the running game.
#include <gtest/gtest.h>

#include <string>

#include "humans/BodyPartTomato.hpp"
#include "humans/HumanController.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "src/ScriptPlayer.hpp"
#include "testing/temp_folder.hpp"
#include "tests/game_fixture.hpp"

using namespace VelmoFramework;
using namespace VelmoFramework::testing;

namespace {

// Parsing alone is tested here, with no game running, so a good case shows only that the value has
// the right shape, not that the object or part exists.
TEST(ScriptEffectSteps, ReadAPlacedObjectAndAPartName) {
  struct Case {
    const char* text;
    bool good;
  };
  // The refused values are, in order, a bare index, a missing part, a negative index, an empty
  // part name and the pair in the wrong order.
  for (const Case& c : {Case{R"([{"burn": [0, "ArmRight"]}])", true}, Case{R"([{"freeze": [2, "HandRight"]}])", true},
                        Case{R"([{"wound": [1, "ArmLeft"]}])", true}, Case{R"([{"burn": 0}])", false},
                        Case{R"([{"burn": [0]}])", false}, Case{R"([{"freeze": [-1, "HandRight"]}])", false},
                        Case{R"([{"wound": [0, ""]}])", false}, Case{R"([{"wound": ["ArmLeft", 0]}])", false}}) {
    std::string error;
    auto script = ParseScript(c.text, "s.json", &error);
    EXPECT_EQ(script.has_value(), c.good) << c.text;
    if (!c.good) {
      EXPECT_NE(error.find("expected [n, \"part\"]"), std::string::npos) << error;
    }
  }
}

// In the game with its own TomatoMan: each step reaches the named part; a name that is not a
// part, or names nothing, stops the run.
TEST(ScriptEffectSteps, PutTheirEffectOnTheNamedPart) {
  TempDataDir data;
  GameRun run(data.path());
  std::string error;
  // Spawn order sets the indices the later steps use: the one at x = -3 is object 0, the one at x
  // = 3 is object 1.
  auto script = ParseScript(R"([{"play": "Map1"}, {"choose": ["Living", "TomatoMan"]}, {"spawn": [-3, -2.5]},
                                {"spawn": [3, -2.5]}, {"wound": [1, "ArmLeft"]}, {"freeze": [1, "HandRight"]},
                                {"burn": [0, "ArmRight"]}, {"burn": [0, "TeamFlag"]}, {"wound": [0, "Tail"]}])",
                            "s.json", &error);
  ASSERT_TRUE(script) << error;
  ASSERT_TRUE(run.StartToHome());
  // Only steps 0 to 6 should succeed; the last two, on "TeamFlag" and "Tail", are begun by hand
  // below.
  for (size_t i = 0; i < 7; ++i) {
    std::string why;
    ASSERT_TRUE(script->steps[i].step->Begin(run.root(), &why)) << script->steps[i].label << why;
    // The cap of 300 frames keeps a step that never finishes from hanging the test.
    for (int f = 0; f < 300 && !script->steps[i].step->Finished(run.root()); ++f) run.Frames(1);
    run.Frames(1);
  }
  GameplayMgr* mgr = run.root().gameplayMgr.get();
  ASSERT_EQ(mgr->allObjects.size(), 2u);
  // The lookup checks no pointers, so pass a name that exists under the object and carries a
  // BodyPartTomato.
  auto part = [&](size_t n, const char* name) {
    return mgr->allObjects[n].first->findChild(name)->getComponent<BodyPartTomato>();
  };
  EXPECT_TRUE(part(0, "ArmRight")->isBurning);
  EXPECT_TRUE(part(0, "ArmRight")->goFireEffect->activeSelf());
  // Burning one arm is the only step aimed at object 0 so far, yet the whole object counts as
  // dead.
  EXPECT_TRUE(mgr->allObjects[0].first->getComponent<HumanController>()->IsDied());
  EXPECT_TRUE(part(1, "HandRight")->isFreeze);
  EXPECT_EQ(part(1, "ArmLeft")->cntPosBleeding, 1);
  EXPECT_EQ(part(1, "ArmLeft")->poolBloods.size(), 1u);
  std::string why;
  // A child that exists but is no body part makes Begin return false with a reason, which the
  // player ends with exit code 1.
  EXPECT_FALSE(script->steps[7].step->Begin(run.root(), &why));
  EXPECT_NE(why.find("TeamFlag of placed object 0 is not a body part"), std::string::npos) << why;
  // A name that matches nothing throws instead, and carries exit code 2 as a fault of the script.
  EXPECT_THROW(script->steps[8].step->Begin(run.root(), &why), ScriptRefusal);
}

}  // namespace
