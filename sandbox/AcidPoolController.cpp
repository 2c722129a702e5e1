/*
 * Handles a collider entering the acid: the entry is noted, then a level above the minimum brings
 * the splash and the effects. Each effect is looked up by its own interface, so one object can
 * receive several of them.
 */
#include "sandbox/AcidPoolController.hpp"

#include <string>

#include "engine/core/log.hpp"
#include "engine/core/reflect.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "sandbox/HumanSeam.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace VelmoFramework {

namespace {

// Acid ignores contacts at or below this level.
constexpr float kAcidMinLevel = 0.01f;

}  // namespace

void AcidPoolController::reflect(engine::Reflector<AcidPoolController>& r) { r.base<WaterPoolController>(); }

void AcidPoolController::onTriggerEnter(engine::Collider& other) {
  NoteEntered(other);
  const float level = GetLevelLiquid();
  // The entry above is noted even in a nearly empty pool, but a level of 0.01 stops here, with no
  // splash or death.
  if (level <= kAcidMinLevel) return;
  engine::Vec3 at;
  // The splash point is used only when NearSurface reports true.
  if (NearSurface(other, &at)) Splash(PrefabName::AcidSplash, at);
  engine::log::info("parent AcidPoolController: " + std::to_string(level));
  engine::GameObject& obj = other.gameObject();
  if (auto* live = obj.getComponent<ILiveObject>()) live->Dead();
  AddFloater(obj);
  if (obj.getComponent<IHumanBodyPart>())
    if (auto* effect = obj.getComponent<IEffectHuman>()) effect->InjectAcid(other.transform().position());
  if (auto* general = obj.getComponent<IGeneralObject>()) general->StopBurn();
}

}  // namespace VelmoFramework
