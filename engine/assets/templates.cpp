/*
 * Turns JSON template files into object trees in a Scene, in stages. DefLoader parses a file, lays
 * it over the base it names and caches the result by path, shared by all scenes. Builder creates
 * the objects and components from that, and its finish() has to follow build(), because references
 * are resolved only once the whole tree stands. TemplateLibrary keeps a built prototype per path
 * under the scene's storage object to instantiate from, while loadScene builds afresh and hands
 * over the children. Problems are collected with file and key path, and a single one makes the
 * template unusable.
 */
#include "engine/assets/templates.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include "engine/core/json.hpp"
#include "engine/core/layers.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflect.hpp"
#include "engine/core/text.hpp"

namespace engine {

// ---- type registrations ----

namespace {
// The first `ran` entries of `fns` have been handed out by runAll and the rest are pending.
// Entries are only appended, so that split stays correct.
struct Registrations {
  std::mutex mutex;
  std::vector<TypeRegistration> fns;
  size_t ran = 0;
};
// A function-local static is constructed on first call, so add() works even from static
// initialisers in other source files, whatever order those run in.
Registrations& registrations() {
  static Registrations r;
  return r;
}
}  // namespace

// Adding the same function twice keeps one entry, so it runs once. Null is ignored.
void TypeRegistrations::add(TypeRegistration fn) {
  auto& r = registrations();
  std::lock_guard lock(r.mutex);
  if (fn && std::find(r.fns.begin(), r.fns.end(), fn) == r.fns.end()) r.fns.push_back(fn);
}

// Runs only what was added since the last call: with ran = 2 and five entries, entries 2, 3 and 4
// run and ran becomes 5.
void TypeRegistrations::runAll() {
  auto& r = registrations();
  std::vector<TypeRegistration> todo;
  {
    std::lock_guard lock(r.mutex);
    todo.assign(r.fns.begin() + static_cast<std::ptrdiff_t>(r.ran), r.fns.end());
    // Advanced before the functions run, so a nested or concurrent runAll does not pick up the
    // same ones.
    r.ran = r.fns.size();
  }
  // Runs outside the lock, since a registration that calls add() would otherwise deadlock on the
  // mutex. One added that way waits for the next runAll.
  for (auto fn : todo) fn();
}

// ---- definitions: a template file parsed and merged with its bases ----

namespace {

// Where a value was written: the file, its key path there, and how many levels below that
// file's root the owning object sits (references are relative to that root).
struct Origin {
  std::shared_ptr<const std::string> file;
  std::string key;
  int depth = 0;
  std::string message(std::string_view what) const { return *file + ": " + key + ": " + std::string(what); }
};

// Raw JSON kept until Builder reads it. Its type is checked only there, so a wrong value in a base
// goes unreported if an override replaces it.
struct Value {
  Json json;
  Origin at;
};

// A component as written or merged. `type` is non-null once parseComponent has succeeded, and
// `fields` holds only the fields that were written; the others keep what the created component
// starts with.
struct CompDef {
  const TypeInfo* type = nullptr;
  std::vector<std::pair<const FieldInfo*, Value>> fields;
  std::optional<Value> enabled;
  bool remove = false;
  Origin at;
};

// An object as written or merged. The optionals tell "not written" from a written value, which is
// what lets an override leave the base's value alone. After expand(), `base` is empty and `remove`
// is false throughout the tree.
struct NodeDef {
  std::optional<std::string> name;
  std::optional<Value> active, layer, tag, position, rotation, scale;
  std::vector<CompDef> comps;
  std::vector<NodeDef> children;
  std::string base;
  Origin baseAt;
  bool remove = false;
  Origin at;
};

// `root` is usable only when `missing` is false and `errors` is empty. A missing file leaves
// `errors` empty, so both have to be tested.
struct TemplateDef {
  NodeDef root;
  std::vector<std::string> errors;
  bool missing = false;
};
using DefPtr = std::shared_ptr<const TemplateDef>;

// Gives "children[0].name" for "children[0]" and "name", and plain "name" at the file's root,
// where the prefix is empty.
std::string joinKey(const std::string& prefix, std::string_view key) {
  return prefix.empty() ? std::string(key) : prefix + "." + std::string(key);
}

// "ui/button" gives "button"; a path without a slash is returned whole.
std::string lastComponent(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Parsed and merged definitions by normalised path. Clearing the resource caches drops the map,
// but a DefPtr already handed out stays valid through its shared ownership.
class DefLoader {
 public:
  DefLoader() {
    hook_ = Resources::onClearCaches([this] {
      std::lock_guard lock(mutex_);
      defs_.clear();
    });
  }
  // The hook captures `this`, so it must not outlive the loader.
  ~DefLoader() { Resources::removeClearHook(hook_); }

  // Holds the mutex for the whole load, bases included. Recursion goes through load(), which takes
  // no lock, because locking this non-recursive mutex again would deadlock.
  DefPtr get(std::string_view path) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> chain;
    return load(path, chain);
  }

 private:
  // `chain` holds the files being expanded, for cycle messages.
  DefPtr load(std::string_view path, std::vector<std::string>& chain) {
    // Bases come back here through expand(). Missing and broken results are cached too, so a
    // repeated request neither reads the file nor warns again until the caches are cleared. A path
    // that cannot be normalised is cached under its raw text and counts as missing.
    std::optional<std::string> norm = Resources::normalize(path);
    std::string key = norm ? *norm : std::string(path);
    if (auto it = defs_.find(key); it != defs_.end()) return it->second;
    auto def = std::make_shared<TemplateDef>();
    std::filesystem::path file = norm ? Resources::find(*norm, AssetKind::Template) : std::filesystem::path();
    if (file.empty()) {
      Resources::warnMissing(AssetKind::Template, path);
      def->missing = true;
      defs_.emplace(key, def);
      return def;
    }
    auto fileName = std::make_shared<const std::string>(Resources::displayName(file));
    std::optional<std::string> bytes = readFileBytes(file);
    std::optional<Json> json;
    if (!bytes) {
      def->errors.push_back(*fileName + ": cannot be read");
    } else {
      std::string err;
      json = parseJson(*bytes, &err);
      if (!json) def->errors.push_back(*fileName + ": " + err);
      else if (!json->is_object()) def->errors.push_back(*fileName + ": a template is a JSON object");
    }
    if (def->errors.empty()) {
      NodeDef raw;
      parseNode(*json, fileName, "", 0, true, raw, def->errors);
      // The file is on the chain while its bases load, so a base that leads back to it is found
      // before it recurses without end.
      chain.push_back(key);
      def->root = expand(raw, chain, def->errors);
      chain.pop_back();
      // Tests the file's own name, not the merged one: "ui/ok" based on a template named "Button"
      // is called "ok" unless it writes a name itself.
      if (!raw.name) def->root.name = lastComponent(key);
    }
    defs_.emplace(key, def);
    return def;
  }

  // `j` must be an object; both callers check that first. Errors are appended and parsing goes on,
  // so one pass reports as many problems as it can. `depth` is 0 at the file's root and grows by
  // one per "children" level, and each value keeps it for resolving references later.
  void parseNode(const Json& j, const std::shared_ptr<const std::string>& file, const std::string& prefix, int depth,
                 bool isRoot, NodeDef& out, std::vector<std::string>& errors) {
    out.at = {file, prefix, depth};
    auto fail = [&](const std::string& key, std::string_view what) {
      errors.push_back(*file + ": " + key + ": " + std::string(what));
    };
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& k = it.key();
      const Json& v = it.value();
      std::string key = joinKey(prefix, k);
      Origin at{file, key, depth};
      if (k == "name") {
        if (v.is_string()) out.name = v.get<std::string>();
        else fail(key, "expected a string");
      } else if (k == "active") {
        out.active = Value{v, at};
      } else if (k == "layer") {
        out.layer = Value{v, at};
      } else if (k == "tag") {
        out.tag = Value{v, at};
      } else if (k == "position") {
        out.position = Value{v, at};
      } else if (k == "rotation") {
        out.rotation = Value{v, at};
      } else if (k == "scale") {
        out.scale = Value{v, at};
      } else if (k == "base") {
        if (v.is_string() && !v.get_ref<const std::string&>().empty()) {
          out.base = v.get<std::string>();
          out.baseAt = at;
        } else {
          fail(key, "expected a resource path");
        }
      } else if (k == "remove") {
        if (isRoot) fail(key, "only a child or a component can be removed");
        else if (!v.is_boolean()) fail(key, "expected true or false");
        else out.remove = v.get<bool>();
      } else if (k == "components") {
        if (!v.is_array()) {
          fail(key, "expected an array");
          continue;
        }
        for (size_t i = 0; i < v.size(); ++i) {
          CompDef c;
          if (parseComponent(v[i], file, key + "[" + formatInt(i) + "]", depth, c, errors))
            out.comps.push_back(std::move(c));
        }
      } else if (k == "children") {
        if (!v.is_array()) {
          fail(key, "expected an array");
          continue;
        }
        for (size_t i = 0; i < v.size(); ++i) {
          std::string ck = key + "[" + formatInt(i) + "]";
          if (!v[i].is_object()) {
            errors.push_back(*file + ": " + ck + ": expected an object");
            continue;
          }
          NodeDef child;
          parseNode(v[i], file, ck, depth + 1, false, child, errors);
          out.children.push_back(std::move(child));
        }
      } else {
        fail(key, "unknown key");
      }
    }
  }

