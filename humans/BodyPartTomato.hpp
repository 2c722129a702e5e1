#pragma once
// The meat body part: the variant that shows what the base class only steps through. Fire
// shows its flames ("fireParticle" below the part), kills the human at once and reaches the
// linked parts one link every 0.2 s of game time; ice holds the limb rigid on its neighbour,
// puts fire out, hides the blood and reaches the linked parts every 0.075 s; a wound bleeds
// (at most three blood objects on the part, later wounds move one of them); acid kills the
// human 0.5 s later and the death injection at once; the revive injection stands a dead
// human up again unless it has lost a limb; a saw takes the limb off or cuts the armour.
//
// Every delayed call here belongs to the part: disabling or destroying the part (or its
// human, which takes the part with it) drops them before they touch anything.
#include <cstddef>
#include <functional>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "humans/BaseBodyPartController.hpp"

namespace VelmoFramework {

class BodyPartTomato : public BaseBodyPartController {
 public:
  static void reflect(engine::Reflector<BodyPartTomato>& r);

  // Game seconds from a part catching fire or freezing to its linked parts doing so, and
  // from an acid injection to the human's death.
  static constexpr float kFireSpreadDelay = 0.2f;
  static constexpr float kIceSpreadDelay = 0.075f;
  static constexpr float kAcidDelay = 0.5f;
  // Health a part loses on catching fire in its own step (the shared step takes as much).
  static constexpr float kBurnCost = 10.0f;
  // A saw's cut: the armour's share, and the part's (which the health setter clamps at -1).
  static constexpr float kSawOnArmour = 10.0f;
  static constexpr float kSawCut = 10000.0f;
  static constexpr std::size_t kMaxBloods = 3;
  // Injection ids run from 0 to this, excluded.
  static constexpr int kInjectionIds = 1000000;
  // The wait after the burn routine's one pass, game seconds.
  static constexpr float kBurnWaitMin = 0.1f;
  static constexpr float kBurnWaitMax = 0.2f;

  // --- Fields ---------------------------------------------------------------------------
  engine::Ref<engine::GameObject> goFireEffect;  // "fireParticle", found at creation
  // The blood objects spawned, in spawn order; an object moved by a later wound is listed
  // again.
  std::vector<engine::Ref<engine::GameObject>> poolBloods;
  int currentStageBurn = 0;  // not used
  engine::RoutineHandle corouBurn;

  // --- Operations -----------------------------------------------------------------------
  // The flames at any depth below the part; the material is Meat.
  void InitPart() override;
  // The flames are hidden on every enable; burning and frozen flags stay.
  void OnSpawn() override;
  // Pending spreads and the acid death are dropped.
  void OnDespawn() override;
  using BaseBodyPartController::StartBurn;
  void StartBurn(BaseBodyPartController* source) override;
  void StopBurn() override;
  using BaseBodyPartController::Freeze;
  void Freeze(BaseBodyPartController* source) override;
  // The shared thaw; a frozen part also gets its health-scaled break limits back and shows
  // its blood again.
  void UnFreeze() override;
  void InjectAcid(const engine::Vec3& posInject) override;
  // Nothing under armour with health left; otherwise the wound is stored (up to five) and,
  // unless frozen, bleeds.
  void BleedingEffect(const engine::Vec3& posTrigger, int radiusEffect, float hardness) override;
  // A new blood object while fewer than three are listed, else a random listed one moved;
  // either sits at the part lowered by half its collider's height.
  void SpawnBloodEffectAtPos(const engine::Vec3& posBlood);
  void InjectDead(const engine::Vec3& posInject) override;
  void InjectZombie(const engine::Vec3& posInject) override;
  void InjectRevive(const engine::Vec3& posInject) override;
  void OnRevivePartDone() override;
  void SawTrigger(const engine::Vec3& posTrigger, engine::GameObject* source) override;
  // Unless the part wears a metal armour piece (one worn through reads as cloth).
  bool IsCanPierce() override;

  // An id from 0 to kInjectionIds - 1 that `taken` does not hold.
  static int DrawInjectionId(const std::vector<int>& taken);

 private:
  // The burn routine's one pass: the human dies, then a short wait.
  engine::Routine BurnTexture();
  // After `delay` game seconds, `effect` on every linked part but `source`.
  void SpreadLater(float delay, BaseBodyPartController* source, std::function<void(BaseBodyPartController&)> effect);
  void ShowBloods(bool show);
};

}  // namespace VelmoFramework
