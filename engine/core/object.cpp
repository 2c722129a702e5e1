/*
 * Keeps the object tree consistent through reparenting, sibling moves, activity changes, name
 * lookups and component attachment. Objects in the tree are owned by their parent's children_
 * list, while parent_ is a plain back pointer, so both sides must change together. The top of the
 * chain is a hidden scene object that parent() conceals but walks over parent_ still cross. Flags
 * and links are updated here first, and then the scene is told through activate, deactivate,
 * componentAdded or setComponentEnabled.
 */
#include "engine/core/object.hpp"

#include <algorithm>

#include "engine/core/scene.hpp"

namespace engine {

namespace detail {
const LifePtr& lifeOf(const GameObject* o) { return o->life(); }
const LifePtr& lifeOf(const Component* c) { return c->life(); }
}  // namespace detail

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), transform_(*this), life_(std::make_shared<LifeToken>()) {}

GameObject::~GameObject() {
  // The tokens are shared and can outlive the object, so they are marked before any member is torn
  // down.
  life_->alive = false;
  for (auto& c : components_) c->life_->alive = false;
}

GameObject* GameObject::parent() const {
  // Objects under the storage node also report no parent, just like scene roots.
  if (!parent_ || parent_ == &scene_->sceneRoot() || parent_ == &scene_->storage()) return nullptr;
  return parent_;
}

GameObject* GameObject::root() {
  GameObject* o = this;
  while (GameObject* p = o->parent()) o = p;
  return o;
}

bool GameObject::isChildOf(const GameObject* ancestor) const {
  // Starts at this object, so an object counts as its own child; setParent relies on that. A null
  // ancestor gives false.
  for (const GameObject* o = this; o; o = o->parent_)
    if (o == ancestor) return true;
  return false;
}

void GameObject::addTracked(int delta) {
  for (GameObject* o = this; o; o = o->parent_) o->tracked_ += delta;
}

void GameObject::bumpTrackedChanges() { scene_->noteTrackedChange(); }

void GameObject::setLayer(int layer) {
  noteTrackedChange();
  layer_ = layer;
}

void GameObject::setLayerRecursive(int layer, bool includeSelf, const std::function<bool(const GameObject&)>& filter) {
  noteTrackedChange();
  if (includeSelf && (!filter || filter(*this))) layer_ = layer;
  for (auto& c : children_) c->setLayerRecursive(layer, true, filter);
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  noteTrackedChange();
  activeSelf_ = active;
  if (dead_) return;
  // Under an inactive parent only activeSelf_ changes and the scene is not called.
  bool parentActive = parent_ && parent_->activeInHierarchy_;
  if (active && parentActive) scene_->activate(*this);
  else if (!active && activeInHierarchy_) scene_->deactivate(*this);
}

void GameObject::setParent(GameObject* newParent, bool worldPositionStays) {
  GameObject* target = newParent ? newParent : &scene_->sceneRoot();
  // Refuses this object and its descendants as the new parent, which would otherwise make an
  // ownership cycle.
  if (target == parent_ || target->isChildOf(this)) return;
  // World values have to be read while the old parent is still linked.
  Vec3 pos = transform_.position();
  Quat rot = transform_.rotation();
  Vec3 scale = transform_.lossyScale();

  bool wasActive = activeInHierarchy_;
  std::unique_ptr<GameObject> self;
  noteTrackedChange();
  const int tracked = tracked_;
  // The old ancestors lose this subtree's count before parent_ changes and the new ones gain it
  // afterwards, because addTracked follows parent_.
  if (tracked && parent_) parent_->addTracked(-tracked);
  if (parent_) {
    auto& sib = parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [&](auto& p) { return p.get() == this; });
    // Ownership moves out before the erase; erasing a slot that still owned this object would
    // destroy it in the middle of the call.
    self = std::move(*it);
    sib.erase(it);
  }
  parent_ = target;
  target->children_.push_back(std::move(self));
  if (tracked) target->addTracked(tracked);

  if (worldPositionStays) {
    transform_.setPose(pos, rot);
    // Local scale is world scale over the new parent's, per axis: 6 under a parent of 2 becomes 3.
    // A zero parent axis keeps the world value instead of dividing by zero.
    Vec3 ps = target->transform_.lossyScale();
    auto div = [](float a, float b) { return b != 0.0f ? a / b : a; };
    if (target != &scene_->sceneRoot() && target != &scene_->storage())
      transform_.setLocalScale(Vec3(div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)));
    else transform_.setLocalScale(scale);
  } else {
    transform_.dirty_ = false;
    transform_.markDirty();
  }

  // Only a real change of state reaches the scene, so moving between two active parents triggers
  // neither activate nor deactivate.
  bool nowActive = activeSelf_ && target->activeInHierarchy_;
  if (dead_) return;
  if (nowActive && !wasActive) scene_->activate(*this);
  else if (!nowActive && wasActive) scene_->deactivate(*this);
}

