// Humans picking up, holding and dropping items and wearing accessories, headless on a floor
// with the stand-ins of assets/Tests/Humans: the sweeps and their choices, the grip of each
// kind of item, two-handed and rocket poses, drops by hand and by destruction, refused holds,
// the worn jetpack and parachute, the active toggle and aiming.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/physics/joint.hpp"
#include "engine/render/renderer.hpp"
#include "framework/GeneralVariables.hpp"
#include "humans/tests/HeldItemFixtures.hpp"
#include "humans/tests/PartFixture.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::GameObject;
using engine::JointMotion;
using engine::Quat;
using engine::Vec3;

// Spawn asks for the human by this path, so it has to equal the key in HoldingFiles without its
// .json ending.
constexpr const char* kHoldingMan = "HumanTests/HoldingMan";

// Records the slots of other work that holding calls, and every drop.
class HoldingHuman : public HumanController {
 public:
  // Only the base is reflected, so a template can fill in the same fields as for a
  // HumanController; the record is not one of them.
  static void reflect(engine::Reflector<HoldingHuman>& r) { r.base<HumanController>(); }
  // Each override writes its name down before it runs the base. Calls made from inside the base
  // therefore come later in the record, and the real work is still done, so tests can check its
  // results too.
  void AnimHandHoldGunAttackTween() override {
    record.Hear("AnimHandHoldGunAttackTween");
    HumanController::AnimHandHoldGunAttackTween();
  }
  void StopAutoAttack() override {
    record.Hear("StopAutoAttack");
    HumanController::StopAutoAttack();
  }
  void DropWeapon() override {
    record.Hear("DropWeapon");
    HumanController::DropWeapon();
  }
  // It grows from the spawn onwards. A test that wants only the calls of one step clears
  // record.calls just before that step.
  CallRecord record;
};

std::string HeldTable() { return ReadText(std::filesystem::path(TUMBLE_ASSETS_DIR) / held::kTable); }

// The human under test is the game's own TomatoMan with one text swapped, so body, joints and
// masses stay those of the real template. The search text includes the quotes and the single space
// after the colon, so it depends on how the JSON is laid out.
std::map<std::string, std::string> HoldingFiles() {
  const std::string man = ReadText(std::filesystem::path(TUMBLE_ASSETS_DIR) / "Objects/Living/TomatoMan.json");
  return {{"HumanTests/HoldingMan.json", Replaced(man, "\"type\": \"HumanController\"", "\"type\": \"HoldingHuman\"")}};
}

class HoldTest : public ::testing::Test {
 public:
  HoldTest() {
    RegisterHumanTestTypes();
    RegisterHeldItemFixtures();
    // The fixture is built anew for each test, but the static initialiser runs once per process,
    // so the type is added a single time. The comma only turns the call into a value to store.
    static const bool registered = (engine::TypeRegistry::add<HoldingHuman>("HoldingHuman"), true);
    (void)registered;
    w.root->generalVariables = std::make_unique<GeneralVariables>(w.root, 0.0f);
    gameplay = w.scene.createObject("Gameplay")->addComponent<GameplayMgr>();
    hud = std::make_unique<FakeGameplayHud>(*gameplay);
  }

  HoldingHuman* Spawn(float x = 0.0f) { return w.Spawn<HoldingHuman>(x, 0.05f, -90.0f, kHoldingMan); }
  // A stand-in placed and registered as the arena registers a drop.
  template <class T = HeldItemFixture>
  T* Place(const char* path, const Vec3& at) {
    // Null comes back both when the template cannot be made and when its object has no T. Callers
    // use the result unchecked, so the path has to be in the held-item table and the type has to
    // fit it.
    GameObject* o = engine::TemplateLibrary::of(w.scene).instantiate(path, at, engine::identityQuat());
    if (!o) return nullptr;
    gameplay->AddObjectToList(o);
    return o->getComponent<T>();
  }
  // A spawned human that has stood up, with `path` lying just in front of it.
  HoldingHuman* StandingWith(const char* path, HeldItemFixture** item) {
    // Human and item are placed before the same second runs, so both have settled when the test
    // begins. At x 1.2 the item is well inside the sweep of 10 that the tests use.
    HoldingHuman* h = Spawn();
    *item = Place(path, Vec3(1.2f, 0.3f, 0.0f));
    w.Seconds(1.0f);
    return h;
  }

  static BaseBodyPartController* PartOf(HumanController* h, const char* name) {
    return HumanWorld::PartObject(h, name)->getComponent<BaseBodyPartController>();
  }
  // A null entry fails for either value of `on`, so AllActive(h, false) is stricter than the
  // negation of AllActive(h, true): a mix of active and inactive parts fails both.
  static bool AllActive(HumanController* h, bool on) {
    return std::all_of(h->baseBodyParts.begin(), h->baseBodyParts.end(),
                       [&](const auto& p) { return p.get() && p->GetStateAction(ActionObjectType::Active) == on; });
  }
  // Looks at the first entry alone and gives null when the list is empty or the joint is of
  // another kind, so tests assert on it before reading motions or drives.
  static engine::ConfigurableJoint* GripJoint(HumanController* h) {
    if (h->jointConnectWeapons.empty()) return nullptr;
    return dynamic_cast<engine::ConfigurableJoint*>(h->jointConnectWeapons.front().get());
  }
  // Counts only lines of level Warn since the capture began or was last cleared; lines of other
  // levels do not add to it.
  int Warnings() const {
    int n = 0;
    for (const auto& line : cap.lines()) n += line.level == engine::log::Level::Warn;
    return n;
  }

  // The order of the members matters. The assets come first, so their files exist before the world
  // is built and until after it is gone. The HUD holds on to the gameplay object, which lives in
  // the world's scene, so it stands after the world and is destroyed before it.
  HumanAssets assets{HeldTable(), {}, HoldingFiles()};
  HumanWorld w;
  GameplayMgr* gameplay = nullptr;
  std::unique_ptr<FakeGameplayHud> hud;
  engine::log::Capture cap;
};

// --- Picking up and wearing ----------------------------------------------------------------

