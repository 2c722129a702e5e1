// The standard projectile in Map1, stepped headless: how scale sets its size, speed and damage;
// what it passes and what stops it; the spark, sound and smoke by material; a hit on a standing
// TomatoMan; and its way back to the pool.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/ref.hpp"
#include "framework/TagConfig.hpp"
#include "humans/BodyPartTomato.hpp"
#include "weapons/tests/BulletFixture.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::Vec3;

int LayerOf(std::string_view name) { return LayermaskConfig::LayerOf(name); }

class BulletFlight : public ::testing::Test {
 public:
  BulletWorld w;
};

TEST_F(BulletFlight, ScaleSetsTheSizeTheDistancePerSecondAndTheDamageByItsAbsoluteValue) {
  struct Case {
    const char* name;
    float scale;
  };
  const Case cases[] = {{"scale 1", 1.0f}, {"scale 2", 2.0f}, {"scale -1", -1.0f}};
  constexpr int kFrames = 10;
  // The first case, at scale 1, fills this in and the later ones are measured against it, so that
  // case must stay first in the table.
  std::optional<float> unitDistance;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec3 start(-18.0f, 2.0f, 0.0f);
    BaseBulletController* b = w.FireRight(start, 20.0f, c.scale);
    ASSERT_NE(b, nullptr);
    engine::Ref<engine::GameObject> shot(&b->gameObject());
    EXPECT_EQ(b->transform().localScale(), Vec3(c.scale));
    w.Frames(kFrames);
    // This has to hold before the distance is read, since a shot that had struck something would
    // have stopped early and given a short distance for its scale.
    ASSERT_TRUE(shot && shot->activeInHierarchy()) << "nothing lies on its way yet";
    const Vec3 moved = b->transform().position() - start;
    EXPECT_GT(moved.x, 0.0f) << "a mirrored projectile still flies along its right axis";
    EXPECT_NEAR(moved.y, 0.0f, 1e-4f);
    if (!unitDistance) unitDistance = moved.x;
    // Scale 2 must cover twice the unit distance and scale -1 the same distance, both within two
    // percent of it.
    EXPECT_NEAR(moved.x, *unitDistance * std::abs(c.scale), 0.02f * *unitDistance);
    // The shot is sent back by hand because it flies at height 2, the same line on which the
    // target is about to be placed.
    SimplePool::Despawn(&b->gameObject());

    StrikeTarget* target = w.Target(Vec3(5.0f, 2.0f, 0.0f));
    w.FireRight(Vec3(2.5f, 2.0f, 0.0f), 20.0f, c.scale);
    w.Frames(2);
    ASSERT_EQ(target->strikes.size(), 1u);
    // The damage follows the absolute scale: 20 gives 40 at scale 2, and 20 again at scale -1,
    // where the plain product would be negative.
    EXPECT_FLOAT_EQ(target->strikes[0].amount, 20.0f * std::abs(c.scale));
    EXPECT_EQ(target->strikes[0].source, SourceTakeDamage::Bullet);
    // The next case puts its own target in the same place, so this one has to go first. The frame
    // that follows carries out the deferred destruction.
    w.scene().destroy(&target->gameObject());
    w.Frames(1);
  }
}

TEST_F(BulletFlight, ThePushActsAtTheHitPointSoABoxStruckOffCentreSpins) {
  // A tall free box whose upper part alone lies in the cast's band.
  StrikeTarget* box = w.Target(Vec3(4.0f, 2.0f, 0.0f), MaterialType::Concrete, LayermaskConfig::Layer_Weapon,
                               Vec3(0.6f, 4.0f, 0.6f), true);
  box->getComponent<engine::RigidBody>()->setMass(20.0f);
  // The box spans heights 0 to 4. A cast one unit high around 3.8 covers 3.3 to 4.3, so it meets
  // the box between 3.3 and 4, well above the centre at 2.
  w.FireRight(Vec3(1.0f, 3.8f, 0.0f));
  w.Frames(3);
  ASSERT_EQ(box->strikes.size(), 1u);
  EXPECT_GT(box->strikes[0].point.y, 2.0f + 1.0f) << "struck above its centre";
  auto* body = box->getComponent<engine::RigidBody>();
  EXPECT_GT(body->velocity().x, 0.5f) << "pushed along the flight";
  // A push along +x applied above the centre gives a negative turn about z. A push applied at the
  // centre would move the box without turning it, so this is what tells the two apart.
  EXPECT_LT(body->angularVelocity().z, -0.5f) << "a push above the centre turns it clockwise";
}

