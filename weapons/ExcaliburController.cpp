/*
 * Keeps the sword's flames and isOffFire in step: OnSpawn lights them, StopBurn puts them out, and
 * a contact passes fire on only while they burn. Each override runs the plain sword's version
 * first.
 */
#include "weapons/ExcaliburController.hpp"

#include "engine/core/object.hpp"
#include "framework/TransformExtension.hpp"

namespace VelmoFramework {

void ExcaliburController::InitObject() {
  SwordController::InitObject();
  // Emptied first so that a repeated InitObject does not list the flames twice.
  trFireParticles.clear();
  for (const char* name : {"fireParticle", "Sparkles"})
    if (engine::Transform* t = TransformExtension::FindTransformRecursive(transform(), name))
      trFireParticles.emplace_back(&t->gameObject());
}

void ExcaliburController::ShowFire(bool on) {
  for (const auto& particles : trFireParticles)
    if (engine::GameObject* p = particles.get()) p->setActive(on);
}

void ExcaliburController::OnSpawn() {
  SwordController::OnSpawn();
  ShowFire(true);
  isOffFire = false;
}

void ExcaliburController::StopBurn() {
  SwordController::StopBurn();
  // Once out, further calls leave the flames alone until OnSpawn lights them again.
  if (isOffFire) return;
  ShowFire(false);
  isOffFire = true;
}

void ExcaliburController::Resize(float scale) {
  SwordController::Resize(scale);
  for (const auto& particles : trFireParticles)
    if (engine::GameObject* p = particles.get()) p->transform().setLocalScale(engine::Vec3(scale));
}

void ExcaliburController::OnContactBegin(const engine::Collision& collision) {
  SwordController::OnContactBegin(collision);
  if (offTriggerEvent || isOffFire || !FirstPointOnBlade(collision)) return;
  engine::GameObject* other = StruckObject(collision);
  if (!other) return;
  // The two interfaces are asked separately, so an object offering both is told to burn through
  // each.
  if (auto* general = other->getComponent<IGeneralObject>()) general->StartBurn();
  if (auto* effects = other->getComponent<IEffectHuman>()) effects->StartBurn(nullptr);
}

}  // namespace VelmoFramework
