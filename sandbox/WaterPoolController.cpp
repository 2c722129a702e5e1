#include "sandbox/WaterPoolController.hpp"

#include <algorithm>
#include <vector>

#include "engine/core/reflect.hpp"
#include "engine/core/transform.hpp"

namespace VelmoFramework {

namespace {

// The enabled pools of every scene (main thread only); a pool leaves it when disabled, which
// destruction does first.
std::vector<const WaterPoolController*>& EnabledPools() {
  static std::vector<const WaterPoolController*> pools;
  return pools;
}

}  // namespace

void WaterPoolController::reflect(engine::Reflector<WaterPoolController>& /*r*/) {}

float WaterPoolController::GetLevelLiquid() const {
  const engine::Transform* level = transform().parent();
  return level ? level->localScale().y : 0.0f;
}

bool WaterPoolController::AnyEnabledIn(const engine::Scene& scene) {
  const auto& pools = EnabledPools();
  return std::any_of(pools.begin(), pools.end(), [&](const WaterPoolController* p) { return &p->scene() == &scene; });
}

void WaterPoolController::onEnable() { EnabledPools().push_back(this); }

void WaterPoolController::onDisable() { std::erase(EnabledPools(), this); }

}  // namespace VelmoFramework
