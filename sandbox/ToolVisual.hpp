#pragma once
// What the connection-tool visuals share: the joint they follow and own, its two ends or its
// fixed point, the routine that watches them, and their saved strings (the two ends' paths,
// the anchor on each end: x, y, and at the end of the list their local z, the fixed point
// and, for the rope, the elastic and the spring, the length).
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/reflect.hpp"
#include "engine/core/routine.hpp"
#include "framework/GameEnums.hpp"
#include "sandbox/BaseObjectController.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace engine {
class Joint;
class RigidBody;
class Transform;
}  // namespace engine

namespace VelmoFramework {

struct ToolConnectParas {
  std::string rootPath;
  std::string targetPath;  // empty for a fixed point
  engine::Vec3 anchorPos{0.0f};
  engine::Vec3 connectAnchorPos{0.0f};
  engine::Vec2 fixedPosConnect{0.0f};
  std::optional<float> length;  // the rope family and the spring only
  // A bar's or spring's line end on the target, in its frame; saved after the z values.
  std::optional<engine::Vec3> drawnEnd;
};

// A body's saved path: its name, or "parent/name" when it has a parent.
std::string ToolBodyPath(const engine::Transform& body);

// The saved list: paths, anchors x and y, the fixed point, the length when `withLength`,
// then the anchors' local z, then the line's drawn end (x, y, z) when there is one.
std::vector<std::string> WriteToolParas(const ToolConnectParas& paras, bool withLength);

// Reads a saved list back. Too few strings, a first path that is empty, or a number that does
// not read as a finite float, or a negative length, is malformed (none). A list of the short form, without the two
// z values, reads them as 0; three numbers after them are the drawn end; anything further is ignored.
std::optional<ToolConnectParas> ReadToolParas(const std::vector<std::string>& paras, bool withLength);

// The base of the rope and bar visuals. The visual carries no collider, so touch never
// selects it; it is registered, undone and deleted like a placed item.
class ToolVisualBase : public BaseObjectController, public IToolConnect {
 public:
  static void reflect(engine::Reflector<ToolVisualBase>& r);

  ObjectID idTool = ObjectID::None;  // set on the template
  engine::Ref<engine::Joint> jointConnect;
  engine::Ref<engine::GameObject> trPoint1;
  engine::Ref<engine::GameObject> trPoint2;  // none for a fixed point
  engine::Vec2 fixedPosConnect{0.0f};
  float defLengthRope = 0.0f;
  engine::RoutineHandle corouUpdate;

  // Both forms store the ends and start the watch (OnConnect).
  void MakeConnection(engine::Joint* jointConnected, engine::RigidBody* trTarget1, engine::RigidBody* trTarget2,
                      const engine::Vec3& anchorPos, const engine::Vec3& connectAnchorPos) override;
  void MakeConnection(engine::Joint* jointConnected, engine::Transform* trTarget1, const engine::Vec3& fixedPos,
                      const engine::Vec3& anchorPos) override;

  // The connection is drawn between two bodies (else to the fixed point).
  bool HasTarget() const { return hasTarget_; }
  // The world point of the first end's anchor, and of the second end's anchor or the fixed
  // point (as passed to the fixed-point MakeConnection).
  engine::Vec3 WorldEnd1() const;
  engine::Vec3 WorldEnd2() const;

 protected:
  // The ends are stored (anchors in their bodies' local frames): reset what a pooled copy
  // kept and (re)start the per-frame routine.
  virtual void OnConnect() = 0;
  // An end or the joint has gone: the joint (if `destroyJoint`), the registry entry and the
  // visual go. True when they did.
  bool RemoveWhenBroken(bool destroyJoint);
  // Stops the routines, destroys the joint and forgets both ends.
  void OnDespawn() override;
  // The saved list of this visual (anchors as given).
  std::vector<std::string> WriteParas(const engine::Vec3& anchor, const engine::Vec3& connectAnchor, bool withLength,
                                      const std::optional<engine::Vec3>& drawnEnd = std::nullopt) const;
  // Reads and checks a saved list and resolves its ends through the registry; none, with one
  // warning, when the list is malformed or its first end does not resolve.
  struct Restored {
    ToolConnectParas paras;
    engine::GameObject* root = nullptr;
    engine::GameObject* target = nullptr;  // none for a fixed point
  };
  std::optional<Restored> ReadParas(const std::vector<std::string>& paras, bool withLength);

  engine::Vec3 anchorPosCache_{0.0f};
  engine::Vec3 connectAnchorPosCache_{0.0f};
  engine::Vec3 fixedPos_{0.0f};

 private:
  bool hasTarget_ = false;
};

}  // namespace VelmoFramework
