#pragma once
// A piece of an outfit worn over a body part. Only what the body part reads of it so far: its
// health, which takes a part's hits while above 0, and its material, which turns to Fabric
// once the piece is worn through.
#include "framework/GameEnums.hpp"
#include "sandbox/BaseObjectController.hpp"

namespace VelmoFramework {

// The kind of an outfit piece, passed to the body part it is put on.
ENGINE_ENUM(ClothesType, std::int32_t, (Armor)(Helmet)(Trousers)(Boots)(Full))

class ClothesPartController : public BaseObjectController {
 public:
  static void reflect(engine::Reflector<ClothesPartController>& r);

  float health = 0.0f;                               // template
  MaterialType materialType = MaterialType::Fabric;  // template

  float Health() const { return health; }
  // At 0 or below the piece no longer protects: it reads as cloth.
  void SetHealth(float value);
  MaterialType GetMaterialObject() override { return materialType; }
};

}  // namespace VelmoFramework
