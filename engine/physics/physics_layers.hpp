#pragma once
// Physics layer numbers and the collision matrix. The matrix is one symmetric table: pairs
// it does not list never collide, never raise contacts and never raise trigger events.
#include <array>
#include <cstdint>
#include <string_view>

namespace engine {

namespace layer {
inline constexpr int Default = 0;
inline constexpr int IgnoreRaycast = 1;
inline constexpr int UI = 2;
inline constexpr int NoTriggerAll = 3;
inline constexpr int TriggerGround = 4;
inline constexpr int Ground = 5;
inline constexpr int Water = 6;
inline constexpr int Weapon = 7;
inline constexpr int InsideBody = 8;
inline constexpr int Clothes = 9;
inline constexpr int BodyPart = 10;
inline constexpr int TeamRed = 11;
inline constexpr int TeamGreen = 12;
inline constexpr int TeamYellow = 13;
inline constexpr int Human = 14;
inline constexpr int Human1 = 15;  // Human1 .. Human13 are 15 .. 27
inline constexpr int HumanLast = 27;
inline constexpr int Count = 32;

// Names by number; 28..31 stay free. The one table: the game's masks are built from it too.
inline constexpr std::array<std::string_view, 28> kNames{
    "Default", "IgnoreRaycast", "UI",     "NoTriggerAll", "TriggerGround", "Ground",  "Water",
    "Weapon",  "InsideBody",    "Clothes", "BodyPart",    "TeamRed",       "TeamGreen", "TeamYellow",
    "Human",   "Human1",        "Human2",  "Human3",      "Human4",        "Human5",  "Human6",
    "Human7",  "Human8",        "Human9",  "Human10",     "Human11",       "Human12", "Human13"};
static_assert(kNames.size() == HumanLast + 1);

constexpr bool isHuman(int l) { return l >= Human && l <= HumanLast; }
constexpr bool isTeam(int l) { return l >= TeamRed && l <= TeamYellow; }
constexpr uint32_t bit(int l) { return l >= 0 && l < Count ? (1u << l) : 0u; }
}  // namespace layer

inline constexpr uint32_t kAllLayers = 0xffffffffu;
// Queries skip IgnoreRaycast unless asked.
inline constexpr uint32_t kDefaultQueryMask = ~layer::bit(layer::IgnoreRaycast);

// Puts the layer names into the engine's name table (idempotent).
void installLayerNames();

class CollisionMatrix {
 public:
  // The game's table.
  CollisionMatrix();
  static CollisionMatrix everything();

  bool collides(int a, int b) const {
    return a >= 0 && a < layer::Count && b >= 0 && b < layer::Count && (rows_[a] >> b & 1u);
  }
  // Layers that `l` collides with.
  uint32_t row(int l) const { return l >= 0 && l < layer::Count ? rows_[l] : 0u; }
  // Symmetric: sets both (a, b) and (b, a).
  void set(int a, int b, bool collide);
  bool symmetric() const;
  bool operator==(const CollisionMatrix&) const = default;

 private:
  std::array<uint32_t, layer::Count> rows_{};
};

}  // namespace engine
