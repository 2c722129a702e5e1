// Contact and trigger events: pairs per child collider, enter/stay/exit exactly once (also
// when a side is deactivated or destroyed mid-contact), impact data, delivery, layers and
// ignore pairs.
#include "physics_test_util.hpp"

namespace engine::test {
namespace {

using Contacts = PhysicsFixture;

// Logs every event of the scene, in delivery order, as "<kind><a>-<b>" with collider ids.
struct Journal {
  std::vector<std::pair<char, PairKey>> entries;
};

class JournalRecorder : public Component, public ContactListener {
 public:
  Journal* journal = nullptr;
  void onCollisionEnter(const Collision& c) override { add('E', c); }
  void onCollisionStay(const Collision& c) override { add('S', c); }
  void onCollisionExit(const Collision& c) override { add('X', c); }

 private:
  void add(char k, const Collision& c) {
    if (journal) journal->entries.push_back({k, c.pair});
  }
};

TEST_F(Contacts, FootOnTwoBoxesCountsTwoAndEndsOnDeleteAndDisable) {
  GameObject* left = box("Left", Vec3(-0.6f, 0.5f, 0), Vec3(1.0f), 0.0f);
  GameObject* right = box("Right", Vec3(0.6f, 0.5f, 0), Vec3(1.0f), 0.0f);
  GameObject* foot = box("Foot", Vec3(0, 1.1f, 0), Vec3(2.0f, 0.2f, 0.5f));
  rb(foot)->setConstraints(freeze::Rotation);
  auto* rec = foot->addComponent<Recorder>();
  seconds(1.0f);
  EXPECT_EQ(rec->count('E'), 2);
  EXPECT_EQ(rec->count('E', col(left)->id()), 1);
  EXPECT_EQ(rec->count('E', col(right)->id()), 1);
  EXPECT_EQ(rec->touching(), 2);
  EXPECT_GT(rec->count('S'), 0);

  const uint64_t leftId = col(left)->id();
  scene.destroy(left);
  step();
  EXPECT_EQ(rec->count('X'), 1);
  EXPECT_EQ(rec->count('X', leftId), 1);
  EXPECT_EQ(rec->touching(), 1);
  seconds(0.5f);
  EXPECT_EQ(rec->count('X'), 1);  // no second end for the same pair

  col(foot)->setEnabled(false);
  step();
  EXPECT_EQ(rec->touching(), 0);
  EXPECT_EQ(rec->count('X', col(right)->id()), 1);
  col(foot)->setEnabled(true);  // still overlapping the right box
  step();
  EXPECT_EQ(rec->count('E', col(right)->id()), 2);
  EXPECT_EQ(rec->touching(), 1);
}

TEST_F(Contacts, DeactivatedOrDestroyedSideEndsOnceForTheOtherSide) {
  GameObject* g = ground();
  auto* grec = g->addComponent<Recorder>();
  GameObject* a = box("A", Vec3(0, 0.5f, 0), Vec3(1.0f));
  GameObject* b = box("B", Vec3(3, 0.5f, 0), Vec3(1.0f));
  auto* arec = a->addComponent<Recorder>();
  step(5);
  ASSERT_EQ(grec->touching(), 2);
  const uint64_t aid = col(a)->id(), bid = col(b)->id();

  a->setActive(false);
  step();
  EXPECT_EQ(grec->count('X', aid), 1);
  size_t aEvents = arec->log.size();
  step(5);
  EXPECT_EQ(arec->log.size(), aEvents);  // an inactive object hears nothing
  a->setActive(true);
  step(3);
  EXPECT_EQ(grec->count('E', aid), 2);

  scene.destroy(b);
  step(3);
  EXPECT_EQ(grec->count('X', bid), 1);
  // Destroyed between steps, outside the frame: the survivor still hears the end once.
  grec->clear();
  scene.destroyImmediate(a);
  step(3);
  EXPECT_EQ(grec->count('X'), 1);
  EXPECT_EQ(grec->count('E'), 0);
}

struct DropCase {
  float height;
};

TEST_F(Contacts, ImpactImpulseAndRelativeVelocityAreInTheBeginStep) {
  for (float h : {2.0f, 5.0f}) {
    SCOPED_TRACE(h);
    Scene s2;
    PhysicsWorld* w = s2.addSystem<PhysicsWorld>(s2);
    (void)w;
    GameObject* g = s2.createObject("Floor");
    g->transform().setPosition(Vec3(0, -0.5f, 0));
    g->addComponent<BoxCollider>()->setSize(Vec3(50, 1, 50));
    GameObject* b = s2.createObject("Box");
    b->transform().setPosition(Vec3(0, h + 0.5f, 0));
    b->addComponent<BoxCollider>();
    b->addComponent<RigidBody>()->setMass(1.0f);
    auto* rec = b->addComponent<Recorder>();
    for (int i = 0; i < 300 && !rec->first('E'); ++i) s2.frame(0.02f);
    const Recorder::Entry* e = rec->first('E');
    ASSERT_NE(e, nullptr);
    const float v = std::sqrt(2.0f * 9.81f * h);
    EXPECT_NEAR(glm::length(e->collision.impulse), v, 0.2f * v);
    EXPECT_GT(e->collision.impulse.y, 0.0f);  // pushes the box up
    EXPECT_NEAR(glm::length(e->collision.relativeVelocity), v, 0.1f * v);
    EXPECT_GT(e->collision.relativeVelocity.y, 0.0f);  // ground minus box
    ASSERT_GT(e->collision.contactCount, 0);
    EXPECT_NEAR(e->collision.contact(0).normal.y, 1.0f, 1e-3f);  // from the ground toward the box
    EXPECT_EQ(e->collision.otherObject, g);
    // Resting for 5 s: no flicker between begin and end.
    for (int i = 0; i < 250; ++i) s2.frame(0.02f);
    EXPECT_EQ(rec->count('E'), 1);
    EXPECT_EQ(rec->count('X'), 0);
  }
}

TEST_F(Contacts, StaysStopWhileBothSidesSleep) {
  ground();
  GameObject* a = box("A", Vec3(0, 0.5f, 0), Vec3(1.0f));
  auto* rec = a->addComponent<Recorder>();
  seconds(3.0f);
  ASSERT_TRUE(rb(a)->isSleeping());
  int stays = rec->count('S');
  seconds(1.0f);
  EXPECT_EQ(rec->count('S'), stays);
  EXPECT_EQ(rec->count('X'), 0);
  rb(a)->wakeUp();
  step();
  EXPECT_GT(rec->count('S'), stays);
}

TEST_F(Contacts, ExitsThenEntersThenStaysEachSortedByPair) {
  Journal j;
  GameObject* g1 = box("G1", Vec3(0, -0.5f, 0), Vec3(4, 1, 4), 0.0f);
  GameObject* g2 = box("G2", Vec3(20, -0.5f, 0), Vec3(4, 1, 4), 0.0f);
  (void)g1;
  (void)g2;
  GameObject* a = box("A", Vec3(0, 0.5f, 0), Vec3(1.0f));
  GameObject* b = box("B", Vec3(1.5f, 0.5f, 0), Vec3(1.0f));
  a->addComponent<JournalRecorder>()->journal = &j;
  b->addComponent<JournalRecorder>()->journal = &j;
  step(10);
  j.entries.clear();
  a->transform().setPosition(Vec3(20, 0.5f, 0));  // leaves G1, lands on G2 in one step
  step();
  ASSERT_FALSE(j.entries.empty());
  std::string kinds;
  for (auto& [k, key] : j.entries) kinds += k;
  EXPECT_EQ(kinds.find_first_of('X'), 0u);
  EXPECT_LT(kinds.find_last_of('X'), kinds.find_first_of('E'));
  EXPECT_LT(kinds.find_last_of('E'), kinds.find_first_of('S'));
  for (size_t i = 1; i < j.entries.size(); ++i) {
    if (j.entries[i].first == j.entries[i - 1].first) {
      EXPECT_LE(j.entries[i - 1].second, j.entries[i].second);
    }
  }
}

TEST_F(Contacts, EventsReachTheColliderObjectAndItsBodyObjectOnceEach) {
  ground();
  GameObject* body = object("Body", Vec3(0, 1.0f, 0));
  body->addComponent<RigidBody>();
  auto* bodyRec = body->addComponent<Recorder>();
  GameObject* foot = object("Foot", Vec3(0, -0.5f, 0), identityQuat(), body);
  foot->addComponent<BoxCollider>()->setSize(Vec3(1.0f, 0.2f, 1.0f));
  auto* footRec = foot->addComponent<Recorder>();
  GameObject* head = object("Head", Vec3(0, 0.5f, 0), identityQuat(), body);
  head->addComponent<BoxCollider>()->setSize(Vec3(0.5f));
  seconds(1.0f);
  EXPECT_EQ(footRec->count('E'), 1);
  EXPECT_EQ(bodyRec->count('E'), 1);
  ASSERT_NE(bodyRec->first('E'), nullptr);
  EXPECT_EQ(bodyRec->first('E')->collision.collider, col(foot));
  EXPECT_EQ(bodyRec->first('E')->collision.body, rb(body));
}

TEST_F(Contacts, LivePairStateReportsPointsUntilThePairEnds) {
  ground();
  GameObject* a = box("A", Vec3(0, 0.5f, 0), Vec3(1.0f));
  auto* rec = a->addComponent<Recorder>();
  step(5);
  ASSERT_NE(rec->first('E'), nullptr);
  PairKey key = rec->first('E')->collision.pair;
  EXPECT_GT(world->pairPointCount(key), 0);
  ContactPoint p;
  ASSERT_TRUE(world->pairFirstPoint(key, &p));
  EXPECT_NEAR(p.point.y, 0.0f, 0.05f);
  scene.destroy(a);
  EXPECT_EQ(world->pairPointCount(key), 0);  // a dead side counts 0 at once
  step();
  EXPECT_EQ(world->pairPointCount(key), 0);
  EXPECT_FALSE(world->pairFirstPoint(key, nullptr));
}

TEST_F(Contacts, TriggersSeeBodiesEnterAndLeaveAndTellBothSides) {
  GameObject* g = ground();
  GameObject* water = box("Pool", Vec3(-10, 1, 0), Vec3(2, 2, 2), 0.0f);
  col(water)->setTrigger(true);
  auto* wrec = water->addComponent<Recorder>();
  GameObject* a = box("A", Vec3(0, 0.5f, 0), Vec3(1.0f));
  GameObject* s = box("Static", Vec3(3, 0.5f, 0), Vec3(1.0f), 0.0f);
  auto* arec = a->addComponent<Recorder>();
  step(5);
  // Moved by its transform every frame, it sweeps over the box (and the static one).
  for (int i = 0; i < 100; ++i) {
    water->transform().setPosition(Vec3(-10 + i * 0.2f, 1, 0));
    step();
  }
  EXPECT_EQ(wrec->count('e', col(a)->id()), 1);
  EXPECT_EQ(wrec->count('x', col(a)->id()), 1);
  EXPECT_GT(wrec->count('s', col(a)->id()), 0);
  EXPECT_EQ(arec->count('e', col(water)->id()), 1);
  EXPECT_EQ(arec->count('x', col(water)->id()), 1);
  EXPECT_EQ(wrec->count('e', col(s)->id()), 0);  // no body on either side: no events
  EXPECT_EQ(wrec->count('e', col(g)->id()), 0);
  EXPECT_EQ(arec->count('E', col(water)->id()), 0);  // triggers raise no contacts
  // The box was never pushed by the trigger.
  EXPECT_NEAR(a->transform().position().x, 0.0f, 1e-3f);
}

// A body-less trigger reshaped every step (a selection box dragged open, then closed) over a
// sleeping body: the body hears one enter and one exit per pass, also when the trigger is
// switched off over it, and sleeps throughout, whether the trigger is reshaped by its size
// and centre or by its object's scale.
TEST_F(Contacts, ReshapedBodylessTriggerMeetsASleepingBodyWithoutWakingIt) {
  struct Case {
    const char* name;
    bool byScale;
    GameObject* body = nullptr;
    Recorder* rec = nullptr;
    GameObject* zone = nullptr;
    BoxCollider* trigger = nullptr;
    Recorder* zrec = nullptr;
    int awakeSteps = 0;
  };
  std::vector<Case> cases = {{"size and centre", false}, {"object scale", true}};
  ground();
  float z = 0.0f;
  for (Case& k : cases) {
    k.body = box(std::string("A ") + k.name, Vec3(0, 0.5f, z), Vec3(1.0f));
    k.rec = k.body->addComponent<Recorder>();
    k.zone = object(std::string("Zone ") + k.name, Vec3(-5, 0.5f, z));
    k.trigger = k.zone->addComponent<BoxCollider>();
    k.trigger->setTrigger(true);
    k.zrec = k.zone->addComponent<Recorder>();
    z += 10.0f;
  }
  auto reshape = [](Case& k, float w) {
    if (k.byScale) {
      k.trigger->setSize(Vec3(1, 2, 2));
      k.trigger->setCenter(Vec3(0.5f, 0, 0));
      k.zone->transform().setLocalScale(Vec3(w, 1, 1));
    } else {
      k.trigger->setSize(Vec3(w, 2, 2));
      k.trigger->setCenter(Vec3(w * 0.5f, 0, 0));
    }
  };
  for (Case& k : cases) reshape(k, 0.1f);
  seconds(3.0f);
  for (Case& k : cases) ASSERT_TRUE(rb(k.body)->isSleeping()) << k.name;
  // Past the box and back, then past it again and switched off while over it.
  for (int i = 1; i <= 150; ++i) {
    const float w = i <= 50 ? i * 0.2f : i <= 100 ? (100 - i) * 0.2f + 0.1f : (i - 100) * 0.2f;
    for (Case& k : cases) reshape(k, w);
    step();
    for (Case& k : cases) k.awakeSteps += !rb(k.body)->isSleeping();
    if (i == 100) {
      for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.rec->count('e', k.trigger->id()), 1);
        EXPECT_EQ(k.rec->count('x', k.trigger->id()), 1);
        EXPECT_EQ(k.zrec->count('e', col(k.body)->id()), 1);
        EXPECT_EQ(k.zrec->count('x', col(k.body)->id()), 1);
      }
    }
  }
  for (Case& k : cases) k.zone->setActive(false);
  step(5);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.awakeSteps, 0);
    EXPECT_TRUE(rb(k.body)->isSleeping());
    EXPECT_EQ(k.rec->count('e', k.trigger->id()), 2);
    EXPECT_EQ(k.rec->count('x', k.trigger->id()), 2);
  }
}

