// The object pool and the components that return their object to it.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/render/particles.hpp"
#include "framework/AdsMgr.hpp"
#include "framework/AutoDeSpawn.hpp"
#include "framework/AutoDespawnLeaveGame.hpp"
#include "framework/AutoDisable.hpp"
#include "framework/GameContext.hpp"
#include "framework/GameEvents.hpp"
#include "framework/GeneralVariables.hpp"
#include "framework/MyParticle.hpp"
#include "framework/MySpawnParticle.hpp"
#include "framework/PoolMember.hpp"
#include "framework/SimplePool.hpp"
#include "testing/temp_folder.hpp"

using namespace VelmoFramework;
using engine::GameObject;
using engine::Quat;
using engine::Vec3;

namespace {

const Quat kNoRotation(1.0f, 0.0f, 0.0f, 0.0f);

// Records what a copy sees of itself in its hooks.
struct Probe : engine::Component {
  // The counters live on the component, so a copy keeps its own totals through returns and reuse.
  // They show whether a hook ran again.
  int created = 0, enabled = 0, disabled = 0;
  std::string nameAtCreate;
  bool pooledAtCreate = false;
  void onCreate() override {
    ++created;
    nameAtCreate = name();
    auto* m = getComponent<PoolMember>();
    // True only if the pool has attached its member and set the pool pointer before the copy's
    // creation hook runs. Attaching them after activation would leave this false.
    pooledAtCreate = m && m->myPool;
  }
  void onEnable() override { ++enabled; }
  void onDisable() override { ++disabled; }
};

class PoolTest : public ::testing::Test {
 protected:
  // A template the way the library keeps them: under the scene's storage, never active.
  GameObject* Template(const std::string& name) { return scene.createObject(name, &scene.storage()); }

  // Advances the scene in whole frames. The small slack absorbs the rounding error of repeated
  // addition: 0.2 s at 0.02 gives exactly 10 frames, not an eleventh when the sum lands just below
  // 0.2.
  void Run(float seconds, float dt = 0.02f) {
    for (float t = 0.0f; t < seconds - 1e-4f; t += dt) scene.frame(dt);
  }

  // Counts raw stack entries, so a copy pushed twice counts twice. A template without a pool and
  // one with an empty stack both give 0.
  size_t StackSize(GameObject* prefab) {
    const SimplePool::Pool* pool = SimplePool::GetPool(prefab);
    return pool ? pool->inactive.size() : 0;
  }

  // GoogleTest builds a new fixture for each test, so every test starts with its own scene and
  // templates, and expected copy numbers can start from 1.
  engine::Scene scene;
};

}  // namespace

TEST_F(PoolTest, CopiesAreNumberedAndTheLastReturnedIsHandedOutAgain) {
  GameObject* x = Template("X");
  std::vector<GameObject*> copies;
  for (int i = 0; i < 3; ++i) copies.push_back(SimplePool::Spawn(x, Vec3(float(i), 0, 0), kNoRotation));
  EXPECT_EQ(copies[0]->name(), "X (1)");
  EXPECT_EQ(copies[1]->name(), "X (2)");
  EXPECT_EQ(copies[2]->name(), "X (3)");
  for (GameObject* c : copies) {
    EXPECT_TRUE(c->activeInHierarchy());
    EXPECT_EQ(c->parent(), nullptr);
  }

  // This leaves the middle copy as the only one waiting, so the next Spawn has to reuse it instead
  // of making a new one.
  SimplePool::Despawn(copies[1]);
  EXPECT_FALSE(copies[1]->activeSelf());
  const Quat turned = engine::euler(Vec3(0, 0, 90));
  GameObject* again = SimplePool::Spawn(x, Vec3(7, 8, 9), turned);
  EXPECT_EQ(again, copies[1]);
  EXPECT_TRUE(again->activeInHierarchy());
  EXPECT_NEAR(glm::distance(again->transform().position(), Vec3(7, 8, 9)), 0.0f, 1e-5f);
  // A quaternion and its negation describe the same rotation, so the dot product may be 1 or -1.
  // The absolute value accepts both.
  EXPECT_NEAR(std::abs(glm::dot(again->transform().rotation(), turned)), 1.0f, 1e-5f);

  // Numbers only grow: the next new copy is the fourth.
  EXPECT_EQ(SimplePool::Spawn(x, Vec3(0), kNoRotation)->name(), "X (4)");
}

