/*
 * Keeps the state shared by the connection visuals and converts it to and from a flat list of
 * strings. MakeConnection stores the joint, ends and anchors, measures the starting length and
 * hands over to the derived class through OnConnect. That class's routine calls RemoveWhenBroken,
 * which unregisters and despawns the visual when the joint or a needed end is lost; OnDespawn then
 * clears the connection for reuse. ReadParas works in two stages, parsing the text and then
 * looking up the bodies by path.
 */
#include "sandbox/ToolVisual.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/text.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/SimplePool.hpp"
#include "sandbox/GameplayMgr.hpp"

namespace VelmoFramework {

// Only the direct parent is included: for C under B under A the path is "B/C".
std::string ToolBodyPath(const engine::Transform& body) {
  const engine::Transform* parent = body.parent();
  return parent ? parent->gameObject().name() + "/" + body.gameObject().name() : body.gameObject().name();
}

std::vector<std::string> WriteToolParas(const ToolConnectParas& paras, bool withLength) {
  using engine::formatFloat;
  // The order is the file format: ReadToolParas finds each value by position alone, so both
  // functions must change together.
  std::vector<std::string> out{paras.rootPath,
                               paras.targetPath,
                               formatFloat(paras.anchorPos.x),
                               formatFloat(paras.anchorPos.y),
                               formatFloat(paras.connectAnchorPos.x),
                               formatFloat(paras.connectAnchorPos.y),
                               formatFloat(paras.fixedPosConnect.x),
                               formatFloat(paras.fixedPosConnect.y)};
  // An absent length is still written, as 0, because leaving it out would shift the z values after
  // it by one place.
  if (withLength) out.push_back(formatFloat(paras.length.value_or(0.0f)));
  out.push_back(formatFloat(paras.anchorPos.z));
  out.push_back(formatFloat(paras.connectAnchorPos.z));
  if (paras.drawnEnd)
    for (int i = 0; i < 3; ++i) out.push_back(formatFloat((*paras.drawnEnd)[i]));
  return out;
}

std::optional<ToolConnectParas> ReadToolParas(const std::vector<std::string>& paras, bool withLength) {
  const std::size_t numbers = withLength ? 7 : 6;  // after the two paths
  // The shortest list has 8 strings, or 9 with a length. The target path may be empty, which means
  // a fixed point.
  if (paras.size() < 2 + numbers || paras[0].empty()) return std::nullopt;
  // Infinity and NaN are refused even when they parse, so neither can reach a transform or a
  // joint.
  auto number = [&](std::size_t i) -> std::optional<float> {
    std::optional<float> v = engine::parseFloat(paras[i]);
    if (v && !std::isfinite(*v)) return std::nullopt;
    return v;
  };
  float v[12] = {};
  // Picks the longest complete form the list can fill. Without a length, 8 strings give 6 numbers,
  // 10 give 8 and 13 give 11; a list of 12 counts as the 10 form, its last two strings unread. The
  // largest case, 7 + 5, exactly fills the array of 12.
  const std::size_t withZ = paras.size() >= 2 + numbers + 5   ? numbers + 5
                            : paras.size() >= 2 + numbers + 2 ? numbers + 2
                                                              : numbers;
  for (std::size_t i = 0; i < withZ; ++i) {
    std::optional<float> n = number(2 + i);
    if (!n) return std::nullopt;
    v[i] = *n;
  }
  ToolConnectParas out;
  out.rootPath = paras[0];
  out.targetPath = paras[1];
  const float anchorZ = withZ > numbers ? v[numbers] : 0.0f;
  const float connectZ = withZ > numbers ? v[numbers + 1] : 0.0f;
  out.anchorPos = engine::Vec3(v[0], v[1], anchorZ);
  out.connectAnchorPos = engine::Vec3(v[2], v[3], connectZ);
  out.fixedPosConnect = engine::Vec2(v[4], v[5]);
  if (withZ == numbers + 5) out.drawnEnd = engine::Vec3(v[numbers + 2], v[numbers + 3], v[numbers + 4]);
  // The length follows the six coordinates, hence index 6; without a length that same index holds
  // the first anchor's z.
  if (withLength) {
    if (v[6] < 0.0f) return std::nullopt;
    out.length = v[6];
  }
  return out;
}

}  // namespace VelmoFramework

