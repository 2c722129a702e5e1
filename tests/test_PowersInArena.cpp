// The powers and the black hole on Map1 with the game's own TomatoMan: the flames of the
// Fire power kill a meat human, and a black hole swallows a whole human the registry placed.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/assets/templates.hpp"
#include "framework/SimplePool.hpp"
#include "humans/HumanController.hpp"
#include "sandbox/BlackholeController.hpp"
#include "tests/arena_fixture.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::GameObject;
using engine::Vec3;

class PowersInArena : public HumanArena {
 public:
  GameObject* Spawn(const char* path, const Vec3& at) {
    GameObject* prefab = engine::TemplateLibrary::of(run->scene()).load(path);
    return prefab ? SimplePool::Spawn(prefab, at, engine::identityQuat()) : nullptr;
  }
};

TEST_F(PowersInArena, TheFirePowersFlamesKillAMeatHumanTheyReach) {
  HumanController* h = DropHuman(Open(4, 1.6f));
  ASSERT_NE(h, nullptr);
  Seconds(2.0f);
  ASSERT_FALSE(h->IsDied());
  // On the floor beside the human, turned so its flames run along +x into the body.
  const Vec3 middle = PartObject(h, "MiddleBody")->transform().position();
  GameObject* fire = Spawn("Objects/Power/Fire", Vec3(middle.x - 2.0f, middle.y, 0.0f));
  ASSERT_NE(fire, nullptr);
  fire->transform().setRotation(engine::euler(0.0f, 0.0f, -90.0f));
  for (int f = 0; f < 2 * kFramesPerSecond && !h->IsDied(); ++f) run->Frames(1);
  EXPECT_TRUE(h->IsDied());
}

TEST_F(PowersInArena, TheBlackHoleSwallowsAWholeTomatoManAndItsLayerGoesBackToThePool) {
  HumanController* h = DropHuman(Open(4, 1.6f));
  ASSERT_NE(h, nullptr);
  GameObject* human = &h->gameObject();
  const auto record = std::find_if(mgr->layersHandedOut.begin(), mgr->layersHandedOut.end(),
                                   [&](const auto& e) { return e.first.get() == human; });
  ASSERT_NE(record, mgr->layersHandedOut.end());
  const int layer = record->second;
  Seconds(2.0f);
  const Vec3 head = PartObject(h, "Head")->transform().position();
  // Close to the head: the pull's damage kills a meat human within a few steps, and a limp body
  // falls out of the reach of a hole placed farther off.
  GameObject* hole = Spawn("Effects/ExplosionEffects/BlackHole", head + Vec3(0.7f, 0.0f, 0.0f));
  ASSERT_NE(hole, nullptr);
  mgr->AddObjectToList(hole, ResourceKey(PrefabName::BlackHole));
  const engine::Ref<GameObject> ref(human);
  for (int f = 0; f < 4 * kFramesPerSecond && ref && ref->activeInHierarchy(); ++f) run->Frames(1);
  EXPECT_FALSE(ref && ref->activeInHierarchy()) << "pulled in and swallowed whole";
  for (const auto& [obj, id] : mgr->allObjects) EXPECT_NE(obj.get(), human);
  EXPECT_EQ(std::count(mgr->layerHumanAvailables.begin(), mgr->layerHumanAvailables.end(), layer), 1);
  EXPECT_TRUE(hole->activeSelf()) << "it lives on for its 20 s";
}

}  // namespace
}  // namespace VelmoFramework::testing
