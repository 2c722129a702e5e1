// The HUD's option panels of the action menu: teams, gravity, attack range and scale.
#include <cmath>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/text.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/widgets.hpp"
#include "framework/GameMgr.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "humans/HumanController.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/ObjectInterfaces.hpp"
#include "sandbox/PivotScaleEventController.hpp"
#include "ui/HudWidgets.hpp"
#include "ui/UIGameplay.hpp"

namespace VelmoFramework {

using hud::Gameplay;

using hud::FindComponent;
using hud::SetActive;

namespace {

// Child positions are cast straight to TeamLivingType, so the panel's children must stand in the
// enum's order.
constexpr int kTeamButtons = 4;

// An object without the general interface counts as not being one.
bool IsAlienBug(engine::GameObject& o) {
  auto* general = o.getComponent<IGeneralObject>();
  return general && general->GetObjectId() == ObjectID::AlienBug;
}

// A part with no human counts as not alive, so callers need no separate null check.
bool HumanAlive(BaseBodyPartController& part) {
  HumanController* human = part.GetHumanControll();
  return human && !human->IsDied();
}

}  // namespace

// Each panel is wired independently, and a missing one is skipped. Every call adds listeners to
// the team buttons, so this belongs in one-time setup.
void UIGameplay::FindPanelWidgets() {
  if (engine::GameObject* teams = panelSetTeam.get()) {
    const int n = int(teams->childCount());
    if (n != kTeamButtons)
      engine::log::error(
          "UI/UIGameplay: panelSetTeam has " + std::to_string(n) + " children, expected 4 (Red, Green, Yellow, None)",
          &gameObject());
    // Bounded by both numbers: six children bind only the first four, three bind all three.
    for (int i = 0; i < n && i < kTeamButtons; ++i) {
      engine::GameObject* button = teams->child(std::size_t(i));
      const auto team = static_cast<TeamLivingType>(i);
      dictButtonSetTeams[team] = engine::Ref<engine::GameObject>(button);
      // The team is captured by value because the loop variable is gone by the time of the click.
      if (auto* b = button->getComponent<engine::Button>()) b->addListener([this, team] { OnClickSetTeam(team); });
    }
  }
  if (engine::Slider* slider = FindComponent<engine::Slider>(panelChangeGravity.get(), "SliderGravity")) {
    sliderGravity = engine::Ref<engine::Slider>(slider);
    txt_Gravity = engine::Ref<engine::UiText>(FindComponent<engine::UiText>(&slider->gameObject(), "txt_gravityScale"));
    slider->onValueChanged().subscribe(this, [this](float v) { OnSliderGravityChange(v); });
  }
  if (engine::Slider* slider = FindComponent<engine::Slider>(panelChangeRangeAttack.get(), "SliderRangeAttack")) {
    sliderRangeAttack = engine::Ref<engine::Slider>(slider);
    // The bounds are set before subscribing, so a value shifted by them does not reach the handler
    // and change the selected objects.
    slider->setMinValue(kRangeAttackMin);
    slider->setMaxValue(kRangeAttackMax);
    slider->onValueChanged().subscribe(this, [this](float v) { OnSliderRangeAttackChange(v); });
  }
  txt_radiusAttack =
      engine::Ref<engine::UiText>(FindComponent<engine::UiText>(panelChangeRangeAttack.get(), "txt_radiusAttack"));
  if (rectContainPanelController) rectContainPanelController->gameObject().setAsLastSibling();
}

// Passing None clears all marks, so the panel opens without showing a current team.
void UIGameplay::ShowPanelSetTeam() {
  SetActive(panelSetTeam.get(), true);
  UpdatePanelSetTeam(TeamLivingType::None);
}

// All marks are cleared first, then at most one is set. A mark appears only for a real team with
// two or more humans selected; None is never marked.
void UIGameplay::UpdatePanelSetTeam(TeamLivingType targetTeam) {
  for (const auto& [team, button] : dictButtonSetTeams) hud::SetChildActive(button.get(), "active", false);
  GameplayMgr* gm = Gameplay();
  if (targetTeam == TeamLivingType::None || !gm || gm->GetTotalHumanSelected() < 2) return;
  if (const auto it = dictButtonSetTeams.find(targetTeam); it != dictButtonSetTeams.end())
    hud::SetChildActive(it->second.get(), "active", true);
}

// Clicking the team already held takes it away again. Below two humans only objectSelected is
// changed, and only if its human is alive; otherwise the whole list is handled.
void UIGameplay::OnClickSetTeam(TeamLivingType teamType) {
  GameplayMgr* gm = Gameplay();
  if (!gm) return;
  if (gm->GetTotalHumanSelected() < 2) {
    engine::GameObject* selected = gm->objectSelected.get();
    auto* part = selected ? selected->getComponentInChildren<BaseBodyPartController>(true) : nullptr;
    if (!part || part->GetObjectId() == ObjectID::AlienBug || !HumanAlive(*part)) return;
    part->SetHumanTeam(teamType == part->HumanTeam() ? TeamLivingType::None : teamType);
    UpdatePanelSetTeam(TeamLivingType::None);
    return;
  }
  // Ends as the team of the last living human in list order, which stands for the group. With Red
  // then Green selected, a click on Green clears everyone to None, while a click on Red makes all
  // Red.
  TeamLivingType last = TeamLivingType::None;
  for (const auto& o : gm->multilObjectSelected) {
    if (!o || !o->getComponent<IGeneralObject>() || IsAlienBug(*o)) continue;
    if (auto* part = o->getComponentInChildren<BaseBodyPartController>(true); part && HumanAlive(*part))
      last = part->HumanTeam();
  }
  const TeamLivingType team = teamType == last ? TeamLivingType::None : teamType;
  for (const auto& o : gm->multilObjectSelected) {
    if (!o || !o->getComponent<IGeneralObject>() || IsAlienBug(*o)) continue;
    auto* part = o->getComponent<BaseBodyPartController>();
    if (!part) continue;
    part->SetHumanTeam(team);
    // Runs after the assignment so that a part whose human is dead, or missing, always ends with
    // None.
    if (!HumanAlive(*part)) part->SetHumanTeam(TeamLivingType::None);
  }
  UpdatePanelSetTeam(team);
}

// A single object shows its own gravity; a group, or an object without the general interface,
// starts at 1.0, shown as 100%.
void UIGameplay::ShowPanelChangeGravity() {
  SetActive(panelChangeGravity.get(), true);
  GameplayMgr* gm = Gameplay();
  float value = 1.0f;
  if (gm && gm->multilObjectSelected.size() <= 1 && gm->objectSelected)
    if (auto* general = gm->objectSelected->getComponentInChildren<IGeneralObject>(true))
      value = general->GetCurrentGravity();
  if (sliderGravity) sliderGravity->setValue(value);
}

// Rounded to a whole percent, so 0.256 reads 26%. The value goes to every entry of the selection
// list that has an action object on itself.
void UIGameplay::OnSliderGravityChange(float value) {
  if (txt_Gravity) txt_Gravity->setText(std::to_string(std::lround(value * 100.0f)) + "%");
  if (GameplayMgr* gm = Gameplay())
    for (const auto& o : gm->multilObjectSelected)
      if (auto* action = o ? o->getComponent<IBaseActionObject>() : nullptr) action->ChangeGravity(value);
}

void UIGameplay::ShowPanelChangeRangeAttack() {
  SetActive(panelChangeRangeAttack.get(), true);
  GameplayMgr* gm = Gameplay();
  // Below the slider's bounds: shows as its least value.
  float value = 3.0f;
  // Exactly one human is needed to show a real radius; with none or several the default stays.
  if (gm && gm->GetTotalHumanSelected() == 1 && gm->objectSelected)
    if (auto* general = gm->objectSelected->getComponentInChildren<IGeneralObject>(true))
      value = general->GetCurrentRadiusAttack();
  if (sliderRangeAttack) sliderRangeAttack->setValue(value);
}

// The label changes even when there is no gameplay manager; only the objects then go without the
// new range.
void UIGameplay::OnSliderRangeAttackChange(float value) {
  if (txt_radiusAttack) txt_radiusAttack->setText(engine::formatFloat(value));
  if (GameplayMgr* gm = Gameplay())
    for (const auto& o : gm->multilObjectSelected)
      if (auto* action = o ? o->getComponent<IBaseActionObject>() : nullptr) action->ChangeRangeAttack(value);
}

void UIGameplay::ShowPanelScale() {
  SetActive(panelResizeObject.get(), true);
  GameplayMgr* gm = Gameplay();
  // A panel without this component still opens, but no scaling target is set.
  auto* handles = panelResizeObject ? panelResizeObject->getComponent<PivotScaleEventController>() : nullptr;
  // The list itself: an object selected later is followed too.
  if (gm && handles) handles->SetTarget(gm->multilObjectSelected, *gm);
}

}  // namespace VelmoFramework
