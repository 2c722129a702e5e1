/*
 * Lets tests see what a holder asked of an item while pickup and drop still run the real base
 * code. Calls go into the item's CallRecord, fields exposed through reflect can be set from a
 * template, and registration makes the types known to templates by name.
 */
#include "humans/tests/HeldItemFixtures.hpp"

#include <algorithm>

#include "engine/assets/templates.hpp"
#include "engine/core/reflect.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "humans/HumanController.hpp"

namespace VelmoFramework::testing {

// Matches whole strings: "AutoAttack" does not count "AutoAttack on".
int CallRecord::Count(const std::string& call) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

void HeldItemFixture::reflect(engine::Reflector<HeldItemFixture>& r) {
  r.base<BaseObjectController>().field("canHold", &HeldItemFixture::canHold);
}

// Recorded before the base runs, so calls the base may trigger on this item come later in the
// record.
void HeldItemFixture::HumanPickup(int layerHuman, HumanController* humanScript) {
  record.Hear("HumanPickup");
  BaseObjectController::HumanPickup(layerHuman, humanScript);
}

void HeldItemFixture::HumanDrop() {
  record.Hear("HumanDrop");
  BaseObjectController::HumanDrop();
}

// Repeated touches are stored again; TouchedHolder only asks whether one of them belongs to the
// human.
void HeldItemFixture::onCollisionEnter(const engine::Collision& c) {
  if (c.otherObject) touched.emplace_back(c.otherObject);
}

void TwoHandGunFixture::reflect(engine::Reflector<TwoHandGunFixture>& r) {
  r.base<HeldItemFixture>().field("secondGrip", &TwoHandGunFixture::secondGrip);
}

void WornFixtureBase::reflect(engine::Reflector<WornFixtureBase>& r) {
  r.base<BaseObjectController>().field("target", &WornFixtureBase::target).field("offset", &WornFixtureBase::offset);
}

// The request is recorded even when it fails. Without a part, a human or the human's consent,
// wornOn keeps its earlier value.
void WornFixtureBase::ApplyAccessoryToHuman(engine::GameObject* accessory, engine::GameObject* bodyPart) {
  record.Hear("ApplyAccessoryToHuman");
  auto* part = bodyPart ? bodyPart->getComponent<BaseBodyPartController>() : nullptr;
  HumanController* human = part ? part->GetHumanControll() : nullptr;
  if (human && human->ApplyAccessories(accessory, bodyPart, offset)) wornOn = engine::Ref<engine::GameObject>(bodyPart);
}

// The static's initialiser runs once, so later calls do nothing.
void RegisterHeldItemFixtures() {
  static const bool done = [] {
    engine::TypeRegistry::add<HeldItemFixture>("HeldItemFixture");
    engine::TypeRegistry::add<TwoHandGunFixture>("TwoHandGunFixture");
    engine::TypeRegistry::add<RocketFixture>("RocketFixture");
    engine::TypeRegistry::add<StaffFixture>("StaffFixture");
    engine::TypeRegistry::add<FreeHeldItemFixture>("FreeHeldItemFixture");
    engine::TypeRegistry::add<ThrownBladeFixture>("ThrownBladeFixture");
    engine::TypeRegistry::add<AccessoryFixture>("AccessoryFixture");
    engine::TypeRegistry::add<JetpackFixture>("JetpackFixture");
    engine::TypeRegistry::add<ParachuteFixture>("ParachuteFixture");
    return true;
  }();
  (void)done;
}

}  // namespace VelmoFramework::testing
