// The liquid pools of the real arena Map1 in the running game, driven by the item-click and
// liquid-level events: what entering water, acid and lava does to a recording probe and to
// the game's TomatoMan, floating and leaving, and the splashes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/GameEvents.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "humans/HumanController.hpp"
#include "sandbox/Floater.hpp"
#include "sandbox/HumanSeam.hpp"
#include "sandbox/MapController.hpp"
#include "sandbox/ObjectInterfaces.hpp"
#include "sandbox/WaterPoolController.hpp"
#include "sandbox/WaveManager.hpp"
#include "src/ScriptPlayer.hpp"
#include "tests/arena_fixture.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::GameObject;
using engine::Vec3;

// An item that records what a pool does to it; its material is set by the test.
class PoolProbe : public BaseObjectController, public IEffectHuman, public IDamage, public ILiveObject {
 public:
  MaterialType GetMaterialObject() override { return material; }
  void StartBurn() override { ++startBurns; }
  void StopBurn() override { ++stopBurns; }
  void TakeDamage(float d, const Vec3&, SourceTakeDamage) override { damage += d; }
  void InjectAcid(const Vec3&) override { ++acidInjections; }
  void Dead() override { ++deaths; }
  void BleedingEffect(const Vec3&, int, float) override {}
  void StartBurn(BaseBodyPartController*) override {}
  void Freeze(BaseBodyPartController*) override {}
  void InjectDead(const Vec3&) override {}
  void InjectZombie(const Vec3&) override {}
  void InjectRevive(const Vec3&) override {}
  void LostControll(float) override {}
  bool IsDied() override { return deaths > 0; }
  TeamLivingType GetTeamType() override { return TeamLivingType::None; }
  void EndDrag() override { BaseObjectController::EndDrag(); }
  void SetInitLayer(int) override {}
  Vec3 GetRandomPosBody() override { return transform().position(); }

  MaterialType material = MaterialType::Meat;
  int startBurns = 0, stopBurns = 0, acidInjections = 0, deaths = 0;
  float damage = 0.0f;
};

// A seam stand-in, so the acid treats the probe as a body part.
class ProbePart : public engine::Component, public IHumanBodyPart {
 public:
  GameObject* GetParentObject() override { return nullptr; }
};

class LiquidArena : public HumanArena {
 public:
  void Click(ObjectID id) { run->root().gameEvents->onClickItem.raise(id); }
  void Level(float level) { run->root().gameEvents->onChangeLevelLiquid.raise(level); }
  // The world y of the liquid's surface at `level`: the container sits on the floor.
  float Surface(float level) const { return floorY - 0.05f + level; }

  // A 0.4 box of mass 2 at `at`, on the Default layer.
  PoolProbe* Probe(const Vec3& at, MaterialType material) {
    GameObject* o = run->scene().createObject("probe", at, engine::identityQuat());
    o->setActive(false);
    o->addComponent<engine::BoxCollider>()->setSize(Vec3(0.4f));
    o->addComponent<engine::RigidBody>()->setMass(2.0f);
    o->addComponent<ProbePart>();
    auto* probe = o->addComponent<PoolProbe>();
    probe->objectID = ObjectID::Wood;
    probe->material = material;
    o->setActive(true);
    return probe;
  }
  // Live splashes of the named template anywhere in the scene.
  int Splashes(const std::string& name) {
    int n = 0;
    std::vector<GameObject*> stack;
    for (size_t i = 0; i < run->scene().rootCount(); ++i) stack.push_back(run->scene().root(i));
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      if (!o->activeInHierarchy()) continue;
      n += o->name().starts_with(name + " (");  // the pool's copies are "<template> (n)"
      for (size_t i = 0; i < o->childCount(); ++i) stack.push_back(o->child(i));
    }
    return n;
  }
  static float Y(HumanController* h, const char* part) { return PartObject(h, part)->transform().position().y; }
  static bool Floating(const GameObject& o) {
    const Floater* f = o.getComponent<Floater>();
    return f && !f->destroyed();
  }
};

