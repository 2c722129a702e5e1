#pragma once
// A headless scene with input and UI systems on a 1080 x 608 screen, and builders for the
// small widget trees the tests need.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/layout.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/widgets.hpp"

namespace engine::test {

struct UiFixture : ::testing::Test {
  Scene scene;
  InputSystem* in = nullptr;
  UiSystem* ui = nullptr;

  void SetUp() override {
    in = scene.addSystem<InputSystem>();
    ui = scene.addSystem<UiSystem>(scene);
    ui->setScreenSize(Vec2(1080, 608));
    in->setScreenMapping({1080, 608}, {1080, 608});
  }

  void frame(int n = 1) {
    for (int i = 0; i < n; ++i) scene.frame(1.0f / 90.0f);
  }

  GameObject* canvas(const std::string& name, int order = 0) {
    GameObject* o = scene.createObject(name);
    o->addComponent<RectTransform>();
    o->addComponent<Canvas>()->setSortOrder(order);
    return o;
  }

  // A rectangle anchored at the parent's bottom-left corner, pivot at its own bottom-left,
  // so `at` and `size` are plain canvas units.
  GameObject* box(const std::string& name, GameObject* parent, Vec2 at, Vec2 size) {
    GameObject* o = scene.createObject(name, parent);
    auto* r = o->addComponent<RectTransform>();
    r->setAnchors(Vec2(0.0f), Vec2(0.0f));
    r->setPivot(Vec2(0.0f));
    r->setSizeDelta(size);
    r->setAnchoredPosition(at);
    return o;
  }

  GameObject* image(const std::string& name, GameObject* parent, Vec2 at, Vec2 size) {
    GameObject* o = box(name, parent, at, size);
    o->addComponent<UiImage>();
    return o;
  }

  Button* button(const std::string& name, GameObject* parent, Vec2 at, Vec2 size, std::vector<std::string>* log) {
    GameObject* o = image(name, parent, at, size);
    auto* b = o->addComponent<Button>();
    if (log) b->addListener([log, name] { log->push_back(name); });
    return b;
  }

  // Screen pixel of a canvas-unit point on a canvas that fills the screen.
  Vec2 px(Vec2 units) const { return units * (1080.0f / 1100.0f); }

  void tap(int finger, Vec2 at) {
    in->injectTouchDown(finger, at);
    frame();
    in->injectTouchUp(finger, at);
    frame();
  }
};

// Records the pointer events an object receives.
struct Probe : Component, PointerHandler {
  std::vector<PointerKind> kinds;
  std::vector<PointerEvent> events;
  std::vector<PointerKind> handled{PointerKind::Down, PointerKind::Up, PointerKind::Click, PointerKind::Enter,
                                   PointerKind::Exit};
  bool handlesPointer(PointerKind k) const override {
    for (auto h : handled)
      if (h == k) return true;
    return false;
  }
  void onPointer(PointerKind k, const PointerEvent& e) override {
    kinds.push_back(k);
    events.push_back(e);
  }
  int count(PointerKind k) const {
    int n = 0;
    for (auto x : kinds) n += x == k;
    return n;
  }
};

}  // namespace engine::test
