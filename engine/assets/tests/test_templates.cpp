/*
 * Loads object templates from JSON, instantiates them in a scene and inspects the resulting trees,
 * references, hooks and log lines. A template is parsed once into a definition shared between
 * scenes. From it each scene's library builds an inactive prototype in the scene's storage, and
 * instantiating copies that prototype. Component types must be registered before loading, which
 * the fixture does, and it also clears the shared journal in which the fixture components note
 * their hooks. Destroyed objects leave storage when the scene flushes, so tests flush before
 * counting what is left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/assets/templates.hpp"
#include "engine/core/layers.hpp"
#include "engine/core/log.hpp"
#include "testing/fixture_components.hpp"
#include "testing/temp_folder.hpp"

namespace engine {
namespace {

using fixtures::journal;
using fixtures::Link;
using fixtures::Probe;
using testing::TempAssets;
using Strings = std::vector<std::string>;

constexpr float kFrame = 1.0f / 90.0f;

// Rotations leave small rounding errors, so positions are compared per axis with a tolerance.
void expectNear(const Vec3& a, const Vec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// Matches a substring, so a caller can give just the file and key path and ignore how the message
// ends.
size_t countLines(const log::Capture& cap, log::Level level, std::string_view text) {
  size_t n = 0;
  for (auto& l : cap.lines())
    if (l.level == level && l.text.find(text) != std::string::npos) ++n;
  return n;
}

class Templates : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registering again for each test does no harm, because a function that was already added runs
    // once per process.
    TypeRegistrations::add(&fixtures::registerFixtureComponents);
    TypeRegistrations::runAll();
    Resources::setRoot(TUMBLE_ASSETS_DIR);
    Resources::clearCaches();
    // The journal is shared, so entries from an earlier test would break the exact comparisons.
    journal().clear();
  }
  void TearDown() override {
    Resources::setRoot({});
    Resources::clearCaches();
  }

  // The scene has to be declared before the library, since members are initialised in this order
  // and the library is looked up from the scene.
  Scene scene;
  TemplateLibrary& lib = TemplateLibrary::of(scene);
};

// The variant changes the arm's speed, drops the leg and adds a hat. What it leaves unwritten,
// such as the arm's label, position and hand, has to come through from the base.
TEST_F(Templates, BaseOverridesApplyByChildNameAndKeepTheRest) {
  GameObject* red = lib.instantiate("Tests/bodyRed");
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->name(), "bodyRed");  // a root without a name takes its file's
  EXPECT_EQ(red->tag(), "Untagged");

  GameObject* arm = red->findChild("Arm");
  ASSERT_NE(arm, nullptr);
  ASSERT_EQ(arm->componentCount(), 1u);  // matched, not appended
  Probe* p = arm->getComponent<Probe>();
  EXPECT_FLOAT_EQ(p->speed, 7.0f);
  EXPECT_EQ(p->label, "arm");
  expectNear(arm->transform().localPosition(), Vec3(1, 0, 0));
  ASSERT_NE(arm->findChild("Hand"), nullptr);
  EXPECT_EQ(arm->findChild("Hand")->getComponent<Probe>()->label, "hand");

  EXPECT_EQ(red->findChild("Leg"), nullptr);
  // Inherited children keep the base's order and new ones follow at the end. The removed leg
  // leaves no gap.
  ASSERT_EQ(red->childCount(), 3u);
  EXPECT_EQ(red->child(0)->name(), "Arm");
  EXPECT_EQ(red->child(1)->name(), "Joint");
  EXPECT_EQ(red->child(2)->name(), "Hat");
  EXPECT_EQ(red->child(2)->layer(), 5);

  // The base itself is untouched by its variant.
  GameObject* body = lib.instantiate("Tests/body");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->name(), "Body");
  EXPECT_EQ(body->tag(), "Limb");
  // Still 3 and not the variant's 7, so the override was not written into the shared base.
  EXPECT_FLOAT_EQ(body->findChild("Arm")->getComponent<Probe>()->speed, 3.0f);
  GameObject* leg = body->findChild("Leg");
  ASSERT_NE(leg, nullptr);
  EXPECT_TRUE(approxEqual(leg->transform().localRotation(), euler(0, 0, 90)));
}

TEST_F(Templates, ReferencesResolveToEachCopysOwnObjects) {
  for (const char* path : {"Tests/body", "Tests/bodyRed"}) {
    SCOPED_TRACE(path);
    // Two copies and the prototype itself. References have to point inside the tree they belong to
    // in all three, so an instance still tied to its prototype would fail.
    std::vector<GameObject*> copies = {lib.instantiate(path), lib.instantiate(path), lib.load(path)};
    for (GameObject* copy : copies) {
      ASSERT_NE(copy, nullptr);
      Link* link = copy->findChild("Joint")->getComponent<Link>();
      EXPECT_EQ(link->connected.get(), copy->findPath("Arm/Hand"));
      EXPECT_EQ(link->probe.get(), copy->findChild("Arm")->getComponent<Probe>());
      ASSERT_EQ(link->chain.size(), 2u);
      // The first chain entry is the root of the copy itself, and not a child.
      EXPECT_EQ(link->chain[0].get(), copy);
      EXPECT_EQ(link->chain[1].get(), copy->findChild("Arm"));
    }
    // The checks above would also pass if both calls returned one shared object, so the hands must
    // differ.
    EXPECT_NE(copies[0]->findPath("Arm/Hand"), copies[1]->findPath("Arm/Hand"));
  }
}

// The holder places the body as a child. The body's own references are still resolved from the
// body's root, while those on Grip are written in the holder's file and start at the holder's
// root.
TEST_F(Templates, ReferencesAreRelativeToTheFileThatWroteThem) {
  GameObject* holder = lib.instantiate("Tests/holder");
  ASSERT_NE(holder, nullptr);
  GameObject* body = holder->findChild("Body");  // named after the base's root
  ASSERT_NE(body, nullptr);
  expectNear(body->transform().localPosition(), Vec3(5, 0, 0));

  Link* inner = body->findChild("Joint")->getComponent<Link>();
  EXPECT_EQ(inner->connected.get(), body->findPath("Arm/Hand"));
  EXPECT_EQ(inner->chain[0].get(), body);

  Link* grip = holder->findChild("Grip")->getComponent<Link>();
  EXPECT_EQ(grip->connected.get(), body->findChild("Arm"));
  EXPECT_EQ(grip->probe.get(), body->findPath("Arm/Hand")->getComponent<Probe>());
}

TEST_F(Templates, UnknownKeyFailsTheLoadNamingFileAndKeyPath) {
  Resources::setRoot(std::filesystem::path(TUMBLE_ASSETS_DIR) / ".." / "engine" / "assets" / "tests" / "fixtures");
  // Messages begin with the name of the root folder, which is "fixtures" here because the root was
  // moved. The key path counts from zero, so children[2] is the third child.
  const std::string msg = "fixtures/Broken/knife.json: children[2].components[0].speeed: unknown key";
  log::Capture cap;
  EXPECT_EQ(lib.load("Broken/knife"), nullptr);
  EXPECT_EQ(lib.load("Broken/knife"), nullptr);
  EXPECT_EQ(countLines(cap, log::Level::Error, msg), 1u);
  // The second load adds nothing to the log, but check still returns the stored problem, so a tool
  // can ask again at any time.
  EXPECT_EQ(lib.check("Broken/knife"), Strings{msg});

  EXPECT_EQ(lib.instantiate("Broken/knife"), nullptr);
  // The failed instantiation gets a warning of its own and does not repeat the error.
  EXPECT_EQ(countLines(cap, log::Level::Warn, "cannot instantiate \"Broken/knife\""), 1u);
  EXPECT_EQ(scene.rootCount(), 0u);
  // Destroyed objects stay in the tree until the flush, so counting before it could still see the
  // half-built one.
  scene.flushDestroyed();
  EXPECT_EQ(scene.storage().childCount(), 0u);  // the half-built tree is gone
}

TEST_F(Templates, BaseCycleIsAnError) {
  Resources::setRoot(std::filesystem::path(TUMBLE_ASSETS_DIR) / ".." / "engine" / "assets" / "tests" / "fixtures");
  // loopA is loaded first, and the chain expected below begins there even when loopB is the one
  // checked. Checking loopB before this load could change the text.
  EXPECT_EQ(lib.load("Broken/loopA"), nullptr);
  Strings b = lib.check("Broken/loopB");
  EXPECT_EQ(b, Strings{"fixtures/Broken/loopB.json: base: base cycle: Broken/loopA -> Broken/loopB -> Broken/loopA"});
  Strings a = lib.check("Broken/loopA");
  // A broken base gives two messages: first that the base cannot be used, then the base's own
  // problem, so the real cause stays visible.
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0], "fixtures/Broken/loopA.json: base: base \"Broken/loopB\" is broken");
  EXPECT_EQ(a[1], b[0]);
}

// One broken template: the files to write and the message wanted. The loop loads "x", so the files
// must include x.json, with any base beside it.
struct BadCase {
  const char* what;
  std::vector<std::pair<const char*, const char*>> files;
  const char* expected;  // the start of one of the messages
};

TEST_F(Templates, BrokenTemplatesFailWithFileAndKeyPath) {
  // A message names the file in which the bad value was written. A bad override names the variant,
  // while a reference inherited from the base names base.json even though the variant removed its
  // target. Layers run from 0 to 31, so 32 is the first number out of range. In "no such
  // component" the object A exists but has no Probe.
  const std::vector<BadCase> cases = {
      {"unknown key", {{"x.json", R"({"name": "x", "colour": 1})"}}, "assets/x.json: colour: unknown key"},
      {"deep unknown key",
       {{"x.json",
         R"({"children": [{"name": "a"}, {"name": "b", "children": [{"components": [{"type": "Probe", "spead": 1}]}]}]})"}},
       "assets/x.json: children[1].children[0].components[0].spead: unknown key"},
      {"unknown type",
       {{"x.json", R"({"components": [{"type": "Nope"}]})"}},
       "assets/x.json: components[0].type: unknown component type \"Nope\""},
      {"no type",
       {{"x.json", R"({"components": [{"speed": 1}]})"}},
       "assets/x.json: components[0]: a component needs a \"type\" name"},
      {"wrong value",
       {{"x.json", R"({"components": [{"type": "Probe", "speed": "fast"}]})"}},
       "assets/x.json: components[0].speed: expected a number"},
      {"short vector",
       {{"x.json", R"({"position": [1, 2]})"}},
       "assets/x.json: position: expected an array of 3 numbers"},
      {"tag type", {{"x.json", R"({"tag": 3})"}}, "assets/x.json: tag: expected a string"},
      {"name type", {{"x.json", R"({"name": 3})"}}, "assets/x.json: name: expected a string"},
      {"active type", {{"x.json", R"({"active": 1})"}}, "assets/x.json: active: expected true or false"},
      {"unknown layer", {{"x.json", R"({"layer": "Nope"})"}}, "assets/x.json: layer: unknown layer \"Nope\""},
      {"layer range",
       {{"x.json", R"({"layer": 32})"}},
       "assets/x.json: layer: expected a layer name or a number from 0 to 31"},
      {"children not array", {{"x.json", R"({"children": {}})"}}, "assets/x.json: children: expected an array"},
      {"not json", {{"x.json", R"({"name": })"}}, "assets/x.json: parse error at line 1"},
      {"not an object", {{"x.json", "[]"}}, "assets/x.json: a template is a JSON object"},
      {"broken path",
       {{"x.json", R"({"children": [{"name": "A", "components": [{"type": "Link", "connected": "A/Nope"}]}]})"}},
       "assets/x.json: children[0].components[0].connected: broken reference \"A/Nope\""},
      {"no such component",
       {{"x.json", R"({"children": [{"name": "A"}], "components": [{"type": "Link", "probe": "A"}]})"}},
       "assets/x.json: components[0].probe: broken reference \"A\""},
      {"broken path in a list",
       {{"x.json", R"({"components": [{"type": "Link", "chain": [".", "Nope"]}]})"}},
       "assets/x.json: components[0].chain[1]: broken reference \"Nope\""},
      {"missing base", {{"x.json", R"({"base": "Nope"})"}}, "assets/x.json: base: no template \"Nope\""},
      {"self base", {{"x.json", R"({"base": "x"})"}}, "assets/x.json: base: base cycle: x -> x"},
      {"unknown key in the base names the base",
       {{"base.json", R"({"oops": 1})"}, {"x.json", R"({"base": "base"})"}},
       "assets/base.json: oops: unknown key"},
      {"bad override names the variant",
       {{"base.json", R"({"components": [{"type": "Probe"}]})"},
        {"x.json", R"({"base": "base", "components": [{"type": "Probe", "flag": 3}]})"}},
       "assets/x.json: components[0].flag: expected true or false"},
      {"removed target of an inherited reference",
       {{"base.json", R"({"components": [{"type": "Link", "connected": "Gone"}], "children": [{"name": "Gone"}]})"},
        {"x.json", R"({"base": "base", "children": [{"name": "Gone", "remove": true}]})"}},
       "assets/base.json: components[0].connected: broken reference \"Gone\""},
      {"remove a child the base lacks",
       {{"base.json", "{}"}, {"x.json", R"({"base": "base", "children": [{"name": "Ghost", "remove": true}]})"}},
       "assets/x.json: children[0]: remove: the base has no child \"Ghost\""},
      {"remove a component the base lacks",
       {{"base.json", "{}"}, {"x.json", R"({"base": "base", "components": [{"type": "Probe", "remove": true}]})"}},
       "assets/x.json: components[0]: remove: the base has no such Probe"},
      {"remove the root",
       {{"x.json", R"({"remove": true})"}},
       "assets/x.json: remove: only a child or a component can be removed"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder and scene for each case. The name x is used every time with other contents, so
    // nothing remembered from the last round may survive the switch of root.
    TempAssets dir;
    for (auto& [name, text] : c.files) dir.write(name, text);
    dir.use();
    Scene s;
    TemplateLibrary& l = TemplateLibrary::of(s);
    log::Capture cap;
    EXPECT_EQ(l.load("x"), nullptr);
    Strings problems = l.check("x");
    bool found =
        std::any_of(problems.begin(), problems.end(), [&](const std::string& p) { return p.starts_with(c.expected); });
    EXPECT_TRUE(found) << "got: " << ::testing::PrintToString(problems);
    // load and check both met the problem, yet it may be logged just once.
    EXPECT_EQ(countLines(cap, log::Level::Error, c.expected), 1u);
    s.flushDestroyed();
    EXPECT_EQ(s.storage().childCount(), 0u);
  }
}

TEST_F(Templates, ValuesAreReadAndMissingKeysKeepDefaults) {
  // The layer name has to exist before loading, because "Crowd" is turned into number 8 while the
  // template is read.
  Layers::set(8, "Crowd");
  TempAssets dir;
  dir.write("thing.json", R"({
    "name": "thing", "layer": "Crowd", "tag": "Seat", "position": [1, 2.5, -3], "rotation": [0, 90, 0], "scale": 2,
    "components": [
      {"type": "Probe", "count": 4, "flag": true, "label": "x", "offset": [1, 0.5, -2], "turn": [0, 0, 90],
       "weights": [0.1, 2]},
      {"type": "Probe", "enabled": false}
    ],
    "children": [{"layer": 3, "scale": [1, -1, 2]}]
  })");
  dir.use();
  GameObject* o = lib.instantiate("thing");
  // Layer names are shared by the process. They are reset before the first ASSERT, which could
  // otherwise leave the test early and pass the name on to later tests. The object keeps its
  // number.
  Layers::reset();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->layer(), 8);
  EXPECT_EQ(o->tag(), "Seat");
  expectNear(o->transform().position(), Vec3(1, 2.5f, -3));
  EXPECT_TRUE(approxEqual(o->transform().rotation(), euler(0, 90, 0)));
  // A single number scales all three axes, and the child below shows the form with three values.
  expectNear(o->transform().localScale(), Vec3(2));

  auto probes = o->getComponents<Probe>();
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_FLOAT_EQ(probes[0]->speed, 1.0f);  // not written: the default
  EXPECT_EQ(probes[0]->count, 4);
  EXPECT_TRUE(probes[0]->flag);
  EXPECT_EQ(probes[0]->label, "x");
  expectNear(probes[0]->offset, Vec3(1, 0.5f, -2));
  EXPECT_TRUE(approxEqual(probes[0]->turn, euler(0, 0, 90)));
  EXPECT_EQ(probes[0]->weights, (std::vector<float>{0.1f, 2.0f}));
  EXPECT_TRUE(probes[0]->enabled());
  EXPECT_FALSE(probes[1]->enabled());
  // The second Probe writes just `enabled`, so these defaults show that nothing carried over from
  // the first one.
  EXPECT_EQ(probes[1]->count, 0);
  EXPECT_EQ(probes[1]->label, "");

  ASSERT_EQ(o->childCount(), 1u);
  GameObject* child = o->child(0);
  // A child without a name gets the general "GameObject". The file's name goes to a nameless root.
  EXPECT_EQ(child->name(), "GameObject");
  EXPECT_EQ(child->tag(), "Untagged");
  EXPECT_EQ(child->layer(), 3);
  expectNear(child->transform().localScale(), Vec3(1, -1, 2));
}

// Components are paired by type and position. The first Probe removes "a". The second still pairs
// with the base's second, "b", so a removal does not shift the count. The third and fourth have no
// partner and are appended, which gives one Link and three Probes.
TEST_F(Templates, ComponentsMatchTheNthOfTheirType) {
  TempAssets dir;
  dir.write("base.json", R"({"components": [
    {"type": "Probe", "label": "a"}, {"type": "Link"}, {"type": "Probe", "label": "b", "count": 9}]})");
  dir.write("x.json", R"({"base": "base", "components": [
    {"type": "Probe", "remove": true}, {"type": "Probe", "speed": 5}, {"type": "Probe", "label": "c"},
    {"type": "Probe", "enabled": false}]})");
  dir.use();
  GameObject* o = lib.instantiate("x");
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->componentCount(), 4u);
  EXPECT_NE(dynamic_cast<Link*>(o->component(0)), nullptr);
  auto probes = o->getComponents<Probe>();
  ASSERT_EQ(probes.size(), 3u);
  EXPECT_EQ(probes[0]->label, "b");  // the second Probe overrode the base's second
  // The override wrote speed alone, so the count of 9 and the label come from the base.
  EXPECT_EQ(probes[0]->count, 9);
  EXPECT_FLOAT_EQ(probes[0]->speed, 5.0f);
  EXPECT_EQ(probes[1]->label, "c");  // appended
  EXPECT_TRUE(probes[1]->enabled());
  EXPECT_FALSE(probes[2]->enabled());
}

// The two children named L pair up in order. The third entry takes its name S from its own base
// and so meets the inherited S. Having a base, it replaces that child whole instead of merging
// with it.
TEST_F(Templates, ChildrenMatchByNameInOrderAndAChildBaseReplaces) {
  TempAssets dir;
  dir.write("base.json", R"({"children": [
    {"name": "L", "components": [{"type": "Probe", "label": "1"}]},
    {"name": "L", "components": [{"type": "Probe", "label": "2"}]},
    {"name": "S", "components": [{"type": "Probe", "label": "old"}], "children": [{"name": "Deep"}]}]})");
  dir.write("part.json", R"({"name": "S", "components": [{"type": "Probe", "label": "part"}]})");
  dir.write("x.json", R"({"base": "base", "children": [
    {"name": "L", "components": [{"type": "Probe", "count": 1}]},
    {"name": "L", "components": [{"type": "Probe", "count": 2}]},
    {"base": "part"}]})");
  dir.write("twins.json", R"({"children": [{"name": "A", "tag": "Marked"}, {"name": "A"}]})");
  dir.use();
  GameObject* o = lib.instantiate("x");
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->childCount(), 3u);
  EXPECT_EQ(o->child(0)->getComponent<Probe>()->label, "1");
  EXPECT_EQ(o->child(0)->getComponent<Probe>()->count, 1);
  EXPECT_EQ(o->child(1)->getComponent<Probe>()->label, "2");
  EXPECT_EQ(o->child(1)->getComponent<Probe>()->count, 2);
  EXPECT_EQ(o->child(2)->name(), "S");
  EXPECT_EQ(o->child(2)->getComponent<Probe>()->label, "part");
  // The inherited Deep child is gone along with the old S.
  EXPECT_EQ(o->child(2)->childCount(), 0u);

  // Without a base, equal names are simply two children.
  GameObject* twins = lib.instantiate("twins");
  ASSERT_NE(twins, nullptr);
  ASSERT_EQ(twins->childCount(), 2u);
  EXPECT_EQ(twins->child(0)->tag(), "Marked");
  EXPECT_EQ(twins->child(1)->tag(), "Untagged");
}

TEST_F(Templates, InstantiatingRunsCreatedThenEnabledInPreOrder) {
  GameObject* body = lib.instantiate("Tests/body");
  ASSERT_NE(body, nullptr);
  // The whole tree is created before the first object is enabled, and parents come before
  // children. A hook that runs on enabling can therefore rely on the other objects having been
  // created. Joint has no line, since it adds nothing to the journal.
  EXPECT_EQ(journal(), (Strings{"create Body", "create Arm", "create Hand", "create Leg", "enable Body", "enable Arm",
                                "enable Hand", "enable Leg"}));
  journal().clear();
  scene.frame(kFrame);
  // Starting waits for the first frame and keeps the same order.
  EXPECT_EQ(journal(), (Strings{"start Body", "start Arm", "start Hand", "start Leg"}));
}

TEST_F(Templates, PrototypeIsBuiltOnceAndGetsNoHooks) {
  GameObject* proto = lib.load("Tests/body");
  ASSERT_NE(proto, nullptr);
  EXPECT_EQ(lib.load("Tests/body"), proto);
  // The double slash is normalised away, so this spelling finds the same prototype.
  EXPECT_EQ(lib.load("Tests//body"), proto);
  EXPECT_TRUE(scene.isInStorage(*proto));
  EXPECT_FALSE(proto->activeInHierarchy());
  lib.instantiate("Tests/body");
  lib.instantiate("Tests/body");
  EXPECT_EQ(lib.load("Tests/body"), proto);
  // Neither the repeated loads nor the two copies added a prototype.
  EXPECT_EQ(lib.prototypeCount(), 1u);
  journal().clear();
  scene.frame(kFrame);
  EXPECT_EQ(std::count(journal().begin(), journal().end(), "start Body"), 2);  // the copies only

  // A prototype someone destroyed is built again on the next request.
  scene.destroy(proto);
  // The object is really gone only after the flush, which makes the next load meet a dead
  // prototype.
  scene.flushDestroyed();
  GameObject* again = lib.load("Tests/body");
  ASSERT_NE(again, nullptr);
  // Checks that the object is alive rather than that its address differs, because a new object may
  // be given the old one's memory.
  EXPECT_TRUE(again->ref());
}

// The definition is shared by the process and the prototype belongs to a scene. A second scene
// therefore builds a new object from the text read earlier, and the changed file counts only once
// the caches are cleared.
TEST_F(Templates, DefinitionIsReadOncePerRun) {
  TempAssets dir;
  dir.write("t.json", R"({"components": [{"type": "Probe", "label": "old"}]})");
  dir.use();
  GameObject* first = lib.load("t");
  ASSERT_NE(first, nullptr);
  dir.write("t.json", R"({"components": [{"type": "Probe", "label": "new"}]})");

  Scene other;
  GameObject* second = TemplateLibrary::of(other).load("t");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);  // each scene builds its own prototype
  EXPECT_EQ(second->getComponent<Probe>()->label, "old");

  Resources::clearCaches();
  Scene third;
  EXPECT_EQ(TemplateLibrary::of(third).load("t")->getComponent<Probe>()->label, "new");
}

TEST_F(Templates, InactiveTemplateGivesAnInactiveCopyWhoseHooksWait) {
  GameObject* copy = lib.instantiate("Tests/hidden");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "hidden");
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_FALSE(copy->activeInHierarchy());
  scene.frame(kFrame);
  // Even the create hook waits while the copy is inactive, and a passing frame does not start it.
  EXPECT_TRUE(journal().empty());

  copy->setActive(true);
  // Activation runs the waiting hooks at once, without a frame in between.
  EXPECT_EQ(journal(), (Strings{"create hidden", "create Inner", "enable hidden", "enable Inner"}));
}

TEST_F(Templates, CloningALiveInactiveTreeCopiesItsCurrentState) {
  GameObject* body = lib.instantiate("Tests/body");
  ASSERT_NE(body, nullptr);
  // Changed on the live object after loading, so finding 11 in the clone shows that it was copied
  // from this object and not from the template.
  body->findChild("Arm")->getComponent<Probe>()->speed = 11.0f;
  body->setActive(false);
  journal().clear();

  GameObject* clone = scene.instantiate(*body);
  EXPECT_FALSE(clone->activeSelf());
  EXPECT_TRUE(journal().empty());
  EXPECT_FLOAT_EQ(clone->findChild("Arm")->getComponent<Probe>()->speed, 11.0f);
  // The reference follows into the clone's own tree instead of pointing back at the original's
  // hand.
  EXPECT_EQ(clone->findChild("Joint")->getComponent<Link>()->connected.get(), clone->findPath("Arm/Hand"));
  scene.frame(kFrame);
  EXPECT_TRUE(journal().empty());

  clone->setActive(true);
  ASSERT_FALSE(journal().empty());
  EXPECT_EQ(journal().front(), "create Body");
  // The original had run its create hooks already, but the clone still gets its own: Body, Arm,
  // Hand and Leg make four.
  EXPECT_EQ(std::count_if(journal().begin(), journal().end(), [](auto& s) { return s.starts_with("create"); }), 4);
}

TEST_F(Templates, MissingTemplateWarnsOnceAndInstantiatesNothing) {
  log::Capture cap;
  EXPECT_EQ(lib.load("Tests/none"), nullptr);
  EXPECT_EQ(lib.load("Tests/none"), nullptr);
  EXPECT_EQ(lib.instantiate("Tests/none"), nullptr);
  EXPECT_EQ(lib.instantiate("Tests/none", Vec3(1, 2, 3), identityQuat()), nullptr);
  // A second scene has its own library but shares the remembered miss, so this load adds no
  // warning.
  Scene other;
  EXPECT_EQ(TemplateLibrary::of(other).load("Tests/none"), nullptr);

  EXPECT_EQ(countLines(cap, log::Level::Warn, "Tests/none"), 3u);  // one miss, two instantiations
  EXPECT_EQ(countLines(cap, log::Level::Warn, "missing template resource \"Tests/none\""), 1u);
  // The failed instantiations are warned about each time, unlike the miss itself.
  EXPECT_EQ(countLines(cap, log::Level::Warn, "cannot instantiate \"Tests/none\""), 2u);
  EXPECT_EQ(scene.rootCount(), 0u);
  EXPECT_EQ(lib.check("Tests/none"), Strings{"no template \"Tests/none\""});
}

TEST_F(Templates, InstantiatesAtAPoseOrUnderAParent) {
  GameObject* body = lib.instantiate("Tests/body", Vec3(3, 4, 0), euler(0, 0, 90));
  ASSERT_NE(body, nullptr);
  expectNear(body->transform().position(), Vec3(3, 4, 0));
  // The arm sits at (1, 0, 0) in the body. A quarter turn about z makes that (0, 1, 0), and adding
  // (3, 4, 0) gives (3, 5, 0).
  expectNear(body->findChild("Arm")->transform().position(), Vec3(3, 5, 0));

  GameObject* parent = scene.createObject("parent", Vec3(10, 0, 0), identityQuat());
  GameObject* holder = lib.instantiate("Tests/holder", parent);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->parent(), parent);
  // The parent's x of 10 plus the body's 5 within the holder gives 15, so the holder keeps its
  // local pose under the parent.
  expectNear(holder->findChild("Body")->transform().position(), Vec3(15, 0, 0));
}

TEST_F(Templates, AsynchronousLoadCompletesByTheNextFrame) {
  auto req = lib.loadAsync("Tests/body");
  auto missing = lib.loadAsync("Tests/none");
  int calls = 0;
  req->then([&](const Ref<GameObject>&) { ++calls; });
  EXPECT_FALSE(req->done());
  EXPECT_EQ(calls, 0);

  // The frame is what completes the pending requests and runs their callbacks. A missing template
  // also completes, with an empty result.
  scene.frame(kFrame);
  EXPECT_TRUE(req->done());
  EXPECT_EQ(calls, 1);
  // The result is the shared prototype and not a new copy, so a caller still has to instantiate
  // it.
  EXPECT_EQ(req->result().get(), lib.load("Tests/body"));
  EXPECT_TRUE(missing->done());
  EXPECT_FALSE(missing->result());

  int late = 0;
  req->then([&](const Ref<GameObject>& r) { late += r ? 1 : 0; });
  // A callback added after completion runs at once, so callers need not check whether the request
  // is done.
  EXPECT_EQ(late, 1);
}

// The children of the file's root become roots of the scene and the root itself is not kept.
// References between them are resolved while they still share that root, so Manager can point at
// Camera.
TEST_F(Templates, SceneFileAddsItsChildrenAsRoots) {
  ASSERT_TRUE(lib.loadScene("Tests/scene"));
  ASSERT_EQ(scene.rootCount(), 3u);
  GameObject* manager = scene.root(0);
  GameObject* camera = scene.root(1);
  EXPECT_EQ(manager->name(), "Manager");
  EXPECT_EQ(camera->name(), "Camera");
  EXPECT_EQ(scene.root(2)->name(), "Spare");
  EXPECT_FALSE(scene.root(2)->activeSelf());
  EXPECT_TRUE(camera->activeInHierarchy());
  expectNear(camera->transform().position(), Vec3(0, 0, -30));

  Link* link = manager->getComponent<Link>();
  EXPECT_EQ(link->connected.get(), camera);
  EXPECT_EQ(link->probe.get(), camera->getComponent<Probe>());
  // Spare is inactive, so its hooks would have to wait, and Manager adds no entry to the journal.
  EXPECT_EQ(journal(), (Strings{"create Camera", "enable Camera"}));
  scene.flushDestroyed();
  EXPECT_EQ(scene.storage().childCount(), 0u);
}

// Loading a scene is all or nothing: in badRef the child A could be built, but its broken
// reference keeps it out of the scene too.
TEST_F(Templates, BrokenSceneFileAddsNothing) {
  TempAssets dir;
  dir.write("withComps.json", R"({"components": [{"type": "Probe"}], "children": [{"name": "A"}]})");
  dir.write("badRef.json", R"({"children": [{"name": "A", "components": [{"type": "Link", "connected": "B"}]}]})");
  dir.use();
  log::Capture cap;
  EXPECT_FALSE(lib.loadScene("withComps"));
  EXPECT_FALSE(lib.loadScene("badRef"));
  EXPECT_FALSE(lib.loadScene("none"));
  EXPECT_EQ(scene.rootCount(), 0u);
  EXPECT_EQ(countLines(cap, log::Level::Error,
                       "assets/withComps.json: components[0]: a scene file's root holds no components"),
            1u);
  EXPECT_EQ(
      countLines(cap, log::Level::Error, "assets/badRef.json: children[0].components[0].connected: broken reference"),
      1u);
  // The scene is checked before its objects go live, so a failed load runs no hooks.
  EXPECT_TRUE(journal().empty());
}

namespace {
int registrationRuns = 0;
void countingRegistration() { ++registrationRuns; }
}  // namespace

// Registration is keyed by the function, so adding it twice and running twice still gives one
// call. The fixtures depend on this when they register their components again for each test.
TEST(TypeRegistrationsTest, EachFunctionRunsOnce) {
  registrationRuns = 0;
  TypeRegistrations::add(&countingRegistration);
  TypeRegistrations::add(&countingRegistration);
  TypeRegistrations::runAll();
  TypeRegistrations::runAll();
  EXPECT_EQ(registrationRuns, 1);
}

}  // namespace
}  // namespace engine