TEST_F(PoolTest, CreationHooksRunOnceAndSeeTheNameAndPool) {
  GameObject* x = Template("X");
  x->addComponent<Probe>();
  GameObject* c = SimplePool::Spawn(x, Vec3(0), kNoRotation);
  auto* probe = c->getComponent<Probe>();
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->nameAtCreate, "X (1)");
  EXPECT_TRUE(probe->pooledAtCreate);
  for (int i = 0; i < 3; ++i) {
    SimplePool::Despawn(c);
    EXPECT_EQ(SimplePool::Spawn(x, Vec3(0), kNoRotation), c);
  }
  EXPECT_EQ(probe->created, 1);
  // One activation from the first Spawn and three from the loop make 4. Only the three returns
  // switch the copy off, hence 3 below.
  EXPECT_EQ(probe->enabled, 4);
  EXPECT_EQ(probe->disabled, 3);
  EXPECT_EQ(x->getComponent<Probe>()->created, 0) << "the template itself never runs hooks";
}

TEST_F(PoolTest, DestroyedCopiesInTheStackAreSkipped) {
  GameObject* x = Template("X");
  GameObject* a = SimplePool::Spawn(x, Vec3(0), kNoRotation);
  GameObject* b = SimplePool::Spawn(x, Vec3(0), kNoRotation);
  SimplePool::Despawn(a);
  SimplePool::Despawn(b);  // the stack holds a, then b on top
  engine::Ref<GameObject> aRef(a);
  // Destroying b while its entry is still on top makes the next Spawn meet a dead reference before
  // it reaches a.
  scene.destroy(b);
  scene.frame(0.02f);

  EXPECT_EQ(SimplePool::Spawn(x, Vec3(0), kNoRotation), aRef.get()) << "b is skipped";
  GameObject* fresh = SimplePool::Spawn(x, Vec3(0), kNoRotation);
  EXPECT_NE(fresh, aRef.get());
  // The stack is empty by now, so a new copy is made. It gets 3 because the destroyed b keeps
  // number 2 used up.
  EXPECT_EQ(fresh->name(), "X (3)");

  // A stack holding only a destroyed copy yields a fresh one with the next number.
  SimplePool::Despawn(fresh);
  scene.destroy(fresh);
  scene.frame(0.02f);
  EXPECT_EQ(SimplePool::Spawn(x, Vec3(0), kNoRotation)->name(), "X (4)");
  // The dead entry is removed when Spawn passes over it, not left behind to be checked again.
  EXPECT_EQ(StackSize(x), 0u);
}

TEST_F(PoolTest, ADoubleReturnDoesNothingUnlessForced) {
  GameObject* x = Template("X");
  x->addComponent<Probe>();
  GameObject* c = SimplePool::Spawn(x, Vec3(0), kNoRotation);
  SimplePool::Despawn(c);
  SimplePool::Despawn(c);
  // The second call finds the copy already inactive and leaves the stack alone. A second entry
  // here would let one copy be offered to two callers.
  EXPECT_EQ(StackSize(x), 1u);
  EXPECT_EQ(c->getComponent<Probe>()->disabled, 1);

  // An object switched off by other means is taken back only when forced.
  GameObject* d = SimplePool::Spawn(x, Vec3(0), kNoRotation);
  ASSERT_EQ(d, c);
  d->setActive(false);
  SimplePool::Despawn(d);
  // Being inactive is taken as already returned, so a plain return adds nothing. Until a forced
  // one, the pool cannot hand this copy out.
  EXPECT_EQ(StackSize(x), 0u);
  SimplePool::Despawn(d, true);
  EXPECT_EQ(StackSize(x), 1u);
  EXPECT_EQ(SimplePool::Spawn(x, Vec3(0), kNoRotation), d);
}

TEST_F(PoolTest, ACopyOnTheStackTwiceIsNeverHandedOutTwice) {
  GameObject* x = Template("X");
  GameObject* c = SimplePool::Spawn(x, Vec3(0), kNoRotation);
  SimplePool::Despawn(c);
  // Forcing skips the inactive check, so a second entry for the same copy goes onto the stack.
  SimplePool::Despawn(c, true);
  ASSERT_EQ(StackSize(x), 2u);
  GameObject* first = SimplePool::Spawn(x, Vec3(0), kNoRotation);
  // The remaining entry points at c, which is already in use again. Spawn has to pass over it and
  // create copy 2.
  GameObject* second = SimplePool::Spawn(x, Vec3(0), kNoRotation);
  EXPECT_EQ(first, c);
  EXPECT_NE(second, c);
  EXPECT_EQ(second->name(), "X (2)");
}