struct EntryCase {
  const char* name;
  ObjectID liquid;
  float level;
  bool fromAbove;  // dropped onto the surface, else placed low in the pool
  MaterialType material;
  bool floats;
  const char* splash;  // none: no splash of any liquid
  float damage;
  bool burns;     // StartBurn()
  bool putOut;    // StopBurn()
  bool dies;      // Dead()
  bool injected;  // InjectAcid
};

const EntryCase kEntries[] = {
    {"WaterAtLevel011Floats", ObjectID::LevelWater, 0.11f, true, MaterialType::Meat, true, "waterSplash", 0, false,
     true, false, false},
    {"WaterAtLevel01DoesNothing", ObjectID::LevelWater, 0.1f, true, MaterialType::Meat, false, nullptr, 0, false, false,
     false, false},
    {"WaterLetsMetalSink", ObjectID::LevelWater, 2.0f, true, MaterialType::Metal, false, "waterSplash", 0, false, true,
     false, false},
    {"WaterEnteredLowDoesNotSplash", ObjectID::LevelWater, 2.0f, false, MaterialType::Meat, true, nullptr, 0, false,
     true, false, false},
    {"AcidKillsFloatsInjectsAndPutsOut", ObjectID::LevelAcid, 2.0f, true, MaterialType::Meat, true, "acidSplash", 0,
     false, true, true, true},
    {"AcidAtLevel001DoesNothing", ObjectID::LevelAcid, 0.01f, true, MaterialType::Meat, false, nullptr, 0, false, false,
     false, false},
    {"LavaFromAboveSplashesAndBurnsWithoutDamage", ObjectID::LevelLava, 2.0f, true, MaterialType::Meat, false,
     "lavaSplash", 0, true, false, false, false},
    {"LavaEnteredLowDestroys", ObjectID::LevelLava, 2.0f, false, MaterialType::Wood, false, nullptr, 50000, true, false,
     false, false},
};

class PoolEntry : public LiquidArena, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(PoolEntry, DoesWhatItsPoolsRowSays) {
  const EntryCase& c = GetParam();
  Click(c.liquid);
  Level(c.level);
  run->Frames(2);
  const float surface = Surface(c.level);
  const Vec3 at(-4.0f, c.fromAbove ? surface + 0.6f : floorY + 0.3f, 0.0f);
  PoolProbe* probe = Probe(at, c.material);
  std::vector<std::string> seen;  // the splashes return themselves: watched frame by frame
  for (int i = 0; i < 24; ++i) {  // 1.5 s
    run->Frames(1);
    for (const char* splash : {"waterSplash", "acidSplash", "lavaSplash"})
      if (Splashes(splash) > 0 && std::find(seen.begin(), seen.end(), splash) == seen.end()) seen.push_back(splash);
  }
  EXPECT_EQ(Floating(probe->gameObject()), c.floats);
  EXPECT_EQ(seen, c.splash ? std::vector<std::string>{c.splash} : std::vector<std::string>{});
  EXPECT_EQ(probe->damage, c.damage);
  EXPECT_EQ(probe->startBurns > 0, c.burns);
  EXPECT_EQ(probe->stopBurns > 0, c.putOut);
  EXPECT_EQ(probe->deaths > 0, c.dies);
  EXPECT_EQ(probe->acidInjections > 0, c.injected);
  if (c.floats && c.level > 1.0f) {
    // Comes to rest bobbing at the surface, not on the floor.
    EXPECT_GT(probe->transform().position().y, surface - 0.8f);
    EXPECT_LT(probe->transform().position().y, surface + 0.3f);
  }
  if (c.material == MaterialType::Metal) {
    EXPECT_LT(probe->transform().position().y, floorY + 0.4f);
  }
}

