// The exploding projectiles in Map1, on fixture templates of each class whose blast damage is
// a fixture row's: the direct hit, the blast's shares and pushes, where they blow up, water,
// the sound and effect of each class, and scale.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/assets/templates.hpp"
#include "engine/core/ref.hpp"
#include "framework/TagConfig.hpp"
#include "weapons/BaseBulletExplosionController.hpp"
#include "weapons/tests/BulletFixture.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::Vec3;

// These two repeat numbers written elsewhere: the 50 in kFixtureRow and the radiusEffect of 3 in
// FixtureProjectile. Share works out the expected damage from them, so they must be changed
// together.
constexpr float kRowDamage = 50.0f;
constexpr float kRadius = 3.0f;

// The launcher's row feeds the blast.
const char* kFixtureRow =
    "RocketLaucher,Rocket Launcher,3,50,FireArm,,WeaponFixtures/rocketLauncher,0,true,false,,,,,\n";

// A slow fixture projectile of `type`, so where it stands when it strikes is known to 0.2.
std::string FixtureProjectile(const char* type) {
  // The class name serves as the component's type, so one text yields a template for each class
  // with equal numbers. The objectID ties the projectile to kFixtureRow, which supplies its blast
  // damage.
  return std::string(R"({"name": "Fixture)") + type + R"(", "layer": "Weapon", "components": [{"type": ")" + type +
         R"(", "objectID": "RocketLaucher", "speedMove": 10, "distanceRaycast": 1.5, "radiusEffect": 3,
            "maxForceExplosion": 400, "upwardForce": 0.5}]})";
}
const char* const kClasses[] = {"BaseBulletExplosionController", "BulletRocketLauncher", "BulletNaval",
                                "BulletTitanLaser"};
std::map<std::string, std::string> FixtureFiles() {
  std::map<std::string, std::string> files;
  // The files are keyed with the .json ending, while the tests load the same templates by path
  // without it.
  for (const char* c : kClasses) files[std::string("WeaponFixtures/") + c + ".json"] = FixtureProjectile(c);
  return files;
}

class ExplosiveFlight : public ::testing::Test {
 public:
  // A copy of the class's fixture from its pool at `at`, flying along +x, started as a
  // launcher starts it.
  BaseBulletExplosionController* Fire(const char* type, const Vec3& at, float damage = 20.0f, float scale = 1.0f,
                                      int excludeLayer = -1, const std::vector<engine::GameObject*>& exclude = {}) {
    engine::GameObject* prefab = engine::TemplateLibrary::of(w.scene()).load(std::string("WeaponFixtures/") + type);
    // A missing template or component comes back as null, which the callers check before they use
    // the projectile.
    if (!prefab) return nullptr;
    engine::GameObject* o = SimplePool::Spawn(prefab, at, engine::identityQuat());
    IBullet* bullet = o ? o->getComponent<IBullet>() : nullptr;
    if (!bullet) return nullptr;
    bullet->StartMove(damage, scale, excludeLayer, exclude);
    return o->getComponent<BaseBulletExplosionController>();
  }
  // A free floating recording box, heavy enough that a push does not fling it out of the arena.
  StrikeTarget* Body(const Vec3& at, Vec3 size = Vec3(1.0f)) {
    StrikeTarget* t = w.Target(at, MaterialType::Concrete, LayermaskConfig::Layer_Weapon, size, true);
    t->getComponent<engine::RigidBody>()->setMass(20.0f);
    return t;
  }
  // The share of a body that stood at `at` when the blast went off at `p`.
  static float Share(const Vec3& p, const Vec3& at) {
    // Distance is taken to the body's position and not to the nearest point of its collider. A
    // body 1.6 away gets 50 x (1 - 1.6 / 3), about 23.3, and from 3 units on the clamp makes the
    // share zero.
    const float d = glm::length(at - p);
    return kRowDamage * (1.0f - std::clamp(d / kRadius, 0.0f, 1.0f));
  }
  static Vec3 Velocity(const StrikeTarget* t) { return t->getComponent<engine::RigidBody>()->velocity(); }

  BulletWorld w{kFixtureRow, FixtureFiles()};
};

