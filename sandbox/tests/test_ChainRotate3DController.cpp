// A chain of links running round its loop: the fixture chain (12 links on an oval) stepped
// headless, frame by frame, with its link tweens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/assets/resources.hpp"
#include "engine/assets/templates.hpp"
#include "engine/core/path.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/tween.hpp"
#include "sandbox/ChainRotate3DController.hpp"
#include "sandbox/tests/SandboxFixtures.hpp"

using namespace VelmoFramework;
using engine::Vec3;

namespace {

constexpr const char* kChainLoop = "Tests/ChainLoop";
constexpr float kDt = 1.0f / 90.0f;

class ChainTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { VelmoFramework::testing::RegisterSandboxTypesOnce(); }
  ChainTest() {
    engine::Resources::setRoot(TUMBLE_ASSETS_DIR);
    engine::GameObject* root = engine::TemplateLibrary::of(scene).instantiate(kChainLoop);
    chain = root ? root->getComponent<ChainRotate3DController>() : nullptr;
  }

  void SetUp() override {
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(chain->trChains.size(), 12u);
  }

  engine::Transform& Link(size_t i) { return chain->trChains[i].get()->transform(); }
  Vec3 At(size_t i) { return Link(i).localPosition(); }
  std::vector<Vec3> Positions() {
    std::vector<Vec3> out;
    for (size_t i = 0; i < chain->trChains.size(); ++i) out.push_back(At(i));
    return out;
  }
  size_t LinkTweens() {
    size_t n = 0;
    for (size_t i = 0; i < chain->trChains.size(); ++i) n += scene.tweens().countOf(Link(i));
    return n;
  }
  // The loop through the links' current places, as the tweens build it.
  float LoopLength() { return engine::CatmullRomPath(chain->GetWayPoints(0), true, 10).length(); }
  // Largest distance any link moves in one frame over `frames` frames.
  float LargestStep(int frames) {
    float largest = 0.0f;
    for (int f = 0; f < frames; ++f) {
      const std::vector<Vec3> before = Positions();
      scene.frame(kDt);
      for (size_t i = 0; i < before.size(); ++i) largest = std::max(largest, glm::length(At(i) - before[i]));
    }
    return largest;
  }

  engine::Scene scene;
  ChainRotate3DController* chain = nullptr;
};

TEST_F(ChainTest, WayPointsStartAtTheLinkAndWrapToTheOneBefore) {
  const std::vector<Vec3> rest = Positions();
  for (int k : {0, 5, 11}) {
    const std::vector<Vec3> points = chain->GetWayPoints(k);
    ASSERT_EQ(points.size(), rest.size()) << k;
    for (size_t j = 0; j < points.size(); ++j) EXPECT_EQ(points[j], rest[(k + j) % rest.size()]) << k << " " << j;
  }
}

TEST_F(ChainTest, AutoStartStartsOnTheFirstFrame) {
  EXPECT_FALSE(chain->isRotating);
  EXPECT_EQ(LinkTweens(), 0u);
  scene.frame(kDt);
  EXPECT_TRUE(chain->isRotating);
  EXPECT_EQ(LinkTweens(), 12u);
}

TEST_F(ChainTest, WithoutAutoStartItWaits) {
  chain->autoStart = false;
  const std::vector<Vec3> rest = Positions();
  for (int f = 0; f < 30; ++f) scene.frame(kDt);
  EXPECT_FALSE(chain->isRotating);
  EXPECT_EQ(LinkTweens(), 0u);
  EXPECT_EQ(Positions(), rest);
}

// Distance along the path per second, measured from the links' own frame-to-frame moves,
// and the x axis of every link (the follower's axis for forward (0, 0, 1) in the top-down
// mode) along its motion.
TEST_F(ChainTest, LinksRunAtSpeedFacingAlongThePath) {
  chain->SetSpeedRotate(2.0f);
  scene.frame(kDt);
  scene.frame(kDt);  // the tweens have begun
  std::vector<float> travelled(12, 0.0f);
  float worstFacing = 1.0f;
  const int frames = 180;
  for (int f = 0; f < frames; ++f) {
    const std::vector<Vec3> before = Positions();
    scene.frame(kDt);
    for (size_t i = 0; i < before.size(); ++i) {
      const Vec3 step = At(i) - before[i];
      travelled[i] += glm::length(step);
      const Vec3 facing = Link(i).localRotation() * Vec3(1.0f, 0.0f, 0.0f);
      worstFacing = std::min(worstFacing, glm::dot(glm::normalize(step), facing));
    }
  }
  const float expected = 2.0f * kDt * frames;
  for (size_t i = 0; i < travelled.size(); ++i) EXPECT_NEAR(travelled[i], expected, 0.02f * expected) << i;
  EXPECT_GT(worstFacing, 0.99f);
  for (size_t i = 0; i < 12; ++i) EXPECT_NEAR(At(i).z, 0.0f, 1e-5f) << i;
}

