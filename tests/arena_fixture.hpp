#pragma once
// Map1 entered from the home screen with the sandbox's fixture items as the item table and a
// recording HUD in place of the real one: the arena tests' common start; and the same arena
// driven by touches.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/camera.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/PopupMgr.hpp"
#include "framework/PrefsMgr.hpp"
#include "framework/SceneMgr.hpp"
#include "humans/HumanController.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/tests/FakeGameplayHud.hpp"
#include "sandbox/tests/SandboxFixtures.hpp"
#include "tests/game_fixture.hpp"
#include "tests/human_arena.hpp"

namespace VelmoFramework::testing {

// Public: table cases act on the fixture through a reference.
class ArenaFixture : public ::testing::Test {
 public:
  ArenaFixture() = default;
  // `humans`: what the item table's TomatoMan row places.
  explicit ArenaFixture(FixtureHumans humans) : assets(humans) {}

  void SetUp() override {
    RegisterSandboxFixtures();
    run = std::make_unique<GameRun>(data.path(), true, AssetRoot());
    ASSERT_TRUE(run->StartToHome());
    // The HUD's first showing would open the DropItem page over the arena.
    PrefsMgr::ShowTutDone(TutorialType::DropItem);
    run->root().sceneMgr->LoadGameplay();  // Map1, the HUD and the touch loop
    run->Frames(2);
    mgr = run->root().gameplayMgr.get();
    ASSERT_NE(mgr, nullptr);
    ASSERT_TRUE(mgr->goMap);
    // Each shown tutorial page would bring a real tutorial screen that takes the fake's
    // place: here the screen has no template, so the fake hears every page.
    run->root().popupMgr->uiPrefabs.erase(UIName::UITutorial);
    hud = std::make_unique<FakeGameplayHud>(*mgr);
    // The real HUD's groups would catch the touches meant for the arena; its bottom-left
    // buttons stay for the touches meant for the HUD.
    for (const char* panel : {"containMenuItem", "containTabItemLeft", "bottomRight", "middleRight", "topRight"})
      if (engine::GameObject* o = run->Find(panel)) o->setActive(false);
    floorY = mgr->minBoundMap.y;
  }
  void TearDown() override {
    hud.reset();
    run.reset();
  }
  // The fixture items' root; a test of the game's own items gives the game's.
  virtual std::filesystem::path AssetRoot() const { return assets.root(); }

  // Chooses `id` as its catalogue button does.
  void Choose(ObjectID id) { mgr->ClickItem(run->root().gameDataMgr->GetCategoryWeapon(id), id); }
  // Chooses `id` and taps it at `pos`; the object created, or none.
  engine::GameObject* Drop(ObjectID id, const engine::Vec3& pos) {
    Choose(id);
    const size_t before = mgr->allObjects.size();
    mgr->SpawnItemAtPos(pos);
    return mgr->allObjects.size() > before ? mgr->allObjects.back().first.get() : nullptr;
  }

  engine::InputSystem& Input() { return run->app->input(); }
  engine::ConfigurableJoint& Joint() { return *mgr->configJointObj; }
  bool JointHolds(const engine::GameObject* obj) {
    return Joint().gameObject().activeSelf() && Joint().connectedBody() &&
           &Joint().connectedBody()->gameObject() == obj;
  }
  bool JointFree() { return !Joint().gameObject().activeSelf() && !Joint().connectedBody(); }
  // One finger's event at a screen point, then one frame.
  void Down(engine::Vec2 at, int finger = 0) {
    Input().injectTouchDown(finger, at);
    run->Frames(1);
  }
  void Move(engine::Vec2 at, int finger = 0) {
    Input().injectTouchMove(finger, at);
    run->Frames(1);
  }
  void Up(engine::Vec2 at, int finger = 0) {
    Input().injectTouchUp(finger, at);
    run->Frames(1);
  }
  // The screen point of an arena point through the main camera.
  engine::Vec2 Screen(const engine::Vec3& world) {
    const engine::Vec3 p = mgr->mainCam->worldToScreenPoint(world);
    return engine::Vec2(p.x, p.y);
  }

  SandboxFixtureAssets assets;
  TempDataDir data;
  engine::log::Capture cap;
  std::unique_ptr<GameRun> run;
  std::unique_ptr<FakeGameplayHud> hud;
  GameplayMgr* mgr = nullptr;
  float floorY = 0.0f;
};

// The arena driven by injected touches on the scene's clock, with the drag joint in view.
class TouchArena : public ArenaFixture {
 public:
  using ArenaFixture::ArenaFixture;
  void SetUp() override {
    ArenaFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(mgr->mainCam && mgr->configJointObj);
    cap.clear();
  }

  float Now() { return run->scene().time().time(); }
  engine::RigidBody& JointBody() { return *Joint().gameObject().getComponent<engine::RigidBody>(); }

  // The arena point the loop makes of a screen point.
  engine::Vec3 ArenaPoint(engine::Vec2 screen) {
    const engine::Ray ray = mgr->mainCam->screenPointToRay(screen);
    engine::RaycastHit hit;
    EXPECT_TRUE(run->scene().system<engine::PhysicsWorld>()->raycast(ray.origin, ray.direction, &hit));
    return engine::Vec3(hit.point.x, hit.point.y, 0.0f);
  }
  // An open point of the arena, `i` steps along x, in the middle of the view where no HUD
  // button lies over the floor.
  engine::Vec3 Open(int i, float aboveFloor = 3.0f) const {
    return engine::Vec3(-6.0f + 1.5f * float(i), floorY + aboveFloor, 0.0f);
  }

  // Down, held so that the release comes `framesHeld` frames after the touch-down.
  void Tap(engine::Vec2 at, int framesHeld = 1) {
    Down(at);
    run->Frames(framesHeld - 1);
    Up(at);
  }

  // Drops `id` where nothing lies and lets it settle on the floor.
  engine::GameObject* Place(ObjectID id, const engine::Vec3& at, int settleFrames = 30) {
    engine::GameObject* obj = Drop(id, at);
    if (obj) run->Frames(settleFrames);
    return obj;
  }
  size_t Placed() const { return mgr->allObjects.size(); }

  int Lines(engine::log::Level level, const std::string& text) const {
    int n = 0;
    for (const auto& line : cap.lines()) n += line.level == level && line.text == text;
    return n;
  }
};

// The touch arena with the game's own TomatoMan in the item table.
class HumanArena : public TouchArena {
 public:
  static constexpr int kFramesPerSecond = 16;  // the fixture's frames are 1/16 s

  void SetUp() override {
    ASSERT_TRUE(UseGameTomatoMan(assets.root()));
    TouchArena::SetUp();
  }
  HumanController* DropHuman(const engine::Vec3& at) {
    engine::GameObject* o = Drop(ObjectID::TomatoMan, at);
    return o ? o->getComponent<HumanController>() : nullptr;
  }
  void Seconds(float s) { run->Frames(int(std::lround(s * kFramesPerSecond))); }
  static engine::GameObject* PartObject(HumanController* h, const char* name) {
    return h->gameObject().findChild(name);
  }
};

}  // namespace VelmoFramework::testing