INSTANTIATE_TEST_SUITE_P(Pools, PoolEntry, ::testing::ValuesIn(kEntries),
                         [](const ::testing::TestParamInfo<EntryCase>& i) { return std::string(i.param.name); });

TEST_F(LiquidArena, LeavingTheWaterOrChoosingAnotherLiquidRemovesTheFloater) {
  Click(ObjectID::LevelWater);
  Level(2.0f);
  run->Frames(2);
  PoolProbe* leaving = Probe(Vec3(-4.0f, floorY + 0.5f, 0.0f), MaterialType::Meat);
  PoolProbe* staying = Probe(Vec3(4.0f, floorY + 0.5f, 0.0f), MaterialType::Meat);
  run->Frames(8);
  ASSERT_TRUE(Floating(leaving->gameObject()));
  ASSERT_TRUE(Floating(staying->gameObject()));
  leaving->getComponent<engine::RigidBody>()->setPosition(Vec3(-4.0f, floorY + 8.0f, 0.0f));
  run->Frames(2);
  EXPECT_FALSE(Floating(leaving->gameObject()));
  EXPECT_TRUE(Floating(staying->gameObject()));

  Click(ObjectID::LevelAcid);  // the water hides: its trigger's exits take the floaters
  run->Frames(2);
  EXPECT_FALSE(Floating(staying->gameObject()));
}

TEST_F(LiquidArena, AHumanInAcidDiesHalfASecondLaterItsPartsFloatCorrodeAndStopBurning) {
  Click(ObjectID::LevelAcid);
  run->Frames(2);
  HumanController* human = DropHuman(Vec3(-3.0f, floorY + 1.6f, 0.0f));
  HumanController* burning = DropHuman(Vec3(3.0f, floorY + 1.6f, 0.0f));
  ASSERT_TRUE(human && burning);
  Seconds(1.0f);
  ASSERT_FALSE(human->isDied);
  auto* arm = PartObject(burning, "ArmRight")->getComponent<BaseBodyPartController>();
  arm->StartBurn(static_cast<BaseBodyPartController*>(nullptr));  // a burning human is dead already
  ASSERT_TRUE(arm->isBurning);
  const float raised = Now();
  Level(3.0f);  // the acid rises over the standing humans
  run->Frames(2);
  EXPECT_FALSE(arm->isBurning);
  while (!human->isDied && Now() < raised + 2.0f) run->Frames(1);
  EXPECT_TRUE(human->isDied);
  // The parts enter within the first step after the rise; each frame is 1/16 s.
  EXPECT_GE(Now() - raised, 0.5f);
  EXPECT_LE(Now() - raised, 0.5f + 2.0f / HumanArena::kFramesPerSecond);
  Seconds(1.0f);
  int floating = 0, corroded = 0;
  for (const HumanPartName& p : kHumanParts) {
    GameObject* part = PartObject(human, std::string(p.name).c_str());
    floating += Floating(*part);
    corroded += !part->getComponent<BaseBodyPartController>()->sourceInjectAcids.empty();
  }
  EXPECT_EQ(floating, int(std::size(kHumanParts)));
  EXPECT_EQ(corroded, int(std::size(kHumanParts)));
  // Floating: the parts rest in the acid, off the floor.
  EXPECT_GT(PartObject(human, "MiddleBody")->transform().position().y, floorY + 1.0f);
}

TEST_F(LiquidArena, AHumanDroppedIntoWaterFloatsAtTheSurface) {
  Click(ObjectID::LevelWater);
  Level(2.0f);
  run->Frames(2);
  HumanController* human = DropHuman(Vec3(0.0f, floorY + 4.0f, 0.0f));
  ASSERT_NE(human, nullptr);
  Seconds(3.0f);
  const float surface = Surface(2.0f);
  for (int second = 0; second < 3; ++second) {
    for (const HumanPartName& p : kHumanParts) {
      GameObject* part = PartObject(human, std::string(p.name).c_str());
      EXPECT_TRUE(Floating(*part)) << p.name;
      EXPECT_GT(part->transform().position().y, surface - 1.0f) << p.name;
      EXPECT_LT(part->transform().position().y, surface + 0.5f) << p.name;
    }
    Seconds(1.0f);
  }
}

