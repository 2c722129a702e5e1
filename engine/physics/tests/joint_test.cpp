// Joints: the target-rotation contract, slerp drive stability, limits, ropes, breaking,
// lifetime, the collision flag, fixed and spring joints, and the drag joint.
#include "physics_test_util.hpp"

namespace engine::test {
namespace {

// The target rotation helper the framework defines for joints configured in local space:
// J from the joint axes, then T = inverse(J) * inverse(target) * start * J.
Quat jointFrameOf(const ConfigurableJoint& j) {
  // The secondary axis need not be perpendicular to the axis, because up is rebuilt from the other
  // two. It must not be parallel, or the cross product is zero and cannot be normalised. Axis x
  // with secondary y gives forward z and up y, the identity frame.
  Vec3 right = glm::normalize(j.axis());
  Vec3 forward = glm::normalize(glm::cross(j.axis(), j.secondaryAxis()));
  Vec3 up = glm::normalize(glm::cross(forward, right));
  return lookRotation(forward, up);
}

void setTargetRotationLocal(ConfigurableJoint& j, const Quat& target, const Quat& start) {
  Quat J = jointFrameOf(j);
  // The order matters, since rotations do not commute. When target equals start the middle product
  // cancels and the result is the identity, whatever the joint axes are.
  j.setTargetRotation(glm::inverse(J) * glm::inverse(target) * start * J);
}

struct Limb {
  GameObject* parent;
  GameObject* limb;
  // Sits on the limb and connects to the parent. It is a plain pointer, so it must not be
  // dereferenced once the joint has been destroyed.
  ConfigurableJoint* joint;
  // Rotation of the limb relative to its parent.
  Quat relative() const { return glm::inverse(parent->transform().rotation()) * limb->transform().rotation(); }
};

struct Joints : PhysicsFixture {
  // A 1 kg limb (inertia about 0.05) hanging from a kinematic parent by its top end.
  Limb limb(const Quat& parentRot, const Quat& restOffset, const Vec3& axis = Vec3(1, 0, 0),
            const Vec3& secondary = Vec3(0, 1, 0), const Vec3& at = Vec3(0, 5, 0)) {
    Limb l;
    l.parent = box("Parent", at, Vec3(0.3f), 1.0f);
    l.parent->transform().setRotation(parentRot);
    // A kinematic parent is moved by neither gravity nor the joint's reaction, so the limb's
    // motion alone decides the result.
    rb(l.parent)->setKinematic(true);
    Quat r = parentRot * restOffset;
    // The centre is placed so that the anchor, 0.5 up the limb's own y axis, lands exactly on the
    // parent's centre for any rotation r. The limb's top then reaches slightly into the parent
    // box, which is harmless while the joint keeps the pair from colliding.
    l.limb = box("Limb", at - r * Vec3(0, 0.5f, 0), Vec3(0.2f, 0.75f, 0.2f), 1.0f);
    l.limb->transform().setRotation(r);
    auto* j = l.limb->addComponent<ConfigurableJoint>();
    j->setAxis(axis);
    j->setSecondaryAxis(secondary);
    j->setAnchor(Vec3(0, 0.5f, 0));
    for (int i = 0; i < 3; ++i) j->setMotion(i, JointMotion::Locked);
    // Connected only after both poses are set, because the assignment captures the current
    // relative pose as the rest.
    j->setConnectedBody(rb(l.parent));
    // Angular motion is left free, so this drive alone holds the limb's rotation. Tests that want
    // a limp limb replace it with an empty drive.
    j->setSlerpDrive({10000.0f, 1000.0f, std::numeric_limits<float>::max()});
    l.joint = j;
    return l;
  }
};

struct TargetCase {
  Vec3 euler;
};

TEST_F(Joints, SetTargetRotationLocalSettlesAtTheTarget) {
  const Vec3 targets[] = {{80, 0, 0}, {-25, 0, 0}, {20, 0, 15}, {90, 15, 0}};
  struct Frame {
    // Each pair gives a different joint frame, so a helper that ignored the frame would fail on
    // the second and third.
    Vec3 axis, secondary;
  } frames[] = {{{1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 0}}, {{0, 1, 0}, {0, 0, -1}}};
  for (const Frame& f : frames) {
    for (const Vec3& e : targets) {
      SCOPED_TRACE(testing::Message() << "axis " << f.axis.x << f.axis.y << f.axis.z << " target " << e.x << "," << e.y
                                      << "," << e.z);
      // Both the parent and the rest pose are rotated, so mixing up world, parent and rest space
      // would show as a wrong angle.
      Limb l = limb(euler(0, 30, 0), euler(10, 0, 5), f.axis, f.secondary);
      step();
      Quat q0 = l.joint->restRotation();
      // The rest is the limb's rotation in the parent's frame, so the parent's 30 degree yaw drops
      // out.
      EXPECT_LT(angleDeg(q0, euler(10, 0, 5)), 0.01f);
      setTargetRotationLocal(*l.joint, euler(e), q0);
      seconds(1.0f);
      EXPECT_LT(angleDeg(l.relative(), euler(e)), 1.0f);
      scene.destroy(l.parent);
      scene.destroy(l.limb);
      // Lets the removal finish before the next limb is built at the same place.
      step();
    }
  }
}

TEST_F(Joints, IdentityStartPosesFromRestAndTargetEqualStartIsIdentity) {
  Limb l = limb(euler(0, -90, 0), euler(0, 0, 20), Vec3(0, 0, 1), Vec3(1, 0, 0));
  step();
  Quat q0 = l.joint->restRotation();
  setTargetRotationLocal(*l.joint, euler(45, 0, 0), identityQuat());
  seconds(1.0f);
  // With an identity start the target counts from the rest pose, so it is multiplied onto q0
  // instead of replacing it.
  EXPECT_LT(angleDeg(l.relative(), q0 * euler(45, 0, 0)), 1.0f);
  setTargetRotationLocal(*l.joint, euler(33, 12, -7), euler(33, 12, -7));
  EXPECT_LT(angleDeg(l.joint->targetRotation(), identityQuat()), 1e-3f);
  seconds(1.0f);
  EXPECT_LT(angleDeg(l.relative(), q0), 1.0f);  // identity target: back at rest
}

// Holds a pose under gravity; after settling the limb neither jitters nor drifts.
void expectSteadyPose(Joints& f, float dt, float spring, float damper) {
  // The step is set before the limb is built, so the whole run uses it.
  f.scene.time().setFixedDelta(dt);
  Limb l = f.limb(identityQuat(), identityQuat());
  l.joint->setSlerpDrive({spring, damper, std::numeric_limits<float>::max()});
  setTargetRotationLocal(*l.joint, euler(70, 0, 0), identityQuat());
  f.seconds(1.0f);
  Quat settled = l.relative();
  float maxSpin = 0.0f, maxDrift = 0.0f;
  for (int i = 0; i < static_cast<int>(1.0f / dt); ++i) {
    f.step();
    // Keeps the peak over the whole run, so a single twitch fails even if the limb ends still.
    maxSpin = std::max(maxSpin, glm::length(f.rb(l.limb)->angularVelocity()));
    // Drift is measured from the settled pose rather than the target, so a steady offset is judged
    // separately below.
    maxDrift = std::max(maxDrift, angleDeg(l.relative(), settled));
    ASSERT_TRUE(finiteVec(l.limb->transform().position()));
  }
  EXPECT_LT(angleDeg(settled, euler(70, 0, 0)), 1.0f);
  EXPECT_LT(maxSpin, 0.02f);
  EXPECT_LT(maxDrift, 0.05f);
}

TEST_F(Joints, SlerpDriveHoldsWithoutJitterAtTheGameStep) { expectSteadyPose(*this, 0.02f, 10000.0f, 1000.0f); }
TEST_F(Joints, SlerpDriveHoldsWithoutJitterAtASmallStep) { expectSteadyPose(*this, 0.004f, 10000.0f, 1000.0f); }
TEST_F(Joints, GripDriveHoldsOneKilogram) { expectSteadyPose(*this, 0.02f, 50000.0f, 1000.0f); }

TEST_F(Joints, DriveWithLimitedMaximumForceSags) {
  Limb l = limb(identityQuat(), identityQuat());
  l.joint->setSlerpDrive({10000.0f, 1000.0f, 1.0f});  // 1 N m cannot hold 1 kg out sideways
  setTargetRotationLocal(*l.joint, euler(90, 0, 0), identityQuat());
  seconds(2.0f);
  // Held sideways, 1 kg at 0.5 m needs about 4.9 N m. A 1 N m drive balances gravity only near 12
  // degrees from hanging, far more than 30 degrees short of the target.
  EXPECT_GT(angleDeg(l.relative(), euler(90, 0, 0)), 30.0f);
}

TEST_F(Joints, AngularXLimitsHoldAndChangeAtRunTime) {
  Limb l = limb(identityQuat(), identityQuat());
  // Without the drive only the limits can stop the swing.
  l.joint->setSlerpDrive({});
  l.joint->setAngularXMotion(JointMotion::Limited);
  l.joint->setAngularYMotion(JointMotion::Locked);
  l.joint->setAngularZMotion(JointMotion::Locked);
  l.joint->setLowAngularXLimit({-20.0f});
  l.joint->setHighAngularXLimit({20.0f});
  step();
  // At a 0.02 s step, 25 rad/s is about 29 degrees per step, so the limit has to act before the
  // limb has already passed it.
  rb(l.limb)->setAngularVelocity(Vec3(25, 0, 0));
  float maxAngle = 0.0f;
  for (int i = 0; i < 100; ++i) {
    step();
    maxAngle = std::max(maxAngle, angleDeg(l.relative(), identityQuat()));
  }
  EXPECT_LT(maxAngle, 22.0f);
  // The lower bound proves the limb really swung to the limit, so the check above is not met by a
  // limb that barely moved.
  EXPECT_GT(maxAngle, 15.0f);
  // Health opens the range toward mid +- 180 (clamped): now it swings freely past 20.
  l.joint->setLowAngularXLimit({-200.0f});
  l.joint->setHighAngularXLimit({200.0f});
  EXPECT_FLOAT_EQ(l.joint->lowAngularXLimit().limit, -180.0f);
  EXPECT_FLOAT_EQ(l.joint->highAngularXLimit().limit, 180.0f);
  // The first spin was spent against the limit, so the limb gets a new one for the wider range.
  rb(l.limb)->setAngularVelocity(Vec3(25, 0, 0));
  maxAngle = 0.0f;
  for (int i = 0; i < 50; ++i) {
    step();
    maxAngle = std::max(maxAngle, angleDeg(l.relative(), identityQuat()));
  }
  EXPECT_GT(maxAngle, 40.0f);
}

// Moving both ends past each other gives the same range whichever end is set first.
TEST_F(Joints, AngularXLimitSettersAreOrderIndependent) {
  struct Case {
    float fromLow, fromHigh, toLow, toHigh;
    bool lowFirst;
  };
  const Case cases[] = {
      {-20, 20, 30, 60, true}, {-20, 20, 30, 60, false}, {30, 60, -60, -30, true}, {30, 60, -60, -30, false}};
  // Earlier limbs stay in the scene, so each case is built 3 further along x to keep them apart.
  float x = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fromLow << "," << c.fromHigh << " to " << c.toLow << "," << c.toHigh
                                    << (c.lowFirst ? " low first" : " high first"));
    Limb l = limb(identityQuat(), identityQuat(), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(x, 5, 0));
    x += 3.0f;
    l.joint->setSlerpDrive({});
    l.joint->setAngularXMotion(JointMotion::Limited);
    l.joint->setAngularYMotion(JointMotion::Locked);
    l.joint->setAngularZMotion(JointMotion::Locked);
    l.joint->setLowAngularXLimit({c.fromLow});
    l.joint->setHighAngularXLimit({c.fromHigh});
    // The joint runs with its first range for a while, so the new limits arrive as a change to a
    // live joint.
    seconds(0.5f);
    if (c.lowFirst) {
      // In the first case this puts low at 30 while high is still 20. The crossed value must be
      // kept until the other setter runs, not clamped to the old end.
      l.joint->setLowAngularXLimit({c.toLow});
      l.joint->setHighAngularXLimit({c.toHigh});
    } else {
      // The last case crosses the other way: high becomes -30 while low is still 30.
      l.joint->setHighAngularXLimit({c.toHigh});
      l.joint->setLowAngularXLimit({c.toLow});
    }
    EXPECT_FLOAT_EQ(l.joint->lowAngularXLimit().limit, c.toLow);
    EXPECT_FLOAT_EQ(l.joint->highAngularXLimit().limit, c.toHigh);
    // Hanging at rest (0 degrees), the limb is pushed to the nearer end, 30 degrees away.
    seconds(2.0f);
    // The angle has no sign, so 30 fits both the range 30 to 60 and the range -60 to -30.
    EXPECT_NEAR(angleDeg(l.relative(), identityQuat()), 30.0f, 3.0f);
  }
}

