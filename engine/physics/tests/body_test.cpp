// Rigid bodies: stepping, mass and inertia, forces in every mode, explosion, drag, the
// angular cap, freeze flags, sleeping and bad input.
#include <random>

#include "physics_test_util.hpp"

namespace engine::test {
namespace {

using Body = PhysicsFixture;

// Stepping 25 times by 0.02 s does not land exactly on the closed form. Adding up velocity first
// gives a drop of 9.81 * 0.0004 * 325 = 1.275 m against 1.226 m, so the height check allows 0.1.
TEST_F(Body, FallsUnderGravityAndStopsOnGround) {
  ground();
  GameObject* b = box("Box", Vec3(0, 3, 0), Vec3(1.0f));
  step(25);  // 0.5 s of free fall
  EXPECT_NEAR(rb(b)->velocity().y, -9.81f * 0.5f, 0.05f);
  EXPECT_NEAR(b->transform().position().y, 3.0f - 0.5f * 9.81f * 0.25f, 0.1f);
  seconds(3.0f);
  // Rest height is half the unit box above the ground's top at y = 0. The tolerance leaves room
  // for a little contact penetration.
  EXPECT_NEAR(b->transform().position().y, 0.5f, 0.03f);
  EXPECT_LT(glm::length(rb(b)->velocity()), 0.05f);
}

TEST_F(Body, NothingStepsAtTimeScaleZeroAndPosesSetMeanwhileApplyNext) {
  GameObject* b = box("Box", Vec3(0, 10, 0), Vec3(1.0f));
  // Without gravity the single step at the end cannot move the box, so any offset from (3, 4, 5)
  // would come from the pose write itself.
  b->getComponent<RigidBody>()->setUseGravity(false);
  scene.time().setTimeScale(0.0f);
  step(10);
  EXPECT_EQ(world->stepCount(), 0u);
  b->transform().setPosition(Vec3(3, 4, 5));
  EXPECT_EQ(rb(b)->position(), Vec3(3, 4, 5));  // queries see it at once
  scene.time().setTimeScale(1.0f);
  step(1);
  EXPECT_EQ(world->stepCount(), 1u);
  EXPECT_NEAR(glm::length(b->transform().position() - Vec3(3, 4, 5)), 0.0f, 1e-4f);
}

TEST_F(Body, GravityReadWriteAndPerBodySwitch) {
  EXPECT_EQ(world->gravity(), Vec3(0, -9.81f, 0));
  GameObject* a = box("A", Vec3(0, 0, 0), Vec3(1.0f));
  GameObject* b = box("B", Vec3(5, 0, 0), Vec3(1.0f));
  rb(b)->setUseGravity(false);
  // Set after both bodies exist, so A must follow the world's value at step time. Over 50 steps of
  // 0.02 s, one second, its speed equals the gravity value.
  world->setGravity(Vec3(0, -2, 0));
  step(50);
  EXPECT_NEAR(rb(a)->velocity().y, -2.0f, 1e-3f);
  EXPECT_NEAR(rb(b)->velocity().y, 0.0f, 1e-6f);
  // B is still at rest here, so one more second must bring it to -2. A gravity value remembered
  // from before the change would give -9.81 instead.
  rb(b)->setUseGravity(true);  // picks up the current world gravity
  step(50);
  EXPECT_NEAR(rb(b)->velocity().y, -2.0f, 1e-3f);
}

TEST_F(Body, InertiaFromCollidersKeepsTheMassThatWasSet) {
  GameObject* o = box("Box", Vec3(0.0f), Vec3(2.0f, 1.0f, 0.5f));
  RigidBody* r = rb(o);
  r->setMass(3.0f);
  // Solid box: each moment is m/12 times the sum of the squares of the other two sides. With 3 kg
  // and sides 2, 1, 0.5 that is (1.25, 4.25, 5) * 0.25 = (0.3125, 1.0625, 1.25).
  Vec3 expect = Vec3(1.0f + 0.25f, 4.0f + 0.25f, 4.0f + 1.0f) * (3.0f / 12.0f);
  Vec3 got = r->inertiaTensor();
  // Principal axes may come in any order.
  std::vector<float> e{expect.x, expect.y, expect.z}, g{got.x, got.y, got.z};
  std::sort(e.begin(), e.end());
  std::sort(g.begin(), g.end());
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(g[i], e[i], 1e-3f);
  // Scale doubles the size: inertia x4, mass unchanged.
  o->transform().setLocalScale(Vec3(2.0f));
  // Carries the new scale into the simulated shapes without a step, so the inertia read below
  // belongs to the doubled box.
  world->syncTransforms();
  EXPECT_FLOAT_EQ(r->mass(), 3.0f);
  Vec3 scaled = r->inertiaTensor();
  // The sum of the moments does not depend on axis order, so no sorting is needed: 2.625 becomes
  // 10.5.
  EXPECT_NEAR(scaled.x + scaled.y + scaled.z, 4.0f * (got.x + got.y + got.z), 1e-2f);
}

TEST_F(Body, CentreOfMassIsVolumeWeightedAndCanBeSetInUnscaledUnits) {
  GameObject* o = object("Compound", Vec3(0.0f));
  auto* r = o->addComponent<RigidBody>();
  GameObject* big = object("Big", Vec3(1, 0, 0), identityQuat(), o);
  big->addComponent<BoxCollider>()->setSize(Vec3(2.0f));  // volume 8
  GameObject* small = object("Small", Vec3(-2, 0, 0), identityQuat(), o);
  small->addComponent<BoxCollider>()->setSize(Vec3(1.0f));  // volume 1
  world->syncTransforms();
  // Colliders on child objects count toward the parent's body, weighted by volume: (8 - 2) / 9 =
  // 0.667. An unweighted mean of the two centres would be -0.5.
  EXPECT_NEAR(r->centerOfMass().x, (8.0f * 1.0f + 1.0f * -2.0f) / 9.0f, 1e-4f);
  o->transform().setLocalScale(Vec3(3.0f));
  // Given in world units along the object's axes, so the scale of 3 must not stretch it to 1.5.
  r->setCenterOfMass(Vec3(0.5f, 0, 0));
  world->syncTransforms();
  EXPECT_NEAR(glm::length(r->worldCenterOfMass() - Vec3(0.5f, 0, 0)), 0.0f, 1e-4f);
  r->resetCenterOfMass();
  EXPECT_TRUE(r->automaticCenterOfMass());
  // The automatic centre does follow the scale, since the children's offsets and sizes grow with
  // it: 3 * 6 / 9 = 2.
  EXPECT_NEAR(r->centerOfMass().x, 3.0f * (8.0f - 2.0f) / 9.0f, 1e-3f);
}

// The two expectations tell the modes apart: Force and Acceleration wait for the step, while
// Impulse and VelocityChange show in the velocity at once.
struct ModeCase {
  const char* name;
  ForceMode mode;
  bool angular;
  float expectAfterStep;  // velocity component after one step (mass 2)
  float expectAtOnce;     // read back before the step
};

TEST_F(Body, ForceModesTable) {
  const ModeCase cases[] = {
      {"Force", ForceMode::Force, false, 10.0f * 0.02f / 2.0f, 0.0f},
      {"Acceleration", ForceMode::Acceleration, false, 10.0f * 0.02f, 0.0f},
      {"Impulse", ForceMode::Impulse, false, 10.0f / 2.0f, 10.0f / 2.0f},
      {"VelocityChange", ForceMode::VelocityChange, false, 10.0f, 10.0f},
      {"AngularAcceleration", ForceMode::Acceleration, true, 10.0f * 0.02f, 0.0f},
      {"AngularVelocityChange", ForceMode::VelocityChange, true, 10.0f, 10.0f},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* o = sphere(c.name, Vec3(0, 50, 0), 0.5f);
    RigidBody* r = rb(o);
    // A mass other than 1 separates the modes that divide by it: after one step Force gives 0.1
    // but Acceleration 0.2, and Impulse gives 5 but VelocityChange 10.
    r->setMass(2.0f);
    r->setUseGravity(false);
    // The default angular drag of 0.05 would take 10 * 0.05 * 0.02 = 0.01 rad/s off in one step,
    // ten times the tolerance below.
    r->setAngularDrag(0.0f);
    if (c.angular) {
      r->addTorque(Vec3(0, 0, 10), c.mode);
    } else {
      r->addForce(Vec3(10, 0, 0), c.mode);
    }
    float now = c.angular ? r->angularVelocity().z : r->velocity().x;
    EXPECT_NEAR(now, c.expectAtOnce, 1e-4f);
    step();
    float after = c.angular ? r->angularVelocity().z : r->velocity().x;
    EXPECT_NEAR(after, c.expectAfterStep, 1e-3f);
    // Every case uses the same spot, so the old sphere has to be gone before the next one is
    // placed there.
    scene.destroy(o);
    step();
  }
}

TEST_F(Body, ForcesCalledEveryFrameAddUpIntoTheNextStep) {
  GameObject* o = sphere("S", Vec3(0, 50, 0), 0.5f);
  RigidBody* r = rb(o);
  r->setUseGravity(false);
  for (int i = 0; i < 3; ++i) r->addForce(Vec3(0, 5, 0));
  step();
  // Three pushes of 5 N on 1 kg give 15 * 0.02 = 0.3 m/s. If the sum survived the step, the second
  // reading would be 0.6.
  EXPECT_NEAR(r->velocity().y, 15.0f * 0.02f, 1e-4f);
  step();  // cleared after the step
  EXPECT_NEAR(r->velocity().y, 15.0f * 0.02f, 1e-4f);
}

TEST_F(Body, ForceAtPositionAddsTorqueAboutTheCentreOfMass) {
  GameObject* o = sphere("S", Vec3(0, 50, 0), 0.5f);
  RigidBody* r = rb(o);
  r->setUseGravity(false);
  // The point lies 0.5 m outside the sphere's surface; the lever arm is still the full 1 m from
  // the centre of mass.
  r->addForceAtPosition(Vec3(0, 0, 1), Vec3(1, 50, 0), ForceMode::Impulse);
  EXPECT_NEAR(r->velocity().z, 1.0f, 1e-5f);
  // (p - c) x F = (1,0,0) x (0,0,1) = (0,-1,0); I = 0.4 m r^2 = 0.1
  EXPECT_NEAR(r->angularVelocity().y, -10.0f, 1e-3f);
}

struct ExplosionCase {
  const char* name;
  float distance;  // centre to the body's surface
  float radius;
  float up;
  float expectSpeed;     // impulse 100 on 1 kg
  float maxAngleFromUp;  // < 0: not checked
};

TEST_F(Body, ExplosionTable) {
  const ExplosionCase cases[] = {
      {"half way", 5.0f, 10.0f, 0.0f, 50.0f, -1.0f},
      {"outside", 11.0f, 10.0f, 0.0f, 0.0f, -1.0f},
      {"no fall-off", 30.0f, 0.0f, 0.0f, 100.0f, -1.0f},
      {"huge upward modifier", 5.0f, 10.0f, 1500.0f, 50.0f, 1.0f},
  };
  for (const ExplosionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A unit sphere whose surface is `distance` from the centre along +x.
    GameObject* o = sphere(c.name, Vec3(c.distance + 0.5f, 20, 0), 0.5f);
    RigidBody* r = rb(o);
    r->setUseGravity(false);
    // Strength falls off linearly with the distance to the surface: 5 of 10 leaves half, 50 m/s on
    // 1 kg. Measured to the sphere's centre, 5.5 of 10 would leave only 45.
    r->addExplosionForce(100.0f, Vec3(0, 20, 0), c.radius, c.up, ForceMode::Impulse);
    Vec3 v = r->velocity();
    EXPECT_NEAR(glm::length(v), c.expectSpeed, 1e-3f);
    if (c.maxAngleFromUp >= 0.0f) {
      // The upward modifier turns the push almost straight up but leaves its strength alone: the
      // speed is the same 50 as in the first case.
      EXPECT_LT(engine::angleDeg(v, Vec3(0, 1, 0)), c.maxAngleFromUp);
    }
    scene.destroy(o);
    step();
  }
  // A body centred on the blast goes straight up at full strength.
  GameObject* o = sphere("centred", Vec3(0, 20, 0), 0.5f);
  // There is no direction from the blast to the body here, so up is the fallback. Gravity is still
  // on, but the velocity is read before any step.
  rb(o)->addExplosionForce(100.0f, Vec3(0, 20, 0), 10.0f, 0.0f, ForceMode::Impulse);
  EXPECT_NEAR(glm::length(rb(o)->velocity() - Vec3(0, 100, 0)), 0.0f, 1e-3f);
}

TEST_F(Body, DragDecaysVelocityPerStepAndAngularSpeedIsCapped) {
  GameObject* o = sphere("S", Vec3(0, 50, 0), 0.5f);
  RigidBody* r = rb(o);
  r->setUseGravity(false);
  r->setDrag(2.0f);
  r->setAngularDrag(1.0f);
  r->setVelocity(Vec3(10, 0, 0));
  r->setAngularVelocity(Vec3(0, 0, 10));
  for (int i = 1; i <= 10; ++i) {
    step();
    // A factor of 0.96 per step: 10, 9.6, 9.216 and so on, 6.648 after ten. Continuous decay, 10 *
    // exp(-0.4) = 6.703, would miss the tolerance.
    EXPECT_NEAR(r->velocity().x, 10.0f * std::pow(1.0f - 2.0f * 0.02f, float(i)), 1e-3f);
    EXPECT_NEAR(r->angularVelocity().z, 10.0f * std::pow(1.0f - 1.0f * 0.02f, float(i)), 1e-3f);
  }
  r->setAngularVelocity(Vec3(0, 10000, 0));
  // The default cap of 50 rad/s already applies in the setter, before a step runs.
  EXPECT_NEAR(glm::length(r->angularVelocity()), 50.0f, 1e-3f);
  r->addTorque(Vec3(0, 0, 1e6f), ForceMode::Impulse);
  step();
  EXPECT_LE(glm::length(r->angularVelocity()), 50.0f + 1e-3f);
}

TEST_F(Body, FreezeFlags88HoldThroughRandomPushes) {
  ground();
  GameObject* o = box("B", Vec3(0, 2, 0), Vec3(1.0f, 2.0f, 0.5f));
  RigidBody* r = rb(o);
  r->setConstraints(88);
  // 88 = 8 + 16 + 64, which leaves free movement along x and y and turning about y.
  EXPECT_EQ(r->constraints(), freeze::PositionZ | freeze::RotationX | freeze::RotationZ);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-20.0f, 20.0f);
  for (int i = 0; i < 250; ++i) {
    // The offset reaches 20 * 0.02 = 0.4 m per axis, so the pushes also try to turn the body about
    // the frozen axes.
    r->addForceAtPosition(Vec3(u(rng), u(rng), u(rng)),
                          o->transform().position() + Vec3(u(rng), u(rng), u(rng)) * 0.02f, ForceMode::Impulse);
    step();
    ASSERT_NEAR(o->transform().position().z, 0.0f, 1e-4f);
    Vec3 up = o->transform().rotation() * Vec3(0, 1, 0);
    ASSERT_NEAR(up.y, 1.0f, 1e-4f);  // no tilt: only yaw is free
  }
  // Clearing lets it tip and drift; restoring holds again from there.
  r->setConstraints(0);
  // Pushing along z one metre above the centre drives both a frozen movement and a frozen
  // rotation, now released.
  r->addForceAtPosition(Vec3(0, 0, 30), o->transform().position() + Vec3(0, 1, 0), ForceMode::Impulse);
  step(10);
  EXPECT_GT(std::fabs(o->transform().position().z), 0.01f);
  r->setConstraints(88);
  // The freeze holds the body where it is when the flags are set; it does not pull it back to z =
  // 0.
  float z = o->transform().position().z;
  step(50);
  EXPECT_NEAR(o->transform().position().z, z, 1e-4f);
}

TEST_F(Body, ConstantForceKeepsItsBodyAwake) {
  ground();
  GameObject* o = box("B", Vec3(0, 0.5f, 0), Vec3(1.0f));
  auto* cf = o->addComponent<ConstantForce>();
  // Pressing down on a resting box causes no motion, so staying awake can only come from the
  // force. The second box, without one, shows that the scene otherwise lets bodies sleep.
  cf->setForce(Vec3(0, -1, 0));
  GameObject* other = box("Other", Vec3(3, 0.5f, 0), Vec3(1.0f));
  seconds(4.0f);
  EXPECT_FALSE(rb(o)->isSleeping());
  EXPECT_TRUE(rb(other)->isSleeping());
  cf->setForce(Vec3(0.0f));
  seconds(3.0f);
  EXPECT_TRUE(rb(o)->isSleeping());
}

// Each world keeps its own sleep time, whichever was built last.
TEST(BodySleepTime, TwoWorldsSideBySideKeepTheirOwn) {
  registerPhysicsTypes();
  log::setConsoleLevel(log::Level::Error);
  // One scene with its own world, holding a box that already rests on the floor, so its sleep
  // timer can start almost immediately. sleptAt keeps the first time the body was seen asleep; -1
  // means not yet.
  struct Side {
    Scene scene;
    RigidBody* body = nullptr;
    float sleptAt = -1.0f;
    explicit Side(float sleepTime) {
      PhysicsSettings s;
      s.sleepTime = sleepTime;
      scene.addSystem<PhysicsWorld>(scene, s);
      GameObject* g = scene.createObject("Floor");
      g->transform().setPosition(Vec3(0, -0.5f, 0));
      g->addComponent<BoxCollider>()->setSize(Vec3(20, 1, 20));
      GameObject* b = scene.createObject("Resting");
      b->transform().setPosition(Vec3(0, 0.5f, 0));
      b->addComponent<BoxCollider>();
      body = b->addComponent<RigidBody>();
    }
  };
  Side shortSleep(1.0f);
  Side longSleep(10.0f);
  const float dt = shortSleep.scene.time().fixedDelta();
  for (int i = 1; i <= static_cast<int>(12.0f / dt); ++i) {
    // Both worlds are alive and step in turn. A sleep time shared between them would make both
    // boxes fall asleep at about the same moment.
    for (Side* s : {&shortSleep, &longSleep}) {
      s->scene.frame(dt);
      if (s->sleptAt < 0.0f && s->body->isSleeping()) s->sleptAt = static_cast<float>(i) * dt;
    }
  }
  EXPECT_GT(shortSleep.sleptAt, 0.9f);
  EXPECT_LT(shortSleep.sleptAt, 1.5f);
  EXPECT_GT(longSleep.sleptAt, 9.9f);
  EXPECT_LT(longSleep.sleptAt, 10.5f);
}

// One write on a parent teleports every body under it; each wakes what rests on it, and a
// body touching none of them sleeps on.
TEST_F(Body, AParentsMoveWakesWhatRestsOnEveryBodyUnderIt) {
  ground();
  GameObject* rig = object("Rig");
  std::vector<GameObject*> riders;
  for (int i = 0; i < 3; ++i) {
    // Platform tops are at y = 1, so a 0.5 m rider centred at 1.25 just rests on its own platform,
    // and the 3 m spacing keeps the pairs apart.
    box("Platform" + std::to_string(i), Vec3(3.0f * float(i), 0.5f, 0.0f), Vec3(1.0f), 1.0f, rig);
    riders.push_back(box("Rider" + std::to_string(i), Vec3(3.0f * float(i), 1.25f, 0.0f), Vec3(0.5f)));
  }
  GameObject* apart = box("Apart", Vec3(20.0f, 0.25f, 0.0f), Vec3(0.5f));
  seconds(4.0f);
  for (GameObject* r : riders) ASSERT_TRUE(rb(r)->isSleeping());
  ASSERT_TRUE(rb(apart)->isSleeping());
  // Only 1 mm, so the riders keep their support: they must wake because the platforms were
  // teleported, not because they start to fall.
  rig->transform().setPosition(Vec3(0.0f, 0.0f, 0.001f));
  step(1);
  for (GameObject* r : riders) EXPECT_FALSE(rb(r)->isSleeping()) << r->name();
  EXPECT_TRUE(rb(apart)->isSleeping());
}

TEST_F(Body, RemovingTheSupportUnderASleepingStackMakesItFall) {
  GameObject* support = box("Support", Vec3(0, 0.5f, 0), Vec3(2.0f, 1.0f, 2.0f), 0.0f);
  // The low ground leaves the stack 6 m of room, so nothing lands during the half second of
  // falling.
  ground(-5.0f);
  std::vector<GameObject*> stack;
  for (int i = 0; i < 3; ++i) stack.push_back(box("S" + std::to_string(i), Vec3(0, 1.5f + i, 0), Vec3(1.0f)));
  seconds(4.0f);
  std::vector<float> rest;
  for (GameObject* s : stack) {
    ASSERT_TRUE(rb(s)->isSleeping());
    rest.push_back(s->transform().position().y);
  }
  scene.destroy(support);
  seconds(0.5f);  // free fall drops 1.2
  for (size_t i = 0; i < stack.size(); ++i) {
    EXPECT_FALSE(rb(stack[i])->isSleeping());
    EXPECT_GT(rest[i] - stack[i]->transform().position().y, 1.0f);
  }
}

TEST_F(Body, NonFiniteInputIsRefusedWithOneWarning) {
  GameObject* o = sphere("S", Vec3(0, 5, 0), 0.5f);
  RigidBody* r = rb(o);
  log::Capture cap;
  r->addForce(Vec3(NAN, 0, 0));
  r->setVelocity(Vec3(INFINITY, 0, 0));
  // Three bad calls through three different setters, with NaN and infinity, must share a single
  // warning for the body.
  r->addTorque(Vec3(0, NAN, 0), ForceMode::Impulse);
  step(5);
  EXPECT_TRUE(finiteVec(r->velocity()));
  EXPECT_TRUE(finiteVec(r->angularVelocity()));
  EXPECT_TRUE(finiteVec(o->transform().position()));
  int warnings = 0;
  for (auto& l : cap.lines()) warnings += l.level == log::Level::Warn;
  EXPECT_EQ(warnings, 1);
}

TEST_F(Body, KinematicBodyFollowsItsObjectAndPushes) {
  ground();
  GameObject* pusher = box("Pusher", Vec3(-2, 0.5f, 0), Vec3(1.0f));
  rb(pusher)->setKinematic(true);
  GameObject* target = box("Target", Vec3(0, 0.5f, 0), Vec3(1.0f));
  step(5);
  for (int i = 0; i < 50; ++i) {
    pusher->transform().setPosition(pusher->transform().position() + Vec3(0.05f, 0, 0));
    step();
  }
  EXPECT_NEAR(pusher->transform().position().x, 0.5f, 1e-4f);  // exactly where it was put
  // The pusher's leading face ends at x = 1, so a 1 m box pushed clear of it has its centre near
  // 1.5; 1.2 leaves slack for overlap.
  EXPECT_GT(target->transform().position().x, 1.2f);           // and it pushed the box along
}

TEST_F(Body, MovePositionKinematicUsesImpliedVelocityDynamicKeepsVelocity) {
  GameObject* k = box("K", Vec3(0, 5, 0), Vec3(1.0f));
  rb(k)->setKinematic(true);
  // Covering 1 m in one 0.02 s step implies 50 m/s, and the body must still arrive exactly.
  rb(k)->movePosition(Vec3(1, 5, 0));
  step();
  EXPECT_NEAR(k->transform().position().x, 1.0f, 1e-5f);
  GameObject* d = box("D", Vec3(10, 5, 0), Vec3(1.0f));
  rb(d)->setUseGravity(false);
  rb(d)->setVelocity(Vec3(0, 0, 2));
  rb(d)->movePosition(Vec3(10, 8, 0));
  step();
  EXPECT_NEAR(d->transform().position().y, 8.0f, 1e-4f);
  // The 3 m jump must not turn into velocity: the body keeps the 2 m/s it had along z.
  EXPECT_NEAR(rb(d)->velocity().z, 2.0f, 1e-4f);
}

TEST_F(Body, EnteringTheSimulationStartsAtThePoseWithZeroVelocity) {
  GameObject* o = sphere("S", Vec3(0, 5, 0), 0.5f);
  rb(o)->setVelocity(Vec3(3, 0, 0));
  step();
  o->setActive(false);
  o->transform().setPosition(Vec3(7, 7, 7));
  o->setActive(true);
  // The 3 m/s from before deactivation is dropped. No step runs between reactivation and these
  // reads, so the new pose and zero velocity must hold at once.
  EXPECT_EQ(rb(o)->velocity(), Vec3(0.0f));
  EXPECT_EQ(rb(o)->position(), Vec3(7, 7, 7));
  EXPECT_FALSE(rb(o)->isSleeping());
}

}  // namespace
}  // namespace engine::test
