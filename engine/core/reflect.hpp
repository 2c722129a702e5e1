/*
 * Turns a component's list of members into pairs of closures, one reading the member from JSON and
 * one copying it between instances. TypeRegistry builds a TypeInfo per type on first use and lets
 * the type fill it through a Reflector, which picks a FieldCodec at compile time from the member's
 * type. Reads report problems into the LoadContext and return false, and they leave references as
 * fixups for when the tree exists. Copying needs a CloneMap already holding the whole tree, or
 * references would keep pointing into the source.
 */
#pragma once
// Field reflection: each component type lists (name, member) pairs in a static
// `reflect(Reflector<T>&)`. Templates set fields from JSON through this list, and copies of
// live trees copy the same fields, remapping references into the copied tree.
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/enums.hpp"
#include "engine/core/geometry.hpp"
#include "engine/core/json.hpp"
#include "engine/core/object.hpp"

namespace engine {

using Json = nlohmann::ordered_json;

// Source object/component -> its copy, while cloning a tree.
struct CloneMap {
  std::unordered_map<const GameObject*, GameObject*> objects;
  std::unordered_map<const Component*, Component*> components;
  // An object outside the cloned tree maps to itself, so a reference leaving the tree still names
  // the original target.
  GameObject* map(GameObject* o) const {
    auto it = objects.find(o);
    return it == objects.end() ? o : it->second;
  }
  Component* map(Component* c) const {
    auto it = components.find(c);
    return it == components.end() ? c : it->second;
  }
};

// State of one template load: where we are (for messages) and the references to resolve
// once the whole tree exists.
struct LoadContext {
  std::string file;
  std::string keyPath;
  std::vector<std::string> errors;
  // Each entry holds the address of the member it will set, so the component, and any vector
  // inside it, must not move or be resized before these have run.
  std::vector<std::function<void(GameObject& root, LoadContext&)>> fixups;
  void fail(std::string_view what) { errors.push_back(file + ": " + keyPath + ": " + std::string(what)); }
};

struct FieldInfo {
  std::string name;
  std::function<bool(Component&, const Json&, LoadContext&)> read;
  std::function<void(Component&, const Component&, const CloneMap&)> copy;
};

struct TypeInfo {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;  // null for abstract types
  std::vector<FieldInfo> fields;
  uint32_t hooks = 0;
  // Per listener interface of a module (see listeners.hpp): whether the type is one.
  static constexpr signed char kListenUnknown = -1, kListenNo = 0, kListenYes = 1;
  // Mutable so that entries can be filled in through the const references the registry hands out.
  mutable std::vector<signed char> listens;
  // Returns the first match in list order, so if a base and a derived type list the same name,
  // whichever was listed first is found.
  const FieldInfo* field(std::string_view n) const {
    for (auto& f : fields)
      if (f.name == n) return &f;
    return nullptr;
  }
};

// ---- codecs: how one member type reads from JSON and copies ----

template <class M, class = void>
struct FieldCodec {
  // The library's get throws on a mismatched type before the assignment happens, so out keeps its
  // previous value and the failure becomes a message.
  static bool read(const Json& j, M& out, LoadContext& ctx) {
    try {
      out = j.get<M>();
      return true;
    } catch (const std::exception&) {
      ctx.fail("wrong value type");
      return false;
    }
  }
  static void copy(M& dst, const M& src, const CloneMap&) { dst = src; }
};

template <>
struct FieldCodec<float> {
  static bool read(const Json& j, float& out, LoadContext& ctx) {
    // The comma expression records the message and then yields false as the return value.
    if (!j.is_number()) return ctx.fail("expected a number"), false;
    out = j.get<float>();
    return true;
  }
  static void copy(float& d, const float& s, const CloneMap&) { d = s; }
};

// Whole numbers only: 2.7 or true is a mistake in the data, not a 2 or a 1.
template <>
struct FieldCodec<int> {
  static bool read(const Json& j, int& out, LoadContext& ctx) {
    if (j.is_number_integer()) {
      // Taken as 64 bits first so the range is tested before narrowing: 3000000000 is reported
      // instead of wrapping to a negative int.
      auto v = j.get<int64_t>();
      if (v < INT32_MIN || v > INT32_MAX) return ctx.fail("number out of range"), false;
      out = static_cast<int>(v);
      return true;
    }
    if (j.is_number_float()) {
      double d = j.get<double>();
      // A float without a fraction is accepted: 3.0 survives the round trip through an integer and
      // is stored as 3, while 2.7 becomes 2.0, differs and falls through to the error.
      if (d == static_cast<double>(static_cast<int64_t>(d)) && d >= INT32_MIN && d <= INT32_MAX) {
        out = static_cast<int>(d);
        return true;
      }
    }
    return ctx.fail("expected a whole number"), false;
  }
  static void copy(int& d, const int& s, const CloneMap&) { d = s; }
};

template <>
struct FieldCodec<bool> {
  static bool read(const Json& j, bool& out, LoadContext& ctx) {
    if (!j.is_boolean()) return ctx.fail("expected true or false"), false;
    out = j.get<bool>();
    return true;
  }
  static void copy(bool& d, const bool& s, const CloneMap&) { d = s; }
};

bool readVec(const Json& j, float* out, int n, LoadContext& ctx);

template <>
struct FieldCodec<Vec2> {
  // readVec writes consecutive floats from the address of x, so this relies on the components
  // lying next to each other in declaration order.
  static bool read(const Json& j, Vec2& v, LoadContext& ctx) { return readVec(j, &v.x, 2, ctx); }
  static void copy(Vec2& d, const Vec2& s, const CloneMap&) { d = s; }
};
template <>
struct FieldCodec<Vec3> {
  static bool read(const Json& j, Vec3& v, LoadContext& ctx) { return readVec(j, &v.x, 3, ctx); }
  static void copy(Vec3& d, const Vec3& s, const CloneMap&) { d = s; }
};
template <>
struct FieldCodec<Vec4> {
  static bool read(const Json& j, Vec4& v, LoadContext& ctx) { return readVec(j, &v.x, 4, ctx); }
  static void copy(Vec4& d, const Vec4& s, const CloneMap&) { d = s; }
};
// Rotations are written as Euler degrees.
template <>
struct FieldCodec<Quat> {
  static bool read(const Json& j, Quat& q, LoadContext& ctx) {
    Vec3 e;
    if (!readVec(j, &e.x, 3, ctx)) return false;
    q = euler(e);
    return true;
  }
  static void copy(Quat& d, const Quat& s, const CloneMap&) { d = s; }
};

template <>
struct FieldCodec<Color> {
  static bool read(const Json& j, Color& c, LoadContext& ctx) {
    if (!readJson(j, c)) return ctx.fail("expected a colour [r, g, b] or [r, g, b, a]"), false;
    return true;
  }
  static void copy(Color& d, const Color& s, const CloneMap&) { d = s; }
};

// Enumerations declared with ENGINE_ENUM, written by name (exact case).
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static bool read(const Json& j, E& out, LoadContext& ctx) {
    if (!j.is_string()) return ctx.fail("expected an enumeration name"), false;
    auto v = enumFromName<E>(j.get_ref<const std::string&>());
    if (!v) return ctx.fail("unknown name \"" + j.get<std::string>() + "\""), false;
    out = *v;
    return true;
  }
  static void copy(E& d, const E& s, const CloneMap&) { d = s; }
};