TEST_F(PoolTest, ReturningAnObjectWithoutAPoolDestroysItAndSaysSo) {
  // The capture has to exist before the return, since the message is logged during that call.
  engine::log::Capture log;
  GameObject* bomb = scene.createObject("Bomb");
  SimplePool::Despawn(bomb);
  // The object is marked destroyed as soon as the call returns. The lookup by name is checked only
  // after a frame has run.
  EXPECT_TRUE(bomb->destroyed());
  bool found = false;
  for (const auto& line : log.lines())
    if (line.text == "Object 'Bomb' wasn't spawned from a pool. Destroying it instead.") {
      found = true;
      EXPECT_EQ(line.level, engine::log::Level::Info);
    }
  EXPECT_TRUE(found);
  scene.frame(0.02f);
  EXPECT_EQ(scene.findRoot("Bomb"), nullptr);

  // An inactive one-off goes the same way, and a null or dead object is ignored.
  GameObject* off = scene.createObject("Off");
  off->setActive(false);
  // The missing pool decides here, not the inactive state. If inactive objects were ignored first,
  // this one would never be destroyed.
  SimplePool::Despawn(off);
  EXPECT_TRUE(off->destroyed());
  // There is nothing to expect here: the test passes if the call returns normally.
  SimplePool::Despawn(nullptr);
}

TEST_F(PoolTest, ATemplateIsNeverDestroyedByAReturn) {
  GameObject* x = Template("X");
  // A template was not spawned from a pool either, so it needs an exemption from the rule that
  // destroys such objects. Otherwise the later Spawn would have nothing to copy.
  SimplePool::Despawn(x);
  scene.frame(0.02f);
  EXPECT_FALSE(x->destroyed());
  EXPECT_EQ(SimplePool::Spawn(x, Vec3(0), kNoRotation)->name(), "X (1)");
}

TEST_F(PoolTest, LastActiveIsClearedByAnyReturn) {
  GameObject* x = Template("X");
  EXPECT_EQ(SimplePool::GetLastActiveobj(x), nullptr) << "no pool yet";
  GameObject* a = SimplePool::Spawn(x, Vec3(0), kNoRotation);
  EXPECT_EQ(SimplePool::GetLastActiveobj(x), a);
  GameObject* b = SimplePool::Spawn(x, Vec3(0), kNoRotation);
  EXPECT_EQ(SimplePool::GetLastActiveobj(x), b);
  SimplePool::Despawn(a);  // not the last one handed out
  // The result is null although b is still active. Callers cannot read null as meaning that no
  // copy is in use.
  EXPECT_EQ(SimplePool::GetLastActiveobj(x), nullptr);
  EXPECT_EQ(SimplePool::Spawn(x, Vec3(0), kNoRotation), a);
  EXPECT_EQ(SimplePool::GetLastActiveobj(x), a);
}

TEST_F(PoolTest, SpawnUnderAParentKeepsTheWorldPlacementAndAReturnKeepsTheParent) {
  GameObject* x = Template("X");
  GameObject* parent = scene.createObject("Parent", Vec3(5, 0, 0), engine::euler(Vec3(0, 0, 90)));
  parent->transform().setLocalScale(Vec3(2.0f));
  GameObject* c = SimplePool::Spawn(x, parent);
  EXPECT_EQ(c->parent(), parent);
  // The world placement survives a parent that is moved, turned and scaled, so the local values
  // must compensate. With the parent at x = 5, turned 90 degrees and scaled by 2, the local
  // position is (0, 2.5, 0) and the local scale 0.5.
  EXPECT_NEAR(glm::length(c->transform().position()), 0.0f, 1e-5f);
  EXPECT_NEAR(c->transform().lossyScale().x, 1.0f, 1e-5f);
  SimplePool::Despawn(c);
  EXPECT_EQ(c->parent(), parent);
  // The requested position is a world position, even though the copy was returned while still
  // under the moved and scaled parent.
  EXPECT_EQ(SimplePool::Spawn(x, Vec3(1, 2, 3), kNoRotation), c);
  EXPECT_NEAR(glm::distance(c->transform().position(), Vec3(1, 2, 3)), 0.0f, 1e-5f);
}

