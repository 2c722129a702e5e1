// Template costs: instantiating and destroying a body-sized template, an idle frame of
// many objects, an interface lookup through a tree, and loading a set of templates cold.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/resources.hpp"
#include "engine/assets/templates.hpp"
#include "engine/core/scene.hpp"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The program writes its own JSON templates into a temporary directory, makes that the resource
// root, runs the benchmarks and then deletes the directory. The component types named in the JSON
// are registered by name, while those used by the idle-frame and lookup benchmarks are added
// directly in code. main must therefore register the types and write the files before any
// benchmark runs, because two of them load templates. Each benchmark makes its own Scene.
struct Mass : Component {
  float mass = 1.0f;
  float drag = 0.0f;
  int group = 0;
  Vec3 centre{0.0f};
  static void reflect(Reflector<Mass>& r) {
    r.field("mass", &Mass::mass).field("drag", &Mass::drag).field("group", &Mass::group).field("centre", &Mass::centre);
  }
};

struct Shape : Component {
  bool trigger = false;
  std::string material;
  Quat turn = identityQuat();
  Vec3 size{1.0f};
  static void reflect(Reflector<Shape>& r) {
    r.field("trigger", &Shape::trigger)
        .field("material", &Shape::material)
        .field("turn", &Shape::turn)
        .field("size", &Shape::size);
  }
};

struct Hinge : Component {
  // The template JSON gives this as a path of object names, such as "Hips/Torso".
  Ref<GameObject> connected;
  float limit = 45.0f;
  static void reflect(Reflector<Hinge>& r) { r.field("connected", &Hinge::connected).field("limit", &Hinge::limit); }
};

struct Idle : Component {
  float acc = 0.0f;
  void onUpdate() override { acc += 1.0f; }
};

// Not derived from Component, so the lookup has to find it by interface rather than by a concrete
// component type.
struct Findable {
  virtual ~Findable() = default;
  virtual int id() const = 0;
};
struct Plain : Component {};
struct Found : Component, Findable {
  int id() const override { return 7; }
};

// These names must match the "type" values written by part() and writeAssets().
void registerBenchTypes() {
  TypeRegistry::add<Mass>("BenchMass");
  TypeRegistry::add<Shape>("BenchShape");
  TypeRegistry::add<Hinge>("BenchHinge");
}

// Set by writeAssets(); main removes its parent directory at the end.
fs::path gRoot;

void writeFile(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// Builds the JSON of one object. children is a comma-separated list of finished objects without
// brackets, and an empty one leaves the key out. parent is used only when hinge is true. The
// strings go in unescaped, so they must not contain quotes.
std::string part(const std::string& name, const std::string& parent, bool hinge, const std::string& children) {
  std::string s =
      "{\"name\": \"" + name + "\", \"position\": [0.5, -1, 0], \"rotation\": [0, 0, 15], \"components\": [";
  s += "{\"type\": \"BenchMass\", \"mass\": 2.5, \"drag\": 0.1, \"group\": 3, \"centre\": [0, 0.2, 0]},";
  s += "{\"type\": \"BenchShape\", \"material\": \"flesh\", \"turn\": [0, 90, 0], \"size\": [0.3, 0.6, 0.3]}";
  if (hinge) s += ",{\"type\": \"BenchHinge\", \"connected\": \"" + parent + "\", \"limit\": 60}";
  s += "]";
  if (!children.empty()) s += ", \"children\": [" + children + "]";
  return s + "}";
}

// 15 objects, 40 components: every part but the eye has a mass and a shape, twelve a hinge.
std::string bodyTemplate() {
  // Makes a two-part chain. "ArmL" under "Hips/Torso" gives ArmLUpper hinged to Hips/Torso, with a
  // child ArmLLower hinged to Hips/Torso/ArmLUpper.
  auto limb = [](const std::string& n, const std::string& parentPath) {
    std::string lower = part(n + "Lower", parentPath + "/" + n + "Upper", true, "");
    return part(n + "Upper", parentPath, true, lower);
  };
  std::string torsoKids = part("Head", "Hips/Torso", true, "{\"name\": \"Eye\"}") + "," + limb("ArmL", "Hips/Torso") +
                          "," + limb("ArmR", "Hips/Torso") + "," + part("Neck", "Hips/Torso", true, "");
  std::string hipsKids =
      part("Torso", "Hips", true, torsoKids) + "," + limb("LegL", "Hips") + "," + limb("LegR", "Hips");
  std::string root =
      "{\"name\": \"body\", \"components\": [{\"type\": \"BenchMass\"}, {\"type\": \"BenchShape\"}], \"children\": [";
  // Hips has no hinge, so its "." is never written.
  root += part("Hips", ".", false, hipsKids) + "," + part("Tail", "Hips", true, "") + "]}";
  return root;
}

void writeAssets() {
  // The process id keeps simultaneous runs out of each other's files.
  gRoot = fs::temp_directory_path() / ("tumble-bench-" + std::to_string(::getpid())) / "assets";
  writeFile(gRoot / "Bench" / "body.json", bodyTemplate());
  // Ten bases with three variants each, plus body.json, make 41 templates. A variant names its
  // base, overrides the mass on Hips with 1, 2 or 3 and removes Tail, so loading it exercises
  // merging as well as parsing.
  for (int i = 0; i < 10; ++i) {
    std::string base = "Bench/Set/base" + std::to_string(i);
    writeFile(gRoot / (base + ".json"), bodyTemplate());
    for (int k = 0; k < 3; ++k)
      writeFile(gRoot / ("Bench/Set/variant" + std::to_string(i) + "_" + std::to_string(k) + ".json"),
                "{\"base\": \"" + base +
                    "\", \"children\": [{\"name\": \"Hips\", \"components\": [{\"type\": \"BenchMass\", \"mass\": " +
                    std::to_string(k + 1) + "}]}, {\"name\": \"Tail\", \"remove\": true}]}");
  }
  Resources::setRoot(gRoot);
}

}  // namespace