// Joint-break hook that can destroy the joint itself.
class BreakHook : public Component, public JointBreakListener {
 public:
  int calls = 0;
  float force = 0.0f;
  Joint* joint = nullptr;
  bool destroyIt = false;
  void onJointBreak(float f, Joint* j) override {
    ++calls;
    force = f;
    joint = j;
    // Destroys the joint from inside its own break notification, so the removal that follows a
    // break must cope with one already requested.
    if (destroyIt && j) scene().destroy(j);
  }
};

TEST_F(Joints, BreakForceZeroBreaksOnTheFirstLoadedStepAndNotifiesOnce) {
  for (bool handlerDestroys : {false, true}) {
    SCOPED_TRACE(handlerDestroys);
    Limb l = limb(identityQuat(), identityQuat());
    auto* hook = l.limb->addComponent<BreakHook>();
    hook->destroyIt = handlerDestroys;
    // Turns false once the joint is gone, which the plain pointer in the limb cannot show.
    Ref<Joint> handle(l.joint);
    // Zero means that any load breaks the joint, not that it is unbreakable.
    l.joint->setBreakForce(0.0f);
    step();
    EXPECT_EQ(hook->calls, 1);
    EXPECT_GT(hook->force, 0.0f);
    // Only the addresses are compared; the joint itself no longer exists here.
    EXPECT_EQ(hook->joint, l.joint);
    EXPECT_FALSE(handle);  // removed after the hook
    seconds(0.5f);
    EXPECT_EQ(hook->calls, 1);
    EXPECT_EQ(l.limb->getComponent<ConfigurableJoint>(), nullptr);
    // The centre starts at 4.5 and half a second of free fall takes about 1.2 m, ending near 3.3.
    EXPECT_LT(l.limb->transform().position().y, 3.5f);  // fell once free
    scene.destroy(l.parent);
    scene.destroy(l.limb);
    step();
  }
}

