/*
 * Reads a blade's throwing force from its weapon row at creation and turns it into velocity and
 * spin when thrown.
 */
#include "weapons/AquilaController.hpp"

#include "engine/core/text.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameMgr.hpp"
#include "framework/MissingKeyError.hpp"

namespace VelmoFramework {

void AquilaController::reflect(engine::Reflector<AquilaController>& r) {
  r.base<BaseObjectController>().field("forceThrow", &AquilaController::forceThrow);
}

void AquilaController::InitObject() {
  BaseObjectController::InitObject();
  GameMgr* root = GameMgr::instance();
  if (!root || !root->gameDataMgr) return;
  try {
    // Text that does not parse as a number leaves forceThrow as it was.
    if (const auto force = engine::parseFloat(root->gameDataMgr->GetDataWeapon(objectID).para1)) forceThrow = *force;
  } catch (const MissingKeyError&) {
    // The base step has reported the missing row.
  }
}

void AquilaController::Throw(bool isRightSide) {
  engine::RigidBody* body = mRigidbody.get();
  if (!body) return;
  const engine::Vec3 side(isRightSide ? 1.0f : -1.0f, 0.0f, 0.0f);
  // With forceThrow 10, a right throw gives (15, 5, 0) and a left throw (-5, 5, 0), replacing the
  // velocity the body had.
  body->setVelocity((side + engine::Vec3(0.5f, 0.5f, 0.0f)) * forceThrow);
  body->setAngularVelocity(engine::Vec3(0.0f, kThrowSpin, 0.0f));
}

}  // namespace VelmoFramework
