/*
 * Owns the object tree and drives it through creation, cloning, activation, frames and
 * destruction. Live objects hang below an active hidden root, while clones are assembled below an
 * inactive storage root where component hooks stay silent. A component enters the phase lists at
 * its first enable, gets onStart from runPendingStarts, and is then called from frame() and
 * fixedStep(). destroy() marks and queues; flushDestroyed() runs the last hooks and frees memory
 * near the end of the frame, or earlier through destroyImmediate.
 */
#include "engine/core/scene.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/core/log.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/tween.hpp"

namespace engine {

Scene::Scene()
    : root_(new GameObject(*this, "<scene>")),
      storage_(new GameObject(*this, "<storage>")),
      routines_(std::make_unique<RoutineScheduler>(*this)),
      tweens_(std::make_unique<Tweens>(*this)) {
  // The root has no parent to inherit activity from, so the flag is set directly. Storage stays
  // inactive, and with it everything created below it.
  root_->activeInHierarchy_ = true;
  storage_->activeSelf_ = false;
}

Scene::~Scene() {
  // Objects go first, while the systems their hooks talk to still exist.
  for (size_t i = 0; i < root_->childCount(); ++i) destroy(root_->child(i));
  // destroy() only marks and queues, so the child lists keep their length and the index loops stay
  // valid; the flush below runs the hooks and frees the objects.
  for (size_t i = 0; i < storage_->childCount(); ++i) destroy(storage_->child(i));
  flushDestroyed();
  realCalls_.clear();
  tweens_.reset();
  routines_.reset();
  root_.reset();
  storage_.reset();
  systems_.clear();
}

GameObject* Scene::createObject(std::string name, GameObject* parent) {
  auto obj = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
  GameObject* p = obj.get();
  GameObject* target = parent ? parent : root_.get();
  obj->parent_ = target;
  target->children_.push_back(std::move(obj));
  // A new object has no components, so setting the flag directly skips no hooks. Below a dead or
  // inactive parent it stays inactive.
  if (target->activeInHierarchy_ && !target->dead_) p->activeInHierarchy_ = true;
  return p;
}

GameObject* Scene::createObject(std::string name, const Vec3& position, const Quat& rotation, GameObject* parent) {
  GameObject* o = createObject(std::move(name), parent);
  o->transform().setPose(position, rotation);
  return o;
}

bool Scene::isInStorage(const GameObject& o) const { return o.isChildOf(storage_.get()); }

size_t Scene::rootCount() const { return root_->childCount(); }
GameObject* Scene::root(size_t i) const { return root_->child(i); }

GameObject* Scene::findRoot(std::string_view name) const { return root_->findChild(name); }

// ---- cloning ----

namespace {

// Builds the copied tree in pre-order without field values, recording every pair in map and comps.
// A field may refer to an object further along the tree, so values have to wait until the map is
// complete.
GameObject* cloneObject(Scene& scene, const GameObject& src, GameObject* parent, CloneMap& map,
                        std::vector<std::pair<const Component*, Component*>>& comps) {
  GameObject* copy = scene.createObject(src.name(), parent);
  copy->setTag(src.tag());
  copy->setLayer(src.layer());
  if (!src.activeSelf()) copy->setActive(false);
  const Transform& st = src.transform();
  copy->transform().setLocalPose(st.localPosition(), st.localRotation());
  copy->transform().setLocalScale(st.localScale());
  map.objects[&src] = copy;
  for (size_t i = 0; i < src.componentCount(); ++i) {
    const Component* sc = src.component(i);
    if (sc->destroyed()) continue;
    // A type that cannot be constructed by the registry is left out of the copy with a warning,
    // and references to it keep pointing at the source component.
    if (!sc->type().create) {
      log::warn("cannot copy component " + sc->type().name, &src);
      continue;
    }
    Component* cc = copy->addComponent(sc->type());
    if (!sc->enabled()) cc->setEnabled(false);
    map.components[sc] = cc;
    comps.emplace_back(sc, cc);
  }
  for (size_t i = 0; i < src.childCount(); ++i) {
    const GameObject* ch = src.child(i);
    if (ch->destroyed()) continue;
    cloneObject(scene, *ch, copy, map, comps);
  }
  return copy;
}

}  // namespace

static GameObject* cloneIntoStorage(Scene& scene, const GameObject& source) {
  CloneMap map;
  std::vector<std::pair<const Component*, Component*>> comps;
  GameObject* copy = cloneObject(scene, source, &scene.storage(), map, comps);
  // Second pass, now that the map covers the whole tree. copyFrom comes after the reflected
  // fields, so it can rely on them and its results are not overwritten.
  for (auto& [src, dst] : comps) {
    for (auto& f : src->type().fields) f.copy(*dst, *src, map);
    dst->copyFrom(*src);
  }
  return copy;
}

GameObject* Scene::instantiate(const GameObject& source, GameObject* parent) {
  // With a parent the source's local pose is kept; without one its world pose is used. An
  // unrotated source at local (1, 0, 0) below a parent at (5, 0, 0) gives a top-level copy at (6,
  // 0, 0).
  if (parent) return instantiateLocal(source, parent);
  Vec3 pos = source.transform().position();
  Quat rot = source.transform().rotation();
  return instantiate(source, pos, rot, nullptr);
}

GameObject* Scene::instantiate(const GameObject& source, const Vec3& position, const Quat& rotation,
                               GameObject* parent) {
  GameObject* copy = cloneIntoStorage(*this, source);
  if (parent) {
    const Transform& pt = parent->transform();
    // Converts the requested world pose to the parent's space: for an unrotated, unscaled parent
    // at (5, 0, 0), position (6, 0, 0) becomes local (1, 0, 0). This happens while the copy is
    // still in storage, so the pose is in place before the copy joins the live tree.
    copy->transform().setLocalPose(Vec3(pt.worldToLocal() * Vec4(position, 1.0f)),
                                   glm::inverse(pt.rotation()) * rotation);
  } else {
    copy->transform().setLocalPose(position, rotation);
  }
  copy->setParent(parent, false);
  return copy;
}

GameObject* Scene::instantiateLocal(const GameObject& source, GameObject* parent) {
  GameObject* copy = cloneIntoStorage(*this, source);
  copy->setParent(parent, false);
  return copy;
}

// ---- lifecycle ----

void Scene::componentAdded(Component& c) {
  GameObject& o = *c.owner_;
  // Components of inactive objects get no hook yet; activate() creates them later.
  if (!o.activeInHierarchy()) return;
  // Set before the call, so an activation triggered from inside onCreate cannot create the
  // component twice.
  c.created_ = true;
  c.onCreate();
  // All conditions are read again after onCreate, which may have disabled or destroyed the
  // component, switched its object off, or already enabled it.
  if (c.enabled_ && !c.destroyed() && o.activeInHierarchy() && !c.enabledCalled_) callEnable(c);
}

void Scene::callEnable(Component& c) {
  // Per-phase lists take a component at its first enable, so prototypes never cost a frame.
  if (!c.registered_) {
    // Registration happens once and survives disabling; runHookList skips disabled entries
    // instead, so toggling a component keeps its place in the call order.
    c.registered_ = true;
    uint32_t hooks = c.type_ ? c.type_->hooks : 0;
    if (hooks & kHookFixed) fixedList_.push_back(&c);
    if (hooks & kHookAfterPhysics) afterPhysicsList_.push_back(&c);
    if (hooks & kHookUpdate) updateList_.push_back(&c);
    if (hooks & kHookLate) lateList_.push_back(&c);
  }
  // Set before onEnable, so that a component disabling itself in that hook still gets its matching
  // onDisable.
  c.enabledCalled_ = true;
  // The pending flag stops a component that is switched off and on again before its start from
  // being queued twice.
  if (!c.started_ && !c.pendingStart_) {
    c.pendingStart_ = true;
    pendingStart_.push_back(&c);
  }
  c.onEnable();
}

void Scene::callDisable(Component& c) {
  c.enabledCalled_ = false;
  c.onDisable();
}

void Scene::setComponentEnabled(Component& c, bool enabled) {
  // Nothing to call yet: activate() reads enabled_ when the object becomes active.
  if (!c.created_ || !c.owner_->activeInHierarchy()) return;
  if (enabled && !c.enabledCalled_) callEnable(c);
  else if (!enabled && c.enabledCalled_) callDisable(c);
}

void Scene::activate(GameObject& o) {
  std::vector<GameObject*> objs;
  o.collectTree(objs, false);
  // Flags are set on the whole tree before a hook runs, so hooks see their children as active too.
  for (GameObject* g : objs) g->activeInHierarchy_ = true;
  // Every created hook of the tree, then every enabled hook, both in pre-order.
  for (GameObject* g : objs) {
    // Indexed with the size read each time, because a hook may add components and reallocate the
    // vector. The test below repeats the activity check, as an earlier hook may have switched part
    // of the tree off.
    for (size_t i = 0; i < g->components_.size(); ++i) {
      Component* c = g->components_[i].get();
      if (c->created_ || c->destroyed() || !g->activeInHierarchy()) continue;
      c->created_ = true;
      c->onCreate();
    }
  }
  for (GameObject* g : objs) {
    for (size_t i = 0; i < g->components_.size(); ++i) {
      Component* c = g->components_[i].get();
      if (!c->created_ || c->destroyed() || !c->enabled_ || c->enabledCalled_ || !g->activeInHierarchy()) continue;
      callEnable(*c);
    }
  }
}

void Scene::deactivate(GameObject& o) {
  std::vector<GameObject*> objs;
  o.collectTree(objs, false);
  std::vector<GameObject*> wasActive;
  for (GameObject* g : objs) {
    // Remembers which objects were active before the flags are cleared, so that parts already
    // inactive get no second round. Routines are stopped even for components that were disabled.
    if (g->activeInHierarchy_) wasActive.push_back(g);
    g->activeInHierarchy_ = false;
  }
  for (GameObject* g : wasActive) {
    for (size_t i = 0; i < g->components_.size(); ++i) {
      Component* c = g->components_[i].get();
      if (c->enabledCalled_) callDisable(*c);
      routines_->stopAll(*c);
    }
  }
}

void Scene::runPendingStarts() {
  while (!pendingStart_.empty()) {
    std::vector<Component*> batch;
    // Works on a swapped-out batch, so components enabled by an onStart collect in the emptied
    // list and are started by the next turn of the outer loop, within this same call.
    batch.swap(pendingStart_);
    for (Component* c : batch) {
      // Cleared before the checks, so a component skipped for being disabled can be queued again
      // at its next enable.
      c->pendingStart_ = false;
      if (c->destroyed() || c->started_) continue;
      if (!c->enabledCalled_) continue;  // starts when next enabled
      c->started_ = true;
      c->onStart();
    }
  }
}

void Scene::runHookList(std::vector<Component*>& list, void (Component::*hook)()) {
  // Components enabled by a hook are appended beyond n and wait for the next run. Requiring
  // started_ keeps a phase hook from running ahead of onStart.
  size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (!c->enabledCalled_ || !c->started_ || c->destroyed()) continue;
    (c->*hook)();
  }
}