TEST_F(Joints, TorqueOverloadTripsBreakTorqueButNotBreakForce) {
  GameObject* a = box("A", Vec3(0, 5, 0), Vec3(1.0f));
  // Without gravity the joint carries almost no load until the impulse, so the first three steps
  // must not break it.
  rb(a)->setUseGravity(false);
  auto* j = a->addComponent<FixedJoint>();  // to the world, anchor at the centre of mass
  auto* hook = a->addComponent<BreakHook>();
  j->setBreakForce(50.0f);
  j->setBreakTorque(50.0f);
  step(3);
  EXPECT_EQ(hook->calls, 0);
  // A pure turning impulse about the centre of mass, where the joint is anchored, loads the torque
  // rows and leaves the linear ones nearly idle.
  rb(a)->addTorque(Vec3(0, 0, 200.0f), ForceMode::Impulse);
  step();
  ASSERT_EQ(hook->calls, 1);
  // The reported force is below its limit, so the torque limit must have caused the break.
  EXPECT_LT(hook->force, 50.0f);
  // And the other way round: a push through the centre trips the force only.
  GameObject* b = box("B", Vec3(5, 5, 0), Vec3(1.0f));
  rb(b)->setUseGravity(false);
  auto* jb = b->addComponent<FixedJoint>();
  auto* hb = b->addComponent<BreakHook>();
  jb->setBreakForce(50.0f);
  jb->setBreakTorque(50.0f);
  step();
  // A push through the centre of mass has no lever arm about the anchor, so it adds no torque.
  rb(b)->addForce(Vec3(200.0f, 0, 0), ForceMode::Impulse);
  step();
  ASSERT_EQ(hb->calls, 1);
  EXPECT_GT(hb->force, 50.0f);
}

