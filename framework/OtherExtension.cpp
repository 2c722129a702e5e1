/*
 * Builds a new colour from an old one, choosing channel by channel between the argument and the
 * current value, so the origin is left untouched.
 */
#include "framework/OtherExtension.hpp"

#include <cstdint>

namespace VelmoFramework {

namespace {
// The range is tested before narrowing, because the cast would turn 256 into 0; here 256 and -1
// both keep the current channel.
std::uint8_t pick8(int value, std::uint8_t current) {
  return value >= 0 && value <= 255 ? static_cast<std::uint8_t>(value) : current;
}
// Written so that NaN fails the test and keeps the channel.
float pickUnit(float value, float current) { return value >= 0.0f && value <= 1.0f ? value : current; }
}  // namespace

engine::Color32 OtherExtension::ChangeMember(const engine::Color32& origin, int r, int g, int b, int a) {
  return {pick8(r, origin.r), pick8(g, origin.g), pick8(b, origin.b), pick8(a, origin.a)};
}

engine::Color OtherExtension::ChangeMember(const engine::Color& origin, float r, float g, float b, float a) {
  return {pickUnit(r, origin.r), pickUnit(g, origin.g), pickUnit(b, origin.b), pickUnit(a, origin.a)};
}

}  // namespace VelmoFramework
