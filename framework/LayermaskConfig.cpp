#include "framework/LayermaskConfig.hpp"

#include <string>

#include "engine/core/layers.hpp"

namespace VelmoFramework {

void LayermaskConfig::InstallLayers() {
  engine::Layers::reset();
  for (const auto& e : layer_detail::kLayerTable) engine::Layers::set(e.number, std::string(e.name));
}

}  // namespace VelmoFramework
