/*
 * Builds components by type and searches for them on an object, up its ancestors or down its
 * subtree. Searches test each live component with dynamic_cast, so T may be a base class or a
 * listener interface as well as a concrete component. Destroyed objects and components are passed
 * over even when inactive ones are requested.
 */
#pragma once
// Template members of GameObject (included from object.hpp).

namespace engine {

template <class T, class... Args>
T* GameObject::addComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>);
  auto c = std::make_unique<T>(std::forward<Args>(args)...);
  T* p = c.get();
  // Set before attachComponent, which passes the component on to the scene.
  p->type_ = &TypeRegistry::of<T>();
  attachComponent(std::move(c));
  return p;
}

template <class T>
T* GameObject::getComponent() const {
  for (auto& c : components_) {
    if (c->dead_) continue;
    if (auto* p = dynamic_cast<T*>(c.get())) return p;
  }
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
  std::vector<T*> out;
  for (auto& c : components_) {
    if (c->dead_) continue;
    if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
  }
  return out;
}

template <class T>
T* GameObject::getComponentInParent(bool includeInactive) const {
  for (const GameObject* o = this; o; o = o->parent()) {
    // Skips this object but keeps climbing, so an inactive child can still find a component on an
    // active ancestor.
    if (o->dead_ || (!includeInactive && !o->activeInHierarchy())) continue;
    if (T* p = o->getComponent<T>()) return p;
  }
  return nullptr;
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
  // The whole subtree can be dropped here, since nothing below an inactive object is active in the
  // hierarchy.
  if (dead_ || (!includeInactive && !activeInHierarchy())) return nullptr;
  if (T* p = getComponent<T>()) return p;
  for (auto& ch : children_)
    if (T* p = ch->getComponentInChildren<T>(includeInactive)) return p;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  // The lambda receives itself as an argument so it can recurse while filling one shared vector.
  auto walk = [&](auto& self, const GameObject* o) -> void {
    if (o->dead_ || (!includeInactive && !o->activeInHierarchy())) return;
    for (auto& c : o->components_) {
      if (c->dead_) continue;
      if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
    }
    for (auto& ch : o->children_) self(self, ch.get());
  };
  walk(walk, this);
  return out;
}

template <class F>
void GameObject::forEachInTree(F&& f, bool includeInactive) {
  if (dead_ || (!includeInactive && !activeInHierarchy())) return;
  f(*this);
  // Indexing with a fresh size each step lets f append children during the walk; they are visited
  // too.
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->forEachInTree(f, includeInactive);
}

}  // namespace engine