GameObject* resolveTemplatePath(GameObject& root, std::string_view path);

// References are paths relative to the template root: "" or "." is the root itself.
template <class T>
struct FieldCodec<Ref<T>> {
  // Only the path is stored here, since it may name an object that has not been built yet. The key
  // and file are copied because ctx.keyPath changes as loading moves on, and the later message
  // must still name this field.
  static bool read(const Json& j, Ref<T>& out, LoadContext& ctx) {
    if (j.is_null()) {
      out.reset();
      return true;
    }
    if (!j.is_string()) return ctx.fail("expected a path"), false;
    std::string path = j.get<std::string>();
    std::string key = ctx.keyPath;
    std::string file = ctx.file;
    Ref<T>* target = &out;
    ctx.fixups.push_back([path, key, file, target](GameObject& root, LoadContext& c) {
      GameObject* o = resolveTemplatePath(root, path);
      T* p = nullptr;
      if (o) {
        // For a game object type the resolved object is the target itself; for anything else the
        // object is searched for a component of that type.
        if constexpr (std::is_base_of_v<GameObject, T>) p = o;
        else p = o->getComponent<T>();
      }
      if (!p) {
        c.errors.push_back(file + ": " + key + ": broken reference \"" + path + "\"");
        return;
      }
      *target = Ref<T>(p);
    });
    return true;
  }
  // Three outcomes: a dead or empty source clears the destination, a target inside the cloned tree
  // becomes its copy, and a target outside the tree is shared with the source.
  static void copy(Ref<T>& d, const Ref<T>& s, const CloneMap& m) {
    T* p = s.get();
    if (!p) {
      d.reset();
      return;
    }
    if constexpr (std::is_base_of_v<GameObject, T>) {
      d = Ref<T>(static_cast<T*>(m.map(static_cast<GameObject*>(p))));
    } else {
      // T may be an interface unrelated to Component, while the map is keyed by Component
      // pointers. The pointer is therefore cast across to Component, mapped, and cast back to the
      // interface on the copy.
      auto* c = dynamic_cast<Component*>(p);
      d = c ? Ref<T>(dynamic_cast<T*>(m.map(c))) : s;
    }
  }
};

