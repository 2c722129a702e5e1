#pragma once
// The key of a human's body parts and their constant forces: the body type and the side
// (true for the head, the three torso parts and the right limbs), and a small map that keeps
// its entries in insertion order, which is the order every loop over the parts runs in.
#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/GameEnums.hpp"

namespace VelmoFramework {

struct BodyPartKey {
  BodyType bodyType = BodyType::Head;
  bool side = true;
  bool operator==(const BodyPartKey&) const = default;
};

// The fourteen parts of a human: object name and key, in assembly order.
struct HumanPartName {
  std::string_view name;
  BodyPartKey key;
};
inline constexpr HumanPartName kHumanParts[] = {
    {"Head", {BodyType::Head, true}},
    {"UpperBody", {BodyType::UpperBody, true}},
    {"MiddleBody", {BodyType::MiddleBody, true}},
    {"LowerBody", {BodyType::LowerBody, true}},
    {"ArmRight", {BodyType::Arm, true}},
    {"HandRight", {BodyType::Hand, true}},
    {"ArmLeft", {BodyType::Arm, false}},
    {"HandLeft", {BodyType::Hand, false}},
    {"UpperLegRight", {BodyType::UpperLeg, true}},
    {"LowerLegRight", {BodyType::LowerLeg, true}},
    {"FootRight", {BodyType::Foot, true}},
    {"UpperLegLeft", {BodyType::UpperLeg, false}},
    {"LowerLegLeft", {BodyType::LowerLeg, false}},
    {"FootLeft", {BodyType::Foot, false}},
};

// The keys by the parts' names.
namespace parts {
inline constexpr BodyPartKey Head{BodyType::Head, true};
inline constexpr BodyPartKey UpperBody{BodyType::UpperBody, true};
inline constexpr BodyPartKey MiddleBody{BodyType::MiddleBody, true};
inline constexpr BodyPartKey LowerBody{BodyType::LowerBody, true};
inline constexpr BodyPartKey ArmRight{BodyType::Arm, true};
inline constexpr BodyPartKey HandRight{BodyType::Hand, true};
inline constexpr BodyPartKey ArmLeft{BodyType::Arm, false};
inline constexpr BodyPartKey HandLeft{BodyType::Hand, false};
inline constexpr BodyPartKey UpperLegRight{BodyType::UpperLeg, true};
inline constexpr BodyPartKey LowerLegRight{BodyType::LowerLeg, true};
inline constexpr BodyPartKey FootRight{BodyType::Foot, true};
inline constexpr BodyPartKey UpperLegLeft{BodyType::UpperLeg, false};
inline constexpr BodyPartKey LowerLegLeft{BodyType::LowerLeg, false};
inline constexpr BodyPartKey FootLeft{BodyType::Foot, false};
}  // namespace parts

// Insertion-ordered map; a handful of entries, so lookups are linear.
template <class K, class V>
class OrderedMap {
 public:
  using Entry = std::pair<K, V>;
  V* find(const K& k) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == k; });
    return it == entries_.end() ? nullptr : &it->second;
  }
  const V* find(const K& k) const { return const_cast<OrderedMap*>(this)->find(k); }
  // The value of k, appended default when missing.
  V& operator[](const K& k) {
    if (V* v = find(k)) return *v;
    entries_.emplace_back(k, V{});
    return entries_.back().second;
  }
  // A missing key reads as the default value.
  V get(const K& k) const {
    const V* v = find(k);
    return v ? *v : V{};
  }
  bool contains(const K& k) const { return find(k) != nullptr; }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() { entries_.clear(); }
  auto begin() { return entries_.begin(); }
  auto end() { return entries_.end(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  std::vector<Entry> entries_;
};

}  // namespace VelmoFramework