  // On false an error has been added and the caller drops the component. Types must be registered
  // before a file naming them is loaded, since an "unknown component type" error is cached with
  // the definition.
  bool parseComponent(const Json& j, const std::shared_ptr<const std::string>& file, const std::string& prefix,
                      int depth, CompDef& out, std::vector<std::string>& errors) {
    out.at = {file, prefix, depth};
    if (!j.is_object()) {
      errors.push_back(out.at.message("expected an object"));
      return false;
    }
    auto t = j.find("type");
    if (t == j.end() || !t->is_string()) {
      errors.push_back(out.at.message("a component needs a \"type\" name"));
      return false;
    }
    const std::string& typeName = t->get_ref<const std::string&>();
    out.type = TypeRegistry::find(typeName);
    if (!out.type) {
      errors.push_back(*file + ": " + prefix + ".type: unknown component type \"" + typeName + "\"");
      return false;
    }
    if (!out.type->create) {
      errors.push_back(*file + ": " + prefix + ".type: \"" + typeName + "\" cannot be created");
      return false;
    }
    bool ok = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& k = it.key();
      std::string key = prefix + "." + k;
      Origin at{file, key, depth};
      // These reserved keys are tested before the type's fields, so a field called "type",
      // "enabled" or "remove" cannot be set from a template.
      if (k == "type") continue;
      if (k == "enabled") {
        out.enabled = Value{it.value(), at};
      } else if (k == "remove") {
        if (!it.value().is_boolean()) {
          errors.push_back(at.message("expected true or false"));
          ok = false;
        } else {
          out.remove = it.value().get<bool>();
        }
      } else if (const FieldInfo* f = out.type->field(k)) {
        out.fields.emplace_back(f, Value{it.value(), at});
      } else {
        errors.push_back(at.message("unknown key"));
        ok = false;
      }
    }
    return ok;
  }

