// The 2D world: bodies and transforms, events, queries (origin inside, point queries, box
// casts), hinge and slider limits, joint breaks, the layer matrix and the mirror helper.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/tests/test_layers.hpp"
#include "engine/physics2d/physics2d.hpp"

namespace engine {
namespace {

// Records callbacks as a letter and the other collider's id: E, S and X for contact enter, stay
// and exit, e and x for triggers. An exit leaves last alone, so it keeps the latest enter or stay.
// Id 0 means the other collider is gone.
class Listener : public Component, public ContactListener2D, public JointBreakListener2D {
 public:
  std::vector<std::pair<char, uint64_t>> log;
  Collision2D last;
  int breaks = 0;
  float breakForce = 0.0f;
  void onCollisionEnter2D(const Collision2D& c) override {
    log.push_back({'E', c.otherCollider ? c.otherCollider->id() : 0});
    last = c;
  }
  void onCollisionStay2D(const Collision2D& c) override {
    log.push_back({'S', c.otherCollider ? c.otherCollider->id() : 0});
    last = c;
  }
  void onCollisionExit2D(const Collision2D& c) override {
    log.push_back({'X', c.otherCollider ? c.otherCollider->id() : 0});
  }
  void onTriggerEnter2D(Collider2D& c) override { log.push_back({'e', c.id()}); }
  void onTriggerExit2D(Collider2D& c) override { log.push_back({'x', c.id()}); }
  void onJointBreak2D(float f, Joint2D*) override {
    ++breaks;
    breakForce = f;
  }
  int count(char k) const {
    int n = 0;
    for (auto& e : log) n += e.first == k;
    return n;
  }
};

// Gives each test a fresh scene with a 2D world. Frames last 0.02 s, so step(50) is one second.
struct World2 : ::testing::Test {
  Scene scene;
  PhysicsWorld2D* w;
  World2() {
    log::setConsoleLevel(log::Level::Error);
    registerPhysics2DTypes();
    testlayers::install();
    w = scene.addSystem<PhysicsWorld2D>(scene);
  }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) scene.frame(0.02f);
  }
  // pos is the centre and size the full extent, so the usual floor at y -0.5 with height 1 has its
  // top at y 0. With body false, type is unused and the collider sits on a static body of its own.
  GameObject* box(const char* name, Vec2 pos, Vec2 size, BodyType2D type, bool body = true) {
    GameObject* o = scene.createObject(name);
    o->transform().setPosition(Vec3(pos, 0.0f));
    o->addComponent<BoxCollider2D>()->setSize(size);
    if (body) o->addComponent<RigidBody2D>()->setBodyType(type);
    return o;
  }
};

// The box has 2.5 units to fall, which takes about 0.71 s. After 25 steps (0.5 s) it is still in
// free fall near -4.9; 150 more leave time to land with its centre at half its height.
TEST_F(World2, BodiesFallRestAndFollowTransformWrites) {
  box("Floor", Vec2(0, -0.5f), Vec2(50, 1), BodyType2D::Static, false);
  GameObject* b = box("Box", Vec2(0, 3), Vec2(1, 1), BodyType2D::Dynamic);
  b->transform().setPosition(Vec3(0, 3, 7));  // z is kept
  auto* r = b->getComponent<RigidBody2D>();
  step(25);
  EXPECT_NEAR(r->velocity().y, -9.81f * 0.5f, 0.1f);
  step(150);
  EXPECT_NEAR(b->transform().position().y, 0.5f, 0.03f);
  EXPECT_EQ(b->transform().position().z, 7.0f);
  b->transform().setPosition(Vec3(5, 4, 7));  // a teleport
  step();
  EXPECT_NEAR(r->position().x, 5.0f, 1e-4f);
  // NaN keeps the axis as it is, so x stays 5 while y becomes 10.
  r->setPositionKeep(NAN, 10.0f);
  EXPECT_NEAR(r->position().x, 5.0f, 1e-4f);
  EXPECT_NEAR(r->position().y, 10.0f, 1e-4f);
  r->setMass(3.0f);
  EXPECT_FLOAT_EQ(r->mass(), 3.0f);
  r->setGravityScale(0.0f);
  r->setVelocity(Vec2(0.0f));
  step(10);
  EXPECT_NEAR(r->position().y, 10.0f, 1e-3f);
}

