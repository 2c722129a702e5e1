// The connection tools, headless on a physics world over the test items: the live tool's
// joint settings per tool, its refusals, what the joints hold, the visuals' watch and
// drawing, and their saved strings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/templates.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/line_renderer.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameMgr.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/PrefabsMgr.hpp"
#include "sandbox/BaseRopeController.hpp"
#include "sandbox/ElasticController.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/SaveLoadMapMgr.hpp"
#include "sandbox/SpringSpiral.hpp"
#include "sandbox/ToolFixedDistanceController.hpp"
#include "sandbox/tests/SandboxFixtures.hpp"

using namespace VelmoFramework;
namespace fixture = VelmoFramework::testing::fixture;
using engine::GameObject;
using engine::JointMotion;
using engine::Vec2;
using engine::Vec3;

namespace {

// Stands for a joint without a break limit: the table test expects this break torque from the
// tools that are not stiff, whose row gives only a break force.
constexpr float kInf = engine::kUnlimited;

// Length in the xy plane, z left out. The tools measure a connection this way, so a press at z
// -0.15 and a release at z 0 add nothing to it: from (-0.9, 3.05) to (1.4, 3.4) is hypot(2.3,
// 0.35), about 2.33, whatever the depths.
float Distance2D(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A small game for the connection tools: a scene with physics, the root manager with its data and
// prefabs, and the gameplay manager that makes and registers connections. GoogleTest builds a new
// one for each test, so box names and the list of registered objects start afresh. Within a test
// the cases share it, which is why the loops clear or undo before going on.
class Connections : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, so that the component types and the fixture
  // templates are known by the time a test instantiates one.
  static void SetUpTestSuite() {
    VelmoFramework::testing::RegisterSandboxTypesOnce();
    VelmoFramework::testing::RegisterSandboxFixtures();
  }

  // The order matters: PrefabsMgr::Init is handed the data manager's dataItems, so the data
  // manager must already hang on the root, or that line would go through a null pointer. The
  // layers are installed before the physics world and the game objects are made.
  Connections() {
    LayermaskConfig::InstallLayers();
    world = scene.addSystem<engine::PhysicsWorld>(scene);
    root = scene.createObject("GameMgr")->addComponent<GameMgr>();
    root->gameDataMgr = std::make_unique<GameDataMgr>(root);
    root->prefabMgr = std::make_unique<PrefabsMgr>(root, scene);
    root->prefabMgr->Init(root->gameDataMgr->dataItems);
    gameplay = scene.createObject("Gameplay")->addComponent<GameplayMgr>();
  }

  // A registered wood box (the row's mass 2 unless given) at `at`, held still when `kinematic`.
  GameObject* Box(const Vec3& at, float mass = 0.0f, bool kinematic = false,
                  const engine::Quat& rot = engine::identityQuat()) {
    // A mass of 0 means "keep what the template gives"; only a positive one is set. The box is
    // also entered in the gameplay list under the Wood key, as a placed item would be, so
    // ClearEverything takes it away along with the connections.
    GameObject* o = engine::TemplateLibrary::of(scene).instantiate(fixture::kWood, at, rot);
    // A saved list names its ends by object name, so two boxes of the same name would make a
    // restored connection ambiguous. The counter goes on through a whole test and is not reset
    // between the cases of a loop.
    o->setName("Box" + std::to_string(++boxes));
    auto* body = o->getComponent<engine::RigidBody>();
    if (mass > 0.0f) body->setMass(mass);
    body->setKinematic(kinematic);
    gameplay->AddObjectToList(o, ResourceKey(ObjectID::Wood));
    return o;
  }
  static engine::RaycastHit Hit(GameObject* o, const Vec3& point) { return VelmoFramework::testing::HitOn(o, point); }
  // The live tool from a press hit to a release hit (none: empty space) at `at`; the
  // visual it registered, or none.
  GameObject* Connect(ObjectID tool, const engine::RaycastHit& press, const engine::RaycastHit& release,
                      const Vec3& at) {
    // MakeConnection2Object is judged by its effect on the list: if allObjects has grown, the new
    // visual is its last entry; if not, the tool refused and the result is null. Nothing else may
    // register an object between the two size readings.
    gameplay->itemSelected = tool;
    const size_t before = gameplay->allObjects.size();
    gameplay->MakeConnection2Object(press, release, at);
    return gameplay->allObjects.size() > before ? gameplay->allObjects.back().first.get() : nullptr;
  }
  static engine::ConfigurableJoint* JointOn(GameObject* o) {
    // A joint already marked destroyed can still be among the object's components, so those are
    // passed over. The result is the first live joint, or null if there is none. The tools put the
    // joint on the pressed object, so callers ask for it there.
    for (engine::ConfigurableJoint* j : o->getComponents<engine::ConfigurableJoint>())
      if (!j->destroyed()) return j;
    return nullptr;
  }
  const DataWeapon Row(ObjectID id) { return root->gameDataMgr->GetDataWeapon(id); }
  // The rows keep their numbers as text. para1 is the break force and para2 the break torque; any
  // `which` other than 1 reads para2. std::stof throws on text that does not start with a number,
  // which would fail the test.
  float Para(ObjectID id, int which) { return std::stof(which == 1 ? Row(id).para1 : Row(id).para2); }
  void Seconds(float s) {
    const float dt = scene.time().fixedDelta();
    // Rounded rather than cut, since a quotient such as 249.9999 would otherwise lose a frame.
    // With a fixed step of 0.02, 5 seconds would make 250 frames.
    const int n = static_cast<int>(std::lround(s / dt));
    for (int i = 0; i < n; ++i) scene.frame(dt);
  }
  void Frame() { scene.frame(scene.time().fixedDelta()); }
  // Compares addresses only and does not look into `o`, so it serves equally for a visual that has
  // been switched off.
  bool Registered(GameObject* o) {
    return std::any_of(gameplay->allObjects.begin(), gameplay->allObjects.end(),
                       [&](const auto& e) { return e.first.get() == o; });
  }

  // Declared before the scene on purpose: members are destroyed in reverse order, so the assets
  // outlive the scene and whatever in it still uses them. Swapping the two lines would turn that
  // round.
  VelmoFramework::testing::SandboxFixtureAssets assets;
  engine::Scene scene;
  // These three point at objects that live in the scene. They are set in the constructor and good
  // for as long as the scene is.
  engine::PhysicsWorld* world = nullptr;
  GameMgr* root = nullptr;
  GameplayMgr* gameplay = nullptr;
  int boxes = 0;
};

}  // namespace