TEST_F(PoolTest, EachTemplateHasItsOwnPoolEvenWithTheSameName) {
  GameObject* first = Template("X");
  GameObject* second = Template("X");
  EXPECT_EQ(SimplePool::Spawn(first, Vec3(0), kNoRotation)->name(), "X (1)");
  EXPECT_EQ(SimplePool::Spawn(second, Vec3(0), kNoRotation)->name(), "X (1)");
  GameObject* a = SimplePool::Spawn(first, Vec3(0), kNoRotation);
  SimplePool::Despawn(a);
  // Here a waits in the first template's pool, while the second's stack is empty. Pools looked up
  // by name would wrongly hand out a.
  EXPECT_NE(SimplePool::Spawn(second, Vec3(0), kNoRotation), a);

  // A rebuilt template starts a fresh pool, while copies of the old one still return.
  scene.destroy(first);
  scene.frame(0.02f);
  GameObject* rebuilt = Template("X");
  // The old pool had already reached number 2. Starting at 1 again shows that the new template
  // object inherits nothing from it.
  EXPECT_EQ(SimplePool::Spawn(rebuilt, Vec3(0), kNoRotation)->name(), "X (1)");
  SimplePool::Despawn(a);  // already inactive: ignored, not destroyed
  EXPECT_FALSE(a->destroyed());
}

TEST_F(PoolTest, PreloadLeavesCopiesWaiting) {
  GameObject* x = Template("X");
  SimplePool::Preload(x, 3);
  ASSERT_EQ(StackSize(x), 3u);
  std::set<std::string> names;
  for (const auto& ref : SimplePool::GetPool(x)->inactive) {
    ASSERT_TRUE(ref);
    EXPECT_FALSE(ref->activeSelf());
    names.insert(ref->name());
  }
  // A set ignores the stack order, and it would come up short if one copy had been pushed more
  // than once.
  EXPECT_EQ(names, (std::set<std::string>{"X (1)", "X (2)", "X (3)"}));
  EXPECT_EQ(SimplePool::GetLastActiveobj(x), nullptr);
  SimplePool::Spawn(x, Vec3(0), kNoRotation);
  EXPECT_EQ(StackSize(x), 2u);
}

// ---- self-returning components ----

TEST_F(PoolTest, AutoDeSpawnRunsOnRealTimeOnlyWhenToldTo) {
  for (bool ignoreTimescale : {true, false}) {
    SCOPED_TRACE(ignoreTimescale ? "real time" : "game time");
    // Each pass makes a new template, so its stack starts empty although both share a name and a
    // scene.
    GameObject* x = Template("Effect");
    auto* auto_ = x->addComponent<AutoDeSpawn>();
    // The settings go on the template before Spawn, because the copy takes them over and starts
    // its delay when it is activated.
    auto_->timeDelay = 0.5f;
    auto_->ignoreTimescale = ignoreTimescale;
    scene.time().setTimeScale(0.0f);
    GameObject* c = SimplePool::Spawn(x, Vec3(0), kNoRotation);
    Run(1.0f);
    EXPECT_EQ(c->activeSelf(), !ignoreTimescale);
    EXPECT_EQ(StackSize(x), ignoreTimescale ? 1u : 0u);
    scene.time().setTimeScale(1.0f);
    // The game-time copy has now used 0.3 s of its 0.5 s, since the paused second did not count.
    // The next run brings it to 0.6 s and returns it.
    Run(0.3f);
    EXPECT_EQ(c->activeSelf(), !ignoreTimescale) << "game time only started again";
    Run(0.3f);
    EXPECT_FALSE(c->activeSelf());
    EXPECT_EQ(StackSize(x), 1u);
  }
}

