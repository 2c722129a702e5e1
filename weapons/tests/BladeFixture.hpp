#pragma once
// The blades' world: Map1 with the game's item table and templates, humans that stand on its
// floor, and boxes that record what a blade does to them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/templates.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/LayermaskConfig.hpp"
#include "humans/tests/EffectsFixture.hpp"
#include "weapons/SwordController.hpp"
#include "weapons/WeaponTypes.hpp"

namespace VelmoFramework::testing {

// A box that records the hits, bleeding and burning that reach it.
class StruckBox : public BaseObjectController, public IDamage, public IEffectHuman {
 public:
  static void reflect(engine::Reflector<StruckBox>& r) { r.base<BaseObjectController>(); }
  struct Hit {
    float amount;
    SourceTakeDamage source;
  };
  bool IsCanPierce() override { return pierceable; }
  CategoryItemType GetCategoryItem() override { return category; }
  void TakeDamage(float amount, const engine::Vec3&, SourceTakeDamage source) override {
    hits.push_back({amount, source});
  }
  void BleedingEffect(const engine::Vec3&, int radius, float hardness) override {
    bleeds.push_back({static_cast<float>(radius), hardness});
  }
  void StartBurn(BaseBodyPartController*) override { ++burns; }
  void StartBurn() override { ++burns; }
  void Freeze(BaseBodyPartController*) override {}
  void LostControll(float) override {}
  void InjectAcid(const engine::Vec3&) override {}
  void InjectDead(const engine::Vec3&) override {}
  void InjectZombie(const engine::Vec3&) override {}
  void InjectRevive(const engine::Vec3&) override {}
  using BaseObjectController::Freeze;

  bool pierceable = true;
  CategoryItemType category = CategoryItemType::Material;
  std::vector<Hit> hits;
  std::vector<std::pair<float, float>> bleeds;  // (radius, hardness)
  int burns = 0;
};

inline bool RegisterBladeTestTypes() {
  static const bool registered = [] {
    RegisterEffectsTestTypes();
    RegisterWeaponTypes();
    engine::TypeRegistrations::runAll();
    engine::TypeRegistry::add<StruckBox>("StruckBox");
    return true;
  }();
  return registered;
}

inline constexpr const char* kKnife = "Objects/Stabbing/Knife";
inline constexpr const char* kKatana = "Objects/Stabbing/Katana";
inline constexpr const char* kPike = "Objects/Stabbing/Pike";
inline constexpr const char* kExcalibur = "Objects/Stabbing/Excalibur";
inline constexpr const char* kNeedle = "Objects/Stabbing/Needle";
inline constexpr const char* kTitanSword = "Objects/Stabbing/TitanEnergonSword";

class BladeWorld : public ::testing::Test {
 public:
  bool registered_ = RegisterBladeTestTypes();
  engine::log::Capture log;
  EffectsWorld e{ReadText(std::filesystem::path(TUMBLE_ASSETS_DIR) / "dataItems.csv"), "", {}};

  template <class T = SwordController>
  T* Place(const char* path, const engine::Vec3& at, float rollZ = 0.0f) {
    engine::GameObject* o =
        engine::TemplateLibrary::of(e.scene()).instantiate(path, at, engine::euler(0.0f, 0.0f, rollZ));
    return o ? o->getComponent<T>() : nullptr;
  }
  // A 1 x 1 x 1 box of 5 kg on the floor at `x`.
  StruckBox* Box(float x, bool pierceable = true, const char* name = "Box") {
    engine::GameObject* box =
        e.scene().createObject(name, engine::Vec3(x, kMapFloorY + 0.5f, 0.0f), engine::identityQuat());
    box->setLayer(LayermaskConfig::LayerOf(LayermaskConfig::Layer_Weapon));
    box->addComponent<engine::BoxCollider>()->setSize(engine::Vec3(1.0f));
    box->addComponent<engine::RigidBody>()->setMass(5.0f);
    auto* s = box->addComponent<StruckBox>();
    s->pierceable = pierceable;
    box->getComponent<engine::RigidBody>()->setMass(5.0f);  // the box has no item row to give one
    return s;
  }
  HumanController* Standing(float x, const char* path = "Objects/Living/TomatoMan") {
    HumanController* h = e.w().Spawn<HumanController>(x, kMapFloorY + 0.05f, -90.0f, path);
    if (!h) return nullptr;
    e.gameplay->livingObjects.emplace_back(&h->gameObject());
    e.Seconds(1.5f);
    return h;
  }
  // `o`, just taken from its pool, is still out 0.2 s before `lifetime` game seconds and back
  // 0.2 s after.
  void ExpectBackInPoolAfter(engine::GameObject* o, float lifetime) {
    e.Seconds(lifetime - 0.2f);
    EXPECT_TRUE(o->activeSelf());
    e.Seconds(0.4f);
    EXPECT_FALSE(o->activeSelf());
  }
  static engine::Collider* BladeCollider(SwordController* s) {
    return s->trBlade ? s->trBlade->getComponent<engine::BoxCollider>() : nullptr;
  }
  static engine::Collider* HiltCollider(SwordController* s) {
    return s->gameObject().getComponent<engine::BoxCollider>();
  }
  // Held still as a finger would: `by` (one of the sword's colliders, already turned and
  // scaled as wanted) is moved so that its lowest point lies `depth` into the top of `target`.
  void Strike(SwordController* s, engine::Collider* by, engine::GameObject& target, float depth = 0.04f) {
    s->mRigidbody->setKinematic(true);
    e.Seconds(0.04f);
    const engine::Bounds b = by->bounds();
    const engine::Bounds t = target.getComponent<engine::Collider>()->bounds();
    const engine::Vec3 want(t.center.x, t.center.y + t.extents.y - depth + b.extents.y, b.center.z);
    s->transform().setPosition(s->transform().position() + (want - b.center));
    e.Seconds(0.1f);
  }
};

}  // namespace VelmoFramework::testing
