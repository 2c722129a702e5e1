/*
 * Runs the game from the root's creation to quit: it publishes the service context, builds the
 * managers in a fixed order, starts the loading wait and enters the home screen when that wait
 * reports 0. The building steps run under Guard, so one that throws is logged and leaves its
 * manager null, which is why later code tests the pointers before using them. The context must
 * exist before StartUp, which reads the platform from it. The remaining methods offer delayed
 * calls, countdowns and template loads as routines or timers tied to the root.
 */
#include "framework/GameMgr.hpp"

#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

#include "engine/assets/templates.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/text.hpp"
#include "engine/platform/crash_reporter.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/screen.hpp"
#include "framework/AdsMgr.hpp"
#include "framework/AudioMgr.hpp"
#include "framework/BaseUI.hpp"
#include "framework/GameConfig.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameEvents.hpp"
#include "framework/GameplayFlow.hpp"
#include "framework/GeneralVariables.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/PopupMgr.hpp"
#include "framework/PopupText.hpp"
#include "framework/PrefabsMgr.hpp"
#include "framework/PrefsMgr.hpp"
#include "framework/RemoteConfigMgr.hpp"
#include "framework/SceneMgr.hpp"
#include "framework/SpriteMgr.hpp"
#include "framework/TimeMgr.hpp"
#include "framework/UIMgr.hpp"

