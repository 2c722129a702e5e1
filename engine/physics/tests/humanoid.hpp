#pragma once
// A 14-part jointed body, like the game's humans: a collider-less root body jointed to the
// middle of a torso chain, with arms, legs and feet. It is described as a JSON template and
// built through the component field lists; a balancer re-blends an upward head force and
// downward foot forces every fixed step, and keeps the root facing its side.
#include <map>
#include <string>

#include "physics_test_util.hpp"

namespace engine::test {

struct BodyPartDesc {
  const char* name;
  const char* parent;  // template path of the connected body ("." is the root)
  Vec3 pos;            // centre, in the root's frame
  Vec3 size;
  float mass;
  Vec3 anchor;  // joint point, in the part's frame
  float low, high;
  float drag, angularDrag;
};

// Part masses of the character table: one row per body type.
inline constexpr float kTableMass = 1.0f + 2.0f + 2.0f + 2.0f + 0.5f + 0.3f + 1.0f + 0.8f + 0.4f;

inline const std::vector<BodyPartDesc>& humanParts() {
  static const std::vector<BodyPartDesc> parts = {
      {"Head", "UpperBody", {0, 0.75f, 0}, {0.3f, 0.3f, 0.3f}, 1.0f, {0, -0.15f, 0}, -40, 40, 0.3f, 0.5f},
      {"UpperBody", "MiddleBody", {0, 0.35f, 0}, {0.3f, 0.35f, 0.45f}, 2.0f, {0, -0.175f, 0}, -20, 20, 0.3f, 0.5f},
      {"MiddleBody", ".", {0, 0, 0}, {0.3f, 0.3f, 0.4f}, 2.0f, {0, 0, 0}, -30, 30, 0.3f, 0.5f},
      {"LowerBody", "MiddleBody", {0, -0.3f, 0}, {0.3f, 0.3f, 0.4f}, 2.0f, {0, 0.15f, 0}, -20, 20, 0.3f, 0.5f},
      {"ArmRight", "UpperBody", {0, 0.275f, 0.3f}, {0.15f, 0.45f, 0.15f}, 0.5f, {0, 0.225f, 0}, -150, 150, 0.3f, 0.5f},
      {"HandRight", "ArmRight", {0, -0.1f, 0.3f}, {0.12f, 0.3f, 0.12f}, 0.3f, {0, 0.15f, 0}, -90, 10, 0.3f, 0.5f},
      {"ArmLeft", "UpperBody", {0, 0.275f, -0.3f}, {0.15f, 0.45f, 0.15f}, 0.5f, {0, 0.225f, 0}, -150, 150, 0.3f, 0.5f},
      {"HandLeft", "ArmLeft", {0, -0.1f, -0.3f}, {0.12f, 0.3f, 0.12f}, 0.3f, {0, 0.15f, 0}, -90, 10, 0.3f, 0.5f},
      {"UpperLegRight", "LowerBody", {0, -0.7f, 0.12f}, {0.18f, 0.5f, 0.18f}, 1.0f, {0, 0.25f, 0}, -90, 30, 0.5f, 0.5f},
      {"LowerLegRight",
       "UpperLegRight",
       {0, -1.15f, 0.12f},
       {0.16f, 0.4f, 0.16f},
       0.8f,
       {0, 0.2f, 0},
       -120,
       5,
       1.0f,
       1.0f},
      {"FootRight", "LowerLegRight", {0, -1.4f, 0.12f}, {0.3f, 0.1f, 0.2f}, 0.4f, {0, 0.05f, 0}, -30, 30, 1.0f, 1.0f},
      {"UpperLegLeft", "LowerBody", {0, -0.7f, -0.12f}, {0.18f, 0.5f, 0.18f}, 1.0f, {0, 0.25f, 0}, -90, 30, 0.5f, 0.5f},
      {"LowerLegLeft",
       "UpperLegLeft",
       {0, -1.15f, -0.12f},
       {0.16f, 0.4f, 0.16f},
       0.8f,
       {0, 0.2f, 0},
       -120,
       5,
       1.0f,
       1.0f},
      {"FootLeft", "LowerLegLeft", {0, -1.4f, -0.12f}, {0.3f, 0.1f, 0.2f}, 0.4f, {0, 0.05f, 0}, -30, 30, 1.0f, 1.0f},
  };
  return parts;
}

// The root stands 1.45 above the soles.
inline constexpr float kRootHeight = 1.455f;

inline Json humanTemplate(int humanLayer, float scale) {
  Json root;
  root["name"] = "Figure";
  root["scale"] = {scale, scale, scale};
  root["layer"] = humanLayer;
  root["components"] =
      Json::array({Json{{"type", "RigidBody"}, {"mass", 1.0f}, {"constraints", 88}}, Json{{"type", "Balancer"}}});
  Json children = Json::array();
  for (const BodyPartDesc& p : humanParts()) {
    Json part;
    part["name"] = p.name;
    part["position"] = {p.pos.x, p.pos.y, p.pos.z};
    part["layer"] = humanLayer;
    Json joint = {{"type", "ConfigurableJoint"},
                  {"connectedBody", p.parent},
                  {"anchor", {p.anchor.x, p.anchor.y, p.anchor.z}},
                  {"xMotion", "Locked"},
                  {"yMotion", "Locked"},
                  {"zMotion", "Locked"},
                  {"angularXMotion", "Limited"},
                  {"angularYMotion", "Locked"},
                  {"angularZMotion", "Locked"},
                  {"lowAngularXLimit", {{"limit", p.low}}},
                  {"highAngularXLimit", {{"limit", p.high}}},
                  {"breakForce", 440.0f * kTableMass},
                  {"breakTorque", 600.0f * kTableMass}};
    part["components"] = Json::array({
        Json{{"type", "BoxCollider"}, {"size", {p.size.x, p.size.y, p.size.z}}, {"friction", 0.8f}},
        Json{{"type", "RigidBody"},
             {"mass", p.mass},
             {"drag", p.drag},
             {"angularDrag", p.angularDrag},
             {"automaticCenterOfMass", false},
             {"centerOfMass", {0.5f, 0.0f, 0.0f}}},
        joint,
        Json{{"type", "ConstantForce"}},
    });
    children.push_back(part);
  }
  root["children"] = children;
  return root;
}

// The balance loop: every 0.02 s the head force moves 20 % and the foot forces 30 % toward
// their targets, and the root's yaw is eased toward its side.
class Balancer : public Component {
 public:
  static void reflect(Reflector<Balancer>&) {}
  float headTarget = 0.0f;
  float footTarget = 0.0f;
  float yaw = -90.0f;
  std::map<std::string, GameObject*> parts;
  std::vector<Collider*> colliders;

