/*
 * Fills a piece's health and material from its data row, links it to the BaseClothes on its
 * parent, and sends turning, root lookup and contacts on to that outfit. While the link is empty,
 * Flip turns the piece alone, GetparentControll gives null and contacts do nothing, so InitObject
 * has to run first.
 */
#include "humans/ClothesPartController.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/text.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameMgr.hpp"
#include "framework/MissingKeyError.hpp"
#include "framework/UltilsFuntion.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "humans/BaseClothes.hpp"
#include "humans/HumanController.hpp"

namespace VelmoFramework {

void ClothesPartController::reflect(engine::Reflector<ClothesPartController>& r) {
  r.base<BaseObjectController>()
      .field("health", &ClothesPartController::health)
      .field("materialType", &ClothesPartController::materialType);
}

bool ClothesPartController::IsException(ObjectID character) {
  return std::find(kExceptionObjects.begin(), kExceptionObjects.end(), character) != kExceptionObjects.end();
}

void ClothesPartController::InitObject() {
  BaseObjectController::InitObject();
  GameMgr* root = GameMgr::instance();
  if (root && root->gameDataMgr) {
    try {
      const DataWeapon row = root->gameDataMgr->GetDataWeapon(objectID);
      const std::string who =
          "ClothesPartController: " + gameObject().name() + " (" + std::string(engine::enumName(objectID)) + ")";
      // An empty cell keeps the template's value silently; a cell that cannot be read also keeps
      // it, but is logged.
      if (!row.para2.empty()) {
        if (const std::optional<MaterialType> m = engine::enumFromName<MaterialType>(row.para2)) materialType = *m;
        else engine::log::error(who + ": para2 \"" + row.para2 + "\" is no material", &gameObject());
      }
      if (!row.para1.empty()) {
        if (const std::optional<float> h = engine::parseFloat(row.para1)) health = *h;
        else engine::log::error(who + ": para1 \"" + row.para1 + "\" is not a number", &gameObject());
      }
    } catch (const MissingKeyError&) {
      // BaseObjectController has already said so.
    }
  }
  // Comes after both cells are read, since either can change the outcome: a Metal row with health
  // 0 ends as Fabric.
  if (health <= 0.0f) materialType = MaterialType::Fabric;
  if (engine::Transform* parent = transform().parent())
    clothesMgr = engine::Ref<BaseClothes>(parent->gameObject().getComponent<BaseClothes>());
}

void ClothesPartController::SetHealth(float value) {
  health = value;
  if (health <= 0.0f) materialType = MaterialType::Fabric;
}

engine::GameObject* ClothesPartController::GetparentControll() {
  BaseClothes* outfit = clothesMgr.get();
  return outfit ? &outfit->gameObject() : nullptr;
}

void ClothesPartController::Flip() {
  BaseClothes* outfit = clothesMgr.get();
  if (!outfit) return BaseObjectController::Flip();
  engine::Transform& t = outfit->transform();
  const engine::Vec3 e = t.localEulerAngles();
  // Only the yaw turns: 90 becomes -90. Wrapping first keeps repeated flips from adding up.
  t.setLocalEulerAngles(engine::Vec3(e.x, UltilsFuntion::WrapAngle(e.y) - 180.0f, e.z));
}

void ClothesPartController::OnContactBegin(const engine::Collision& collision) {
  BaseClothes* outfit = clothesMgr.get();
  if (!outfit || !outfit->IsHoldingPart() || !collision.otherObject) return;
  BaseBodyPartController* part = collision.otherObject->getComponent<BaseBodyPartController>();
  if (!part || IsException(part->GetObjectId())) return;
  const BodyType type = part->bodyType;
  // Tried for both sides, so one matching piece is enough. The piece that touched need not be the
  // one that fits: a boot against a head puts the outfit on when it also has a head piece.
  if (!outfit->dictPartClothes.contains({type, true}) && !outfit->dictPartClothes.contains({type, false})) return;
  outfit->ApplyToHuman(part->GetHumanControll());
}

}  // namespace VelmoFramework
