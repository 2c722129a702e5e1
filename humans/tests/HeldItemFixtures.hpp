#pragma once
// Shared by the humans' tests, the arena tests and the asset validator: the stand-ins for the
// items a human holds and wears (assets/Tests/Humans, their item table beside them), which
// record every call their holder makes, and their registration.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/contact.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/GameEnums.hpp"
#include "framework/LayermaskConfig.hpp"
#include "humans/HeldItemSeams.hpp"
#include "humans/HumanController.hpp"
#include "sandbox/BaseObjectController.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace VelmoFramework::testing {

// What a stand-in heard, in order: "HumanPickup", "Active", "AutoAttack on", ...
class CallRecord {
 public:
  void Hear(std::string call) { calls.push_back(std::move(call)); }
  int Count(const std::string& call) const;
  bool Heard(const std::string& call) const { return Count(call) > 0; }
  std::vector<std::string> calls;
};

// A holdable item (it may refuse to be held); it keeps every object it began to touch.
class HeldItemFixture : public BaseObjectController, public engine::ContactListener {
 public:
  static void reflect(engine::Reflector<HeldItemFixture>& r);
  bool IsHumanCanHold() override { return canHold; }
  void HumanPickup(int layerHuman, HumanController* humanScript) override;
  void HumanDrop() override;
  void Active() override { record.Hear("Active"); }
  void Deactive() override { record.Hear("Deactive"); }
  void HoldActive() override { record.Hear("HoldActive"); }
  void StopHoldActive() override { record.Hear("StopHoldActive"); }
  void AutoAttack(bool isActive) override { record.Hear(isActive ? "AutoAttack on" : "AutoAttack off"); }
  void onCollisionEnter(const engine::Collision& c) override;

  bool canHold = true;
  CallRecord record;
  std::vector<engine::Ref<engine::GameObject>> touched;
};

class TwoHandGunFixture : public HeldItemFixture, public ITwoHandHoldWeapon {
 public:
  static void reflect(engine::Reflector<TwoHandGunFixture>& r);
  engine::Vec3 GetOffsetPoint2Connected() override { return secondGrip; }
  engine::Vec3 secondGrip{0.0f};
};

class RocketFixture : public HeldItemFixture, public IRocket {
 public:
  static void reflect(engine::Reflector<RocketFixture>& r) { r.base<HeldItemFixture>(); }
};

// Held with a joint although it attacks by itself.
class StaffFixture : public HeldItemFixture, public IActiveWhileAutoAttack, public IHeldStaff {
 public:
  static void reflect(engine::Reflector<StaffFixture>& r) { r.base<HeldItemFixture>(); }
};

// Held without a joint: it moves by its own code.
class FreeHeldItemFixture : public HeldItemFixture, public IActiveWhileAutoAttack {
 public:
  static void reflect(engine::Reflector<FreeHeldItemFixture>& r) { r.base<HeldItemFixture>(); }
};

class ThrownBladeFixture : public HeldItemFixture, public IThrowableBlade {
 public:
  static void reflect(engine::Reflector<ThrownBladeFixture>& r) { r.base<HeldItemFixture>(); }
  void Throw(bool isRightSide) override { record.Hear(isRightSide ? "Throw right" : "Throw left"); }
};

// An accessory that puts itself on a body part of `target` with its own `offset`.
class WornFixtureBase : public BaseObjectController, public IAccessoryObject {
 public:
  static void reflect(engine::Reflector<WornFixtureBase>& r);
  bool IsAppliedToBodyPart() override { return bool(wornOn); }
  BodyType TargetBodyPartApply() override { return target; }
  // Asks the part's human to wear it; worn only when the human agrees.
  void ApplyAccessoryToHuman(engine::GameObject* accessory, engine::GameObject* bodyPart) override;

  BodyType target = BodyType::Head;
  engine::Vec3 offset{0.0f};
  engine::Ref<engine::GameObject> wornOn;
  CallRecord record;
};

// The switches of a worn accessory, recorded; Seam names the accessory's kind.
template <class Seam>
class WornFixture : public WornFixtureBase, public Seam {
 public:
  static void reflect(engine::Reflector<WornFixture>& r) { r.template base<WornFixtureBase>(); }
  void Active() override { record.Hear("Active"); }
  void Deactive() override { record.Hear("Deactive"); }
  void HoldActive() override { record.Hear("HoldActive"); }
  void StopHoldActive() override { record.Hear("StopHoldActive"); }
};

using AccessoryFixture = WornFixture<IWornAccessory>;
using ParachuteFixture = WornFixture<IWornParachute>;

