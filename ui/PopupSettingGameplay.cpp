/*
 * Freezes the game while the popup is up and undoes that on the way out: OnScreenShown sets the
 * time scale to 0, and both click handlers set it back to 1 before despawning the popup.
 * SetUIEvents binds the references that GetAllComponents finds, so the lookup has to run first.
 * The home handler also gathers saved preferences and session variables into a RateState, and
 * IsRateDue weighs that against remote settings to decide whether the rate popup appears.
 */
#include "ui/PopupSettingGameplay.hpp"

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/ui/widgets.hpp"
#include "framework/AdsMgr.hpp"
#include "framework/GameMgr.hpp"
#include "framework/GeneralVariables.hpp"
#include "framework/PopupMgr.hpp"
#include "framework/PrefsMgr.hpp"
#include "framework/RemoteConfigMgr.hpp"
#include "framework/SceneMgr.hpp"
#include "framework/SimplePool.hpp"
#include "framework/TransformExtension.hpp"
#include "framework/UltilsFuntion.hpp"

namespace VelmoFramework {

namespace {

engine::Button* FindButton(engine::Transform& root, std::string_view name) {
  engine::Transform* t = TransformExtension::FindTransformRecursive(root, name);
  return t ? t->gameObject().getComponent<engine::Button>() : nullptr;
}

}  // namespace

// The comparisons are strict. With a RateLimit of 3, a session setting of 60 and a total setting
// of 300, a player with 2 past prompts, 61 session seconds and 250 earlier ones is due (61 > 60,
// 311 > 300); at exactly 60 session seconds, or with 3 past prompts, the answer is no.
bool PopupSettingGameplay::IsRateDue(const RateState& s) {
  return !s.rated && !s.shownThisSession &&
         s.totalShown < RemoteConfigMgr::GetValueRemoteConfig<std::int32_t>(RemoteKey::RateLimit) &&
         RemoteConfigMgr::GetValueRemoteConfig<float>(RemoteKey::TimeplayInSessionShowrate) < s.sessionSeconds &&
         RemoteConfigMgr::GetValueRemoteConfig<float>(RemoteKey::TotalTimeplayShowrate) <
             s.earlierSeconds + s.sessionSeconds;
}

void PopupSettingGameplay::GetAllComponents() {
  BaseUI::GetAllComponents();
  btnContinue = FindButton(transform(), "bt_continue");
  btnClose = FindButton(transform(), "bt_close");
  btnHome = FindButton(transform(), "bt_quit");
  if (!btnHome) engine::log::error("PopupSettingGameplay: the popup has no home button \"bt_quit\"", &gameObject());
}

void PopupSettingGameplay::SetUIEvents() {
  BaseUI::SetUIEvents();
  // The listeners hold a Ref instead of a bare this and test it on each press, so a press that
  // finds the popup gone does nothing.
  engine::Ref<PopupSettingGameplay> self(this);
  auto bind = [&](const engine::Ref<engine::Button>& b, void (PopupSettingGameplay::*fn)()) {
    if (b)
      b->addListener([self, fn] {
        if (PopupSettingGameplay* p = self.get()) (p->*fn)();
      });
  };
  bind(btnContinue, &PopupSettingGameplay::OnClickContinue);
  bind(btnClose, &PopupSettingGameplay::OnClickContinue);
  bind(btnHome, &PopupSettingGameplay::OnClickHome);
}

void PopupSettingGameplay::OnScreenShown() {
  BaseUI::OnScreenShown();
  UltilsFuntion::ChangeTimeScale(scene(), 0.0f);
}

void PopupSettingGameplay::OnClickContinue() {
  UltilsFuntion::ChangeTimeScale(scene(), 1.0f);
  SimplePool::Despawn(&gameObject(), false);
}

void PopupSettingGameplay::OnClickHome() {
  GameMgr* root = GameMgr::instance();
  // Without these managers only the rate prompt is skipped; the time scale and the despawn below
  // still run.
  if (root && root->generalVariables && root->popupMgr) {
    GeneralVariables& vars = *root->generalVariables;
    RateState state;
    state.rated = PrefsMgr::IsRateGame();
    state.shownThisSession = vars.isShowRateInSession;
    state.totalShown = PrefsMgr::TotalShowRate();
    state.sessionSeconds = scene().time().time() - vars.markTimeEnterGame;
    state.earlierSeconds = PrefsMgr::TotalTimePlay();
    // Counted only when it really shows, so the limit and the once-a-session rule hold.
    if (IsRateDue(state) && root->popupMgr->ShowPopup(UIName::PopupRate, CanvasType::CanvasPopupHome)) {
      // Builds on the count read into state above, so the stored total grows by one per prompt
      // shown.
      PrefsMgr::SetTotalShowRate(state.totalShown + 1);
      vars.isShowRateInSession = true;
    }
  }
  if (root && root->sceneMgr) root->sceneMgr->LoadSceneHome();
  UltilsFuntion::ChangeTimeScale(scene(), 1.0f);
  SimplePool::Despawn(&gameObject(), false);
  // Works through the local root alone, because the popup has already been handed back to its
  // pool.
  if (root && root->adsMgr)
    root->adsMgr->ShowAds(AdsNetwork::Mediation, AdsType::Interstitial, AdditionAdsType::General);
}

}  // namespace VelmoFramework
