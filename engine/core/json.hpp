#pragma once
// JSON on nlohmann::ordered_json (keys keep their written order). Dumps are UTF-8
// without a BOM, and floating-point numbers are written in the shortest form that reads
// back as the same 32-bit float ("0.1", not "0.10000000149011612"), since every float the
// game stores is 32-bit. Parsing reports errors as text instead of throwing.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/enums.hpp"
#include "engine/core/geometry.hpp"
#include "engine/core/math.hpp"

namespace engine {

class Curve;

using Json = nlohmann::ordered_json;

// Compact when indent < 0; otherwise nlohmann's pretty layout with that many spaces.
// Strings with broken UTF-8 get U+FFFD in place of each bad byte.
std::string dumpJson(const Json& j, int indent = -1);

// Deeper nesting than this is refused, so that a hostile file cannot exhaust the stack.
inline constexpr int kJsonMaxDepth = 512;

// Empty on failure, with a message such as "parse error at line 2, column 5: ..." in
// *error when given. A leading UTF-8 BOM is skipped.
std::optional<Json> parseJson(std::string_view text, std::string* error = nullptr);

// Value writers. Vectors and colours are arrays; a rotation is its Euler degrees [x, y, z].
Json toJson(float v);
Json toJson(const Vec2& v);
Json toJson(const Vec3& v);
Json toJson(const Quat& q);
Json toJson(const Color& c);
// {"interp": "Hermite", "wrap": "Clamp", "keys": [[time, value, in, out], ...]}
Json toJson(const Curve& c);

// Readers: true on success; `out` is left untouched on failure. Numbers may be written
// as integers. A colour takes 3 or 4 components (alpha 1); a curve key 2 (flat) or 4
// numbers, and a bare number reads as a constant curve.
bool readJson(const Json& j, float& out);
bool readJson(const Json& j, Vec2& out);
bool readJson(const Json& j, Vec3& out);
bool readJson(const Json& j, Quat& out);
bool readJson(const Json& j, Color& out);
bool readJson(const Json& j, Curve& out);

// Enumerations are written as their names and read by exact name or declared number.
template <NamedEnum E>
Json toJson(E v) {
  const std::string_view name = enumName(v);
  if (name.empty()) return Json(toUnderlying(v));
  return Json(std::string(name));
}

template <NamedEnum E>
bool readJson(const Json& j, E& out) {
  std::optional<E> v;
  if (j.is_string()) {
    v = enumParse<E>(j.get_ref<const std::string&>(), /*ignoreCase=*/false);
  } else if (j.is_number_integer()) {
    v = j.is_number_unsigned() ? enumFromInt<E>(j.get<std::uint64_t>()) : enumFromInt<E>(j.get<std::int64_t>());
  }
  if (!v) return false;
  out = *v;
  return true;
}

}  // namespace engine
