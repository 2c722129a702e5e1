#pragma once
// A headless arena for the projectiles' tests: the humans' world (a floor on "Ground" whose
// top is at y = 0, TomatoMen) with the root's events and templates, over the game's assets
// with extra item rows; and a body that records what strikes it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/GameEvents.hpp"
#include "framework/GeneralVariables.hpp"
#include "framework/PrefabsMgr.hpp"
#include "framework/SimplePool.hpp"
#include "humans/tests/HumanFixture.hpp"
#include "sandbox/ObjectInterfaces.hpp"
#include "weapons/WeaponTypes.hpp"

namespace VelmoFramework::testing {

// Records every hit and bleeding it is given.
class HitRecorder : public engine::Component, public IDamage, public IEffectHuman {
 public:
  struct Hit {
    float amount;
    engine::Vec3 point;
    SourceTakeDamage source;
  };
  struct Bleed {
    engine::Vec3 point;
    int radius;
    float hardness;
  };
  std::vector<Hit> hits;
  std::vector<Bleed> bleeds;

  void TakeDamage(float amount, const engine::Vec3& point, SourceTakeDamage source) override {
    hits.push_back({amount, point, source});
  }
  void BleedingEffect(const engine::Vec3& point, int radius, float hardness) override {
    bleeds.push_back({point, radius, hardness});
  }
  void StartBurn(BaseBodyPartController* /*source*/) override {}
  void Freeze(BaseBodyPartController* /*source*/) override {}
  void LostControll(float /*timeDelayDead*/) override {}
  void InjectAcid(const engine::Vec3& /*posInject*/) override {}
  void InjectDead(const engine::Vec3& /*posInject*/) override {}
  void InjectZombie(const engine::Vec3& /*posInject*/) override {}
  void InjectRevive(const engine::Vec3& /*posInject*/) override {}
};

class ProjectileWorld {
 public:
  // `extraRows`: item rows appended to the game's table.
  explicit ProjectileWorld(const std::string& extraRows = {}, const std::map<std::string, std::string>& extraFiles = {})
      : assets(ReadText(std::filesystem::path(TUMBLE_ASSETS_DIR) / "dataItems.csv") + extraRows, {}, extraFiles) {
    RegisterHumanTestTypes();
    static const bool weaponTypes = [] {
      RegisterWeaponTypes();
      engine::TypeRegistrations::runAll();
      return true;
    }();
    (void)weaponTypes;
    w = std::make_unique<HumanWorld>();
    GameMgr* root = w->root;
    root->generalVariables = std::make_unique<GeneralVariables>(root, 0.0f);
    root->gameEvents = std::make_unique<GameEvents>(root, w->scene, *root->generalVariables);
    root->prefabMgr = std::make_unique<PrefabsMgr>(root, w->scene);
    root->prefabMgr->Init(root->gameDataMgr->dataItems);
  }

  engine::Scene& scene() { return w->scene; }
  GameMgr* root() { return w->root; }
  void Seconds(float s) { w->Seconds(s); }
  void Frame() { w->scene.frame(w->dt); }

  engine::GameObject* Spawn(const ResourceKey& key, const engine::Vec3& at,
                            const engine::Quat& rot = engine::identityQuat()) {
    engine::GameObject* prefab = root()->prefabMgr->GetPrefab(key);
    return prefab ? SimplePool::Spawn(prefab, at, rot) : nullptr;
  }
  // A box on `layer` at `at`: static without a mass, else a body of that mass.
  engine::GameObject* Box(const char* name, const engine::Vec3& at, const engine::Vec3& size, std::string_view layer,
                          float mass = 0.0f) {
    engine::GameObject* o = scene().createObject(name, at, engine::identityQuat());
    o->setLayer(LayermaskConfig::LayerOf(layer));
    o->addComponent<engine::BoxCollider>()->setSize(size);
    if (mass > 0.0f) o->addComponent<engine::RigidBody>()->setMass(mass);
    return o;
  }

  HumanAssets assets;  // before the world, so it outlives it
  std::unique_ptr<HumanWorld> w;
};

}  // namespace VelmoFramework::testing