// --- The live tool's joint, per tool --------------------------------------------------

TEST_F(Connections, EachToolBuildsItsJointAndRegistersItsVisual) {
  const JointMotion L = JointMotion::Limited, K = JointMotion::Locked, F = JointMotion::Free;
  // One row per tool and kind of target. For a stiff tool both break values take forceFactor: the
  // steel bar's para1 of 20 becomes a break force of 20 x 100 = 2000. For the others only the
  // force comes from the row and the torque stays unlimited.
  struct Case {
    const char* name;
    ObjectID tool;
    bool toBody;
    JointMotion linear, angularX;
    float limitSpring;  // the linear limit's spring
    float driveSpring;  // each linear drive's position spring
    float forceFactor;  // break force = para1 x this; torque from para2 when stiff
    bool stiff;
  };
  const Case cases[] = {
      {"rope to a box", ObjectID::Rope, true, L, F, 0.0f, 0.0f, 1.0f, false},
      {"rope to a point", ObjectID::Rope, false, L, F, 0.0f, 0.0f, 1.0f, false},
      {"elastic to a box", ObjectID::Elastic, true, L, F, 1000.0f, 0.0f, 1.0f, false},
      {"spring to a box", ObjectID::Spring, true, F, K, 0.0f, 5000.0f, 1.0f, false},
      {"spring to a point", ObjectID::Spring, false, F, K, 0.0f, 5000.0f, 1.0f, false},
      {"wood lath to a box", ObjectID::WoodLath, true, K, K, 0.0f, 0.0f, 1.0f, true},
      {"wood lath to a point", ObjectID::WoodLath, false, K, K, 0.0f, 0.0f, 1.0f, true},
      {"steel bar to a box", ObjectID::SteelBar, true, K, K, 0.0f, 0.0f, 100.0f, true},
      {"invisible lath to a box", ObjectID::InvisibleSteelLath, true, K, K, 0.0f, 0.0f, 1.0f, true},
      {"invisible lath to a point", ObjectID::InvisibleSteelLath, false, K, K, 0.0f, 0.0f, 1.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both boxes are kinematic, so neither gravity nor the joint moves them and the anchors can be
    // compared with the press and release points to within 1e-4.
    GameObject* a = Box(Vec3(-1.0f, 3.0f, 0.0f), 0.0f, true);
    GameObject* b = Box(Vec3(1.5f, 3.5f, 0.0f), 0.0f, true);
    // The release point `w` differs a little from the hit point p2, so the length shows which one
    // the tool used: p1 to p2 is about 2.33, p1 to `w` about 2.38. The hits lie at z -0.15, off
    // the bodies' plane, to show that depth is dropped.
    const Vec3 p1(-0.9f, 3.05f, -0.15f), p2(1.4f, 3.4f, -0.15f), w(1.45f, 3.45f, 0.0f);
    GameObject* visual = Connect(c.tool, Hit(a, p1), c.toBody ? Hit(b, p2) : engine::RaycastHit{}, w);
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(gameplay->allObjects.back().second, std::optional<ResourceKey>(ResourceKey(c.tool)));
    EXPECT_NE(visual->getComponent<IToolConnect>(), nullptr);
    EXPECT_EQ(visual->getComponent<engine::Collider>(), nullptr);  // touch never selects it
    engine::ConfigurableJoint* j = JointOn(a);
    ASSERT_NE(j, nullptr);
    for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(j->motion(axis), c.linear) << "axis " << axis;
    EXPECT_EQ(j->angularXMotion(), c.angularX);
    EXPECT_EQ(j->angularYMotion(), F);
    EXPECT_EQ(j->angularZMotion(), F);
    EXPECT_TRUE(j->enableCollision());
    EXPECT_TRUE(j->projection());
    EXPECT_EQ(j->slerpDrive().positionSpring, 0.0f);
    // Only the spring leaves its connected anchor to the engine; the other tools set it
    // themselves. The checks on connectedAnchorWorld below show where it ends up either way.
    EXPECT_EQ(j->autoConfigureConnectedAnchor(), c.tool == ObjectID::Spring);
    EXPECT_EQ(j->linearLimitSpring().spring, c.limitSpring);
    EXPECT_EQ(j->xDrive().positionSpring, c.driveSpring);
    EXPECT_EQ(j->zDrive().positionSpring, c.driveSpring);
    const float length = c.toBody ? Distance2D(p1, p2) : Distance2D(p1, w);
    // The limit is expected from every tool in the table, also where the motion is Locked or Free
    // and the limit does not hold anything. Only the Limited tools, rope and elastic, are really
    // held by it.
    EXPECT_FLOAT_EQ(j->linearLimit().limit, length);
    EXPECT_FLOAT_EQ(j->linearLimit().contactDistance, length);
    EXPECT_FLOAT_EQ(j->breakForce(), Para(c.tool, 1) * c.forceFactor);
    EXPECT_EQ(j->breakTorque(), c.stiff ? Para(c.tool, 2) * c.forceFactor : kInf);
    // The anchor is the press point at the depth of the pressed body's origin.
    EXPECT_NEAR(engine::distance(j->anchorWorld(), Vec3(p1.x, p1.y, 0.0f)), 0.0f, 1e-4f);
    if (c.toBody) {
      EXPECT_EQ(j->connectedBody(), b->getComponent<engine::RigidBody>());
      // Between two bodies both anchors begin at the same world spot, the press point, even for a
      // rope. The limit therefore counts how far the bodies drift apart from how they stood when
      // joined, not the distance between press and release.
      EXPECT_NEAR(engine::distance(j->connectedAnchorWorld(), j->anchorWorld()), 0.0f, 1e-4f);
    } else {
      EXPECT_EQ(j->connectedBody(), nullptr);
      // Without a body the joint is tied to the world. A rope or elastic hangs from the release
      // point, so its connected anchor is `w`; a spring or stiff tool holds the box where it was
      // pressed, so both its anchors coincide.
      const bool toFinger = c.tool == ObjectID::Rope || c.tool == ObjectID::Elastic;
      EXPECT_NEAR(engine::distance(j->connectedAnchorWorld(), toFinger ? w : j->anchorWorld()), 0.0f, 1e-4f);
    }
    // The next case puts its boxes in the same places, so this one's boxes and visual have to be
    // gone first. The extra frame lets the removal finish.
    gameplay->ClearEverything();
    Frame();
  }
}

TEST_F(Connections, EachToolSpawnsItsOwnPooledVisual) {
  struct Case {
    ObjectID tool;
    const char* templateName;
    bool draws;
  };
  for (const Case& c :
       {Case{ObjectID::Rope, "Rope", true}, Case{ObjectID::Elastic, "Elastic", true},
        Case{ObjectID::WoodLath, "WoodLath", true}, Case{ObjectID::SteelBar, "SteelBar", true},
        Case{ObjectID::Spring, "Spring", true}, Case{ObjectID::InvisibleSteelLath, "InvisibleSteelLath", false}}) {
    SCOPED_TRACE(c.templateName);
    GameObject* a = Box(Vec3(0.0f, 3.0f, 0.0f), 0.0f, true);
    GameObject* visual = Connect(c.tool, Hit(a, Vec3(0.0f, 3.0f, -0.15f)), {}, Vec3(1.0f, 4.0f, 0.0f));
    ASSERT_NE(visual, nullptr);
    // Searching backwards from position 0 makes this a "starts with" test. The " (" belongs to the
    // prefix, so the whole template name has to match and not just its beginning.
    EXPECT_EQ(visual->name().rfind(std::string(c.templateName) + " (", 0), 0u) << visual->name();
    auto* item = visual->getComponent<BaseObjectController>();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->objectID, c.tool);
    // A visual can draw in two ways, with a sprite on it or below it, or with a spline on the
    // object itself. The invisible lath must have neither.
    const bool drawn =
        visual->getComponentInChildren<engine::SpriteRenderer>() || visual->getComponent<engine::SplineRenderer>();
    EXPECT_EQ(drawn, c.draws);
    gameplay->ClearEverything();
    Frame();
  }
}

