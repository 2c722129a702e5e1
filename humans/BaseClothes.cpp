/*
 * Turns a loose outfit, whose pieces are separate jointed bodies, into clothing carried by a
 * human's body parts, and saves and restores who wears it. InitClothes has to run first, because
 * the piece and joint maps it builds drive everything else. ApplyToHuman then dismantles the
 * outfit and hangs each piece under the matching part. A saved list takes the same path:
 * SavedWearer resolves it to a human, which SetParasObject passes to ApplyToHuman.
 */
#include "humans/BaseClothes.hpp"

#include "engine/core/log.hpp"
#include "engine/core/reflect.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/text.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/TransformExtension.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "humans/HumanController.hpp"
#include "sandbox/GameplayHud.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/SaveLoadMapMgr.hpp"

namespace VelmoFramework {

void BaseClothes::reflect(engine::Reflector<BaseClothes>& r) { r.field("clothesType", &BaseClothes::clothesType); }

// Rebuilds both maps from scratch, so a repeated call leaves no stale entries. A part name with no
// matching child gets no key, which lets an outfit cover only some of the body; a piece without a
// joint still gets a key, holding an empty reference.
void BaseClothes::InitClothes() {
  dictPartClothes.clear();
  defPartJoints.clear();
  for (const HumanPartName& part : kHumanParts)
    if (engine::Transform* piece = TransformExtension::FindTransformRecursive(transform(), part.name))
      dictPartClothes[part.key] = engine::Ref<engine::GameObject>(&piece->gameObject());
  for (const auto& [key, piece] : dictPartClothes) {
    engine::Joint* first = nullptr;
    if (engine::GameObject* obj = piece.get())
      if (const std::vector<engine::Joint*> joints = obj->getComponents<engine::Joint>(); !joints.empty())
        first = joints.front();
    defPartJoints[key] = engine::Ref<engine::Joint>(first);
  }
}

// One held piece is enough to count the whole outfit as held; pieces that are gone or lack a
// ClothesPartController are passed over.
bool BaseClothes::IsHoldingPart() const {
  for (const auto& [key, piece] : dictPartClothes) {
    engine::GameObject* obj = piece.get();
    ClothesPartController* c = obj ? obj->getComponent<ClothesPartController>() : nullptr;
    if (c && c->IsHolding()) return true;
  }
  return false;
}

// Works once per outfit: the flag set here makes later calls return at once. A misfit returns
// before that flag is set, so the outfit can still be tried on another human.
void BaseClothes::ApplyToHuman(HumanController* human) {
  if (isApplyToHuman || !human) return;
  // Every key must name a part before anything changes: a half-dismantled outfit is lost.
  for (const auto& [key, piece] : dictPartClothes) {
    const auto* force = human->dictConstantForceParts.find(key);
    if (!force || !force->get()) {
      engine::log::warn("BaseClothes: " + gameObject().name() + " does not fit " + human->gameObject().name() +
                            ", which has no " + std::string(engine::enumName(key.bodyType)) +
                            (key.side ? " (right)" : " (left)"),
                        &gameObject());
      return;
    }
  }
  targetApply = engine::Ref<engine::GameObject>(&human->gameObject());
  if (GameplayMgr* gameplay = GameplayMgr::Current()) {
    gameplay->ForceDropObject();
    if (IGameplayHud* hud = gameplay->hud) {
      hud->HideMenuAction();
      hud->HideAllMenuControll();
    }
  }
  isApplyToHuman = true;
  // Has to precede the loop that moves the pieces: it walks the outfit's own children, and
  // afterwards the pieces hang under the human instead.
  TransformExtension::ChangeLayerChilds(transform(), human->gameObject().layer());
  // The recorded joints go for the whole outfit before the first piece moves, so no piece is
  // pulled by a neighbour still lying where the outfit was.
  for (const auto& [key, joint] : defPartJoints)
    if (engine::Joint* j = joint.get()) {
      j->setEnabled(false);
      scene().destroy(j);
    }
  for (const auto& [key, pieceRef] : dictPartClothes) {
    engine::GameObject* piece = pieceRef.get();
    engine::Transform* partTr = human->GetPart(key);
    if (!piece || !partTr) continue;
    ClothesPartController* c = piece->getComponent<ClothesPartController>();
    if (c) c->HideHighLight();
    if (auto* part = partTr->gameObject().getComponent<BaseBodyPartController>(); part && c)
      part->ApplyArmor(c, clothesType);
    // Its colliders leave the world while the piece changes body: a pair the loose piece
    // began (a boot on the floor) would otherwise go on under the part's body, which never
    // heard it begin and would hear it end (a foot's ground counter one short).
    std::vector<engine::Collider*> colliders;
    // Only colliders that were enabled are remembered, so one that was already off stays off when
    // the list is switched back on.
    for (engine::Collider* col : piece->getComponents<engine::Collider>())
      if (col->enabled()) {
        col->setEnabled(false);
        colliders.push_back(col);
      }
    // Switched off first: destruction waits for the end of the frame, and a body of its own
    // moved onto the part would push the part away in the step before.
    std::vector<engine::Joint*> joints = piece->getComponents<engine::Joint>();
    // Joints are removed before the body they act on.
    for (auto it = joints.rbegin(); it != joints.rend(); ++it) {
      (*it)->setEnabled(false);
      scene().destroy(*it);
    }
    if (auto* body = piece->getComponent<engine::RigidBody>()) {
      body->setEnabled(false);
      scene().destroy(body);
    }
    piece->setParent(&partTr->gameObject(), false);
    engine::Transform& t = piece->transform();
    t.setLocalScale(engine::Vec3(1.0f));
    t.setLocalPosition(engine::Vec3(0.0f));
    const ObjectID id = c ? c->objectID : ObjectID::None;
    if (id == ObjectID::MusketeerHelmet || id == ObjectID::MedicalHelmet) t.setLocalPosition(kForwardHelmetOffset);
    if (id == ObjectID::SantaClausHelmet) t.setLocalPosition(kSantaClausHelmetOffset);
    // Runs after the helmet offsets and replaces the position for the body types it handles; a
    // piece matching no case stays at the part's origin or its helmet offset.
    switch (key.bodyType) {
      case BodyType::Hand:
        if (human->characterType == ObjectID::WoodMan || human->characterType == ObjectID::TomatoMan)
          t.setLocalPosition(kHandOffset);
        break;
      case BodyType::LowerLeg:
        t.setLocalPosition(kLowerLegOffset);
        break;
      case BodyType::Foot:
        t.setLocalScale(engine::Vec3(kFootScale));
        t.setLocalPosition(kFootOffset);
        break;
      default:
        break;
    }
    t.setLocalRotation(engine::identityQuat());
    // Back on the part's body: every contact from here on begins afresh there.
    for (engine::Collider* col : colliders) col->setEnabled(true);
  }
  // These joints are all being destroyed. The piece map is kept, so IsHoldingPart still covers
  // worn pieces.
  defPartJoints.clear();
}

// A worn outfit gives {"True", wearer's name}, the form SavedWearer reads. If the wearer no longer
// exists, it is saved as loose.
std::optional<std::vector<std::string>> BaseClothes::GetParasObject() {
  engine::GameObject* wearer = targetApply.get();
  if (isApplyToHuman && wearer) return std::vector<std::string>{"True", wearer->name()};
  return std::vector<std::string>{"False"};
}

// A null result has two meanings, told apart by *why: untouched for a valid "False" list, filled
// with the reason for a refused one. Callers must therefore pass in an empty string.
HumanController* BaseClothes::SavedWearer(const std::vector<std::string>& paras, std::string* why) const {
  auto fail = [&](std::string reason) {
    *why = std::move(reason);
    return nullptr;
  };
  if (paras.empty()) return fail("no worn flag");
  const std::optional<bool> worn = engine::parseBool(paras[0]);
  if (!worn) return fail("worn flag \"" + paras[0] + "\" is not True or False");
  if (!*worn) return nullptr;
  if (paras.size() < 2) return fail("worn without a wearer's name");
  GameplayMgr* gameplay = GameplayMgr::Current();
  // The wearer is looked up by name among the objects already in the map, so it must be there
  // before the outfit's list is checked or applied.
  engine::GameObject* obj = gameplay ? gameplay->GetObjectInMap(paras[1]) : nullptr;
  if (!obj) return fail("no object named \"" + paras[1] + "\" to wear it");
  HumanController* human = obj->getComponent<HumanController>();
  if (!human) return fail("\"" + paras[1] + "\" is no human");
  return human;
}

// An empty answer means the list is accepted. It doesn't cover fit: ApplyToHuman can still turn
// down a human lacking a needed part.
std::string BaseClothes::CheckParasObject(const std::vector<std::string>& paras) {
  std::string why;
  SavedWearer(paras, &why);
  return why;
}

void BaseClothes::SetParasObject(const std::vector<std::string>& paras, const ModelObjectData& /*dataObject*/) {
  std::string why;
  HumanController* human = SavedWearer(paras, &why);
  // The loader has already warned about a list its check refused.
  if (!why.empty()) engine::log::debug("BaseClothes: " + gameObject().name() + " stays loose: " + why);
  if (human) ApplyToHuman(human);
}

}  // namespace VelmoFramework