TEST_F(PoolTest, AutoDeSpawnSpreadsItsDelayAndForgetsItOnReturn) {
  // A fixed seed makes the random delays repeatable, so the halfway count does not vary between
  // runs.
  engine::setSeed(7);
  GameObject* x = Template("Spark");
  auto* a = x->addComponent<AutoDeSpawn>();
  a->timeDelay = 1.0f;
  a->offsetDelay = 0.5f;
  std::vector<GameObject*> copies;
  for (int i = 0; i < 20; ++i) copies.push_back(SimplePool::Spawn(x, Vec3(0), kNoRotation));
  // Delays fall between 0.5 and 1.5 s, that is 1.0 plus or minus 0.5. The checks at 0.48, 0.98 and
  // 1.52 s therefore see none, some and all of the copies returned.
  Run(0.48f);
  EXPECT_EQ(StackSize(x), 0u);
  Run(0.5f);
  const size_t halfway = StackSize(x);
  EXPECT_GT(halfway, 0u);
  EXPECT_LT(halfway, 20u) << "the returns are spread, not all at once";
  Run(0.54f);
  EXPECT_EQ(StackSize(x), 20u);

  // A copy returned early and handed out again gets a whole new delay.
  GameObject* c = SimplePool::Spawn(x, Vec3(0), kNoRotation);
  auto* ca = c->getComponent<AutoDeSpawn>();
  // This changes only this copy, whose current delay was already drawn with the old offset.
  // Returning it and spawning it again starts one of exactly 1 s.
  ca->offsetDelay = 0.0f;
  SimplePool::Despawn(c);
  ASSERT_EQ(SimplePool::Spawn(x, Vec3(0), kNoRotation), c);
  Run(0.6f);
  SimplePool::Despawn(c);
  ASSERT_EQ(SimplePool::Spawn(x, Vec3(0), kNoRotation), c);
  // This is 1.2 s after the earlier hand-out but only 0.6 s into the current one. A delay left
  // over from before would have returned the copy by now.
  Run(0.6f);
  EXPECT_TRUE(c->activeSelf()) << "the first hand-out's delay was cancelled";
  Run(0.5f);
  EXPECT_FALSE(c->activeSelf());
}

TEST_F(PoolTest, TheDelayedReturnRoutineHonoursTheNoReturnChance) {
  for (float chance : {-1.0f, 0.0f, 0.5f}) {
    SCOPED_TRACE(chance);
    GameObject* x = Template("Shell");
    GameObject* c = SimplePool::Spawn(x, Vec3(0), kNoRotation);
    auto* a = c->addComponent<AutoDeSpawn>();  // added to the live copy: its own delay is 0
    // Adding the component to an active copy starts its delay at once with the default of 0. Left
    // running, that tween would return the copy before the routine below is tested.
    a->tweenDelay.kill();
    a->timeDelay = 0.3f;
    a->probalityNoDespawn = chance;
    a->startRoutine(a->ieDelayDespawn());
    Run(0.2f);
    EXPECT_TRUE(c->activeSelf());
    Run(0.2f);
    // The result for 0.5 is fixed, not left to chance: the copy stays out. With -1 and 0 it
    // returns once the 0.3 s have passed.
    EXPECT_EQ(c->activeSelf(), chance > 0.0f);
  }
}

TEST_F(PoolTest, AutoDisableGivesAPooledCopyBackAndOnlySwitchesOffOthers) {
  GameObject* x = Template("Flash");
  auto* d = x->addComponent<AutoDisable>();
  d->timeDelay = 0.3f;
  GameObject* c = SimplePool::Spawn(x, Vec3(0), kNoRotation);
  Run(0.4f);
  EXPECT_FALSE(c->activeSelf());
  EXPECT_EQ(StackSize(x), 1u);
  EXPECT_EQ(SimplePool::Spawn(x, Vec3(0), kNoRotation), c) << "reused without a forced return";

  GameObject* placed = scene.createObject("Placed");
  // The object is off while the component is added and set up, so the delay starts at the later
  // activation with the right values.
  placed->setActive(false);
  auto* pd = placed->addComponent<AutoDisable>();
  pd->timeDelay = 0.3f;
  pd->ignoreTimescale = true;
  scene.time().setTimeScale(0.0f);
  placed->setActive(true);
  Run(0.2f);
  EXPECT_TRUE(placed->activeSelf());
  Run(0.2f);
  EXPECT_FALSE(placed->activeSelf()) << "real time runs through the pause";
  // SimplePool::Despawn would destroy an object without a pool, so the component has to tell the
  // two cases apart and only switch this one off.
  EXPECT_FALSE(placed->destroyed());
}