TEST_F(World2, ContactEventsCarryImpulsesThatSumLikeTheHelper) {
  GameObject* g = box("Floor", Vec2(0, -0.5f), Vec2(50, 1), BodyType2D::Static, false);
  GameObject* b = box("Box", Vec2(0, 0.6f), Vec2(1, 1), BodyType2D::Dynamic);
  // Mass 2 makes the resting impulse 2 * 9.81 * 0.02, about 0.39 per step.
  b->getComponent<RigidBody2D>()->setMass(2.0f);
  auto* l = b->addComponent<Listener>();
  step(60);
  EXPECT_EQ(l->count('E'), 1);
  // Stay events are sent while the box is awake; once it sleeps, last still holds the final one.
  ASSERT_GT(l->count('S'), 0);
  const Collision2D& c = l->last;
  EXPECT_EQ(c.otherCollider, g->getComponent<Collider2D>());
  EXPECT_EQ(c.collider, b->getComponent<Collider2D>());
  EXPECT_NEAR(c.normal.y, 1.0f, 1e-4f);  // from the ground toward the box
  ASSERT_EQ(c.contactCount, 2);
  Vec2 sum(0.0f);
  for (int i = 0; i < c.contactCount; ++i) {
    const ContactPoint2D& p = c.contacts[static_cast<size_t>(i)];
    // The tangent is the normal turned clockwise: (0, 1) gives (1, 0). Formula and order match
    // totalImpulse, which allows the exact comparison below.
    sum += p.normal * p.normalImpulse + Vec2(p.normal.y, -p.normal.x) * p.tangentImpulse;
  }
  EXPECT_EQ(c.totalImpulse(), sum);
  // Resting: the ground carries the weight each step.
  EXPECT_NEAR(c.totalImpulse().y, 2.0f * 9.81f * 0.02f, 0.05f);
  // Destroying the floor removes its collider, and the pair's exit must still reach the box
  // exactly once.
  scene.destroy(g);
  step();
  EXPECT_EQ(l->count('X'), 1);
}

// The ball drops about 20 units in 100 steps, right through the zone from y 1 to -1. The zone has
// no body, and its listener still gets one enter and one exit.
TEST_F(World2, TriggersTellTheEnteringCollider) {
  GameObject* zone = box("Zone", Vec2(0, 0), Vec2(2, 2), BodyType2D::Static, false);
  zone->getComponent<Collider2D>()->setTrigger(true);
  auto* zl = zone->addComponent<Listener>();
  GameObject* b = box("Ball", Vec2(0, 5), Vec2(0.5f, 0.5f), BodyType2D::Dynamic);
  step(100);
  EXPECT_EQ(zl->count('e'), 1);
  EXPECT_EQ(zl->count('x'), 1);
  EXPECT_EQ(zl->log.front().second, b->getComponent<Collider2D>()->id());
  EXPECT_LT(b->transform().position().y, -2.0f);  // fell through: no push
}