// ---- destruction ----

void Scene::destroy(GameObject* o) {
  if (!o || o->dead_ || o == root_.get() || o == storage_.get()) return;
  o->noteTrackedChange();
  // Kills the life tokens of the whole subtree at once, so every Ref into it tests false
  // immediately, although the memory stays until the flush. Just the top object is queued, as the
  // flush reaches the rest through it.
  auto mark = [](auto& self, GameObject& g) -> void {
    g.dead_ = true;
    g.life_->alive = false;
    for (auto& c : g.components_) c->life_->alive = false;
    for (auto& ch : g.children_) self(self, *ch);
  };
  mark(mark, *o);
  destroyQueue_.push_back(o);
}

void Scene::destroy(Component* c) {
  if (!c || c->destroyed()) return;
  c->owner_->noteTrackedChange();
  c->dead_ = true;
  c->life_->alive = false;
  destroyComponentQueue_.push_back(c);
}

void Scene::destroyImmediate(GameObject* o) {
  if (!o || o == root_.get() || o == storage_.get()) return;
  // An object already marked is not queued again, but the flush still runs, and it frees
  // everything else that is pending as well.
  if (!o->dead_) destroy(o);
  flushDestroyed();
}

void Scene::destroyImmediate(Component* c) {
  if (!c) return;
  if (!c->destroyed()) destroy(c);
  flushDestroyed();
}