TEST_F(Joints, RopeBoundsTheSeparationAndNeverPushes) {
  GameObject* w = sphere("Weight", Vec3(3, 10, 0), 0.2f, 10.0f);
  auto* j = w->addComponent<ConfigurableJoint>();
  // Turned off so that the connected anchor set next is kept and not derived from the current
  // pose.
  j->setAutoConfigureConnectedAnchor(false);
  j->setConnectedAnchor(Vec3(0, 10, 0));  // world point
  // Limiting all three axes bounds the distance in any direction, so the weight may move anywhere
  // inside a sphere of radius 3.
  for (int i = 0; i < 3; ++i) j->setMotion(i, JointMotion::Limited);
  j->setLinearLimit({3.0f});
  float maxDist = 0.0f;
  for (int i = 0; i < 250; ++i) {  // swings down from the side
    step();
    maxDist = std::max(maxDist, glm::length(w->transform().position() - Vec3(0, 10, 0)));
  }
  EXPECT_LT(maxDist, 3.06f);
  // The weight must also get close to the full length, or the upper bound would prove nothing.
  EXPECT_GT(maxDist, 2.9f);
  // Slack: resting on a support 2 below the anchor, the rope neither pulls nor pushes.
  box("Support", Vec3(0, 7.3f, 0), Vec3(2, 1, 2), 0.0f);
  // The support is added only after the swing, whose lowest point it would block. Its top is at
  // 7.8, so a sphere of radius 0.2 rests at 8.0.
  w->transform().setPosition(Vec3(0, 8.0f, 0));
  // Clears the speed left over from the swing, which would carry the weight off the support.
  rb(w)->setVelocity(Vec3(0.0f));
  seconds(1.0f);
  EXPECT_NEAR(w->transform().position().y, 8.0f, 0.02f);
  EXPECT_LT(j->currentForce(), 1e-3f);
}