  // The node with its base (if any) loaded beneath it and every child expanded.
  NodeDef expand(const NodeDef& n, std::vector<std::string>& chain, std::vector<std::string>& errors) {
    NodeDef out;
    if (!n.base.empty()) {
      std::optional<std::string> norm = Resources::normalize(n.base);
      std::string key = norm ? *norm : n.base;
      // Checked before load(), as files on the chain are not in the cache yet. If a is based on b
      // and b on a, loading a reports "a -> b -> a".
      if (std::find(chain.begin(), chain.end(), key) != chain.end()) {
        std::string cycle;
        for (auto& c : chain) cycle += c + " -> ";
        errors.push_back(n.baseAt.message("base cycle: " + cycle + key));
      } else {
        DefPtr b = load(n.base, chain);
        if (b->missing) {
          errors.push_back(n.baseAt.message("no template \"" + n.base + "\""));
        } else if (!b->errors.empty()) {
          errors.push_back(n.baseAt.message("base \"" + n.base + "\" is broken"));
          // The base's own messages follow the one for the referring key, so the log shows both
          // where it was used and what is wrong in it.
          errors.insert(errors.end(), b->errors.begin(), b->errors.end());
        } else {
          // Copies the tree, because the cached definition is shared and the override below
          // changes it.
          out = b->root;
        }
      }
    }
    // Runs without a base as well: over an empty node each component and child is simply appended,
    // and a "remove" is an error because there is nothing to match.
    applyOverride(out, n, chain, errors);
    out.base.clear();
    out.remove = false;
    // The node now counts as written where the override stands, while values taken from the base
    // keep their own file and depth.
    out.at = n.at;
    return out;
  }