TEST_F(PoolTest, MyParticleFliesForwardAndReturnsAfterItsLifetime) {
  GameObject* x = Template("Blood");
  auto* ps = x->addComponent<engine::ParticleSystem>();
  ps->startLifetime = engine::RandomRange(0.5f);
  auto* mp = x->addComponent<MyParticle>();
  // Equal limits take the randomness out of the speed. At 4 units per second, 0.26 s covers 1.04
  // units, within the tolerance around 1.
  mp->minSpeed = 4.0f;
  mp->maxSpeed = 4.0f;
  // Facing +x: the forward axis (+z) turned 90 degrees about y.
  const Quat facingX = engine::euler(Vec3(0, 90, 0));
  const Vec3 forward = facingX * Vec3(0, 0, 1);
  GameObject* c = SimplePool::Spawn(x, Vec3(1, 0, 0), facingX);
  Run(0.26f);
  const Vec3 moved = c->transform().position() - Vec3(1, 0, 0);
  EXPECT_NEAR(glm::dot(moved, forward), 1.0f, 0.15f);
  // Subtracting the part along the forward axis leaves any sideways drift, which must be zero.
  EXPECT_NEAR(glm::length(moved - forward * glm::dot(moved, forward)), 0.0f, 1e-4f);
  // The total is now 0.56 s, past the 0.5 s particle lifetime that decides the return.
  Run(0.3f);
  EXPECT_FALSE(c->activeSelf());
  EXPECT_EQ(StackSize(x), 1u);
  const Vec3 stopped = c->transform().position();
  Run(0.2f);
  EXPECT_EQ(c->transform().position(), stopped) << "the flight ends with the return";

  // Handed out again, it starts over from its new place.
  ASSERT_EQ(SimplePool::Spawn(x, Vec3(0), facingX), c);
  Run(0.26f);
  EXPECT_NEAR(glm::dot(c->transform().position(), forward), 1.0f, 0.15f);
}

TEST_F(PoolTest, AutoDespawnLeaveGameReturnsOnEveryReset) {
  GeneralVariables vars(nullptr, 0.0f);
  AdsMgr ads;
  GameEvents events(nullptr, scene, vars, ads);
  GameContext context{GameServices{.scene = &scene, .gameEvents = &events}};
  GameObject* x = Template("Arena");
  x->addComponent<AutoDespawnLeaveGame>();
  GameObject* a = SimplePool::Spawn(x, Vec3(0), kNoRotation);
  GameObject* b = SimplePool::Spawn(x, Vec3(0), kNoRotation);
  // One subscription for each of the two copies. The template never ran its hooks and adds none.
  EXPECT_EQ(events.onResetGame.count(), 2u);

  events.onResetGame.raise();
  EXPECT_FALSE(a->activeSelf());
  EXPECT_FALSE(b->activeSelf());
  EXPECT_EQ(StackSize(x), 2u);
  // Returned copies stay subscribed, so both handlers run again. Their returns are ignored because
  // the copies are already inactive.
  events.onResetGame.raise();
  EXPECT_EQ(StackSize(x), 2u) << "already returned";

  // Subscribed once per copy, not once per hand-out.
  GameObject* again = SimplePool::Spawn(x, Vec3(0), kNoRotation);
  EXPECT_EQ(events.onResetGame.count(), 2u);
  events.onResetGame.raise();
  EXPECT_FALSE(again->activeSelf());

  scene.destroy(a);
  scene.frame(0.02f);
  // Destroying a copy must also remove its handler, or the next raise would call into a dead
  // object. The one left belongs to b.
  EXPECT_EQ(events.onResetGame.count(), 1u);
}

namespace {

class SpawnParticleTest : public PoolTest {
 protected:
  void SetUp() override {
    assets.write("Fx/drop.json", R"({"name": "drop"})");
    assets.use();
    emitter = scene.createObject("Emitter", Vec3(10, 0, 0), kNoRotation);
    // The emitter stays off during setup, so each test can choose its settings before activating
    // it.
    emitter->setActive(false);
    auto* ps = emitter->addComponent<engine::ParticleSystem>();
    ps->shape.radius = 2.0f;
    ps->playOnAwake = false;
    scene.createObject("spawnPoint", emitter);
    spawner = emitter->addComponent<MySpawnParticle>();
    spawner->particlePrefab = "Fx/drop";
  }
  // The resource root and caches are static and outlive the fixture. Without this reset, a later
  // test could get this test's assets.
  void TearDown() override {
    engine::Resources::setRoot({});
    engine::Resources::clearCaches();
  }
  size_t Spawned() {
    GameObject* proto = spawner->ParticleTemplate();
    const SimplePool::Pool* pool = proto ? SimplePool::GetPool(proto) : nullptr;
    // Numbers start at 1 and grow with each new copy, so the next number minus one is how many
    // were created. A reused copy would not be counted, so this equals the emissions only while no
    // drop is returned.
    return pool ? size_t(pool->nextId - 1) : 0;
  }