// Turning a static collider into a trigger takes away what it held up: what rested on it
// wakes and falls through.
TEST_F(Contacts, StaticColliderTurnedTriggerDropsWhatSleptOnIt) {
  ground();
  GameObject* shelf = box("Shelf", Vec3(0, 2, 0), Vec3(4, 0.2f, 4), 0.0f);
  GameObject* a = box("A", Vec3(0, 2.6f, 0), Vec3(1.0f));
  seconds(3.0f);
  ASSERT_TRUE(rb(a)->isSleeping());
  col(shelf)->setTrigger(true);
  seconds(1.0f);
  EXPECT_LT(a->transform().position().y, 1.0f);
}

// Hears contacts, triggers and joint breaks.
class Ears : public Recorder, public JointBreakListener {
 public:
  int breaks = 0;
  void onJointBreak(float, Joint*) override { ++breaks; }
};

// A disabled component hears no contact, trigger or joint break; an enabled one beside it
// hears them all, and so does the first once enabled again.
TEST_F(Contacts, DisabledListenersHearNothing) {
  ground();
  GameObject* zone = box("Zone", Vec3(0, 1, 0), Vec3(3.0f), 0.0f);
  col(zone)->setTrigger(true);
  GameObject* b = box("Box", Vec3(0, 2, 0), Vec3(1.0f));
  b->addComponent<FixedJoint>()->setBreakForce(5.0f);  // less than its 9.8 N weight
  auto* off = b->addComponent<Ears>();
  auto* on = b->addComponent<Ears>();
  off->setEnabled(false);
  seconds(1.0f);
  EXPECT_TRUE(off->log.empty());
  EXPECT_EQ(off->breaks, 0);
  EXPECT_EQ(on->breaks, 1);
  EXPECT_EQ(on->count('E'), 1);
  EXPECT_EQ(on->count('e'), 1);
  EXPECT_GT(on->count('s'), 0);
  off->setEnabled(true);
  b->transform().setPosition(Vec3(10, 2, 0));  // out of the zone, then down again
  seconds(1.0f);
  EXPECT_EQ(off->count('x'), 1);
  EXPECT_EQ(off->count('E'), 1);
}