void Scene::flushDestroyed() {
  // Loops because the hooks below may destroy more, which lands in the emptied queues and is
  // handled in another round.
  while (!destroyQueue_.empty() || !destroyComponentQueue_.empty()) {
    std::vector<GameObject*> objs;
    objs.swap(destroyQueue_);
    std::vector<Component*> comps;
    comps.swap(destroyComponentQueue_);

    // Hooks: every disabled hook, then every destroyed hook.
    std::vector<Component*> hookOrder;
    for (GameObject* o : objs) {
      // Destroying a child and then its parent queues both. The flag makes the child's components
      // appear once in hookOrder, whichever entry comes first.
      if (o->tornDown_) continue;
      std::vector<GameObject*> tree;
      o->collectTree(tree, true);
      for (GameObject* g : tree) {
        if (g->tornDown_) continue;
        g->tornDown_ = true;
        for (auto& c : g->components_) hookOrder.push_back(c.get());
      }
    }
    // A component destroyed singly is added only if its object is staying; otherwise the object's
    // own pass has already listed it.
    for (Component* c : comps)
      if (!c->owner_->tornDown_) hookOrder.push_back(c);
    for (Component* c : hookOrder)
      if (c->enabledCalled_) callDisable(*c);
    for (Component* c : hookOrder) {
      routines_->stopAll(*c);
      // Only components whose onCreate ran get onDestroy; those that never became active are freed
      // without a hook.
      if (c->created_) {
        c->created_ = false;
        c->onDestroy();
      }
    }

    // Drop registry entries before memory goes.
    auto gone = [](Component* c) { return c->dead_ || c->owner_->dead_; };
    for (auto* list : {&fixedList_, &afterPhysicsList_, &updateList_, &lateList_, &pendingStart_})
      list->erase(std::remove_if(list->begin(), list->end(), gone), list->end());

    for (Component* c : comps) {
      GameObject* o = c->owner_;
      // Components of dead objects are skipped here, since they are freed along with their object
      // below.
      if (o->dead_) continue;
      auto& v = o->components_;
      v.erase(std::remove_if(v.begin(), v.end(), [c](auto& p) { return p.get() == c; }), v.end());
    }
    // Free only the topmost dead objects; each takes its subtree with it.
    std::vector<GameObject*> tops;
    // If both a child and its parent are dead, only the parent is erased. Erasing the child as
    // well could touch memory the parent has already released.
    for (GameObject* o : objs)
      if (!o->parent_ || !o->parent_->dead_) tops.push_back(o);
    for (GameObject* o : tops) {
      auto& sib = o->parent_->children_;
      sib.erase(std::remove_if(sib.begin(), sib.end(), [o](auto& p) { return p.get() == o; }), sib.end());
    }
  }
}