namespace VelmoFramework {

void ToolVisualBase::reflect(engine::Reflector<ToolVisualBase>& r) {
  r.base<BaseObjectController>().field("idTool", &ToolVisualBase::idTool);
}

engine::Vec3 ToolVisualBase::WorldEnd1() const {
  engine::GameObject* first = trPoint1.get();
  return first ? first->transform().transformPoint(anchorPosCache_) : engine::Vec3(0.0f);
}

// A fixed point is returned as stored and needs no second object. The origin stands in for a lost
// body, so callers have to check the end before trusting the result.
engine::Vec3 ToolVisualBase::WorldEnd2() const {
  if (!hasTarget_) return fixedPos_;
  engine::GameObject* second = trPoint2.get();
  return second ? second->transform().transformPoint(connectAnchorPosCache_) : engine::Vec3(0.0f);
}

// Marks the connection as two-bodied even if the second body is null, so RemoveWhenBroken treats
// that as a lost end and not as a fixed point.
void ToolVisualBase::MakeConnection(engine::Joint* jointConnected, engine::RigidBody* trTarget1,
                                    engine::RigidBody* trTarget2, const engine::Vec3& anchor,
                                    const engine::Vec3& connectAnchor) {
  jointConnect = engine::Ref<engine::Joint>(jointConnected);
  trPoint1 = engine::Ref<engine::GameObject>(trTarget1 ? &trTarget1->gameObject() : nullptr);
  trPoint2 = engine::Ref<engine::GameObject>(trTarget2 ? &trTarget2->gameObject() : nullptr);
  anchorPosCache_ = anchor;
  connectAnchorPosCache_ = connectAnchor;
  fixedPosConnect = engine::Vec2(0.0f);
  fixedPos_ = engine::Vec3(0.0f);
  hasTarget_ = true;
  // Measured after the ends, anchors and hasTarget_ are stored, since WorldEnd1 and WorldEnd2 read
  // all of them.
  defLengthRope = engine::distance(WorldEnd1(), WorldEnd2());
  OnConnect();
}

void ToolVisualBase::MakeConnection(engine::Joint* jointConnected, engine::Transform* trTarget1,
                                    const engine::Vec3& fixedPos, const engine::Vec3& anchor) {
  jointConnect = engine::Ref<engine::Joint>(jointConnected);
  trPoint1 = engine::Ref<engine::GameObject>(trTarget1 ? &trTarget1->gameObject() : nullptr);
  trPoint2 = {};
  anchorPosCache_ = anchor;
  connectAnchorPosCache_ = engine::Vec3(0.0f);
  fixedPosConnect = engine::Vec2(fixedPos.x, fixedPos.y);
  fixedPos_ = fixedPos;
  // With this false, the empty trPoint2 does not count as a broken end and WorldEnd2 uses the
  // fixed point.
  hasTarget_ = false;
  defLengthRope = engine::distance(WorldEnd1(), WorldEnd2());
  OnConnect();
}

// Returns false while the joint and needed ends exist. On true the visual has been despawned, so
// the caller must stop using it.
bool ToolVisualBase::RemoveWhenBroken(bool destroyJoint) {
  const bool endGone = !trPoint1 || (hasTarget_ && !trPoint2);
  if (!endGone && jointConnect) return false;
  if (destroyJoint)
    if (engine::Joint* joint = jointConnect.get()) scene().destroy(joint);
  // The registry entry goes before the despawn, so the list does not keep a visual that is back in
  // the pool.
  if (GameplayMgr* gameplay = Gameplay()) gameplay->RemoveObjectToList(&gameObject());
  SimplePool::Despawn(&gameObject());
  return true;
}

// Clears what a pooled copy would carry into its next use: a running routine, the joint and both
// ends. Anchors and lengths stay, as the next MakeConnection overwrites them.
void ToolVisualBase::OnDespawn() {
  stopAllRoutines();
  corouUpdate = {};
  if (engine::Joint* joint = jointConnect.get())
    if (!joint->destroyed()) {
      // Disabled before it is destroyed, so it stops holding the bodies even if the destruction
      // takes effect later.
      joint->setEnabled(false);
      scene().destroy(joint);
    }
  jointConnect = {};
  trPoint1 = {};
  trPoint2 = {};
}

// A lost end leaves its path empty. An empty first path makes the list unreadable for
// ReadToolParas, while an empty second one reads back as a fixed point.
std::vector<std::string> ToolVisualBase::WriteParas(const engine::Vec3& anchor, const engine::Vec3& connectAnchor,
                                                    bool withLength,
                                                    const std::optional<engine::Vec3>& drawnEnd) const {
  ToolConnectParas out;
  if (engine::GameObject* first = trPoint1.get()) out.rootPath = ToolBodyPath(first->transform());
  if (engine::GameObject* second = trPoint2.get()) out.targetPath = ToolBodyPath(second->transform());
  out.anchorPos = anchor;
  out.connectAnchorPos = connectAnchor;
  out.fixedPosConnect = fixedPosConnect;
  if (withLength) out.length = defLengthRope;
  out.drawnEnd = drawnEnd;
  return WriteToolParas(out, withLength);
}

std::optional<ToolVisualBase::Restored> ToolVisualBase::ReadParas(const std::vector<std::string>& paras,
                                                                  bool withLength) {
  std::optional<ToolConnectParas> read = ReadToolParas(paras, withLength);
  if (!read) {
    engine::log::warn("Tool visual: a malformed saved list; nothing restored", &gameObject());
    return std::nullopt;
  }
  GameplayMgr* gameplay = Gameplay();
  Restored out{*read, gameplay ? gameplay->GetObjectInMap(read->rootPath) : nullptr, nullptr};
  if (!read->targetPath.empty()) out.target = gameplay ? gameplay->GetObjectInMap(read->targetPath) : nullptr;
  // A target path that is given but not found refuses the whole list, so a two-body connection is
  // never restored as one to a fixed point. Without a gameplay manager no path resolves, and the
  // result is the same.
  if (!out.root || (!read->targetPath.empty() && !out.target)) {
    engine::log::warn("Tool visual: a saved end names nothing; nothing restored", &gameObject());
    return std::nullopt;
  }
  return out;
}

}  // namespace VelmoFramework
