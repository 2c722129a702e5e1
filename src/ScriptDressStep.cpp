/*
 * Parses a pair of indexes into a step that looks up both objects when it begins and puts the
 * first one's clothes on the second. The lookup waits until then because earlier steps of the same
 * script may place the objects. FindPlaced throws for an index it cannot resolve, while a missing
 * component is told through *why.
 */
#include "src/ScriptDressStep.hpp"

#include "engine/core/object.hpp"
#include "humans/BaseClothes.hpp"
#include "humans/HumanController.hpp"

namespace VelmoFramework {

namespace {

class DressStep : public ScriptStep {
 public:
  DressStep(int outfit, int human) : outfit_(outfit), human_(human) {}
  bool Begin(GameMgr& root, std::string* why) override {
    engine::GameObject& outfitObj = FindPlaced(root, PlacedAddress{outfit_, {}});
    engine::GameObject& humanObj = FindPlaced(root, PlacedAddress{human_, {}});
    auto* clothes = outfitObj.getComponent<BaseClothes>();
    if (!clothes)
      return *why = outfitObj.name() + " of placed object " + std::to_string(outfit_) + " is not an outfit", false;
    auto* human = humanObj.getComponent<HumanController>();
    if (!human)
      return *why = humanObj.name() + " of placed object " + std::to_string(human_) + " is not a human", false;
    clothes->ApplyToHuman(human);
    // The call's result is read from this flag, so it has to be tested after ApplyToHuman.
    if (!clothes->isApplyToHuman)
      return *why = outfitObj.name() + " does not fit " + humanObj.name() + " (see the log)", false;
    return true;
  }

 private:
  int outfit_;
  int human_;
};

}  // namespace

std::unique_ptr<ScriptStep> ParseDress(const engine::Json& value, std::string* /*why*/) {
  // [1, 0] gives outfit 1 and human 0; [1] and [1, -1] return null.
  if (!value.is_array() || value.size() != 2) return nullptr;
  for (const engine::Json& v : value)
    if (!v.is_number_integer() || v.get<int>() < 0) return nullptr;
  return std::make_unique<DressStep>(value[0].get<int>(), value[1].get<int>());
}

}  // namespace VelmoFramework
