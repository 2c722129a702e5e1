/*
 * Draws a rope as a two-point spline between its connected ends and restores it from saved
 * parameters. Connecting starts a routine that each frame first checks whether the rope must be
 * removed and then redraws the line. The drawing compares the distance between the ends with
 * defLengthRope, which loading overwrites with the saved length.
 */
#include "sandbox/BaseRopeController.hpp"

#include <string>

#include "engine/core/object.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/codecs.hpp"
#include "engine/render/line_renderer.hpp"
#include "framework/SortingLayerConfig.hpp"
#include "sandbox/GameplayMgr.hpp"

namespace VelmoFramework {

void BaseRopeController::reflect(engine::Reflector<BaseRopeController>& r) {
  r.base<ToolVisualBase>()
      .field("curveDeltaLength", &BaseRopeController::curveDeltaLength)
      .field("lineWidth", &BaseRopeController::lineWidth);
}

void BaseRopeController::InitObject() {
  BaseObjectController::InitObject();
  engine::SplineRenderer* line = getComponent<engine::SplineRenderer>();
  if (!line) line = gameObject().addComponent<engine::SplineRenderer>();
  line->setSortingLayerName(std::string(SortingLayerConfig::Layer_Effect));
  line->setSortingOrder(30);
  // Two placeholder points let DrawRope update the line in place.
  line->setPoints({engine::SplinePoint{}, engine::SplinePoint{}});
  ropeLine = engine::Ref<engine::SplineRenderer>(line);
}

void BaseRopeController::OnConnect() {
  // Stops the earlier routine first, so a reconnect does not leave two loops driving the same
  // line.
  stopRoutine(corouUpdate);
  corouUpdate = startRoutine(ieUpdateRope(jointConnect));
}

engine::Routine BaseRopeController::ieUpdateRope(engine::Ref<engine::Joint> joint) {
  jointConnect = joint;
  for (;;) {
    // Tested before drawing, so a broken rope ends the routine without another redraw.
    if (RemoveWhenBroken(HasTarget())) co_return;
    DrawRope();
    co_await engine::wait::nextFrame();
  }
}

void BaseRopeController::DrawRope() {
  engine::SplineRenderer* line = ropeLine.get();
  if (!line) return;
  const engine::Transform& self = transform();
  const engine::Vec3 q1 = self.inverseTransformPoint(WorldEnd1());
  const engine::Vec3 q2 = self.inverseTransformPoint(WorldEnd2());
  const float d = engine::distance(q1, q2);
  const float length = defLengthRope;
  engine::SplinePoint p0{q1, engine::Vec3(0.0f), engine::Vec3(0.0f), lineWidth};
  engine::SplinePoint p1{q2, engine::Vec3(0.0f), engine::Vec3(0.0f), lineWidth};
  if (d <= length) {
    InsideInitDistance();
    // Length 4 and distance 3 give a slack of 0.25. The guard avoids dividing by zero when both
    // length and distance are 0.
    const float slack = length > 0.0f ? (length - d) / length : 0.0f;
    const engine::Vec3 sag = engine::Vec3(0.0f, 1.0f, 0.0f) * (0.75f * length * curveDeltaLength.evaluate(slack));
    // The handles start at a quarter and three quarters of the chord, drop by the sag, and are
    // stored relative to their own end. With ends at x 0 and 3 and a sag of 1.5, they are (0.75,
    // -1.5) and (-0.75, -1.5). In the stretched case they stay zero, which keeps the line
    // straight.
    p0.next = glm::mix(q1, q2, 0.25f) - sag - q1;
    p1.previous = glm::mix(q1, q2, 0.75f) - sag - q2;
  } else {
    OutOfInitDistance();
  }
  if (line->pointCount() != 2) line->setPoints({p0, p1});
  // Writes a point only when it changed, so a rope at rest leaves the renderer untouched.
  if (!(line->point(0) == p0)) line->setPoint(0, p0);
  if (!(line->point(1) == p1)) line->setPoint(1, p1);
}

std::optional<std::vector<std::string>> BaseRopeController::GetParasObject() {
  return WriteParas(anchorPosCache_, connectAnchorPosCache_, true);
}

void BaseRopeController::SetParasObject(const std::vector<std::string>& paras, const ModelObjectData& /*dataObject*/) {
  std::optional<Restored> restored = ReadParas(paras, true);
  if (!restored) return;
  GameplayMgr* gameplay = Gameplay();
  if (!gameplay) return;
  const ToolConnectParas& saved = restored->paras;
  // A null target is passed on when none was restored, together with the saved fixed point.
  gameplay->MakeConnection2Object(idTool, &gameObject(), &restored->root->transform(),
                                  restored->target ? &restored->target->transform() : nullptr, saved.anchorPos,
                                  saved.connectAnchorPos, saved.fixedPosConnect, *saved.length);
  // Assigned after the connection is made, so the saved length is the one that stands.
  defLengthRope = *saved.length;
}

}  // namespace VelmoFramework