TEST_F(ExplosiveFlight, ADirectHitTakesTheLaunchersDamageThenEveryBodyInRangeItsShareAndAPush) {
  // The others are placed around a blast expected near x 1.5 to 1.75 on the line y 0. The bodies
  // above and below begin 1.1 from that line, outside the cast's half extent of 0.5, so this is
  // the one struck directly. The far body's nearest face is at least 4 away.
  StrikeTarget* struck = Body(Vec3(4.0f, 0.0f, 0.0f));
  StrikeTarget* near = Body(Vec3(1.4f, 1.6f, 0.0f));
  // Its position lies beyond the radius, its collider reaches in.
  StrikeTarget* reaching = Body(Vec3(1.4f, 3.6f, 0.0f), Vec3(1.0f, 2.0f, 1.0f));
  StrikeTarget* twice = Body(Vec3(1.4f, -1.6f, 0.0f));
  twice->gameObject().addComponent<engine::BoxCollider>()->setSize(Vec3(0.8f));
  StrikeTarget* far = Body(Vec3(-3.0f, 0.0f, 0.0f));
  w.Frames(1);
  BaseBulletExplosionController* b = Fire("BaseBulletExplosionController", Vec3(0.0f), 20.0f);
  ASSERT_NE(b, nullptr);
  engine::Ref<engine::GameObject> shot(&b->gameObject());
  // At 0.2 units a frame, twelve frames cover 2.4 units, more than the 1.75 it may need to strike.
  w.Frames(12);
  ASSERT_FALSE(shot->activeSelf()) << "back in its pool";
  const Vec3 p = b->transform().position();
  // The cast (half extent 0.5, length 1.5) first reaches the box's face at x 3.5 from 1.5 on.
  ASSERT_GE(p.x, 1.5f);
  ASSERT_LE(p.x, 1.75f) << "struck as the cast first reached the box";

  // The order matters: the direct hit is dealt first and the blast second, so the struck body
  // appears in both. From 1.5 to 1.75 its centre is 2.5 to 2.25 away, a share between about 8.3
  // and 12.5.
  ASSERT_EQ(struck->strikes.size(), 2u);
  EXPECT_FLOAT_EQ(struck->strikes[0].amount, 20.0f);
  EXPECT_EQ(struck->strikes[0].source, SourceTakeDamage::Bullet);
  EXPECT_NEAR(struck->strikes[0].point.x, 3.5f, 0.05f) << "at the hit point";
  EXPECT_NEAR(struck->strikes[1].amount, Share(p, Vec3(4.0f, 0.0f, 0.0f)), 1e-3f);
  EXPECT_EQ(struck->strikes[1].source, SourceTakeDamage::Explosion);
  EXPECT_EQ(struck->strikes[1].point, p) << "blast hits are at the centre";

  ASSERT_EQ(near->strikes.size(), 1u);
  EXPECT_NEAR(near->strikes[0].amount, Share(p, Vec3(1.4f, 1.6f, 0.0f)), 1e-3f);
  EXPECT_GT(near->strikes[0].amount, 10.0f);
  ASSERT_EQ(reaching->strikes.size(), 1u);
  // Its lower face is at 2.6, inside the radius of 3, but its centre is at least 3.6 away. The
  // blast therefore finds it and reports a hit, yet the amount is zero.
  EXPECT_FLOAT_EQ(reaching->strikes[0].amount, 0.0f);
  ASSERT_EQ(twice->strikes.size(), 2u) << "once per collider";
  EXPECT_TRUE(far->strikes.empty());

  w.Frames(1);
  EXPECT_GT(Velocity(near).y, 0.1f) << "pushed away from the centre";
  EXPECT_GT(Velocity(reaching).y, 0.01f) << "pushed, weakly, though undamaged";
  // The body below must move down. Since the fixture also has an upward force, the bodies above
  // alone would not prove that the push points away from the centre.
  EXPECT_LT(Velocity(twice).y, -0.1f);
  EXPECT_GT(Velocity(struck).x, 0.1f);
  // Exactly zero can be expected because the bodies float freely, so nothing but the shot and its
  // blast sets them moving.
  EXPECT_EQ(Velocity(far), Vec3(0.0f));
}

