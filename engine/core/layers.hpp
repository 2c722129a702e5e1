#pragma once
// Layer names (32 slots). The table is set once at start-up; unknown names map to -1,
// which masks skip.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

class Layers {
 public:
  static constexpr int kCount = 32;
  static void set(int layer, std::string name);
  static int nameToLayer(std::string_view name);
  static const std::string& layerToName(int layer);
  static uint32_t mask(std::initializer_list<std::string_view> names);
  static uint32_t bit(int layer) { return layer >= 0 && layer < kCount ? (1u << layer) : 0u; }
  static void reset();

 private:
  static std::array<std::string, kCount>& table();
};

}  // namespace engine