  // Lays `o` over `t`, whose children are already expanded. Only what `o` writes changes; lists
  // are matched item by item rather than replaced.
  void applyOverride(NodeDef& t, const NodeDef& o, std::vector<std::string>& chain, std::vector<std::string>& errors) {
    if (o.name) t.name = o.name;
    for (auto [dst, src] : {std::pair{&t.active, &o.active},
                            {&t.layer, &o.layer},
                            {&t.tag, &o.tag},
                            {&t.position, &o.position},
                            {&t.rotation, &o.rotation},
                            {&t.scale, &o.scale}})
      if (*src) *dst = *src;

    // Components: the n-th of a type overrides the base's n-th of that type.
    size_t baseComps = t.comps.size();
    // Removal is only marked here and done after the loop, so the n-th-of-type count refers to the
    // base's original list throughout.
    std::vector<bool> dropComp(baseComps, false);
    std::map<const TypeInfo*, int> seen;
    for (const CompDef& c : o.comps) {
      // With base components A, B, A, an override listing A, A reaches indices 0 and 2, and a
      // third A is appended. Entries marked "remove" count too.
      int nth = seen[c.type]++;
      size_t idx = baseComps;
      for (size_t i = 0, k = 0; i < baseComps; ++i) {
        if (t.comps[i].type != c.type) continue;
        if (static_cast<int>(k++) == nth) {
          idx = i;
          break;
        }
      }
      // No counterpart in the base: a new component is added as it is. Appended ones lie past
      // baseComps, so later overrides in this list do not match them.
      if (idx == baseComps) {
        if (c.remove) errors.push_back(c.at.message("remove: the base has no such " + c.type->name));
        else t.comps.push_back(c);
        continue;
      }
      if (c.remove) {
        dropComp[idx] = true;
        continue;
      }
      CompDef& dst = t.comps[idx];
      for (auto& [field, value] : c.fields) {
        auto it = std::find_if(dst.fields.begin(), dst.fields.end(), [&](auto& p) { return p.first == field; });
        if (it != dst.fields.end()) it->second = value;
        else dst.fields.emplace_back(field, value);
      }
      if (c.enabled) dst.enabled = c.enabled;
    }
    // Backwards, so that erasing one does not shift the indices still to be visited.
    for (size_t i = baseComps; i-- > 0;)
      if (dropComp[i]) t.comps.erase(t.comps.begin() + static_cast<std::ptrdiff_t>(i));

    // Children: matched by name among the base's children, the n-th of a name to the n-th.
    size_t baseChildren = t.children.size();
    // `used` gives each base child to at most one override: with two children named "slot", the
    // first "slot" entry takes the first and the second entry the other.
    std::vector<bool> used(baseChildren, false), dropChild(baseChildren, false);
    for (const NodeDef& ch : o.children) {
      std::optional<NodeDef> expanded;
      std::optional<std::string> name = ch.name;
      // A child with its own base is expanded before matching, because its name may come from that
      // base: {"base": "ui/button"} with no name matches a child called "button" if the base's
      // root has that name.
      if (!ch.base.empty()) {
        expanded = expand(ch, chain, errors);
        name = expanded->name;
      }
      size_t idx = baseChildren;
      // A child with no name and no base matches nothing, so it is appended, or reported if it
      // asks for removal.
      if (name) {
        for (size_t i = 0; i < baseChildren; ++i) {
          if (!used[i] && t.children[i].name == name) {
            idx = i;
            break;
          }
        }
      }
      if (ch.remove) {
        if (idx == baseChildren)
          errors.push_back(ch.at.message("remove: the base has no child \"" + name.value_or("") + "\""));
        else used[idx] = dropChild[idx] = true;
        continue;
      }
      if (expanded) {
        if (idx == baseChildren) {
          t.children.push_back(std::move(*expanded));
        } else {
          used[idx] = true;
          // A matched child that names a base replaces the old child entirely; nothing of the old
          // one is merged in. Without a base it is merged by applyOverride below.
          t.children[idx] = std::move(*expanded);
        }
      } else if (idx == baseChildren) {
        t.children.push_back(expand(ch, chain, errors));
      } else {
        used[idx] = true;
        applyOverride(t.children[idx], ch, chain, errors);
      }
    }
    for (size_t i = baseChildren; i-- > 0;)
      if (dropChild[i]) t.children.erase(t.children.begin() + static_cast<std::ptrdiff_t>(i));
  }

