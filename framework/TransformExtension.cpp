/*
 * Wraps the engine's transforms and objects in static helpers that hold no state, so calls need no
 * set order. Lookups and pose setters forward straight to engine calls. World scale, axis facing
 * and button hookup add arithmetic or checks first, then finish through the same setters and
 * lookups.
 */
#include "framework/TransformExtension.hpp"

#include <string>

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/ui/widgets.hpp"
#include "framework/TagConfig.hpp"

namespace VelmoFramework {

namespace {
// Lets a lookup that found no object come out as a null transform instead of dereferencing null.
engine::Transform* transformOf(engine::GameObject* o) { return o ? &o->transform() : nullptr; }
}  // namespace

engine::Transform* TransformExtension::FindTransformRecursive(engine::Transform& parent, std::string_view objectname) {
  return transformOf(parent.gameObject().findRecursive(objectname));
}

engine::Transform* TransformExtension::FindParentRecursive(engine::Transform& trChild, std::string_view objectname) {
  return transformOf(trChild.gameObject().findAncestor(objectname));
}

void TransformExtension::ChangePosition(engine::Transform& origin, float newX, float newY, float newZ) {
  origin.setPositionKeep(newX, newY, newZ);
}

void TransformExtension::ChangeLocalPosition(engine::Transform& origin, float newX, float newY, float newZ) {
  origin.setLocalPositionKeep(newX, newY, newZ);
}

void TransformExtension::ChangeEulerAngle(engine::Transform& origin, float newX, float newY, float newZ) {
  origin.setEulerAnglesKeep(newX, newY, newZ);
}

void TransformExtension::ChangeLocalEulerAngle(engine::Transform& origin, float newX, float newY, float newZ) {
  origin.setLocalEulerAnglesKeep(newX, newY, newZ);
}

void TransformExtension::ChangeLocalScale(engine::Transform& origin, float newX, float newY, float newZ) {
  origin.setLocalScaleKeep(newX, newY, newZ);
}

void TransformExtension::ChangeWorldScale(engine::Transform& origin, float newX, float newY, float newZ) {
  const engine::Transform* parent = origin.parent();
  // Without a parent, local and world scale are the same, so the values pass through undivided.
  if (!parent) {
    ChangeLocalScale(origin, newX, newY, newZ);
    return;
  }
  // NaN divided by anything stays NaN, so kept components stay kept.
  const engine::Vec3 p = parent->lossyScale();
  // Under a parent with world scale (2, 4, 1), a wanted (6, 6, NaN) becomes a local (3, 1.5, NaN),
  // and z is kept. The parent's scale must not be 0 on an axis being set.
  ChangeLocalScale(origin, newX / p.x, newY / p.y, newZ / p.z);
}

void TransformExtension::LookAtPivotX(engine::Transform& origin, const engine::Vec2& target) {
  const engine::Vec3 pos = origin.position();
  // The zero z keeps the turn in the XY plane whatever the object's depth: from (1, 2, 5) to (4,
  // 6) the difference is (3, 4, 0), normalized to (0.6, 0.8, 0).
  const engine::Vec3 dir = engine::normalizeSafe(engine::Vec3(target.x - pos.x, target.y - pos.y, 0.0f));
  origin.setRotation(engine::fromToRotation(engine::Vec3(1, 0, 0), dir));
}

void TransformExtension::LookAtPivotX(engine::Transform& origin, const engine::Vec3& target) {
  // The z difference counts here, so a target at another depth also tilts the axis out of the XY
  // plane.
  const engine::Vec3 dir = engine::normalizeSafe(target - origin.position());
  origin.setRotation(engine::fromToRotation(engine::Vec3(1, 0, 0), dir));
}

void TransformExtension::LookAtPivotY(engine::Transform& origin, const engine::Vec2& target) {
  const engine::Vec3 pos = origin.position();
  const engine::Vec3 dir = engine::normalizeSafe(engine::Vec3(target.x - pos.x, target.y - pos.y, 0.0f));
  // The turn is measured from the fixed up axis, not from the current pose, so earlier rotation,
  // roll included, is replaced and does not add up over repeated calls.
  origin.setRotation(engine::fromToRotation(engine::Vec3(0, 1, 0), dir));
}

void TransformExtension::LookAtPivotY(engine::Transform& origin, const engine::Vec3& target) {
  const engine::Vec3 dir = engine::normalizeSafe(target - origin.position());
  origin.setRotation(engine::fromToRotation(engine::Vec3(0, 1, 0), dir));
}

void TransformExtension::LookAtPivotZ(engine::Transform& origin, const engine::Vec3& target) {
  const engine::Vec3 dir = engine::normalizeSafe(target - origin.position());
  origin.setRotation(engine::lookRotation(dir));
}

engine::EventToken TransformExtension::AddOnClickEventToButton(engine::Transform& origin, std::string_view btName,
                                                               std::function<void()> callback) {
  // The first match by name decides: if it carries no button, a later descendant of the same name
  // is not tried.
  engine::Transform* tr = FindTransformRecursive(origin, btName);
  engine::Button* button = tr ? tr->gameObject().getComponent<engine::Button>() : nullptr;
  if (!button) {
    engine::log::error(
        "AddOnClickEventToButton: no button named \"" + std::string(btName) + "\" under " + origin.gameObject().name(),
        &origin.gameObject());
    return {};
  }
  return button->addListener(std::move(callback));
}

void TransformExtension::ClearChilds(engine::Transform& origin) {
  engine::GameObject& o = origin.gameObject();
  // The test runs before the decrement, so the unsigned index never wraps inside the loop: three
  // children give 2, 1, 0, and a childless object skips it.
  for (size_t i = o.childCount(); i-- > 0;) {
    if (engine::GameObject* c = o.child(i)) o.scene().destroy(c);
  }
}

void TransformExtension::ChangeLayerChilds(engine::Transform& origin, int layer) {
  // The true includes the object itself, where UltilsFuntion::ChangeLayersRecursively passes
  // false. The filter is asked per object and answers false for one that must keep its layer.
  origin.gameObject().setLayerRecursive(
      layer, true, [](const engine::GameObject& g) { return !g.compareTag(TagConfig::IgnoreChangeLayer); });
}

}  // namespace VelmoFramework