TEST_F(ExplosiveFlight, AtScaleTwoItFliesTwiceAsFastAndBlastsTwiceAsFarButTheDirectHitIsUnscaled) {
  struct Case {
    float scale;
    bool bystanderHit;
  };
  for (const Case c : {Case{1.0f, false}, Case{2.0f, true}}) {
    SCOPED_TRACE(c.scale);
    // A fresh arena for each case keeps bodies and effects of the last one out of the counts. Fire
    // launches into the fixture's own world, so the launch is written out here.
    BulletWorld bw{kFixtureRow, FixtureFiles()};
    StrikeTarget* struck =
        bw.Target(Vec3(12.0f, 0.0f, 0.0f), MaterialType::Concrete, LayermaskConfig::Layer_Weapon, Vec3(1.0f), true);
    // Its lower face is 3.75 above the flight line: out of reach of a radius of 3, and well within
    // 6 when the scale doubles it.
    StrikeTarget* bystander =
        bw.Target(Vec3(9.0f, 4.0f, 0.0f), MaterialType::Concrete, LayermaskConfig::Layer_Weapon, Vec3(0.5f), true);
    engine::GameObject* prefab = engine::TemplateLibrary::of(bw.scene()).load("WeaponFixtures/BulletRocketLauncher");
    ASSERT_NE(prefab, nullptr);
    engine::GameObject* o = SimplePool::Spawn(prefab, Vec3(0.0f), engine::identityQuat());
    o->getComponent<IBullet>()->StartMove(20.0f, c.scale, -1, {});
    // Fifteen frames in all take it 6 units at scale 2, still far from the box at 12, so the ten
    // measured frames are free flight.
    bw.Frames(5);
    const float x0 = o->transform().position().x;
    bw.Frames(10);
    // Ten frames of 0.02 s at speedMove 10 x scale.
    EXPECT_NEAR(o->transform().position().x - x0, 2.0f * c.scale, 0.01f) << "speedMove x scale";
    bw.Seconds(1.5f);
    ASSERT_FALSE(o->activeSelf());
    ASSERT_GE(struck->strikes.size(), 1u);
    // The direct hit stays at 20 at scale 2 as well, unlike the standard projectile's, which grows
    // with its scale.
    EXPECT_FLOAT_EQ(struck->strikes[0].amount, 20.0f);
    EXPECT_EQ(!bystander->strikes.empty(), c.bystanderHit);
  }
}

TEST_F(ExplosiveFlight, EachClassBlowsUpOnADefaultBoxWithItsSoundAndEffect) {
  struct Case {
    const char* type;
    std::optional<SoundID> sound;
    std::optional<PrefabName> effect;
  };
  // BulletNaval and BulletTitanLaser share a sound, so the effect alone tells those two apart.
  const Case cases[] = {
      {"BaseBulletExplosionController", SoundID::BombExplosion, std::nullopt},
      {"BulletRocketLauncher", SoundID::TomahawkExplosion, PrefabName::RocketExplosion},
      {"BulletNaval", SoundID::BulletNavalExplosion, PrefabName::BulletNavalExplosion},
      {"BulletTitanLaser", SoundID::BulletNavalExplosion, PrefabName::BulletTitanLaserExplosion},
  };
  const PrefabName effects[] = {PrefabName::RocketExplosion, PrefabName::BulletNavalExplosion,
                                PrefabName::BulletTitanLaserExplosion};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    BulletWorld bw{kFixtureRow, FixtureFiles()};
    // The standard projectile flies through a box on this layer. The exploding ones must stop and
    // blow up at it.
    bw.Block(Vec3(4.0f, 0.0f, 0.0f), LayermaskConfig::Layer_Default);
    StrikeTarget* behind = bw.Target(Vec3(6.0f, 0.0f, 0.0f));
    engine::GameObject* prefab = engine::TemplateLibrary::of(bw.scene()).load(std::string("WeaponFixtures/") + c.type);
    ASSERT_NE(prefab, nullptr);
    engine::GameObject* o = SimplePool::Spawn(prefab, Vec3(0.0f), engine::identityQuat());
    o->getComponent<IBullet>()->StartMove(20.0f, 1.0f, -1, {});
    bw.Frames(12);
    EXPECT_FALSE(o->activeSelf());
    EXPECT_LT(o->transform().position().x, 3.5f) << "stopped at the Default box";
    // Only a direct hit is ruled out for the body behind. Strikes from the blast are left out of
    // account, since a blast may reach past the box.
    EXPECT_TRUE(std::none_of(behind->strikes.begin(), behind->strikes.end(),
                             [](const Strike& s) { return s.source == SourceTakeDamage::Bullet; }));
    // An empty optional equals no value, so a class without an effect expects zero for all three.
    for (PrefabName e : effects) EXPECT_EQ(bw.Active(e), c.effect == e ? 1u : 0u) << engine::enumName(e);
    for (SoundID s : {SoundID::BombExplosion, SoundID::TomahawkExplosion, SoundID::BulletNavalExplosion})
      EXPECT_EQ(bw.Playing(s), c.sound == s ? 1u : 0u) << engine::enumName(s);
  }
}