  std::mutex mutex_;
  std::unordered_map<std::string, DefPtr> defs_;
  uint64_t hook_ = 0;
};

DefLoader& defLoader() {
  static DefLoader d;
  return d;
}

// ---- building a tree from a definition ----

class Builder {
 public:
  // Use one Builder per tree: errors and pending references build up in ctx_ from build() to
  // finish().
  explicit Builder(Scene& scene) : scene_(scene) {}

  // Errors do not stop the build, so the returned tree may be incomplete; finish() tells whether
  // to keep it. Parents are created before their children, and components are added in definition
  // order.
  GameObject* build(const NodeDef& n, GameObject* parent) {
    GameObject* o = scene_.createObject(n.name.value_or("GameObject"), parent);
    if (n.tag) {
      if (n.tag->json.is_string()) o->setTag(n.tag->json.get<std::string>());
      else fail(n.tag->at, "expected a string");
    }
    if (n.layer) readLayer(*n.layer, *o);
    if (n.active) {
      if (n.active->json.is_boolean()) o->setActive(n.active->json.get<bool>());
      else fail(n.active->at, "expected true or false");
    }
    // Pose and scale not written in the template fall back to the origin, no rotation and scale 1.
    Vec3 pos(0.0f), scale(1.0f);
    Quat rot = identityQuat();
    if (n.position) read<Vec3>(*n.position, pos);
    if (n.rotation) read<Quat>(*n.rotation, rot);
    if (n.scale) {
      // A single number scales evenly: 2 becomes (2, 2, 2).
      if (n.scale->json.is_number()) scale = Vec3(n.scale->json.get<float>());
      else read<Vec3>(*n.scale, scale);
    }
    o->transform().setLocalPose(pos, rot);
    o->transform().setLocalScale(scale);

    for (const CompDef& c : n.comps) {
      Component* comp = o->addComponent(*c.type);
      if (!comp) {
        fail(c.at, "\"" + c.type->name + "\" cannot be created");
        continue;
      }
      for (auto& [field, value] : c.fields) readField(*field, *comp, value, *o);
      if (c.enabled) {
        if (c.enabled->json.is_boolean()) comp->setEnabled(c.enabled->json.get<bool>());
        else fail(c.enabled->at, "expected true or false");
      }
    }
    for (const NodeDef& ch : n.children) build(ch, o);
    return o;
  }

  // Resolves the references once the whole tree exists; true when nothing failed.
  bool finish(GameObject& root) {
    std::vector<std::function<void(GameObject&, LoadContext&)>> fixups;
    // Swapped out first, so a fixup that adds to ctx_.fixups cannot invalidate the list being
    // walked.
    fixups.swap(ctx_.fixups);
    for (auto& f : fixups) f(root, ctx_);
    // Counts errors from build() as well as from the references.
    return ctx_.errors.empty();
  }

  std::vector<std::string>& errors() { return ctx_.errors; }

 private:
  void fail(const Origin& at, std::string_view what) { ctx_.errors.push_back(at.message(what)); }

  template <class T>
  void read(const Value& v, T& out) {
    // Tells the codec where the value was written. In a merged tree, neighbouring values can come
    // from different files, so this is set for each one.
    ctx_.file = *v.at.file;
    ctx_.keyPath = v.at.key;
    FieldCodec<T>::read(v.json, out, ctx_);
  }