class JetpackFixture : public WornFixture<IWornJetpack> {
 public:
  static void reflect(engine::Reflector<JetpackFixture>& r) { r.base<WornFixture<IWornJetpack>>(); }
  void AutoAttack(bool isActive) override { record.Hear(isActive ? "AutoAttack on" : "AutoAttack off"); }
  bool IsFlyingForward() const override { return flyingForward; }
  void SetFlyingForward(bool flying) override { flyingForward = flying; }
  bool flyingForward = false;
};

// An item of class T built in code (a 0.3 box on a body, on the "Weapon" layer) with its
// objectID set before its creation step reads the row.
template <class T>
T* BuildItem(engine::Scene& scene, ObjectID id, const engine::Vec3& at) {
  engine::GameObject* o = scene.createObject(std::string(engine::enumName(id)), at, engine::identityQuat());
  o->setActive(false);
  o->setLayer(LayermaskConfig::LayerOf(LayermaskConfig::Layer_Weapon));
  o->addComponent<engine::BoxCollider>()->setSize(engine::Vec3(0.3f));
  o->addComponent<engine::RigidBody>();
  T* item = o->addComponent<T>();
  item->objectID = id;
  o->setActive(true);
  return item;
}

// Registers the stand-ins by name for templates; once per process is enough.
void RegisterHeldItemFixtures();

// Resource paths of the stand-ins; their item table is Tests/Humans/dataItems.csv.
namespace held {
inline constexpr const char* kTable = "Tests/Humans/dataItems.csv";
// FireArm, a "pointHandHold" child and two colliders (grip and barrel).
inline constexpr const char* kGun = "Tests/Humans/gun";
inline constexpr const char* kBlade = "Tests/Humans/blade";            // Stabbing
inline constexpr const char* kChemical = "Tests/Humans/chemical";      // Chemical
inline constexpr const char* kTwoHandGun = "Tests/Humans/twoHandGun";  // FireArm, two hands
inline constexpr const char* kRocket = "Tests/Humans/rocket";          // FireArm, shoulder rocket
inline constexpr const char* kStaff = "Tests/Humans/staff";
inline constexpr const char* kFreeItem = "Tests/Humans/freeItem";  // no joint
inline constexpr const char* kAquila = "Tests/Humans/aquila";      // thrown blade
inline constexpr const char* kHeadAccessory = "Tests/Humans/headAccessory";
inline constexpr const char* kJetpack = "Tests/Humans/jetpack";      // MiddleBody
inline constexpr const char* kParachute = "Tests/Humans/parachute";  // UpperBody

// How a human holds the jointed stand-ins: the angle in the hand (local Euler degrees), whether
// the joint turns about its x and y toward a target (Euler degrees), and that target.
struct Grip {
  const char* name;
  const char* path;
  engine::Vec3 euler;
  bool xyFree;
  engine::Vec3 target;
};
inline constexpr Grip kGrips[] = {
    {"Firearm", kGun, {0.0f, 90.0f, 0.0f}, true, {-1.5f, 3.0f, 0.0f}},
    {"Blade", kBlade, {0.0f, -90.0f, 0.0f}, true, {5.0f, 10.0f, 0.0f}},
    {"Chemical", kChemical, {0.0f, 0.0f, 0.0f}, true, {5.0f, 10.0f, 0.0f}},
    {"Staff", kStaff, {0.0f, -90.0f, 0.0f}, false, {5.0f, 10.0f, 0.0f}},
};
// Where the drive settles a driven item in the hand: its grip angle turned by the inverse of
// the joint's target (a drive's target maps the settled pose onto the rest).
inline engine::Quat Settled(const Grip& g) {
  return g.xyFree ? engine::euler(g.euler) * glm::inverse(engine::euler(g.target)) : engine::euler(g.euler);
}

}  // namespace held

// The angle (degrees) between two rotations.
inline float DegreesBetween(const engine::Quat& a, const engine::Quat& b) {
  const float d = std::min(1.0f, std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))));
  return 2.0f * std::acos(d) * 180.0f / 3.14159265f;
}
// The distance from the held item's grip offset to the right hand's grip point.
inline float GripGap(const HumanController& h, BaseObjectController& item) {
  const engine::Vec3 grip = item.transform().transformPoint(item.GetOffsetHumanHold());
  return glm::length(grip - h.trPointRightHoldWeapon->transform().position());
}
// The item's rotation in the right hand's frame.
inline engine::Quat InHand(const HumanController& h, const BaseObjectController& item) {
  return glm::inverse(h.trHandRight->transform().rotation()) * item.transform().rotation();
}
// Whether the item began to touch the human or any object under it.
inline bool TouchedHolder(const HumanController& h, const HeldItemFixture& item) {
  return std::any_of(item.touched.begin(), item.touched.end(), [&](const auto& o) {
    return o.get() && (o.get() == &h.gameObject() || o->isChildOf(&h.gameObject()));
  });
}

}  // namespace VelmoFramework::testing