TEST_F(Contacts, TriggerOnABodysChildMovesWithTheBodyAndTriggersMeetTriggers) {
  GameObject* mover = box("Mover", Vec3(0, 5, 0), Vec3(0.5f));
  rb(mover)->setUseGravity(false);
  GameObject* sensor = object("Sensor", Vec3(0, 0, 0), identityQuat(), mover);
  auto* sc = sensor->addComponent<SphereCollider>();
  sc->setRadius(1.0f);
  sc->setTrigger(true);
  auto* moverRec = mover->addComponent<Recorder>();
  GameObject* zone = box("Zone", Vec3(10, 5, 0), Vec3(1.0f), 0.0f);
  col(zone)->setTrigger(true);
  auto* zrec = zone->addComponent<Recorder>();
  rb(mover)->setVelocity(Vec3(5, 0, 0));
  seconds(4.0f);
  EXPECT_GT(mover->transform().position().x, 15.0f);
  EXPECT_EQ(zrec->count('e', sc->id()), 1);
  EXPECT_EQ(zrec->count('x', sc->id()), 1);
  // The body's own box and its sensor each meet the zone; both reach the body's object.
  EXPECT_EQ(moverRec->count('e', col(zone)->id()), 2);
  EXPECT_EQ(moverRec->count('x', col(zone)->id()), 2);
}

