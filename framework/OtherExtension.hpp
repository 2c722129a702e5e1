#pragma once
// Channel setters for colours. Unlike the pose setters, these keep a channel whose
// argument lies outside the channel's range (NaN included).
#include "engine/core/geometry.hpp"

namespace VelmoFramework {

class OtherExtension {
 public:
  OtherExtension() = delete;

  // Each argument in 0..255 replaces its channel; any other value keeps it.
  static engine::Color32 ChangeMember(const engine::Color32& origin, int r, int g, int b, int a);
  // Each argument in [0, 1] replaces its channel; any other value keeps it.
  static engine::Color ChangeMember(const engine::Color& origin, float r, float g, float b, float a);
};

}  // namespace VelmoFramework
