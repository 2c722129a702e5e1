#pragma once
// Resource paths of the shared materials, by name.
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "engine/core/enums.hpp"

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
};

}  // namespace VelmoFramework
