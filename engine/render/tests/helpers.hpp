#pragma once
// Shared pieces of the render tests: a scene with the game's camera, throw-away asset
// folders (testing::TempAssetRoot), and counting helpers.
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/assets/resources.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/screen.hpp"
#include "engine/render/sorting.hpp"
#include "testing/temp_folder.hpp"

namespace engine::rtest {

// A scene with the game's view: camera at z = -30 looking along +z, field of view 25, on
// the headless 1080 x 608 screen.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::reset();
    SortingLayers::reset();
    GameObject* o = scene.createObject("Main Camera", Vec3(0, 0, -30), identityQuat());
    o->setTag("MainCamera");
    camera = o->addComponent<Camera>();
    camera->fieldOfView = 25.0f;
  }
  void TearDown() override { Screen::reset(); }
  Scene scene;
  Camera* camera = nullptr;
};

inline size_t countContaining(const log::Capture& cap, std::string_view text) {
  size_t n = 0;
  for (auto& t : cap.texts()) n += t.find(text) != std::string::npos;
  return n;
}

}  // namespace engine::rtest
