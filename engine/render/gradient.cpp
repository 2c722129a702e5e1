/*
 * Maps a time to a colour by blending linearly between the sorted keys around it, clamping to the
 * end colours outside them, and reads such gradients from JSON.
 */
#include "engine/render/gradient.hpp"

#include <algorithm>

namespace engine {

ColorGradient::ColorGradient(std::vector<GradientKey> keys) { setKeys(std::move(keys)); }

void ColorGradient::setKeys(std::vector<GradientKey> keys) {
  keys_ = std::move(keys);
  std::stable_sort(keys_.begin(), keys_.end(), [](auto& a, auto& b) { return a.time < b.time; });
}

Color ColorGradient::evaluate(float t) const {
  if (keys_.empty()) return Color::white();
  if (t <= keys_.front().time) return keys_.front().color;
  if (t >= keys_.back().time) return keys_.back().color;
  // Away from the ends, two keys sharing a time make a hard step: that exact time gives the first
  // one's colour, and blending resumes from the second.
  for (size_t i = 1; i < keys_.size(); ++i) {
    if (t <= keys_[i].time) {
      const auto& a = keys_[i - 1];
      const auto& b = keys_[i];
      float span = b.time - a.time;
      return span > 0.0f ? lerp(a.color, b.color, (t - a.time) / span) : b.color;
    }
  }
  return keys_.back().color;
}

// The first element picks the form: [1, 0, 0] is one constant colour, while [[0, 1, 0, 0], [1, 0,
// 0, 1]] puts a time before each colour. Bad input returns false and leaves out unchanged.
bool ColorGradient::fromJson(const nlohmann::ordered_json& j, ColorGradient& out) {
  auto readColor = [](const nlohmann::ordered_json& a, size_t from, Color& c) {
    size_t n = a.size() - from;
    if (n != 3 && n != 4) return false;
    float v[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < n; ++i) {
      if (!a[from + i].is_number()) return false;
      v[i] = a[from + i].get<float>();
    }
    c = Color(v[0], v[1], v[2], v[3]);
    return true;
  };
  if (!j.is_array() || j.empty()) return false;
  if (j[0].is_number()) {
    Color c;
    if (!readColor(j, 0, c)) return false;
    out = ColorGradient(c);
    return true;
  }
  std::vector<GradientKey> keys;
  for (auto& k : j) {
    if (!k.is_array() || k.size() < 4 || !k[0].is_number()) return false;
    GradientKey g;
    g.time = k[0].get<float>();
    if (!readColor(k, 1, g.color)) return false;
    keys.push_back(g);
  }
  out = ColorGradient(std::move(keys));
  return true;
}

}  // namespace engine
