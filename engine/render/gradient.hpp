#pragma once
// Colour keyed over 0..1 (a line's length, a particle's or a trail point's age).
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/geometry.hpp"

namespace engine {

struct GradientKey {
  float time = 0.0f;
  Color color;
  bool operator==(const GradientKey&) const = default;
};

class ColorGradient {
 public:
  ColorGradient() = default;
  explicit ColorGradient(const Color& c) : keys_{{0.0f, c}} {}
  ColorGradient(const Color& a, const Color& b) : keys_{{0.0f, a}, {1.0f, b}} {}
  explicit ColorGradient(std::vector<GradientKey> keys);

  // Linear between keys, held beyond the ends; white when empty.
  Color evaluate(float t) const;
  const std::vector<GradientKey>& keys() const { return keys_; }
  void setKeys(std::vector<GradientKey> keys);
  bool empty() const { return keys_.empty(); }
  bool operator==(const ColorGradient&) const = default;

  // [[t, r, g, b, a], ...], or a single colour [r, g, b, a].
  static bool fromJson(const nlohmann::ordered_json& j, ColorGradient& out);

 private:
  std::vector<GradientKey> keys_;
};

}  // namespace engine
