/*
 * Draws a straight connection by placing the visual at the first end, scaling x to the distance
 * and aiming its x axis at the second end. Connecting restores the initial scales and starts a
 * routine that checks the joint and ends, then redraws, once a frame until the connection breaks.
 * Saving turns the ends and anchors into strings; restoring resolves them and asks the gameplay
 * manager to make the connection again.
 */
#include "sandbox/ToolFixedDistanceController.hpp"

#include <limits>

#include "engine/core/object.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/TransformExtension.hpp"
#include "sandbox/GameplayMgr.hpp"

namespace VelmoFramework {

namespace {
// Passed for the y and z scales so that stretching concerns x alone; NaN cannot be confused with a
// real scale.
constexpr float kKeep = std::numeric_limits<float>::quiet_NaN();
}

void ToolFixedDistanceController::reflect(engine::Reflector<ToolFixedDistanceController>& r) {
  r.base<ToolVisualBase>();
}

// The sprite's scale is recorded here, before any stretching, because OnConnect needs the
// unstretched value on each reuse. A visual without that child keeps an empty reference, and
// fixed-point drawing then skips the stretch.
void ToolFixedDistanceController::InitObject() {
  BaseObjectController::InitObject();
  if (engine::GameObject* sprite = gameObject().findChild("sprite")) {
    sprite_ = engine::Ref<engine::GameObject>(sprite);
    spriteInitScale_ = sprite->transform().localScale();
  }
}

void ToolFixedDistanceController::OnConnect() {
  // A pooled copy may have been stretched as a whole, or its sprite toward a fixed point.
  transform().setLocalScale(initScale);
  if (engine::GameObject* sprite = sprite_.get()) sprite->transform().setLocalScale(spriteInitScale_);
  // The earlier routine is stopped first, so a reconnected visual never has two of them drawing
  // and checking it.
  stopRoutine(corouUpdate);
  corouUpdate = startRoutine(ieUpdateBar(jointConnect));
}

engine::Routine ToolFixedDistanceController::ieUpdateBar(engine::Ref<engine::Joint> joint) {
  if (idTool == ObjectID::InvisibleSteelLath) co_return;
  jointConnect = joint;
  for (;;) {
    if (HasTarget())
      if (!trPoint1 || !trPoint2 || !jointConnect)
        if (engine::FixedJoint* fixed = fixedJointConnect.get()) scene().destroy(fixed);
    // Checked before drawing, because WorldEnd1 and WorldEnd2 give the origin for a lost end. Once
    // the visual has been despawned the routine must end without touching it again.
    if (RemoveWhenBroken(HasTarget())) co_return;
    DrawBar();
    co_await engine::wait::nextFrame();
  }
}

// For ends at (0, 0) and (3, 4) the x scale becomes 5. The position is set before the aiming,
// which turns the visual from where it then stands.
void ToolFixedDistanceController::DrawBar() {
  if (!trPoint1) return;
  engine::Transform& self = transform();
  const engine::Vec3 from = WorldEnd1();
  const engine::Vec3 to = WorldEnd2();
  self.setPosition(from);
  const float length = engine::distance(from, to);
  if (HasTarget()) {
    TransformExtension::ChangeLocalScale(self, length, kKeep, kKeep);
  } else if (engine::GameObject* sprite = sprite_.get()) {
    TransformExtension::ChangeLocalScale(sprite->transform(), length, kKeep, kKeep);
  }
  TransformExtension::LookAtPivotX(self, to);
}

// The live joint's anchors are preferred over the cached ones, while the drawn end comes from the
// cache, so the line's end can differ from the joint's connected anchor. Only a two-body
// connection writes it.
std::optional<std::vector<std::string>> ToolFixedDistanceController::GetParasObject() {
  engine::Joint* joint = jointConnect.get();
  return WriteParas(joint ? joint->anchor() : anchorPosCache_, joint ? joint->connectedAnchor() : engine::Vec3(0.0f),
                    SavesLength(), HasTarget() ? std::optional<engine::Vec3>(connectAnchorPosCache_) : std::nullopt);
}

void ToolFixedDistanceController::SetParasObject(const std::vector<std::string>& paras,
                                                 const ModelObjectData& /*dataObject*/) {
  std::optional<Restored> restored = ReadParas(paras, SavesLength());
  if (!restored) return;
  GameplayMgr* gameplay = Gameplay();
  if (!gameplay) return;
  const ToolConnectParas& saved = restored->paras;
  const engine::Vec3 fixed(saved.fixedPosConnect, 0.0f);
  // A saved length wins; otherwise the distance is measured between the ends as they stand now, so
  // both bodies must already be placed.
  const float length =
      saved.length
          ? *saved.length
          : engine::distance(
                restored->root->transform().transformPoint(saved.anchorPos),
                restored->target ? restored->target->transform().transformPoint(saved.connectAnchorPos) : fixed);
  gameplay->MakeConnection2Object(idTool, &gameObject(), &restored->root->transform(),
                                  restored->target ? &restored->target->transform() : nullptr, saved.anchorPos,
                                  saved.connectAnchorPos, saved.fixedPosConnect, length, saved.drawnEnd);
  // Set last, because MakeConnection overwrites defLengthRope with the measured distance.
  if (saved.length) defLengthRope = *saved.length;
}

}  // namespace VelmoFramework
