#pragma once
// Helpers on scene transforms: name lookups, per-component pose setters that keep any
// component passed as NaN, facing a point with one axis, and whole-tree layer changes.
#include <functional>
#include <string_view>

#include "engine/core/event.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"

namespace VelmoFramework {

class TransformExtension {
 public:
  TransformExtension() = delete;

  // Direct children first (in child order), then each child's whole subtree in turn, so a
  // grandchild under the first child wins over one under the second. Never matches
  // `parent` itself; the name must match exactly. Null when nothing matches.
  static engine::Transform* FindTransformRecursive(engine::Transform& parent, std::string_view objectname);
  // Nearest ancestor with the exact name, starting from the parent; null when none.
  static engine::Transform* FindParentRecursive(engine::Transform& trChild, std::string_view objectname);

  // World and local pose setters; a NaN component keeps its current value.
  static void ChangePosition(engine::Transform& origin, float newX, float newY, float newZ);
  static void ChangeLocalPosition(engine::Transform& origin, float newX, float newY, float newZ);
  // Euler degrees (z, then x, then y); a NaN angle keeps the current Euler angle as read
  // back in [0, 360).
  static void ChangeEulerAngle(engine::Transform& origin, float newX, float newY, float newZ);
  static void ChangeLocalEulerAngle(engine::Transform& origin, float newX, float newY, float newZ);
  static void ChangeLocalScale(engine::Transform& origin, float newX, float newY, float newZ);
  // Local scale chosen so that the world scale becomes the given one: each given
  // component is divided by the parent's world scale; a scene root behaves as
  // ChangeLocalScale.
  static void ChangeWorldScale(engine::Transform& origin, float newX, float newY, float newZ);

  // Turn so that the right (X), up (Y) or forward (Z) axis points from the object to the
  // target. A 2D target is taken in the XY plane (z of the direction 0). A target at the
  // object's own position gives no direction and leaves the rotation at identity.
  static void LookAtPivotX(engine::Transform& origin, const engine::Vec2& target);
  static void LookAtPivotX(engine::Transform& origin, const engine::Vec3& target);
  static void LookAtPivotY(engine::Transform& origin, const engine::Vec2& target);
  static void LookAtPivotY(engine::Transform& origin, const engine::Vec3& target);
  static void LookAtPivotZ(engine::Transform& origin, const engine::Vec3& target);

  // Finds the descendant `btName` and adds the callback to its button's click event. A
  // missing descendant or button is a template bug: logged as an error, and the returned
  // token is empty.
  static engine::EventToken AddOnClickEventToButton(engine::Transform& origin, std::string_view btName,
                                                    std::function<void()> callback);

  // Destroys every child, last child first (end of frame, as every destroy).
  static void ClearChilds(engine::Transform& origin);
  // The layer of the object and of every descendant, inactive ones included, except
  // objects tagged "IgnoreChangeLayer" (whose own children still change).
  static void ChangeLayerChilds(engine::Transform& origin, int layer);
};

}  // namespace VelmoFramework