  void readLayer(const Value& v, GameObject& o) {
    if (v.json.is_string()) {
      const std::string& name = v.json.get_ref<const std::string&>();
      int layer = Layers::nameToLayer(name);
      if (layer < 0) fail(v.at, "unknown layer \"" + name + "\"");
      else o.setLayer(layer);
    } else if (v.json.is_number_integer() && v.json.get<int64_t>() >= 0 && v.json.get<int64_t>() < Layers::kCount) {
      o.setLayer(static_cast<int>(v.json.get<int64_t>()));
    } else {
      fail(v.at, "expected a layer name or a number from 0 to 31");
    }
  }

  void readField(const FieldInfo& field, Component& comp, const Value& v, GameObject& owner) {
    ctx_.file = *v.at.file;
    ctx_.keyPath = v.at.key;
    // Fixups from this index on were queued by this field, and only those get wrapped below;
    // earlier ones already carry their own scope.
    size_t before = ctx_.fixups.size();
    field.read(comp, v.json, ctx_);
    // References resolve against the root of the file that wrote them, and report that file.
    for (size_t i = before; i < ctx_.fixups.size(); ++i) {
      auto fix = std::move(ctx_.fixups[i]);
      // Captures the owner as a raw pointer, so finish() must run while the tree is still alive.
      // The file name is held by shared pointer and does not depend on the definition cache.
      ctx_.fixups[i] = [fix = std::move(fix), owner = &owner, up = v.at.depth, file = v.at.file](GameObject& root,
                                                                                                 LoadContext& c) {
        GameObject* scope = owner;
        // Climbs from the owner to the root object of the file that wrote the value. A base used
        // for a child deep in another file has depth 0 at its own root, so its references start at
        // that child; a value in children[0] of a file climbs one level. The walk stops at the
        // built root and does not reach the storage object above it.
        for (int k = 0; k < up && scope && scope != &root; ++k) scope = scope->parent();
        std::string saved = std::move(c.file);
        c.file = *file;
        fix(scope ? *scope : root, c);
        c.file = std::move(saved);
      };
    }
  }

  Scene& scene_;
  LoadContext ctx_;
};

}  // namespace

// ---- the library ----

TemplateLibrary::TemplateLibrary(Scene& scene) : scene_(scene), alive_(std::make_shared<bool>(true)) {}

// Destroying alive_ expires the weak pointers held by requests from loadAsync, which then complete
// empty.
TemplateLibrary::~TemplateLibrary() = default;

// Returns the scene's library, adding one on first use, so callers of the same scene share its
// prototypes.
TemplateLibrary& TemplateLibrary::of(Scene& scene) {
  if (auto* lib = scene.system<TemplateLibrary>()) return *lib;
  return *scene.addSystem<TemplateLibrary>(scene);
}

// Finds or builds the cached prototype. Missing and broken results are kept too. Messages are
// logged only by the call that builds, so `logProblems` has no effect on an entry that is already
// cached.
TemplateLibrary::Entry& TemplateLibrary::entry(std::string_view path, bool logProblems) {
  std::optional<std::string> norm = Resources::normalize(path);
  std::string key = norm ? *norm : std::string(path);
  auto it = entries_.find(key);
  if (it != entries_.end()) {
    Entry& e = it->second;
    // A prototype someone destroyed is built again.
    if (e.missing || !e.errors.empty() || e.prototype) return e;
  }
  Entry& e = entries_[key];
  // Clears what a destroyed prototype left behind before building again.
  e = Entry{};
  DefPtr def = defLoader().get(path);
  if (def->missing) {
    e.missing = true;
    return e;
  }
  e.errors = def->errors;
  if (e.errors.empty()) {
    Builder b(scene_);
    GameObject* proto = b.build(def->root, &scene_.storage());
    if (b.finish(*proto)) {
      e.prototype = Ref<GameObject>(proto);
    } else {
      // The half-built tree is destroyed and only its messages are kept, so an entry has either a
      // prototype or errors.
      e.errors = std::move(b.errors());
      scene_.destroy(proto);
    }
  }
  if (logProblems)
    for (auto& msg : e.errors) log::error(msg);
  return e;
}