namespace VelmoFramework {

namespace {

// The steps marked done when the tutorial was closed before: DropItem to UsePower.
constexpr TutorialType kTutorialStepsDoneWhenClosed[] = {
    TutorialType::DropItem,        TutorialType::HoldAndUseMiniBar, TutorialType::ShowMenuAction,
    TutorialType::HumanHoldWeapon, TutorialType::MultilSelect,      TutorialType::HumanAutoAttack,
    TutorialType::UseConnectTool,  TutorialType::ResizeObject,      TutorialType::UsePower,
};

}  // namespace

void GameMgr::reflect(engine::Reflector<GameMgr>& r) {
  r.field("gameplayObject", &GameMgr::gameplayObject)
      .field("mainCamera", &GameMgr::mainCamera)
      .field("runStartUp", &GameMgr::runStartUp);
}

void GameMgr::RegisterTypes() {
  engine::TypeRegistry::add<GameMgr>("GameMgr");
  engine::TypeRegistry::add<BaseUI>("BaseUI");
  engine::TypeRegistry::add<PopupText>("PopupText");
}

// Goes through the current context instead of a static of its own, so the result is null while no
// context is current.
GameMgr* GameMgr::instance() {
  GameContext* c = GameContext::current();
  return c ? c->services().root : nullptr;
}

GameMgr::GameMgr() = default;
// The other components' destroy hooks of the same teardown have run by now. The context
// goes first (declared last), then the managers last to first.
GameMgr::~GameMgr() = default;

// The services are filled in before the context takes them over, and StartUp comes last because it
// reads the host from that context. Without a platform, the prefs, analytics, attribution and
// clock entries keep their defaults.
void GameMgr::onCreate() {
  GameServices services;
  services.root = this;
  services.scene = &scene();
  services.host = GameContext::OfferedHost();
  if (engine::Platform* platform = services.host.platform) {
    services.prefs = &platform->prefs();
    services.analytics = &platform->analytics();
    services.attribution = &platform->attribution();
    services.clock = [platform] { return platform->realTime(); };
  }
  context_ = std::make_unique<GameContext>(std::move(services));
  if (runStartUp) StartUp();
}

// A root that skipped StartUp has no session to book. If the quit was already handled, the flag in
// OnApplicationQuit stops a second booking.
void GameMgr::onDestroy() {
  if (startedUp_) OnApplicationQuit();
}

// Runs one step and turns an exception of any type into a log line, so the steps after it still
// run. Nothing is rolled back: what the step assigned before it threw stays assigned.
template <class F>
void GameMgr::Guard(const char* what, F&& step) {
  try {
    step();
  } catch (const std::exception& e) {
    engine::log::error(std::string("GameMgr: ") + what + " failed: " + e.what());
  } catch (...) {
    engine::log::error(std::string("GameMgr: ") + what + " failed");
  }
}

void GameMgr::StartUp() {
  // Set before anything is built, so that onDestroy still does the quit work when some of the
  // steps below failed.
  startedUp_ = true;
  engine::Scene& s = scene();
  engine::Platform* platform = context_->services().host.platform;

  // 1. The instance and the service context are set (the creation step); the mod-file
  // folder. There is one scene, so surviving scene loads needs nothing.
  GameConfig::PathSaveModFile = (platform ? platform->dataFolder().str() : std::string(".")) + "/ModFiles/";
  LayermaskConfig::InstallLayers();
  TimeMgr::Reset();

  // 2. The managers, each given the root, in this order.
  auto built = [](std::string_view name) { engine::log::info("GameMgr: built " + std::string(name)); };
  Guard("building GeneralVariables", [&] {
    generalVariables = std::make_unique<GeneralVariables>(this, s.time().time());
    built("GeneralVariables");
  });
  Guard("building PopupMgr", [&] {
    popupMgr = std::make_unique<PopupMgr>(this, s);
    built("PopupMgr");
  });
  Guard("building AudioMgr", [&] {
    audioMgr = std::make_unique<AudioMgr>(this, s, &engine::Audio::mixer());
    built("AudioMgr");
  });
  Guard("building PrefabsMgr", [&] {
    prefabMgr = std::make_unique<PrefabsMgr>(this, s);
    built("PrefabsMgr");
  });
  Guard("building SceneMgr", [&] {
    sceneMgr = std::make_unique<SceneMgr>(this);
    built("SceneMgr");
  });
  Guard("building GameEvents", [&] {
    // The hub takes the session state by reference. Throwing here leaves gameEvents null with a
    // logged reason, where going on would dereference a null pointer.
    if (!generalVariables) throw std::runtime_error("no session state");
    // The advert manager comes next; the restart default finds it through the root.
    gameEvents = std::make_unique<GameEvents>(this, s, *generalVariables);
    // The context was made before the hub existed, so its entry has to be filled in now.
    context_->services().gameEvents = gameEvents.get();
    built("GameEvents");
  });
  Guard("building AdsMgr", [&] {
    AdsContext context;
    context.sdk = platform ? &platform->adverts() : nullptr;
    context.scene = &s;
    context.generalVariables = generalVariables.get();
    // A getter, not a pointer: the remote config manager is built further down, and a pointer
    // taken here would still be null.
    context.remoteConfig = [this]() -> const RemoteConfigMgr* { return remoteConfigMgr.get(); };
    context.config = AdsConfig::Load();
    adsMgr = std::make_unique<AdsMgr>(this, std::move(context));
    built("AdsMgr");
  });
  Guard("building GameDataMgr", [&] {
    gameDataMgr = std::make_unique<GameDataMgr>(this);
    built("GameDataMgr");
  });
  // The mod files saved in earlier runs, after the tables they refer to.
  Guard("reading the mod files", [&] {
    if (gameDataMgr) gameDataMgr->LoadDataMob();
  });
  Guard("building UIMgr", [&] {
    uiMgr = std::make_unique<UIMgr>(this);
    built("UIMgr");
  });
  Guard("building RemoteConfigMgr", [&] {
    remoteConfigMgr = std::make_unique<RemoteConfigMgr>(this);
    built("RemoteConfigMgr");
  });
  Guard("building SpriteMgr", [&] {
    spriteMgr = std::make_unique<SpriteMgr>(this);
    built("SpriteMgr");
  });
  Guard("building SaveLoadMapMgr", [&] {
    // The manager comes from a factory that has to be registered before StartUp. Without one, the
    // throw is logged by Guard and saveLoadMapMgr stays null.
    if (!factories.saveLoadMapMgr) throw std::runtime_error("no game folder registered it");
    saveLoadMapMgr = factories.saveLoadMapMgr(this);
    built("SaveLoadMapMgr");
  });
  TimeMgr::MarkStartUp(s.time().time(), static_cast<float>(s.time().realTime()));

  // 3. Frame rate and render size.
  Setresolution(1.0f);

  // 4. The network wait; nothing waits for it.
  startRoutine(ieCheckInitAdsRemote());

  // 5. Tutorial steps of a closed tutorial, then the session count.
  Guard("reading the tutorial progress", [&] {
    if (PrefsMgr::IsShowTutorial())
      for (TutorialType t : kTutorialStepsDoneWhenClosed) PrefsMgr::ShowTutDone(t);
    // One load is now pending; ieEnterGame reports 0 at the end of its wait, and that opens the
    // home screen.
    _totalLoadAsync = 1;
    PrefsMgr::AddValue<std::int32_t>(PrefKeyDeclare::SessionPlay, 1);
  });

  // 6. The loading overlay and the loading wait.
  if (popupMgr && popupMgr->ObjectLoading) popupMgr->ObjectLoading->setActive(true);
  startRoutine(ieEnterGame(GameConfig::DelayEnterGame));

  // 7. Every template path.
  Guard("registering the templates", [&] {
    // If the data manager failed to build, Init still runs, with an empty item list.
    if (prefabMgr) prefabMgr->Init(gameDataMgr ? gameDataMgr->dataItems : std::vector<DataWeapon>{});
  });

  // 8. The gameplay root: its GameplayMgr registers itself here.
  Guard("activating the gameplay root", [&] {
    if (gameplayObject) gameplayObject->setActive(true);
    else engine::log::error("GameMgr: the scene gives no gameplay root object");
  });
  engine::log::info("GameMgr: started; loading");
}

// Scales the window by p and limits the width to kMaxRenderWidth. If the limit were 1920, a
// 2560x1440 window would give 1280x720 at p = 0.5, but 1920x1080 at p = 1. A zero width takes the
// first branch, so it does not reach the division. Exact halves round to the even number.
engine::Vec2i GameMgr::ResolutionFor(int width, int height, float p) {
  const double w = double(width) * double(p);
  if (w < double(kMaxRenderWidth))
    return {int(engine::roundHalfEven(w)), int(engine::roundHalfEven(double(height) * double(p)))};
  // Past the limit p no longer counts: the height follows from the window's own aspect ratio, 1440
  // * 1920 / 2560 = 1080 in the example above.
  const double scaled = double(height) * double(kMaxRenderWidth) / double(width);
  return {kMaxRenderWidth, int(engine::roundHalfEven(scaled))};
}

void GameMgr::Setresolution(float percentDefResolution) {
  // The app's loop paces itself to the target rate; the window is left as the user sized it
  // and only the internal render size follows the rule.
  if (context_ && context_->services().host.setTargetFrameRate)
    context_->services().host.setTargetFrameRate(kTargetFrameRate);
  // Measured from the window, not from the last render size, so repeated calls with a fraction do
  // not shrink the picture step by step.
  const engine::Vec2i window = engine::Screen::windowSize();
  const engine::Vec2i size = ResolutionFor(window.x, window.y, percentDefResolution);
  engine::Screen::setSize(size.x, size.y);
  engine::log::info("GameMgr: " + engine::formatInt(kTargetFrameRate) + " frames a second, rendering at " +
                    engine::formatInt(size.x) + "x" + engine::formatInt(size.y));
}

void GameMgr::SetGameConfig() {
  if (!generalVariables) return;
  if (!mainCamera) {
    engine::log::error("GameMgr: no main camera to measure the screen with");
    return;
  }
  // The camera's size is half the view height in world units, and the width follows the render
  // aspect. A size of 5 at 1920x1080 gives a height of 10 and a width of about 17.78, so the
  // render size must be set before this runs.
  generalVariables->screenHeight = 2.0f * mainCamera->orthographicSize;
  const float h = float(engine::Screen::height());
  // A render height of 0 gives a width of 0 instead of a division by zero.
  generalVariables->screenWidth = h > 0.0f ? generalVariables->screenHeight * float(engine::Screen::width()) / h : 0.0f;
}

// Checks for a network once a frame. Without a platform the loop does not end, so the adverts are
// not started from here.
engine::Routine GameMgr::ieCheckInitAdsRemote() {
  engine::Platform* platform = context_->services().host.platform;
  while (!platform || !platform->reachability().online()) co_await engine::wait::nextFrame();
  engine::log::info("GameMgr: the device has a network; starting the adverts");
  // The remote config is asked for first, because the advert manager can read it through the
  // getter it was given in StartUp.
  if (remoteConfigMgr) remoteConfigMgr->UpdateConfig();
  if (adsMgr) adsMgr->InitAds(AdsNetwork::Mediation);
}

// Loading ends as soon as an app-open advert is ready, or when more than delayEnter seconds have
// passed. With delayEnter = 1 and frames of 0.25 s, the fourth pass reaches exactly 1.0 and goes
// on; the fifth ends the wait.
engine::Routine GameMgr::ieEnterGame(float delayEnter) {
  // Gives StartUp a frame to finish registering templates and activating the gameplay root before
  // home can be entered.
  co_await engine::wait::nextFrame();
  float counter = 0.0f;
  for (;;) {
    if (adsMgr && adsMgr->CheckAdsLoaded(AdsNetwork::Mediation, AdsType::OpenApp, AdditionAdsType::General)) break;
    co_await engine::wait::endOfFrame();
    // Unscaled time, so a time scale of 0 cannot hold the loading screen up.
    counter += scene().time().unscaledDelta();
    if (counter > delayEnter) break;
    co_await engine::wait::nextFrame();
  }
  // Home is entered while the overlay still covers the screen; only then is the overlay hidden and
  // the advert asked for.
  ReportLoadAsyncDone(0);
  if (popupMgr && popupMgr->ObjectLoading) popupMgr->ObjectLoading->setActive(false);
  if (adsMgr) adsMgr->ShowAds(AdsNetwork::Mediation, AdsType::OpenApp, AdditionAdsType::General);
}

// Any value other than 0 is just stored. With 0, EnterHome runs to its end inside this call.
void GameMgr::ReportLoadAsyncDone(std::int32_t value) {
  _totalLoadAsync = value;
  if (value == 0) EnterHome();
}

void GameMgr::EnterHome() {
  engine::log::info("GameMgr: entering home");
  if (gameplayObject) gameplayObject->setActive(true);
  SetGameConfig();
  Guard("marking the first play", [] {
    if (!PrefsMgr::GetValue<bool>(PrefKeyDeclare::FirstPlay))
      PrefsMgr::SetValue<bool>(PrefKeyDeclare::FirstPlay, false);
  });
  Guard("entering the home screen", [&] {
    if (sceneMgr) sceneMgr->LoadSceneHome();
  });
  // Comes before the strip is built, so that the new and hidden lists are already filled by then.
  Guard("reading the hidden and new items", [&] {
    if (!gameDataMgr) return;
    gameDataMgr->LoadDataItemHide();
    gameDataMgr->LoadDataItemNew();
  });
  Guard("building the new-item strip", [&] {
    if (uiMgr && uiMgr->homeScreen) uiMgr->homeScreen->LoadItemNew();
    else engine::log::error("GameMgr: no home screen to build the new-item strip on");
  });
}

// Only asks the host to close, and without a quit hook it just logs. The play time is booked later
// by OnApplicationQuit.
void GameMgr::QuitApplication() {
  engine::log::info("GameMgr: quit");
  if (context_ && context_->services().host.quit) context_->services().host.quit();
}

// Books the session once. Without session state there is no start time to subtract, so it returns
// early. A session entered at 12 s and ended at 72 s adds 60 to the stored total.
void GameMgr::OnApplicationQuit() {
  if (quitDone_ || !generalVariables) return;
  quitDone_ = true;
  const float session = scene().time().time() - generalVariables->markTimeEnterGame;
  Guard("adding the play time", [&] { PrefsMgr::AddValue<float>(PrefKeyDeclare::TotalTimePlay, session); });
  engine::log::info("GameMgr: played " + engine::formatFloat(session) + " s this session");
  // Done last, so crash reporting still covers the saving above.
  if (engine::crash::enabled()) engine::crash::disable();
}

// Shows an app-open advert on return, unless a cause was recorded for leaving: coming back from an
// advert or the rating page should not bring up another advert.
void GameMgr::onApplicationFocus(bool focused) {
  if (!focused || !startedUp_ || !generalVariables) return;
  if (generalVariables->causeLeaveGame == CauseLeaveGame::None && adsMgr) {
    try {
      adsMgr->ShowAds(AdsNetwork::Mediation, AdsType::OpenApp, AdditionAdsType::General);
    } catch (...) {
      // An app-open advert that fails on the way back is of no consequence.
    }
  }
  // Cleared even if the advert threw, so that one recorded cause excuses one return only.
  generalVariables->causeLeaveGame = CauseLeaveGame::None;
}

// Waits in real seconds, whatever the time scale. It returns no handle, so the caller cannot
// cancel the call; DelayActionUseCoroutine gives one that can be stopped.
void GameMgr::DelayAction(float seconds, std::function<void()> callback) {
  if (!callback) return;
  // Held weakly: once the root is destroyed the call is dropped, since what it would touch
  // is being torn down with it.
  engine::Ref<GameMgr> root(this);
  scene().afterRealSeconds(seconds, [root, callback = std::move(callback)] {
    if (!root) return;
    try {
      // Exceptions end here and do not reach the scene's timer code.
      callback();
    } catch (const std::exception& e) {
      engine::log::error(std::string("GameMgr.DelayAction: the callback failed: ") + e.what());
    } catch (...) {
      engine::log::error("GameMgr.DelayAction: the callback failed");
    }
  });
}

engine::Routine GameMgr::ieDelayAction(float seconds, std::function<void()> callback) {
  co_await engine::wait::seconds(seconds);
  if (callback) callback();
}

engine::RoutineHandle GameMgr::DelayActionUseCoroutine(float seconds, std::function<void()> callback) {
  return startRoutine(ieDelayAction(seconds, std::move(callback)));
}

engine::Routine GameMgr::ieEndOfFrame(std::function<void()> callback) {
  co_await engine::wait::endOfFrame();
  if (callback) callback();
}

// Despite its name this waits for the end of the frame, exactly as WaitEndOfFrame does, and not
// for a physics step.
engine::RoutineHandle GameMgr::DelayActionFixedUpdate(std::function<void()> callback) {
  return startRoutine(ieEndOfFrame(std::move(callback)));
}

engine::RoutineHandle GameMgr::WaitEndOfFrame(std::function<void()> callback) {
  return startRoutine(ieEndOfFrame(std::move(callback)));
}

engine::Routine GameMgr::ieCountDown(float interval, float deltatime, std::function<void(float)> callbackStep,
                                     std::function<void()> callbackDone) {
  float remain = interval;
  while (remain > 0.0f) {
    // Written as a negated test so that NaN is caught along with zero and negative steps.
    if (!(deltatime > 0.0f)) {
      engine::log::warn("GameMgr.StartCountDownt: a step of " + engine::formatFloat(deltatime) +
                        " s never ends the countdown; it ends now");
      break;
    }
    remain -= deltatime;
    co_await engine::wait::seconds(deltatime);
    if (callbackStep) callbackStep(remain);
  }
  if (callbackDone) callbackDone();
}

engine::RoutineHandle GameMgr::StartCountDownt(float interval, float deltatime, std::function<void(float)> callbackStep,
                                               std::function<void()> callbackDone) {
  return startRoutine(ieCountDown(interval, deltatime, std::move(callbackStep), std::move(callbackDone)));
}

// The path and callback are taken by value because the routine outlives the call that started it.
// The callback gets the finished request, not the loaded object; a request that is done at once is
// passed on without waiting a frame.
engine::Routine GameMgr::ieLoadObjectAsync(std::string path, std::function<void(const TemplateRequest&)> callback) {
  TemplateRequest request = engine::TemplateLibrary::of(scene()).loadAsync(path);
  while (!request->done()) co_await engine::wait::nextFrame();
  if (callback) callback(request);
}

engine::RoutineHandle GameMgr::LoadObjectAsync(std::string path, std::function<void(const TemplateRequest&)> callback) {
  return startRoutine(ieLoadObjectAsync(std::move(path), std::move(callback)));
}

void GameMgr::GameStopCoroutine(const engine::RoutineHandle& handle) { stopRoutine(handle); }

// The handle is ignored. This stops the root's own routines too, so a call during loading also
// ends the wait that leads to the home screen.
void GameMgr::GameStopAllCoroutine(const engine::RoutineHandle&) { stopAllRoutines(); }

}  // namespace VelmoFramework