static void InstantiateAndDestroyBody(benchmark::State& st) {
  Scene s;
  auto& lib = TemplateLibrary::of(s);
  GameObject* proto = lib.load("Bench/body");
  if (!proto) {
    st.SkipWithError("template failed to load");
    return;
  }
  // Counted once on the loaded template, outside the timing, to report the size of what each
  // iteration copies.
  size_t objects = 0, components = 0;
  proto->forEachInTree([&](GameObject& o) {
    ++objects;
    components += o.componentCount();
  });
  st.counters["objects"] = static_cast<double>(objects);
  st.counters["components"] = static_cast<double>(components);
  for (auto _ : st) {
    GameObject* o = lib.instantiate("Bench/body");
    benchmark::DoNotOptimize(o);
    s.destroy(o);
    // Flushing inside the loop puts the teardown in the measured time and keeps destroyed copies
    // from gathering across iterations.
    s.flushDestroyed();
  }
}
BENCHMARK(InstantiateAndDestroyBody)->Unit(benchmark::kMicrosecond);

static void IdleFrame(benchmark::State& st) {
  Scene s;
  for (int i = 0; i < st.range(0); ++i) s.createObject("idle")->addComponent<Idle>();
  // One untimed frame first, so that any first-frame work on the new objects stays out of the
  // figure.
  s.frame(1.0f / 90.0f);
  for (auto _ : st) s.frame(1.0f / 90.0f);
}
BENCHMARK(IdleFrame)->Arg(2000)->Unit(benchmark::kMicrosecond);

static void FirstInterfaceInTree(benchmark::State& st) {
  Scene s;
  GameObject* root = s.createObject("root");
  root->addComponent<Plain>();
  GameObject* last = nullptr;
  for (int i = 0; i < 5; ++i) {  // 1 + 5 * (1 + 4) = 26, plus 4 more below the last branch = 30
    GameObject* branch = s.createObject("branch", root);
    branch->addComponent<Plain>();
    for (int k = 0; k < 4; ++k) {
      last = s.createObject("leaf", branch);
      last->addComponent<Plain>();
      last->addComponent<Plain>();
    }
  }
  for (int i = 0; i < 4; ++i) {
    last = s.createObject("deep", last);
    last->addComponent<Plain>();
  }
  // The only match in the tree, on the last of four nested objects below the last leaf, six levels
  // under the root.
  last->addComponent<Found>();
  for (auto _ : st) {
    Findable* f = root->getComponentInChildren<Findable>();
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(FirstInterfaceInTree)->Unit(benchmark::kNanosecond);

static void LoadAllTemplatesCold(benchmark::State& st) {
  size_t count = 0;
  for (auto _ : st) {
    Resources::clearCaches();
    // A new scene on each pass, together with the cleared caches, keeps templates loaded by the
    // previous pass from being reused.
    Scene s;
    auto& lib = TemplateLibrary::of(s);
    std::vector<std::string> paths = Resources::list(AssetKind::Template);
    for (const std::string& p : paths)
      if (lib.load(p)) ++count;
    benchmark::DoNotOptimize(count);
  }
  st.counters["templates"] = static_cast<double>(Resources::list(AssetKind::Template).size());
}
BENCHMARK(LoadAllTemplatesCold)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  registerBenchTypes();
  writeAssets();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  // The error_code overload does not throw, so a failed clean-up leaves the exit code unchanged.
  // Removing the parent takes the per-process directory along with "assets".
  fs::remove_all(gRoot.parent_path(), ec);
  return 0;
}
