// Physics benchmarks. The scene: 13 jointed 14-part bodies standing on their head and foot
// forces, and 200 boxes dropped among them. It is built once through our components and
// once in raw Bullet the way a careful direct Bullet program would (same shapes, masses,
// joints, forces and every world setting our layer uses: fixed contact threshold, no per-step
// update of every bounding box, no gyroscopic term, friction 0.6 combined by average, sleep
// after 1 s), and both run 2,000 steps of 0.02 s.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/tests/test_layers.hpp"
#include "raw_bullet.hpp"

namespace {

using namespace engine;

constexpr int kHumans = 13;
constexpr int kBoxes = 200;
constexpr int kSteps = 2000;
constexpr float kDt = 0.02f;
using benchraw::kG;

using benchraw::Part;
// Field order is name, parent index, local position, size, mass, joint anchor, low and high angle
// limit. A parent of -1 means the joint goes to the root body. A parent may come later in the
// table (Head, at 0, hangs on UpperBody, at 1), and spawnHuman picks the head and feet by index,
// so reordering rows means updating both the parent numbers and the indices 0, 10 and 13 there.
const Part kParts[14] = {
    {"Head", 1, {0, 0.75f, 0}, {0.3f, 0.3f, 0.3f}, 1.0f, {0, -0.15f, 0}, -40, 40},
    {"UpperBody", 2, {0, 0.35f, 0}, {0.3f, 0.35f, 0.45f}, 2.0f, {0, -0.175f, 0}, -20, 20},
    {"MiddleBody", -1, {0, 0, 0}, {0.3f, 0.3f, 0.4f}, 2.0f, {0, 0, 0}, -30, 30},
    {"LowerBody", 2, {0, -0.3f, 0}, {0.3f, 0.3f, 0.4f}, 2.0f, {0, 0.15f, 0}, -20, 20},
    {"ArmRight", 1, {0, 0.275f, 0.3f}, {0.15f, 0.45f, 0.15f}, 0.5f, {0, 0.225f, 0}, -150, 150},
    {"HandRight", 4, {0, -0.1f, 0.3f}, {0.12f, 0.3f, 0.12f}, 0.3f, {0, 0.15f, 0}, -90, 10},
    {"ArmLeft", 1, {0, 0.275f, -0.3f}, {0.15f, 0.45f, 0.15f}, 0.5f, {0, 0.225f, 0}, -150, 150},
    {"HandLeft", 6, {0, -0.1f, -0.3f}, {0.12f, 0.3f, 0.12f}, 0.3f, {0, 0.15f, 0}, -90, 10},
    {"UpperLegRight", 3, {0, -0.7f, 0.12f}, {0.18f, 0.5f, 0.18f}, 1.0f, {0, 0.25f, 0}, -90, 30},
    {"LowerLegRight", 8, {0, -1.15f, 0.12f}, {0.16f, 0.4f, 0.16f}, 0.8f, {0, 0.2f, 0}, -120, 5},
    {"FootRight", 9, {0, -1.4f, 0.12f}, {0.3f, 0.1f, 0.2f}, 0.4f, {0, 0.05f, 0}, -30, 30},
    {"UpperLegLeft", 3, {0, -0.7f, -0.12f}, {0.18f, 0.5f, 0.18f}, 1.0f, {0, 0.25f, 0}, -90, 30},
    {"LowerLegLeft", 11, {0, -1.15f, -0.12f}, {0.16f, 0.4f, 0.16f}, 0.8f, {0, 0.2f, 0}, -120, 5},
    {"FootLeft", 11 + 1, {0, -1.4f, -0.12f}, {0.3f, 0.1f, 0.2f}, 0.4f, {0, 0.05f, 0}, -30, 30},
};
// Scales the head and foot forces and the joint break limits on both sides. Part masses come from
// kParts separately, so changing one there does not rescale these.
constexpr float kTableMass = 10.0f;
// Puts the soles just above the ground: a foot centre is 1.4 below the root and half its height is
// 0.05, so its underside starts at 1.455 - 1.45 = 0.005.
constexpr float kRootHeight = 1.455f;
const Vec3 kCom(0.5f, 0.0f, 0.0f);  // the game's part centre of mass, along the part's right axis

// A row along x, 3 apart and centred on the origin: body 0 stands at -18 and body 12 at 18.
Vec3 humanAt(int i) { return Vec3(i * 3.0f - 18.0f, 0, 0); }
// Ten layers of 20 boxes, 0.8 apart in height, with z alternating between -0.3 and 0.3 from layer
// to layer. Box 27 is column 7 of layer 1: x = 7 * 1.9 - 18.5 = -5.2, y = 3.8, z = 0.3.
Vec3 boxAt(int i) { return Vec3((i % 20) * 1.9f - 19.0f + 0.5f, 3.0f + (i / 20) * 0.8f, ((i / 20) % 2) * 0.6f - 0.3f); }

// ---- our layer -----------------------------------------------------------------------

class Balance : public Component {
 public:
  ConstantForce* head = nullptr;
  ConstantForce* feet[2] = {nullptr, nullptr};
  // Each call closes a fixed share of the gap to the target, 20% for the head and 30% for each
  // foot. A foot starting from zero would reach 30%, 51%, then about 66% of its target. The
  // pointers are used unchecked, so they must be set before the first fixed update.
  void onFixedUpdate() override {
    const Vec3 h(0, kTableMass * kG * 1.5f, 0), f(0, kTableMass * kG * -1.1f, 0);
    head->setForce(head->force() + (h - head->force()) * 0.2f);
    for (ConstantForce* c : feet) c->setForce(c->force() + (f - c->force()) * 0.3f);
  }
};

// The vectors hold plain pointers and are not updated when a benchmark destroys an object, so
// entries for destroyed objects must not be used afterwards.
struct OurScene {
  Scene scene;
  PhysicsWorld* world;
  std::vector<GameObject*> humans;
  std::vector<GameObject*> boxes;

