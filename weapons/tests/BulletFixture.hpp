#pragma once
// The projectiles' world: Map1 with the template registry, the event hub, the audio and an
// arena registry over the game's own assets (the humans' effects world), plus what the
// projectile tests place in it: a damage-recording box of a chosen material, a liquid pool box
// tagged "Water", "Acid" or "Lava", and shots fired through IBullet as a launcher fires them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/AudioMgr.hpp"
#include "framework/GameTypes.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/PrefabsMgr.hpp"
#include "framework/SimplePool.hpp"
#include "humans/tests/EffectsFixture.hpp"
#include "sandbox/BaseObjectController.hpp"
#include "weapons/BaseBulletController.hpp"
#include "weapons/WeaponTypes.hpp"

namespace VelmoFramework::testing {

// One hit a StrikeTarget took.
struct Strike {
  float amount = 0.0f;
  engine::Vec3 point{0.0f};
  SourceTakeDamage source = SourceTakeDamage::Trigger;
};

// A box item of a chosen material that records the damage it takes.
class StrikeTarget : public BaseObjectController, public IDamage {
 public:
  static void reflect(engine::Reflector<StrikeTarget>& r) { r.base<BaseObjectController>(); }
  MaterialType GetMaterialObject() override { return material; }
  void TakeDamage(float amount, const engine::Vec3& at, SourceTakeDamage source) override {
    strikes.push_back({amount, at, source});
  }
  MaterialType material = MaterialType::Concrete;
  std::vector<Strike> strikes;
};

inline void RegisterBulletTestTypes() {
  static const bool registered = [] {
    RegisterEffectsTestTypes();
    RegisterFrameworkTypes();  // the pools' self-returning components
    RegisterWeaponTypes();
    engine::TypeRegistrations::runAll();
    return true;
  }();
  (void)registered;
}

inline std::string GameItems() { return ReadText(std::filesystem::path(TUMBLE_ASSETS_DIR) / "dataItems.csv"); }

class BulletWorld {
 public:
  // The game's own item table with `extraRows` appended, and extra test files.
  explicit BulletWorld(const std::string& extraRows = {}, const std::map<std::string, std::string>& files = {})
      : effects_((RegisterBulletTestTypes(), GameItems() + extraRows), {}, files) {
    engine::Audio::mixer().stopAll();
    GameMgr* root = effects_.w().root;
    root->audioMgr = std::make_unique<AudioMgr>(root, scene(), &engine::Audio::mixer());
  }
  ~BulletWorld() { engine::Audio::mixer().stopAll(); }

  engine::Scene& scene() { return effects_.scene(); }
  EffectsWorld& effects() { return effects_; }
  GameMgr& root() { return *effects_.w().root; }
  void Seconds(float s) { effects_.Seconds(s); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene().frame(effects_.w().dt);
  }

  engine::GameObject* Prefab(PrefabName name) { return root().prefabMgr->GetPrefab(name); }

  // A copy of the projectile template from its pool at `at`, flying along the rotation's +x,
  // started as a launcher starts it.
  BaseBulletController* Fire(PrefabName name, const engine::Vec3& at, const engine::Quat& rotation, float damage,
                             float scale = 1.0f, int excludeLayer = -1,
                             const std::vector<engine::GameObject*>& exclude = {}) {
    engine::GameObject* o = SimplePool::Spawn(Prefab(name), at, rotation);
    if (!o) return nullptr;
    IBullet* bullet = o->getComponent<IBullet>();
    if (!bullet) return nullptr;
    bullet->StartMove(damage, scale, excludeLayer, exclude);
    return o->getComponent<BaseBulletController>();
  }
  BaseBulletController* FireRight(const engine::Vec3& at, float damage = 20.0f, float scale = 1.0f,
                                  int excludeLayer = -1, const std::vector<engine::GameObject*>& exclude = {}) {
    return Fire(PrefabName::BulletPistol, at, engine::identityQuat(), damage, scale, excludeLayer, exclude);
  }

  // A box of `size` at `at`, with a body (kinematic unless `dynamic`) and a StrikeTarget, on
  // `layer`.
  StrikeTarget* Target(const engine::Vec3& at, MaterialType material = MaterialType::Concrete,
                       std::string_view layer = LayermaskConfig::Layer_Weapon, engine::Vec3 size = engine::Vec3(1.0f),
                       bool dynamic = false) {
    engine::GameObject* o = scene().createObject("Target", at, engine::identityQuat());
    o->setActive(false);
    o->setLayer(LayermaskConfig::LayerOf(layer));
    o->addComponent<engine::BoxCollider>()->setSize(size);
    auto* body = o->addComponent<engine::RigidBody>();
    body->setKinematic(!dynamic);
    body->setUseGravity(false);
    auto* target = o->addComponent<StrikeTarget>();
    target->objectID = ObjectID::CrossbowArrow;  // a row of the game's table
    target->material = material;
    o->setActive(true);
    return target;
  }
  // A solid box with no body on `layer`.
  engine::GameObject* Block(const engine::Vec3& at, std::string_view layer, engine::Vec3 size = engine::Vec3(1.0f)) {
    engine::GameObject* o = scene().createObject("Block", at, engine::identityQuat());
    o->setLayer(LayermaskConfig::LayerOf(layer));
    o->addComponent<engine::BoxCollider>()->setSize(size);
    return o;
  }
  // A liquid's trigger box on "Water" with the liquid's tag.
  engine::GameObject* Pool(const engine::Vec3& at, std::string_view tag, engine::Vec3 size = engine::Vec3(3.0f)) {
    engine::GameObject* o = scene().createObject("Pool", at, engine::identityQuat());
    o->setLayer(LayermaskConfig::LayerOf(LayermaskConfig::Layer_Water));
    o->setTag(std::string(tag));
    auto* c = o->addComponent<engine::BoxCollider>();
    c->setSize(size);
    c->setTrigger(true);
    return o;
  }

  // Copies of a template handed out and not yet back; none without a pool.
  size_t Active(engine::GameObject* prefab) {
    const SimplePool::Pool* pool = SimplePool::GetPool(prefab);
    if (!pool) return 0;
    return size_t(pool->nextId - 1) - pool->inactive.size();
  }
  size_t Active(PrefabName name) { return Active(Prefab(name)); }
  // Copies ever made of a template.
  size_t Made(PrefabName name) {
    const SimplePool::Pool* pool = SimplePool::GetPool(Prefab(name));
    return pool ? size_t(pool->nextId - 1) : 0;
  }
  // Overlapping copies of a sound playing now.
  size_t Playing(SoundID sound) { return Active(&root().audioMgr->GetAudioSource(sound).gameObject()); }

 private:
  EffectsWorld effects_;
};

}  // namespace VelmoFramework::testing
