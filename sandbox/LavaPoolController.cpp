/*
 * Handles a collider's entry by recording it through the inherited NoteEntered, then choosing
 * between a splash and damage, and finally starting the burn whichever was chosen.
 */
#include "sandbox/LavaPoolController.hpp"

#include "engine/core/reflect.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace VelmoFramework {

namespace {

constexpr float kLavaDamage = 50000.0f;

}  // namespace

void LavaPoolController::reflect(engine::Reflector<LavaPoolController>& r) { r.base<WaterPoolController>(); }

void LavaPoolController::onTriggerEnter(engine::Collider& other) {
  NoteEntered(other);
  engine::Vec3 at;
  engine::GameObject& obj = other.gameObject();
  // The splash point is read only when the surface test succeeds; an object without IDamage that
  // enters deeper down gets neither splash nor damage.
  if (NearSurface(other, &at)) {
    Splash(PrefabName::LavaSplash, at);
  } else if (auto* damage = obj.getComponent<IDamage>()) {
    damage->TakeDamage(kLavaDamage, other.transform().position(), SourceTakeDamage::Trigger);
  }
  if (auto* general = obj.getComponent<IGeneralObject>()) general->StartBurn();
}

}  // namespace VelmoFramework
