#pragma once
// Objects, components and their lifecycle. A Scene owns every object; objects own their
// children and components. Destruction is deferred to the end of the frame, but a destroyed
// target is dead at once: its handles test false and it receives nothing more.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/transform.hpp"

namespace engine {

class Scene;
class Component;
struct TypeInfo;

class GameObject {
 public:
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  Scene& scene() const { return *scene_; }
  Ref<GameObject> ref() { return Ref<GameObject>(this); }
  const LifePtr& life() const { return life_; }
  bool destroyed() const { return dead_; }

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool compareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void setLayer(int layer);
  // Sets the layer on the whole subtree, inactive objects included. Objects the filter
  // rejects keep their layer (their children are still visited).
  void setLayerRecursive(int layer, bool includeSelf = true,
                         const std::function<bool(const GameObject&)>& filter = nullptr);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_ && !dead_; }
  void setActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  // Hierarchy. parent() is null for scene roots.
  GameObject* parent() const;
  void setParent(GameObject* parent, bool worldPositionStays = true);
  size_t childCount() const { return children_.size(); }
  GameObject* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  int siblingIndex() const;
  void setSiblingIndex(int index);
  void setAsFirstSibling() { setSiblingIndex(0); }
  void setAsLastSibling();
  bool isChildOf(const GameObject* ancestor) const;
  GameObject* root();

  // Name lookups (live objects only; inactive ones included).
  // Direct children first, then each child's subtree in order; never matches this object.
  GameObject* findRecursive(std::string_view name) const;
  GameObject* findChild(std::string_view name) const;
  // "a/b/c", relative to this object.
  GameObject* findPath(std::string_view path) const;
  // Nearest ancestor with the name, starting from the parent.
  GameObject* findAncestor(std::string_view name) const;

  // Components.
  template <class T, class... Args>
  T* addComponent(Args&&... args);
  Component* addComponent(const TypeInfo& type);
  template <class T>
  T* getComponent() const;
  template <class T>
  std::vector<T*> getComponents() const;
  template <class T>
  bool hasComponent() const {
    return getComponent<T>() != nullptr;
  }
  // Self, then ancestors nearest first.
  template <class T>
  T* getComponentInParent(bool includeInactive = true) const;
  // Self, then descendants in pre-order.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
  size_t componentCount() const { return components_.size(); }
  Component* component(size_t i) const { return i < components_.size() ? components_[i].get() : nullptr; }

  // Pre-order walk over live objects.
  template <class F>
  void forEachInTree(F&& f, bool includeInactive = true);

  // Components a system mirrors (physics bodies and colliders), counted on their object and
  // every ancestor. A pose, scale, parent, layer or activity change, or a destroy, on a
  // subtree that holds one bumps Scene::trackedChanges(); elsewhere it costs one compare.
  int trackedBelow() const { return tracked_; }
  void addTracked(int delta);
  void noteTrackedChange() {
    if (tracked_ > 0) bumpTrackedChanges();
  }

 private:
  friend class Scene;
  friend class Component;
  friend class Transform;
  GameObject(Scene& scene, std::string name);

  void attachComponent(std::unique_ptr<Component> c);
  void collectTree(std::vector<GameObject*>& out, bool includeInactive);
  void bumpTrackedChanges();

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  int tracked_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool dead_ = false;
  bool tornDown_ = false;
  GameObject* parent_ = nullptr;  // the scene's hidden root for scene roots
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Transform transform_;
  LifePtr life_;
};

// Hook bits, computed from which virtuals a component type overrides.
enum HookBits : uint32_t {
  kHookFixed = 1u << 0,
  kHookAfterPhysics = 1u << 1,
  kHookUpdate = 1u << 2,
  kHookLate = 1u << 3,
};

class Component {
 public:
  Component() : life_(std::make_shared<LifeToken>()) {}
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const { return owner_->transform(); }
  Scene& scene() const { return owner_->scene(); }
  const std::string& name() const { return owner_->name(); }
  const TypeInfo& type() const { return *type_; }
  const LifePtr& life() const { return life_; }
  bool destroyed() const { return dead_ || owner_->dead_; }

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isActiveAndEnabled() const { return enabled_ && owner_->activeInHierarchy(); }
  bool started() const { return started_; }

  template <class T>
  T* getComponent() const {
    return owner_->getComponent<T>();
  }

  // Routines owned by this component.
  RoutineHandle startRoutine(Routine r);
  void stopRoutine(const RoutineHandle& h);
  void stopAllRoutines();

  // Lifecycle hooks, in this order for one component.
  virtual void onCreate() {}  // once, at first activation
  virtual void onEnable() {}
  virtual void onStart() {}  // once, before its first step or frame hook
  virtual void onFixedUpdate() {}
  virtual void onAfterPhysics() {}
  virtual void onUpdate() {}
  virtual void onLateUpdate() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}

  // Application notifications. The modules' own notifications (contacts, joint breaks,
  // particle hits, animation events) go to their listener interfaces (listeners.hpp).
  virtual void onApplicationFocus(bool /*focused*/) {}
  virtual void onApplicationPause(bool /*paused*/) {}

  // Called on a fresh copy after its reflected fields were copied from `source`; copies
  // state that the field list does not carry. References are remapped by the caller.
  virtual void copyFrom(const Component& /*source*/) {}

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* owner_ = nullptr;
  const TypeInfo* type_ = nullptr;
  LifePtr life_;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // onEnable ran without a matching onDisable
  bool pendingStart_ = false;
  bool registered_ = false;  // in the scene's per-phase hook lists
  bool dead_ = false;
};

template <class T>
uint32_t hookBitsOf() {
  uint32_t bits = 0;
  if constexpr (!std::is_same_v<decltype(&T::onFixedUpdate), decltype(&Component::onFixedUpdate)>) bits |= kHookFixed;
  if constexpr (!std::is_same_v<decltype(&T::onAfterPhysics), decltype(&Component::onAfterPhysics)>)
    bits |= kHookAfterPhysics;
  if constexpr (!std::is_same_v<decltype(&T::onUpdate), decltype(&Component::onUpdate)>) bits |= kHookUpdate;
  if constexpr (!std::is_same_v<decltype(&T::onLateUpdate), decltype(&Component::onLateUpdate)>) bits |= kHookLate;
  return bits;
}

}  // namespace engine

#include "engine/core/reflect.hpp"