TEST_F(Joints, ElasticLimitStretchesAndReturns) {
  GameObject* w = sphere("Weight", Vec3(0, 7, 0), 0.2f, 10.0f);
  rb(w)->setUseGravity(false);
  auto* j = w->addComponent<ConfigurableJoint>();
  j->setAutoConfigureConnectedAnchor(false);
  j->setConnectedAnchor(Vec3(0, 10, 0));
  for (int i = 0; i < 3; ++i) j->setMotion(i, JointMotion::Limited);
  j->setLinearLimit({3.0f});
  j->setLinearLimitSpring({1000.0f, 0.0f});
  for (int i = 0; i < 50; ++i) {
    // Added again before each step because a force lasts for one step only.
    rb(w)->addForce(Vec3(0, -1000.0f, 0));
    step();
  }
  float stretched = glm::length(w->transform().position() - Vec3(0, 10, 0));
  EXPECT_GT(stretched, 3.5f);
  // 1000 N on a 1000 N/m spring balances 1 m past the limit, at 4. With no damping a sudden load
  // can overshoot to twice that stretch, at 5.
  EXPECT_LT(stretched, 5.0f);
  bool returned = false;
  for (int i = 0; i < 100 && !returned; ++i) {
    step();
    // One visit inside the limit is enough, since without gravity or damping the weight need not
    // stop there.
    returned = glm::length(w->transform().position() - Vec3(0, 10, 0)) < 3.02f;
  }
  EXPECT_TRUE(returned);
}

