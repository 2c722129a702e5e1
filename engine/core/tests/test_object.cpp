// Object model: hierarchy, lookups, lifecycle order, handles and deferred destruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/layers.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"

using namespace engine;

namespace {

// Not owned. While it is null the recorders stay silent, so a test must clear it before the vector
// it points to goes away.
std::vector<std::string>* g_log = nullptr;

// Writes one "id:hook" entry per lifecycle call, so a whole sequence of hooks can be compared as a
// list of strings.
struct Recorder : Component {
  Recorder() = default;
  explicit Recorder(std::string i) : id(std::move(i)) {}
  std::string id;
  void note(const char* hook) {
    if (g_log) g_log->push_back(id + ":" + hook);
  }
  void onCreate() override { note("create"); }
  void onEnable() override { note("enable"); }
  void onStart() override { note("start"); }
  void onUpdate() override { note("update"); }
  void onFixedUpdate() override { note("fixed"); }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }
  // The cloning test depends on this field: the copy must log under the id of its source.
  static void reflect(Reflector<Recorder>& r) { r.field("id", &Recorder::id); }
};

struct Marker : Component {};
// Deliberately unrelated to Component, so finding a Thing through it needs a cast across the class
// hierarchy, not just up or down.
struct IThing {
  virtual ~IThing() = default;
  virtual int value() const = 0;
};
struct Thing : Component, IThing {
  int v = 1;
  int value() const override { return v; }
};

// TearDown runs before the members are destroyed, so hooks fired while the scene is torn down find
// g_log null and are not recorded.
struct HookLog : ::testing::Test {
  std::vector<std::string> log;
  Scene scene;
  void SetUp() override { g_log = &log; }
  void TearDown() override { g_log = nullptr; }
  // The id is set only after addComponent returns. On an active object the create and enable hooks
  // have already run by then and logged an empty id, so callers use stored or inactive objects, or
  // clear the log afterwards.
  Recorder* rec(GameObject* o, std::string id) {
    auto* r = o->addComponent<Recorder>();
    r->id = std::move(id);
    return r;
  }
};

}  // namespace

TEST(Hierarchy, FindRecursiveChecksDirectChildrenFirst) {
  Scene s;
  GameObject* root = s.createObject("root");
  GameObject* a = s.createObject("A", root);
  GameObject* b = s.createObject("Grip", root);
  GameObject* deep = s.createObject("Grip", a);
  // A comes first and has a Grip of its own, yet the direct child of root wins.
  EXPECT_EQ(root->findRecursive("Grip"), b);
  b->setName("B");
  GameObject* d = s.createObject("D", a);
  deep->setName("X");
  GameObject* dGrip = s.createObject("Grip", d);
  s.createObject("Grip", b);
  // No direct child matches now, so A's subtree is searched to its end before B's. The Grip under
  // D is found although the one under B is nearer to root, so this is not a breadth-first search.
  EXPECT_EQ(root->findRecursive("Grip"), dGrip) << "subtrees are searched in child order";
  dGrip->setActive(false);
  EXPECT_EQ(root->findRecursive("Grip"), dGrip) << "inactive matches are found";
  EXPECT_EQ(dGrip->findRecursive("Grip"), nullptr) << "the start object never matches";
  EXPECT_EQ(root->findPath("A/D/Grip"), dGrip);
  EXPECT_EQ(dGrip->findAncestor("A"), a);
}

TEST(Hierarchy, SiblingIndexAndReparentKeepsWorldPose) {
  Scene s;
  GameObject* p = s.createObject("p");
  GameObject* c1 = s.createObject("c1", p);
  GameObject* c2 = s.createObject("c2", p);
  GameObject* c3 = s.createObject("c3", p);
  c3->setAsFirstSibling();
  EXPECT_EQ(p->child(0), c3);
  EXPECT_EQ(c1->siblingIndex(), 1);
  // An index past the end is clamped to the last place, giving the order c1, c2, c3.
  c3->setSiblingIndex(5);
  EXPECT_EQ(p->child(2), c3);
  EXPECT_EQ(c2->siblingIndex(), 1);

  GameObject* q = s.createObject("q");
  q->transform().setPosition(Vec3(10, 0, 0));
  q->transform().setLocalScale(Vec3(2, 2, 2));
  c1->transform().setPosition(Vec3(1, 2, 3));
  c1->setParent(q);
  EXPECT_NEAR(c1->transform().position().x, 1.0f, 1e-5f);
  // The world x stays 1 while the new parent sits at 10 with scale 2, so the local x is (1 - 10) /
  // 2 = -4.5.
  EXPECT_NEAR(c1->transform().localPosition().x, -4.5f, 1e-5f);
  EXPECT_EQ(p->childCount(), 2u);
  // A null parent makes the object a root of the scene, which the lookup by root name confirms.
  c1->setParent(nullptr);
  EXPECT_EQ(c1->parent(), nullptr);
  EXPECT_EQ(s.findRoot("c1"), c1);
}