TEST_F(HoldTest, ActiveOnAnyLimbPutsOnTheNearbyAccessoryFirstAndPicksUpTheItemNext) {
  for (const char* limb : {"Head", "HandLeft", "FootRight"}) {
    SCOPED_TRACE(limb);
    HoldingHuman* h = Spawn();
    // The hat lies at 1.5 and the gun at 1.2 on the other side, so the hat going on first shows
    // that accessories have priority and that distance does not decide between the two kinds.
    auto* hat = Place<AccessoryFixture>(held::kHeadAccessory, Vec3(-1.5f, 0.3f, 0.0f));
    hat->offset = Vec3(0.0f, 0.1f, 0.0f);
    HeldItemFixture* gun = Place(held::kGun, Vec3(1.2f, 0.3f, 0.0f));
    w.Seconds(1.0f);

    PartOf(h, limb)->Active();
    GameObject* head = HumanWorld::PartObject(h, "Head");
    EXPECT_EQ(hat->wornOn.get(), head);
    ASSERT_NE(h->dictAccessoriesBody.find(engine::Ref<GameObject>(head)), nullptr);
    EXPECT_EQ(h->dictAccessoriesBody.find(engine::Ref<GameObject>(head))->get(), &hat->gameObject());
    EXPECT_EQ(hat->gameObject().parent(), head);
    EXPECT_EQ(hat->gameObject().layer(), h->gameObject().layer());
    EXPECT_LT(DegreesBetween(hat->transform().localRotation(), engine::euler(-90.0f, 180.0f, 0.0f)), 0.01f);
    EXPECT_LT(glm::length(hat->transform().localPosition() - Vec3(0.0f, 0.1f, 0.0f)), 1e-5f);
    EXPECT_LT(glm::length(hat->transform().localScale() - Vec3(1.0f)), 1e-5f);
    EXPECT_FALSE(h->isHoldWeapon) << "an accessory put on picks nothing up";
    // The body is looked for after the scene has run on a little, because a removed component may
    // not be gone at the moment of the call.
    w.Seconds(0.1f);
    EXPECT_EQ(hat->getComponent<engine::RigidBody>(), nullptr);

    PartOf(h, limb)->Active();
    EXPECT_TRUE(h->isHoldWeapon);
    EXPECT_EQ(h->holdingWeapon.get(), &gun->gameObject());
    // All three are removed before the next limb, so nothing of this round lies within reach of
    // the next human.
    w.scene.destroy(&h->gameObject());
    w.scene.destroy(&hat->gameObject());
    w.scene.destroy(&gun->gameObject());
    w.Seconds(0.1f);
  }
}