TEST_F(Joints, FiveBodyChainUnderTensionStretchesLittle) {
  std::vector<GameObject*> parts;
  for (int i = 0; i < 5; ++i) {
    GameObject* p = box("P" + std::to_string(i), Vec3(i * 1.0f, 5, 0), Vec3(1.0f, 0.3f, 0.3f));
    rb(p)->setUseGravity(false);
    if (i > 0) {
      auto* j = p->addComponent<ConfigurableJoint>();
      // The middle of the left face, which touches the right face of the previous body.
      j->setAnchor(Vec3(-0.5f, 0, 0));
      for (int k = 0; k < 3; ++k) j->setMotion(k, JointMotion::Locked);
      // The new body is appended only further down, so the last entry is still its predecessor.
      j->setConnectedBody(rb(parts.back()));
    }
    parts.push_back(p);
  }
  const float rest = 4.0f;
  float worst = 0.0f;
  for (int i = 0; i < 150; ++i) {
    // Equal and opposite pulls at the two ends stretch the chain without moving it as a whole.
    rb(parts.front())->addForce(Vec3(-150, 0, 0));
    rb(parts.back())->addForce(Vec3(150, 0, 0));
    step();
    float len = glm::length(parts.back()->transform().position() - parts.front()->transform().position());
    // Stretch as a share of the rest length; the 2 % bound allows 0.08 over the four joints.
    worst = std::max(worst, (len - rest) / rest);
  }
  EXPECT_LT(worst, 0.02f);
}

TEST_F(Joints, FixedJointsPinToTheWorldAndSeveralCoexist) {
  GameObject* a = box("A", Vec3(0, 5, 0), Vec3(1.0f));
  // With no connected body a fixed joint holds its body to the world.
  a->addComponent<FixedJoint>();
  a->addComponent<FixedJoint>();
  seconds(2.0f);
  EXPECT_NEAR(glm::length(a->transform().position() - Vec3(0, 5, 0)), 0.0f, 0.01f);
  EXPECT_EQ(world->jointCount(), 2u);
  // The default configurable joint is all free: no effect.
  GameObject* b = box("B", Vec3(5, 5, 0), Vec3(1.0f));
  b->addComponent<ConfigurableJoint>()->setAnchor(Vec3(0.3f, 0, 0));
  seconds(0.5f);
  // Half a second of free fall gives about 4.9 m/s, so any drag from the joint would show as a
  // lower speed.
  EXPECT_NEAR(rb(b)->velocity().y, -9.81f * 0.5f, 0.05f);
}

TEST_F(Joints, SpringJointPullsOutsideItsRange) {
  GameObject* anchor = box("Anchor", Vec3(0, 10, 0), Vec3(0.2f), 1.0f);
  rb(anchor)->setKinematic(true);
  GameObject* w = sphere("W", Vec3(0, 6, 0), 0.2f, 1.0f);
  rb(w)->setUseGravity(false);
  auto* s = w->addComponent<SpringJoint>();
  s->setAutoConfigureConnectedAnchor(false);
  // In the anchor body's frame, so distances run from its centre at (0, 10, 0). The weight starts
  // 4 away, twice the maximum.
  s->setConnectedAnchor(Vec3(0.0f));
  s->setConnectedBody(rb(anchor));
  s->setSpring(50.0f);
  s->setDamper(5.0f);
  s->setMinDistance(1.0f);
  s->setMaxDistance(2.0f);
  seconds(4.0f);
  float d = glm::length(w->transform().position() - Vec3(0, 10, 0));
  EXPECT_LT(d, 2.1f);
  EXPECT_GT(d, 1.0f - 0.1f);
}

TEST_F(Joints, CollisionFlagAndLifetimeFollowTheBodies) {
  GameObject* a = box("A", Vec3(0, 5, 0), Vec3(1.0f));
  GameObject* b = box("B", Vec3(0.5f, 5, 0), Vec3(1.0f));  // overlapping
  rb(a)->setUseGravity(false);
  rb(b)->setUseGravity(false);
  auto* j = a->addComponent<ConfigurableJoint>();
  j->setConnectedBody(rb(b));
  auto* rec = a->addComponent<Recorder>();
  step(5);
  // The boxes overlap by half their width from the start, so only the joint can be keeping contact
  // events away.
  EXPECT_EQ(rec->count('E'), 0);  // collision with the connected body is off
  j->setEnableCollision(true);
  step(2);
  // Turning the flag on for a live joint must start the contact, and a lasting contact is reported
  // once.
  EXPECT_EQ(rec->count('E'), 1);
  // An inactive connected body suspends the joint; it resumes when back.
  b->setActive(false);
  step();
  // The joint is suspended, not removed: the same pointer is used again once the body returns.
  EXPECT_FALSE(j->simulated());
  b->setActive(true);
  step();
  EXPECT_TRUE(j->simulated());
  // A destroyed connected body takes the joint with it.
  Ref<Joint> handle(j);
  // Here the joint follows its connected body because the keep flag was not set.
  scene.destroy(b);
  step(2);
  EXPECT_FALSE(handle);
}

