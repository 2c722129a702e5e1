#pragma once
// The blade item and the base of the blade family. Its one collider tagged "Blade" cuts: each
// new contact of it with a pierceable object deals the row's damage times |world y scale| as a
// trigger hit and makes the object bleed. Nothing polls; the contact listener does the work.
//
// A sword can also hold objects pierced on its blade: a saved map's parameter list names them
// in triples, and each gets a slider joint along the blade's y axis whose z rotation is free
// while the player holds the sword and locked when it is let go.
#include <string>
#include <utility>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/physics/contact.hpp"
#include "sandbox/BaseObjectController.hpp"

namespace engine {
class ConfigurableJoint;
}  // namespace engine

namespace VelmoFramework {

class SwordController : public BaseObjectController, public engine::ContactListener {
 public:
  static void reflect(engine::Reflector<SwordController>& r);

  // The blade's bleeding: radius and hardness.
  static constexpr int kBleedRadius = 5;
  static constexpr float kBleedHardness = 0.6f;
  // Every pierce joint's drives and break limits.
  static constexpr float kPierceSpring = 500.0f;
  static constexpr float kPierceDamper = 250.0f;
  static constexpr float kPierceBreak = 100000.0f;

  // --- Fields ---------------------------------------------------------------------------
  bool isPierce = false;
  int maxObjectPirce = 15;
  // Pierced object -> its joint, in the order they were pierced.
  std::vector<std::pair<engine::Ref<engine::GameObject>, engine::Ref<engine::ConfigurableJoint>>> dictSliderJoints;
  bool offTriggerEvent = false;
  engine::Ref<engine::GameObject> trBlade;  // the descendant "Blade", found at creation
  // The blade's two ends, set on the template.
  engine::Ref<engine::GameObject> topPoint;
  engine::Ref<engine::GameObject> botPoint;

  // --- Overrides, in slot order ---------------------------------------------------------
  void InitObject() override;
  void OnDespawn() override;
  MaterialType GetMaterialObject() override { return MaterialType::Metal; }
  void HoldObject() override;
  void DropObject() override;
  void FlipVerticle() override;
  bool IsVerticleObject() override { return true; }
  bool IsHumanCanHold() override { return !isHumanHolding; }
  void HumanPickup(int layerHuman, HumanController* humanScript) override;
  std::optional<std::vector<std::string>> GetParasObject() override { return std::vector<std::string>{}; }
  // Pierce triples (object name, number, number): each whole triple pierces the named object.
  void SetParasObject(const std::vector<std::string>& paras, const ModelObjectData& dataObject) override;

  // The contact hook: the blade hit.
  virtual void OnContactBegin(const engine::Collision& collision);

  // Pierces `target` unless the sword is full, it is pierced already or it has no body.
  void PieceTarget(engine::GameObject* target);
  engine::ConfigurableJoint* CreateSliderJoint3D(engine::RigidBody* body);

  void onCollisionEnter(const engine::Collision& collision) final { OnContactBegin(collision); }

 protected:
  // The blade hit; true when the hook is armed, the contact's first point lies on a "Blade"
  // collider and the struck object is pierceable.
  bool BladeHit(const engine::Collision& collision);
  static bool FirstPointOnBlade(const engine::Collision& collision);
  // The struck body's object, else the struck collider's.
  static engine::GameObject* StruckObject(const engine::Collision& collision);

 private:
  void SetPierceRotation(bool free);
};

}  // namespace VelmoFramework