  OurScene() {
    testlayers::install();  // one layer a body, not colliding with itself
    world = scene.addSystem<PhysicsWorld>(scene);
    GameObject* g = scene.createObject("Ground");
    g->transform().setPosition(Vec3(0, -0.5f, 0));
    g->addComponent<BoxCollider>()->setSize(Vec3(200, 1, 200));
    // The layer index wraps at BodyCount, so with fewer layers than bodies some bodies would share
    // one.
    for (int i = 0; i < kHumans; ++i)
      humans.push_back(spawnHuman(humanAt(i), testlayers::Body + (i % testlayers::BodyCount)));
    for (int i = 0; i < kBoxes; ++i) {
      GameObject* b = scene.createObject("Box");
      b->transform().setPosition(boxAt(i));
      b->addComponent<BoxCollider>()->setSize(Vec3(0.4f));
      b->addComponent<RigidBody>()->setMass(0.5f);
      boxes.push_back(b);
    }
  }

  // Assembles the body under storage() and detaches it with setParent(nullptr) as the last step,
  // once joints, ignore pairs and the pointers in Balance are all in place. The caller gets the
  // root and must add it to humans itself if it wants it listed.
  GameObject* spawnHuman(const Vec3& at, int humanLayer) {
    GameObject* root = scene.createObject("Human", &scene.storage());
    // The -90 turn swings the parts' sideways z offsets onto the world x axis, so the arms spread
    // along the row. RawScene passes the same angle.
    root->transform().setLocalPose(at + Vec3(0, kRootHeight, 0), euler(0, -90, 0));
    root->setLayer(humanLayer);
    auto* rootBody = root->addComponent<RigidBody>();
    rootBody->setConstraints(88);
    std::vector<GameObject*> parts;
    for (const Part& p : kParts) {
      GameObject* o = scene.createObject(p.name, root);
      o->transform().setLocalPosition(p.pos);
      o->setLayer(humanLayer);
      o->addComponent<BoxCollider>()->setSize(p.size);
      auto* rb = o->addComponent<RigidBody>();
      rb->setMass(p.mass);
      rb->setDrag(0.3f);
      rb->setAngularDrag(0.5f);
      rb->setCenterOfMass(kCom);
      o->addComponent<ConstantForce>();
      parts.push_back(o);
    }
    // Joints need a second pass because a part's parent can come later in kParts, so every rigid
    // body must exist before the first one is connected.
    for (size_t i = 0; i < 14; ++i) {
      const Part& p = kParts[i];
      auto* j = parts[i]->addComponent<ConfigurableJoint>();
      j->setConnectedBody(p.parent < 0 ? rootBody : parts[static_cast<size_t>(p.parent)]->getComponent<RigidBody>());
      j->setAnchor(p.anchor);
      // With all three linear axes and angular Y and Z locked, each joint acts as a hinge about X,
      // held between the part's low and high angles.
      for (int k = 0; k < 3; ++k) j->setMotion(k, JointMotion::Locked);
      j->setAngularXMotion(JointMotion::Limited);
      j->setAngularYMotion(JointMotion::Locked);
      j->setAngularZMotion(JointMotion::Locked);
      j->setLowAngularXLimit({p.low});
      j->setHighAngularXLimit({p.high});
      j->setBreakForce(440.0f * kTableMass);
      j->setBreakTorque(600.0f * kTableMass);
    }
    std::vector<Collider*> cols;
    for (GameObject* o : parts) cols.push_back(o->getComponent<Collider>());
    // 14 x 14 = 196 calls, covering each pair in both orders. The cost grows with the square of
    // the part count and is included in BM_SpawnDestroyHuman.
    for (Collider* a : cols)
      for (Collider* b : cols) a->ignore(*b);
    auto* bal = root->addComponent<Balance>();
    bal->head = parts[0]->getComponent<ConstantForce>();
    bal->feet[0] = parts[10]->getComponent<ConstantForce>();
    bal->feet[1] = parts[13]->getComponent<ConstantForce>();
    // The head starts at its full target, so the first correction in Balance leaves it unchanged,
    // while the feet ramp up from their initial force.
    bal->head->setForce(Vec3(0, kTableMass * kG * 1.5f, 0));
    root->setParent(nullptr);
    return root;
  }

