#pragma once
// Shared fixture for the physics tests: a scene with a world, builders for simple bodies,
// an event recorder, and a JSON tree builder that sets fields through the reflection lists.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/reflect.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/physics.hpp"
#include "test_layers.hpp"

namespace engine::test {

// Records every contact and trigger event it receives.
class Recorder : public Component, public ContactListener {
 public:
  struct Entry {
    char kind;           // 'E'nter, 'S'tay, 'X' exit; lower case for triggers
    uint64_t other = 0;  // other collider id (0 when gone)
    Collision collision;
    uint64_t step = 0;
  };
  std::vector<Entry> log;

  int count(char kind) const {
    int n = 0;
    for (auto& e : log) n += e.kind == kind;
    return n;
  }
  int count(char kind, uint64_t other) const {
    int n = 0;
    for (auto& e : log) n += e.kind == kind && e.other == other;
    return n;
  }
  const Entry* first(char kind) const {
    for (auto& e : log)
      if (e.kind == kind) return &e;
    return nullptr;
  }
  // Live contacts: enters minus exits.
  int touching() const { return count('E') - count('X'); }
  void clear() { log.clear(); }

  void onCollisionEnter(const Collision& c) override { add('E', c); }
  void onCollisionStay(const Collision& c) override { add('S', c); }
  void onCollisionExit(const Collision& c) override { add('X', c); }
  void onTriggerEnter(Collider& c) override { addTrigger('e', c); }
  void onTriggerStay(Collider& c) override { addTrigger('s', c); }
  void onTriggerExit(Collider& c) override { addTrigger('x', c); }

 private:
  void add(char k, const Collision& c) {
    log.push_back({k, c.otherCollider ? c.otherCollider->id() : 0, c, scene().time().stepCount()});
  }
  void addTrigger(char k, Collider& c) { log.push_back({k, c.id(), Collision{}, scene().time().stepCount()}); }
};

struct PhysicsFixture : ::testing::Test {
  Scene scene;
  PhysicsWorld* world = nullptr;

  PhysicsFixture() {
    registerPhysicsTypes();
    log::setConsoleLevel(log::Level::Error);
    testlayers::install();
    world = scene.addSystem<PhysicsWorld>(scene);
  }

  void step(int n = 1) {
    const float dt = scene.time().fixedDelta();
    for (int i = 0; i < n; ++i) scene.frame(dt);
  }
  void seconds(float s) { step(static_cast<int>(std::lround(s / scene.time().fixedDelta()))); }

  // World pose for roots, local pose under a parent.
  GameObject* object(const std::string& name, const Vec3& pos = Vec3(0.0f), const Quat& rot = identityQuat(),
                     GameObject* parent = nullptr) {
    GameObject* o = scene.createObject(name, parent);
    if (parent) o->transform().setLocalPose(pos, rot);
    else o->transform().setPose(pos, rot);
    return o;
  }

  // A box; mass 0 makes it static (no body).
  GameObject* box(const std::string& name, const Vec3& pos, const Vec3& size, float mass = 1.0f,
                  GameObject* parent = nullptr) {
    GameObject* o = object(name, pos, identityQuat(), parent);
    auto* c = o->addComponent<BoxCollider>();
    c->setSize(size);
    if (mass > 0.0f) o->addComponent<RigidBody>()->setMass(mass);
    return o;
  }

  GameObject* sphere(const std::string& name, const Vec3& pos, float radius, float mass = 1.0f) {
    GameObject* o = object(name, pos);
    o->addComponent<SphereCollider>()->setRadius(radius);
    if (mass > 0.0f) o->addComponent<RigidBody>()->setMass(mass);
    return o;
  }

  GameObject* ground(float top = 0.0f, int layer = 0) {
    GameObject* g = box("Floor", Vec3(0.0f, top - 0.5f, 0.0f), Vec3(200.0f, 1.0f, 200.0f), 0.0f);
    g->setLayer(layer);
    return g;
  }

  static RigidBody* rb(GameObject* o) { return o->getComponent<RigidBody>(); }
  static Collider* col(GameObject* o) { return o->getComponent<Collider>(); }
};

inline bool finiteVec(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Angle in degrees between two rotations.
inline float angleDeg(const Quat& a, const Quat& b) { return angleBetween(a, b); }

// Builds an object tree from JSON:
//   {"name", "position", "rotation" (Euler), "scale", "layer",
//    "components": [{"type": "RigidBody", <fields>...}], "children": [...]}
// The tree is built inactive, fields are set, references resolved, then it is activated.
class TreeBuilder {
 public:
  explicit TreeBuilder(Scene& s) : scene_(s) {}
  std::vector<std::string> errors;

  GameObject* build(const Json& j, GameObject* parent = nullptr) {
    LoadContext ctx;
    ctx.file = "test";
    GameObject* root = make(j, &scene_.storage(), ctx);
    for (auto& f : ctx.fixups) f(*root, ctx);
    errors = ctx.errors;
    root->setParent(parent, false);
    return root;
  }

 private:
  static Vec3 vec3(const Json& j, Vec3 def) {
    if (!j.is_array() || j.size() != 3) return def;
    return Vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
  }

  GameObject* make(const Json& j, GameObject* parent, LoadContext& ctx) {
    GameObject* o = scene_.createObject(j.value("name", std::string("Thing")), parent);
    Transform& t = o->transform();
    t.setLocalPose(vec3(j.value("position", Json()), Vec3(0.0f)), euler(vec3(j.value("rotation", Json()), Vec3(0.0f))));
    t.setLocalScale(vec3(j.value("scale", Json()), Vec3(1.0f)));
    if (j.contains("layer")) o->setLayer(j["layer"].get<int>());
    if (j.contains("components")) {
      for (const Json& cj : j["components"]) {
        std::string type = cj.value("type", std::string());
        const TypeInfo* info = TypeRegistry::find(type);
        if (!info) {
          ctx.fail("unknown type " + type);
          continue;
        }
        Component* c = o->addComponent(*info);
        for (auto it = cj.begin(); it != cj.end(); ++it) {
          if (it.key() == "type") continue;
          const FieldInfo* f = info->field(it.key());
          ctx.keyPath = o->name() + "." + type + "." + it.key();
          if (!f) {
            ctx.fail("unknown field");
            continue;
          }
          f->read(*c, it.value(), ctx);
        }
      }
    }
    if (j.contains("children"))
      for (const Json& ch : j["children"]) make(ch, o, ctx);
    return o;
  }

  Scene& scene_;
};

}  // namespace engine::test
