// The resize, acid and sine-blaster projectiles, a launcher whose projectile cannot be
// created, and the projectile's queries seeing what changed in the world and only then.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/render/line_renderer.hpp"
#include "sandbox/VehiclePartSeam.hpp"
#include "weapons/BulletSubclasses.hpp"
#include "weapons/ProjectileLaunch.hpp"
#include "weapons/tests/BulletFixture.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::Vec3;

// Records the size the resize projectile asks for.
class ResizeRecorder : public StrikeTarget {
 public:
  static void reflect(engine::Reflector<ResizeRecorder>& r) { r.base<StrikeTarget>(); }
  // Only records the request and leaves the transform alone, so the scale a test sets stays put
  // and `sizes` shows both the value asked for and how often.
  void Resize(float scale) override { sizes.push_back(scale); }
  std::vector<float> sizes;
};

// A vehicle's piece, which hands resizing to the object that carries its vehicle.
class PieceOfVehicle : public ResizeRecorder, public IVehiclePart {
 public:
  static void reflect(engine::Reflector<PieceOfVehicle>& r) { r.base<ResizeRecorder>(); }
  // Paired with `GetParentControll`: the piece reports itself as connected and then names the
  // vehicle's object, which is where the resize has to end up.
  bool IsConnectedMainVehicle() override { return true; }
  engine::GameObject* GetParentControll() override { return vehicle.get(); }
  engine::Ref<engine::GameObject> vehicle;
};

// A living root that counts its deaths.
class LivingBox : public StrikeTarget, public ILiveObject {
 public:
  static void reflect(engine::Reflector<LivingBox>& r) { r.base<StrikeTarget>(); }
  // Derived from the count, so the first `Dead()` makes it true for good, while a second call
  // would still show as `deaths == 2`.
  bool IsDied() override { return deaths > 0; }
  TeamLivingType GetTeamType() override { return TeamLivingType::None; }
  void EndDrag() override { StrikeTarget::EndDrag(); }
  void SetInitLayer(int /*layer*/) override {}
  engine::Vec3 GetRandomPosBody() override { return transform().position(); }
  void LostControll(float /*timeDelayDead*/) override {}
  void Dead() override { ++deaths; }
  int deaths = 0;
};

// Fires its projectile template through TakeProjectile, as every launcher does.
class FixtureLauncher : public engine::Component {
 public:
  static void reflect(engine::Reflector<FixtureLauncher>& /*r*/) {}
  // Returns false when no projectile was handed out; `StartMove` is then never reached. The
  // launcher passes its own object along with each shot.
  bool Fire(float damage) {
    IBullet* bullet =
        TakeProjectile(prefab.get(), transform().position(), transform().rotation(), reported, &gameObject());
    if (!bullet) return false;
    bullet->StartMove(damage, 1.0f, -1, {&gameObject()});
    return true;
  }
  engine::Ref<engine::GameObject> prefab;
  // Handed to `TakeProjectile` on every shot and kept between shots, which is what lets a launcher
  // that fails three times log only once.
  bool reported = false;
};

// A copy of T made in code on a box body, its objectID one with a row.
template <class T>
T* Make(BulletWorld& w, const Vec3& at, std::function<void(T&)> setUp = {}) {
  engine::GameObject* o = w.scene().createObject("Made", at, engine::identityQuat());
  // Inactive while it is being put together, so that the components first become active with their
  // layer, objectID and `setUp` values in place.
  o->setActive(false);
  o->setLayer(LayermaskConfig::LayerOf(LayermaskConfig::Layer_Weapon));
  o->addComponent<engine::BoxCollider>();
  // Kinematic, so gravity does not pull the box off the line of the shot before it is struck.
  o->addComponent<engine::RigidBody>()->setKinematic(true);
  T* c = o->addComponent<T>();
  c->objectID = ObjectID::CrossbowArrow;
  if (setUp) setUp(*c);
  o->setActive(true);
  return c;
}

