#pragma once
// A pooled blood splatter: each time it is taken from its pool its sprite starts at the
// colour it was authored with and fades to transparent over 8 to 18 s of game time, then
// the splash goes back to its pool; a reset of the arena returns every splash at once.
#include "engine/core/geometry.hpp"
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"

namespace engine {
class SpriteRenderer;
}

namespace VelmoFramework {

class BloodSplashController : public engine::Component {
 public:
  static void reflect(engine::Reflector<BloodSplashController>& r);

  // The fade's length is drawn from this range, game seconds.
  static constexpr float kFadeMin = 8.0f;
  static constexpr float kFadeMax = 18.0f;

  engine::Ref<engine::SpriteRenderer> mSprite;  // on the splash's own object

  // Back to the pool.
  void DeSpawn();

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;

 private:
  engine::Color authored_ = engine::Color::white();
};

}  // namespace VelmoFramework
