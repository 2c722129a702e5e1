// The jointed-body test bed: a 14-part body from a template stands by its head and foot
// forces, tears at a weakened joint, turns with its root, and runs deterministically.
#include <cstring>

#include "humanoid.hpp"

namespace engine::test {
namespace {

// Tests spawn bodies through the template, step a scene and read the parts back by name. The
// standing tests share one helper that varies body scale and time scale, while the tearing and
// turning tests change a joint or the root mid-run. The repeat-run test leaves the fixture's scene
// alone: it builds its own crowd twice and compares a hash of the final poses.
struct Humans : PhysicsFixture {
  static Vec3 pos(GameObject* h, const char* part) { return h->findChild(part)->transform().position(); }
};

// Slow motion as the game runs it: the time scale and the fixed step shrink together, so
// each real 0.02 s frame runs one shorter step.
void expectStands(Humans& f, float scale, float timeScale = 1.0f) {
  // At time scale 0.2 the step is 0.004 s, and a 0.02 s real frame also advances 0.004 s of game
  // time, so frames and steps stay one to one.
  const float dt = 0.02f * timeScale;
  f.scene.time().setTimeScale(timeScale);
  f.scene.time().setFixedDelta(dt);
  auto frame = [&] { f.scene.frame(0.02f); };
  f.ground();
  GameObject* h = spawnHuman(f.scene, Vec3(0.0f), testlayers::Body, scale);
  ASSERT_EQ(h->childCount(), 14u);
  // One frame runs before the start position and step count are read, so the first step counts
  // toward neither.
  frame();
  const Vec3 start = Humans::pos(h, "MiddleBody");
  const uint64_t firstStep = f.world->stepCount();
  // Rounding rather than truncating keeps float error from dropping a step: 10 / 0.02 gives 500
  // steps, 10 / 0.004 gives 2500.
  const int steps = static_cast<int>(std::lround(10.0f / dt));  // 10 s of game time
  float worstDrift = 0.0f;
  for (int i = 0; i < steps; ++i) {
    frame();
    Vec3 head = Humans::pos(h, "Head"), hips = Humans::pos(h, "LowerBody"), mid = Humans::pos(h, "MiddleBody");
    ASSERT_TRUE(finiteVec(head) && finiteVec(mid)) << "step " << i;
    // In the template the head sits 1.05 above the lower body, so half of that means the figure
    // has folded or toppled. Checking each step catches a fall it later recovers from.
    ASSERT_GT(head.y, hips.y + 0.5f * scale) << "step " << i;
    // Only x and z count, so settling in height is not drift.
    worstDrift = std::max(worstDrift, glm::length(Vec2(mid.x - start.x, mid.z - start.z)));
  }
  EXPECT_EQ(f.world->stepCount() - firstStep, static_cast<uint64_t>(steps));  // one step per frame
  EXPECT_LT(worstDrift, 0.5f);
  for (size_t i = 0; i < h->childCount(); ++i) {
    auto* j = h->child(i)->getComponent<ConfigurableJoint>();
    ASSERT_NE(j, nullptr) << h->child(i)->name();  // nothing tore
    // Full-size forces on a small body stretch the locked rows a little more.
    EXPECT_LT(glm::length(j->anchorWorld() - j->connectedAnchorWorld()), std::max(0.05f * scale, 0.03f))
        << h->child(i)->name();
  }
  // Feet down, head up: the body is upright.
  EXPECT_LT(Humans::pos(h, "FootLeft").y, 0.2f * scale);
  // The template puts the head centre at 1.455 + 0.75 = 2.205, which leaves about 0.3 for sagging
  // at full scale.
  EXPECT_GT(Humans::pos(h, "Head").y, 1.9f * scale);
}

TEST_F(Humans, StandsTenSecondsOnHeadAndFootForces) { expectStands(*this, 1.0f); }
TEST_F(Humans, StandsTenSecondsAtScaleOneFifth) { expectStands(*this, 0.2f); }
TEST_F(Humans, StandsTenSecondsAtTimeScaleOneFifth) { expectStands(*this, 1.0f, 0.2f); }

class BreakCounter : public Component, public JointBreakListener {
 public:
  int calls = 0;
  void onJointBreak(float, Joint*) override { ++calls; }
};

TEST_F(Humans, ALoweredBreakForceTearsUnderTheBodysOwnWeight) {
  ground();
  GameObject* h = spawnHuman(scene, Vec3(0.0f));
  step();
  GameObject* arm = h->findChild("ArmRight");
  // The counter sits on the arm because the joint that will break is a component of the arm.
  auto* counter = arm->addComponent<BreakCounter>();
  seconds(1.0f);
  EXPECT_EQ(counter->calls, 0);                                 // full strength holds
  // Arm and hand weigh (0.5 + 0.3) * 9.81, about 7.8 N, nearly four times the new limit.
  arm->getComponent<ConfigurableJoint>()->setBreakForce(2.0f);  // below the arm and hand's weight
  seconds(1.0f);
  EXPECT_EQ(counter->calls, 1);
  EXPECT_EQ(arm->getComponent<ConfigurableJoint>(), nullptr);
  // Joined, the two centres are about 0.31 apart, so 0.6 cannot be reached by swinging within the
  // joint.
  EXPECT_GT(glm::length(pos(h, "ArmRight") - pos(h, "UpperBody")), 0.6f);            // it fell away
  EXPECT_NE(h->findChild("HandRight")->getComponent<ConfigurableJoint>(), nullptr);  // the hand stays on
}

TEST_F(Humans, WritingTheRootYawTurnsTheWholeBodyAboutTheRoot) {
  world->setGravity(Vec3(0.0f));
  GameObject* h = spawnHuman(scene, Vec3(0, 5, 0));
  h->getComponent<Balancer>()->headTarget = 0.0f;
  h->getComponent<Balancer>()->footTarget = 0.0f;
  // The balancer already applied the full head force on creation, and a zero target alone would
  // fade it by only 20 % a step.
  h->findChild("Head")->getComponent<ConstantForce>()->setForce(Vec3(0.0f));
  step();
  // A moving head makes the later velocity check meaningful; at rest it would pass trivially.
  rb(h->findChild("Head"))->setVelocity(Vec3(0.3f, 0, 0));
  step();
  std::map<std::string, Vec3> local;
  for (size_t i = 0; i < h->childCount(); ++i) local[h->child(i)->name()] = h->child(i)->transform().localPosition();
  Vec3 headVel = rb(h->findChild("Head"))->velocity();
  Vec3 pivot = h->transform().position();
  // The balancer's own yaw must change too, or it would ease the root back toward -90 during the
  // steps below.
  h->getComponent<Balancer>()->yaw = 90.0f;
  h->transform().setLocalRotation(euler(0, 90, 0));  // -90 -> +90: a half turn
  // Copies the written transforms to the bodies without simulating, so the differences below come
  // from the turn alone.
  world->syncTransforms();
  for (size_t i = 0; i < h->childCount(); ++i) {
    GameObject* p = h->child(i);
    SCOPED_TRACE(p->name());
    EXPECT_NEAR(glm::length(p->transform().localPosition() - local[p->name()]), 0.0f, 1e-4f);
    // Mirrored about the pivot's vertical axis.
    Vec3 before = pivot + euler(0, -90, 0) * (local[p->name()]);
    // A half turn negates x and z about the pivot: an offset of (0.3, y, 0.1) becomes (-0.3, y,
    // -0.1).
    Vec3 after = p->transform().position();
    EXPECT_NEAR(after.x - pivot.x, -(before.x - pivot.x), 1e-3f);
    EXPECT_NEAR(after.z - pivot.z, -(before.z - pivot.z), 1e-3f);
    EXPECT_NEAR(glm::length(rb(p)->position() - after), 0.0f, 1e-4f);
  }
  EXPECT_NEAR(glm::length(rb(h->findChild("Head"))->velocity() - headVel), 0.0f, 1e-4f);  // velocity kept
  for (int i = 0; i < 100; ++i) {
    step();
    for (size_t k = 0; k < h->childCount(); ++k) {
      auto* j = h->child(k)->getComponent<ConfigurableJoint>();
      ASSERT_LT(glm::length(j->anchorWorld() - j->connectedAnchorWorld()), 0.05f) << h->child(k)->name();
    }
  }
}

TEST_F(Humans, AnUnjointedChildBodyDoesNotFollowItsParent) {
  world->setGravity(Vec3(0.0f));
  GameObject* parent = box("Parent", Vec3(0, 5, 0), Vec3(1.0f));
  GameObject* child = box("Child", Vec3(3, 0, 0), Vec3(0.5f), 1.0f, parent);
  step();
  Vec3 at = child->transform().position();
  rb(parent)->setVelocity(Vec3(0, 0, 4));
  seconds(1.0f);
  EXPECT_NEAR(parent->transform().position().z, 4.0f, 0.05f);
  EXPECT_NEAR(glm::length(child->transform().position() - at), 0.0f, 1e-4f);
  // The parent moves 4 m/s for 1 s while the child stays put, so the child's local z goes from 0
  // to -4.
  EXPECT_NEAR(child->transform().localPosition().z, -4.0f, 0.05f);  // its local pose follows its own world pose
}

uint64_t poseHash(Scene& scene) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    // Mixing raw bits in sequence makes the hash depend on order as well as value, and even 0 and
    // -0 differ.
    h = (h ^ bits) * 1099511628211ull;
  };
  for (RigidBody* b : scene.findAll<RigidBody>()) {
    Vec3 p = b->transform().position();
    Quat q = b->transform().rotation();
    for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(f);
  }
  return h;
}

