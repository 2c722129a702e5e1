#include "engine/render/registry.hpp"

#include <memory>
#include <unordered_map>

namespace engine {

RenderRegistry& RenderRegistry::of(Scene& scene) {
  // Entries outlive their scene but are empty by then: every member leaves on disable.
  static std::unordered_map<const Scene*, std::unique_ptr<RenderRegistry>> map;
  auto& e = map[&scene];
  if (!e) e = std::make_unique<RenderRegistry>();
  return *e;
}

void RenderRegistry::compact() {
  renderers.compact();
  cameras.compact();
  lights.compact();
  animators.compact();
  particles.compact();
  trails.compact();
  overlays.compact();
}

}  // namespace engine