  void step() { scene.frame(kDt); }
};

// ---- raw Bullet ----------------------------------------------------------------------

benchraw::Body RawBody() {
  benchraw::Body b;
  b.parts.assign(std::begin(kParts), std::end(kParts));
  b.rootHeight = kRootHeight;
  b.com = kCom;
  b.breakForce = 440.0f * kTableMass;
  b.headTarget = Vec3(0, kTableMass * kG * 1.5f, 0);
  b.footTarget = Vec3(0, kTableMass * kG * -1.1f, 0);
  return b;
}

// Adds ground, bodies and boxes in the same order and at the same places as OurScene. A change to
// one constructor needs the same change in the other, or the comparison no longer measures equal
// work.
struct RawScene : benchraw::RawScene {
  RawScene() {
    addBox({Vec3(0, -0.5f, 0), identityQuat(), Vec3(200, 1, 200), 0.0f});
    const benchraw::Body body = RawBody();
    for (int i = 0; i < kHumans; ++i) addBody(body, humanAt(i), -90.0f, i);
    for (int i = 0; i < kBoxes; ++i) addBox({boxAt(i), identityQuat(), Vec3(0.4f), 0.5f});
  }
  // Hides the base step, which takes a time step, so that runSeconds can call step() with no
  // arguments on either scene type.
  void step() { benchraw::RawScene::step(kDt); }
};

template <class S>
double runSeconds(S& s, int steps) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < steps; ++i) s.step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_SceneOurLayer(benchmark::State& state) {
  log::setConsoleLevel(log::Level::Error);
  // Each iteration gets a fresh scene, since a used one would start with its boxes already fallen.
  // Building and destroying it happen while timing is paused, so the rate covers the 2,000 steps
  // alone.
  for (auto _ : state) {
    state.PauseTiming();
    auto s = std::make_unique<OurScene>();
    state.ResumeTiming();
    for (int i = 0; i < kSteps; ++i) s->step();
    state.PauseTiming();
    s.reset();
    state.ResumeTiming();
  }
  state.counters["steps_per_s"] = benchmark::Counter(double(kSteps) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SceneOurLayer)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SceneRawBullet(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto s = std::make_unique<RawScene>();
    state.ResumeTiming();
    for (int i = 0; i < kSteps; ++i) s->step();
    state.PauseTiming();
    s.reset();
    state.ResumeTiming();
  }
  state.counters["steps_per_s"] = benchmark::Counter(double(kSteps) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SceneRawBullet)->Unit(benchmark::kMillisecond)->Iterations(3);

// Both in one run, interleaved every 50 steps so a noisy machine slows both alike, with the
// ratio as a counter.
void BM_SceneRatio(benchmark::State& state) {
  log::setConsoleLevel(log::Level::Error);
  double ours = 0, raw = 0, rawHead = 0, ourHead = 0;
  for (auto _ : state) {
    auto r = std::make_unique<RawScene>();
    auto o = std::make_unique<OurScene>();
    // 40 slices of 50 steps for each scene. The counters use the seconds summed here, whereas the
    // benchmark's own reported time also includes building both scenes.
    for (int done = 0; done < kSteps; done += 50) {
      raw += runSeconds(*r, 50);
      ours += runSeconds(*o, 50);
    }
    // This reads the centre of mass and the next line a transform position. The heights are
    // comparable while the head is upright, because kCom shifts the centre along the local x axis
    // alone. The starting height is 1.455 + 0.75 = 2.205.
    for (auto& m : r->humans) rawHead += m.head->getCenterOfMassPosition().y() / kHumans;
    for (GameObject* h : o->humans) ourHead += h->findChild("Head")->transform().position().y / kHumans;
  }
  // Both crowds should still stand (head near 2.2) after the run.
  state.counters["raw_head_y"] = rawHead / double(state.iterations());
  state.counters["our_head_y"] = ourHead / double(state.iterations());
  // Above 1 means our layer is slower: 3 s against 2 s gives 1.5.
  state.counters["ratio"] = ours / raw;
  state.counters["ours_steps_per_s"] = double(kSteps) * state.iterations() / ours;
  state.counters["raw_steps_per_s"] = double(kSteps) * state.iterations() / raw;
}
BENCHMARK(BM_SceneRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

// One step of 10 bodies and 100 items, after they have settled.
void BM_StepTenHumans(benchmark::State& state) {
  log::setConsoleLevel(log::Level::Error);
  OurScene s;
  // Trims the standard scene from 13 bodies to 10, and below from 200 boxes to 100, before the 100
  // untimed steps (2 s) that let it settle.
  for (size_t i = 10; i < s.humans.size(); ++i) s.scene.destroy(s.humans[i]);
  for (size_t i = 100; i < s.boxes.size(); ++i) s.scene.destroy(s.boxes[i]);
  for (int i = 0; i < 100; ++i) s.step();
  for (auto _ : state) s.step();
}
BENCHMARK(BM_StepTenHumans)->Unit(benchmark::kMicrosecond);

// 1,000 box casts and 1,000 sphere overlaps among the scene's bodies.
void BM_CastsAndOverlaps(benchmark::State& state) {
  log::setConsoleLevel(log::Level::Error);
  OurScene s;
  for (int i = 0; i < 50; ++i) s.step();
  // The world is not stepped inside this loop, so every iteration queries the same state.
  for (auto _ : state) {
    size_t hits = 0;
    for (int i = 0; i < 1000; ++i) {
      // x runs from -20 to 19. Since 5 divides 40, the overlap height is tied to x, which gives 40
      // distinct positions, each queried 25 times.
      float x = (i % 40) - 20.0f;
      RaycastHit h;
      hits += s.world->boxCast(Vec3(x, 1.0f, -10), Vec3(0.25f), Vec3(0, 0, 1), &h, identityQuat(), 20.0f);
      hits += s.world->overlapSphere(Vec3(x, 0.5f + (i % 5) * 0.4f, 0), 0.5f).size();
    }
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_CastsAndOverlaps)->Unit(benchmark::kMillisecond);

// 1,000 short rays among 400 resting bodies, with an unrelated object moved before each
// batch (a camera, say): queries need not rescan the bodies for transform writes.
void BM_Rays1000Among400Bodies(benchmark::State& state) {
  log::setConsoleLevel(log::Level::Error);
  Scene scene;
  auto* world = scene.addSystem<PhysicsWorld>(scene);
  GameObject* g = scene.createObject("Ground");
  g->transform().setPosition(Vec3(0, -0.5f, 0));
  g->addComponent<BoxCollider>()->setSize(Vec3(200, 1, 200));
  for (int i = 0; i < 400; ++i) {
    GameObject* b = scene.createObject("Box");
    // A 20 x 20 grid with 1 between centres. Boxes of size 0.5 centred at 0.25 start exactly on
    // the ground, whose top is at 0.
    b->transform().setPosition(Vec3((i % 20) * 1.0f - 10, 0.25f, (i / 20) * 1.0f - 10));
    b->addComponent<BoxCollider>()->setSize(Vec3(0.5f));
    b->addComponent<RigidBody>();
  }
  GameObject* camera = scene.createObject("Camera");
  for (int i = 0; i < 100; ++i) scene.frame(kDt);
  float t = 0.0f;
  for (auto _ : state) {
    camera->transform().setPosition(Vec3(std::sin(t), 5, -10));
    t += 0.01f;
    size_t hits = 0;
    for (int i = 0; i < 1000; ++i) {
      // Rays start 0.3 above the box tops on a 40 x 25 grid. A length of 1.5 drops them by more
      // than 1.4, so one that passes between boxes still reaches the ground.
      Vec3 from((i % 40) * 0.5f - 10, 0.8f, (i / 40) * 0.8f - 10);
      hits += world->raycast(from, Vec3(0.2f, -1, 0.1f), nullptr, 1.5f);
    }
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_Rays1000Among400Bodies)->Unit(benchmark::kMicrosecond);

// Spawning and destroying one body, ignore pairs included.
void BM_SpawnDestroyHuman(benchmark::State& state) {
  log::setConsoleLevel(log::Level::Error);
  OurScene s;
  for (int i = 0; i < 20; ++i) s.step();
  for (auto _ : state) {
    // x = 30 is clear of the row, which ends at 18. The timed work also includes two full steps of
    // the standard scene, one with the extra body and one after its removal.
    GameObject* h = s.spawnHuman(Vec3(30, 0, 0), testlayers::Body);
    s.step();
    s.scene.destroy(h);
    s.step();
  }
}
BENCHMARK(BM_SpawnDestroyHuman)->Unit(benchmark::kMicrosecond);

// A team layer change on a body (every part and anything it holds), then the next step.
void BM_TeamLayerChange(benchmark::State& state) {
  log::setConsoleLevel(log::Level::Error);
  OurScene s;
  for (int i = 0; i < 20; ++i) s.step();
  GameObject* h = s.humans[0];
  int team = 0;
  for (auto _ : state) {
    h->setLayerRecursive(testlayers::Group + team);
    // Cycles through 0, 1, 2, so every iteration assigns a layer different from the previous one.
    team = (team + 1) % 3;
    s.step();
  }
}
BENCHMARK(BM_TeamLayerChange)->Unit(benchmark::kMicrosecond);

// The contact diff and dispatch: 500 resting pairs, delivered every step.
class Sink : public Component, public ContactListener {
 public:
  int n = 0;
  void onCollisionStay(const Collision&) override { ++n; }
};
void BM_ContactDispatch500(benchmark::State& state) {
  log::setConsoleLevel(log::Level::Error);
  Scene scene;
  scene.addSystem<PhysicsWorld>(scene);
  GameObject* g = scene.createObject("Ground");
  g->transform().setPosition(Vec3(0, -0.5f, 0));
  g->addComponent<BoxCollider>()->setSize(Vec3(200, 1, 200));
  for (int i = 0; i < 500; ++i) {
    GameObject* b = scene.createObject("Box");
    // Centres are 1.5 apart and the radius is 0.25, so neighbours do not touch and each sphere's
    // one contact is with the ground. That gives the 500 pairs, which the counter at the end lets
    // you confirm.
    b->transform().setPosition(Vec3((i % 25) * 1.5f - 18, 0.25f, (i / 25) * 1.5f - 15));
    b->addComponent<SphereCollider>()->setRadius(0.25f);
    b->addComponent<RigidBody>();
    b->addComponent<ConstantForce>()->setForce(Vec3(0, -1, 0));  // stays awake: stays every step
    b->addComponent<Sink>();
  }
  for (int i = 0; i < 20; ++i) scene.frame(kDt);
  for (auto _ : state) scene.frame(kDt);
  state.counters["pairs"] = double(scene.system<PhysicsWorld>()->activePairCount());
}
BENCHMARK(BM_ContactDispatch500)->Unit(benchmark::kMicrosecond);

}  // namespace

// Expands to main, so it has to stay outside the unnamed namespace.
BENCHMARK_MAIN();
