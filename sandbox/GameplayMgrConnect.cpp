// GameplayMgr's connection tools: a rope, a rubber band, a plank, a steel bar, an invisible
// bar or a spring joins the pressed body to another body or to a point in space. The joint
// sits on the first body; its visual follows it and owns it (ToolVisual.hpp).
#include <cmath>
#include <exception>
#include <optional>
#include <string>

#include "engine/core/enums.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/text.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/GameConfig.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameMgr.hpp"
#include "framework/PrefabsMgr.hpp"
#include "framework/SimplePool.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace VelmoFramework {

namespace {

using engine::JointMotion;

float Distance2D(const engine::Vec3& a, const engine::Vec3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The visual's template: by PrefabName, the invisible lath by its own item row.
std::optional<ResourceKey> VisualKey(ObjectID id) {
  switch (id) {
    case ObjectID::Rope:
      return ResourceKey(PrefabName::Rope);
    case ObjectID::WoodLath:
      return ResourceKey(PrefabName::WoodLath);
    case ObjectID::SteelBar:
      return ResourceKey(PrefabName::SteelBar);
    case ObjectID::Spring:
      return ResourceKey(PrefabName::SpringSpiral);
    case ObjectID::Elastic:
      return ResourceKey(PrefabName::Elastic);
    case ObjectID::InvisibleSteelLath:
      return ResourceKey(ObjectID::InvisibleSteelLath);
    default:
      return std::nullopt;
  }
}

// These are the tools that take ConfigureToolJoint's default branch, where the joint is locked.
// SetBreakValues asks here whether a tool also has a break torque, so a new rigid tool belongs in
// this test as well as in VisualKey.
bool IsStiff(ObjectID id) {
  return id == ObjectID::WoodLath || id == ObjectID::SteelBar || id == ObjectID::InvisibleSteelLath;
}

// A row's number cell; none (with a warning) when it is empty or not a number.
std::optional<float> RowNumber(const std::string& cell, ObjectID id, const char* what) {
  // A failed parse and a parsed NaN both count as no number, so neither can reach the joint's
  // break settings. Zero and negative numbers pass through unchanged.
  std::optional<float> v = engine::parseFloat(cell);
  if (!v || std::isnan(*v)) {
    engine::log::warn("GameplayMgr: the " + std::string(engine::enumName(id)) + " row has no " + what +
                      "; the joint does not break");
    return std::nullopt;
  }
  return v;
}

// Missing managers or a row lookup that throws leave the joint's break settings as they were, and
// the connection is still made.
void SetBreakValues(engine::ConfigurableJoint& joint, ObjectID id) {
  GameMgr* root = GameMgr::instance();
  if (!root || !root->gameDataMgr) return;
  DataWeapon row;
  try {
    row = root->gameDataMgr->GetDataWeapon(id);
  } catch (const std::exception& e) {
    engine::log::warn(std::string("GameplayMgr: ") + e.what());
    return;
  }
  // The steel bar's cells are scaled up, for force and torque alike: a para1 of 50 gives a break
  // force of 5000 for the steel bar but 50 for the wood lath.
  const float factor = id == ObjectID::SteelBar ? 100.0f : 1.0f;
  if (std::optional<float> force = RowNumber(row.para1, id, "break force")) joint.setBreakForce(*force * factor);
  // Rope, elastic and spring never read para2, so an empty cell there raises no warning for them.
  if (IsStiff(id))
    if (std::optional<float> torque = RowNumber(row.para2, id, "break torque")) joint.setBreakTorque(*torque * factor);
}

// Returns null on every failure. A non-null result is sure to carry an IToolConnect, which lets
// the caller use that component without checking it again.
engine::GameObject* SpawnVisual(ObjectID id) {
  GameMgr* root = GameMgr::instance();
  std::optional<ResourceKey> key = VisualKey(id);
  if (!root || !root->prefabMgr || !key) return nullptr;
  engine::GameObject* prefab = nullptr;
  try {
    prefab = root->prefabMgr->GetPrefab(*key);
  } catch (const std::exception& e) {
    engine::log::error(std::string("GameplayMgr: no tool visual: ") + e.what());
  }
  if (!prefab) return nullptr;
  engine::GameObject* visual = SimplePool::Spawn(prefab, engine::Vec3(0.0f), engine::identityQuat());
  // An unusable visual goes back to the pool here, because the caller gets null and could not
  // release it.
  if (visual && !visual->getComponent<IToolConnect>()) {
    engine::log::error("GameplayMgr: the " + std::string(engine::enumName(id)) + " visual has no IToolConnect");
    SimplePool::Despawn(visual);
    return nullptr;
  }
  return visual;
}

}  // namespace

// Shares VisualKey's switch, so an item counts as a tool exactly when it has a visual template. A
// case added there is accepted here at once and gets the rigid default joint unless
// ConfigureToolJoint handles it.
bool GameplayMgr::IsConnectionTool(ObjectID id) { return VisualKey(id).has_value(); }

// Both MakeConnection2Object overloads go through here, so a restored joint gets the same settings
// as a fresh one. They set the first anchor before the call and the connected body and anchor
// after it.
void GameplayMgr::ConfigureToolJoint(engine::ConfigurableJoint& joint, ObjectID idTool, float length) {
  joint.setAutoConfigureConnectedAnchor(idTool == ObjectID::Spring);
  joint.setEnableCollision(true);
  // The engine projects position only; the locked rows hold the laths and bars.
  joint.setProjection(true);
  // The drive is read, changed and written back so that its other fields keep their values; the
  // linear limit below is treated the same way.
  engine::JointDrive slerp = joint.slerpDrive();
  slerp.positionSpring = 0.0f;
  joint.setSlerpDrive(slerp);
  engine::SoftJointLimit limit = joint.linearLimit();
  limit.limit = length;
  limit.contactDistance = length;
  joint.setLinearLimit(limit);
  switch (idTool) {
    case ObjectID::Rope:
    case ObjectID::Elastic:
      // The anchors may drift apart up to the limit set above, so a length of 3 lets a rope go
      // slack inside 3 units. Angular motion is left as it was.
      for (int axis = 0; axis < 3; ++axis) joint.setMotion(axis, JointMotion::Limited);
      // The limit itself becomes springy: past its length the elastic is pulled back instead of
      // being stopped hard.
      if (idTool == ObjectID::Elastic) joint.setLinearLimitSpring(engine::SoftJointLimitSpring{1000.0f, 0.0f});
      break;
    case ObjectID::Spring: {
      // The y drive's existing maximum force is reused for all three axes; only the spring and
      // damper values are new.
      engine::JointDrive drive{5000.0f, 0.0f, joint.yDrive().maximumForce};
      joint.setXDrive(drive);
      joint.setYDrive(drive);
      joint.setZDrive(drive);
      joint.setAngularXMotion(JointMotion::Locked);
      break;
    }
    default:
      for (int axis = 0; axis < 3; ++axis) joint.setMotion(axis, JointMotion::Locked);
      joint.setAngularXMotion(JointMotion::Locked);
      break;
  }
  SetBreakValues(joint, idTool);
}

// Every check on the input comes before anything is created, then the visual is spawned, and only
// then is the joint added. An early return therefore leaves the pressed body unchanged.
void GameplayMgr::MakeConnection2Object(const engine::RaycastHit& hitResult, const engine::RaycastHit& hitTargetConnect,
                                        const engine::Vec3& touchPos) {
  // A press without a collider passes this test and is turned away further down.
  if (hitResult.collider && hitResult.collider == hitTargetConnect.collider) return;
  const ObjectID tool = itemSelected;
  if (!IsConnectionTool(tool)) return;
  const engine::Vec3& p1 = hitResult.point;
  // The invisible lath ignores depth: from (0, 0, 0) to (3, 4, 12) it measures 5, while the other
  // tools measure 13.
  const float reach = tool == ObjectID::InvisibleSteelLath ? Distance2D(p1, touchPos) : engine::distance(p1, touchPos);
  // Written as a negated comparison so that a NaN distance is rejected too; a reach equal to the
  // minimum is also too short.
  if (!(reach > GameConfig::MinDistanceConnectTool)) return;
  engine::RigidBody* b1 = hitResult.body;
  if (!hitResult.collider || !b1) return;
  engine::Transform& t1 = b1->gameObject().transform();

  engine::RigidBody* b2 = hitTargetConnect.collider ? hitTargetConnect.body : nullptr;
  IGeneralObject* targetGeneral = b2 ? b2->gameObject().getComponent<IGeneralObject>() : nullptr;
  // A target body without an IGeneralObject is treated as empty space, so the tool is then joined
  // to a point instead.
  if (!targetGeneral) b2 = nullptr;
  const engine::Vec3& p2 = hitTargetConnect.point;
  // Length is measured flat for all tools, so a depth difference between the ends adds nothing to
  // the joint's limit.
  const float length = b2 ? Distance2D(p1, p2) : Distance2D(p1, touchPos);

  engine::GameObject* visualObj = SpawnVisual(tool);
  if (!visualObj) return;
  IToolConnect* visual = visualObj->getComponent<IToolConnect>();

  // The press point at the depth of the pressed body's origin.
  const engine::Vec3 pressAtDepth(p1.x, p1.y, t1.position().z);
  auto* joint = b1->gameObject().addComponent<engine::ConfigurableJoint>();
  joint->setAnchor(t1.inverseTransformPoint(pressAtDepth));
  ConfigureToolJoint(*joint, tool, length);
  if (b2) {
    targetGeneral->HideHighLight();
    engine::Transform& t2 = b2->gameObject().transform();
    joint->setConnectedBody(b2);
    // This is the same world point as the first anchor, expressed in the target's local space, so
    // the two anchors coincide when they are set.
    joint->setConnectedAnchor(t2.inverseTransformPoint(pressAtDepth));
    // The rope family's line ends where the finger let go on the target.
    const engine::Vec3 drawnEnd = tool == ObjectID::InvisibleSteelLath
                                      ? joint->connectedAnchor()
                                      : t2.inverseTransformPoint(engine::Vec3(p2.x, p2.y, t2.position().z));
    visual->MakeConnection(joint, b1, b2, joint->anchor(), drawnEnd);
  } else {
    joint->setConnectedBody(nullptr);
    const bool toFinger = tool == ObjectID::Rope || tool == ObjectID::Elastic;
    joint->setConnectedAnchor(toFinger ? touchPos : transform().inverseTransformPoint(pressAtDepth));
    visual->MakeConnection(joint, &t1, touchPos, joint->anchor());
  }
  // The visual is listed only once its connection is complete, under the tool's own item key.
  AddObjectToList(visualObj, ResourceKey(tool));
}

// Rebuilds a connection from stored values. The caller supplies the visual, and this overload
// neither spawns nor lists it. A null trTarget means the tool is tied to a point.
void GameplayMgr::MakeConnection2Object(ObjectID idTool, engine::GameObject* toolObject, engine::Transform* trRoot,
                                        engine::Transform* trTarget, const engine::Vec3& anchorPos,
                                        const engine::Vec3& connectAnchorPos, const engine::Vec2& fixedPosConnect,
                                        float length, const std::optional<engine::Vec3>& drawnEnd) {
  IToolConnect* visual = toolObject ? toolObject->getComponent<IToolConnect>() : nullptr;
  engine::RigidBody* b1 = trRoot ? trRoot->gameObject().getComponent<engine::RigidBody>() : nullptr;
  engine::RigidBody* b2 = trTarget ? trTarget->gameObject().getComponent<engine::RigidBody>() : nullptr;
  // A target that is given but has no rigid body is refused, not turned into a fixed point.
  // Nothing has been added to the root body yet, and toolObject is left as it came.
  if (!IsConnectionTool(idTool) || !visual || !b1 || (trTarget && !b2)) {
    engine::log::warn("GameplayMgr: a saved " + std::string(engine::enumName(idTool)) +
                      " has no body to join; not restored");
    return;
  }
  auto* joint = trRoot->gameObject().addComponent<engine::ConfigurableJoint>();
  joint->setAnchor(anchorPos);
  ConfigureToolJoint(*joint, idTool, length);
  if (b2) {
    if (IGeneralObject* general = trTarget->gameObject().getComponent<IGeneralObject>()) general->HideHighLight();
    joint->setConnectedBody(b2);
    joint->setConnectedAnchor(connectAnchorPos);
    // The rope family saves its line's end as the connected anchor; a bar's joint anchors
    // meet at one point, so its line needs the end it was drawn to.
    const bool ropeFamily = idTool == ObjectID::Rope || idTool == ObjectID::Elastic;
    visual->MakeConnection(joint, b1, b2, anchorPos,
                           ropeFamily ? connectAnchorPos : drawnEnd.value_or(engine::Vec3(0.0f)));
  } else {
    // The rope family hangs from the fixed point; the others keep the saved world point.
    const engine::Vec3 fixed(fixedPosConnect, 0.0f);
    const bool toFixed = idTool == ObjectID::Rope || idTool == ObjectID::Elastic;
    joint->setConnectedBody(nullptr);
    joint->setConnectedAnchor(toFixed ? fixed : connectAnchorPos);
    // The visual gets the fixed point for every tool, at depth 0, even where the joint itself took
    // connectAnchorPos.
    visual->MakeConnection(joint, trRoot, fixed, anchorPos);
  }
}

}  // namespace VelmoFramework
