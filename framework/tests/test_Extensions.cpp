/*
 * Exercises static helper classes for transforms, game objects, rectangles, vectors, colours,
 * logging, joints and 2D bodies by calling a helper and reading the result back from engine
 * objects or return values. Hierarchy tests build their objects in a scene owned by the fixture.
 * The setters share one convention: a NaN argument keeps that component, while the colour helpers
 * also keep a channel whose new value is out of range. Tests that simulate must register the
 * physics types, add a world to the scene, set up bodies, and then step frames before they
 * measure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/math.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics2d/physics2d.hpp"
#include "engine/ui/pointer.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/widgets.hpp"
#include "framework/ConfigurableJointExtension.hpp"
#include "framework/GameobjectExtension.hpp"
#include "framework/Mylog.hpp"
#include "framework/OtherExtension.hpp"
#include "framework/RectTransformExtension.hpp"
#include "framework/RigiBody2DExtension.hpp"
#include "framework/TagConfig.hpp"
#include "framework/TransformExtension.hpp"
#include "framework/VectorExtension.hpp"

using namespace VelmoFramework;
using engine::GameObject;
using engine::Quat;
using engine::Vec2;
using engine::Vec3;

namespace {

// NaN works as the "keep" mark because it cannot collide with a real coordinate, so 0 and negative
// values stay usable. It compares unequal even to itself, so a helper cannot detect it with a
// plain ==.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The tolerance is absolute and applies to each component separately. Angle checks pass a wider
// 1e-3, because converting to a rotation and back loses more precision than a position does. A NaN
// in either vector fails the check, since no comparison with NaN holds.
void expectVec(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// The scene owns what make returns, so tests hold plain pointers and free nothing. Each test gets
// a new fixture and therefore an empty scene; a null parent makes a root object. The aliases below
// only give groups of tests their own suite names.
struct SceneTest : ::testing::Test {
  engine::Scene scene;
  GameObject* make(const std::string& name, GameObject* parent = nullptr) { return scene.createObject(name, parent); }
};

// --- Name lookups -------------------------------------------------------------------------

using FindTest = SceneTest;

// A comes before the direct child Grip and has a Grip of its own, so a plain depth-first walk
// would return the deeper one. The search has to compare all children of a level before it
// descends into the first.
TEST_F(FindTest, DirectChildWinsOverDeeperMatch) {
  GameObject* root = make("root");
  GameObject* a = make("A", root);
  GameObject* b = make("Grip", root);
  make("Grip", a);
  EXPECT_EQ(TransformExtension::FindTransformRecursive(root->transform(), "Grip"), &b->transform());
}

// Together with the test above this fixes the order: children first, then each child's whole
// subtree in turn. A breadth-first search would fail here, as it would meet the Grip at depth 2
// under B before the one at depth 3 under A.
TEST_F(FindTest, SubtreesAreSearchedOneAfterAnother) {
  GameObject* root = make("root");
  GameObject* a = make("A", root);
  GameObject* b = make("B", root);
  GameObject* d = make("D", a);
  GameObject* deep = make("Grip", d);  // great-grandchild under the first child
  make("Grip", b);                     // grandchild under the second child
  EXPECT_EQ(TransformExtension::FindTransformRecursive(root->transform(), "Grip"), &deep->transform());
}

// The root is itself called Grip and yet the lookup gives null, so the search begins with the
// children. Names are matched by case, and Hand is found although its parent A is inactive.
TEST_F(FindTest, ExactNameNeverTheStartAndInactiveIncluded) {
  GameObject* root = make("Grip");
  GameObject* a = make("A", root);
  a->setActive(false);
  GameObject* hidden = make("Hand", a);
  EXPECT_EQ(TransformExtension::FindTransformRecursive(root->transform(), "Grip"), nullptr);
  EXPECT_EQ(TransformExtension::FindTransformRecursive(root->transform(), "hand"), nullptr);
  EXPECT_EQ(TransformExtension::FindTransformRecursive(root->transform(), "Hand"), &hidden->transform());
}

// Three objects share the name, so each step shows that the nearest ancestor wins: leaf gives low,
// and low passes over Arm to reach top. With nothing above it, top gives null even though its own
// name matches.
TEST_F(FindTest, ParentLookupStartsAboveTheObject) {
  GameObject* top = make("Body");
  GameObject* mid = make("Arm", top);
  GameObject* low = make("Body", mid);
  GameObject* leaf = make("Body", low);
  EXPECT_EQ(TransformExtension::FindParentRecursive(leaf->transform(), "Body"), &low->transform());
  EXPECT_EQ(TransformExtension::FindParentRecursive(low->transform(), "Body"), &top->transform());
  EXPECT_EQ(TransformExtension::FindParentRecursive(top->transform(), "Body"), nullptr);
  EXPECT_EQ(TransformExtension::FindParentRecursive(leaf->transform(), "Leg"), nullptr);
}

// --- Pose setters -----------------------------------------------------------------------

using PoseTest = SceneTest;

TEST_F(PoseTest, NaNKeepsPositionComponents) {
  GameObject* parent = make("p");
  parent->transform().setPosition(Vec3(10, 0, 0));
  GameObject* o = make("o", parent);
  o->transform().setLocalPosition(Vec3(5, 1, 3));

  // Only y is given, so local (5, 1, 3) becomes (5, 2, 3).
  TransformExtension::ChangeLocalPosition(o->transform(), kNaN, 2, kNaN);
  expectVec(o->transform().localPosition(), Vec3(5, 2, 3));

  // World form: the world x is kept (15), only the world z changes.
  TransformExtension::ChangePosition(o->transform(), kNaN, kNaN, -7);
  // The parent is shifted by 10 along x with no turn or scale, so world x is 10 + 5 = 15 and a
  // world z of -7 is also -7 locally.
  expectVec(o->transform().position(), Vec3(15, 2, -7));
  expectVec(o->transform().localPosition(), Vec3(5, 2, -7));
}

TEST_F(PoseTest, NaNKeepsEulerAngles) {
  GameObject* o = make("o");
  o->transform().setEulerAngles(Vec3(10, 0, 20));
  TransformExtension::ChangeEulerAngle(o->transform(), kNaN, 30, kNaN);
  expectVec(o->transform().eulerAngles(), Vec3(10, 30, 20), 1e-3f);

  // The child hangs under a turned parent, so its local and world angles differ. A helper that
  // read one space and wrote the other would not end at (45, 90, 0).
  GameObject* child = make("c", o);
  child->transform().setLocalEulerAngles(Vec3(0, 90, 0));
  TransformExtension::ChangeLocalEulerAngle(child->transform(), 45, kNaN, kNaN);
  expectVec(child->transform().localEulerAngles(), Vec3(45, 90, 0), 1e-3f);
}

TEST_F(PoseTest, WorldScaleDividesByTheParentsWorldScale) {
  GameObject* parent = make("p");
  parent->transform().setLocalScale(Vec3(4, 4, 4));
  GameObject* o = make("o", parent);
  o->transform().setLocalScale(Vec3(1, 3, 1));

  // World 2 under a parent scale of 4 needs a local 2 / 4 = 0.5. The y component is kept as local
  // 3, which shows up as 3 * 4 = 12 in world scale.
  TransformExtension::ChangeWorldScale(o->transform(), 2, kNaN, 2);
  expectVec(o->transform().localScale(), Vec3(0.5f, 3, 0.5f));
  expectVec(o->transform().lossyScale(), Vec3(2, 12, 2));

  // A root has no parent: the values go straight into the local scale.
  GameObject* root = make("r");
  // The untouched y is still the default scale of 1.
  TransformExtension::ChangeWorldScale(root->transform(), 2, kNaN, 3);
  expectVec(root->transform().localScale(), Vec3(2, 1, 3));
  TransformExtension::ChangeLocalScale(root->transform(), kNaN, 5, kNaN);
  expectVec(root->transform().localScale(), Vec3(2, 5, 3));
}

// Each helper turns the object so that the named axis points along the unit vector from its
// position (1, 1, 5) to the target. The calls follow one another on the same object, so each
// result must depend on the position and target, not on the rotation left by the previous call.
TEST_F(PoseTest, LookAtPivotTurnsTheChosenAxis) {
  GameObject* o = make("o");
  o->transform().setPosition(Vec3(1, 1, 5));

  // A 2D target ignores depth: the right axis stays in the XY plane.
  TransformExtension::LookAtPivotX(o->transform(), Vec2(1, 4));
  // (1, 4) - (1, 1) is (0, 3), which normalises to +y. Treating the target as z = 0 would instead
  // tilt the axis along (0, 3, -5).
  expectVec(o->transform().right(), Vec3(0, 1, 0));
  // The 3D form does use depth: (4, 1, 9) - (1, 1, 5) = (3, 0, 4), length 5, giving (0.6, 0, 0.8).
  TransformExtension::LookAtPivotX(o->transform(), Vec3(4, 1, 9));
  expectVec(o->transform().right(), Vec3(0.6f, 0, 0.8f));

  // The offset is (-3, 0) in the plane, so up becomes -x; the 3D call after it has the offset (0,
  // 0, -3), so up becomes -z.
  TransformExtension::LookAtPivotY(o->transform(), Vec2(-2, 1));
  expectVec(o->transform().up(), Vec3(-1, 0, 0));
  TransformExtension::LookAtPivotY(o->transform(), Vec3(1, 1, 2));
  expectVec(o->transform().up(), Vec3(0, 0, -1));

  // The offset (0, 3, 4) has length 5, hence (0, 0.6, 0.8).
  TransformExtension::LookAtPivotZ(o->transform(), Vec3(1, 4, 9));
  expectVec(o->transform().forward(), Vec3(0, 0.6f, 0.8f));
}

// --- Children and layers ----------------------------------------------------------------

using TreeTest = SceneTest;

// The tag protects a single object, not its branch: the walk keeps 7 on the tagged one but still
// goes on to its children. Inactive objects get the new layer too, both as a leaf and as a link on
// the way to deep. The starting object is changed as well.
TEST_F(TreeTest, ChangeLayerChildsSkipsOnlyTheTaggedObject) {
  GameObject* root = make("root");
  GameObject* tagged = make("tagged", root);
  tagged->setTag(std::string(TagConfig::IgnoreChangeLayer));
  tagged->setLayer(7);
  GameObject* underTagged = make("underTagged", tagged);
  underTagged->setActive(false);
  GameObject* deep = make("deep", underTagged);
  GameObject* inactive = make("inactive", root);
  inactive->setActive(false);

  TransformExtension::ChangeLayerChilds(root->transform(), 9);
  EXPECT_EQ(root->layer(), 9);
  EXPECT_EQ(tagged->layer(), 7);
  EXPECT_EQ(underTagged->layer(), 9);
  EXPECT_EQ(deep->layer(), 9);
  EXPECT_EQ(inactive->layer(), 9);
}

TEST_F(TreeTest, ClearChildsDestroysEveryChildButNotTheObject) {
  GameObject* root = make("root");
  // Refs are kept instead of raw pointers because a Ref can be asked whether its object is still
  // alive after the destroy call.
  std::vector<engine::Ref<GameObject>> kids;
  for (int i = 0; i < 3; ++i) kids.push_back(make("k" + std::to_string(i), root)->ref());
  GameObject* grand = make("g", kids[1].get());
  engine::Ref<GameObject> grandRef = grand->ref();

  TransformExtension::ClearChilds(root->transform());
  // The refs read as empty before any flush, so destruction counts at once for anyone holding one.
  // The grandchild goes with its parent, although the helper was only given the root.
  for (auto& k : kids) EXPECT_FALSE(k);
  EXPECT_FALSE(grandRef);
  EXPECT_FALSE(root->destroyed());
  // The child list is counted after the flush, which completes pending destruction.
  scene.flushDestroyed();
  EXPECT_EQ(root->childCount(), 0u);
}

// The button sits two levels below the screen, so the helper has to search the tree by name and
// then look for a Button on the object it finds. Success and failure are told apart by whether the
// returned token is set.
TEST_F(TreeTest, OnClickIsAddedToTheNamedButton) {
  GameObject* screen = make("screen");
  GameObject* panel = make("panel", screen);
  auto* button = make("bt_ok", panel)->addComponent<engine::Button>();
  int clicks = 0;
  const engine::EventToken token =
      TransformExtension::AddOnClickEventToButton(screen->transform(), "bt_ok", [&] { ++clicks; });
  EXPECT_TRUE(token);
  button->click();
  EXPECT_EQ(clicks, 1);

  // The capture starts after the successful call, so it holds the two failures alone. A missing
  // name and an object without a Button each give an empty token and one error line, rather than a
  // crash.
  engine::log::Capture capture;
  EXPECT_FALSE(TransformExtension::AddOnClickEventToButton(screen->transform(), "bt_missing", [&] { ++clicks; }));
  EXPECT_FALSE(TransformExtension::AddOnClickEventToButton(screen->transform(), "panel", [&] { ++clicks; }));
  ASSERT_EQ(capture.lines().size(), 2u);
  EXPECT_EQ(capture.lines()[0].level, engine::log::Level::Error);
  EXPECT_NE(capture.lines()[0].text.find("bt_missing"), std::string::npos);
}

// --- Pointer triggers and component removal ---------------------------------------------

struct Part : engine::Component {};
// A control type: it stays on the root through each removal of Part and shows that the helpers
// select by type.
struct Other : engine::Component {};

using ObjectTest = SceneTest;

// The first call has to create the EventTrigger and the later ones reuse it; a new component per
// call would make the count 3. Handlers may take the event or nothing at all, and both forms end
// up in the same trigger.
TEST_F(ObjectTest, EventTriggerEntriesAccumulatePerKind) {
  GameObject* o = make("o");
  std::vector<std::string> calls;
  GameobjectExtension::AddEventTriggerEvent(
      o->transform().gameObject(), engine::PointerKind::Down,
      [&](const engine::PointerEvent& e) { calls.push_back("down " + std::to_string(e.pointerId)); });
  GameobjectExtension::AddEventTriggerEvent(*o, engine::PointerKind::Down, [&] { calls.push_back("down2"); });
  GameobjectExtension::AddEventTriggerEvent(*o, engine::PointerKind::Up, [&] { calls.push_back("up"); });
  ASSERT_EQ(o->getComponents<engine::EventTrigger>().size(), 1u);

  auto* trigger = o->getComponent<engine::EventTrigger>();
  // A kind is reported as handled when an entry exists for it, so Drag stays false with Down and
  // Up added.
  EXPECT_TRUE(trigger->handlesPointer(engine::PointerKind::Down));
  EXPECT_FALSE(trigger->handlesPointer(engine::PointerKind::Drag));
  engine::PointerEvent e;
  e.pointerId = 3;
  // The two Down handlers run in the order they were added, and the first one receives the event
  // with pointer id 3.
  trigger->onPointer(engine::PointerKind::Down, e);
  trigger->onPointer(engine::PointerKind::Up, e);
  EXPECT_EQ(calls, (std::vector<std::string>{"down 3", "down2", "up"}));
}

// The four forms differ in reach: first or all matches, on the object alone or on the object and
// what lies below it. Two Parts on the root and two on an inactive child let each call show
// exactly what it took and what it left.
TEST_F(ObjectTest, RemoveComponentForms) {
  GameObject* root = make("root");
  GameObject* child = make("child", root);
  child->setActive(false);
  Part* r1 = root->addComponent<Part>();
  Part* r2 = root->addComponent<Part>();
  Part* c1 = child->addComponent<Part>();
  Part* c2 = child->addComponent<Part>();
  Other* other = root->addComponent<Other>();

  // The first match is the one added first, so r1 goes and r2 stays.
  GameobjectExtension::RemoveComponent<Part>(*root);
  EXPECT_TRUE(r1->destroyed());
  EXPECT_FALSE(r2->destroyed());

  // All remaining Parts on the root go, while the child's are out of reach for this form.
  GameobjectExtension::RemoveComponents<Part>(*root);
  EXPECT_TRUE(r2->destroyed());
  EXPECT_FALSE(c1->destroyed());

  // Nothing left on the root: the first one below it, inactive or not, goes.
  GameobjectExtension::RemoveComponentInchildren<Part>(*root);
  EXPECT_TRUE(c1->destroyed());
  EXPECT_FALSE(c2->destroyed());

  GameobjectExtension::RemoveComponentsInchildren<Part>(*root);
  EXPECT_TRUE(c2->destroyed());
  EXPECT_FALSE(other->destroyed());
  GameobjectExtension::RemoveComponent<Part>(*root);  // none left: no effect
  // The destroyed() checks come before the flush, and the removed pointers are not used after it.
  // The count of 1 is Other alone, so the transform is not part of componentCount.
  scene.flushDestroyed();
  EXPECT_EQ(root->componentCount(), 1u);
}

// --- Rectangles, vectors, colours -------------------------------------------------------

TEST_F(SceneTest, RectSettersKeepNaNComponents) {
  auto* rect = make("r")->addComponent<engine::RectTransform>();
  rect->setAnchoredPosition3D(Vec3(1, 2, 3));
  rect->setSizeDelta(Vec2(100, 50));

  // The calls build on one another: x goes to 7 first, then y and z to 8 and 9 with that 7 kept.
  // Exact comparison is fine because the values are stored without arithmetic.
  RectTransformExtension::ChangeAnchorPos(*rect, 7, kNaN, kNaN);
  EXPECT_EQ(rect->anchoredPosition3D(), Vec3(7, 2, 3));
  RectTransformExtension::ChangeAnchorPos(*rect, kNaN, 8, 9);
  EXPECT_EQ(rect->anchoredPosition3D(), Vec3(7, 8, 9));
  RectTransformExtension::ChangeSizeDelta(*rect, kNaN, 20);
  EXPECT_EQ(rect->sizeDelta(), Vec2(100, 20));
}

// The result comes back as a new value. In the second case 0 and -1 are real replacements and only
// the NaN keeps its 2, giving (0, 2, -1).
TEST(VectorExtensionTest, ChangeMemberReplacesOnlyGivenComponents) {
  EXPECT_EQ(VectorExtension::ChangeMember(Vec2(1, 2), kNaN, 5), Vec2(1, 5));
  EXPECT_EQ(VectorExtension::ChangeMember(Vec3(1, 2, 3), 0, kNaN, -1), Vec3(0, 2, -1));
}

// A vector shorter than the minimum is scaled by min / length. (0, -0.3) with minimum 2 becomes
// (0, -2), sign kept, while (3, 4) has length 5 and passes unchanged. A zero vector must be
// returned as it is, since dividing by its length would give NaN, which EXPECT_NEAR rejects.
TEST(VectorExtensionTest, ClaimMinMagnitude) {
  struct Case {
    Vec2 in;
    float min;
    Vec2 out;
  };
  const Case cases[] = {
      {{0.1f, 0}, 1, {1, 0}},  // stretched along its direction
      {{0, -0.3f}, 2, {0, -2}},
      {{3, 4}, 2, {3, 4}},  // long enough already
      {{0, 0}, 1, {0, 0}},  // no direction to stretch
  };
  for (const Case& c : cases) {
    const Vec2 r = VectorExtension::ClaimMinMagnitude(c.in, c.min);
    EXPECT_NEAR(r.x, c.out.x, 1e-5f);
    EXPECT_NEAR(r.y, c.out.y, 1e-5f);
  }
  expectVec(VectorExtension::ClaimMinMagnitude(Vec3(0, 0, 0.5f), 3), Vec3(0, 0, 3));
}

// Valid channels run from 0 to 255 with both ends included; other values keep the old channel
// instead of being clamped or wrapped. A byte conversion would turn 300 into 44 and 256 into 0, so
// the range test has to come before any narrowing.
TEST(OtherExtensionTest, ByteColourKeepsOutOfRangeChannels) {
  const engine::Color32 c(10, 20, 30, 40);
  EXPECT_EQ(OtherExtension::ChangeMember(c, 300, -1, 0, 255), engine::Color32(10, 20, 0, 255));
  EXPECT_EQ(OtherExtension::ChangeMember(c, 256, 128, -300, 1000), engine::Color32(10, 128, 30, 40));
}

// The range is 0 to 1 with both ends included, so 0.0 and 1.0 replace while -0.01 and 1.0001 keep
// the old channel. NaN is kept as well.
TEST(OtherExtensionTest, FloatColourKeepsOutOfRangeAndNaN) {
  const engine::Color c(0.1f, 0.2f, 0.3f, 0.4f);
  EXPECT_EQ(OtherExtension::ChangeMember(c, kNaN, 1.5f, 0.0f, 1.0f), engine::Color(0.1f, 0.2f, 0.0f, 1.0f));
  EXPECT_EQ(OtherExtension::ChangeMember(c, -0.01f, 0.5f, kNaN, 1.0001f), engine::Color(0.1f, 0.5f, 0.3f, 0.4f));
}

// --- Log --------------------------------------------------------------------------------

TEST_F(SceneTest, MylogWritesInformationLines) {
  GameObject* ctx = make("Knife");
  engine::log::Capture capture;
  Mylog::Log("hello");
  Mylog::Log(2.5f);
  Mylog::Log(true, ctx);
  Mylog::Log("Flip()_Knife", ctx);
  // The count is asserted first, because the indexing below would run past the end if a line were
  // missing. Floats print without trailing zeros and booleans with a capital letter.
  const auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 4u);
  for (const auto& l : lines) EXPECT_EQ(l.level, engine::log::Level::Info);
  EXPECT_EQ(lines[0].text, "hello");
  EXPECT_EQ(lines[1].text, "2.5");
  EXPECT_NE(lines[2].text.find("True"), std::string::npos);
  EXPECT_NE(lines[3].text.find("Knife"), std::string::npos);
}

// --- Joints -----------------------------------------------------------------------------

TEST(JointTargetMath, TargetEqualToStartIsIdentity) {
  // The pairs are the default axes, a turned frame and a slanted unit axis. With three rotations
  // and both spaces that makes 18 cases. When target equals start the middle term cancels, and the
  // frame around it then cancels too, so the result must be the identity in each.
  const Vec3 axes[][2] = {{{1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 0}}, {{0.6f, 0.8f, 0}, {0, 0, 1}}};
  const Quat rots[] = {engine::identityQuat(), engine::euler(80, 0, 0), engine::euler(20, -35, 15)};
  for (const auto& ax : axes) {
    for (const Quat& q : rots) {
      for (bool world : {false, true}) {
        const Quat t = ConfigurableJointExtensions::TargetRotationFor(ax[0], ax[1], q, q, world);
        EXPECT_TRUE(engine::approxEqual(t, engine::identityQuat()));
      }
    }
  }
}

TEST(JointTargetMath, FrameAndConjugation) {
  // With the default axes the frame is the identity, so the target is the plain middle
  // term: inverse(target) * start locally, start * inverse(target) in world space.
  const Quat target = engine::euler(30, 0, 0);
  // Target and start turn about different axes, so their product depends on the order. That lets
  // the local and world checks below tell the two formulas apart.
  const Quat start = engine::euler(0, 0, 50);
  EXPECT_TRUE(engine::approxEqual(ConfigurableJointExtensions::JointFrame(Vec3(1, 0, 0), Vec3(0, 1, 0)),
                                  engine::identityQuat()));
  EXPECT_TRUE(engine::approxEqual(
      ConfigurableJointExtensions::TargetRotationFor(Vec3(1, 0, 0), Vec3(0, 1, 0), target, start, false),
      glm::inverse(target) * start));
  EXPECT_TRUE(engine::approxEqual(
      ConfigurableJointExtensions::TargetRotationFor(Vec3(1, 0, 0), Vec3(0, 1, 0), target, start, true),
      start * glm::inverse(target)));

  // Axis z, secondary y: right = z, forward = z x y = -x, up = -x x z = y.
  const Quat j = ConfigurableJointExtensions::JointFrame(Vec3(0, 0, 1), Vec3(0, 1, 0));
  expectVec(engine::rightOf(j), Vec3(0, 0, 1));
  expectVec(engine::forwardOf(j), Vec3(-1, 0, 0));
  expectVec(engine::upOf(j), Vec3(0, 1, 0));
  // With a turned frame the middle term is wrapped in it: j takes joint axes to body axes, the
  // rotation acts there, and inverse(j) brings the result back into joint space, where the drive
  // target is expressed.
  const Quat t = ConfigurableJointExtensions::TargetRotationFor(Vec3(0, 0, 1), Vec3(0, 1, 0), target, start, false);
  EXPECT_TRUE(engine::approxEqual(t, glm::inverse(j) * glm::inverse(target) * start * j));
}

struct JointPhysics : ::testing::Test {
  engine::Scene scene;
  engine::PhysicsWorld* world = nullptr;
  JointPhysics() {
    engine::registerPhysicsTypes();
    world = scene.addSystem<engine::PhysicsWorld>(scene);
  }
  // Runs whole frames of one fixed delta. The count is rounded because float division can land
  // just under a whole number, and truncating would lose a step: with a delta of 0.02, 1.5 seconds
  // should give 75 frames.
  void seconds(float s) {
    const float dt = scene.time().fixedDelta();
    const int n = static_cast<int>(std::lround(s / dt));
    for (int i = 0; i < n; ++i) scene.frame(dt);
  }
  // A box one unit tall, centred half a unit below its parent, or at that world position when
  // parent is null. Gravity is off so that the joint drive alone decides where it comes to rest.
  GameObject* limb(GameObject* parent, const Quat& localRotation) {
    GameObject* o = scene.createObject("limb", parent);
    o->transform().setLocalPose(Vec3(0, -0.5f, 0), localRotation);
    o->addComponent<engine::BoxCollider>()->setSize(Vec3(0.2f, 1.0f, 0.2f));
    auto* rb = o->addComponent<engine::RigidBody>();
    rb->setMass(1.0f);
    rb->setUseGravity(false);
    return o;
  }
  // The three linear motions are locked, so the part can turn but not slide, and the slerp drive
  // pulls it towards the target rotation. Create the joint while the part is in its start pose,
  // since the target is computed relative to that rotation.
  engine::ConfigurableJoint* joint(GameObject* o, engine::RigidBody* connected, const Vec3& axis,
                                   const Vec3& secondary) {
    auto* j = o->addComponent<engine::ConfigurableJoint>();
    j->setAxis(axis);
    j->setSecondaryAxis(secondary);
    j->setConnectedBody(connected);
    j->setXMotion(engine::JointMotion::Locked);
    j->setYMotion(engine::JointMotion::Locked);
    j->setZMotion(engine::JointMotion::Locked);
    j->setSlerpDrive({10000.0f, 1000.0f});
    return j;
  }
};

// A body part's joint driven from its rest rotation settles at the target local rotation,
// under a turned parent body and with a joint frame that is not the identity.
TEST_F(JointPhysics, DrivenJointSettlesAtTheTarget) {
  GameObject* body = scene.createObject("body");
  body->transform().setPose(Vec3(0, 5, 0), engine::euler(0, 0, 30));
  body->addComponent<engine::BoxCollider>()->setSize(Vec3(0.5f));
  auto* bodyRb = body->addComponent<engine::RigidBody>();
  // A kinematic body is not moved by gravity or by the joint's reaction, so the parent stays
  // turned by 30 and the limb's local rotation can be compared directly.
  bodyRb->setKinematic(true);

  const Quat start = engine::euler(10, 20, 0);
  const Vec3 axes[][2] = {{{1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 0}}};
  const Vec3 targets[] = {{80, 0, 0}, {-25, 0, 0}, {20, 0, 15}, {90, 15, 0}};
  for (const auto& ax : axes) {
    for (const Vec3& e : targets) {
      // Each of the 8 combinations gets a new part at the start rotation; reusing one would begin
      // from the previous target while the maths still assumed start.
      GameObject* part = limb(body, start);
      engine::ConfigurableJoint* j = joint(part, bodyRb, ax[0], ax[1]);
      const Quat target = engine::euler(e);
      ConfigurableJointExtensions::SetTargetRotationLocal(*j, target, start);
      seconds(1.5f);
      EXPECT_LT(engine::angleBetween(part->transform().localRotation(), target), 1.0f)
          << "target " << e.x << "," << e.y << "," << e.z << " axis " << ax[0].x << ax[0].y << ax[0].z;
      // Removed at once, so the old part's collider is not in the way when the next one appears in
      // the same place.
      scene.destroyImmediate(part);
    }
  }
}

TEST_F(JointPhysics, WorldJointHeldAtItsStartPoseAndSpaceMismatchLogged) {
  const Quat start = engine::euler(0, 40, 0);
  GameObject* part = limb(nullptr, start);
  engine::ConfigurableJoint* j = joint(part, nullptr, Vec3(1, 0, 0), Vec3(0, 1, 0));
  // The initial spin gives the drive something to undo; without it the part would rest at start
  // even if nothing held it.
  part->getComponent<engine::RigidBody>()->setAngularVelocity(Vec3(0, 0, 3));

  engine::log::Capture capture;
  ConfigurableJointExtensions::SetTargetRotation(*j, start, start);
  EXPECT_TRUE(capture.contains(
      "SetTargetRotation must be used with joints that are configured in world space. For local space joints, use "
      "SetTargetRotationLocal."));
  // Target and start are equal, so the joint-space target is the identity.
  EXPECT_TRUE(engine::approxEqual(j->targetRotation(), engine::identityQuat()));
  seconds(1.5f);
  EXPECT_LT(engine::angleBetween(part->transform().rotation(), start), 1.0f);

  // Emptied so that the second search sees only what the opposite mismatch logs: a local call on a
  // joint set to world space.
  capture.clear();
  j->setConfiguredInWorldSpace(true);
  ConfigurableJointExtensions::SetTargetRotationLocal(*j, start, start);
  EXPECT_TRUE(capture.contains(
      "SetTargetRotationLocal should not be used with joints that are configured in world space. For world space "
      "joints, use SetTargetRotation."));
}

TEST(JointTranslation, DistanceBetweenTheTwoAnchorsAsGiven) {
  engine::Scene scene;
  engine::registerPhysicsTypes();
  GameObject* o = scene.createObject("o");
  o->transform().setPosition(Vec3(100, 0, 0));
  auto* j = o->addComponent<engine::ConfigurableJoint>();
  // Turned off before the connected anchor is set, so that the value given below is the one kept.
  j->setAutoConfigureConnectedAnchor(false);
  j->setAnchor(Vec3(1, 2, 3));
  j->setConnectedAnchor(Vec3(4, 6, 3));
  // (4, 6, 3) - (1, 2, 3) = (3, 4, 0), length 5. The object stands at x = 100, so converting
  // either anchor to world space would give another distance.
  EXPECT_FLOAT_EQ(ConfigurableJointExtension::GetTranslation(*j), 5.0f);
}

}  // namespace

namespace {

// The push is force * (1 - distance / radius) along the line from the blast to the body, plus the
// upward amount unscaled. At (1, -2) the distance is 3 of 6, so -50 + 2 = -48.
TEST(RigiBody2DTest, ExplosionForceFallsOffLinearly) {
  struct Case {
    Vec2 body;
    float radius;
    float up;
    Vec2 force;
  };
  // A blast of 100 at (1, 1).
  const Case cases[] = {
      {{4, 1}, 6, 0, {50, 0}},    // half the radius away: half the force, pointing away
      {{1, -2}, 6, 2, {0, -48}},  // the upward modifier adds straight up
      {{1, 9}, 6, 0, {0, 0}},     // beyond the radius
      {{1, 1}, 6, 3, {0, 3}},     // at the centre: no direction
      {{2, 1}, 0, 0, {0, 0}},     // no radius, no push
  };
  // The edge cases need their own handling. At distance 8 of 6 the plain formula would go negative
  // and pull inwards, at the centre there is no direction but the upward 3 still counts, and a
  // radius of 0 must not be divided by.
  for (const Case& c : cases) {
    const Vec2 f = RigiBody2DExtension::ExplosionForce(c.body, 100, c.radius, Vec2(1, 1), c.up);
    EXPECT_NEAR(f.x, c.force.x, 1e-4f) << c.body.x << "," << c.body.y;
    EXPECT_NEAR(f.y, c.force.y, 1e-4f) << c.body.x << "," << c.body.y;
  }
}

// A real body: with no gravity one impulse leaves it moving at impulse / mass.
TEST(RigiBody2DTest, ExplosionAndPositionOnABody) {
  engine::Scene scene;
  engine::registerPhysics2DTypes();
  auto* world = scene.addSystem<engine::PhysicsWorld2D>(scene);
  world->setGravity(Vec2(0.0f));
  GameObject* o = scene.createObject("crate");
  o->transform().setPosition(Vec3(4, 1, 0));
  o->addComponent<engine::BoxCollider2D>()->setSize(Vec2(1));
  auto* body = o->addComponent<engine::RigidBody2D>();
  body->setMass(2.0f);

  // Distance 3 of radius 6 halves the impulse to 50, and a mass of 2 turns that into a speed of 25
  // along x.
  RigiBody2DExtension::AddExplosionForce(*body, 100, 6, Vec2(1, 1), 0, engine::ForceMode2D::Impulse);
  scene.frame(scene.time().fixedDelta());
  EXPECT_NEAR(body->velocity().x, 25.0f, 1e-3f);
  EXPECT_NEAR(body->velocity().y, 0.0f, 1e-3f);

  // The new y is read with no frame in between, so the change must show on the body immediately.
  RigiBody2DExtension::ChangePosition(*body, kNaN, -3);
  EXPECT_NEAR(body->position().y, -3.0f, 1e-5f);
  EXPECT_GT(body->position().x, 4.0f);  // kept where it had drifted to
}

}  // namespace