template <class E>
struct FieldCodec<std::vector<E>> {
  static bool read(const Json& j, std::vector<E>& out, LoadContext& ctx) {
    if (!j.is_array()) return ctx.fail("expected an array"), false;
    out.clear();
    // The full size is set before an element is read, because reference elements register fixups
    // holding the address of out[i]. Growing the vector inside the loop could move them and leave
    // those addresses dangling.
    out.resize(j.size());
    std::string base = ctx.keyPath;
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i) {
      // Extends the key for messages, so the third element of "points" reports as "points[2]". The
      // base is restored after the loop so that later messages do not inherit the index.
      ctx.keyPath = base + "[" + std::to_string(i) + "]";
      // The read stands on the left of the && so that it still runs after an earlier element
      // failed, and one load reports every bad element.
      ok = FieldCodec<E>::read(j[i], out[i], ctx) && ok;
    }
    ctx.keyPath = base;
    return ok;
  }
  // Copied element by element instead of by vector assignment, so that references inside it go
  // through the clone map.
  static void copy(std::vector<E>& d, const std::vector<E>& s, const CloneMap& m) {
    d.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i) FieldCodec<E>::copy(d[i], s[i], m);
  }
};

template <class T>
class Reflector {
 public:
  explicit Reflector(TypeInfo& info) : info_(info) {}
  template <class M>
  Reflector& field(const char* name, M T::*member) {
    FieldInfo f;
    f.name = name;
    // The closure keeps just the member pointer and casts the component to T without a check, so a
    // TypeInfo's fields may be applied only to instances of that type or of one derived from it.
    f.read = [member](Component& c, const Json& j, LoadContext& ctx) {
      return FieldCodec<M>::read(j, static_cast<T&>(c).*member, ctx);
    };
    f.copy = [member](Component& d, const Component& s, const CloneMap& m) {
      FieldCodec<M>::copy(static_cast<T&>(d).*member, static_cast<const T&>(s).*member, m);
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }
  // Fields of a base class come first, so derived lists extend them.
  template <class B>
  Reflector& base() {
    static_assert(std::is_base_of_v<B, T>);
    // The nested reflector appends to this same TypeInfo. Order follows the calls, so base() has
    // to come before the type's own field() calls for inherited fields to lead the list.
    Reflector<B> rb(info_);
    B::reflect(rb);
    return *this;
  }

 private:
  TypeInfo& info_;
};

// Tests whether T::reflect accepts a Reflector<T>. A type that merely inherits a reflect taking
// its base's reflector does not pass, and ends up with an empty field list.
template <class T, class = void>
struct HasReflect : std::false_type {};
template <class T>
struct HasReflect<T, std::void_t<decltype(T::reflect(std::declval<Reflector<T>&>()))>> : std::true_type {};

class TypeRegistry {
 public:
  // The type's info, built on first use. Registering also makes it known by name.
  template <class T>
  static const TypeInfo& of() {
    // One static per T, so build runs once and the address identifies the type from then on. The
    // name is the compiler's typeid string until add() replaces it.
    static const TypeInfo* info = build<T>(typeid(T).name());
    return *info;
  }
  // Two types under one name would make templates build whichever registered last, so that
  // is refused rather than silently replaced.
  template <class T>
  static const TypeInfo& add(std::string name) {
    const TypeInfo& info = of<T>();
    if (auto it = byName().find(name); it != byName().end() && it->second != &info)
      throw std::logic_error("two component types registered as " + name);
    // The cast is valid because build() allocated the object as non-const. Adding one type under
    // two names is allowed: both find the same info, which carries the later name.
    const_cast<TypeInfo&>(info).name = name;
    byName()[std::move(name)] = &info;
    return info;
  }
  static const TypeInfo* find(std::string_view name);
  static std::vector<std::string> names();

 private:
  template <class T>
  static const TypeInfo* build(const char* name) {
    static_assert(std::is_base_of_v<Component, T>);
    auto* info = new TypeInfo();  // lives for the program
    info->name = name;
    // Abstract types and those without a default constructor keep an empty create, so callers must
    // test it first; cloning, for one, skips such components with a warning.
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      info->create = [] { return std::unique_ptr<Component>(new T()); };
    info->hooks = hookBitsOf<T>();
    if constexpr (HasReflect<T>::value) {
      Reflector<T> r(*info);
      T::reflect(r);
    }
    return info;
  }
  static std::map<std::string, const TypeInfo*, std::less<>>& byName();
};

}  // namespace engine

#include "engine/core/object_impl.hpp"