// A kept joint outlives its connected body: it lets go, is never held to the world, and takes
// a new body when enabled again.
TEST_F(Joints, AKeptJointLetsGoOfADestroyedConnectedBodyAndTakesANewOne) {
  GameObject* a = box("A", Vec3(0, 5, 0), Vec3(0.5f));
  GameObject* b = box("B", Vec3(1, 5, 0), Vec3(0.5f));
  GameObject* c = box("C", Vec3(-1, 5, 0), Vec3(0.5f));
  rb(b)->setUseGravity(false);
  rb(c)->setUseGravity(false);
  auto* j = a->addComponent<ConfigurableJoint>();
  // Must be set before the connected body is destroyed, or the joint is removed with it.
  j->setKeepWhenConnectedBodyDestroyed(true);
  j->setConnectedBody(rb(b));
  step(2);
  ASSERT_TRUE(j->simulated());
  Ref<Joint> handle(j);
  scene.destroy(b);
  step(30);
  ASSERT_TRUE(handle);
  EXPECT_EQ(j->connectedBody(), nullptr);
  // The joint is disabled because a null connected body on an enabled joint means a hold to the
  // world.
  EXPECT_FALSE(j->enabled());
  EXPECT_FALSE(j->simulated());
  // Thirty steps of 0.02 s are 0.6 s of fall, about 1.8 m.
  EXPECT_LT(rb(a)->position().y, 4.0f) << "A falls, held to no world point";
  j->setConnectedBody(rb(c));
  // Losing its body disabled the joint, so a new connected body alone would not bring it back.
  j->setEnabled(true);
  step(2);
  EXPECT_TRUE(j->simulated());
}

TEST_F(Joints, ConnectedBodyToNoneAndBackRecapturesTheRestFrame) {
  Limb l = limb(identityQuat(), identityQuat());
  l.joint->setSlerpDrive({});
  step();
  // With auto-configure on, detaching holds the limb at its current pose in the world.
  l.parent->transform().setPosition(Vec3(3, 8, 0));  // well clear: they may collide once apart
  // No step runs between moving the parent and detaching, so the joint never pulls the limb toward
  // the parent's new place.
  l.joint->setConnectedBody(nullptr);
  Vec3 at = l.limb->transform().position();
  seconds(1.0f);
  EXPECT_NEAR(glm::length(l.limb->transform().position() - at), 0.0f, 0.02f);
  l.joint->setConnectedBody(rb(l.parent));
  seconds(0.5f);
  // The parent is now far from the limb. The gap stays near zero only because connecting again
  // captures new anchors from the current poses.
  EXPECT_NEAR(glm::length(l.joint->anchorWorld() - l.joint->connectedAnchorWorld()), 0.0f, 0.02f);
}