// Along x, A spans -1 to 1, B -0.5 to 1.5 and C 5.5 to 6.5. The origin 0.2 lies in A and B; the
// numbers below follow from these edges.
TEST_F(World2, RaysPointQueriesAndBoxCasts) {
  GameObject* a = box("A", Vec2(0, 0), Vec2(2, 2), BodyType2D::Static, false);
  GameObject* b = box("B", Vec2(0.5f, 0), Vec2(2, 2), BodyType2D::Static, false);
  GameObject* c = box("C", Vec2(6, 0), Vec2(1, 1), BodyType2D::Static, false);
  // A length-0 ray inside two fixtures returns both, by creation id...
  auto both = w->raycastAll(Vec2(0.2f, 0), Vec2(1, 0), 0.0f, kAllLayers);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].collider, a->getComponent<Collider2D>());
  EXPECT_EQ(both[1].collider, b->getComponent<Collider2D>());
  // ...or by sorting order first.
  w->setSortingOrder([&](const Collider2D& col) { return &col.gameObject() == b ? 5 : 0; });
  auto ordered = w->overlapPointAll(Vec2(0.2f, 0));
  ASSERT_EQ(ordered.size(), 2u);
  EXPECT_EQ(ordered[0], b->getComponent<Collider2D>());
  // A ray starting inside a box reports it at fraction 0, the point at the origin.
  RaycastHit2D hit;
  ASSERT_TRUE(w->raycast(Vec2(0.2f, 0), Vec2(1, 0), &hit, 10.0f, kAllLayers));
  EXPECT_EQ(hit.fraction, 0.0f);
  EXPECT_EQ(hit.point, Vec2(0.2f, 0));
  auto all = w->raycastAll(Vec2(0.2f, 0), Vec2(1, 0), 10.0f, kAllLayers);
  ASSERT_EQ(all.size(), 3u);  // the own colliders count: "2 or more hits"
  EXPECT_EQ(all[2].collider, c->getComponent<Collider2D>());
  EXPECT_NEAR(all[2].point.x, 5.5f, 1e-3f);
  // The box cast returns the first hit point.
  RaycastHit2D bh;
  ASSERT_TRUE(w->boxCast(Vec2(3, 0), Vec2(0.5f, 0.5f), 0.0f, Vec2(1, 0), &bh, 8.0f, kAllLayers));
  EXPECT_EQ(bh.collider, c->getComponent<Collider2D>());
  EXPECT_NEAR(bh.point.x, 5.5f, 0.02f);
  // The box's front edge starts at 3.25 and meets C at 5.5, a travel of 2.25.
  EXPECT_NEAR(bh.distance, 2.25f, 0.02f);
  // Going left, the edge moves from 2.75 to 2.25 and stops short of B at 1.5. A null hit is
  // allowed.
  EXPECT_FALSE(w->boxCast(Vec2(3, 0), Vec2(0.5f, 0.5f), 0.0f, Vec2(-1, 0), nullptr, 0.5f, kAllLayers));
  // Circle overlap returns every collider.
  EXPECT_EQ(w->overlapCircleAll(Vec2(3, 0), 3.0f, kAllLayers).size(), 3u);
  // The circle reaches from x 0 to 6, over all three boxes. An inactive object and a disabled
  // collider each drop out without a step in between.
  c->setActive(false);
  EXPECT_EQ(w->overlapCircleAll(Vec2(3, 0), 3.0f, kAllLayers).size(), 2u);
  b->getComponent<Collider2D>()->setEnabled(false);
  EXPECT_EQ(w->overlapCircleAll(Vec2(3, 0), 3.0f, kAllLayers).size(), 1u);
}

// A disabled listener hears no contact, trigger or joint break; an enabled one beside it
// hears them all, and so does the first once enabled again.
TEST_F(World2, DisabledListenersHearNothing) {
  box("Floor", Vec2(0, -0.5f), Vec2(50, 1), BodyType2D::Static, false);
  GameObject* b = box("Box", Vec2(0, 2), Vec2(1, 1), BodyType2D::Dynamic);
  // The zone covers y -0.5 to 2.5, so the box starts inside it and comes to rest inside it: one
  // enter, and no exit until the move to x 10.
  GameObject* zone = box("Zone", Vec2(0, 1), Vec2(3, 3), BodyType2D::Static, false);
  zone->getComponent<Collider2D>()->setTrigger(true);
  auto* j = b->addComponent<FixedJoint2D>();
  j->setBreakForce(5.0f);  // less than its 9.8 N weight
  auto* off = b->addComponent<Listener>();
  auto* on = b->addComponent<Listener>();
  off->setEnabled(false);
  step(100);
  EXPECT_TRUE(off->log.empty());
  EXPECT_EQ(off->breaks, 0);
  EXPECT_EQ(on->breaks, 1);
  EXPECT_EQ(on->count('E'), 1);
  EXPECT_EQ(on->count('e'), 1);
  off->setEnabled(true);
  // Enabling replays nothing: the counts of 1 come from this move, which leaves the zone and lands
  // on the floor again.
  b->transform().setPosition(Vec3(10, 2, 0));  // out of the zone, then down again
  step(100);
  EXPECT_EQ(off->count('x'), 1);
  EXPECT_EQ(off->count('E'), 1);
}