// What lies in front of the target: the pass-through table.
TEST(BulletPassThrough, WaterSplashesOnceDefaultAndExcludedThingsArePassedAndTheBodyBehindIsStruck) {
  struct Case {
    const char* name;
    // Places what lies between the shot and the target; the exclusions the launcher passes.
    std::function<void(BulletWorld&, int& excludeLayer, std::vector<engine::GameObject*>& exclude)> place;
    std::optional<PrefabName> splash;
    bool targetStruck;
    bool frontStruck;  // the object in front, when it records hits
  };
  const Vec3 front(2.0f, 2.0f, 0.0f);
  // The helper and the case lambdas capture this by reference and share it. It stays null for the
  // cases that place a pool, and the loop then skips the check on the front object.
  StrikeTarget* frontTarget = nullptr;
  // The object is returned so that a case can put it straight into the exclude list.
  auto frontBox = [&](BulletWorld& bw, std::string_view layer) {
    frontTarget = bw.Target(front, MaterialType::Concrete, layer);
    return &frontTarget->gameObject();
  };
  const Case cases[] = {
      {"water pool", [](BulletWorld& bw, int&, auto&) { bw.Pool(Vec3(2.0f, 2.0f, 0.0f), TagConfig::Water); },
       PrefabName::WaterSplash, true, false},
      {"acid pool", [](BulletWorld& bw, int&, auto&) { bw.Pool(Vec3(2.0f, 2.0f, 0.0f), TagConfig::Acid); },
       PrefabName::AcidSplash, true, false},
      {"lava pool", [](BulletWorld& bw, int&, auto&) { bw.Pool(Vec3(2.0f, 2.0f, 0.0f), TagConfig::Lava); },
       PrefabName::LavaSplash, true, false},
      {"untagged water", [](BulletWorld& bw, int&, auto&) { bw.Pool(Vec3(2.0f, 2.0f, 0.0f), TagConfig::Untagged); },
       std::nullopt, true, false},
      {"Default box", [&](BulletWorld& bw, int&, auto&) { frontBox(bw, LayermaskConfig::Layer_Default); }, std::nullopt,
       true, false},
      {"body on the exclude layer",
       [&](BulletWorld& bw, int& layer, auto&) {
         frontBox(bw, LayermaskConfig::Layer_Human);
         layer = LayerOf(LayermaskConfig::Layer_Human);
       },
       std::nullopt, true, false},
      {"object in the exclude list",
       [&](BulletWorld& bw, int&, auto& list) { list.push_back(frontBox(bw, LayermaskConfig::Layer_Weapon)); },
       std::nullopt, true, false},
      {"another layer excluded",
       [&](BulletWorld& bw, int& layer, auto&) {
         // This is the counterpart of the excluded-layer case: the launcher excludes Human but the
         // body stands on Weapon, so the shot must stop at it and leave the target behind
         // unstruck.
         frontBox(bw, LayermaskConfig::Layer_Weapon);
         layer = LayerOf(LayermaskConfig::Layer_Human);
       },
       std::nullopt, false, true},
      {"no exclude list", [&](BulletWorld& bw, int&, auto&) { frontBox(bw, LayermaskConfig::Layer_Weapon); },
       std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulletWorld bw;
    // The previous case's world is gone by now and its target with it, so the pointer must be
    // cleared before a case that places no front box reaches the check below.
    frontTarget = nullptr;
    int excludeLayer = -1;
    std::vector<engine::GameObject*> exclude;
    c.place(bw, excludeLayer, exclude);
    StrikeTarget* target = bw.Target(Vec3(7.0f, 2.0f, 0.0f));
    // Counted after the case has placed its pool and before the shot, so that the later check
    // measures what the flight itself added.
    const size_t splashesBefore = c.splash ? bw.Active(*c.splash) : 0;
    bw.FireRight(Vec3(-1.0f, 2.0f, 0.0f), 20.0f, 1.0f, excludeLayer, exclude);
    bw.Frames(30);
    EXPECT_EQ(target->strikes.size(), c.targetStruck ? 1u : 0u);
    if (frontTarget) {
      EXPECT_EQ(frontTarget->strikes.size(), c.frontStruck ? 1u : 0u);
    }
    for (PrefabName s : {PrefabName::WaterSplash, PrefabName::AcidSplash, PrefabName::LavaSplash}) {
      // The splash named by the case must rise by exactly one. The other kinds must be at zero,
      // which also catches a pool that answers with the wrong liquid's splash.
      const size_t expected = c.splash && s == *c.splash ? splashesBefore + 1 : 0;
      EXPECT_EQ(bw.Active(s), expected) << engine::enumName(s) << ": one splash however long it spends inside";
    }
  }
}

// The exclusions test different objects: the layer the struck body's, the list the struck
// collider's own.
TEST(BulletPassThrough, TheExcludeLayerTestsTheBodysObjectAndTheListTheCollidersObject) {
  struct Case {
    const char* name;
    bool byLayer;  // exclude the body's layer, else list the body's root object
    bool struck;
  };
  const Case cases[] = {
      {"body's layer excluded, collider child on another layer", true, false},
      {"body's root listed, its collider on a child", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulletWorld bw;
    StrikeTarget* t = bw.Target(Vec3(3.0f, 2.0f, 0.0f), MaterialType::Concrete, LayermaskConfig::Layer_Human);
    // Its only collider on a child of another layer.
    engine::GameObject& root = t->gameObject();
    // With the root's own collider off, the child's is the one shape of this body that the cast
    // can meet, so the collider's object and the body's object are now different ones.
    root.getComponent<engine::BoxCollider>()->setEnabled(false);
    engine::GameObject* child = bw.scene().createObject("Skin", root.transform().position(), engine::identityQuat());
    child->setParent(&root);
    child->setLayer(LayerOf(LayermaskConfig::Layer_Weapon));
    child->addComponent<engine::BoxCollider>();
    bw.Frames(1);
    // The body is on Human and the collider on Weapon. Excluding Human lets the shot through,
    // which could not happen if the collider's own layer were the one compared. Listing the root
    // does not help it through, because the object struck is the child.
    if (c.byLayer) bw.FireRight(Vec3(0.0f, 2.0f, 0.0f), 20.0f, 1.0f, LayerOf(LayermaskConfig::Layer_Human));
    else bw.FireRight(Vec3(0.0f, 2.0f, 0.0f), 20.0f, 1.0f, -1, {&root});
    bw.Frames(10);
    EXPECT_EQ(t->strikes.size(), c.struck ? 1u : 0u);
  }
}

TEST(BulletImpact, EachMaterialGivesItsSparkAndSoundAndEveryHitTheSmokePuff) {
  struct Case {
    MaterialType material;
    std::optional<PrefabName> spark;
    std::optional<SoundID> sound;
  };
  const Case cases[] = {
      {MaterialType::Meat, PrefabName::BloodSpark, std::nullopt},
      {MaterialType::Plastic, PrefabName::PlasticSpark, std::nullopt},
      {MaterialType::Wood, PrefabName::WoodSpark, SoundID::WallHit},
      {MaterialType::Metal, PrefabName::MetalSpark, SoundID::SteelHit},
      {MaterialType::Concrete, PrefabName::BrickSpark, SoundID::WallHit},
      {MaterialType::Fabric, PrefabName::SnowSpark, std::nullopt},
      {MaterialType::None, std::nullopt, std::nullopt},
  };
  // All six sparks are checked for each material, so a wrong spark fails the test just as a
  // missing one does.
  const PrefabName sparks[] = {PrefabName::BloodSpark, PrefabName::PlasticSpark, PrefabName::MetalSpark,
                               PrefabName::BrickSpark, PrefabName::WoodSpark,    PrefabName::SnowSpark};
  for (const Case& c : cases) {
    SCOPED_TRACE(engine::enumName(c.material));
    BulletWorld bw;
    StrikeTarget* target = bw.Target(Vec3(3.0f, 2.0f, 0.0f), c.material);
    bw.FireRight(Vec3(0.5f, 2.0f, 0.0f));
    // Two frames are enough to cross the 2.5 units to the target's centre, and few enough that the
    // sparks, sounds and smoke are still running when they are counted.
    bw.Frames(2);
    ASSERT_EQ(target->strikes.size(), 1u);
    for (PrefabName s : sparks) EXPECT_EQ(bw.Active(s), c.spark && *c.spark == s ? 1u : 0u) << engine::enumName(s);
    for (SoundID s : {SoundID::WallHit, SoundID::SteelHit})
      EXPECT_EQ(bw.Playing(s), c.sound && *c.sound == s ? 1u : 0u) << engine::enumName(s);
    // This holds for the material None as well, which gives neither spark nor sound: the puff
    // belongs to the hit and not to the material.
    EXPECT_EQ(bw.Active(PrefabName::EffectDirectionSmoke), 1u);
  }
}

TEST_F(BulletFlight, MapOnesSideWallStopsItWithABrickSparkAndThePuffAndNoSound) {
  BaseBulletController* b = w.FireRight(Vec3(15.0f, 2.0f, 0.0f));
  engine::Ref<engine::GameObject> shot(&b->gameObject());
  w.Frames(20);
  EXPECT_FALSE(shot->activeSelf()) << "back in its pool";
  // The pooled object is deactivated but keeps its last position, so where the shot stopped can
  // still be read.
  EXPECT_LT(b->transform().position().x, 20.0f) << "the wall's face is at x 20";
  EXPECT_EQ(w.Active(PrefabName::BrickSpark), 1u);
  EXPECT_EQ(w.Active(PrefabName::EffectDirectionSmoke), 1u);
  // The wall gives the same brick spark as a Concrete target, but a Concrete target also plays
  // WallHit. Here both hit sounds must stay silent.
  for (SoundID s : {SoundID::WallHit, SoundID::SteelHit}) EXPECT_EQ(w.Playing(s), 0u) << engine::enumName(s);
}

TEST(BulletImpact, ThePuffTurnsItsLocalZOntoTheFlightAndTakesTheProjectilesScale) {
  for (const float angle : {0.0f, 40.0f, 180.0f}) {
    SCOPED_TRACE(angle);
    BulletWorld bw;
    const Vec3 dir(std::cos(glm::radians(angle)), std::sin(glm::radians(angle)), 0.0f);
    // The target is set three units along the flight whatever the angle: at 40 degrees it stands
    // near (4.30, 4.93), at 180 degrees at (-1, 3).
    bw.Target(Vec3(2.0f, 3.0f, 0.0f) + dir * 3.0f);
    bw.Fire(PrefabName::BulletPistol, Vec3(2.0f, 3.0f, 0.0f), engine::euler(0.0f, 0.0f, angle), 10.0f, 1.5f);
    bw.Frames(2);
    ASSERT_EQ(bw.Active(PrefabName::EffectDirectionSmoke), 1u);
    // The count above has shown that exactly one puff is active, so the last active one must be
    // the one this shot made.
    engine::GameObject* smoke = SimplePool::GetLastActiveobj(bw.Prefab(PrefabName::EffectDirectionSmoke));
    ASSERT_NE(smoke, nullptr);
    const Vec3 forward = smoke->transform().rotation() * Vec3(0.0f, 0.0f, 1.0f);
    // Both vectors have length one, so a dot product of 1 means they point the same way. At 180
    // degrees a puff that ignored the flight's direction would fail here.
    EXPECT_NEAR(glm::dot(forward, dir), 1.0f, 1e-4f);
    EXPECT_EQ(smoke->transform().localScale(), Vec3(1.5f));
  }
}

// A 1 x 1 cast meets the trunk or the upper arm before a hanging forearm from every side, so
// the shot flies in at forearm height and strikes the first part there.
TEST_F(BulletFlight, APistolShotAtForearmHeightTakesTwentyFromOnePartWoundsItAndLeavesTheManStanding) {
  HumanController* h = w.effects().w().Spawn<HumanController>(0.0f, kMapFloorY + 0.05f, -90.0f, kTomatoMan);
  ASSERT_NE(h, nullptr);
  // The man is spawned slightly above the floor and needs time to settle. Without a stable stance
  // first, a later fall could not be blamed on the shot.
  w.Seconds(1.5f);
  ASSERT_TRUE(HumanWorld::Standing(h));
  std::vector<BodyPartTomato*> parts = h->gameObject().getComponentsInChildren<BodyPartTomato>();
  std::vector<float> before;
  // Healths are stored in the order of the parts list, so the same index finds a part's value
  // before and after the shot.
  for (BodyPartTomato* p : parts) before.push_back(p->Health());
  const Vec3 hand = EffectsWorld::Part(h, "HandRight")->transform().position();
  w.FireRight(Vec3(hand.x - 3.0f, hand.y, 0.0f), 20.0f);
  w.Frames(10);
  int struck = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    const float lost = before[i] - parts[i]->Health();
    // An exact comparison works because an untouched part's health is never written between the
    // two readings, so the difference is exactly zero.
    if (lost == 0.0f) continue;
    ++struck;
    SCOPED_TRACE(parts[i]->gameObject().name());
    EXPECT_FLOAT_EQ(lost, 20.0f);
    EXPECT_FALSE(parts[i]->poolBloods.empty()) << "a wound with blood";
  }
  EXPECT_EQ(struck, 1);
  EXPECT_EQ(w.Active(PrefabName::BloodSpark), 1u);
  // A fall would take time to show, so the man is watched for two more seconds before his stance
  // is judged.
  w.Seconds(2.0f);
  EXPECT_TRUE(HumanWorld::Standing(h)) << "a pistol jolts a part, never the whole human";
}

TEST_F(BulletFlight, AFlightOfAThousandUnitsEndsInThePool) {
  // Outside the arena's right wall nothing but the backdrop ("Default") lies ahead.
  BaseBulletController* b = w.Fire(PrefabName::BulletSniper, Vec3(30.0f, 5.0f, 0.0f), engine::identityQuat(), 10.0f);
  engine::Ref<engine::GameObject> shot(&b->gameObject());
  const float flight = BaseBulletController::kFlightLength / b->speedMove;
  // The end of the flight is closed in on from both sides: still active 0.2 seconds before the
  // computed time, back in the pool 0.2 seconds after it.
  w.Seconds(flight - 0.2f);
  EXPECT_TRUE(shot->activeSelf()) << "still flying";
  w.Seconds(0.4f);
  EXPECT_FALSE(shot->activeSelf());
  // The start at x 30 plus a flight of 1000 gives 1030. Ending there shows that the length of the
  // flight stopped it and not something it struck.
  EXPECT_NEAR(b->transform().position().x, 1030.0f, 0.5f);
}

TEST_F(BulletFlight, AResetDestroysTheProjectilesInFlight) {
  std::vector<engine::Ref<engine::GameObject>> shots;
  for (int i = 0; i < 3; ++i)
    shots.emplace_back(&w.FireRight(Vec3(-15.0f, 1.0f + 2.0f * float(i), 0.0f))->gameObject());
  w.Frames(2);
  w.root().gameEvents->onResetGame.raise();
  w.Frames(1);
  for (const auto& s : shots) EXPECT_FALSE(s) << "destroyed, not pooled";
  // A pool that still held on to the destroyed shots could hand one of them out here, so firing
  // again tests that it has let them go.
  BaseBulletController* next = w.FireRight(Vec3(-15.0f, 1.0f, 0.0f));
  ASSERT_NE(next, nullptr) << "the pool makes a fresh copy after the reset";
  w.Frames(2);
  EXPECT_TRUE(next->gameObject().activeSelf());
}

TEST_F(BulletFlight, AfterWarmUpTwoHundredShotsMakeNoNewProjectileSparkOrPuff) {
  auto volley = [&] {
    // No frame passes inside the loop, so all 200 are in flight at once and none can be reused
    // within a volley. They start 3 units short of the wall's face, at heights from -4 to 5.95.
    for (int i = 0; i < 200; ++i) w.FireRight(Vec3(17.0f, -4.0f + 0.05f * float(i), 0.0f));
    w.Frames(4);
    EXPECT_EQ(w.Active(PrefabName::BulletPistol), 0u) << "every shot struck the wall";
  };
  volley();
  w.Seconds(1.0f);  // the sparks and puffs return
  const size_t made[] = {w.Made(PrefabName::BulletPistol), w.Made(PrefabName::BrickSpark),
                         w.Made(PrefabName::EffectDirectionSmoke)};
  // This proves that the warm-up really needed 200 separate copies. Had some been reused already,
  // the second volley would be a weaker test.
  EXPECT_EQ(made[0], 200u);
  // With everything back in its pool, the same volley must be served from stock. A single object
  // that failed to return would raise one of the totals below.
  volley();
  EXPECT_EQ(w.Made(PrefabName::BulletPistol), made[0]);
  EXPECT_EQ(w.Made(PrefabName::BrickSpark), made[1]);
  EXPECT_EQ(w.Made(PrefabName::EffectDirectionSmoke), made[2]);
}

}  // namespace
}  // namespace VelmoFramework::testing
