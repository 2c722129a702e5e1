#pragma once
// A liquid pool: a trigger volume on the "Water" layer under a level object whose local y
// scale is how full the pool is and whose active flag is whether the pool shows. Picking a
// level item in the catalogue shows the pool of that liquid and hides the others; the
// level event then sets the shown pool's level. Water puts fire out and makes non-metal body
// parts float; acid and lava override what entering does.
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "engine/physics/contact.hpp"
#include "framework/GameEnums.hpp"

namespace engine {
class Collider;
class Scene;
}  // namespace engine

namespace VelmoFramework {

class Wave;

class WaterPoolController : public engine::Component, public engine::ContactListener {
 public:
  static void reflect(engine::Reflector<WaterPoolController>& r);

  engine::Ref<engine::GameObject> trSurfacePoint;  // "pointSurface": its world y is the surface
  float defScaleYLiquid = 0.0f;
  ObjectID currentIdItem = ObjectID::None;
  engine::Ref<Wave> wave;  // on the descendant "Wave"

  // The parent's local y scale; 0 for a pool with no level object above it.
  float GetLevelLiquid() const;

  // An enabled pool is in `scene`: without one, no physics query need look for water.
  static bool AnyEnabledIn(const engine::Scene& scene);

  // The item-click handler: a level item shows exactly the pool of its liquid.
  void OnClickItem(ObjectID id);
  // The level-event handler: sets the level while the pool shows. A NaN, infinite or negative
  // level is ignored with a warning.
  void ChangeLevelLiquid(float level);

  void onCreate() override;
  void onEnable() override;
  void onStart() override;
  void onDisable() override;
  void onDestroy() override;
  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;

 protected:
  // Whether a contact with `other` is near the surface; `at` gets the splash point
  // (closest point x, surface y, 0).
  bool NearSurface(const engine::Collider& other, engine::Vec3* at) const;
  void Splash(PrefabName name, const engine::Vec3& at) const;
  // A non-metal body part without a Floater gets one.
  static void AddFloater(engine::GameObject& obj);
  // Every pool's entry bookkeeping; the derived pools call it first.
  void NoteEntered(engine::Collider& other);

 private:
  // A hidden pool hears none of the exits its trigger's deactivation sends, so it applies
  // the exit rule itself to what was still inside.
  std::vector<engine::Ref<engine::Collider>> inside_;
  // Its level item is the one picked last: the first frame leaves it shown.
  bool picked_ = false;
  void ApplyExitRule(engine::Collider& other);
};

}  // namespace VelmoFramework