// A limb bent 40 degrees while detached: re-attached plainly it keeps the bent pose as its
// rest, so it stays bent; re-attached with its stored rest rotation it swings back inside
// the limits it had.
TEST_F(Joints, ReattachingWithTheStoredRestRotationRestoresTheOriginalLimits) {
  struct Case {
    const char* name;
    bool restoreRest;
    float minAngle, maxAngle;  // degrees from the original rest, after one second
  };
  const Case cases[] = {{"plain", false, 30.0f, 50.0f}, {"stored rest", true, 0.0f, 12.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without gravity only the joint limits can move the limb, so the final angle shows which rest
    // they are measured from.
    world->setGravity(Vec3(0.0f));
    Limb l = limb(identityQuat(), identityQuat());
    l.joint->setSlerpDrive({});
    l.joint->setAngularXMotion(JointMotion::Limited);
    l.joint->setAngularYMotion(JointMotion::Locked);
    l.joint->setAngularZMotion(JointMotion::Locked);
    l.joint->setLowAngularXLimit({-10.0f});
    l.joint->setHighAngularXLimit({10.0f});
    // Keeps the connected anchor fixed when the body is assigned again below; only the rest
    // rotation is captured anew.
    l.joint->setAutoConfigureConnectedAnchor(false);
    step();
    // Read before the limb is bent, while it still describes the original pose.
    const Quat stored = l.joint->restRotation();
    const Vec3 pivot = l.joint->anchorWorld();

    l.joint->setEnabled(false);
    EXPECT_FALSE(l.joint->simulated());
    const Quat bent = euler(40.0f, 0.0f, 0.0f);
    rb(l.limb)->setRotation(bent);
    // Moves the centre so that the anchor stays on the pivot after the bend; otherwise the joint
    // would also have to close a gap when enabled.
    rb(l.limb)->setPosition(pivot - bent * Vec3(0, 0.5f, 0));
    step();

    l.joint->setConnectedBody(rb(l.parent));
    // Must follow the assignment above, which captures the bent pose as the rest and would
    // overwrite a value set earlier.
    if (c.restoreRest) l.joint->setRestRotation(stored);
    l.joint->setEnabled(true);
    seconds(1.0f);
    const float angle = angleDeg(l.relative(), identityQuat());
    // Taken plainly, the 10 degree limits lie around the bent pose at 40, giving 30 to 50. With
    // the stored rest they lie around 0, so the limb returns to within 10 plus a little slack.
    EXPECT_GE(angle, c.minAngle);
    EXPECT_LE(angle, c.maxAngle);
    EXPECT_NEAR(glm::length(l.joint->anchorWorld() - l.joint->connectedAnchorWorld()), 0.0f, 0.02f);
    // Later enables keep the given rest; a connected-body assignment re-captures.
    if (c.restoreRest) {
      l.joint->setEnabled(false);
      l.joint->setEnabled(true);
      EXPECT_LT(angleDeg(l.joint->restRotation(), stored), 0.01f);
    }
    scene.destroy(l.parent);
    scene.destroy(l.limb);
    step();
  }
}

TEST_F(Joints, DragJointPullsSmoothlyAndReleases) {
  ground();
  GameObject* held = box("Held", Vec3(0, 0.5f, 0), Vec3(1.0f), 5.0f);
  GameObject* finger = box("Finger", Vec3(0, 0.5f, 0), Vec3(0.1f), 1.0f);
  rb(finger)->setKinematic(true);
  // The finger sits inside the held box, so with its collider on it could push the box, above all
  // after the release.
  finger->getComponent<Collider>()->setEnabled(false);
  auto* j = held->addComponent<ConfigurableJoint>();
  for (int i = 0; i < 3; ++i) j->setMotion(i, JointMotion::Locked);
  j->setConnectedBody(rb(finger));
  step();
  std::vector<Vec3> path;
  float worstLag = 0.0f;
  for (int i = 0; i < 150; ++i) {
    float t = i * 0.02f;
    Vec3 target(3.0f * std::sin(t), 0.5f + 2.0f * (1.0f - std::cos(t)), 0);
    Vec3 p = finger->transform().position();
    // Covers 80 % of the remaining way each frame, so the finger itself trails the target; the lag
    // is therefore measured from the finger.
    finger->transform().setPosition(p + (target - p) * 0.8f);  // a teleport every frame
    step();
    path.push_back(held->transform().position());
    // The first frames are left out because the target starts at full speed while the held box is
    // at rest.
    if (i > 5) worstLag = std::max(worstLag, glm::length(path.back() - finger->transform().position()));
  }
  float worstJerk = 0.0f;  // second difference of the held body's path
  // Starts at 2 because each value needs three samples. Steady motion gives zero, and the target's
  // own curve adds only about 0.001 a step, so larger values mean jerks.
  for (size_t i = 2; i < path.size(); ++i)
    worstJerk = std::max(worstJerk, glm::length(path[i] - 2.0f * path[i - 1] + path[i - 2]));
  EXPECT_LT(worstLag, 0.05f);
  EXPECT_LT(worstJerk, 0.02f);
  scene.destroy(j);  // released
  seconds(1.5f);
  // The box is let go at a height of about 4.5 and needs roughly 0.9 s to land, resting at half
  // its own height.
  EXPECT_NEAR(held->transform().position().y, 0.5f, 0.05f);  // fell back to the floor
}

}  // namespace
}  // namespace engine::test
