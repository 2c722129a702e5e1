/*
 * Turns a prick into a thread. OnContactBegin filters the contact and hands a living target's body
 * to MakeConnection2Object, which builds the joint, spawns the rope visual and registers it. The
 * isCanMakeNewRope flag links the steps: a finished thread clears it, and Rearm or one of the
 * resetting overrides sets it again.
 */
#include "weapons/Needle.hpp"

#include <cmath>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/text.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameMgr.hpp"
#include "framework/PrefabsMgr.hpp"
#include "framework/SimplePool.hpp"
#include "framework/TransformExtension.hpp"
#include "sandbox/GameplayMgr.hpp"

namespace VelmoFramework {

namespace {

// The rope row's para1: the thread's break force; unbreakable without a number.
float ThreadBreakForce() {
  GameMgr* root = GameMgr::instance();
  if (!root || !root->gameDataMgr) return engine::kUnlimited;
  try {
    if (const auto force = engine::parseFloat(root->gameDataMgr->GetDataWeapon(ObjectID::Rope).para1)) return *force;
  } catch (const std::exception& e) {
    engine::log::warn(std::string("Needle: ") + e.what());
  }
  // Reached when para1 is not a number or the lookup threw; the exception is logged here so that
  // the sewing goes on.
  return engine::kUnlimited;
}

// Null means only that nothing is drawn: the caller's joint is completed either way.
engine::GameObject* SpawnRopeVisual() {
  GameMgr* root = GameMgr::instance();
  if (!root || !root->prefabMgr) return nullptr;
  engine::GameObject* prefab = nullptr;
  try {
    prefab = root->prefabMgr->GetPrefab(PrefabName::Rope);
  } catch (const std::exception& e) {
    engine::log::warn(std::string("Needle: no rope visual: ") + e.what());
  }
  return prefab ? SimplePool::Spawn(prefab, engine::Vec3(0.0f), engine::identityQuat()) : nullptr;
}

}  // namespace

void Needle::InitObject() {
  SwordController::InitObject();
  engine::Transform* eye = TransformExtension::FindTransformRecursive(transform(), "pointHandHold");
  // Without such a descendant the reference stays null and the thread is anchored at the needle's
  // own origin.
  pointHandHold = engine::Ref<engine::GameObject>(eye ? &eye->gameObject() : nullptr);
  isCanMakeNewRope = true;
}

// Each of these stops the item's routines, the re-arm among them: the needle is ready again
// rather than locked for good.
void Needle::OnDespawn() {
  SwordController::OnDespawn();
  isCanMakeNewRope = true;
}

void Needle::HumanPickup(int layerHuman, HumanController* humanScript) {
  SwordController::HumanPickup(layerHuman, humanScript);
  isCanMakeNewRope = true;
}

void Needle::SetParasObject(const std::vector<std::string>& paras, const ModelObjectData& dataObject) {
  SwordController::SetParasObject(paras, dataObject);
  isCanMakeNewRope = true;
}

void Needle::OnContactBegin(const engine::Collision& collision) {
  if (!BladeHit(collision)) return;
  engine::GameObject* other = StruckObject(collision);
  engine::log::info("Needle: pricked " + other->name(), &gameObject());
  // The joint needs a body at its far end, so a struck collider without one is only logged.
  if (!isCanMakeNewRope || !collision.otherBody) return;
  auto* general = other->getComponent<IGeneralObject>();
  if (general && general->GetCategoryItem() == CategoryItemType::Living) MakeConnection2Object(collision.otherBody);
}

void Needle::MakeConnection2Object(engine::RigidBody* target) {
  engine::Transform& own = transform();
  engine::Transform& other = target->gameObject().transform();
  // Measured between the two positions, depth included. Returning here leaves the flag set, so the
  // next prick may sew at once.
  if (glm::length(own.position() - other.position()) <= kMinSewDistance) return;
  const engine::GameObject* eye = pointHandHold.get();
  const engine::Vec3 eyeLocal = eye ? eye->transform().localPosition() : engine::Vec3(0.0f);

  auto* joint = gameObject().addComponent<engine::ConfigurableJoint>();
  joint->setAnchor(eyeLocal);
  joint->setBreakForce(ThreadBreakForce());
  // The connected anchor is worked out by hand below; automatic configuration would put the
  // engine's own value in its place.
  joint->setAutoConfigureConnectedAnchor(false);
  // Joined bodies would otherwise stop colliding with each other, and the needle could pass
  // through what it has sewn.
  joint->setEnableCollision(true);
  // The engine's angular drive is always the slerp drive.
  joint->setProjection(true);
  engine::JointDrive slerp = joint->slerpDrive();
  // With no spring the drive does not pull the two bodies towards a relative rotation; the thread
  // limits distance only.
  slerp.positionSpring = 0.0f;
  joint->setSlerpDrive(slerp);

  engine::GameObject* visualObj = nullptr;
  if (auto* general = target->gameObject().getComponent<IGeneralObject>()) {
    engine::SoftJointLimit limit = joint->linearLimit();
    // Depth is left out: a needle at (0, 0) and a target at (3, 4) give a thread of length 5,
    // whatever their z.
    const float length = std::hypot(own.position().x - other.position().x, own.position().y - other.position().y);
    limit.limit = length;
    limit.contactDistance = length;
    joint->setLinearLimit(limit);
    general->HideHighLight();
    joint->setConnectedBody(target);
    // The eye's present world position in the target's frame. Both anchors thus start at the same
    // point, and the limit is the slack by which they may part.
    joint->setConnectedAnchor(other.inverseTransformPoint(own.transformPoint(eyeLocal)));
    visualObj = SpawnRopeVisual();
    if (IToolConnect* visual = visualObj ? visualObj->getComponent<IToolConnect>() : nullptr) {
      const engine::Vec3 body = target->position();
      // The visual gets a different end point from the joint's: the body's x and y at the depth of
      // the target's transform, in the target's frame.
      const engine::Vec3 connectAnchor = other.inverseTransformPoint(engine::Vec3(body.x, body.y, other.position().z));
      visual->MakeConnection(joint, mRigidbody.get(), target, joint->anchor(), connectAnchor);
    } else if (visualObj) {
      engine::log::warn("Needle: the rope visual has no IToolConnect", &gameObject());
      SimplePool::Despawn(visualObj);
      // Cleared so that the visual just returned to the pool is not registered as a rope below.
      visualObj = nullptr;
    }
  }
  // Limited motion on all three axes makes the linear limit act in every direction; a free axis
  // would let the thread stretch along it.
  joint->setXMotion(engine::JointMotion::Limited);
  joint->setYMotion(engine::JointMotion::Limited);
  joint->setZMotion(engine::JointMotion::Limited);

  connectedJoint.emplace_back(joint);
  if (visualObj)
    if (GameplayMgr* gameplay = Gameplay()) gameplay->AddObjectToList(visualObj, ResourceKey(ObjectID::Rope));
  // Cleared only once a thread exists, and before the routine that sets it again is started.
  isCanMakeNewRope = false;
  startRoutine(Rearm());
}

engine::Routine Needle::Rearm() {
  co_await engine::wait::seconds(kRearmSeconds);
  isCanMakeNewRope = true;
}

}  // namespace VelmoFramework
