/*
 * Compares a human template with a fixed body plan, and the item table's human rows with their
 * per-part tables. checkHuman leaves at once when the root has no HumanController; otherwise it
 * goes over kHumanParts, taking each part's expected neighbour from ParentOf and its swing range
 * from kPoseRanges, and then looks at the root's own joint, the extras hung on the body and bodies
 * placed too deep. A part that is missing or has no joint ends only its own round of the loop.
 * checkHumanRows is independent of this and works on CSV files alone.
 */
#include "tools/validate/human_checks.hpp"

#include <cmath>
#include <filesystem>
#include <optional>

#include "engine/assets/resources.hpp"
#include "engine/core/enums.hpp"
#include "engine/core/object.hpp"
#include "engine/core/text.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/animator.hpp"
#include "framework/CSVSerializer.hpp"
#include "framework/GameDataMgr.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "humans/BodyPartKey.hpp"
#include "humans/HumanController.hpp"
#include "humans/ZombieManController.hpp"

namespace tumble_validate {

namespace {

using ::BodyType;

// The neighbour each part hangs on; none for the middle body, which the root's tie holds.
const char* ParentOf(std::string_view part) {
  if (part == "UpperBody" || part == "LowerBody") return "MiddleBody";
  if (part == "Head" || part == "ArmRight" || part == "ArmLeft") return "UpperBody";
  if (part == "HandRight") return "ArmRight";
  if (part == "HandLeft") return "ArmLeft";
  if (part == "UpperLegRight" || part == "UpperLegLeft") return "LowerBody";
  if (part == "LowerLegRight") return "UpperLegRight";
  if (part == "LowerLegLeft") return "UpperLegLeft";
  if (part == "FootRight") return "LowerLegRight";
  if (part == "FootLeft") return "LowerLegLeft";
  // MiddleBody ends here, and so would a name not in the list; the caller takes null to mean that
  // the part must have no joint of its own.
  return nullptr;
}

// The swing range every later pose needs (sitting, the walk's back swing, aiming, grips, punches),
// degrees.
struct PoseRange {
  BodyType type;
  float low, high;
};
// Part types that aren't listed here have no swing range checked.
constexpr PoseRange kPoseRanges[] = {
    {BodyType::UpperLeg, -5.0f, 80.0f}, {BodyType::Arm, -25.0f, 90.0f}, {BodyType::Hand, 0.0f, 120.0f}};

}  // namespace

std::vector<std::string> checkHuman(std::string_view path, const engine::GameObject& root) {
  std::vector<std::string> out;
  if (!root.getComponent<VelmoFramework::HumanController>()) return out;
  const std::string where = std::string(path) + ": " + root.name();
  // An empty `object` stands for the root, so the line reads "path: root: what", otherwise "path:
  // root/object: what".
  auto report = [&](const std::string& object, const std::string& what) {
    out.push_back(where + (object.empty() ? "" : "/" + object) + ": " + what);
  };
  if (root.childCount() == 0 || root.child(0)->name() != "Head") report("", "\"Head\" is not the first child");
  for (const VelmoFramework::HumanPartName& p : VelmoFramework::kHumanParts) {
    const std::string name(p.name);
    const engine::GameObject* part = root.findChild(p.name);
    if (!part) {
      report(name, "not a direct child of the root");
      continue;
    }
    if (!part->getComponent<engine::RigidBody>()) report(name, "no rigid body");
    if (part->getComponents<engine::Collider>().size() != 1) report(name, "not exactly one collider");
    const auto* controller = part->getComponent<VelmoFramework::BaseBodyPartController>();
    if (!controller) report(name, "no BaseBodyPartController");
    else if (controller->bodyType != p.key.bodyType)
      report(name, "bodyType " + std::string(engine::enumName(controller->bodyType)) + ", expected " +
                       std::string(engine::enumName(p.key.bodyType)));
    const auto* joint = part->getComponent<engine::ConfigurableJoint>();
    const char* parent = ParentOf(p.name);
    if (!parent) {
      if (joint) report(name, "a joint of its own; the root's tie holds it");
      continue;
    }
    if (!joint) {
      report(name, "no joint to " + std::string(parent));
      continue;
    }
    const engine::RigidBody* other = joint->connectedBody();
    // The name alone isn't enough: the body also has to be a direct child of this root, so a joint
    // to a like-named object elsewhere is reported.
    if (!other || other->gameObject().name() != parent || other->gameObject().parent() != &root)
      report(name, "its joint does not hang on " + std::string(parent));
    // The root's local x points out of the arena plane.
    const engine::Vec3 axis = part->transform().localRotation() * joint->axis();
    // The length test comes first because a zero axis can't be normalised. The axis may point
    // either way along x, and 0.99 lets it lean about 8 degrees. An axis of (0, 0, 1) on a part
    // turned 90 degrees about y becomes (1, 0, 0) and passes.
    if (glm::length(axis) < 1e-6f || std::fabs(glm::normalize(axis).x) < 0.99f)
      report(name, "its joint axis lies in the arena plane");
    for (int i = 0; i < 3; ++i)
      if (joint->motion(i) != engine::JointMotion::Locked) report(name, "linear motion not locked");
    // The two limits are accepted in either order, so they are sorted before the comparison: 80
    // and -5 give low -5 and high 80.
    const float low = std::min(joint->lowAngularXLimit().limit, joint->highAngularXLimit().limit);
    const float high = std::max(joint->lowAngularXLimit().limit, joint->highAngularXLimit().limit);
    // The joint's range has to contain the whole pose range, ends included. An upper leg limited
    // to -10 and 75 is reported since 75 is below 80; exactly -5 and 80 pass.
    for (const PoseRange& r : kPoseRanges)
      if (r.type == p.key.bodyType && (low > r.low || high < r.high))
        report(name, "swing limits do not hold " + std::to_string(static_cast<int>(r.low)) + " to " +
                         std::to_string(static_cast<int>(r.high)));
  }
  // This joint sits on the root, not on MiddleBody, which is why the part loop reports a joint
  // found on MiddleBody itself.
  const auto* tie = root.getComponent<engine::ConfigurableJoint>();
  if (!root.getComponent<engine::RigidBody>()) report("", "no root body");
  if (!tie || !tie->connectedBody() || tie->connectedBody()->gameObject().name() != "MiddleBody") {
    report("", "no tie from the root body to MiddleBody");
  } else {
    // All six motions fold into one flag, so a wrong tie gives a single line however many axes are
    // off.
    bool ok = tie->angularXMotion() == engine::JointMotion::Free &&
              tie->angularYMotion() == engine::JointMotion::Locked &&
              tie->angularZMotion() == engine::JointMotion::Locked;
    for (int i = 0; i < 3; ++i) ok = ok && tie->motion(i) == engine::JointMotion::Locked;
    if (!ok) report("", "the root's tie must lock linear motion and swing only about x");
  }
  for (const char* hand : {"HandRight", "HandLeft"})
    if (const engine::GameObject* h = root.findChild(hand); h && !h->findRecursive("PointHoldWeapon"))
      report(hand, "no \"PointHoldWeapon\"");
  if (!root.findRecursive("TeamFlag")) report("", "no \"TeamFlag\"");
  const engine::GameObject* ring = root.findRecursive("goRangeAttack");
  if (!ring) {
    report("", "no \"goRangeAttack\"");
  } else {
    if (!ring->getComponent<engine::Animator>()) report("goRangeAttack", "no animator for \"Show\"");
    if (ring->getComponent<engine::RigidBody>()) report("goRangeAttack", "a rigid body");
    // A trigger notes overlaps without pushing anything; a solid ring would shove the bodies it
    // touches.
    for (const auto* c : ring->getComponents<engine::Collider>())
      if (!c->isTrigger()) report("goRangeAttack", "a solid collider");
  }
  // A tool's saved end names its body as "root/child", so a body any deeper could be joined
  // but never found again when the map loads.
  std::vector<std::pair<const engine::GameObject*, std::string>> deeper;
  // The search starts at the grandchildren, since direct children are the parts and may have
  // bodies. Each entry carries its path below the root for the message.
  for (std::size_t i = 0; i < root.childCount(); ++i)
    for (std::size_t j = 0; j < root.child(i)->childCount(); ++j)
      deeper.emplace_back(root.child(i)->child(j), root.child(i)->name() + "/" + root.child(i)->child(j)->name());
  while (!deeper.empty()) {
    // Taken as a copy, since pop_back destroys the entry while `o` and `name` are still needed to
    // test it and to push its children.
    const auto [o, name] = deeper.back();
    deeper.pop_back();
    if (o->getComponent<engine::RigidBody>()) report(name, "a body below a direct child of the root");
    for (std::size_t k = 0; k < o->childCount(); ++k)
      deeper.emplace_back(o->child(k), name + "/" + o->child(k)->name());
  }
  // The zombie bites through a mouth that belongs to the head's body.
  if (root.getComponent<VelmoFramework::ZombieManController>()) {
    const engine::GameObject* head = root.findChild("Head");
    // Without a Head the mouth counts as missing too, so the line below is written in that case as
    // well. The search covers the head's whole subtree.
    const engine::GameObject* mouth = head ? head->findRecursive("colliderMouth") : nullptr;
    if (!mouth || !mouth->getComponent<engine::Collider>())
      report("Head", "no \"colliderMouth\" with a collider under it");
  }
  return out;
}

std::vector<std::string> checkHumanRows() {
  namespace fs = std::filesystem;
  std::vector<std::string> out;
  const fs::path items = engine::Resources::root() / "dataItems.csv";
  const std::optional<std::string> text = engine::readFileBytes(items);
  if (!text) return out;
  VelmoFramework::CsvReport ignored;  // the table's own problems are the table check's
  for (const auto& row : VelmoFramework::CSVSerializer::Deserialize<VelmoFramework::DataWeapon>(*text, &ignored)) {
    // Passes over the rows that aren't humans: another group, or a para3 that doesn't read as
    // true.
    if (row.groupType != ::CategoryItemType::Living || engine::parseBool(row.para3) != true) continue;
    const std::string where = "dataItems.csv: " + std::string(engine::enumName(row.id));
    using M = ::MaterialType;
    const auto m = engine::enumParse<M>(row.para4, true);
    if (!m || (*m != M::Meat && *m != M::Plastic && *m != M::Wood && *m != M::Metal))
      out.push_back(where + ": para4 \"" + row.para4 + "\" is not Meat, Plastic, Wood or Metal");
    // para5 is a name without its ending, taken from the asset root: "parts" would mean parts.csv
    // there.
    const fs::path table = engine::Resources::root() / (row.para5 + ".csv");
    const std::optional<std::string> parts = engine::readFileBytes(table);
    if (!parts) {
      out.push_back(where + ": para5 \"" + row.para5 + "\" names no table");
      continue;
    }
    const auto rows = VelmoFramework::CSVSerializer::Deserialize<VelmoFramework::DataCharacter>(*parts, &ignored);
    // A wrong count doesn't end the round; the rows that are there still have their health tested.
    if (rows.size() != 9)
      out.push_back(where + ": " + row.para5 + " has " + std::to_string(rows.size()) + " rows, not 9");
    // The negated test catches a NaN health too, as an ordering comparison with NaN is false.
    for (const auto& part : rows)
      if (!(part.health > 0.0f))
        out.push_back(where + ": " + row.para5 + ": " + std::string(engine::enumName(part.bodyType)) + " has health " +
                      std::to_string(part.health) + ", not above 0");
  }
  return out;
}

}  // namespace tumble_validate
