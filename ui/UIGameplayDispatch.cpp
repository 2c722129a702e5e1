// The dispatch of action buttons: a click runs its action on one object or on the whole
// selection; pressing and releasing Active holds a held object's action.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/AdsMgr.hpp"
#include "framework/AnalyticsLogMgr.hpp"
#include "framework/GameMgr.hpp"
#include "framework/PopupMgr.hpp"
#include "framework/RemoteConfigMgr.hpp"
#include "framework/SimplePool.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "humans/HumanController.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/ObjectInterfaces.hpp"
#include "ui/HudWidgets.hpp"
#include "ui/UIGameplay.hpp"

namespace VelmoFramework {

using hud::Gameplay;
using hud::RequestInterstitial;

using hud::SetActive;

namespace {

using A = ActionObjectType;

// Null in gives null out, so callers can pass an empty reference's pointer and test only the
// result.
IBaseActionObject* ActionObjectOf(engine::GameObject* o) {
  return o ? o->getComponentInChildren<IBaseActionObject>(true) : nullptr;
}

// Each selected object that still exists and has an action object.
template <class F>
void ForEachSelected(GameplayMgr& gm, F&& f) {
  // The selection is walked in place rather than copied, so f must not add or remove selected
  // objects. Entries that are empty or have no action object are skipped silently.
  for (const auto& o : gm.multilObjectSelected)
    if (IBaseActionObject* action = ActionObjectOf(o.get())) f(*action);
}

bool Shown(const engine::Ref<engine::GameObject>& o) { return o && o->activeSelf(); }

}  // namespace

// With one object, the action toggles it, then the state is read back from the object and drives
// the highlight. With several, the button's highlight is the shared state: its opposite is sent to
// every selected object, whatever each was doing. With two objects, one active, and the highlight
// off, both get Active() and the highlight goes on. A null target means the click is for
// objectSelected.
void UIGameplay::OnClickAction(CategoryItemType categoryItem, ActionObjectType actionType, IBaseActionObject* target) {
  GameplayMgr* gm = Gameplay();
  if (!gm || !gm->objectSelected) return;
  // Only a value below zero asks for the advert; zero or more skips it. The check above comes
  // first, so a click with nothing selected asks for none.
  if (RemoteConfigMgr::GetValueRemoteConfig<float>(RemoteKey::OffAdsMenuAction) < 0.0f) RequestInterstitial();
  IBaseActionObject* a = target ? target : ActionObjectOf(gm->objectSelected.get());
  // Counted from the selection list, while the single-object paths work on target or
  // objectSelected. A list of zero or one entries counts as single.
  const bool several = gm->multilObjectSelected.size() > 1;
  // Logged before the null check below, so clicks on objects without an action object are counted
  // too.
  AnalyticsLogMgr::LogAnalyticsEvent("ClickActionSingleObject",
                                     {{"ActionType", std::string(engine::enumName(actionType))}});
  if (!a) return;

  // A button that has no highlight object reads as off.
  auto highlight = [&](ActionObjectType action) {
    const engine::GameObject* h = ActionHighlight({categoryItem, action});
    return h && h->activeSelf();
  };
  auto light = [&](ActionObjectType action, bool on) { SetActionHighlight(categoryItem, action, on); };
  // Resolves objectSelected and not `a`, and the two can differ when a target was passed. The
  // result may be null, so each branch checks it before use.
  auto selectedAction = [&] { return ActionObjectOf(gm->objectSelected.get()); };

  switch (actionType) {
    case A::Active: {
      if (!several) {
        // The toggle's outcome is asked for afterwards instead of assumed, so an object that stays
        // inactive leaves the highlight off.
        a->GetStateAction(A::Active) ? a->Deactive() : a->Active();
        const bool on = a->GetStateAction(actionType);
        light(actionType, on);
        if (target) SetMiniHighlight(categoryItem, actionType, on);
      } else {
        // Read before the highlight is changed, because s must hold the old state: when s is true
        // the light goes out and every object gets Deactive().
        const bool s = highlight(actionType);
        light(actionType, !s);
        ForEachSelected(*gm, [s](IBaseActionObject& o) { s ? o.Deactive() : o.Active(); });
      }
      CloseMenuActionCircle();
      break;
    }
    case A::AutoAttack: {
      // The split is by humans counted, not by list entries, so several entries that count as one
      // human still take the single path. A count of zero goes to the group path.
      if (gm->GetTotalHumanSelected() == 1) {
        IBaseActionObject* b = selectedAction();
        if (!b) break;
        b->AutoAttack(!b->GetStateAction(A::AutoAttack));
        const bool on = b->GetStateAction(A::AutoAttack);
        light(actionType, on);
        on ? ShowPanelChangeRangeAttack() : HidePanelRangeAttack();
        // Walk is refreshed from the object as well, so its light stays right if the attack mode
        // changed the walking state. The group path sets it to n without asking.
        light(A::Walk, b->GetStateAction(A::Walk));
      } else {
        const bool n = !highlight(actionType);
        light(actionType, n);
        n ? ShowPanelChangeRangeAttack() : HidePanelRangeAttack();
        light(A::Walk, n);
        ForEachSelected(*gm, [n](IBaseActionObject& o) { o.AutoAttack(n); });
      }
      break;
    }
    // Both actions share one flow and differ only in the call made: Pin for Freeze, AutoAim for
    // the other.
    case A::AutoAim:
    case A::Freeze: {
      const bool freeze = actionType == A::Freeze;
      if (freeze) engine::log::info(std::string("freeze multil ") + (several ? "True" : "False"));
      if (!several) {
        IBaseActionObject* b = selectedAction();
        if (b) {
          const bool toggled = !b->GetStateAction(actionType);
          freeze ? b->Pin(toggled) : b->AutoAim(toggled, 15.0f, 0.0f);
          const bool on = b->GetStateAction(actionType);
          light(actionType, on);
          if (target) SetMiniHighlight(categoryItem, actionType, on);
        }
      } else {
        const bool n = !highlight(actionType);
        light(actionType, n);
        ForEachSelected(*gm, [n, freeze](IBaseActionObject& o) { freeze ? o.Pin(n) : o.AutoAim(n, 15.0f, 0.0f); });
      }
      CloseMenuActionCircle();
      break;
    }
    case A::ChangeGravity:
    case A::Resize: {
      const bool gravity = actionType == A::ChangeGravity;
      bool on = false;
      if (!several) {
        IBaseActionObject* b = gravity ? selectedAction() : a;
        // Leaving here keeps both the highlight and the panel as they were.
        if (!b) break;
        gravity ? b->ShowChangeGravity(!b->GetStateAction(actionType)) : b->ShowResize(!b->GetStateAction(actionType));
        on = b->GetStateAction(actionType);
      } else {
        // Several objects only open the panel; the objects are not called.
        on = !highlight(actionType);
      }
      light(actionType, on);
      // The panel follows the same `on` as the highlight, so the two open and close together. The
      // action menu is not closed here.
      if (gravity) on ? ShowPanelChangeGravity() : HidePanelChangeGravity();
      else on ? ShowPanelScale() : HidePanelScale();
      break;
    }
    // One object keeps its own follow flag, toggled and read back. For several, the highlight
    // alone holds the state and the objects are not called. Either way the camera is given the
    // whole selection list.
    case A::CameraFollow: {
      bool on = false;
      if (!several) {
        a->CameraFollow(!a->GetStateAction(actionType));
        on = a->GetStateAction(actionType);
      } else {
        on = !highlight(actionType);
      }
      light(actionType, on);
      if (on) gm->MakeCameraFollow(gm->multilObjectSelected);
      else gm->DisableCamFollow();
      CloseMenuActionCircle();
      break;
    }
    case A::Clean: {
      ForEachSelected(*gm, [](IBaseActionObject& o) { o.Clear(); });
      HideAllMenuControll();
      // Every button's light goes out, in all categories, not just the one that was clicked.
      for (const auto& [key, button] : dictButtonsActionUI) SetActionHighlight(key.first, key.second, false);
      CloseMenuActionCircle();
      break;
    }
    // The panel's own visibility is the toggle state here; no highlight is involved.
    case A::SetTeam:
      if (Shown(panelSetTeam)) HidePanelSetTeam();
      else ShowPanelSetTeam();
      break;
    case A::Flip: {
      // A human with several selected parts flips once.
      std::vector<engine::GameObject*> humans;
      // Body parts only add their human to the list; anything else flips at once. With two parts
      // of one human and a crate selected, the crate flips inside the loop and the human once
      // after it.
      for (const auto& o : gm->multilObjectSelected) {
        if (!o) continue;
        if (auto* part = o->getComponent<BaseBodyPartController>()) {
          engine::GameObject* human = part->GetParentObject();
          if (human && std::find(humans.begin(), humans.end(), human) == humans.end()) humans.push_back(human);
        } else if (auto* own = o->getComponent<IBaseActionObject>()) {
          own->Flip();
        }
      }
      for (engine::GameObject* human : humans)
        if (IBaseActionObject* action = ActionObjectOf(human)) action->Flip();
      CloseMenuActionCircle();
      break;
    }
    case A::Walk:
    case A::Sit: {
      const bool walk = actionType == A::Walk;
      const A other = walk ? A::Sit : A::Walk;
      if (gm->GetTotalHumanSelected() == 1) {
        IBaseActionObject* b = selectedAction();
        if (b) {
          const bool toggled = !b->GetStateAction(actionType);
          walk ? b->RunAnimWalk(toggled) : b->RunAnimSit(toggled);
          // Both lights are read back, since starting one animation may end the other. The group
          // path gets the same effect by switching the other light off itself.
          light(A::Walk, b->GetStateAction(A::Walk));
          light(A::Sit, b->GetStateAction(A::Sit));
        }
      } else {
        const bool n = !highlight(actionType);
        light(actionType, n);
        light(other, false);
        ForEachSelected(*gm, [n, walk](IBaseActionObject& o) { walk ? o.RunAnimWalk(n) : o.RunAnimSit(n); });
      }
      CloseMenuActionCircle();
      break;
    }
    case A::CleanAnim:
      ForEachSelected(*gm, [](IBaseActionObject& o) { o.ClearAnim(); });
      light(A::Walk, false);
      light(A::Sit, false);
      CloseMenuActionCircle();
      break;
    // Acts on the object being held, not on the selection, and does nothing when several are
    // selected.
    case A::QuickHoldWeapon:
      if (!several) QuickHoldWeapon();
      break;
    case A::Controll:
      Controll(several);
      break;
    default:
      break;
  }
}

// Every check comes before the drop, so when no suitable human is found the object stays held.
void UIGameplay::QuickHoldWeapon() {
  GameplayMgr* gm = Gameplay();
  engine::GameObject* object = gm ? gm->holdingObject.get() : nullptr;
  if (!object) return;
  // Only what a hand can take: a wall, a vehicle or a body part last pressed stays put.
  auto* general = object->getComponent<IGeneralObject>();
  if (!general || !general->IsHumanCanHold()) return;
  engine::Transform* nearest = gm->FindNearestHumanLive(&object->transform(), 1.0f, nullptr, TeamLivingType::None);
  auto* human = nearest ? nearest->gameObject().getComponent<HumanController>() : nullptr;
  if (!human || human->IsHoldingWeapon()) return;
  if (!object->getComponent<engine::RigidBody>()) return;
  // The drop comes first so that the object leaves its present holder before the human takes it.
  // The pointer was fetched earlier, so the next call does not depend on holdingObject still being
  // set.
  gm->ForceDropObject();
  human->HoldWeapon(object);
}

// Looks for one human to hand over. A single selection may be a body part or the human's own
// object, and an AlienBug is refused. In a group, the first entry in list order that is a part
// with a human wins, and the rest are ignored.
void UIGameplay::Controll(bool several) {
  GameplayMgr* gm = Gameplay();
  if (!gm || !gm->objectSelected) return;
  HumanController* human = nullptr;
  if (!several) {
    engine::GameObject& selected = *gm->objectSelected;
    if (auto* general = selected.getComponent<IGeneralObject>();
        general && general->GetObjectId() == ObjectID::AlienBug)
      return;
    if (auto* part = selected.getComponent<BaseBodyPartController>()) human = part->GetHumanControll();
    if (!human) human = selected.getComponent<HumanController>();
  } else {
    for (const auto& o : gm->multilObjectSelected) {
      auto* part = o ? o->getComponent<BaseBodyPartController>() : nullptr;
      if (part && part->GetHumanControll()) {
        human = part->GetHumanControll();
        break;
      }
    }
  }
  // Only a human found in this selection is handed to the pad; an earlier one stays as it was.
  if (!human) return;
  // Set before the pad is shown, so a pad that reads humanSelected while opening finds this human.
  gm->humanSelected = engine::Ref<engine::GameObject>(&human->gameObject());
  human->AutoAttack(false);
  // The pad first: without it the HUD stays, so the player is never left without controls.
  GameMgr* root = GameMgr::instance();
  engine::GameObject* pad =
      root && root->popupMgr ? root->popupMgr->ShowPopup(UIName::UIControllHuman, CanvasType::CanvasGameplay) : nullptr;
  if (!pad) {
    engine::log::error("UIGameplay: no control pad to hand the human to", &gameObject());
    return;
  }
  // This despawns the HUD's own object, so the lines after it use only the locals human and gm,
  // not members.
  SimplePool::Despawn(&gameObject(), false);
  if (IBaseActionObject* action = ActionObjectOf(&human->gameObject())) action->ClearAnim();
  gm->MakeCameraFollow(gm->multilObjectSelected);
}

// A given target needs no selection; without one, this guard is what makes the later use of
// gm->objectSelected valid. The advert is requested for any action type, but only Active starts a
// hold.
void UIGameplay::OnPointerDownAction(CategoryItemType, ActionObjectType actionType, IBaseActionObject* target) {
  GameplayMgr* gm = Gameplay();
  if (!target && (!gm || !gm->objectSelected)) return;
  RequestInterstitial();
  if (actionType != A::Active) return;
  if (IBaseActionObject* a = target ? target : ActionObjectOf(gm->objectSelected.get())) a->HoldActive();
}

// Nothing is remembered from the press: the object is resolved again by the same rule, target
// first and then objectSelected.
void UIGameplay::OnPointerUpAction(CategoryItemType, ActionObjectType actionType, IBaseActionObject* target) {
  GameplayMgr* gm = Gameplay();
  if (!target && (!gm || !gm->objectSelected)) return;
  RequestInterstitial();
  if (actionType != A::Active) return;
  if (IBaseActionObject* a = target ? target : ActionObjectOf(gm->objectSelected.get())) a->StopHoldActive();
}

}  // namespace VelmoFramework