TEST_F(HoldTest, ThePickUpTakesTheNearestHoldableUnpinnedItemInItsSweep) {
  // Each case changes one thing about the nearer item. If that makes it unfit, the sweep has to go
  // on to the farther one instead of coming back empty.
  struct Case {
    const char* name;
    std::function<void(HeldItemFixture* nearer)> spoil;  // done to the nearer of two items
    bool nearerTaken;
  };
  const Case cases[] = {
      {"the nearer in x and y", [](HeldItemFixture*) {}, true},
      {"a pinned one is passed over", [](HeldItemFixture* i) { i->Pin(true); }, false},
      {"one that refuses is passed over", [](HeldItemFixture* i) { i->canHold = false; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HoldingHuman* h = Spawn();
    // The farther one lies closer in z, which the choice ignores.
    HeldItemFixture* nearer = Place(held::kGun, Vec3(1.5f, 0.3f, 0.8f));
    HeldItemFixture* farther = Place(held::kBlade, Vec3(-3.0f, 0.3f, 0.0f));
    w.Seconds(1.0f);
    // The change is made after both items have settled, so each case chooses from the same layout.
    c.spoil(nearer);
    EXPECT_TRUE(h->PickWeaponNearest(10.0f));
    EXPECT_EQ(h->holdingWeapon.get(), c.nearerTaken ? &nearer->gameObject() : &farther->gameObject());
    for (GameObject* o : {&h->gameObject(), &nearer->gameObject(), &farther->gameObject()}) w.scene.destroy(o);
    w.Seconds(0.1f);
  }
  // Out of the sweep's reach nothing is taken.
  HoldingHuman* h = Spawn();
  // The human stands at x 0 and the gun at 11.5, which is 1.5 past the sweep of 10.
  Place(held::kGun, Vec3(11.5f, 0.3f, 0.0f));
  w.Seconds(1.0f);
  EXPECT_FALSE(h->PickWeaponNearest(10.0f));
  EXPECT_FALSE(h->isHoldWeapon);
}

TEST_F(HoldTest, AWornPartRefusesASecondAccessoryAndTwoSidedPartsAreDressedRightThenLeft) {
  HoldingHuman* h = Spawn();
  auto* first = Place<AccessoryFixture>(held::kHeadAccessory, Vec3(1.5f, 0.3f, 0.0f));
  auto* second = Place<AccessoryFixture>(held::kHeadAccessory, Vec3(3.0f, 0.3f, 0.0f));
  w.Seconds(1.0f);
  EXPECT_TRUE(h->PickAccessoryNearest(10.0f));
  EXPECT_EQ(first->wornOn.get(), HumanWorld::PartObject(h, "Head")) << "the nearer one goes on first";
  // The second hat is in reach, but its one possible place is taken. The sweep has to leave it out
  // before ApplyAccessoryToHuman is called, which is why the item's own record is checked below as
  // well.
  EXPECT_FALSE(h->PickAccessoryNearest(10.0f));
  EXPECT_FALSE(second->IsAppliedToBodyPart());
  EXPECT_FALSE(second->record.Heard("ApplyAccessoryToHuman")) << "the taken head is skipped";

  std::vector<AccessoryFixture*> gloves;
  // The gloves are head accessories aimed at the hands instead. They lie at 1, 2 and 3 from the
  // human, so the order they go on is known: the one at 1 to the right hand, the one at 2 to the
  // left, and the one at 3 finds both taken. The unused hat still lies there but cannot interfere,
  // since the head is occupied.
  for (float x : {1.0f, 2.0f, 3.0f}) {
    gloves.push_back(Place<AccessoryFixture>(held::kHeadAccessory, Vec3(-x, 0.3f, 0.0f)));
    gloves.back()->target = BodyType::Hand;
  }
  w.Seconds(1.0f);
  EXPECT_TRUE(h->PickAccessoryNearest(10.0f));
  EXPECT_TRUE(h->PickAccessoryNearest(10.0f));
  EXPECT_FALSE(h->PickAccessoryNearest(10.0f));
  EXPECT_EQ(gloves[0]->wornOn.get(), HumanWorld::PartObject(h, "HandRight"));
  EXPECT_EQ(gloves[1]->wornOn.get(), HumanWorld::PartObject(h, "HandLeft"));
  EXPECT_FALSE(gloves[2]->IsAppliedToBodyPart());
}

TEST_F(HoldTest, ADestroyedAccessoryKeepsItsSlotForTheSweepUntilAnAccessoryPutsItselfOn) {
  HoldingHuman* h = Spawn();
  auto* first = Place<AccessoryFixture>(held::kHeadAccessory, Vec3(1.5f, 0.3f, 0.0f));
  w.Seconds(1.0f);
  ASSERT_TRUE(h->PickAccessoryNearest(10.0f));
  w.scene.destroy(&first->gameObject());
  auto* second = Place<AccessoryFixture>(held::kHeadAccessory, Vec3(1.5f, 0.3f, 0.0f));
  w.Seconds(1.0f);

  // The entry for the head outlives the accessory, and the sweep goes by that entry, so the head
  // counts as taken although nothing is worn on it.
  EXPECT_FALSE(h->PickAccessoryNearest(10.0f));
  GameObject* head = HumanWorld::PartObject(h, "Head");
  // Putting the accessory on directly does not go through the sweep's choice. It replaces the dead
  // entry under the same key, so the dictionary still has one entry afterwards and not two.
  second->ApplyAccessoryToHuman(&second->gameObject(), head);
  EXPECT_EQ(second->wornOn.get(), head);
  EXPECT_EQ(h->dictAccessoriesBody.size(), 1u);
  EXPECT_EQ(h->dictAccessoriesBody.find(engine::Ref<GameObject>(head))->get(), &second->gameObject());
}

// --- The grip ------------------------------------------------------------------------------

TEST_F(HoldTest, EachKindOfItemSitsAtItsGripInTheRightHandWithItsJoint) {
  for (const held::Grip& c : held::kGrips) {
    SCOPED_TRACE(c.name);
    HeldItemFixture* item = nullptr;
    HoldingHuman* h = StandingWith(c.path, &item);
    ASSERT_TRUE(h->PickWeaponNearest(10.0f));
    EXPECT_EQ(item->gameObject().parent(), h->trHandRight.get());
    // Angle and gap are read before the scene runs again, so they show where the pick-up itself
    // puts the item. That allows tight limits here; the looser ones below are for an item carried
    // by its joint.
    EXPECT_LT(DegreesBetween(item->transform().localRotation(), engine::euler(c.euler)), 0.01f);
    EXPECT_LT(GripGap(*h, *item), 1e-4f);

    engine::ConfigurableJoint* joint = GripJoint(h);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(&joint->gameObject(), &item->gameObject());
    EXPECT_EQ(joint->connectedBody(), h->trHandRight->getComponent<engine::RigidBody>());
    EXPECT_FALSE(joint->enableCollision());
    EXPECT_TRUE(joint->projection());
    // The joint pulls two points together: the item's own hold offset and the hand's hold point.
    // If either anchor were wrong, the item would be dragged off its grip as soon as physics runs.
    EXPECT_EQ(joint->anchor(), item->GetOffsetHumanHold());
    EXPECT_EQ(joint->connectedAnchor(), h->trPointRightHoldWeapon->transform().localPosition());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(joint->motion(i), JointMotion::Locked);
    // There are two kinds of grip. With xyFree the item can turn about x and y but a spring of
    // 50000 drives it to the target, and z is locked. Otherwise x and y are locked and z turns
    // freely with no spring.
    const JointMotion xy = c.xyFree ? JointMotion::Free : JointMotion::Locked;
    EXPECT_EQ(joint->angularXMotion(), xy);
    EXPECT_EQ(joint->angularYMotion(), xy);
    EXPECT_EQ(joint->angularZMotion(), c.xyFree ? JointMotion::Locked : JointMotion::Free);
    EXPECT_EQ(joint->slerpDrive().positionSpring, c.xyFree ? 50000.0f : 0.0f);
    EXPECT_LT(DegreesBetween(joint->targetRotation(), engine::euler(c.target)), 0.01f);
    EXPECT_TRUE(h->isHoldWeapon);
    EXPECT_TRUE(AllActive(h, true));
    EXPECT_EQ(item->gameObject().layer(), h->gameObject().layer());
    EXPECT_FLOAT_EQ(item->GetMassObject(), 1.0f);
    // The arm weighs 4 and the hand 1.4, so the hand total is 5.4; with the item's mass of 1 the
    // held total is 6.4.
    EXPECT_FLOAT_EQ(h->GetTotalMassHand(true), 4.0f + 1.4f);
    EXPECT_FLOAT_EQ(h->GetTotalMassHandHoldWeapon(), 4.0f + 1.4f + 1.0f) << "the arm, the hand and the item";

    // Standing two seconds it stays on the grip point at its settled angle, off its holder.
    float widestGap = 0.0f, widestTurn = 0.0f;
    for (int frame = 0; frame < 100; ++frame) {
      w.Seconds(w.dt);
      widestGap = std::max(widestGap, GripGap(*h, *item));
      // Frames 0 to 10 are left out of the turn, which gives the spring time to bring the item
      // from its placed angle to its settled one. The gap counts from the first frame, because the
      // anchors already meet at the start.
      if (frame > 10) widestTurn = std::max(widestTurn, DegreesBetween(InHand(*h, *item), held::Settled(c)));
    }
    EXPECT_LT(widestGap, 0.1f);
    // Only the sprung grips have an angle to keep. The other kind swings freely about z, so its
    // turn is not limited.
    if (c.xyFree) {
      EXPECT_LT(widestTurn, 4.0f);
    }
    EXPECT_FALSE(TouchedHolder(*h, *item));
    w.scene.destroy(&h->gameObject());
    w.Seconds(0.1f);
  }
}

TEST_F(HoldTest, TheHeldGunsBarrelLiesInFrontOfTheHandAndItsGripInTheFist) {
  HeldItemFixture* gun = nullptr;
  HoldingHuman* h = StandingWith(held::kGun, &gun);
  ASSERT_TRUE(h->PickWeaponNearest(10.0f));
  // The second before measuring lets the spring and the arm come to rest, so the corners belong to
  // the settled pose and not to the moment of the pick-up.
  w.Seconds(1.0f);
  // Corners of the gun's two boxes in the hand's frame; the hand's box is 0.13 x 0.3 x 0.13
  // about its centre, the palm side toward -z.
  const auto colliders = gun->gameObject().getComponents<engine::BoxCollider>();
  ASSERT_EQ(colliders.size(), 2u);
  engine::Transform& hand = h->trHandRight->transform();
  auto corners = [&](const engine::BoxCollider* box) {
    std::vector<Vec3> out;
    for (int i = 0; i < 8; ++i) {
      // The three low bits of i choose the side on x, y and z. For example i = 5 is binary 101 and
      // gives (0.5, -0.5, 0.5), so the eight values cover each corner once.
      const Vec3 s((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
      // The corner goes from the gun's frame to the world and then into the hand's frame, so the
      // limits below hold however the arm happens to hang.
      out.push_back(hand.inverseTransformPoint(gun->transform().transformPoint(box->center() + s * box->size())));
    }
    return out;
  };
  // The boxes are told apart by length along x and not by their order on the object, so the
  // template may list them either way round.
  const engine::BoxCollider* barrel = colliders[0]->size().x > colliders[1]->size().x ? colliders[0] : colliders[1];
  const engine::BoxCollider* grip = barrel == colliders[0] ? colliders[1] : colliders[0];
  // Half of the hand's 0.13 depth is 0.065, so a corner below -0.065 in z is beyond the palm face.
  // When all eight corners are, the whole box is, since a box does not reach past its corners.
  for (const Vec3& p : corners(barrel)) EXPECT_LT(p.z, -0.065f) << "the barrel goes through the forearm";
  bool gripInHand = false;
  // One corner is enough here: it has to be behind the palm face and more than 0.05 below the
  // hand's centre.
  for (const Vec3& p : corners(grip)) gripInHand = gripInHand || (p.z > -0.065f && p.y < -0.05f);
  EXPECT_TRUE(gripInHand) << "the grip is not in the fist";
}

TEST_F(HoldTest, HeldItemsStayOnTheirGripWhileTheHumanWalksFiveSeconds) {
  // The arms swing and the body sways with every step; the grip holds through it.
  for (const held::Grip& c : held::kGrips) {
    SCOPED_TRACE(c.name);
    HeldItemFixture* item = nullptr;
    HoldingHuman* h = StandingWith(c.path, &item);
    ASSERT_TRUE(h->PickWeaponNearest(10.0f));
    // The item settles before the walk starts, because the loop below counts the turn from its
    // first frame and skips none.
    w.Seconds(0.3f);
    const float x0 = h->transform().position().x;
    h->RunAnimWalk();
    float widestGap = 0.0f, widestTurn = 0.0f;
    for (int frame = 0; frame < 250; ++frame) {
      w.Seconds(w.dt);
      widestGap = std::max(widestGap, GripGap(*h, *item));
      widestTurn = std::max(widestTurn, DegreesBetween(InHand(*h, *item), held::Settled(c)));
    }
    // Without this check the test would also pass for a human that never set off. The distance is
    // taken without its sign, so the direction of the walk does not matter.
    EXPECT_GT(std::fabs(h->transform().position().x - x0), 2.0f) << "it walked";
    EXPECT_LT(widestGap, 0.1f);
    // Moving, the locked axis may give way by a few degrees (as in the arena's drag).
    if (c.xyFree) {
      EXPECT_LT(widestTurn, 8.0f);
    }
    EXPECT_FALSE(TouchedHolder(*h, *item));
    w.scene.destroy(&h->gameObject());
    w.Seconds(0.1f);
  }
}

// --- Two hands and rockets -----------------------------------------------------------------

struct ArmPoseCase {
  // The flag in the key is true for the right side and false for the left. The target is in Euler
  // degrees, as a turn away from the joint's rest and not as a world angle.
  BodyPartKey key;
  Vec3 target;
};
const ArmPoseCase kTwoHandPoses[] = {{{BodyType::Arm, true}, {-25.0f, 0.0f, 0.0f}},
                                     {{BodyType::Hand, true}, {120.0f, 0.0f, 0.0f}},
                                     {{BodyType::Arm, false}, {20.0f, 0.0f, 15.0f}},
                                     {{BodyType::Hand, false}, {90.0f, 15.0f, 0.0f}}};

// A part's turn from its rest relative to the body its joint connects it to.
Quat TurnFromRest(BaseBodyPartController* part) {
  // First the part's rotation is taken relative to the connected body, then the rest rotation is
  // removed, so a part at rest gives no turn. If the rest is 30 degrees about x and the part now
  // stands at 50, the result is 20. The part needs a joint with a connected body, since both are
  // used unchecked.
  const engine::ConfigurableJoint* j = part->configJoint.get();
  const Quat rel = glm::inverse(j->connectedBody()->transform().rotation()) * part->transform().rotation();
  return glm::inverse(j->restRotation()) * rel;
}

TEST_F(HoldTest, ATwoHandedGunBendsBothArmsIntoTheirPosesAndADropFreesThemAgain) {
  HeldItemFixture* gun = nullptr;
  HoldingHuman* h = StandingWith(held::kTwoHandGun, &gun);
  ASSERT_TRUE(h->PickWeaponNearest(10.0f));
  EXPECT_LT(DegreesBetween(gun->transform().localRotation(), engine::euler(-87.5f, 90.0f, 0.0f)), 0.01f);
  engine::ConfigurableJoint* joint = GripJoint(h);
  ASSERT_NE(joint, nullptr);
  EXPECT_EQ(joint->angularZMotion(), JointMotion::Free);
  EXPECT_EQ(joint->slerpDrive(), (engine::JointDrive{10000.0f, 1000.0f, 1000.0f}));
  EXPECT_LT(DegreesBetween(joint->targetRotation(), engine::euler(1.5f, 3.0f, 0.0f)), 0.01f);

  // The arms are driven into the pose by springs and not set there, so they need time before their
  // angles mean anything.
  w.Seconds(2.0f);
  for (const ArmPoseCase& pose : kTwoHandPoses) {
    BaseBodyPartController* part = h->Part(pose.key);
    SCOPED_TRACE(part->gameObject().name());
    const engine::ConfigurableJoint* j = part->configJoint.get();
    // Motions 0 to 2 are the linear axes and 3 to 5 the angular ones. The arm joints must be free
    // to turn, or the drive could not bend them.
    for (int i = 3; i < 6; ++i) EXPECT_EQ(j->motion(i), JointMotion::Free);
    EXPECT_EQ(j->slerpDrive().positionSpring, 10000.0f);
    // A spring under load stops short of its target, so the limit is 12 degrees and not the
    // hundredths used for values that are set directly.
    EXPECT_LT(DegreesBetween(TurnFromRest(part), engine::euler(pose.target)), 12.0f);
  }
  EXPECT_LT(GripGap(*h, *gun), 0.1f);

  h->DropWeapon();
  EXPECT_EQ(gun->gameObject().parent(), nullptr);
  for (const ArmPoseCase& pose : kTwoHandPoses) {
    BaseBodyPartController* part = h->Part(pose.key);
    SCOPED_TRACE(part->gameObject().name());
    const engine::ConfigurableJoint* j = part->configJoint.get();
    // Each part keeps the motions its joint started with, and the drop has to restore those. Going
    // back to one fixed setting for all four parts would be wrong wherever their defaults differ.
    EXPECT_EQ(j->angularXMotion(), part->defaultAngularXMotion);
    EXPECT_EQ(j->angularYMotion(), part->defaultAngularYMotion);
    EXPECT_EQ(j->angularZMotion(), part->defaultAngularZMotion);
    // The drop also ends the attack, whose ResetHandAnim holds the right wrist straight.
    const bool wrist = pose.key == BodyPartKey{BodyType::Hand, true};
    EXPECT_EQ(j->slerpDrive().positionSpring, wrist ? 10000.0f : 0.0f);
  }
  w.Seconds(0.1f);
  EXPECT_EQ(gun->getComponent<engine::ConfigurableJoint>(), nullptr) << "the grip joint is destroyed";
}

TEST_F(HoldTest, ARocketStartsTheAimPoseAndOtherItemsDoNot) {
  // The number is both the expected count of pose calls and the switch for the angle checks
  // further down. The two-handed gun is included because it bends the arms too, yet must not start
  // this pose.
  const std::pair<const char*, int> cases[] = {{held::kRocket, 1}, {held::kGun, 0}, {held::kTwoHandGun, 0}};
  for (const auto& [path, poses] : cases) {
    SCOPED_TRACE(path);
    HeldItemFixture* item = nullptr;
    HoldingHuman* h = StandingWith(path, &item);
    ASSERT_TRUE(h->PickWeaponNearest(10.0f));
    EXPECT_EQ(h->record.Count("AnimHandHoldGunAttackTween"), poses);
    // The rocket's pose raises the arm to 90 (about its x hinge) and levels the wrist.
    const engine::ConfigurableJoint* arm = h->Part(parts::ArmRight)->configJoint.get();
    ASSERT_NE(arm, nullptr);
    if (poses) {
      EXPECT_FLOAT_EQ(arm->slerpDrive().positionSpring, 10000.0f);
      // The quaternion constructor takes w first, so this is the one without any turn, and the
      // distance from it is the full angle of the arm's target.
      EXPECT_NEAR(DegreesBetween(arm->targetRotation(), engine::Quat(1.0f, 0.0f, 0.0f, 0.0f)), 90.0f, 0.5f);
    }
    w.scene.destroy(&h->gameObject());
    w.scene.destroy(&item->gameObject());
    w.Seconds(0.1f);
  }
}

// --- Drops -----------------------------------------------------------------------------------

TEST_F(HoldTest, ADropLetsGoOfTheItemAndSwitchesItOff) {
  HeldItemFixture* gun = nullptr;
  HoldingHuman* h = StandingWith(held::kGun, &gun);
  ASSERT_TRUE(h->PickWeaponNearest(10.0f));
  // The pick-up has already called the item, so its record is emptied to leave only what the drop
  // does. The human's record is kept, so the single StopAutoAttack below covers the pick-up as
  // well.
  gun->record.calls.clear();
  h->DropWeapon();
  // The whole list is compared, so order and repeats count: the item is switched off before it
  // hears HumanDrop, and StopHoldActive comes both before and after it.
  EXPECT_EQ(gun->record.calls, (std::vector<std::string>{"Deactive", "StopHoldActive", "HumanDrop", "StopHoldActive"}));
  EXPECT_EQ(h->record.Count("StopAutoAttack"), 1);
  EXPECT_FALSE(h->isHoldWeapon);
  EXPECT_FALSE(h->IsHoldingWeapon());
  EXPECT_TRUE(AllActive(h, false));
  EXPECT_TRUE(h->jointConnectWeapons.empty());
  EXPECT_EQ(gun->gameObject().parent(), nullptr);
  const float y = gun->transform().position().y;
  w.Seconds(0.5f);
  EXPECT_LT(gun->transform().position().y, y - 0.2f) << "a dropped gun falls";
}

TEST_F(HoldTest, DestroyingTheHeldItemFreesTheHandForTheNextPickUp) {
  // The kinds differ in how they hang on the human. The free item has neither joint nor parent, so
  // clearing the hand cannot depend on a joint being destroyed.
  for (const char* path : {held::kGun, held::kFreeItem, held::kStaff}) {
    SCOPED_TRACE(path);
    HeldItemFixture* item = nullptr;
    HoldingHuman* h = StandingWith(path, &item);
    ASSERT_TRUE(h->PickWeaponNearest(10.0f));
    HeldItemFixture* next = Place(held::kBlade, Vec3(-1.2f, 0.3f, 0.0f));
    w.Seconds(0.5f);
    w.scene.destroy(&item->gameObject());
    w.Seconds(0.1f);
    EXPECT_FALSE(h->isHoldWeapon);
    EXPECT_FALSE(h->IsHoldingWeapon());
    EXPECT_TRUE(AllActive(h, false));
    EXPECT_TRUE(h->jointConnectWeapons.empty());
    // The next pick-up goes through a part's Active, the way a player's press does, which needs
    // the human to be free again as a whole and not just the fields checked above.
    PartOf(h, "UpperBody")->Active();
    EXPECT_EQ(h->holdingWeapon.get(), &next->gameObject());
    w.scene.destroy(&h->gameObject());
    w.scene.destroy(&next->gameObject());
    w.Seconds(0.1f);
  }
}

TEST_F(HoldTest, AnItemDroppedEarlierCallsNothingOnTheHumanWhenItIsDestroyed) {
  HeldItemFixture* first = nullptr;
  HoldingHuman* h = StandingWith(held::kGun, &first);
  ASSERT_TRUE(h->PickWeaponNearest(10.0f));
  h->DropWeapon();
  // At 15 the first item is beyond the sweep of 10, so the blade is the only choice, while the
  // first still exists to be destroyed later.
  first->transform().setPosition(Vec3(15.0f, 0.3f, 0.0f));  // out of the next sweep
  HeldItemFixture* second = Place(held::kBlade, Vec3(-1.2f, 0.3f, 0.0f));
  w.Seconds(1.0f);
  ASSERT_TRUE(h->PickWeaponNearest(10.0f));
  ASSERT_EQ(h->holdingWeapon.get(), &second->gameObject());
  h->record.calls.clear();
  // The drop has to take the human's callback off the item. Were it left on, destroying the first
  // item would reach the human now and could take the blade out of its hand.
  EXPECT_EQ(first->onDestroyThis.count(), 0u);

  w.scene.destroy(&first->gameObject());
  w.Seconds(0.1f);
  EXPECT_TRUE(h->record.calls.empty());
  EXPECT_EQ(h->holdingWeapon.get(), &second->gameObject()) << "the other item is still held";
}

TEST_F(HoldTest, ARemovedHumanLeavesNoCallbackOnTheItemItHeld) {
  HeldItemFixture* item = nullptr;
  // The free item is not parented to the hand, so it outlives the human and its list of callbacks
  // can still be read.
  HoldingHuman* h = StandingWith(held::kFreeItem, &item);
  ASSERT_TRUE(h->PickWeaponNearest(10.0f));
  ASSERT_EQ(item->onDestroyThis.count(), 1u);
  w.scene.destroy(&h->gameObject());
  w.Seconds(0.1f);
  EXPECT_EQ(item->onDestroyThis.count(), 0u);
  // Nothing is checked after this. The item is destroyed while its former holder is already gone,
  // and that has to run through without reaching for it.
  w.scene.destroy(&item->gameObject());
  w.Seconds(0.1f);
}

TEST_F(HoldTest, AHoldRefusedByNameOrKindWarnsOnceAndLeavesTheHandFree) {
  struct Case {
    const char* name;
    std::function<void(HoldingHuman*)> hold;
  };
  const Case cases[] = {
      {"a name that names nothing", [](HoldingHuman* h) { h->HoldWeaponInMap("NoSuchThing"); }},
      {"a name that names a non-item",
       [this](HoldingHuman* h) {
         // The lamp has a body and a collider, so the one thing that makes it unfit is that it is
         // no item.
         GameObject* lamp = w.scene.createObject("Lamp", Vec3(1.0f, 0.5f, 0.0f), engine::identityQuat());
         lamp->addComponent<engine::RigidBody>();
         lamp->addComponent<engine::BoxCollider>();
         gameplay->AddObjectToList(lamp);
         h->HoldWeaponInMap("Lamp");
       }},
      {"a name that names an item without a body",
       [this](HoldingHuman* h) {
         // The reverse of the lamp: it is an item, but it has no body for a joint to hang on.
         GameObject* ghost = w.scene.createObject("Ghost", Vec3(1.0f, 0.5f, 0.0f), engine::identityQuat());
         ghost->addComponent<HeldItemFixture>();
         gameplay->AddObjectToList(ghost);
         h->HoldWeaponInMap("Ghost");
       }},
      {"nothing at all", [](HoldingHuman* h) { h->HoldWeapon(nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeldItemFixture* gun = nullptr;
    HoldingHuman* h = StandingWith(held::kGun, &gun);
    // Cleared after the human and gun are in place, so only warnings from the hold itself are
    // counted.
    cap.clear();
    c.hold(h);
    EXPECT_EQ(Warnings(), 1);
    EXPECT_FALSE(h->isHoldWeapon);
    EXPECT_FALSE(h->holdingWeapon);
    EXPECT_TRUE(h->jointConnectWeapons.empty());
    EXPECT_TRUE(AllActive(h, false));
    // The lamp or the ghost may lie at 1.0, nearer than the gun at 1.2, and neither may be chosen
    // or block the way to the gun.
    EXPECT_TRUE(h->PickWeaponNearest(10.0f)) << "the next pick-up works";
    EXPECT_EQ(h->holdingWeapon.get(), &gun->gameObject());
    w.scene.destroy(&h->gameObject());
    w.scene.destroy(&gun->gameObject());
    w.Seconds(0.1f);
  }
}

TEST_F(HoldTest, ADeadHumanOrOneAlreadyHoldingIgnoresAHold) {
  HeldItemFixture* gun = nullptr;
  HoldingHuman* h = StandingWith(held::kGun, &gun);
  HeldItemFixture* blade = Place(held::kBlade, Vec3(-1.2f, 0.3f, 0.0f));
  w.Seconds(0.5f);
  h->isDied = true;
  h->HoldWeapon(&gun->gameObject());
  EXPECT_FALSE(h->isHoldWeapon);
  EXPECT_FALSE(gun->record.Heard("HumanPickup"));
  // The same call with the same gun works once the flag is cleared, so it was the flag alone that
  // refused it. The blade is then ignored because the hand is full, and the gun stays.
  h->isDied = false;
  h->HoldWeapon(&gun->gameObject());
  h->HoldWeapon(&blade->gameObject());
  EXPECT_EQ(h->holdingWeapon.get(), &gun->gameObject());
  EXPECT_FALSE(blade->record.Heard("HumanPickup"));
  EXPECT_EQ(h->jointConnectWeapons.size(), 1u);
}

TEST_F(HoldTest, AnItemThatMovesByItselfIsHeldWithoutAJointOrAParent) {
  HeldItemFixture* item = nullptr;
  HoldingHuman* h = StandingWith(held::kFreeItem, &item);
  ASSERT_TRUE(h->PickWeaponNearest(10.0f));
  EXPECT_TRUE(h->isHoldWeapon);
  EXPECT_TRUE(h->jointConnectWeapons.empty());
  EXPECT_EQ(item->gameObject().parent(), nullptr);
  // Without joint and parent the item still hears HumanPickup and takes the holder's layer; those
  // parts of a pick-up are the same for all kinds.
  EXPECT_EQ(item->record.calls, std::vector<std::string>{"HumanPickup"});
  EXPECT_EQ(item->gameObject().layer(), h->gameObject().layer());
}

// --- Worn jetpack and parachute ------------------------------------------------------------

TEST_F(HoldTest, APickUpStartsAWornJetpackOnceUnlessPausedAndADropStopsIt) {
  HoldingHuman* h = Spawn();
  auto* jetpack = Place<JetpackFixture>(held::kJetpack, Vec3(1.5f, 0.3f, 0.0f));
  w.Seconds(1.0f);
  ASSERT_TRUE(h->PickAccessoryNearest(10.0f));
  EXPECT_EQ(jetpack->wornOn.get(), HumanWorld::PartObject(h, "MiddleBody"));
  jetpack->record.calls.clear();

  w.root->generalVariables->isPauseGame = true;
  EXPECT_FALSE(h->PickWeaponNearest(10.0f));
  EXPECT_TRUE(jetpack->record.calls.empty()) << "paused: not even the jetpack";
  EXPECT_FALSE(h->isUsingJetpack);
  w.root->generalVariables->isPauseGame = false;

  // The result speaks only about items. The jetpack starts in this very call, and yet it returns
  // false because there is nothing to hold.
  EXPECT_FALSE(h->PickWeaponNearest(10.0f)) << "nothing to pick up";
  EXPECT_EQ(jetpack->record.calls, (std::vector<std::string>{"Active", "HoldActive"}));
  EXPECT_TRUE(h->isUsingJetpack);
  EXPECT_TRUE(AllActive(h, true));
  EXPECT_EQ(h->Part({BodyType::Head, true})->gameObject().getComponent<engine::ConstantForce>()->force(), Vec3(0.0f))
      << "the balance forces stop";
  // A second press while the jetpack runs must not start it again, so the count of Active stays at
  // one.
  h->PickWeaponNearest(10.0f);
  EXPECT_EQ(jetpack->record.Count("Active"), 1);

  // No item is held here. DropWeapon still has to get as far as the jetpack, or there would be no
  // way to stop it with an empty hand.
  h->DropWeapon();
  EXPECT_EQ(jetpack->record.calls.back(), "Deactive");
  EXPECT_FALSE(h->isUsingJetpack);
  EXPECT_TRUE(AllActive(h, false));
  w.Seconds(0.5f);
  EXPECT_GT(h->Part({BodyType::Head, true})->gameObject().getComponent<engine::ConstantForce>()->force().y, 0.0f)
      << "the balance forces run again";
}

class ParachuteTest : public HoldTest {
 public:
  // A failed ASSERT in here keeps the test body from running, so the tests below can rely on a
  // worn parachute and a human on the ground. The record is emptied last, to leave out the calls
  // from putting it on.
  void SetUp() override {
    h = Spawn();
    parachute = Place<ParachuteFixture>(held::kParachute, Vec3(1.5f, 0.3f, 0.0f));
    w.Seconds(1.0f);
    ASSERT_TRUE(h->PickAccessoryNearest(10.0f));
    ASSERT_EQ(parachute->wornOn.get(), HumanWorld::PartObject(h, "UpperBody"));
    ASSERT_TRUE(h->IsOnGround());
    parachute->record.calls.clear();
  }
  HoldingHuman* h = nullptr;
  ParachuteFixture* parachute = nullptr;
};

TEST_F(ParachuteTest, ItOpensOnTakeOffOnlyAfterMoreThanAFifthOfASecondOnTheGround) {
  struct Case {
    float grounded;
    bool opens;
  };
  for (const Case& c : {Case{0.1f, false}, Case{0.3f, true}}) {
    SCOPED_TRACE(c.grounded);
    // Leaving and landing once puts the human freshly on the ground in each case. Any calls this
    // causes are cleared before the take-off that counts.
    h->SetIsOnGround(false);
    h->SetIsOnGround(true);
    parachute->record.calls.clear();
    // The time of the last change is moved back instead of letting the scene run, which makes the
    // time on the ground exact: 0.1 s is under the limit of 0.2 and the parachute stays shut, 0.3
    // s is over it and it opens.
    h->lastTimeChangeState = w.scene.time().time() - c.grounded;
    h->SetIsOnGround(false);
    EXPECT_EQ(parachute->record.Heard("Active"), c.opens);
  }
}

TEST_F(ParachuteTest, ItOpensWhenThePlayerLetsGoOfAHumanLongInTheAirNeverWhileHeld) {
  BaseBodyPartController* head = PartOf(h, "Head");
  head->HoldObject();
  // A full second on the ground would be enough to open it, so being held is the only thing that
  // keeps it shut.
  h->lastTimeChangeState = w.scene.time().time() - 1.0f;
  h->SetIsOnGround(false);
  EXPECT_FALSE(parachute->record.Heard("Active")) << "held by the player";
  // Released 0.1 s after the take-off: too soon.
  h->lastTimeChangeState = w.scene.time().time() - 0.1f;
  head->DropObject();
  EXPECT_FALSE(parachute->record.Heard("Active"));
  head->HoldObject();
  // Now the time counts as time in the air: a release after 0.1 s leaves it shut and one after 0.3
  // s opens it. The release itself is the trigger, with no new change of the ground state.
  h->lastTimeChangeState = w.scene.time().time() - 0.3f;
  head->DropObject();
  EXPECT_EQ(parachute->record.calls, std::vector<std::string>{"Active"});
}

TEST_F(ParachuteTest, LiftedHighItOpensInTheAirAndClosesOnLanding) {
  // The half second on the ground makes the coming take-off count as a late one; straight after a
  // landing the parachute would stay shut.
  w.Seconds(0.5f);
  h->transform().setPosition(h->transform().position() + Vec3(0.0f, 6.0f, 0.0f));
  w.Seconds(0.4f);
  EXPECT_FALSE(h->IsOnGround());
  EXPECT_EQ(parachute->record.calls, std::vector<std::string>{"Active"});
  w.Seconds(3.0f);
  EXPECT_TRUE(h->IsOnGround());
  // Getting up from the crash may hop it off the floor and open it once more; it ends closed.
  ASSERT_GE(parachute->record.calls.size(), 2u);
  // The second call is the close that follows the opening in the air. Calls after it may vary, so
  // apart from the last one they are not checked.
  EXPECT_EQ(parachute->record.calls[1], "Deactive");
  EXPECT_EQ(parachute->record.calls.back(), "Deactive");
}

// --- The active toggle and aiming ----------------------------------------------------------

TEST_F(HoldTest, DirectActiveTogglesPickUpAndDropThroughTheFirstPart) {
  HeldItemFixture* gun = nullptr;
  HoldingHuman* h = StandingWith(held::kGun, &gun);
  // DirectActive returns whether the human is switched on afterwards: true after the pick-up,
  // false after the drop, and false again when there is nothing in reach.
  EXPECT_TRUE(h->DirectActive());
  EXPECT_EQ(h->holdingWeapon.get(), &gun->gameObject());
  EXPECT_FALSE(h->DirectActive());
  EXPECT_FALSE(h->isHoldWeapon);
  // The dropped gun would otherwise still be in reach and be picked up again by the next press.
  w.scene.destroy(&gun->gameObject());
  w.Seconds(0.1f);
  EXPECT_FALSE(h->DirectActive()) << "nothing to pick up";

  HeldItemFixture* blade = Place(held::kBlade, Vec3(1.2f, 0.3f, 0.0f));
  w.Seconds(0.5f);
  h->isDied = true;
  EXPECT_FALSE(h->DirectActive());
  EXPECT_FALSE(h->isHoldWeapon);
  EXPECT_TRUE(blade->record.calls.empty());
  EXPECT_TRUE(AllActive(h, false));
}

TEST_F(HoldTest, AimingSwitchesTheItemAndAStaffGetsNoAimJoint) {
  HeldItemFixture* gun = nullptr;
  HoldingHuman* h = StandingWith(held::kGun, &gun);
  ASSERT_TRUE(h->PickWeaponNearest(10.0f));
  gun->record.calls.clear();
  h->StartAimTarget();
  EXPECT_EQ(gun->record.calls, (std::vector<std::string>{"Active", "HoldActive"}));
  engine::ConfigurableJoint* aim = h->targetJointAim.get();
  ASSERT_NE(aim, nullptr);
  EXPECT_EQ(&aim->gameObject(), &gun->gameObject());
  // With no connected body the joint ties the gun to the world and not to the human.
  EXPECT_EQ(aim->connectedBody(), nullptr);
  const Vec3 hip = h->Part({BodyType::LowerBody, true})->transform().position();
  h->AimTarget(hip + Vec3(3.0f, 4.0f, 9.0f));
  // The target is (3, 4, 9) away from the hip. Only x and y count, so the distance is the root of
  // 9 + 16, which is 5, and the anchor's x of 4.8 is 0.2 less than that. With z included the
  // distance would be about 10.3.
  EXPECT_NEAR(aim->anchor().x, 4.8f, 1e-4f);
  EXPECT_EQ(aim->anchor().y, 0.0f);
  // The aim joint holds nothing: the gun stays on its grip.
  w.Seconds(1.0f);
  EXPECT_LT(GripGap(*h, *gun), 0.1f);
  h->StopAimTarget();
  EXPECT_FALSE(h->targetJointAim);
  EXPECT_EQ(gun->record.calls, (std::vector<std::string>{"Active", "HoldActive", "Deactive", "StopHoldActive"}));
  w.Seconds(0.1f);
  // After aiming, one joint is left on the gun, the one for the grip. Stopping must remove its own
  // joint and no other.
  EXPECT_EQ(gun->gameObject().getComponents<engine::ConfigurableJoint>().size(), 1u);

  h->DropWeapon();
  HeldItemFixture* staff = Place(held::kStaff, Vec3(1.2f, 0.3f, 0.0f));
  w.Seconds(0.5f);
  // The staff is handed over directly, because the dropped gun is still near and a sweep might
  // choose it.
  h->HoldWeapon(&staff->gameObject());
  h->StartAimTarget();
  EXPECT_FALSE(h->targetJointAim);
  EXPECT_TRUE(staff->record.Heard("Active"));
}

// --- The template's markers --------------------------------------------------------------

TEST_F(HoldTest, TheTeamFlagSitsAboveTheHeadAndTheRangeRingIsAFlatUnitRingFacingTheCameraBothWaysRound) {
  // Flag and ring belong to the human and turn with it, so they are checked facing both ways; a
  // marker that is right for one direction may be wrong for the other.
  for (const float yaw : {-90.0f, 90.0f}) {
    SCOPED_TRACE(yaw);
    HumanController* h = w.Spawn<HumanController>(0.0f, 0.05f, yaw);
    w.Seconds(1.0f);
    // Both markers are switched on by hand, so the test does not depend on what shows them during
    // play.
    h->teamFlag->setActive(true);
    h->goRangeAttack->setActive(true);
    const engine::Bounds flag = h->teamFlag->getComponent<engine::Renderer>()->bounds();
    engine::Bounds head;
    ASSERT_TRUE(engine::boundsOfRenderers(*HumanWorld::PartObject(h, "Head"), head));
    // Compares the flag's lowest edge with the head's highest. Extents are half sizes: a flag
    // centred at 2.0 with an extent of 0.2 begins at 1.8, and the head has to end below that.
    EXPECT_GT(flag.center.y - flag.extents.y, head.center.y + head.extents.y);
    EXPECT_LT(flag.extents.z, 0.01f) << "flat toward the camera";
    const engine::Bounds ring = h->goRangeAttack->getComponent<engine::Renderer>()->bounds();
    // An extent of 1 on x and y means a radius of 1, so scaling the ring by a range gives a ring
    // of that radius.
    EXPECT_NEAR(ring.extents.x, 1.0f, 0.01f);
    EXPECT_NEAR(ring.extents.y, 1.0f, 0.01f);
    EXPECT_LT(ring.extents.z, 0.01f);
    EXPECT_TRUE(h->goRangeAttack->getComponentsInChildren<engine::Collider>(true).empty()) << "the ring meets nothing";
    w.scene.destroy(&h->gameObject());
    w.Seconds(0.1f);
  }
}

}  // namespace
}  // namespace VelmoFramework::testing