// --- Refusals -------------------------------------------------------------------------

TEST_F(Connections, ReleasesThatMakeNothingAndTargetsThatCountAsEmptySpace) {
  GameObject* a = Box(Vec3(0.0f, 3.0f, 0.0f), 0.0f, true);
  GameObject* b = Box(Vec3(2.0f, 3.0f, 0.0f), 0.0f, true);
  // A collider with no body, and a body whose object offers no IGeneralObject.
  GameObject* wall = scene.createObject("Wall", Vec3(2.0f, 5.0f, 0.0f), engine::identityQuat());
  wall->addComponent<engine::BoxCollider>();
  GameObject* plain = scene.createObject("Plain", Vec3(2.0f, 7.0f, 0.0f), engine::identityQuat());
  plain->addComponent<engine::BoxCollider>();
  plain->addComponent<engine::RigidBody>()->setKinematic(true);
  const Vec3 p1(0.0f, 3.0f, 0.0f);
  struct Case {
    const char* name;
    ObjectID tool;
    engine::RaycastHit release;
    Vec3 at;
    bool made;
    bool toBody;
  };
  // The first row releases on the pressed collider but 2 away from the press, so the distance
  // cannot be the cause of the refusal. A drag must be longer than 0.1 in the xy plane: (0.1, 3,
  // 5) is over 5 away in space, yet only 0.1 in the plane, and makes nothing. The wall and the
  // plain body do get a connection, tied to the world instead of to them.
  const Case cases[] = {
      {"on the pressed collider", ObjectID::Rope, Hit(a, Vec3(0.2f, 3.0f, 0.0f)), Vec3(2.0f, 3.0f, 0.0f), false, false},
      {"a drag of exactly 0.1", ObjectID::Rope, {}, Vec3(0.1f, 3.0f, 0.0f), false, false},
      {"0.1 in x and y, more in z, for the invisible lath",
       ObjectID::InvisibleSteelLath,
       {},
       Vec3(0.1f, 3.0f, 5.0f),
       false,
       false},
      {"a tool that is not one", ObjectID::Wood, Hit(b, Vec3(2.0f, 3.0f, 0.0f)), Vec3(2.0f, 3.0f, 0.0f), false, false},
      {"a collider without a body", ObjectID::SteelBar, Hit(wall, Vec3(2.0f, 5.0f, 0.0f)), Vec3(2.0f, 5.0f, 0.0f), true,
       false},
      {"a body without IGeneralObject", ObjectID::SteelBar, Hit(plain, Vec3(2.0f, 7.0f, 0.0f)), Vec3(2.0f, 7.0f, 0.0f),
       true, false},
      {"just past 0.1", ObjectID::Rope, {}, Vec3(0.11f, 3.0f, 0.0f), true, false},
      {"another item", ObjectID::Rope, Hit(b, Vec3(2.0f, 3.0f, 0.0f)), Vec3(2.0f, 3.0f, 0.0f), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* visual = Connect(c.tool, Hit(a, p1), c.release, c.at);
    EXPECT_EQ(visual != nullptr, c.made);
    engine::ConfigurableJoint* j = JointOn(a);
    // A refusal has to leave nothing half made: neither a visual in the list nor a joint on the
    // pressed box.
    EXPECT_EQ(j != nullptr, c.made);
    if (j) {
      EXPECT_EQ(j->connectedBody() != nullptr, c.toBody);
    }
    // Takes back just the connection and keeps both boxes for the next row. After a refusal there
    // is no connection to undo, so the call is skipped.
    if (visual) gameplay->Undo();
    Frame();
  }
}

// --- What the joints hold --------------------------------------------------------------

TEST_F(Connections, ARopeToEmptySpaceKeepsTheBoxWithinItsLengthOfTheReleasePoint) {
  GameObject* box = Box(Vec3(0.0f, 3.0f, 0.0f), 5.0f);
  const Vec3 w(1.5f, 4.5f, 0.0f);
  const Vec3 p1(0.0f, 3.0f, 0.0f);
  ASSERT_NE(Connect(ObjectID::Rope, Hit(box, p1), {}, w), nullptr);
  const float length = Distance2D(p1, w);
  engine::ConfigurableJoint* j = JointOn(box);
  ASSERT_NE(j, nullptr);
  // The largest distance over the whole swing, not the last one, because a rope could give way for
  // a few frames and recover. The rope is hypot(1.5, 1.5), about 2.12 long, and the solver is
  // granted 0.05 beyond that.
  float farthest = 0.0f;
  for (int i = 0; i < 200; ++i) {
    Frame();
    farthest = std::max(farthest, engine::distance(j->anchorWorld(), w));
  }
  EXPECT_LT(farthest, length + 0.05f);
  EXPECT_GT(farthest, length - 0.05f);             // it fell until the rope caught it
  EXPECT_LT(box->transform().position().y, 3.0f);  // and swung down
}

TEST_F(Connections, ALathOrBarToEmptySpaceHoldsTheBoxAtThePressPoint) {
  for (ObjectID tool : {ObjectID::WoodLath, ObjectID::SteelBar, ObjectID::InvisibleSteelLath}) {
    SCOPED_TRACE(engine::enumName(tool));
    GameObject* box = Box(Vec3(0.0f, 3.0f, 0.0f), 0.5f);
    // Pressed off centre, so the box may turn about the joint while it hangs. That is why the
    // anchor is measured and not the box's own position. The release at (1, 4) only places the
    // visual and must not pull the box there.
    const Vec3 p1(0.1f, 3.0f, -0.15f);
    ASSERT_NE(Connect(tool, Hit(box, p1), {}, Vec3(1.0f, 4.0f, 0.0f)), nullptr);
    Seconds(5.0f);
    engine::ConfigurableJoint* j = JointOn(box);
    ASSERT_NE(j, nullptr);
    EXPECT_NEAR(engine::distance(j->anchorWorld(), Vec3(p1.x, p1.y, 0.0f)), 0.0f, 0.02f);
    gameplay->ClearEverything();
    Frame();
  }
}

// The fixture rows: lath 200 N, bar 20 (x 100 = 2000 N), invisible lath 20 N.
TEST_F(Connections, StiffToolsBreakAtTheirRowValuesTheSteelBarAtAHundredTimesThem) {
  struct Case {
    ObjectID tool;
    float mass;
    bool breaks;
  };
  // The masses lie on both sides of each limit. At a gravity of about 9.8 the lath (200 N) carries
  // 10 (98 N) but not 50 (490 N), the bar (2000 N) carries 50 but not 300 (2940 N), and the
  // invisible lath (20 N) carries 1 (9.8 N) but not 10 (98 N).
  for (const Case& c :
       {Case{ObjectID::WoodLath, 10.0f, false}, Case{ObjectID::WoodLath, 50.0f, true},
        Case{ObjectID::SteelBar, 50.0f, false}, Case{ObjectID::SteelBar, 300.0f, true},
        Case{ObjectID::InvisibleSteelLath, 1.0f, false}, Case{ObjectID::InvisibleSteelLath, 10.0f, true}}) {
    SCOPED_TRACE(std::string(engine::enumName(c.tool)) + " " + std::to_string(c.mass));
    GameObject* box = Box(Vec3(0.0f, 3.0f, 0.0f), c.mass);
    GameObject* visual = Connect(c.tool, Hit(box, Vec3(0.0f, 3.0f, 0.0f)), {}, Vec3(1.0f, 4.0f, 0.0f));
    ASSERT_NE(visual, nullptr);
    Seconds(1.0f);
    EXPECT_EQ(JointOn(box) == nullptr, c.breaks);
    // The invisible lath is left out because its visual does not follow its joint: it stays active
    // and registered after the joint is gone.
    if (c.breaks && c.tool != ObjectID::InvisibleSteelLath) {
      EXPECT_FALSE(visual->activeSelf());  // the visual went with its joint
      EXPECT_FALSE(Registered(visual));
    }
    gameplay->ClearEverything();
    Frame();
  }
}

TEST_F(Connections, TheElasticStretchesBeyondItsLengthAndPullsBack) {
  GameObject* box = Box(Vec3(0.0f, 3.0f, 0.0f), 2.0f);
  const Vec3 w(0.0f, 4.0f, 0.0f);
  ASSERT_NE(Connect(ObjectID::Elastic, Hit(box, Vec3(0.0f, 3.0f, 0.0f)), {}, w), nullptr);
  engine::ConfigurableJoint* j = JointOn(box);
  auto* body = box->getComponent<engine::RigidBody>();
  // The push is given again before every frame and ends with the loop, so in the second loop only
  // the elastic and the box's weight act. With a limit spring of 1000, a steady 1500 would stretch
  // the elastic by about 1.5 beyond its length of 1; 25 frames need only bring it past 1.2.
  for (int i = 0; i < 25; ++i) {
    body->addForce(Vec3(0.0f, -1500.0f, 0.0f));
    Frame();
  }
  const float stretched = engine::distance(j->anchorWorld(), w);
  EXPECT_GT(stretched, 1.2f);
  // The smallest distance is kept, since the box can swing back out after its return and the last
  // frame alone might miss the pull.
  float nearest = stretched;
  for (int i = 0; i < 15; ++i) {
    Frame();
    nearest = std::min(nearest, engine::distance(j->anchorWorld(), w));
  }
  EXPECT_LT(nearest, stretched - 0.3f);
}

TEST_F(Connections, TheSpringPullsItsEndsBackTowardRest) {
  GameObject* a = Box(Vec3(0.0f, 3.0f, 0.0f), 0.0f, true);
  GameObject* b = Box(Vec3(1.0f, 3.0f, 0.0f), 2.0f);
  // With gravity on, the box would settle below the place where it was joined, and that place
  // could not serve as the rest position.
  b->getComponent<engine::RigidBody>()->setUseGravity(false);
  ASSERT_NE(
      Connect(ObjectID::Spring, Hit(a, Vec3(0.5f, 3.0f, 0.0f)), Hit(b, Vec3(1.0f, 3.0f, 0.0f)), Vec3(1.0f, 3.0f, 0.0f)),
      nullptr);
  const Vec3 rest = b->transform().position();
  b->transform().setPosition(rest + Vec3(0.5f, 0.0f, 0.0f));
  // Starts above the 0.5 the box is moved by, so only simulated frames can bring it under 0.1. The
  // minimum is taken because a spring may carry the box through its rest position and out again.
  float nearest = 1.0f;
  for (int i = 0; i < 25; ++i) {
    Frame();
    nearest = std::min(nearest, engine::distance(b->transform().position(), rest));
  }
  EXPECT_LT(nearest, 0.1f);
}

// --- The watch: undo, deletion, breaking --------------------------------------------------

TEST_F(Connections, UndoRemovesTheConnectionAndItsJoint) {
  GameObject* a = Box(Vec3(0.0f, 3.0f, 0.0f), 0.0f, true);
  GameObject* b = Box(Vec3(2.0f, 3.0f, 0.0f), 0.0f, true);
  GameObject* visual =
      Connect(ObjectID::Rope, Hit(a, Vec3(0.0f, 3.0f, 0.0f)), Hit(b, Vec3(2.0f, 3.0f, 0.0f)), Vec3(2.0f, 3.0f, 0.0f));
  ASSERT_NE(visual, nullptr);
  gameplay->Undo();
  // The joint sits on the pressed box and not on the visual, so taking the visual away does not by
  // itself remove it. The check comes after a frame, when the clean-up has run.
  Frame();
  EXPECT_EQ(JointOn(a), nullptr);
  EXPECT_FALSE(Registered(visual));
  EXPECT_TRUE(a && b);
}

TEST_F(Connections, DeletingEitherEndRemovesTheVisualAndTheJointWithinAFrame) {
  struct Case {
    const char* name;
    ObjectID tool;
    bool deleteFirst;
  };
  for (const Case& c :
       {Case{"rope, first end", ObjectID::Rope, true}, Case{"rope, second end", ObjectID::Rope, false},
        Case{"bar, first end", ObjectID::SteelBar, true}, Case{"bar, second end", ObjectID::SteelBar, false},
        Case{"spring, second end", ObjectID::Spring, false}}) {
    SCOPED_TRACE(c.name);
    GameObject* a = Box(Vec3(0.0f, 3.0f, 0.0f), 0.0f, true);
    GameObject* b = Box(Vec3(2.0f, 3.0f, 0.0f), 0.0f, true);
    GameObject* visual =
        Connect(c.tool, Hit(a, Vec3(0.0f, 3.0f, 0.0f)), Hit(b, Vec3(2.0f, 3.0f, 0.0f)), Vec3(2.0f, 3.0f, 0.0f));
    ASSERT_NE(visual, nullptr);
    // A Ref goes empty when its object is destroyed, so the assertion on `kept` proves that the
    // other end outlived the deletion. A raw pointer could not show that.
    engine::Ref<GameObject> kept(c.deleteFirst ? b : a);
    scene.destroy(c.deleteFirst ? a : b);
    Frame();
    Frame();
    // The visual is pooled: it is switched off and not freed, so it can still be read here.
    EXPECT_FALSE(visual->activeSelf());
    EXPECT_FALSE(Registered(visual));
    ASSERT_TRUE(kept);
    // This says most when the second end was deleted: the joint is then on the survivor and has to
    // be taken off it. When the first end goes, the joint goes along with it.
    EXPECT_EQ(JointOn(kept.get()), nullptr);
    gameplay->ClearEverything();
    Frame();
  }
}

TEST_F(Connections, TheInvisibleLathStaysRegisteredWhenAnEndIsDeleted) {
  GameObject* a = Box(Vec3(0.0f, 3.0f, 0.0f), 0.0f, true);
  GameObject* b = Box(Vec3(2.0f, 3.0f, 0.0f), 0.0f, true);
  GameObject* visual = Connect(ObjectID::InvisibleSteelLath, Hit(a, Vec3(0.0f, 3.0f, 0.0f)),
                               Hit(b, Vec3(2.0f, 3.0f, 0.0f)), Vec3(2.0f, 3.0f, 0.0f));
  ASSERT_NE(visual, nullptr);
  // Remembered before the deletion, to show that this visual does not follow its ends as the drawn
  // tools do.
  const Vec3 placed = visual->transform().position();
  scene.destroy(b);
  Seconds(0.1f);
  EXPECT_TRUE(visual->activeSelf());
  EXPECT_TRUE(Registered(visual));
  EXPECT_EQ(visual->transform().position(), placed);  // never moved
  EXPECT_EQ(JointOn(a), nullptr);                     // the engine took the joint with its body
}

// --- Drawing ------------------------------------------------------------------------------

TEST_F(Connections, ARopeSagsWhileSlackAndRunsStraightWhenStretched) {
  GameObject* a = Box(Vec3(0.0f, 3.0f, 0.0f), 0.0f, true);
  GameObject* visual = Connect(ObjectID::Rope, Hit(a, Vec3(0.0f, 3.0f, 0.0f)), {}, Vec3(2.0f, 3.0f, 0.0f));
  ASSERT_NE(visual, nullptr);
  auto* rope = visual->getComponent<BaseRopeController>();
  auto* line = visual->getComponent<engine::SplineRenderer>();
  ASSERT_TRUE(rope && line);
  EXPECT_EQ(line->sortingLayerName(), "Effect");
  EXPECT_EQ(line->sortingOrder(), 30);
  const Vec3 q1(0.0f, 3.0f, 0.0f), q2(2.0f, 3.0f, 0.0f);
  struct Case {
    const char* name;
    float length;  // the rope's length over the distance 2 of its ends
  };
  for (const Case& c : {Case{"at its length", 2.0f}, Case{"slack", 3.0f}, Case{"stretched", 1.5f}}) {
    SCOPED_TRACE(c.name);
    // The length is written straight into the rope and DrawRope called by hand, so the three
    // shapes can be compared without moving a box or running a frame.
    rope->defLengthRope = c.length;
    rope->DrawRope();
    ASSERT_EQ(line->pointCount(), 2);
    const engine::SplinePoint& p0 = line->point(0);
    const engine::SplinePoint& p1 = line->point(1);
    EXPECT_NEAR(engine::distance(p0.position, q1), 0.0f, 1e-5f);
    EXPECT_NEAR(engine::distance(p1.position, q2), 0.0f, 1e-5f);
    EXPECT_EQ(p0.width, 0.1f);
    if (c.length >= 2.0f) {
      // The slack share of the length goes through the template's curve, and both inner handles
      // drop by 0.75 x length x that value. For length 3 over a distance of 2 the share is 1/3 and
      // the drop 2.25 x s; at length 2 the share is 0. Handles are stored relative to their own
      // point, so q1 and q2 are subtracted.
      const float s = rope->curveDeltaLength.evaluate((c.length - 2.0f) / c.length);
      const Vec3 sag(0.0f, 0.75f * c.length * s, 0.0f);
      EXPECT_NEAR(engine::distance(p0.next, glm::mix(q1, q2, 0.25f) - sag - q1), 0.0f, 1e-5f);
      EXPECT_NEAR(engine::distance(p1.previous, glm::mix(q1, q2, 0.75f) - sag - q2), 0.0f, 1e-5f);
      if (c.length > 2.0f) {
        EXPECT_GT(sag.y, 0.2f);  // the template's curve makes a slack rope hang
      }
    } else {
      // A rope shorter than the distance between its ends has no slack to show: zero handles make
      // the spline a straight line.
      EXPECT_EQ(p0.next, Vec3(0.0f));
      EXPECT_EQ(p1.previous, Vec3(0.0f));
    }
    EXPECT_EQ(p0.previous, Vec3(0.0f));
    EXPECT_EQ(p1.next, Vec3(0.0f));
  }
}

TEST_F(Connections, ALiveRopeBetweenBodiesIsDrawnFromThePressPointToTheReleasePoint) {
  GameObject* a = Box(Vec3(0.0f, 3.0f, 0.0f), 0.0f, true);
  GameObject* b = Box(Vec3(2.0f, 4.0f, 0.0f), 0.0f, true);
  const Vec3 p1(0.1f, 3.05f, -0.15f), p2(1.8f, 3.9f, -0.15f);
  GameObject* visual = Connect(ObjectID::Rope, Hit(a, p1), Hit(b, p2), p2);
  ASSERT_NE(visual, nullptr);
  // The visual draws itself from its ends during a frame, so one has to pass before the line is
  // read.
  Frame();
  auto* line = visual->getComponent<engine::SplineRenderer>();
  EXPECT_NEAR(engine::distance(line->point(0).position, Vec3(p1.x, p1.y, 0.0f)), 0.0f, 1e-4f);
  EXPECT_NEAR(engine::distance(line->point(1).position, Vec3(p2.x, p2.y, 0.0f)), 0.0f, 1e-4f);
}

TEST_F(Connections, ABarStretchesAsAWholeBetweenBodiesAndOnlyItsSpriteTowardAPoint) {
  for (bool toBody : {true, false}) {
    SCOPED_TRACE(toBody ? "to a body" : "to a point");
    GameObject* a = Box(Vec3(0.0f, 3.0f, 0.0f), 0.0f, true);
    GameObject* b = Box(Vec3(2.0f, 5.0f, 0.0f), 0.0f, true);
    const Vec3 p1(0.0f, 3.0f, 0.0f), end(2.0f, 5.0f, 0.0f);
    GameObject* visual = Connect(ObjectID::SteelBar, Hit(a, p1), toBody ? Hit(b, end) : engine::RaycastHit{}, end);
    ASSERT_NE(visual, nullptr);
    Frame();
    GameObject* sprite = visual->findChild("sprite");
    ASSERT_NE(sprite, nullptr);
    // About 2.83 here. Whichever object carries the stretch has this x scale and the other stays
    // at 1, so the length is not applied twice along the parent chain.
    const float length = engine::distance(p1, end);
    EXPECT_NEAR(engine::distance(visual->transform().position(), p1), 0.0f, 1e-4f);
    EXPECT_NEAR(visual->transform().localScale().x, toBody ? length : 1.0f, 1e-4f);
    EXPECT_NEAR(sprite->transform().localScale().x, toBody ? 1.0f : length, 1e-4f);
    EXPECT_NEAR(glm::dot(visual->transform().right(), glm::normalize(end - p1)), 1.0f, 1e-4f);
    gameplay->ClearEverything();
    Frame();
  }
}

// --- Saved strings ------------------------------------------------------------------------

TEST_F(Connections, SavedListsHoldTheEndsAnchorsFixedPointLengthAndTheAnchorsZ) {
  // Turned 90 degrees about y, so that a press offset along world x becomes an offset along the
  // box's local z. Without the turn the saved z would be 0 and a lost z would go unnoticed.
  GameObject* a = Box(Vec3(0.0f, 3.0f, 0.0f), 0.0f, true, engine::euler(Vec3(0.0f, 90.0f, 0.0f)));
  GameObject* b = Box(Vec3(2.0f, 3.0f, 0.0f), 0.0f, true);
  GameObject* point = Box(Vec3(-3.0f, 3.0f, 0.0f), 0.0f, true);
  // The sizes add up from the parts: 2 names, 6 numbers for the two anchors and the fixed point, 1
  // length for rope, elastic and spring, 2 for the anchors' z, and 3 for a drawn end. A spring
  // between bodies has 2 + 6 + 1 + 2 + 3 = 14, a bar to a point 2 + 6 + 2 = 10.
  struct Case {
    ObjectID tool;
    bool toBody;
    size_t size;
    bool withLength;
  };
  // Between bodies a bar's or spring's list ends with its line's drawn end (3 more).
  for (const Case& c : {Case{ObjectID::Rope, true, 11, true}, Case{ObjectID::Elastic, false, 11, true},
                        Case{ObjectID::Spring, true, 14, true}, Case{ObjectID::WoodLath, true, 13, false},
                        Case{ObjectID::SteelBar, false, 10, false}}) {
    SCOPED_TRACE(engine::enumName(c.tool));
    GameObject* first = c.toBody ? a : point;
    const Vec3 p1 = first->transform().position() + Vec3(0.1f, 0.05f, 0.0f);
    GameObject* visual =
        Connect(c.tool, Hit(first, p1), c.toBody ? Hit(b, Vec3(2.0f, 3.1f, 0.0f)) : engine::RaycastHit{},
                Vec3(1.0f, 4.0f, 0.0f));
    ASSERT_NE(visual, nullptr);
    std::optional<std::vector<std::string>> list = visual->getComponent<ISaveLoadObject>()->GetParasObject();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), c.size);
    EXPECT_EQ((*list)[0], first->name());
    EXPECT_EQ((*list)[1], c.toBody ? b->name() : "");
    std::optional<ToolConnectParas> read = ReadToolParas(*list, c.withLength);
    ASSERT_TRUE(read);
    engine::ConfigurableJoint* j = JointOn(first);
    // The anchor as the tool set it, z included (the yawed box puts the press off its x axis).
    EXPECT_NEAR(engine::distance(read->anchorPos, j->anchor()), 0.0f, 1e-5f);
    if (!c.toBody) {
      EXPECT_EQ(read->fixedPosConnect, Vec2(1.0f, 4.0f));
    }
    if (first == a) {
      EXPECT_GT(std::abs(read->anchorPos.z), 0.05f);
    }
    if (c.withLength) {
      EXPECT_FLOAT_EQ(*read->length, visual->getComponent<ToolVisualBase>()->defLengthRope);
    }
    // A rope between bodies saves no drawn end, so it keeps 11 strings where the spring has 14.
    const bool drawsToTarget = c.toBody && c.tool != ObjectID::Rope;
    ASSERT_EQ(read->drawnEnd.has_value(), drawsToTarget);
    if (drawsToTarget) {
      // The drawn end is saved in the target's local space, so it moves with the box. Taking it
      // back to world space must give the release point.
      EXPECT_NEAR(engine::distance(b->transform().transformPoint(*read->drawnEnd), Vec3(2.0f, 3.1f, 0.0f)), 0.0f, 1e-4f)
          << "the release point on the target";
    }
    gameplay->Undo();
    Frame();
  }
}