uint64_t runCrowd() {
  testlayers::install();
  Scene scene;
  scene.addSystem<PhysicsWorld>(scene);
  GameObject* g = scene.createObject("Floor");
  g->transform().setPosition(Vec3(0, -0.5f, 0));
  g->addComponent<BoxCollider>()->setSize(Vec3(200, 1, 200));
  // Figures stand 2 apart from x = -10 to 8, each on its own layer.
  for (int i = 0; i < 10; ++i) spawnHuman(scene, Vec3(i * 2.0f - 10.0f, 0, 0), testlayers::Body + i);
  for (int i = 0; i < 50; ++i) {
    GameObject* b = scene.createObject("Item");
    // Five tiers of ten items fall between the figures; item 37 starts at x = 5, y = 6.6, z = 0.3.
    b->transform().setPosition(Vec3((i % 10) * 2.0f - 9.0f, 3.0f + (i / 10) * 1.2f, (i % 3) * 0.3f));
    b->addComponent<BoxCollider>()->setSize(Vec3(0.4f));
    b->addComponent<RigidBody>()->setMass(0.5f);
  }
  for (int i = 0; i < 1000; ++i) scene.frame(0.02f);  // 20 s
  return poseHash(scene);
}

TEST_F(Humans, TheSameRunGivesBitIdenticalPoses) {
  uint64_t a = runCrowd();
  uint64_t b = runCrowd();
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace engine::test
