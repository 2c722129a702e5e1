// Two headless runs with the same seed end bit-identical.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/core/random.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/tween.hpp"

using namespace engine;

namespace {

// Draws from rng() at start, for the tween and again on each turn, so the objects share one
// stream: if two runs started or resumed them in a different order, the draws would land on other
// objects and the final floats would differ.
struct Wanderer : Component {
  Vec3 velocity{0.0f};
  void onStart() override {
    velocity = rng().onUnitSphere() * rng().floatRange(0.5f, 2.0f);
    startRoutine(turn());
    scene().tweens().scale(transform(), rng().floatRange(0.5f, 2.0f), 1.3f).loops(-1, LoopType::Yoyo);
  }
  void onFixedUpdate() override { transform().translate(velocity * scene().time().delta(), Space::World); }
  Routine turn() {
    for (;;) {
      co_await wait::seconds(rng().floatRange(0.1, 0.7));
      transform().rotate(Vec3(0, 0, 1), rng().floatRange(-90.0f, 90.0f));
      // Turns the velocity by the whole rotation so far, not by the last turn alone: after turns
      // of 30 and then 20 degrees, the second pass turns it by 50.
      velocity = transform().rotation() * velocity;
    }
  }
};

std::vector<float> run(uint64_t seed) {
  AppConfig c;
  c.headless = true;
  c.frames = 600;
  c.seed = seed;
  App app(c);
  std::vector<GameObject*> objs;
  for (int i = 0; i < 40; ++i) {
    GameObject* o = app.scene().createObject("w" + std::to_string(i));
    o->transform().setPosition(rng().insideUnitSphere() * 10.0f);
    o->addComponent<Wanderer>();
    objs.push_back(o);
  }
  app.run();
  // The objects are read while app is still alive, ten floats each, so 40 objects give 400 values
  // in creation order.
  std::vector<float> out;
  for (GameObject* o : objs) {
    Vec3 p = o->transform().position();
    Quat q = o->transform().rotation();
    Vec3 s = o->transform().lossyScale();
    out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z});
  }
  return out;
}

}  // namespace

TEST(Determinism, SameSeedSameBits) {
  auto a = run(1234);
  auto b = run(1234);
  auto c = run(99);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
  EXPECT_NE(std::memcmp(a.data(), c.data(), a.size() * sizeof(float)), 0) << "the seed matters";
}