TEST_F(LiquidArena, WaterPutsABurningPartOut) {
  Click(ObjectID::LevelWater);
  run->Frames(2);
  HumanController* human = DropHuman(Vec3(0.0f, floorY + 1.6f, 0.0f));
  ASSERT_NE(human, nullptr);
  Seconds(1.0f);
  auto* leg = PartObject(human, "LowerLegLeft")->getComponent<BaseBodyPartController>();
  leg->StartBurn(static_cast<BaseBodyPartController*>(nullptr));
  ASSERT_TRUE(leg->isBurning);
  Level(3.0f);
  run->Frames(2);
  EXPECT_FALSE(leg->isBurning);
  EXPECT_TRUE(Floating(leg->gameObject()));
}

TEST_F(LiquidArena, AHumanEnteringLavaBelowTheSurfaceDies) {
  Click(ObjectID::LevelLava);
  Level(6.0f);
  run->Frames(2);
  HumanController* human = DropHuman(Vec3(0.0f, floorY + 1.6f, 0.0f));
  ASSERT_NE(human, nullptr);
  Seconds(1.0f);
  EXPECT_TRUE(human->isDied);
}

// The script steps raise the two events as the catalogue and the slider do; picked in the
// frame the arena is placed, before the pools' first frame, the water still shows and its
// wave is the one bodies float on.
TEST(LiquidScript, ClickAndLevelStepsShowAndRaiseTheWaterOfTheArenaJustEntered) {
  TempDataDir data;
  SandboxFixtureAssets assets;
  GameRun run(data.path(), true, assets.root());
  std::string error;
  auto script =
      ParseScript(R"([{"play": "Map1"}, {"click": "LevelWater"}, {"level": 2}, {"wait": 5}])", "s.json", &error);
  ASSERT_TRUE(script) << error;
  ScriptPlayer* player = run.scene().addSystem<ScriptPlayer>(*run.app, std::move(*script));
  ASSERT_TRUE(run.Start());
  for (int i = 0; i < kFramesToHome + 20 && !player->finished(); ++i) run.Frames(1);
  ASSERT_TRUE(player->finished());
  std::vector<WaterPoolController*> shown;
  for (WaterPoolController* pool : run.scene().findAll<WaterPoolController>(true))
    if (pool->transform().parent()->gameObject().activeSelf()) shown.push_back(pool);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0]->gameObject().compareTag("Water"));
  EXPECT_EQ(shown[0]->GetLevelLiquid(), 2.0f);
  ASSERT_NE(WaveManager::instance(), nullptr);
  EXPECT_EQ(WaveManager::instance()->currentWave.get(), shown[0]->wave.get());
}

TEST(LiquidScript, ABadClickOrLevelIsRefusedWithItsForm) {
  const std::pair<const char*, const char*> cases[] = {
      {R"([{"click": "Rainy"}])", "step 1 (click): no item \"Rainy\""},
      {R"([{"click": 138}])", "step 1 (click): expected an item name such as \"LevelWater\""},
      {R"([{"level": -1}])", "step 1 (level): expected a liquid level, a number 0 or more"},
      {R"([{"level": "2"}])", "step 1 (level): expected a liquid level"},
  };
  for (const auto& [text, message] : cases) {
    std::string error;
    EXPECT_FALSE(ParseScript(text, "s.json", &error)) << text;
    EXPECT_TRUE(error.starts_with(std::string("script s.json: ") + message)) << text << "\n" << error;
  }
}

}  // namespace
}  // namespace VelmoFramework::testing
