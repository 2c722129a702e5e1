/*
 * Reaches the human through the part's controller, asks it to take the accessory, and poses the
 * accessory only on success.
 */
#include "machines/WornAccessory.hpp"

#include "humans/BaseBodyPartController.hpp"
#include "humans/HumanController.hpp"

namespace VelmoFramework {

engine::GameObject* WearOnBodyPart(engine::GameObject* accessory, engine::GameObject* part, float localScale,
                                   const engine::Vec3& localPosition) {
  auto* bodyPart = part ? part->getComponent<BaseBodyPartController>() : nullptr;
  HumanController* human = bodyPart ? bodyPart->GetHumanControll() : nullptr;
  if (!accessory || !human || !human->ApplyAccessories(accessory, part, engine::Vec3(0.0f))) return nullptr;
  // A null accessory, a part without a human or a refusal has returned by now, with scale and
  // position unchanged here.
  accessory->transform().setLocalScale(engine::Vec3(localScale));
  accessory->transform().setLocalPosition(localPosition);
  return &human->gameObject();
}

}  // namespace VelmoFramework
