// Queries: every cast kind with masks and the trigger policy, start overlaps, ordering,
// child hits and the hit record; and overlaps.
#include <functional>

#include "physics_test_util.hpp"

namespace engine::test {
namespace {

// Checks casts and overlaps against a row of unit boxes spaced along +z, then checks when queries
// rescan the scene. The constructor lays out the row, and the tests aim along z at height 0.5, so
// an expected distance is the near face minus the start, less the reach of the cast shape. A
// second rig, separate from this fixture, holds a wall, a box under a plain parent, a body and an
// empty branch; its tests change one thing, query at once and compare the world's scan counter.
// Tests alter their objects freely because each builds its own scene.
struct Queries : PhysicsFixture {
  GameObject *wall, *part, *water, *rect, *mech, *arm;
  // Creation order matters here: overlap results and zero-length casts come back by id, so the
  // floor must stay before the wall, the wall before the part, and so on along z.
  Queries() {
    ground()->setLayer(testlayers::Floor);
    wall = box("Wall", Vec3(0, 0.5f, 5), Vec3(1.0f), 0.0f);   // Default, static
    part = box("Part", Vec3(0, 0.5f, 10), Vec3(1.0f), 1.0f);  // Part, dynamic
    part->setLayer(testlayers::Part);
    // Kinematic keeps the part at z = 10 while frames run, so its near face stays at 9.5.
    rb(part)->setKinematic(true);
    water = box("Pool", Vec3(0, 0.5f, 15), Vec3(1.0f), 0.0f);  // trigger
    water->setLayer(testlayers::Liquid);
    col(water)->setTrigger(true);
    rect = box("Rect", Vec3(0, 0.5f, 20), Vec3(1.0f), 0.0f);  // selection rectangle
    rect->setLayer(testlayers::Hidden);
    col(rect)->setTrigger(true);
    mech = object("Mech", Vec3(0, 0.5f, 25));  // compound: hit names the child
    mech->addComponent<RigidBody>()->setKinematic(true);
    // The arm sits half a unit in front of its parent, so its box spans z 25 to 26 while the
    // mech's origin lies on its near face. The mech has no collider of its own, so a hit here must
    // name the arm.
    arm = object("Arm", Vec3(0, 0, 0.5f), identityQuat(), mech);
    arm->addComponent<BoxCollider>()->setSize(Vec3(1.0f, 1.0f, 1.0f));
    arm->setLayer(testlayers::Tool);
    step();
  }
  GameObject* named(const std::string& n) const {
    for (GameObject* o : {wall, part, water, rect, mech, arm})
      if (o->name() == n) return o;
    return nullptr;
  }
};

enum class Kind { Ray, Sphere, Box, Capsule };

// One row of the cast table. The size of the cast shape is not in the row but fixed in the switch
// below, so a change there also changes the expected distances.
struct CastCase {
  const char* name;
  Kind kind;
  Vec3 origin;
  Vec3 dir;
  float maxDistance;
  uint32_t mask;
  TriggerPolicy policy;
  const char* expect;  // collider object name, or nullptr for no hit
  float distance;      // expected distance when hit
};

TEST_F(Queries, FirstHitTable) {
  // Height 0.5 runs through the box centres and clears the floor at y = 0 for each shape; the box
  // reaches lowest to 0.25 and the capsule to 0.2.
  const Vec3 o(0, 0.5f, 0), z(0, 0, 1);
  const uint32_t all = kAllLayers;
  // Near faces lie at 4.5, 9.5, 14.5, 19.5 and 25. A direction seven times too long still gives
  // 4.5, so distance is in world units, while a zero direction hits nothing. The rectangle row
  // passes Collide yet reaches the arm at 25 - 18 = 7, so there the mask and not the trigger
  // policy hides the rectangle. Rows starting inside the wall pass on to the part: a first-hit
  // cast leaves out what it overlaps at the start.
  const CastCase cases[] = {
      {"ray default mask", Kind::Ray, o, z, kInfinity, PhysicsLayers::queryMask(), TriggerPolicy::UseGlobal, "Wall",
       4.5f},
      {"ray body parts only", Kind::Ray, o, z, kInfinity, layer::bit(testlayers::Part), TriggerPolicy::UseGlobal,
       "Part", 9.5f},
      {"ray short of the wall", Kind::Ray, o, z, 4.0f, PhysicsLayers::queryMask(), TriggerPolicy::UseGlobal, nullptr,
       0},
      {"ray zero direction", Kind::Ray, o, Vec3(0.0f), kInfinity, all, TriggerPolicy::UseGlobal, nullptr, 0},
      {"ray unnormalised direction", Kind::Ray, o, z * 7.0f, kInfinity, PhysicsLayers::queryMask(),
       TriggerPolicy::UseGlobal, "Wall", 4.5f},
      {"water hit by policy", Kind::Ray, o, z, kInfinity, layer::bit(testlayers::Liquid), TriggerPolicy::Collide,
       "Pool", 14.5f},
      {"water ignored by policy", Kind::Ray, o, z, kInfinity, layer::bit(testlayers::Liquid), TriggerPolicy::Ignore,
       nullptr, 0},
      {"water hit by global default", Kind::Ray, o, z, kInfinity, layer::bit(testlayers::Liquid),
       TriggerPolicy::UseGlobal, "Pool", 14.5f},
      {"default mask skips the rectangle", Kind::Ray, Vec3(0, 0.5f, 18), z, kInfinity, PhysicsLayers::queryMask(),
       TriggerPolicy::Collide, "Arm", 7.0f},
      {"rectangle when asked", Kind::Ray, Vec3(0, 0.5f, 18), z, kInfinity, layer::bit(testlayers::Hidden),
       TriggerPolicy::Collide, "Rect", 1.5f},
      {"ray starting inside the wall misses it", Kind::Ray, Vec3(0, 0.5f, 5), z, kInfinity,
       PhysicsLayers::queryMask() & ~layer::bit(testlayers::Liquid), TriggerPolicy::Ignore, "Part", 4.5f},
      {"box starting inside the wall misses it", Kind::Box, Vec3(0, 0.5f, 5), z, kInfinity,
       PhysicsLayers::queryMask() & ~layer::bit(testlayers::Liquid), TriggerPolicy::Ignore, "Part", 4.25f},
      {"sphere starting inside the wall misses it", Kind::Sphere, Vec3(0, 0.5f, 5), z, kInfinity,
       PhysicsLayers::queryMask() & ~layer::bit(testlayers::Liquid), TriggerPolicy::Ignore, "Part", 4.5f - 0.12f},
      {"sphere", Kind::Sphere, o, z, kInfinity, PhysicsLayers::queryMask(), TriggerPolicy::UseGlobal, "Wall",
       4.5f - 0.12f},
      {"box", Kind::Box, o, z, kInfinity, PhysicsLayers::queryMask(), TriggerPolicy::UseGlobal, "Wall", 4.25f},
      {"capsule", Kind::Capsule, o, z, kInfinity, PhysicsLayers::queryMask(), TriggerPolicy::UseGlobal, "Wall", 4.4f},
      {"lift ray down on ground", Kind::Ray, Vec3(3, 5, 0), Vec3(0, -1, 0), 1000.0f, layer::bit(testlayers::Floor),
       TriggerPolicy::UseGlobal, "Floor", 5.0f},
  };
  for (const CastCase& c : cases) {
    SCOPED_TRACE(c.name);
    RaycastHit hit;
    bool got = false;
    switch (c.kind) {
      case Kind::Ray:
        got = world->raycast(c.origin, c.dir, &hit, c.maxDistance, c.mask, c.policy);
        break;
      case Kind::Sphere:
        // Radius 0.12 makes the sphere touch the wall at 4.5 - 0.12 = 4.38.
        got = world->sphereCast(c.origin, 0.12f, c.dir, &hit, c.maxDistance, c.mask, c.policy);
        break;
      case Kind::Box:
        // The size given is half extents, so the leading face is 0.25 ahead of the origin and
        // meets the wall at 4.25.
        got = world->boxCast(c.origin, Vec3(0.25f), c.dir, &hit, identityQuat(), c.maxDistance, c.mask, c.policy);
        break;
      case Kind::Capsule:
        // The two points are the centres of the end caps, on an upright axis across the cast. Only
        // the radius of 0.1 shortens the distance, giving 4.4.
        got = world->capsuleCast(c.origin - Vec3(0, 0.2f, 0), c.origin + Vec3(0, 0.2f, 0), 0.1f, c.dir, &hit,
                                 c.maxDistance, c.mask, c.policy);
        break;
    }
    // Rows without a hit stop here, before the hit record is read, since its collider is
    // meaningful only after a hit.
    if (!c.expect) {
      EXPECT_FALSE(got);
      continue;
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(hit.collider->gameObject().name(), c.expect);
    // The tolerance of 0.02 is well below the smallest shape reach of 0.1, so a cast that ignored
    // its radius would still fail.
    EXPECT_NEAR(hit.distance, c.distance, 0.02f);
  }
  // With the global switch off, a query that names no policy passes through the pool that the same
  // ray found at 14.5 in the table. A null hit pointer is accepted when just the yes or no answer
  // is wanted.
  world->setQueriesHitTriggers(false);
  EXPECT_FALSE(world->raycast(Vec3(0, 0.5f, 0), Vec3(0, 0, 1), nullptr, kInfinity, layer::bit(testlayers::Liquid)));
}

TEST_F(Queries, HitRecordNamesTheChildItsBodyAndTheBodysObject) {
  RaycastHit hit;
  // Starting at z = 22 puts the ray past the rectangle, which ends at 20.5, so the arm is the
  // first thing ahead.
  ASSERT_TRUE(world->raycast(Vec3(0, 0.5f, 22), Vec3(0, 0, 1), &hit));
  EXPECT_EQ(hit.collider, col(arm));
  EXPECT_EQ(hit.body, rb(mech));
  // The object of a hit is the one holding the body when there is a body, here the mech and not
  // the arm that was struck.
  EXPECT_EQ(hit.object, mech);
  EXPECT_EQ(hit.faceIndex, -1);
  EXPECT_EQ(hit.textureCoord, Vec2(0.0f));
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
  EXPECT_NEAR(hit.point.z, 25.0f, 1e-3f);
  // Repeating the same ray must give an equal record, so callers can compare hits between queries.
  RaycastHit again;
  ASSERT_TRUE(world->raycast(Vec3(0, 0.5f, 22), Vec3(0, 0, 1), &again));
  EXPECT_EQ(hit, again);
  RaycastHit other;
  ASSERT_TRUE(world->raycast(Vec3(0, 0.5f, 0), Vec3(0, 0, 1), &other));
  EXPECT_FALSE(hit == other);
  // A static collider has no body, and the object then falls back to the collider's own.
  EXPECT_EQ(other.body, nullptr);
  EXPECT_EQ(other.object, wall);
}

TEST_F(Queries, AllHitsComeSortedAndStartOverlapsAtDistanceZero) {
  // Collide lets both triggers into the list and the full mask lets in the hidden layer. The floor
  // is absent because the ray runs parallel to it, half a unit above.
  auto hits = world->raycastAll(Vec3(0, 0.5f, -1), Vec3(0, 0, 1), kInfinity, kAllLayers, TriggerPolicy::Collide);
  std::vector<std::string> names;
  for (auto& h : hits) names.push_back(h.collider->gameObject().name());
  EXPECT_EQ(names, (std::vector<std::string>{"Wall", "Part", "Pool", "Rect", "Arm"}));
  for (size_t i = 1; i < hits.size(); ++i) EXPECT_LE(hits[i - 1].distance, hits[i].distance);

  // Starting inside the wall: all-hits reports it at 0, with the normal against the cast.
  auto inside = world->sphereCastAll(Vec3(0, 0.5f, 5), 0.1f, Vec3(0, 0, 1), 10.0f, PhysicsLayers::queryMask(),
                                     TriggerPolicy::Ignore);
  // The size is asserted before indexing. Besides the wall at 0, the part is met at 9.5 - 0.1 - 5
  // = 4.4, within the range of 10.
  ASSERT_GE(inside.size(), 2u);
  EXPECT_EQ(inside[0].collider, col(wall));
  EXPECT_EQ(inside[0].distance, 0.0f);
  EXPECT_EQ(inside[0].normal, Vec3(0, 0, -1));
  EXPECT_EQ(inside[0].point, Vec3(0, 0.5f, 5));  // the origin lies inside: its own closest point
  EXPECT_EQ(inside[1].collider, col(part));

  // A zero-length all-hits cast is an overlap test: every overlap at distance 0, by id.
  auto zero = world->sphereCastAll(Vec3(0, 0.1f, 5), 0.6f, Vec3(0, 0, 1), 0.0f, kAllLayers);
  // The sphere spans y -0.5 to 0.7 at the wall's centre, so it overlaps the floor and the wall and
  // nothing else. With both distances at 0, the id decides the order.
  ASSERT_EQ(zero.size(), 2u);
  for (auto& h : zero) EXPECT_EQ(h.distance, 0.0f);
  EXPECT_LT(zero[0].collider->id(), zero[1].collider->id());
  auto zeroBox = world->boxCastAll(Vec3(0, 0.5f, 10), Vec3(2, 0.3f, 0.3f), Vec3(1, 0, 0), identityQuat(), 0.0f,
                                   layer::bit(testlayers::Part));
  // The box is centred on the part and is 4 wide along the cast, yet the part is reported once.
  ASSERT_EQ(zeroBox.size(), 1u);
  EXPECT_EQ(zeroBox[0].collider, col(part));
}

TEST_F(Queries, OverlapsUseMasksAndTheTriggerPolicy) {
  // The sphere spans y 0.2 to 2.2 and z 14 to 16. It dips into the pool, whose top is at 1, but
  // stays 0.2 above the floor, which is why the floor mask finds nothing.
  struct Row {
    const char* name;
    uint32_t mask;
    TriggerPolicy policy;
    std::vector<std::string> expect;
  } rows[] = {
      {"all", kAllLayers, TriggerPolicy::Collide, {"Pool"}},
      {"triggers ignored", kAllLayers, TriggerPolicy::Ignore, {}},
      {"water mask", layer::bit(testlayers::Liquid), TriggerPolicy::UseGlobal, {"Pool"}},
      {"ground mask", layer::bit(testlayers::Floor), TriggerPolicy::UseGlobal, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<std::string> got;
    for (Collider* c : world->overlapSphere(Vec3(0, 1.2f, 15), 1.0f, r.mask, r.policy))
      got.push_back(c->gameObject().name());
    EXPECT_EQ(got, r.expect);
  }
  // Half extents of 3 along z cover 4.5 to 10.5, which takes in the wall and the part. Read as
  // full sizes they would cover 6 to 9 and miss both.
  auto boxes = world->overlapBox(Vec3(0, 0.5f, 7.5f), Vec3(0.1f, 0.1f, 3.0f), identityQuat(), kAllLayers);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], col(wall));  // sorted by creation id
  EXPECT_EQ(boxes[1], col(part));
  // The capsule reaches from z 18.8 to 26.2, past the pool's end at 15.5. The rectangle is a
  // trigger, so it is found only because the policy is Collide.
  auto caps = world->overlapCapsule(Vec3(0, 0.5f, 19), Vec3(0, 0.5f, 26), 0.2f, kAllLayers, TriggerPolicy::Collide);
  ASSERT_EQ(caps.size(), 2u);
  EXPECT_EQ(caps[0], col(rect));
  EXPECT_EQ(caps[1], col(arm));
}

TEST_F(Queries, DisabledInactiveAndDeadCollidersAreNeverReported) {
  RaycastHit hit;
  // Each change removes the nearest remaining collider, and the next ray must reach the one behind
  // it with no frame or explicit sync in between.
  col(wall)->setEnabled(false);
  ASSERT_TRUE(world->raycast(Vec3(0, 0.5f, 0), Vec3(0, 0, 1), &hit));
  EXPECT_EQ(hit.collider, col(part));
  part->setActive(false);
  // With the part gone the pool is next in line, so triggers are ignored from here on to let the
  // ray reach the arm.
  ASSERT_TRUE(world->raycast(Vec3(0, 0.5f, 0), Vec3(0, 0, 1), &hit, kInfinity, PhysicsLayers::queryMask(),
                             TriggerPolicy::Ignore));
  EXPECT_EQ(hit.collider, col(arm));
  scene.destroy(mech);  // dead at once, even before the end of the frame
  EXPECT_FALSE(world->raycast(Vec3(0, 0.5f, 0), Vec3(0, 0, 1), &hit, kInfinity, PhysicsLayers::queryMask(),
                              TriggerPolicy::Ignore));
}

TEST_F(Queries, TeleportsAndLayerChangesReachQueriesAtOnce) {
  // The wall's near face moves to z = 1.5, and the ray must see this without a frame having run.
  wall->transform().setPosition(Vec3(0, 0.5f, 2));
  RaycastHit hit;
  ASSERT_TRUE(world->raycast(Vec3(0, 0.5f, 0), Vec3(0, 0, 1), &hit));
  EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);
  // The default query mask leaves out this layer, so the wall stays in place but the ray passes on
  // to the part.
  wall->setLayer(testlayers::Hidden);
  ASSERT_TRUE(world->raycast(Vec3(0, 0.5f, 0), Vec3(0, 0, 1), &hit, kInfinity, PhysicsLayers::queryMask(),
                             TriggerPolicy::Ignore));
  EXPECT_EQ(hit.collider, col(part));
}

TEST_F(Queries, ARayStartingJustAboveAFaceHitsIt) {
  const float sizes[] = {1.0f, 40.0f, 200.0f};
  // Starts a few millimetres above the face are the risky ones: a first-hit cast skips what it
  // starts inside, so treating such a start as touching would lose the hit.
  const float heights[] = {0.002f, 0.006f, 0.009f, 0.05f};
  float x = 0.0f;
  for (float size : sizes) {
    // The running sum puts slab centres at x = 301, 641 and 1141, clear of each other and of the
    // floor, which ends at x = 100.
    x += size + 300.0f;
    box("Slab", Vec3(x, -100.5f, 0), Vec3(size, 1, size), 0.0f);
    for (float h : heights) {
      SCOPED_TRACE(testing::Message() << "size " << size << " height " << h);
      RaycastHit hit;
      // The offset of 0.2 stays on the smallest slab, whose half width is 0.5. From height 0.05
      // the slanted path to the face is about 0.052, well within the range of 1.
      ASSERT_TRUE(world->raycast(Vec3(x + 0.2f, -100 + h, 0.1f), glm::normalize(Vec3(0.3f, -1, 0.1f)), &hit, 1.0f));
      EXPECT_NEAR(hit.point.y, -100.0f, 1e-3f);
      EXPECT_LT(glm::length(hit.normal - Vec3(0, 1, 0)), 1e-3f);
    }
  }
}

// Queries skip the rescan of bodies and colliders unless something it reads has changed.
struct ScanRig {
  Scene scene;
  PhysicsWorld* world;
  GameObject *wall, *holder, *held, *body, *loose, *looseChild;
  // The three colliders stand at z = 5 on separate lines, x = 0, 5 and 10, so a ray down one line
  // sees one object. Each is a unit box with its near face at 4.5 until a test changes it.
  ScanRig() {
    log::setConsoleLevel(log::Level::Error);
    world = scene.addSystem<PhysicsWorld>(scene);
    wall = make("Wall", Vec3(0, 0.5f, 5), nullptr);  // static
    holder = scene.createObject("Holder");           // no physics of its own
    holder->transform().setPosition(Vec3(5, 0, 0));
    held = make("Held", Vec3(0, 0.5f, 5), holder);
    body = make("Body", Vec3(10, 0.5f, 5), nullptr);
    body->addComponent<RigidBody>()->setUseGravity(false);
    loose = scene.createObject("Loose");  // nothing below it is simulated
    looseChild = scene.createObject("LooseChild", loose);
    // The frame and the sync use up the changes made by building the rig, so any scan counted
    // later comes from the test's own change.
    scene.frame(scene.time().fixedDelta());
    world->syncTransforms();
  }
  // The position is local, which for a root equals the world position. Held therefore lands at x =
  // 5 through its holder.
  GameObject* make(const char* name, const Vec3& local, GameObject* parent) {
    GameObject* o = scene.createObject(name, parent);
    o->transform().setLocalPosition(local);
    o->addComponent<BoxCollider>();
    return o;
  }
  // Distance along +z from (x, 0.5, 0) to the first collider, -1 for none.
  float rayAt(float x, uint32_t mask = kAllLayers, RaycastHit* out = nullptr) {
    RaycastHit h;
    // A miss leaves the caller's record untouched; -1 cannot be mistaken for a hit, whose distance
    // is never negative.
    if (!world->raycast(Vec3(x, 0.5f, 0), Vec3(0, 0, 1), &h, 50.0f, mask)) return -1.0f;
    if (out) *out = h;
    return h.distance;
  }
};

TEST(QueryScan, AQueryRightAfterEachKindOfChangeSeesIt) {
  struct Case {
    const char* name;
    std::function<void(ScanRig&)> change;
    std::function<bool(ScanRig&)> sees;
  };
  auto near = [](float d, float want) { return std::fabs(d - want) < 1e-3f; };
  // Expected values follow the near face. Scaling the holder by 2 along z moves Held from 5 to 10
  // and its half depth from 0.5 to 1, giving 9. Turning the wall by 30 degrees lengthens the way
  // from its centre to its face to 0.5 / cos 30 = 0.577, giving 4.423. Moving the collider's
  // centre by 2 gives 7 - 0.5 = 6.5.
  const Case cases[] = {
      {"static collider moved", [](ScanRig& r) { r.wall->transform().setPosition(Vec3(0, 0.5f, 8)); },
       [&](ScanRig& r) { return near(r.rayAt(0), 7.5f); }},
      {"ancestor without physics moved", [](ScanRig& r) { r.holder->transform().setPosition(Vec3(5, 0, 3)); },
       [&](ScanRig& r) { return near(r.rayAt(5), 7.5f); }},
      {"body moved", [](ScanRig& r) { r.body->transform().setPosition(Vec3(10, 0.5f, 8)); },
       [&](ScanRig& r) { return near(r.rayAt(10), 7.5f); }},
      {"rotated", [](ScanRig& r) { r.wall->transform().setRotation(euler(0, 30, 0)); },
       [&](ScanRig& r) { return near(r.rayAt(0), 5.0f - 0.5f / std::cos(glm::radians(30.0f))); }},
      {"ancestor scaled", [](ScanRig& r) { r.holder->transform().setLocalScale(Vec3(1, 1, 2)); },
       [&](ScanRig& r) { return near(r.rayAt(5), 9.0f); }},
      {"scaled", [](ScanRig& r) { r.wall->transform().setLocalScale(Vec3(3)); },
       [&](ScanRig& r) { return near(r.rayAt(0), 3.5f); }},
      {"re-parented under a body", [](ScanRig& r) { r.held->setParent(r.body); },
       [&](ScanRig& r) {
         RaycastHit h;
         // Re-parenting keeps the world pose, so the distance stays 4.5 and the new owning body is
         // the only sign that the change was seen.
         return near(r.rayAt(5, kAllLayers, &h), 4.5f) && h.collider == r.held->getComponent<Collider>() &&
                h.body == r.body->getComponent<RigidBody>();
       }},
      {"layer", [](ScanRig& r) { r.wall->setLayer(5); }, [&](ScanRig& r) { return r.rayAt(0, ~layer::bit(5)) < 0.0f; }},
      {"deactivated", [](ScanRig& r) { r.holder->setActive(false); }, [&](ScanRig& r) { return r.rayAt(5) < 0.0f; }},
      {"collider size", [](ScanRig& r) { r.wall->getComponent<BoxCollider>()->setSize(Vec3(3)); },
       [&](ScanRig& r) { return near(r.rayAt(0), 3.5f); }},
      {"collider centre", [](ScanRig& r) { r.wall->getComponent<BoxCollider>()->setCenter(Vec3(0, 0, 2)); },
       [&](ScanRig& r) { return near(r.rayAt(0), 6.5f); }},
      {"body disabled", [](ScanRig& r) { r.body->getComponent<RigidBody>()->setEnabled(false); },
       [&](ScanRig& r) {
         RaycastHit h;
         // The collider outlives its disabled body as a static one: still hit at 4.5, but with no
         // body in the record.
         return near(r.rayAt(10, kAllLayers, &h), 4.5f) && h.body == nullptr;
       }},
      {"body destroyed", [](ScanRig& r) { r.scene.destroy(r.body->getComponent<RigidBody>()); },
       [&](ScanRig& r) {
         RaycastHit h;
         return near(r.rayAt(10, kAllLayers, &h), 4.5f) && h.body == nullptr;
       }},
      {"ancestor destroyed", [](ScanRig& r) { r.scene.destroy(r.holder); },
       [&](ScanRig& r) { return r.rayAt(5) < 0.0f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig per case keeps one change from hiding or causing a scan in the next.
    ScanRig r;
    c.change(r);
    EXPECT_TRUE(c.sees(r));
    // The count is read after the first query has absorbed the change, so the second query must
    // add nothing.
    uint64_t scans = r.world->scanCount();
    r.rayAt(0);
    EXPECT_EQ(r.world->scanCount(), scans) << "a second query rescanned";
  }
}

TEST(QueryScan, AQueryAfterAnUnrelatedChangeDoesNotRescan) {
  struct Case {
    const char* name;
    std::function<void(ScanRig&)> change;
  };
  // Loose and its child have no colliders or bodies, so whatever happens to them cannot alter a
  // query result. Each case must leave the counter still.
  const Case cases[] = {
      {"nothing", [](ScanRig&) {}},
      {"move", [](ScanRig& r) { r.loose->transform().setPosition(Vec3(1, 2, 3)); }},
      {"child move", [](ScanRig& r) { r.looseChild->transform().setLocalRotation(euler(0, 30, 0)); }},
      {"scale", [](ScanRig& r) { r.loose->transform().setLocalScale(Vec3(2)); }},
      {"layer", [](ScanRig& r) { r.loose->setLayerRecursive(5); }},
      {"re-parent", [](ScanRig& r) { r.looseChild->setParent(nullptr); }},
      {"deactivate", [](ScanRig& r) { r.loose->setActive(false); }},
      {"destroy", [](ScanRig& r) { r.scene.destroy(r.looseChild); }},
      {"collider moved away",
       [](ScanRig& r) {
         // Once moved out, the old parent no longer counts it.
         r.held->setParent(nullptr);
         // Moving Held out is a relevant change in itself. Syncing here absorbs it, so that what
         // is measured is just the later move of the holder, which no longer has a collider below
         // it.
         r.world->syncTransforms();
         r.holder->transform().setPosition(Vec3(-5, 0, 0));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanRig r;
    c.change(r);
    // Read after the change but before the ray, so a scan caused by the query itself would show.
    uint64_t scans = r.world->scanCount();
    EXPECT_NEAR(r.rayAt(0), 4.5f, 1e-3f);
    EXPECT_EQ(r.world->scanCount(), scans);
  }
}

// The step's own pose write-back leaves queries in sync unless it moved something it does not
// write (a kinematic body riding on a dynamic one).
TEST(QueryScan, AfterAStepQueriesSeeWhereBodiesWent) {
  ScanRig r;
  r.body->getComponent<RigidBody>()->setUseGravity(true);
  r.body->transform().setPosition(Vec3(10, 5, 5));
  // The rider is a child of a falling body, so its world position changes through its parent and
  // not through a write of its own pose.
  GameObject* rider = r.make("Rider", Vec3(0, 1, 0), r.body);
  rider->addComponent<RigidBody>()->setKinematic(true);
  GameObject* faller = r.make("Faller", Vec3(20, 5, 5), nullptr);
  faller->addComponent<RigidBody>();
  for (int i = 0; i < 10; ++i) r.scene.frame(r.scene.time().fixedDelta());
  // Takes the transform as the truth and drops a ray from 3 above it, expecting the top face half
  // a unit over the centre. The collider is compared too, so Body can be checked only once the
  // rider standing above it is gone.
  auto sees = [&](GameObject* o) {
    Vec3 at = o->transform().position();
    RaycastHit h;
    return r.world->raycast(at + Vec3(0, 3, 0), Vec3(0, -1, 0), &h, 10.0f) &&
           h.collider == o->getComponent<Collider>() && std::fabs(h.point.y - (at.y + 0.5f)) < 1e-3f;
  };
  // Guards the test itself: the faller must have dropped by more than 0.1, far beyond the 0.001
  // tolerance, or a stale pose would pass unnoticed.
  ASSERT_LT(faller->transform().position().y, 4.9f);
  // Only written bodies moved near the faller, but the rider moved unwritten: one scan.
  uint64_t scans = r.world->scanCount();
  EXPECT_TRUE(sees(rider));
  EXPECT_TRUE(sees(faller));
  // The first query pays for the scan and the second reuses it, hence exactly one for the pair.
  EXPECT_EQ(r.world->scanCount(), scans + 1);
  // Without the rider every write of the step is the world's own: no scan at all.
  r.scene.destroy(rider);
  // Destroying the rider is itself a change, so frames run before the counter is read again.
  r.scene.frame(r.scene.time().fixedDelta());
  r.scene.frame(r.scene.time().fixedDelta());
  scans = r.world->scanCount();
  EXPECT_TRUE(sees(faller));
  EXPECT_TRUE(sees(r.body));
  EXPECT_EQ(r.world->scanCount(), scans);
}

TEST_F(Queries, ColliderQueriesBoundsExtentsAndClosestPoint) {
  GameObject* b = box("B", Vec3(10, 2, 0), Vec3(2, 1, 4), 0.0f);
  b->transform().setLocalScale(Vec3(2, 1, 1));
  world->syncTransforms();
  auto* bc = b->getComponent<BoxCollider>();
  // Size (2, 1, 4) under scale (2, 1, 1) is 4 by 1 by 4 in the world, so the half extents are (2,
  // 0.5, 2) and x runs from 8 to 12.
  EXPECT_EQ(bc->worldExtents(), Vec3(2, 0.5f, 2));
  Bounds bb = bc->bounds();
  EXPECT_NEAR(glm::length(bb.min() - Vec3(8, 1.5f, -2)), 0.0f, 1e-3f);
  EXPECT_NEAR(glm::length(bb.max() - Vec3(12, 2.5f, 2)), 0.0f, 1e-3f);
  EXPECT_EQ(bc->closestPoint(Vec3(10.5f, 2, 0)), Vec3(10.5f, 2, 0));  // inside: the point itself
  EXPECT_NEAR(glm::length(bc->closestPoint(Vec3(20, 2, 0)) - Vec3(12, 2, 0)), 0.0f, 1e-3f);
  EXPECT_TRUE(bc->contains(Vec3(11.9f, 2.4f, 1.9f)));
  EXPECT_FALSE(bc->contains(Vec3(12.1f, 2, 0)));
  // Without a body the hit object is the collider's own; under a body, as for the arm below, it is
  // the body's object.
  EXPECT_EQ(&bc->hitObject(), b);
  EXPECT_EQ(col(arm)->attachedBody(), rb(mech));
  EXPECT_EQ(&col(arm)->hitObject(), mech);
  // Capsule and convex mesh closest points.
  GameObject* c = object("Cap", Vec3(-10, 2, 0));
  auto* cap = c->addComponent<CapsuleCollider>();
  cap->setRadius(0.5f);
  cap->setHeight(3.0f);
  // Height counts the caps, so the top is at 2 + 1.5 = 3.5. The straight side covers y 1 to 3, so
  // the point at height 2.5 below projects sideways onto x = -10 + 0.5.
  EXPECT_NEAR(glm::length(cap->closestPoint(Vec3(-10, 10, 0)) - Vec3(-10, 3.5f, 0)), 0.0f, 1e-3f);
  EXPECT_NEAR(glm::length(cap->closestPoint(Vec3(-5, 2.5f, 0)) - Vec3(-9.5f, 2.5f, 0)), 0.0f, 1e-3f);
  GameObject* m = object("Mesh", Vec3(-20, 2, 0));
  auto* mesh = m->addComponent<MeshCollider>();
  std::vector<Vec3> cube;
  // The three low bits of i choose the sign on each axis, giving the eight corners of a cube of
  // side 2.
  for (int i = 0; i < 8; ++i) cube.push_back(Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1));
  cube.push_back(Vec3(0.0f));  // interior points are dropped by the hull
  mesh->setPoints(cube);
  world->syncTransforms();
  EXPECT_TRUE(mesh->contains(Vec3(-20.5f, 2.5f, 0.5f)));
  EXPECT_NEAR(mesh->closestPoint(Vec3(-20, 10, 0)).y, 3.0f, 0.02f);
  RaycastHit hit;
  ASSERT_TRUE(world->raycast(Vec3(-20, 10, 0), Vec3(0, -1, 0), &hit));
  EXPECT_EQ(hit.collider, mesh);
}

TEST_F(Queries, DegenerateMeshIsSkippedWithAWarning) {
  // The capture must exist before the sync, during which the hull is built and the warning logged.
  log::Capture cap;
  GameObject* m = object("Flat", Vec3(30, 2, 0));
  auto* mesh = m->addComponent<MeshCollider>();
  mesh->setPoints({Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(1, 1, 0)});  // zero thickness
  world->syncTransforms();
  EXPECT_TRUE(cap.contains("physics: mesh collider skipped: degenerate hull (Flat)"));
  // The ray crosses the middle of the flat square, so a hit would mean the rejected hull had been
  // kept after all.
  EXPECT_FALSE(world->raycast(Vec3(30.5f, 2.5f, -5), Vec3(0, 0, 1), nullptr, 10.0f, kAllLayers));
  // Large clouds are cut down to at most 255 hull points, and still collide.
  std::vector<Vec3> ball;
  for (int i = 0; i < 2000; ++i) {
    // Even steps in v give even steps in height from 1 to -1, while u turns each point by about
    // 0.618 of a circle, which spreads the points evenly over a unit sphere.
    float u = i * 0.61803398875f, v = (i + 0.5f) / 2000.0f;
    float th = 2.0f * kPi * (u - std::floor(u)), ph = std::acos(1.0f - 2.0f * v);
    ball.push_back(Vec3(std::sin(ph) * std::cos(th), std::cos(ph), std::sin(ph) * std::sin(th)));
  }
  // New points on the same collider must replace the failed hull, so a degenerate mesh can
  // recover.
  mesh->setPoints(ball);
  world->syncTransforms();
  RaycastHit hit;
  ASSERT_TRUE(world->raycast(Vec3(30, 2, -5), Vec3(0, 0, 1), &hit, 10.0f, kAllLayers));
  // The sphere's near side is at z = -1, 4 from the start. The tolerance allows for flat hull
  // faces lying slightly inside the true sphere.
  EXPECT_NEAR(hit.distance, 4.0f, 0.05f);
}

}  // namespace
}  // namespace engine::test