TEST(Transforms, NegativeAndNonUniformScaleRoundTrip) {
  Scene s;
  GameObject* p = s.createObject("p");
  p->transform().setLocalScale(Vec3(-2, 1, 1));
  p->transform().setLocalEulerAngles(Vec3(0, 0, 30));
  p->transform().setPosition(Vec3(3, -1, 0));
  GameObject* c = s.createObject("c", p);
  c->transform().setLocalScale(Vec3(1, 3, 1));
  // The child has no rotation of its own, so the scales multiply axis by axis: -2 * 1 in x and 1 *
  // 3 in y.
  EXPECT_FLOAT_EQ(c->transform().lossyScale().x, -2.0f) << "the sign is kept";
  EXPECT_FLOAT_EQ(c->transform().lossyScale().y, 3.0f);
  for (Vec3 pt : {Vec3(1, 2, 3), Vec3(-4, 0.5f, 2), Vec3(0)}) {
    Vec3 back = c->transform().inverseTransformPoint(c->transform().transformPoint(pt));
    EXPECT_NEAR(glm::length(back - pt), 0.0f, 1e-4f);
  }
  // Moving the parent moves the child with it.
  Vec3 before = c->transform().position();
  // World space matters here: the parent is turned 30 degrees, and a step of 5 along its own x
  // axis would move world x by only about 4.33.
  p->transform().translate(Vec3(5, 0, 0), Space::World);
  EXPECT_NEAR(c->transform().position().x - before.x, 5.0f, 1e-5f);
}

TEST(Components, LookupsByTypeAndInterface) {
  Scene s;
  GameObject* root = s.createObject("root");
  GameObject* a = s.createObject("a", root);
  GameObject* b = s.createObject("b", a);
  GameObject* c = s.createObject("c", root);
  auto* t1 = b->addComponent<Thing>();
  auto* t2 = c->addComponent<Thing>();
  t2->v = 2;
  c->addComponent<Marker>();
  // b is deeper than c but belongs to the earlier child a, so its component is met first.
  EXPECT_EQ(root->getComponentInChildren<IThing>(), t1) << "pre-order";
  auto all = root->getComponentsInChildren<IThing>();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1]->value(), 2);
  EXPECT_EQ(b->getComponentInParent<Thing>(), t1);
  EXPECT_EQ(a->getComponentInParent<Thing>(), nullptr);
  // Only a is switched off, but b below it counts as inactive too.
  a->setActive(false);
  EXPECT_EQ(root->getComponentInChildren<IThing>(), t2) << "inactive skipped by default";
  EXPECT_EQ(root->getComponentInChildren<IThing>(true), t1);
  EXPECT_TRUE(c->hasComponent<Marker>());
  s.destroy(t2);
  EXPECT_EQ(c->getComponent<Thing>(), nullptr) << "a destroyed component is not found";
  // The two are the Marker and the destroyed Thing; the lookup already skips the Thing, though it
  // is still stored.
  EXPECT_EQ(c->componentCount(), 2u) << "memory stays until the end of the frame";
  s.frame(0.01f);
  EXPECT_EQ(c->componentCount(), 1u);
}

TEST_F(HookLog, InstantiateRunsCreatedThenEnabledInPreOrder) {
  // Parented under the scene's storage, where hooks do not run, so rec can set the ids before
  // anything is logged.
  GameObject* proto = scene.createObject("proto", &scene.storage());
  rec(proto, "r");
  GameObject* mid = scene.createObject("mid", proto);
  rec(mid, "m1");
  rec(mid, "m2");
  rec(scene.createObject("leaf", mid), "l");
  EXPECT_TRUE(log.empty()) << "nothing runs in storage";

  // Creation finishes for the whole tree before the first enable, so an enable hook can count on
  // every component of the copy having been created.
  scene.instantiate(*proto);
  EXPECT_EQ(log, (std::vector<std::string>{"r:create", "m1:create", "m2:create", "l:create", "r:enable", "m1:enable",
                                           "m2:enable", "l:enable"}));
  log.clear();
  scene.frame(0.03f);
  // An ASSERT, because the lines below index the log up to entry 4.
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(log[0], "r:start");
  EXPECT_EQ(log[3], "l:start");
  EXPECT_EQ(log[4], "r:fixed") << "started hooks run before the first step";
}

TEST_F(HookLog, InactiveTreeWaitsForActivation) {
  GameObject* o = scene.createObject("o");
  o->setActive(false);
  // The object is inactive, so no hook fires before rec has set the id.
  rec(o, "a");
  GameObject* child = scene.createObject("c", o);
  rec(child, "b");
  scene.frame(0.02f);
  EXPECT_TRUE(log.empty());
  o->setActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"a:create", "b:create", "a:enable", "b:enable"}));
  log.clear();
  o->setActive(true);
  EXPECT_TRUE(log.empty()) << "setting the same flag runs nothing";
  o->setActive(false);
  EXPECT_EQ(log, (std::vector<std::string>{"a:disable", "b:disable"}));
  log.clear();
  o->setActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"a:enable", "b:enable"})) << "created runs once";
}

