/*
 * Builds steps that find one body part of a placed object and run a stored effect on it. The three
 * public parsers differ only in the lambda they hand to ParsePartStep, which checks the address
 * and wraps both in a BodyPartEffectStep. Parsing touches no game object: the part is looked up,
 * and the effect run, when the step begins.
 */
#include "src/ScriptEffectSteps.hpp"

#include <functional>
#include <optional>
#include <utility>

#include "engine/core/object.hpp"
#include "humans/BaseBodyPartController.hpp"

namespace VelmoFramework {

namespace {

// The wound a script gives: the size and hardness a restored wound has.
constexpr int kWoundRadius = 4;
constexpr float kWoundHardness = 0.6f;

using PartEffect = std::function<void(BaseBodyPartController&)>;

class BodyPartEffectStep : public ScriptStep {
 public:
  BodyPartEffectStep(PlacedAddress address, PartEffect effect)
      : address_(std::move(address)), effect_(std::move(effect)) {}
  bool Begin(GameMgr& root, std::string* why) override {
    engine::GameObject& target = FindPlaced(root, address_);
    auto* part = target.getComponent<BaseBodyPartController>();
    // The address may name a descendant that exists but is no body part, which FindPlaced cannot
    // know.
    if (!part)
      return *why = target.name() + " of placed object " + std::to_string(address_.index) + " is not a body part",
             false;
    effect_(*part);
    return true;
  }

 private:
  PlacedAddress address_;
  PartEffect effect_;
};

// Only the two-element form: the step acts on a part, never on the human's root.
std::unique_ptr<ScriptStep> ParsePartStep(const engine::Json& v, PartEffect effect) {
  if (!v.is_array() || v.size() != 2) return nullptr;
  // This parser also takes a bare index or a one-element list, hence the size test before it.
  std::optional<PlacedAddress> address = ParsePlacedAddress(v);
  if (!address) return nullptr;
  return std::make_unique<BodyPartEffectStep>(std::move(*address), std::move(effect));
}

}  // namespace

std::unique_ptr<ScriptStep> ParseBurn(const engine::Json& value, std::string* /*why*/) {
  // The cast gives the null a pointer type, which settles the overload to call.
  return ParsePartStep(value,
                       [](BaseBodyPartController& p) { p.StartBurn(static_cast<BaseBodyPartController*>(nullptr)); });
}

std::unique_ptr<ScriptStep> ParseFreeze(const engine::Json& value, std::string* /*why*/) {
  return ParsePartStep(value,
                       [](BaseBodyPartController& p) { p.Freeze(static_cast<BaseBodyPartController*>(nullptr)); });
}

std::unique_ptr<ScriptStep> ParseWound(const engine::Json& value, std::string* /*why*/) {
  return ParsePartStep(value, [](BaseBodyPartController& p) {
    // The position is read as the effect runs, so the wound lands where the part is then.
    p.BleedingEffect(p.transform().position(), kWoundRadius, kWoundHardness);
  });
}

}  // namespace VelmoFramework
