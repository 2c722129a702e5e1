#include "weapons/HwachaArrowController.hpp"

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/renderer.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/SimplePool.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace VelmoFramework {

namespace {

// The point the centre of mass is put on: the arrow's tip.
constexpr const char* kMassPoint = "blade";
// Below this speed (m/s) the flight gives no direction to turn to.
constexpr float kStillSpeed = 1e-3f;

}  // namespace

void HwachaArrowController::reflect(engine::Reflector<HwachaArrowController>& r) {
  r.base<ArrowController>().field("offset", &HwachaArrowController::offset);
}

engine::GameObject* HwachaArrowController::VisibleArrow() const { return gameObject().child(0); }

void HwachaArrowController::InitObject() {
  ArrowController::InitObject();
  meshRd.clear();
  if (engine::GameObject* arrow = VisibleArrow()) {
    arrowRest_ = arrow->transform().localRotation();
    for (engine::Renderer* rd : arrow->getComponentsInChildren<engine::Renderer>(true)) meshRd.emplace_back(rd);
  } else {
    engine::log::warn("HwachaArrowController: no visible arrow (first child)", &gameObject());
  }
}

void HwachaArrowController::ShowMesh(bool on) {
  for (auto& rd : meshRd)
    if (engine::Renderer* r = rd.get()) r->setEnabled(on);
}

void HwachaArrowController::OnSpawn() {
  ArrowController::OnSpawn();
  ShowMesh(false);
  isTrigger = false;
  gameObject().setParent(nullptr, true);
  // The last flight turned the visible arrow; the launcher aims by the template's pose.
  if (engine::GameObject* arrow = VisibleArrow()) arrow->transform().setLocalRotation(arrowRest_);
  if (engine::RigidBody* body = mRigidbody.get()) {
    // The body takes its centre of mass in its own axes and unscaled units, so the tip's
    // world offset is turned back into the body's frame: nose-heavy at any spawn pose.
    if (engine::GameObject* tip = gameObject().findRecursive(kMassPoint)) {
      const engine::Transform& own = transform();
      body->setCenterOfMass(glm::conjugate(own.rotation()) * (tip->transform().position() - own.position()));
    }
    body->setVelocity(engine::Vec3(0.0f));
    body->setAngularVelocity(engine::Vec3(0.0f));
  }
  stopRoutine(tweenDelayDestroy);
  tweenDelayDestroy = startRoutine(DelayDestroy());
}

void HwachaArrowController::OnDespawn() {
  ArrowController::OnDespawn();
  stopRoutine(tweenDelayDestroy);
  if (engine::RigidBody* body = mRigidbody.get()) {
    body->setVelocity(engine::Vec3(0.0f));
    body->setAngularVelocity(engine::Vec3(0.0f));
    body->setKinematic(false);
  }
  isTrigger = false;
}

engine::Routine HwachaArrowController::DelayDestroy() {
  co_await engine::wait::seconds(kLifetime);
  SimplePool::Despawn(&gameObject());
}

void HwachaArrowController::onFixedUpdate() {
  engine::RigidBody* body = mRigidbody.get();
  if (!body || isTrigger) return;
  ShowMesh(true);
  engine::GameObject* arrow = VisibleArrow();
  if (!arrow) return;
  const engine::Vec3 back = offset - body->velocity();
  // At rest there is no direction to take: it keeps the pose it has.
  if (glm::dot(back, back) < kStillSpeed * kStillSpeed) return;
  engine::Transform& tr = arrow->transform();
  // Looking back along the flight and tipping forward about x points the arrow's -y along it.
  tr.lookAt(tr.position() + back);
  tr.rotate(engine::Vec3(1.0f, 0.0f, 0.0f), 90.0f);
}

void HwachaArrowController::OnContactBegin(const engine::Collision& collision) {
  BladeHit(collision);
  if (isTrigger || !FirstPointOnBlade(collision)) return;
  const engine::Collider* other = collision.contact(0).otherCollider;
  if (!other || (LayermaskConfig::maskWeapon & (1u << other->gameObject().layer())) != 0) return;
  isTrigger = true;
  if (engine::RigidBody* body = mRigidbody.get()) {
    body->setVelocity(engine::Vec3(0.0f));
    body->setAngularVelocity(engine::Vec3(0.0f));
    body->setKinematic(true);
  }
  if (engine::GameObject* struck = StruckObject(collision))
    if (auto* effects = struck->getComponent<IEffectHuman>()) effects->StartBurn(nullptr);
}

}  // namespace VelmoFramework