  engine::testing::TempAssets assets;
  GameObject* emitter = nullptr;
  MySpawnParticle* spawner = nullptr;
};

}  // namespace

TEST_F(SpawnParticleTest, AFiniteEmissionSpreadsItsCountOverASecond) {
  // With the upper end excluded, the draw is always 4. Spread over one second, that gives an
  // interval of 0.25 s.
  spawner->minEmision = 4;
  spawner->maxEmision = 5;  // the upper end is never drawn
  emitter->setActive(true);
  EXPECT_FALSE(spawner->isPlaying) << "activation starts nothing";
  spawner->Play(0.0f);
  EXPECT_TRUE(spawner->isPlaying);
  EXPECT_EQ(Spawned(), 1u) << "the first one comes at once";
  Run(0.6f);
  EXPECT_EQ(Spawned(), 3u) << "at 0, 0.25 and 0.5 s";
  Run(0.6f);
  // The fourth came at 0.75 s, and the run to 1.2 s shows that no fifth follows.
  EXPECT_EQ(Spawned(), 4u);
  EXPECT_FALSE(spawner->isPlaying);
  for (const GameObject* drop : {scene.findRoot("drop (1)"), scene.findRoot("drop (4)")}) {
    ASSERT_NE(drop, nullptr);
    const Vec3 offset = drop->transform().position() - Vec3(10, 0, 0);
    EXPECT_LE(glm::length(offset), 2.0f + 1e-4f);
    // The spawner draws points in a flat disc, so with an unrotated emitter the offset stays in
    // the xy plane.
    EXPECT_NEAR(offset.z, 0.0f, 1e-5f);
  }
}

TEST_F(SpawnParticleTest, ALoopRunsAtItsDelayUntilStoppedOrSwitchedOff) {
  spawner->isLoop = true;
  spawner->minEmision = 1;
  spawner->maxEmision = 2;
  emitter->setActive(true);
  spawner->Play(0.1f);
  Run(1.01f);
  // One drop at once and ten more at 0.1 s steps make 11. The tolerance of one allows for
  // intervals that end between frames of 0.02 s.
  EXPECT_NEAR(double(Spawned()), 11.0, 1.0);
  EXPECT_TRUE(spawner->isPlaying);
  spawner->Stop();
  EXPECT_FALSE(spawner->isPlaying);
  const size_t stoppedAt = Spawned();
  Run(0.5f);
  EXPECT_EQ(Spawned(), stoppedAt);

  // A stopped spawner can be started again. This second loop is then ended by deactivation alone,
  // without a call to Stop.
  spawner->Play(0.1f);
  Run(0.25f);
  emitter->setActive(false);
  EXPECT_FALSE(spawner->isPlaying);
  const size_t offAt = Spawned();
  Run(0.5f);
  EXPECT_EQ(Spawned(), offAt);
}

TEST_F(SpawnParticleTest, NoRateOrAnInactiveEmitterMeansNoEmission) {
  spawner->minEmision = 3;
  spawner->maxEmision = 4;
  // Play on an inactive emitter is refused, not postponed: the later activation does not make up
  // for it.
  spawner->Play(0.0f);  // still inactive
  EXPECT_FALSE(spawner->isPlaying);
  EXPECT_EQ(Spawned(), 0u);
  spawner->minEmision = 0;
  spawner->maxEmision = 0;
  emitter->setActive(true);
  // A count of 0 gives no interval to spread over the second, and no delay is passed to replace
  // it, so Play must not start.
  spawner->Play(0.0f);  // counts of 0 and no delay
  EXPECT_FALSE(spawner->isPlaying);
  Run(0.5f);
  EXPECT_EQ(Spawned(), 0u);
}
