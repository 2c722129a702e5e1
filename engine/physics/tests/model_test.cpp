// The body model: compound rule and re-parenting, scale, materials, continuous collision,
// depenetration, projection, linear drives and interpolation.
#include "physics_test_util.hpp"

namespace engine::test {
namespace {

using Model = PhysicsFixture;

TEST_F(Model, CollidersJoinTheNearestBodyAndMoveOnReparentAndRemoval) {
  GameObject* a = object("A", Vec3(0, 5, 0));
  auto* ra = a->addComponent<RigidBody>();
  GameObject* b = object("B", Vec3(0, 1, 0), identityQuat(), a);
  auto* rbB = b->addComponent<RigidBody>();
  GameObject* acc = object("Accessory", Vec3(0, 0.5f, 0), identityQuat(), b);
  auto* c = acc->addComponent<BoxCollider>();
  world->syncTransforms();
  EXPECT_EQ(c->attachedBody(), rbB);
  // The accessory's own body is destroyed: it joins the part above.
  scene.destroy(rbB);
  world->syncTransforms();
  EXPECT_EQ(c->attachedBody(), ra);
  // Re-parented elsewhere: static.
  acc->setParent(nullptr);
  world->syncTransforms();
  EXPECT_EQ(c->attachedBody(), nullptr);
  // A body added later takes over the colliders below it.
  auto* own = acc->addComponent<RigidBody>();
  EXPECT_EQ(c->attachedBody(), own);
  // The collider's layer is its own object's.
  acc->setLayer(testlayers::Tool);
  a->setLayer(testlayers::Body);
  RaycastHit hit;
  ASSERT_TRUE(world->raycast(acc->transform().position() + Vec3(0, 5, 0), Vec3(0, -1, 0), &hit, 10.0f,
                             layer::bit(testlayers::Tool)));
  EXPECT_EQ(hit.collider, c);
}

TEST_F(Model, ShapesFollowTheAbsoluteWorldScale) {
  struct Case {
    const char* name;
    Vec3 scale;
    Vec3 expectHalf;  // world half extents of the bounds
  } cases[] = {{"uniform", Vec3(2.0f), Vec3(1.0f)},
               {"per axis", Vec3(1, 3, 0.5f), Vec3(0.5f, 1.5f, 0.25f)},
               {"negative", Vec3(-2, 1, 1), Vec3(1.0f, 0.5f, 0.5f)}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    GameObject* o = box(k.name, Vec3(0, 20, 0), Vec3(1.0f), 0.0f);
    o->transform().setLocalScale(k.scale);
    world->syncTransforms();
    EXPECT_NEAR(glm::length(col(o)->bounds().extents - k.expectHalf), 0.0f, 1e-3f);
    scene.destroy(o);
  }
  // Sphere: largest component; capsule: larger cross component for radius, axis for height.
  GameObject* s = object("S", Vec3(0, 30, 0));
  auto* sc = s->addComponent<SphereCollider>();
  s->transform().setLocalScale(Vec3(1, 3, 2));
  world->syncTransforms();
  EXPECT_NEAR(sc->bounds().extents.x, 1.5f, 1e-3f);
  GameObject* c = object("C", Vec3(10, 30, 0));
  auto* cc = c->addComponent<CapsuleCollider>();  // radius 0.5, height 2 along y
  c->transform().setLocalScale(Vec3(2, 3, 1));
  world->syncTransforms();
  EXPECT_NEAR(cc->bounds().extents.x, 1.0f, 1e-3f);
  EXPECT_NEAR(cc->bounds().extents.y, 3.0f, 1e-3f);
}

TEST_F(Model, FrictionCombinesByAverage) {
  // A box on a slope slides when the average friction is below tan(slope).
  auto slideDistance = [&](float groundFriction, float boxFriction) {
    Scene s;
    s.addSystem<PhysicsWorld>(s);
    GameObject* g = s.createObject("Slope");
    g->transform().setPose(Vec3(0, -0.5f, 0), euler(0, 0, 20));
    auto* gc = g->addComponent<BoxCollider>();
    gc->setSize(Vec3(40, 1, 10));
    gc->setFriction(groundFriction);
    GameObject* b = s.createObject("Box");
    b->transform().setPose(euler(0, 0, 20) * Vec3(0, 0.51f, 0) + Vec3(0, -0.0f, 0), euler(0, 0, 20));
    auto* bc = b->addComponent<BoxCollider>();
    bc->setFriction(boxFriction);
    b->addComponent<RigidBody>();
    Vec3 at = b->transform().position();
    for (int i = 0; i < 100; ++i) s.frame(0.02f);
    return glm::length(b->transform().position() - at);
  };
  // tan(20) = 0.36: average 0.5 holds, average 0.2 slides, whichever side is rough.
  EXPECT_LT(slideDistance(0.5f, 0.5f), 0.05f);
  EXPECT_LT(slideDistance(0.9f, 0.1f), 0.05f);
  EXPECT_GT(slideDistance(0.3f, 0.1f), 1.0f);
  EXPECT_GT(slideDistance(0.1f, 0.3f), 1.0f);
}

TEST_F(Model, FastBodiesDoNotTunnelThroughThinWalls) {
  box("Wall", Vec3(0, 5, 10), Vec3(4, 4, 0.1f), 0.0f);
  GameObject* bullet = sphere("Bullet", Vec3(0, 5, 0), 0.05f, 0.1f);
  rb(bullet)->setUseGravity(false);
  rb(bullet)->setVelocity(Vec3(0, 0, 200));  // 4 per step, 40 times its radius
  seconds(0.5f);
  EXPECT_LT(bullet->transform().position().z, 10.0f);
}

TEST_F(Model, DeepOverlapsSeparateAtACappedSpeed) {
  ground();
  GameObject* a = box("A", Vec3(0, 0.2f, 0), Vec3(1.0f));  // 0.3 into the ground
  float fastest = 0.0f;
  for (int i = 0; i < 30; ++i) {
    step();
    fastest = std::max(fastest, glm::length(rb(a)->velocity()));
  }
  EXPECT_LT(fastest, 10.5f);
  EXPECT_NEAR(a->transform().position().y, 0.5f, 0.03f);
}

TEST_F(Model, ProjectionPullsABodyBackWithinTheDistance) {
  GameObject* anchor = box("Anchor", Vec3(0, 5, 0), Vec3(0.2f));
  rb(anchor)->setKinematic(true);
  GameObject* a = box("A", Vec3(0, 4, 0), Vec3(0.5f), 50.0f);
  auto* j = a->addComponent<ConfigurableJoint>();
  for (int i = 0; i < 3; ++i) j->setMotion(i, JointMotion::Locked);
  j->setConnectedBody(rb(anchor));
  j->setProjection(true);
  step();
  for (int i = 0; i < 20; ++i) {
    rb(a)->addForce(Vec3(0, -5e5f, 0));  // far more than the rows give in one step
    step();
    EXPECT_LE(glm::length(j->anchorWorld() - j->connectedAnchorWorld()), 0.1f + 1e-3f);
  }
}

TEST_F(Model, LinearDrivePullsTowardItsTargetPosition) {
  GameObject* a = box("A", Vec3(0, 5, 0), Vec3(0.5f));
  rb(a)->setUseGravity(false);
  auto* j = a->addComponent<ConfigurableJoint>();  // to the world
  j->setXDrive({5000.0f, 0.0f, std::numeric_limits<float>::max()});
  j->setTargetPosition(Vec3(1, 0, 0));
  rb(a)->setDrag(5.0f);
  seconds(3.0f);
  EXPECT_NEAR(glm::length(j->anchorWorld() - j->connectedAnchorWorld() - Vec3(1, 0, 0)), 0.0f, 0.02f);
}

TEST_F(Model, InterpolationSitsBetweenTheLastTwoPoses) {
  GameObject* a = sphere("A", Vec3(0, 5, 0), 0.5f);
  RigidBody* r = rb(a);
  EXPECT_FALSE(r->interpolate());
  r->setUseGravity(false);
  r->setVelocity(Vec3(1, 0, 0));
  step(2);
  Vec3 p;
  Quat q;
  r->interpolatedPose(0.5f, p, q);
  EXPECT_NEAR(p.x, a->transform().position().x - 0.01f, 1e-4f);
  EXPECT_EQ(a->transform().position(), r->position());  // transforms hold the physics pose
}

TEST_F(Model, MassPropertiesFollowTheGamesPartSetup) {
  // A part: centre of mass half a unit along its right axis, in unscaled world units.
  GameObject* p = box("Part", Vec3(0, 5, 0), Vec3(0.3f, 0.5f, 0.3f));
  p->transform().setRotation(euler(0, -90, 0));
  p->transform().setLocalScale(Vec3(0.2f));
  RigidBody* r = rb(p);
  r->setCenterOfMass(Vec3(0.5f, 0, 0));
  world->syncTransforms();
  EXPECT_NEAR(glm::length(r->worldCenterOfMass() - (Vec3(0, 5, 0) + p->transform().right() * 0.5f)), 0.0f, 1e-4f);
  // The offset centre adds m d^2 about the perpendicular axes.
  Vec3 i = r->inertiaTensor();
  float biggest = std::max({i.x, i.y, i.z});
  EXPECT_GT(biggest, 0.25f);
  // Pushing at the centre of mass does not spin it.
  r->setUseGravity(false);
  r->addForce(Vec3(0, 0, 3), ForceMode::Impulse);
  EXPECT_LT(glm::length(r->angularVelocity()), 1e-5f);
}

}  // namespace
}  // namespace engine::test