TEST_F(Contacts, LayerChangeStartsAndEndsPairsFromTheNextStep) {
  GameObject* a = box("A", Vec3(0, 2, 0), Vec3(1.0f));
  GameObject* b = box("B", Vec3(0, 0.5f, 0), Vec3(1.0f));
  rb(b)->setKinematic(true);
  a->setLayer(testlayers::Body + 2);
  b->setLayer(testlayers::Body + 2);
  auto* rec = a->addComponent<Recorder>();
  seconds(0.5f);
  EXPECT_LT(a->transform().position().y, 1.0f);  // a body layer passes through itself
  EXPECT_EQ(rec->count('E'), 0);
  a->transform().setPosition(Vec3(0, 2, 0));
  rb(a)->setVelocity(Vec3(0.0f));
  a->setLayer(testlayers::Body + 3);
  seconds(1.0f);
  EXPECT_NEAR(a->transform().position().y, 1.5f, 0.05f);  // another body layer lands on it
  EXPECT_EQ(rec->count('E'), 1);
  // A group change that stops the pair from colliding ends it.
  a->setLayer(testlayers::Group);
  b->setLayer(testlayers::Group);
  step();
  EXPECT_EQ(rec->count('X'), 1);
}

TEST(LayerSettings, NeutralUntilSetAndCopiedByNewWorlds) {
  PhysicsLayers::reset();
  EXPECT_EQ(CollisionMatrix(), CollisionMatrix::everything());
  for (int a = 0; a < layer::Count; ++a)
    for (int b = 0; b < layer::Count; ++b) ASSERT_TRUE(PhysicsLayers::matrix().collides(a, b)) << a << " " << b;
  EXPECT_EQ(PhysicsLayers::queryMask(), kAllLayers);
  {
    Scene neutral;
    EXPECT_EQ(neutral.addSystem<PhysicsWorld>(neutral)->matrix(), CollisionMatrix::everything());
  }
  testlayers::install();
  EXPECT_TRUE(PhysicsLayers::matrix().symmetric());
  EXPECT_FALSE(PhysicsLayers::matrix().collides(testlayers::Liquid, testlayers::Floor));
  EXPECT_EQ(PhysicsLayers::queryMask() & layer::bit(testlayers::Hidden), 0u);
  Scene s;
  EXPECT_EQ(s.addSystem<PhysicsWorld>(s)->matrix(), testlayers::matrix());
  CollisionMatrix none = CollisionMatrix::nothing();
  EXPECT_FALSE(none.collides(0, 0));
  none.set(3, layer::bit(4) | layer::bit(9), true);
  EXPECT_EQ(none.row(3), layer::bit(4) | layer::bit(9));
  EXPECT_EQ(none.row(9), layer::bit(3));
  EXPECT_TRUE(none.symmetric());
}

