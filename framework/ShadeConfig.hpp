#pragma once
// Shader names of the templates' materials; MaterialConfig maps them onto the built-ins.
#include <string_view>

namespace VelmoFramework {

class ShadeConfig {
 public:
  ShadeConfig() = delete;

  static constexpr std::string_view shader_legacy_diffuse = "Legacy Shaders/Diffuse";
  static constexpr std::string_view shader_legacy_transparent_diffuse = "Legacy Shaders/Transparent/Diffuse";
  static constexpr std::string_view shader_meshUI = "Custom/NewSurfaceShader";
  static constexpr std::string_view shader_portal = "Custom/Portal";
  static constexpr std::string_view shader_back = "Custom/BackObject";
};

}  // namespace VelmoFramework