// The right end drops, which turns the arm clockwise to negative angles. Gravity would take it to
// -90, so both -30 and -80 hold it back, and the second check shows that a live joint takes new
// limits.
TEST_F(World2, HingeLimitsChangedAtRunTimeApply) {
  GameObject* arm = box("Arm", Vec2(1, 5), Vec2(2, 0.2f), BodyType2D::Dynamic);
  auto* hinge = arm->addComponent<HingeJoint2D>();
  hinge->setAnchor(Vec2(-1, 0));  // pinned to the world at its left end
  hinge->setLimits(-30.0f, 30.0f);
  step(100);
  EXPECT_NEAR(hinge->jointAngle(), -30.0f, 2.0f);  // hangs on the lower limit
  hinge->setLimits(-80.0f, 30.0f);
  step(100);
  EXPECT_NEAR(hinge->jointAngle(), -80.0f, 2.0f);
}

TEST_F(World2, SliderLimitsChangedAtRunTimeApply) {
  GameObject* block = box("Block", Vec2(0, 5), Vec2(0.5f, 0.5f), BodyType2D::Dynamic);
  auto* slider = block->addComponent<SliderJoint2D>();  // along x, pinned to the world
  slider->setLimits(0.5f, -0.5f);
  EXPECT_FLOAT_EQ(slider->lowerTranslation(), -0.5f);
  EXPECT_FLOAT_EQ(slider->upperTranslation(), 0.5f);
  auto* body = block->getComponent<RigidBody2D>();
  // Velocity is set again before each step because the limit stops the block. Unhindered, 60 steps
  // at 5 would carry it 6 units.
  auto push = [&] {
    for (int i = 0; i < 60; ++i) {
      body->setVelocity(Vec2(5.0f, 0.0f));
      step();
    }
  };
  push();
  EXPECT_NEAR(block->transform().position().x, 0.5f, 0.05f);
  slider->setLimits(-0.5f, 2.0f);
  push();
  EXPECT_NEAR(block->transform().position().x, 2.0f, 0.05f);
  EXPECT_NEAR(block->transform().position().y, 5.0f, 0.05f);
}

TEST_F(World2, OverloadedJointBreaksNotifiesAndGoes) {
  GameObject* a = box("A", Vec2(0, 5), Vec2(1, 1), BodyType2D::Dynamic);
  auto* j = a->addComponent<FixedJoint2D>();
  j->setBreakForce(5.0f);  // less than its 9.8 N weight
  auto* l = a->addComponent<Listener>();
  // The Ref turns empty when the joint is destroyed, which shows it is removed and not just
  // switched off.
  Ref<Joint2D> handle(j);
  step(3);
  EXPECT_EQ(l->breaks, 1);
  EXPECT_GT(l->breakForce, 5.0f);
  EXPECT_FALSE(handle);
}

