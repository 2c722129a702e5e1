#pragma once
// Shared pieces of the render tests: a scene with the game's camera, throw-away asset
// folders, and counting helpers.
#include <unistd.h>

#include <atomic>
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

namespace engine::rtest {

class TempAssets {
 public:
  TempAssets() {
    static std::atomic<int> counter{0};
    root_ = std::filesystem::temp_directory_path() /
            ("tumble-render-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)) / "assets";
    std::filesystem::create_directories(root_);
    Resources::setRoot(root_);
    Resources::clearCaches();
  }
  ~TempAssets() {
    Resources::setRoot({});
    Resources::clearCaches();
    std::error_code ec;
    std::filesystem::remove_all(root_.parent_path(), ec);
  }
  TempAssets(const TempAssets&) = delete;
  TempAssets& operator=(const TempAssets&) = delete;
  void write(std::string_view name, std::string_view content) const {
    auto file = root_ / std::filesystem::path(name);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), std::streamsize(content.size()));
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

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