TEST_F(Contacts, WorldMatrixSwapEndsAndStartsPairs) {
  GameObject* a = box("A", Vec3(0, 0.5f, 0), Vec3(1.0f));
  GameObject* b = box("B", Vec3(0, 1.4f, 0), Vec3(1.0f));
  rb(a)->setKinematic(true);
  rb(b)->setKinematic(true);
  auto* rec = a->addComponent<Recorder>();
  step(2);
  ASSERT_EQ(rec->count('E'), 1);
  world->setMatrix(CollisionMatrix::nothing());
  step();
  EXPECT_EQ(rec->count('X'), 1);
  world->setMatrix(CollisionMatrix::everything());
  step(2);
  EXPECT_EQ(rec->count('E'), 2);
}

// Ignores every pair among the parts when the tree is created, before any step.
class IgnoreAll : public Component {
 public:
  void onCreate() override {
    auto cols = gameObject().getComponentsInChildren<Collider>(true);
    for (Collider* a : cols)
      for (Collider* b : cols) a->ignore(*b, true);
  }
};

TEST_F(Contacts, IgnoredPartPairsNeverTouchAlsoAfterReactivation) {
  ground(-3.0f);
  GameObject* root = scene.createObject("Figure", &scene.storage());
  root->addComponent<IgnoreAll>();
  std::vector<Recorder*> recs;
  for (int i = 0; i < 14; ++i) {
    // Overlapping parts on top of each other.
    GameObject* p = scene.createObject("Part" + std::to_string(i), root);
    p->transform().setLocalPosition(Vec3(0.1f * (i % 3), 0.3f * i, 0));
    p->addComponent<BoxCollider>()->setSize(Vec3(0.5f));
    p->addComponent<RigidBody>();
    recs.push_back(p->addComponent<Recorder>());
  }
  root->setParent(nullptr);
  std::vector<uint64_t> ids;
  for (int i = 0; i < 14; ++i) ids.push_back(root->child(static_cast<size_t>(i))->getComponent<Collider>()->id());
  auto partContacts = [&] {
    int n = 0;
    for (Recorder* r : recs)
      for (auto& e : r->log)
        if (std::find(ids.begin(), ids.end(), e.other) != ids.end()) ++n;
    return n;
  };
  step();
  EXPECT_EQ(partContacts(), 0);
  seconds(1.0f);
  root->setActive(false);
  step();
  root->setActive(true);
  seconds(1.0f);
  EXPECT_EQ(partContacts(), 0);
}