TEST(ToolParas, MalformedListsReadAsNothing) {
  // In order: the two names, the anchor's x and y, the connected anchor's x and y, the fixed
  // point's x and y, the length at index 8, then the z of each anchor. The indexes given to `with`
  // below count on this layout.
  const std::vector<std::string> good{"Box1", "Box2", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "2.5", "0.7", "-0.8"};
  struct Case {
    const char* name;
    std::vector<std::string> list;
    bool withLength;
    bool reads;
  };
  auto with = [&](size_t i, std::string v) {
    std::vector<std::string> l = good;
    l[i] = std::move(v);
    return l;
  };
  // The whole list followed by a drawn end whose y is `y`.
  auto withEnd = [&](std::string y) {
    std::vector<std::string> l = good;
    l.insert(l.end(), {"0.9", std::move(y), "1.1"});
    return l;
  };
  const std::vector<std::string> shortForm(good.begin(), good.begin() + 9);
  // The same eight strings are a complete list for a bar, which has no length, and one short for a
  // rope. Only withLength tells the two apart, so the table uses them both ways.
  const std::vector<std::string> tooShort(good.begin(), good.begin() + 8);
  const Case cases[] = {
      {"the whole list", good, true, true},
      {"the short form without z", shortForm, true, true},
      {"a bar's list", std::vector<std::string>(good.begin(), good.begin() + 8), false, true},
      {"one string short", tooShort, true, false},
      {"empty", {}, false, false},
      {"no first end", with(0, ""), true, false},
      {"a comma decimal", with(3, "0,2"), true, false},
      {"not a number", with(4, "x"), true, false},
      {"NaN", with(5, "NaN"), true, false},
      {"infinite", with(6, "Infinity"), true, false},
      {"beyond the float range", with(7, "1e39"), true, false},
      {"a negative length", with(8, "-1"), true, false},
      {"a broken z", with(10, "z"), true, false},
      {"a drawn end", withEnd("1"), true, true},
      {"a broken drawn end", withEnd("NaN"), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<ToolConnectParas> read = ReadToolParas(c.list, c.withLength);
    ASSERT_EQ(read.has_value(), c.reads);
    if (!read) continue;
    EXPECT_EQ(read->rootPath, "Box1");
    EXPECT_EQ(read->anchorPos.x, 0.1f);
    EXPECT_EQ(read->connectAnchorPos.y, 0.4f);
    EXPECT_EQ(read->fixedPosConnect, Vec2(0.5f, 0.6f));
    // The z values count as present only in a list of 11 or more; the short forms of 9 and 8 read
    // with both at 0. Every list that gets this far has the same leading values, so the checks
    // above hold for all of them.
    const bool hasZ = c.list.size() >= good.size();
    EXPECT_EQ(read->anchorPos.z, hasZ ? 0.7f : 0.0f);
    EXPECT_EQ(read->connectAnchorPos.z, hasZ ? -0.8f : 0.0f);
    EXPECT_EQ(read->drawnEnd, c.list.size() > good.size() ? std::optional<Vec3>(Vec3(0.9f, 1.0f, 1.1f)) : std::nullopt);
    if (c.withLength) {
      EXPECT_EQ(*read->length, 2.5f);
    }
  }
}

TEST_F(Connections, AMalformedSavedListAppliesNothing) {
  GameObject* a = Box(Vec3(0.0f, 3.0f, 0.0f), 0.0f, true);
  struct Case {
    const char* name;
    const char* path;
    std::vector<std::string> list;
  };
  for (const char* path : {"Tools/Rope", "Tools/SteelBar", "Tools/Spring"}) {
    // Each list fails for a different reason: too few strings, a first end that no object bears,
    // or text where a number belongs. The other two lists name the real box, so a joint made too
    // early would show up on it.
    for (const Case& c : {Case{"short", path, {a->name(), "", "0", "0"}},
                          Case{"an end that names nothing", path, {"Nobody", "", "0", "0", "0", "0", "1", "1", "1"}},
                          Case{"a bad number", path, {a->name(), "", "0", "q", "0", "0", "1", "1", "1"}}}) {
      SCOPED_TRACE(std::string(path) + ": " + c.name);
      GameObject* visual = engine::TemplateLibrary::of(scene).instantiate(c.path, Vec3(0.0f), engine::identityQuat());
      ASSERT_NE(visual, nullptr);
      visual->getComponent<ISaveLoadObject>()->SetParasObject(c.list, ModelObjectData{});
      EXPECT_EQ(JointOn(a), nullptr);
      EXPECT_FALSE(visual->getComponent<ToolVisualBase>()->jointConnect);
      // This visual was instantiated directly and not through the gameplay manager, so the test
      // removes it itself.
      scene.destroy(visual);
    }
  }
}

// A saved list brought back on a fresh visual joins the same ends at the same anchors, local z
// included, and the rope family keeps its saved length.
TEST_F(Connections, ASavedListRestoresTheSameJoint) {
  struct Case {
    ObjectID tool;
    const char* path;
    JointMotion linear;
  };
  for (const Case& c : {Case{ObjectID::Rope, "Tools/Rope", JointMotion::Limited},
                        Case{ObjectID::WoodLath, "Tools/WoodLath", JointMotion::Locked},
                        Case{ObjectID::Spring, "Tools/Spring", JointMotion::Free}}) {
    const ObjectID tool = c.tool;
    SCOPED_TRACE(engine::enumName(tool));
    GameObject* a = Box(Vec3(0.0f, 3.0f, 0.0f), 0.0f, true, engine::euler(Vec3(0.0f, 90.0f, 0.0f)));
    GameObject* b = Box(Vec3(2.0f, 3.0f, 0.0f), 0.0f, true);
    const Vec3 p1(0.05f, 3.1f, -0.1f);
    GameObject* live = Connect(tool, Hit(a, p1), Hit(b, Vec3(1.9f, 3.0f, 0.0f)), Vec3(1.9f, 3.0f, 0.0f));
    ASSERT_NE(live, nullptr);
    // Both the anchor and the saved list are taken while the live connection exists; the Undo
    // below removes it.
    const Vec3 anchorWorld = JointOn(a)->anchorWorld();
    std::vector<std::string> list = *live->getComponent<ISaveLoadObject>()->GetParasObject();
    // The ends are only about 1.85 apart, so a restored length of 3.5 can come from nowhere but
    // the list. Had the saved value been kept, a length measured anew would pass as well.
    if (tool == ObjectID::Rope) list[8] = "3.5";
    // Removes the first joint but leaves both boxes, whose names the list refers to. The assertion
    // that follows makes sure that the joint found later is the restored one.
    gameplay->Undo();
    Frame();
    ASSERT_EQ(JointOn(a), nullptr);

    GameObject* visual = engine::TemplateLibrary::of(scene).instantiate(c.path, Vec3(0.0f), engine::identityQuat());
    visual->getComponent<ISaveLoadObject>()->SetParasObject(list, ModelObjectData{});
    engine::ConfigurableJoint* j = JointOn(a);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->connectedBody(), b->getComponent<engine::RigidBody>());
    EXPECT_EQ(j->motion(0), c.linear);
    if (tool != ObjectID::Rope) {
      EXPECT_NEAR(engine::distance(j->anchorWorld(), anchorWorld), 0.0f, 1e-4f);
    }
    if (tool == ObjectID::Rope) {
      EXPECT_EQ(j->linearLimit().limit, 3.5f);
      EXPECT_EQ(visual->getComponent<ToolVisualBase>()->defLengthRope, 3.5f);
    }
    scene.destroy(visual);
    gameplay->ClearEverything();
    Frame();
  }
}
