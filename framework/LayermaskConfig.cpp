#include "framework/LayermaskConfig.hpp"

#include "engine/core/layers.hpp"
#include "engine/physics/physics_layers.hpp"

namespace VelmoFramework {

void LayermaskConfig::InstallLayers() {
  engine::Layers::reset();
  engine::installLayerNames();
}

}  // namespace VelmoFramework