  void onCreate() override {
    for (const BodyPartDesc& p : humanParts()) parts[p.name] = gameObject().findChild(p.name);
    for (auto& [name, o] : parts) colliders.push_back(o->getComponent<Collider>());
    for (Collider* a : colliders)
      for (Collider* b : colliders) a->ignore(*b, true);
    const float g = 9.81f;
    headTarget = kTableMass * g * 1.5f;
    footTarget = kTableMass * g * -1.1f;
    force("Head")->setForce(Vec3(0, headTarget, 0));
  }
  ConstantForce* force(const char* name) { return parts[name]->getComponent<ConstantForce>(); }
  void onFixedUpdate() override {
    ConstantForce* head = force("Head");
    head->setForce(head->force() + (Vec3(0, headTarget, 0) - head->force()) * 0.2f);
    for (const char* f : {"FootRight", "FootLeft"}) {
      ConstantForce* c = force(f);
      c->setForce(c->force() + (Vec3(0, footTarget, 0) - c->force()) * 0.3f);
    }
    Transform& t = transform();
    Quat want = euler(0, yaw, 0);
    if (!approxEqual(t.localRotation(), want)) t.setLocalRotation(nlerp(t.localRotation(), want, 0.05f));
  }
};

inline GameObject* spawnHuman(Scene& scene, const Vec3& at, int humanLayer = testlayers::Body, float scale = 1.0f,
                              float yaw = -90.0f) {
  TypeRegistry::add<Balancer>("Balancer");
  TreeBuilder builder(scene);
  Json t = humanTemplate(humanLayer, scale);
  t["position"] = {at.x, at.y + kRootHeight * scale, at.z};
  t["rotation"] = {0.0f, yaw, 0.0f};
  GameObject* h = builder.build(t);
  EXPECT_TRUE(builder.errors.empty()) << (builder.errors.empty() ? "" : builder.errors.front());
  return h;
}

}  // namespace engine::test
