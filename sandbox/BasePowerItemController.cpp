/*
 * Loads a power's numbers from its item row and supplies the force, damage and loop helpers that
 * powers share. InitObject runs at creation and fills the row copy, the damage and the radius. The
 * free functions in the power namespace keep no state and work only from their arguments, so a
 * caller passes in the values it has read.
 */
#include "sandbox/BasePowerItemController.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/reflect.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/text.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/GameMgr.hpp"
#include "framework/LayermaskConfig.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace VelmoFramework {

void BasePowerItemController::reflect(engine::Reflector<BasePowerItemController>& r) {
  r.field("objectID", &BasePowerItemController::objectID);
}

void BasePowerItemController::InitObject() {
  GameMgr* root = GameMgr::instance();
  if (!root || !root->gameDataMgr) {
    engine::log::error("Power: no game data for " + std::string(engine::enumName(objectID)), &gameObject());
    return;
  }
  // A missing row arrives as an exception; catching it here leaves row_ empty and damage and
  // radiusEffect at 0.
  try {
    row_ = root->gameDataMgr->GetDataWeapon(objectID);
  } catch (const MissingKeyError& e) {
    engine::log::error(std::string("Power: ") + e.what(), &gameObject());
    return;
  }
  damage = row_->damage;
  radiusEffect = RowFloat(row_->para1, "para1");
}

float BasePowerItemController::RowFloat(const std::string& cell, const char* name) const {
  // The qualifier is needed because the member of the same name hides the free function.
  return power::RowFloat(cell, "Power: " + std::string(engine::enumName(objectID)) + "'s " + name, gameObject());
}

float BasePowerItemController::ScaleX() const { return std::abs(transform().localScale().x); }

namespace power {

float RowFloat(const std::string& cell, const std::string& what, const engine::GameObject& who) {
  // The finite check keeps an infinity or NaN from reaching later force and damage sums.
  if (const std::optional<float> v = engine::parseFloat(cell); v && std::isfinite(*v)) return *v;
  engine::log::error(what + " \"" + cell + "\" is not a number", &who);
  return 0.0f;
}

engine::Vec3 SafeUnit(const engine::Vec3& d) {
  const float len = glm::length(d);
  // The negated comparison also catches a NaN length, which a plain test for zero would let
  // through to the division.
  if (!(len > 0.0f) || !std::isfinite(len)) return engine::Vec3(0.0f);
  return d / len;
}

float LerpByDistance(float a, float b, float distance, float radius) {
  const float t = radius > 0.0f ? std::clamp(distance / radius, 0.0f, 1.0f) : 1.0f;
  return a + (b - a) * t;
}

// The integers 1 to 10 are ignored; the tween serves only as a clock for step, and -1 makes it
// repeat without end.
engine::TweenHandle StartPullLoop(engine::Component& owner, std::function<void()> step) {
  return owner.scene()
      .tweens()
      .integer(1, 10, 0.5f, [](int) {})
      .ease(engine::Ease::Linear)
      .loops(-1, engine::LoopType::Restart)
      .owner(&owner)
      .onUpdate(std::move(step));
}

void Blast(engine::Component& power, const BlastValues& v, bool withFire) {
  auto* world = power.scene().system<engine::PhysicsWorld>();
  // Written as a negation so that a NaN radius is refused along with zero and negative ones.
  if (!world || !(v.radius > 0.0f)) return;
  const engine::Vec3 c = power.transform().position();
  for (engine::Collider* col : world->overlapSphere(c, v.radius, LayermaskConfig::maskCanSelect)) {
    engine::RigidBody* body = col->attachedBody();
    if (!body || &col->gameObject() == &power.gameObject()) continue;
    engine::GameObject& obj = col->gameObject();
    if (IDamage* dmg = obj.getComponent<IDamage>()) {
      const engine::Vec3 p = col->transform().position();
      const float dxy = glm::length(engine::Vec2(p.x - c.x, p.y - c.y));
      // Damage 40 with radius 4 gives 30 at distance 1. A collider that overlaps the sphere while
      // its position lies beyond the rim gets 0, since the ratio is clamped.
      dmg->TakeDamage(LerpByDistance(v.damage, 0.0f, dxy, v.radius), engine::Vec3(c.x, c.y, 0.0f),
                      SourceTakeDamage::Explosion);
    }
    body->addExplosionForce(v.strength, c, v.radius, v.upward, engine::ForceMode::Force);
    if (!withFire) continue;
    if (IEffectHuman* part = obj.getComponent<IEffectHuman>()) part->StartBurn(nullptr);
    if (IGeneralObject* general = obj.getComponent<IGeneralObject>()) general->StartBurn();
  }
}

}  // namespace power

}  // namespace VelmoFramework