TEST_F(World2, SharedLayerMatrixAndSubtreeHelpers) {
  GameObject* g = box("Floor", Vec2(0, -0.5f), Vec2(50, 1), BodyType2D::Static, false);
  g->setLayer(testlayers::Floor);
  GameObject* water = box("Drop", Vec2(0, 2), Vec2(0.5f, 0.5f), BodyType2D::Dynamic);
  water->setLayer(testlayers::Liquid);  // Liquid and Floor do not collide
  step(60);
  // The floor's underside is at -1, so a lower y means the drop went right through.
  EXPECT_LT(water->transform().position().y, -1.0f);

  GameObject* mech = scene.createObject("Mech");
  GameObject* leg = scene.createObject("Leg", mech);
  // Leg carries both body and collider while Mech has neither, so both helpers must look below the
  // root.
  leg->addComponent<RigidBody2D>();
  auto* legCol = leg->addComponent<CircleCollider2D>();
  setBodyType2D(*mech, BodyType2D::Kinematic);
  EXPECT_EQ(leg->getComponent<RigidBody2D>()->bodyType(), BodyType2D::Kinematic);
  EXPECT_EQ(firstCollider2D(*mech), legCol);
}

TEST_F(World2, MirrorCopiesStaticBoxesAtTheZeroSection) {
  PhysicsWorld* w3 = scene.addSystem<PhysicsWorld>(scene);
  (void)w3;
  GameObject* level = scene.createObject("Level");
  GameObject* floor = scene.createObject("Floor", level);
  floor->transform().setPosition(Vec3(0, -0.5f, 0));
  // A depth of 4 around z 0 spans -2 to 2, so this box crosses the plane.
  floor->addComponent<BoxCollider>()->setSize(Vec3(20, 1, 4));
  floor->setLayer(testlayers::Floor);
  GameObject* far = scene.createObject("Far", level);
  far->transform().setPosition(Vec3(0, 3, 10));  // does not cross z = 0
  far->addComponent<BoxCollider>();
  GameObject* mirror = w->mirrorStaticBoxes(*level, layer::bit(testlayers::Floor) | layer::bit(testlayers::Default));
  ASSERT_EQ(mirror->childCount(), 1u);
  GameObject* ball = scene.createObject("Ball");
  ball->transform().setPosition(Vec3(0, 2, 0));
  ball->addComponent<CircleCollider2D>()->setRadius(0.25f);
  ball->addComponent<RigidBody2D>();
  step(100);
  EXPECT_NEAR(ball->transform().position().y, 0.25f, 0.03f);  // stands on the 2D copy of the floor
}

TEST_F(World2, CapsuleAndPolygonShapes) {
  GameObject* p = scene.createObject("Poly");
  auto* poly = p->addComponent<PolygonCollider2D>();
  std::vector<Vec2> circle;
  for (int i = 0; i < 12; ++i) circle.push_back(Vec2(std::cos(i * kPi / 6), std::sin(i * kPi / 6)));
  poly->setPoints(circle);  // more than Box2D's eight: split into a fan
  w->syncTransforms();
  // These points lie 0.71 and 1.27 from the centre of a polygon of radius 1. The second is within
  // the bounding square, so it shows that the real outline is tested.
  EXPECT_TRUE(poly->overlapPoint(Vec2(0.5f, 0.5f)));
  EXPECT_FALSE(poly->overlapPoint(Vec2(0.9f, 0.9f)));
  GameObject* c = scene.createObject("Cap");
  c->transform().setPosition(Vec3(5, 0, 0));
  auto* cap = c->addComponent<CapsuleCollider2D>();
  cap->setSize(Vec2(1, 3));
  w->syncTransforms();
  Bounds b = cap->bounds();
  EXPECT_NEAR(b.extents.x, 0.5f, 1e-3f);
  EXPECT_NEAR(b.extents.y, 1.5f, 1e-3f);
  // The end caps are circles of radius 0.5 around (5, 1) and (5, -1). The first point is 0.4 from
  // the upper centre, the second 0.64.
  EXPECT_TRUE(cap->overlapPoint(Vec2(5, 1.4f)));
  EXPECT_FALSE(cap->overlapPoint(Vec2(5.45f, 1.45f)));  // rounded corner
}

}  // namespace
}  // namespace engine