TEST_F(ExplosiveFlight, MapOnesSideWallMakesItBlowUpThere) {
  BaseBulletExplosionController* b = Fire("BulletRocketLauncher", Vec3(15.0f, 2.0f, 0.0f));
  ASSERT_NE(b, nullptr);
  // One second at speed 10 is 10 units of flight, twice the 5 that separate the start from the
  // wall's face.
  w.Seconds(1.0f);
  EXPECT_FALSE(b->gameObject().activeSelf());
  EXPECT_LT(b->transform().position().x, 20.0f) << "the wall's face is at x 20";
  EXPECT_EQ(w.Active(PrefabName::RocketExplosion), 1u);
}

TEST_F(ExplosiveFlight, LiquidsSplashOnceAndExcludedThingsArePassedOnTheWayToTheBodyBehind) {
  struct Case {
    const char* name;
    std::function<void(BulletWorld&, int& excludeLayer, std::vector<engine::GameObject*>& exclude)> place;
    std::optional<PrefabName> splash;
  };
  const Case cases[] = {
      {"water", [](BulletWorld& bw, int&, auto&) { bw.Pool(Vec3(2.5f, 0.0f, 0.0f), TagConfig::Water); },
       PrefabName::WaterSplash},
      {"acid", [](BulletWorld& bw, int&, auto&) { bw.Pool(Vec3(2.5f, 0.0f, 0.0f), TagConfig::Acid); },
       PrefabName::AcidSplash},
      {"a body on the excluded layer",
       [](BulletWorld& bw, int& layer, auto&) {
         bw.Target(Vec3(2.5f, 0.0f, 0.0f), MaterialType::Concrete, LayermaskConfig::Layer_TeamRed);
         layer = LayermaskConfig::LayerOf(LayermaskConfig::Layer_TeamRed);
       },
       std::nullopt},
      {"a listed object",
       [](BulletWorld& bw, int&, std::vector<engine::GameObject*>& exclude) {
         exclude.push_back(&bw.Target(Vec3(2.5f, 0.0f, 0.0f))->gameObject());
       },
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulletWorld bw{kFixtureRow, FixtureFiles()};
    int layer = -1;
    std::vector<engine::GameObject*> exclude;
    c.place(bw, layer, exclude);
    StrikeTarget* behind = bw.Target(Vec3(7.0f, 0.0f, 0.0f));
    engine::GameObject* prefab = engine::TemplateLibrary::of(bw.scene()).load("WeaponFixtures/BulletRocketLauncher");
    engine::GameObject* o = SimplePool::Spawn(prefab, Vec3(0.0f), engine::identityQuat());
    o->getComponent<IBullet>()->StartMove(20.0f, 1.0f, layer, exclude);
    bw.Seconds(1.0f);
    EXPECT_FALSE(o->activeSelf());
    ASSERT_FALSE(behind->strikes.empty()) << "it flew on to the body behind";
    // The first strike must be the direct one. Had the projectile blown up at the thing in front,
    // the body behind would have had a blast strike first or none at all.
    EXPECT_EQ(behind->strikes[0].source, SourceTakeDamage::Bullet);
    for (PrefabName s : {PrefabName::WaterSplash, PrefabName::AcidSplash})
      EXPECT_EQ(bw.Active(s), c.splash == s ? 1u : 0u) << engine::enumName(s);
  }
}

TEST_F(ExplosiveFlight, AResetDestroysItInFlight) {
  BaseBulletExplosionController* b = Fire("BulletNaval", Vec3(0.0f, 2.0f, 0.0f));
  ASSERT_NE(b, nullptr);
  engine::Ref<engine::GameObject> shot(&b->gameObject());
  w.Frames(2);
  w.root().gameEvents->onResetGame.raise();
  // Flushing directly completes the destruction without another step of flight, so the reset alone
  // accounts for the missing projectile.
  w.scene().flushDestroyed();
  EXPECT_FALSE(shot) << "destroyed, not pooled";
}

}  // namespace
}  // namespace VelmoFramework::testing
