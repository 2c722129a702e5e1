/*
 * Answers lookups over the constant tables of GameConfig: action lists by category, menu ranks and
 * tutorial texts. MenuCategoryOf builds on PriorityOfCategory to settle one menu for a mixed
 * selection. A miss comes back as an empty span, text or optional, and nothing here changes state.
 */
#include "framework/GameConfig.hpp"

namespace VelmoFramework {

std::span<const ActionObjectType> GameConfig::ActionsOfCategory(CategoryItemType category) {
  switch (category) {
    case CategoryItemType::Living:
      return actionLiving;
    case CategoryItemType::Stabbing:
      return actionStabbing;
    case CategoryItemType::FireArm:
      return actionFireArm;
    case CategoryItemType::Explosive:
      return actionExplosive;
    case CategoryItemType::Material:
      return actionMaterial;
    case CategoryItemType::Chemical:
      return actionChemical;
    case CategoryItemType::Vehicle:
      return actionVehicle;
    case CategoryItemType::Clothes:
      return actionClothes;
    case CategoryItemType::Mechanics:
      return actionMechanics;
    // These leave the switch for the shared empty return, which also serves a value that matches
    // no case.
    case CategoryItemType::Power:
    case CategoryItemType::Tool:
    case CategoryItemType::Weather:
      break;
  }
  return {};
}

std::span<const ActionObjectType> GameConfig::MiniActionsOfCategory(CategoryItemType category) {
  switch (category) {
    case CategoryItemType::Living:
      return miniActionLiving;
    case CategoryItemType::Stabbing:
      return miniActionStabbing;
    case CategoryItemType::FireArm:
      return miniActionFireArm;
    case CategoryItemType::Explosive:
      return miniActionExplosive;
    case CategoryItemType::Material:
      return miniActionMaterial;
    case CategoryItemType::Chemical:
      return miniActionChemical;
    case CategoryItemType::Vehicle:
      return miniActionVehicle;
    case CategoryItemType::Clothes:
      return miniActionClothes;
    case CategoryItemType::Mechanics:
      return miniActionMechanics;
    case CategoryItemType::Power:
    case CategoryItemType::Tool:
    case CategoryItemType::Weather:
      break;
  }
  return {};
}

// An optional is needed because 0 is a real rank, that of Material, and could not also mean
// unranked.
std::optional<int> GameConfig::PriorityOfCategory(CategoryItemType category) {
  for (const auto& [c, rank] : PriorityMenuActionCategory) {
    if (c == category) return rank;
  }
  return std::nullopt;
}

std::optional<CategoryItemType> GameConfig::MenuCategoryOf(std::span<const CategoryItemType> categories) {
  std::optional<CategoryItemType> best;
  int bestRank = 0;
  for (const CategoryItemType c : categories) {
    const auto rank = PriorityOfCategory(c);
    if (!rank) continue;
    // The test on best lets a rank of 0 win the first round, as bestRank also starts at 0. For
    // Tool, Material, FireArm: Tool is skipped, Material enters with 0, then FireArm replaces it
    // with 7.
    if (!best || *rank > bestRank) {
      best = c;
      bestRank = *rank;
    }
  }
  return best;
}

std::string_view GameConfig::DescriptionTutorial(TutorialType type) {
  for (const auto& [t, text] : DescriptionTutorials) {
    if (t == type) return text;
  }
  return {};
}

}  // namespace VelmoFramework
