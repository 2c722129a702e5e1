#pragma once
// Resource paths of the shared materials, by name, and the shader names the game's data
// uses for the engine's built-in shaders.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/enums.hpp"
#include "engine/render/material.hpp"
#include "framework/ShadeConfig.hpp"

namespace VelmoFramework {

ENGINE_ENUM(MaterialName, std::int32_t, (GrayScale))

class MaterialConfig {
 public:
  MaterialConfig() = delete;

  static constexpr std::array<std::pair<MaterialName, std::string_view>, 1> MaterialPaths{{
      {MaterialName::GrayScale, "Grayscale"},
  }};

  // The material's resource path; empty for a name without an entry.
  static constexpr std::string_view PathOf(MaterialName name) {
    for (const auto& [n, path] : MaterialPaths) {
      if (n == name) return path;
    }
    return {};
  }

  // Shader names found in the game's data, and the built-in each stands for; none has a
  // look of its own.
  static constexpr std::array<std::pair<std::string_view, engine::ShaderKind>, 10> ShaderNames{{
      {ShadeConfig::shader_legacy_diffuse, engine::ShaderKind::Diffuse},
      {ShadeConfig::shader_legacy_transparent_diffuse, engine::ShaderKind::TransparentDiffuse},
      {ShadeConfig::shader_meshUI, engine::ShaderKind::Diffuse},
      {ShadeConfig::shader_portal, engine::ShaderKind::TransparentDiffuse},
      {ShadeConfig::shader_back, engine::ShaderKind::Diffuse},
      {"Grayscale", engine::ShaderKind::UI},
      {"Standard", engine::ShaderKind::Diffuse},
      {"Sprites/Diffuse", engine::ShaderKind::Sprite},
      {"UI/Unlit/Text", engine::ShaderKind::Text},
      {"GUI/Text Shader", engine::ShaderKind::Text},
  }};

  // Makes ShaderNames the engine's shader aliases.
  static void InstallShaderNames() {
    std::vector<engine::ShaderAlias> aliases;
    for (const auto& [name, kind] : ShaderNames) aliases.push_back({std::string(name), kind});
    engine::Shader::setAliases(std::move(aliases));
  }
};

}  // namespace VelmoFramework