TEST_F(HookLog, DestroyIsDeferredButDeadAtOnce) {
  GameObject* o = scene.createObject("o");
  o->transform().setPosition(Vec3(4, 5, 6));
  rec(o, "a");
  rec(scene.createObject("c", o), "b");
  scene.frame(0.02f);
  Ref<GameObject> handle = o->ref();
  // Drops the entries from adding the components and from the first frame, leaving only what
  // destruction causes.
  log.clear();
  scene.destroy(o);
  EXPECT_FALSE(handle);
  EXPECT_TRUE(handle == nullptr);
  EXPECT_FLOAT_EQ(o->transform().position().y, 5.0f) << "a pointer held in the call still reads";
  EXPECT_EQ(scene.findRoot("o"), nullptr);
  // The second call must not queue the object again; the list below has each disable and destroy
  // just once.
  scene.destroy(o);  // idempotent
  EXPECT_TRUE(log.empty());
  scene.flushDestroyed();
  // Two passes, parents first: everything is disabled before anything is destroyed.
  EXPECT_EQ(log, (std::vector<std::string>{"a:disable", "b:disable", "a:destroy", "b:destroy"}));
  log.clear();
  scene.frame(0.05f);
  EXPECT_TRUE(log.empty()) << "no hook after destruction";
}

TEST_F(HookLog, AddingToActiveObjectRunsHooksBeforeReturn) {
  GameObject* o = scene.createObject("o");
  // The id goes in through the constructor, so unlike with rec it is in place when the create hook
  // runs.
  o->addComponent<Recorder>("x");
  EXPECT_EQ(log, (std::vector<std::string>{"x:create", "x:enable"}));
}

TEST(Handles, ComparableHashableAndCastable) {
  Scene s;
  GameObject* o = s.createObject("o");
  auto* t = o->addComponent<Thing>();
  Ref<Thing> a(t);
  Ref<Component> b = a;
  // as yields an empty handle when the object is not of the requested type, as with Marker below.
  Ref<IThing> i = b.as<IThing>();
  ASSERT_TRUE(i);
  EXPECT_EQ(i->value(), 1);
  EXPECT_FALSE(b.as<Marker>());
  std::unordered_map<Ref<Component>, int> m;
  m[b] = 3;
  // A handle built separately from the same pointer must hash and compare equal to the stored key.
  EXPECT_EQ(m[Ref<Component>(t)], 3);
  s.destroy(o);
  EXPECT_FALSE(a);
  EXPECT_FALSE(i);
  // Hash and equality must not change when the target dies, or the entry could no longer be found
  // or erased.
  EXPECT_EQ(m.count(b), 1u) << "dead handles still name their entry";
}

TEST(Cloning, CopiesFieldsAndInactiveSourceGivesInactiveCopy) {
  std::vector<std::string> log;
  g_log = &log;
  {
    // The inner block ends the scene's life while the log still exists and g_log still points to
    // it; only then is the pointer cleared.
    Scene s;
    GameObject* src = s.createObject("src");
    src->addComponent<Recorder>()->id = "k";
    src->setActive(false);
    log.clear();
    GameObject* copy = s.instantiate(*src);
    EXPECT_EQ(copy->name(), "src");
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_TRUE(log.empty());
    copy->setActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"k:create", "k:enable"})) << "the id field was copied";
  }
  g_log = nullptr;
}

TEST(Logging, CaptureHoldsExactTexts) {
  log::Capture cap;
  Scene s;
  GameObject* o = s.createObject("Knife");
  log::info("hello world");
  log::warn("missing thing", o);
  auto t = cap.texts();
  // Only the two messages may be captured, so creating the scene and the object must log nothing.
  // The context object's name is appended in parentheses.
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0], "hello world");
  EXPECT_EQ(t[1], "missing thing (Knife)");
}

TEST(Layers, SubtreeLayerSkipsRejectedObjects) {
  Layers::set(8, "Crowd");
  EXPECT_EQ(Layers::nameToLayer("Crowd"), 8);
  EXPECT_EQ(Layers::nameToLayer("Nope"), -1);
  // Bit 8 for Crowd and bit 0 for Default give 257; the unknown name adds no bit.
  EXPECT_EQ(Layers::mask({"Crowd", "Nope", "Default"}), (1u << 8) | 1u);
  Scene s;
  GameObject* root = s.createObject("r");
  GameObject* keep = s.createObject("k", root);
  keep->setTag("KeepLayer");
  GameObject* under = s.createObject("u", keep);
  under->setActive(false);
  // The filter rejects keep itself, but the walk goes on below it, so under still gets layer 8.
  root->setLayerRecursive(8, true, [](const GameObject& o) { return !o.compareTag("KeepLayer"); });
  EXPECT_EQ(root->layer(), 8);
  EXPECT_EQ(keep->layer(), 0);
  EXPECT_EQ(under->layer(), 8) << "inactive objects are included";
  // With false the start object is left out, so root keeps 8 while its descendants change.
  root->setLayerRecursive(3, false);
  EXPECT_EQ(root->layer(), 8);
  EXPECT_EQ(keep->layer(), 3);
  // The layer names are shared beyond this test, so they are put back for the tests that follow.
  Layers::reset();
}
