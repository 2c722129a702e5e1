#pragma once
// A piece of an outfit (humans/BaseClothes), shaped for one body part. Loose, it is a body
// jointed to its neighbour pieces; held by the player against a body part it fits, it puts
// its whole outfit on that part's human. Worn, it takes the part's hits while its health is
// above 0; then it reads as Fabric and the hits reach the part again.
#include <array>

#include "engine/physics/contact.hpp"
#include "framework/GameEnums.hpp"
#include "sandbox/BaseObjectController.hpp"
#include "sandbox/HumanSeam.hpp"

namespace VelmoFramework {

// The kind of an outfit piece, passed to the body part it is put on.
ENGINE_ENUM(ClothesType, std::int32_t, (Armor)(Helmet)(Trousers)(Boots)(Full))

class BaseClothes;

class ClothesPartController : public BaseObjectController, public IClothesPiece, public engine::ContactListener {
 public:
  static void reflect(engine::Reflector<ClothesPartController>& r);

  // Characters an outfit is never put on.
  static constexpr std::array kExceptionObjects{
      ObjectID::AlienBug,         ObjectID::TitanTVMan,  ObjectID::TitanCameraMan,  ObjectID::TitanSpeakerMan,
      ObjectID::TitanClockMan,    ObjectID::GmanToilet,  ObjectID::ScientistToilet, ObjectID::PoliceToilet,
      ObjectID::TitanChainsawRex, ObjectID::TitanFanMan, ObjectID::TitanGunMan,     ObjectID::MorvaskToilet};
  static bool IsException(ObjectID character);

  // The row's para1 and para2 replace these at creation; a template without a row keeps them.
  float health = 0.0f;
  MaterialType materialType = MaterialType::Fabric;
  engine::Ref<BaseClothes> clothesMgr;

  void InitObject() override;
  float Health() const { return health; }
  // At 0 or below the piece no longer protects: it reads as cloth.
  void SetHealth(float value);
  MaterialType GetMaterialObject() override { return materialType; }
  bool IsHolding() const { return isHolding; }
  // The outfit's root: deleting a selected piece deletes the whole outfit.
  engine::GameObject* GetparentControll() override;
  // Turns the whole outfit round, not the piece alone.
  void Flip() override;
  // A piece shows no effect on its texture.
  void ApplyEffectToTexture() {}

  // Held by the player against a body part this outfit has a piece for: the outfit goes on.
  void OnContactBegin(const engine::Collision& collision);
  void onCollisionEnter(const engine::Collision& c) final { OnContactBegin(c); }
};

}  // namespace VelmoFramework