// ---- the frame ----

void Scene::afterRealSeconds(double seconds, std::function<void()> fn) {
  // Measured on the wall clock, which ignores the time scale. Negative delays count as zero, and
  // the sequence number keeps calls with equal due times in the order they were made.
  realCalls_.push_back({time_.wallClock_ + std::max(0.0, seconds), realSeq_++, std::move(fn)});
}

void Scene::fixedStep() {
  float dt = time_.fixedDelta_;
  time_.inFixedStep_ = true;
  time_.fixedTime_ += dt;
  // Counted before the phases run, so a routine that starts waiting during this step stores the
  // new number and resumes after the following step.
  ++time_.stepCount_;
  runPendingStarts();
  runHookList(fixedList_, &Component::onFixedUpdate);
  tweens_->update(TweenClock::Step, dt);
  for (auto& s : systems_) s.ptr->beforePhysicsStep(dt);
  for (auto& s : systems_) s.ptr->physicsStep(dt);
  for (auto& s : systems_) s.ptr->afterPhysicsStep(dt);
  runHookList(afterPhysicsList_, &Component::onAfterPhysics);
  routines_->resumeAfterStep();
  time_.inFixedStep_ = false;
}

void Scene::frame(float realDelta) {
  for (auto& s : systems_) s.ptr->pollEvents();

  float real = std::max(0.0f, realDelta);
  // The real clocks advance by the full delta, but game time uses the clamped one, so a long stall
  // does not become one huge update.
  float clamped = std::min(real, Time::kMaxFrameDelta);
  time_.realTime_ += real;
  time_.wallClock_ += real;
  time_.unscaledDelta_ = clamped;
  time_.delta_ = clamped * time_.timeScale_;
  time_.time_ += time_.delta_;
  ++time_.frameCount_;

  if (!realCalls_.empty()) {
    std::vector<RealCall> due;
    // Due calls are moved out before one runs, because a call may schedule another and change
    // realCalls_. Such a new call waits for a later frame, even with a zero delay.
    auto it = std::stable_partition(realCalls_.begin(), realCalls_.end(),
                                    [&](const RealCall& c) { return c.due > time_.wallClock_; });
    std::move(it, realCalls_.end(), std::back_inserter(due));
    realCalls_.erase(it, realCalls_.end());
    std::sort(due.begin(), due.end(), [](auto& a, auto& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
    for (auto& c : due) {
      try {
        c.fn();
      } catch (const std::exception& e) {
        log::error(std::string("delayed call failed: ") + e.what());
      } catch (...) {
        log::error("delayed call failed");
      }
    }
  }

  // Fixed steps from an accumulator on game time; a backlog past the cap is dropped.
  time_.accumulator_ += time_.delta_;
  int steps = 0;
  const float eps = 1e-6f;
  // With a fixed delta of 0.02 and an empty accumulator, a frame of 0.05 runs two steps and
  // carries 0.01 over. The epsilon lets a step run when rounding leaves the sum a hair short, and
  // a paused frame runs none.
  while (time_.accumulator_ + eps >= time_.fixedDelta_ && time_.delta_ > 0.0f) {
    if (steps == Time::kMaxStepsPerFrame) {
      // Keeps the fraction of a step and discards the whole ones, so a slow frame cannot build up
      // ever more steps for the frames after it.
      time_.accumulator_ = std::fmod(time_.accumulator_, time_.fixedDelta_);
      break;
    }
    time_.accumulator_ -= time_.fixedDelta_;
    fixedStep();
    ++steps;
  }
  // A step admitted by the epsilon can leave a tiny negative remainder.
  if (time_.accumulator_ < 0.0f) time_.accumulator_ = 0.0f;

  for (auto& s : systems_) s.ptr->uiEvents();
  // Called again here because a frame may have run no fixed step, and because fixed steps or UI
  // events may have enabled new components.
  runPendingStarts();
  runHookList(updateList_, &Component::onUpdate);
  routines_->resumeFrame();
  tweens_->update(TweenClock::Game, time_.delta_);
  tweens_->update(TweenClock::Real, time_.unscaledDelta_);
  for (auto& s : systems_) s.ptr->animate();
  runHookList(lateList_, &Component::onLateUpdate);
  for (auto& s : systems_) s.ptr->particles();
  for (auto& s : systems_) s.ptr->present();
  routines_->resumeEndOfFrame();
  // Comes after presentation and the end-of-frame routines, so objects destroyed during the frame
  // keep their memory until those are through, while endFrame sees the cleaned tree.
  flushDestroyed();
  for (auto& s : systems_) s.ptr->endFrame();
}

}  // namespace engine