// The loop is closed: a turn takes its length over the speed and ends where it began, and no
// frame across the wrap moves a link further than the speed allows.
TEST_F(ChainTest, ATurnEndsWhereItBeganWithoutAJump) {
  const std::vector<Vec3> rest = Positions();
  const float period = LoopLength() / chain->speedRotate;
  scene.frame(kDt);  // starts the tweens, which begin on the next frame
  const int turn = static_cast<int>(std::lround(period / kDt));
  const float largest = LargestStep(turn);
  for (size_t i = 0; i < rest.size(); ++i)
    EXPECT_LT(glm::length(At(i) - rest[i]), 1.5f * chain->speedRotate * kDt) << i;
  EXPECT_LT(std::max(largest, LargestStep(turn / 2)), 1.2f * chain->speedRotate * kDt);
}

TEST_F(ChainTest, ASecondStartChangesNothing) {
  scene.frame(kDt);
  for (int f = 0; f < 40; ++f) scene.frame(kDt);
  chain->StartRotate();
  EXPECT_EQ(LinkTweens(), 12u);
  EXPECT_LT(LargestStep(20), 1.2f * chain->speedRotate * kDt);
}

// Stopping leaves the links where they are; starting again runs them round a loop through
// those places, from there on.
TEST_F(ChainTest, StopThenStartContinuesFromTheStoppedPlaces) {
  scene.frame(kDt);
  for (int f = 0; f < 50; ++f) scene.frame(kDt);
  chain->StopRotate();
  EXPECT_FALSE(chain->isRotating);
  EXPECT_EQ(LinkTweens(), 0u);
  const std::vector<Vec3> stopped = Positions();
  for (int f = 0; f < 20; ++f) scene.frame(kDt);
  EXPECT_EQ(Positions(), stopped);

  chain->StartRotate();
  EXPECT_TRUE(chain->isRotating);
  EXPECT_EQ(chain->GetWayPoints(0), stopped);
  EXPECT_LT(LargestStep(30), 1.2f * chain->speedRotate * kDt);
  EXPECT_GT(glm::length(At(0) - stopped[0]), 0.5f * 30 * chain->speedRotate * kDt);
}

TEST_F(ChainTest, SettingsApplyAtTheNextStart) {
  scene.frame(kDt);
  const float templateSpeed = chain->speedRotate;
  chain->SetSpeedRotate(3.0f);
  chain->SetForwardDirection(Vec3(0.0f, 1.0f, 0.0f));
  chain->SetUp(Vec3(0.0f, 0.0f, 1.0f));
  scene.frame(kDt);
  EXPECT_LT(LargestStep(10), 1.2f * templateSpeed * kDt);
  chain->StopRotate();
  chain->StartRotate();
  scene.frame(kDt);
  EXPECT_GT(LargestStep(10), 2.5f * kDt);
  // Forward +y now points along the motion.
  const Vec3 before = At(0);
  scene.frame(kDt);
  EXPECT_GT(glm::dot(glm::normalize(At(0) - before), Link(0).localRotation() * Vec3(0.0f, 1.0f, 0.0f)), 0.99f);
}

TEST_F(ChainTest, DestroyingTheComponentKillsEveryLinkTween) {
  scene.frame(kDt);
  for (int f = 0; f < 10; ++f) scene.frame(kDt);
  ASSERT_EQ(LinkTweens(), 12u);
  std::vector<engine::Transform*> links;
  for (size_t i = 0; i < 12; ++i) links.push_back(&Link(i));
  scene.destroy(chain);
  scene.frame(kDt);
  for (engine::Transform* t : links) EXPECT_EQ(scene.tweens().countOf(*t), 0u) << t->gameObject().name();
}

TEST_F(ChainTest, ClearChildParentHangsEveryLinkOnTheController) {
  chain->ClearChildParent();
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(Link(i).parent(), &chain->transform()) << i;
}

}  // namespace