int GameObject::siblingIndex() const {
  if (!parent_) return 0;
  auto& sib = parent_->children_;
  for (size_t i = 0; i < sib.size(); ++i)
    if (sib[i].get() == this) return static_cast<int>(i);
  return 0;
}

void GameObject::setSiblingIndex(int index) {
  if (!parent_) return;
  auto& sib = parent_->children_;
  int cur = siblingIndex();
  int n = static_cast<int>(sib.size());
  // The index is the final position, clamped into the list. Moving A to 2 in A B C D erases it
  // first, giving B C D, then inserts it to give B C A D.
  index = std::clamp(index, 0, n - 1);
  if (index == cur) return;
  auto self = std::move(sib[cur]);
  sib.erase(sib.begin() + cur);
  sib.insert(sib.begin() + index, std::move(self));
}

void GameObject::setAsLastSibling() {
  if (parent_) setSiblingIndex(static_cast<int>(parent_->children_.size()) - 1);
}

GameObject* GameObject::findChild(std::string_view name) const {
  for (auto& c : children_)
    if (!c->dead_ && c->name_ == name) return c.get();
  return nullptr;
}

GameObject* GameObject::findRecursive(std::string_view name) const {
  if (GameObject* direct = findChild(name)) return direct;
  for (auto& c : children_) {
    if (c->dead_) continue;
    if (GameObject* found = c->findRecursive(name)) return found;
  }
  return nullptr;
}

GameObject* GameObject::findPath(std::string_view path) const {
  const GameObject* o = this;
  while (!path.empty() && o) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    // Empty parts and "." stay on the current object, so "a//b" equals "a/b" and an empty path
    // returns this object. A failed lookup makes o null and ends the loop.
    if (!part.empty() && part != ".") o = o->findChild(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<GameObject*>(o);
}

GameObject* GameObject::findAncestor(std::string_view name) const {
  for (GameObject* p = parent(); p; p = p->parent())
    if (!p->dead_ && p->name_ == name) return p;
  return nullptr;
}

Component* GameObject::addComponent(const TypeInfo& type) {
  if (!type.create) return nullptr;
  auto c = type.create();
  Component* p = c.get();
  // The type is set before attaching, because attachComponent hands the component to the scene.
  // The object owns it; the returned pointer does not.
  p->type_ = &type;
  attachComponent(std::move(c));
  return p;
}

void GameObject::attachComponent(std::unique_ptr<Component> c) {
  Component* p = c.get();
  p->owner_ = this;
  components_.push_back(std::move(c));
  scene_->componentAdded(*p);
}

void GameObject::collectTree(std::vector<GameObject*>& out, bool includeInactive) {
  // With includeInactive the list also holds destroyed objects, unlike forEachInTree. Without it,
  // children are judged by activeSelf_, and the starting object's own active flag is not checked.
  if (dead_ && includeInactive == false) return;
  out.push_back(this);
  for (auto& c : children_) {
    if (!includeInactive && !c->activeSelf_) continue;
    c->collectTree(out, includeInactive);
  }
}

// ---- Component ----

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // A destroyed component still records the flag, but the scene is not told.
  if (!dead_) owner_->scene().setComponentEnabled(*this, enabled);
}

RoutineHandle Component::startRoutine(Routine r) { return scene().routines().start(*this, std::move(r)); }
void Component::stopRoutine(const RoutineHandle& h) { scene().routines().stop(h); }
void Component::stopAllRoutines() { scene().routines().stopAll(*this); }

}  // namespace engine
