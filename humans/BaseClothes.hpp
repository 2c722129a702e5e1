#pragma once
// The root of an outfit: a helmet, a vest, trousers, boots or a full suit whose pieces lie in
// the arena as jointed bodies until the outfit is put on a human. Then each piece loses its
// body and joints, is parented to the body part of the same name and becomes its armour.
// Nothing takes an outfit off again; deleting the human removes the worn pieces with it.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "humans/BodyPartKey.hpp"
#include "humans/ClothesPartController.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace engine {
class Joint;
}

namespace VelmoFramework {

class HumanController;

class BaseClothes : public engine::Component, public ISaveLoadObject, public ISavedParasCheck, public ISaveChildObject {
 public:
  static void reflect(engine::Reflector<BaseClothes>& r);

  // Worn over a WoodMan's or a TomatoMan's hand; lower legs; feet (raised, scale below).
  inline static const engine::Vec3 kHandOffset{0.0f, -0.05f, 0.1f};
  inline static const engine::Vec3 kLowerLegOffset{0.0f, 0.0f, 0.06f};
  inline static const engine::Vec3 kFootOffset{0.0f, 0.05f, 0.0f};
  static constexpr float kFootScale = 1.1f;
  // Helmets that sit further forward on the head.
  inline static const engine::Vec3 kForwardHelmetOffset{0.0f, 0.0f, 0.3f};
  inline static const engine::Vec3 kSantaClausHelmetOffset{0.0f, -0.135f, 0.125f};

  ClothesType clothesType = ClothesType::Armor;  // template
  OrderedMap<BodyPartKey, engine::Ref<engine::GameObject>> dictPartClothes;
  OrderedMap<BodyPartKey, engine::Ref<engine::Joint>> defPartJoints;
  bool isApplyToHuman = false;
  engine::Ref<engine::GameObject> targetApply;

  // --- Virtual operations, in slot order ------------------------------------------------
  std::optional<std::vector<std::string>> GetParasObject() override;
  // [flag, wearer's name]: a true flag dresses the named human again. A list that cannot be
  // restored (see CheckParasObject) leaves the outfit loose and wearable.
  void SetParasObject(const std::vector<std::string>& paras, const ModelObjectData& dataObject) override;
  virtual void InitClothes();
  // Puts the outfit on: refused whole, with one log line, when the human lacks a part that a
  // piece fits; ignored when already worn.
  virtual void ApplyToHuman(HumanController* human);
  virtual void DropFromHuman() {}

  // True while the player's finger holds any piece.
  bool IsHoldingPart() const;
  // The wearer a saved list names, or the reason it names none; an empty reason with no
  // wearer for a loose outfit.
  std::string CheckParasObject(const std::vector<std::string>& paras) override;

  void onCreate() override { InitClothes(); }

 private:
  HumanController* SavedWearer(const std::vector<std::string>& paras, std::string* why) const;
};

}  // namespace VelmoFramework