// Returns the shared prototype itself, not a copy: changes to it show up in later instances. Null
// when the template is missing or broken.
GameObject* TemplateLibrary::load(std::string_view path) { return entry(path, true).prototype.get(); }

// Builds the prototype as well, because wrong value types and unresolved references only come to
// light then. Empty means good.
std::vector<std::string> TemplateLibrary::check(std::string_view path) {
  Entry& e = entry(path, false);
  if (e.missing) return {"no template \"" + std::string(path) + "\""};
  return e.errors;
}

// Copies the prototype under `parent`. Returns null with a warning on each call when there is no
// usable template.
GameObject* TemplateLibrary::instantiate(std::string_view path, GameObject* parent) {
  GameObject* proto = load(path);
  if (!proto) {
    log::warn("cannot instantiate \"" + std::string(path) + "\": no usable template");
    return nullptr;
  }
  return scene_.instantiate(*proto, parent);
}

GameObject* TemplateLibrary::instantiate(std::string_view path, const Vec3& position, const Quat& rotation,
                                         GameObject* parent) {
  GameObject* proto = load(path);
  if (!proto) {
    log::warn("cannot instantiate \"" + std::string(path) + "\": no usable template");
    return nullptr;
  }
  return scene_.instantiate(*proto, position, rotation, parent);
}

std::shared_ptr<LoadRequest<Ref<GameObject>>> TemplateLibrary::loadAsync(std::string_view path) {
  auto req = std::make_shared<LoadRequest<Ref<GameObject>>>();
  std::weak_ptr<bool> alive = alive_;
  // The path is copied because the caller's view may be gone when the job runs, and the job shares
  // ownership of the request.
  LoadQueue::push([req, alive, this, p = std::string(path)] {
    // `this` is touched only if alive_ still exists; otherwise the request completes with an empty
    // reference, so a waiting caller still gets an answer.
    req->complete(alive.lock() ? Ref<GameObject>(load(p)) : Ref<GameObject>());
  });
  return req;
}

// Builds a new tree on each call without touching the prototype cache, then turns the root's
// children into scene roots. On false nothing has been added to the scene's roots. A missing file
// returns false without a log line from here.
bool TemplateLibrary::loadScene(std::string_view path) {
  DefPtr def = defLoader().get(path);
  if (def->missing) return false;
  std::vector<std::string> errors = def->errors;
  // The root is only a holder that is destroyed at the end, so components on it would be lost;
  // they are refused instead.
  if (errors.empty() && !def->root.comps.empty())
    errors.push_back(def->root.comps.front().at.message("a scene file's root holds no components"));
  GameObject* holder = nullptr;
  if (errors.empty()) {
    Builder b(scene_);
    holder = b.build(def->root, &scene_.storage());
    if (!b.finish(*holder)) {
      errors = std::move(b.errors());
      scene_.destroy(holder);
    }
  }
  if (!errors.empty()) {
    for (auto& msg : errors) log::error(msg);
    return false;
  }
  // Every root joins the scene before any of them activates, so their hooks can find each other.
  std::vector<std::pair<GameObject*, bool>> roots;
  // Listed before anything moves, since reparenting changes the holder's child list while it is
  // being indexed. The active flag is noted because the next loop turns it off.
  for (size_t i = 0; i < holder->childCount(); ++i)
    roots.emplace_back(holder->child(i), holder->child(i)->activeSelf());
  for (auto& [o, active] : roots) {
    o->setActive(false);
    o->setParent(nullptr, false);
  }
  for (auto& [o, active] : roots) o->setActive(active);
  // The roots have left the holder by now, so destroying it does not take them along.
  scene_.destroy(holder);
  return true;
}

// Counts live prototypes only; missing, broken and destroyed ones are left out.
size_t TemplateLibrary::prototypeCount() const {
  size_t n = 0;
  for (auto& [k, e] : entries_)
    if (e.prototype) ++n;
  return n;
}

// Drains the queue that loadAsync pushes its jobs to, so those requests depend on the queue being
// drained.
void TemplateLibrary::pollEvents() { LoadQueue::drain(); }

}  // namespace engine