TEST_F(Contacts, IgnoredChildPairInACompoundStaysIgnoredWhileItsSiblingCollides) {
  GameObject* body = object("Body", Vec3(0, 0, 0));
  body->addComponent<RigidBody>()->setUseGravity(false);
  GameObject* c1 = object("C1", Vec3(-0.6f, 0, 0), identityQuat(), body);
  c1->addComponent<BoxCollider>();
  GameObject* c2 = object("C2", Vec3(0.6f, 0, 0), identityQuat(), body);
  c2->addComponent<BoxCollider>();
  GameObject* slab = box("Slab", Vec3(0, -0.9f, 0), Vec3(4, 1, 1), 0.0f);
  col(c1)->ignore(*col(slab));
  EXPECT_TRUE(col(slab)->ignores(*col(c1)));
  auto* rec = slab->addComponent<Recorder>();
  step(3);
  EXPECT_EQ(rec->count('E', col(c1)->id()), 0);
  EXPECT_EQ(rec->count('E', col(c2)->id()), 1);
  // Ignoring while touching ends the pair; un-ignoring begins it again.
  col(c2)->ignore(*col(slab));
  step();
  EXPECT_EQ(rec->count('X', col(c2)->id()), 1);
  col(c2)->ignore(*col(slab), false);
  step();
  EXPECT_EQ(rec->count('E', col(c2)->id()), 2);
  col(c1)->ignore(*col(c1));  // a self pair is a no-op
  EXPECT_FALSE(col(c1)->ignores(*col(c2)));
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

// Destroys another object at once from inside its first contact event.
class Destroyer : public Component, public ContactListener {
 public:
  GameObject* victim = nullptr;
  void onCollisionEnter(const Collision&) override {
    if (victim) scene().destroyImmediate(victim);
    victim = nullptr;
  }
};

TEST_F(Contacts, ImmediateDestructionInsideAnEventKeepsEveryoneConsistent) {
  GameObject* g = ground();
  auto* grec = g->addComponent<Recorder>();
  GameObject* a = box("A", Vec3(0, 0.5f, 0), Vec3(1.0f));
  GameObject* b = box("B", Vec3(3, 0.5f, 0), Vec3(1.0f));
  GameObject* c = box("C", Vec3(-3, 0.5f, 0), Vec3(1.0f));
  const uint64_t bid = col(b)->id(), cid = col(c)->id();
  a->addComponent<Destroyer>()->victim = b;  // A's begin comes before B's (lower pair id)
  b->addComponent<Recorder>();
  step(3);
  // The ground never heard B begin, so it hears no end either; C is untouched.
  EXPECT_EQ(grec->count('E', bid), 0);
  EXPECT_EQ(grec->count('X', bid), 0);
  EXPECT_EQ(grec->count('E', cid), 1);
  EXPECT_EQ(grec->touching(), 2);
  (void)c;
}

}  // namespace
}  // namespace engine::test