// A resize projectile, which no launcher fires and no template carries: made in code.
BulletResizeObject* ResizeShot(BulletWorld& w, const Vec3& at, bool down) {
  engine::GameObject* o = w.scene().createObject("ResizeShot", at, engine::identityQuat());
  // The same order as in `Make`: fields are filled while the object is inactive, then it is
  // activated, and only then does `StartMove` send it off.
  o->setActive(false);
  auto* b = o->addComponent<BulletResizeObject>();
  b->objectID = ObjectID::CrossbowArrow;
  b->speedMove = 40.0f;
  b->distanceRaycast = 2.0f;
  b->isScaleDown = down;
  o->setActive(true);
  b->StartMove(10.0f, 1.0f, -1, {});
  return b;
}

TEST(BulletResize, TheStruckItemIsAskedForItsSizeAboutPointThreeWithinPointThreeAndFive) {
  struct Case {
    const char* name;
    float scaleX;
    bool down;
    float expected;
  };
  // One step is 0.3 and the result is held within 0.3 to 5: 4.9 + 0.3 = 5.2 becomes 5, 1 + 0.3 =
  // 1.3, 0.4 - 0.3 = 0.1 becomes 0.3, and a scale of -2 counts as 2, giving 1.7.
  const Case cases[] = {
      {"up from 4.9 stops at 5", 4.9f, false, 5.0f},
      {"up from 1", 1.0f, false, 1.3f},
      {"down from 0.4 stops at 0.3", 0.4f, true, 0.3f},
      {"down from a mirrored 2", -2.0f, true, 1.7f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulletWorld w;
    auto* target = Make<ResizeRecorder>(w, Vec3(3.0f, 2.0f, 0.0f));
    // Only x carries the mirroring sign; y gets the same magnitude, so the mirrored case differs
    // from a plain 2 in nothing but that sign.
    target->transform().setLocalScale(Vec3(c.scaleX, std::abs(c.scaleX), 1.0f));
    ResizeShot(w, Vec3(0.0f, 2.0f, 0.0f), c.down);
    w.Frames(3);
    ASSERT_EQ(target->sizes.size(), 1u);
    EXPECT_NEAR(target->sizes[0], c.expected, 1e-5f);
    EXPECT_TRUE(target->strikes.empty()) << "only resizes";
    EXPECT_EQ(w.Active(PrefabName::BrickSpark), 0u);
    EXPECT_EQ(w.Active(PrefabName::EffectDirectionSmoke), 0u);
  }
}

TEST(BulletResize, AVehiclesPieceHandsTheResizeToItsVehicle) {
  BulletWorld w;
  auto* vehicle = Make<ResizeRecorder>(w, Vec3(8.0f, 2.0f, 0.0f));
  // The vehicle is linked through `setUp`, before the piece is activated. The piece stands at x =
  // 3, in front of the vehicle at x = 8, so the shot from x = 0 meets the piece first.
  auto* piece = Make<PieceOfVehicle>(w, Vec3(3.0f, 2.0f, 0.0f), [&](PieceOfVehicle& p) {
    p.vehicle = engine::Ref<engine::GameObject>(&vehicle->gameObject());
  });
  ResizeShot(w, Vec3(0.0f, 2.0f, 0.0f), false);
  w.Frames(3);
  EXPECT_TRUE(piece->sizes.empty());
  ASSERT_EQ(vehicle->sizes.size(), 1u);
  EXPECT_FLOAT_EQ(vehicle->sizes[0], 1.3f) << "the piece's own size, plus one step";
}

class AcidShot : public ::testing::Test {
 public:
  BaseBulletController* Fire(const Vec3& at, int excludeLayer = -1) {
    return w.Fire(PrefabName::BulletAcidGun, at, engine::identityQuat(), 10.0f, 1.0f, excludeLayer);
  }
  BulletWorld w;
};

TEST_F(AcidShot, ItIsBackInItsPoolHalfASecondOfGameTimeAfterItAppearsAPauseNotCounted) {
  BaseBulletController* b = Fire(Vec3(-18.0f, 3.0f, 0.0f));
  ASSERT_NE(dynamic_cast<BulletAcidController*>(b), nullptr);
  // The object is watched rather than the controller: a shot that goes back to its pool is
  // deactivated, not destroyed, so `activeSelf` tells whether it is out.
  engine::Ref<engine::GameObject> shot(&b->gameObject());
  w.Seconds(0.2f);
  // At time scale 0 the next second adds no game time. The shot has then lived 0.2 s, reaches 0.4
  // s after the following step and 0.6 s after the last, which puts the half second between the
  // final two checks.
  w.scene().time().setTimeScale(0.0f);
  w.Seconds(1.0f);
  w.scene().time().setTimeScale(1.0f);
  EXPECT_TRUE(shot->activeSelf()) << "paused time does not count";
  w.Seconds(0.2f);
  EXPECT_TRUE(shot->activeSelf());
  w.Seconds(0.2f);
  EXPECT_FALSE(shot->activeSelf());
}

TEST(AcidShotTable, ItKillsALivingRootItStrikesAndSplashesButPassesAnExcludedOne) {
  struct Case {
    const char* name;
    bool excluded;
  };
  for (const Case c : {Case{"struck", false}, Case{"on the exclude layer", true}}) {
    SCOPED_TRACE(c.name);
    // A new world for each case, so the counts of active splashes and sparks start from nothing.
    BulletWorld bw;
    auto* living = Make<LivingBox>(bw, Vec3(3.0f, 2.0f, 0.0f));
    // `Make` puts objects on the weapon layer; this one moves to the human layer because that is
    // the layer the second case excludes.
    living->gameObject().setLayer(LayermaskConfig::LayerOf(LayermaskConfig::Layer_Human));
    const int layer = c.excluded ? LayermaskConfig::LayerOf(LayermaskConfig::Layer_Human) : -1;
    bw.Fire(PrefabName::BulletAcidGun, Vec3(0.0f, 2.0f, 0.0f), engine::identityQuat(), 10.0f, 1.0f, layer);
    bw.Frames(4);
    EXPECT_EQ(living->deaths, c.excluded ? 0 : 1);
    EXPECT_TRUE(living->strikes.empty()) << "acid deals no damage of its own";
    EXPECT_EQ(bw.Active(PrefabName::AcidSplash), c.excluded ? 0u : 1u);
    EXPECT_EQ(bw.Active(PrefabName::BrickSpark), 0u);
  }
}

TEST_F(AcidShot, OnAMeatPartItSplashesAndTheHumanDiesHalfASecondLater) {
  HumanController* h = w.effects().w().Spawn<HumanController>(0.0f, kMapFloorY + 0.05f, -90.0f, kTomatoMan);
  ASSERT_NE(h, nullptr);
  w.Seconds(1.5f);
  // The arm's position is read only after the human has had 1.5 s to settle, since the shot is
  // aimed at exactly this height.
  const Vec3 arm = EffectsWorld::Part(h, "ArmRight")->transform().position();
  Fire(Vec3(arm.x - 3.0f, arm.y, 0.0f));
  w.Frames(5);
  EXPECT_EQ(w.Active(PrefabName::AcidSplash), 1u);
  EXPECT_FALSE(h->isDied) << "the part's root is the human: no Dead on it at once";
  // Five frames at 0.02 s plus this wait make about 0.7 s since the shot, past the half second
  // after which the human dies.
  w.Seconds(0.6f);
  EXPECT_TRUE(h->isDied);
}

TEST_F(AcidShot, ItsSpreadStaysWithinThreeDegreesOverASeededRun) {
  // A fixed seed makes the run repeatable; without it the checks that the spread passes 2 degrees
  // on both sides would depend on chance.
  engine::setSeed(7);
  float lo = 0.0f, hi = 0.0f;
  for (int i = 0; i < 200; ++i) {
    BaseBulletController* b = Fire(Vec3(-18.0f, -4.0f + 0.04f * float(i), 0.0f));
    float z = b->transform().eulerAngles().z;
    // Folds angles above 180 to the negative side, so that 358 counts as -2 and does not become
    // the maximum.
    if (z > 180.0f) z -= 360.0f;
    lo = std::min(lo, z);
    hi = std::max(hi, z);
    // Despawned before a frame runs: only the rotation given at launch matters, and the 200 shots
    // never fill the world.
    SimplePool::Despawn(&b->gameObject());
  }
  EXPECT_GE(lo, -3.0f);
  EXPECT_LE(hi, 3.0f);
  // The two bounds above would also hold for a shot with no spread at all, so the angles must also
  // reach past 2 degrees each way.
  EXPECT_LT(lo, -2.0f) << "spread over the whole range";
  EXPECT_GT(hi, 2.0f);
}

TEST(BulletSine, ItsFirstChildSwingsToOneAndBackEveryPointOneFiveSecondsWhileItFliesStraight) {
  BulletWorld w;
  BaseBulletController* b =
      w.Fire(PrefabName::BulletSineBlaster, Vec3(-18.0f, 3.0f, 0.0f), engine::identityQuat(), 10.0f);
  auto* sine = dynamic_cast<BulletSineBlaster*>(b);
  ASSERT_NE(sine, nullptr);
  ASSERT_TRUE(sine->mainSprite);
  const engine::Transform& sprite = sine->mainSprite->transform();
  // Each starts at the opposite end of the 0 to 1 range, so the first samples replace them and
  // neither keeps a value the sprite never had.
  float lo = 1.0f, hi = 0.0f;
  int turns = 0;
  float last = 0.0f;
  bool rising = true;
  for (int i = 0; i < 30; ++i) {  // 0.6 s: two swings out and back
    w.Frames(1);
    const Vec3 p = sprite.localPosition();
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
    lo = std::min(lo, p.y);
    hi = std::max(hi, p.y);
    // A turn is counted at the first falling sample after a rise; clearing `rising` keeps the rest
    // of the descent from counting again, and the next line arms it for the next swing. Samples
    // 0.9, 1.0, 0.9, 0.7 count once.
    if (rising && p.y < last) ++turns, rising = false;
    if (!rising && p.y > last) rising = true;
    last = p.y;
    EXPECT_NEAR(b->transform().position().y, 3.0f, 1e-4f) << "the projectile itself flies straight";
  }
  EXPECT_GE(lo, 0.0f);
  EXPECT_LE(hi, 1.0f);
  // Frames fall at 0.14 s and 0.16 s, not on the peak at 0.15 s, so the highest sample may stay a
  // little below 1.
  EXPECT_GT(hi, 0.95f);
  EXPECT_EQ(turns, 2) << "out at 0.15 s and 0.45 s";
}

TEST(BulletSine, ItsTrailStartsEmptyAtEveryLaunch) {
  BulletWorld w;
  auto* sine = dynamic_cast<BulletSineBlaster*>(
      w.Fire(PrefabName::BulletSineBlaster, Vec3(-18.0f, 3.0f, 0.0f), engine::identityQuat(), 10.0f));
  ASSERT_NE(sine, nullptr);
  ASSERT_TRUE(sine->trail);
  for (int i = 0; i < 10; ++i) {
    w.Frames(1);
    sine->trail->advance(w.scene().time().preciseFrameTime());  // the renderer's part, headless
  }
  EXPECT_GT(sine->trail->pointCount(), 1) << "it drew a trail";
  SimplePool::Despawn(&sine->gameObject());
  auto* again = dynamic_cast<BulletSineBlaster*>(
      w.Fire(PrefabName::BulletSineBlaster, Vec3(-18.0f, -2.0f, 0.0f), engine::identityQuat(), 10.0f));
  // Without the same copy the next check would prove nothing, because a newly made trail is empty
  // anyway. A reused one could still hold the points of its first flight.
  ASSERT_EQ(again, sine) << "the same copy from the pool";
  EXPECT_EQ(again->trail->pointCount(), 0);
}

TEST(BulletLauncher, AProjectileWhoseObjectIdHasNoRowIsNotFiredAndTheLauncherLogsOnce) {
  const std::string unlisted =
      R"({"name": "unlistedBullet", "components": [{"type": "BaseBulletController", "objectID": "RocketS400",)"
      R"( "speedMove": 40, "distanceRaycast": 2}]})";
  BulletWorld w({}, {{"WeaponsTests/unlistedBullet.json", unlisted}});
  struct Case {
    const char* name;
    // A function rather than a pointer, so each template is fetched inside the loop, after that
    // case's log capture has begun.
    std::function<engine::GameObject*()> prefab;
    bool fires;
  };
  const Case cases[] = {
      {"pistol projectile", [&] { return w.Prefab(PrefabName::BulletPistol); }, true},
      {"objectID without a row",
       [&] { return engine::TemplateLibrary::of(w.scene()).load("WeaponsTests/unlistedBullet"); }, false},
      {"no template", [] { return nullptr; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::log::Capture log;
    engine::GameObject* prefab = c.prefab();
    auto* launcher = w.scene()
                         .createObject("Launcher", Vec3(-10.0f, 2.0f, 0.0f), engine::identityQuat())
                         ->addComponent<FixtureLauncher>();
    // Every case has a new launcher, whose `reported` starts false; a shared one would already be
    // silent when the second failing case came.
    launcher->prefab = engine::Ref<engine::GameObject>(prefab);
    StrikeTarget* target = w.Target(Vec3(-6.0f, 2.0f, 0.0f));
    // Three shots tell one log line per launcher from one per shot, and show that a working
    // launcher strikes its target each time.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(launcher->Fire(20.0f), c.fires);
      w.Frames(5);
    }
    EXPECT_EQ(target->strikes.size(), c.fires ? 3u : 0u);
    if (prefab) {
      EXPECT_EQ(w.Active(prefab), 0u) << "nothing left in flight";
    }
    size_t lines = 0;
    // The comparison adds 1 for a line that contains the text and 0 for any other.
    for (const auto& line : log.lines()) lines += line.text.find("fires nothing") != std::string::npos;
    EXPECT_EQ(lines, c.fires ? 0u : 1u);
    // Both are removed before the next case, which puts a launcher and a target at the same two
    // places.
    w.scene().destroy(&launcher->gameObject());
    w.scene().destroy(&target->gameObject());
    w.Frames(1);
  }
}

// The world's queries rescan only after a change to what they see; a projectile, which has
// no body or collider, changes nothing.
TEST(BulletQueries, AFlightCausesNoRescanAndTheNextShotSeesEveryChangeOfATarget) {
  BulletWorld w;
  auto* world = w.scene().system<engine::PhysicsWorld>();
  StrikeTarget* near = w.Target(Vec3(3.0f, 2.0f, 0.0f));
  StrikeTarget* far = w.Target(Vec3(9.0f, 2.0f, 0.0f));
  // Lets the queries take in the two new targets before the scan count is read as the baseline.
  w.Frames(5);
  const auto scans = world->scanCount();
  w.Frames(5);
  ASSERT_EQ(world->scanCount(), scans) << "a still world does not rescan";
  // Flies at y = 5, well above both targets at y = 2, so the shot's movement is the only thing
  // happening in the world.
  w.FireRight(Vec3(-15.0f, 5.0f, 0.0f));
  w.Frames(10);
  EXPECT_EQ(world->scanCount(), scans) << "a projectile-only move";

  struct Change {
    const char* name;
    std::function<void()> apply;
    bool nearStruck;
  };
  // The changes build on one another: each applies to what the one before left behind, so \"moved
  // back\" and \"back on Weapon\" undo their predecessors. The order must be kept.
  const Change changes[] = {
      {"unchanged", [] {}, true},
      {"moved out of the way", [&] { near->transform().setPosition(Vec3(3.0f, 6.0f, 0.0f)); }, false},
      {"moved back", [&] { near->transform().setPosition(Vec3(3.0f, 2.0f, 0.0f)); }, true},
      {"put on Default", [&] { near->gameObject().setLayer(0); }, false},
      {"back on Weapon", [&] { near->gameObject().setLayer(LayermaskConfig::LayerOf("Weapon")); }, true},
      {"deactivated", [&] { near->gameObject().setActive(false); }, false},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    // Strikes pile up over the whole loop, so each case compares against the counts from just
    // before its own shot.
    const size_t nearBefore = near->strikes.size(), farBefore = far->strikes.size();
    // No frame runs between the change and the shot, so the queries have to notice the change
    // without a quiet frame to catch up in.
    c.apply();
    w.FireRight(Vec3(0.0f, 2.0f, 0.0f));
    w.Frames(15);
    // Both targets lie on the line of fire, near at x = 3 and far at x = 9. Exactly one is struck
    // per shot: far is hit only when near is out of the way.
    EXPECT_EQ(near->strikes.size() - nearBefore, c.nearStruck ? 1u : 0u);
    EXPECT_EQ(far->strikes.size() - farBefore, c.nearStruck ? 0u : 1u);
  }
}

}  // namespace
}  // namespace VelmoFramework::testing
