#pragma once
// Templates: object trees stored as JSON under the asset root and loaded by resource path.
//
//   { "name": "knife", "active": true, "layer": "Default" or 8, "tag": "Sharp",
//     "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z] or s,
//     "components": [ { "type": "Registered name", "enabled": true, "<field>": value } ],
//     "children": [ { same keys } ],
//     "base": "Other/template" }
//
// `base` (on the root or any child) starts from another template and overrides it: values
// replace the base's, a child matches the base's child of the same name (the n-th of that
// name) and a component the n-th of the same type; unmatched ones are appended, and
// "remove": true drops the matched child or component. A child that names its own `base`
// replaces the child it matches. A root without "name" takes its file name; a child with a
// base and no name takes the base's root name. References in component fields are paths
// relative to the root of the file that wrote them. An unknown key, a broken reference or a
// wrong value fails the whole load with the file and key path; a missing key keeps the
// field's default.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/resources.hpp"
#include "engine/core/scene.hpp"

namespace engine {

// Functions that register component types by name. The app and the asset validator run
// them all before loading any template; engine modules and the game add theirs.
using TypeRegistration = void (*)();
class TypeRegistrations {
 public:
  static void add(TypeRegistration fn);
  // Runs every function added so far that has not run yet.
  static void runAll();
};

// A scene's templates. Each is built once as a prototype under the scene's storage (never
// active, so no hook runs there) and instantiated by copying it. Also drains the asset load
// queue in the scene's event phase, so asynchronous loads complete by the next frame.
class TemplateLibrary : public System {
 public:
  explicit TemplateLibrary(Scene& scene);
  ~TemplateLibrary() override;
  // The scene's library, added to the scene on first use.
  static TemplateLibrary& of(Scene& scene);

  // The prototype, or null when the template is missing (warned once) or broken (its
  // problems logged once).
  GameObject* load(std::string_view path);
  // Loads like load() without logging and returns the problems; empty means usable.
  std::vector<std::string> check(std::string_view path);

  // A fresh active copy at the template's own pose, or under `parent` keeping the local
  // layout. A missing or broken template logs and returns null.
  GameObject* instantiate(std::string_view path, GameObject* parent = nullptr);
  GameObject* instantiate(std::string_view path, const Vec3& position, const Quat& rotation,
                          GameObject* parent = nullptr);

  // The prototype, delivered by the next frame.
  std::shared_ptr<LoadRequest<Ref<GameObject>>> loadAsync(std::string_view path);

  // A scene file: the same format, whose children become scene roots. References are
  // relative to the file's root, so "camMain" names a root. The file's root may hold no
  // components. False, with the problems logged, when the file is missing or broken;
  // nothing is added then.
  bool loadScene(std::string_view path);

  size_t prototypeCount() const;

  void pollEvents() override;

 private:
  struct Entry {
    Ref<GameObject> prototype;
    std::vector<std::string> errors;
    bool missing = false;
  };
  Entry& entry(std::string_view path, bool logProblems);

  Scene& scene_;
  std::unordered_map<std::string, Entry> entries_;
  std::shared_ptr<bool> alive_;
};

}  // namespace engine
