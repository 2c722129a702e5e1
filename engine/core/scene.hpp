#pragma once
// The scene: owner of every object, the clocks, and the frame in its fixed order.
// Engine modules plug into the frame as Systems.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/time.hpp"

namespace engine {

class RoutineScheduler;
class Tweens;

// An engine module's share of the frame. Each phase runs systems in registration order.
class System {
 public:
  virtual ~System() = default;
  virtual void pollEvents() {}
  // Inside each fixed step, around the world step.
  virtual void beforePhysicsStep(float /*dt*/) {}
  virtual void physicsStep(float /*dt*/) {}
  virtual void afterPhysicsStep(float /*dt*/) {}
  virtual void uiEvents() {}
  virtual void animate() {}
  virtual void particles() {}
  virtual void present() {}
  virtual void endFrame() {}
};

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  RoutineScheduler& routines() { return *routines_; }
  Tweens& tweens() { return *tweens_; }

  // Objects.
  GameObject* createObject(std::string name, GameObject* parent = nullptr);
  GameObject* createObject(std::string name, const Vec3& position, const Quat& rotation, GameObject* parent = nullptr);
  // Copies a live tree (or a template's prototype). The copy keeps the source's name.
  GameObject* instantiate(const GameObject& source, GameObject* parent = nullptr);
  GameObject* instantiate(const GameObject& source, const Vec3& position, const Quat& rotation,
                          GameObject* parent = nullptr);
  // Under a parent, keeping the source's local layout.
  GameObject* instantiateLocal(const GameObject& source, GameObject* parent);

  void destroy(GameObject* o);
  void destroy(Component* c);
  void destroyImmediate(GameObject* o);
  void destroyImmediate(Component* c);

  size_t rootCount() const;
  GameObject* root(size_t i) const;
  GameObject* findRoot(std::string_view name) const;
  // The hidden parent of scene roots.
  GameObject& sceneRoot() { return *root_; }
  // Never active: objects built here (templates' prototypes) get no hooks.
  GameObject& storage() { return *storage_; }
  bool isInStorage(const GameObject& o) const;

  // All live components of a type in the scene (pre-order over roots).
  template <class T>
  std::vector<T*> findAll(bool includeInactive = false) const {
    std::vector<T*> out;
    for (size_t i = 0; i < root_->childCount(); ++i) {
      auto v = root_->child(i)->getComponentsInChildren<T>(includeInactive);
      out.insert(out.end(), v.begin(), v.end());
    }
    return out;
  }
  template <class T>
  T* findFirst(bool includeInactive = false) const {
    for (size_t i = 0; i < root_->childCount(); ++i)
      if (T* p = root_->child(i)->getComponentInChildren<T>(includeInactive)) return p;
    return nullptr;
  }

  // Systems.
  template <class T, class... Args>
  T* addSystem(Args&&... args) {
    auto s = std::make_unique<T>(std::forward<Args>(args)...);
    T* p = s.get();
    systems_.push_back({std::move(s)});
    return p;
  }
  template <class T>
  T* system() const {
    for (auto& e : systems_)
      if (auto* p = dynamic_cast<T*>(e.ptr.get())) return p;
    return nullptr;
  }

  // One frame of `realDelta` seconds, in the engine's fixed order.
  void frame(float realDelta);
  // Real-time calls that fire from the frame loop (run through pause); exceptions are caught.
  void afterRealSeconds(double seconds, std::function<void()> fn);
  // Wall clock advanced by the app; calls above use it.
  void advanceWallClock(double seconds) { time_.wallClock_ += seconds; }

  // Runs every pending teardown now (the end-of-frame step).
  void flushDestroyed();

  // Bumped by changes to tracked subtrees (GameObject::addTracked): a system that mirrors
  // them can skip its rescan while this has not moved.
  uint64_t trackedChanges() const { return trackedChanges_; }
  void noteTrackedChange() { ++trackedChanges_; }

  // Hook plumbing used by GameObject.
  void activate(GameObject& o);
  void deactivate(GameObject& o);
  void componentAdded(Component& c);
  void setComponentEnabled(Component& c, bool enabled);

 private:
  friend class GameObject;
  void runPendingStarts();
  void fixedStep();
  void runHookList(std::vector<Component*>& list, void (Component::*hook)());
  void teardown(GameObject& o);
  void teardownComponent(Component& c);
  void compactLists();
  void callEnable(Component& c);
  void callDisable(Component& c);

  struct SystemEntry {
    std::unique_ptr<System> ptr;
  };

  Time time_;
  std::unique_ptr<GameObject> root_;
  std::unique_ptr<GameObject> storage_;
  std::vector<SystemEntry> systems_;
  std::unique_ptr<RoutineScheduler> routines_;
  std::unique_ptr<Tweens> tweens_;

  std::vector<Component*> fixedList_, afterPhysicsList_, updateList_, lateList_;
  std::vector<Component*> pendingStart_;
  std::vector<GameObject*> destroyQueue_;
  std::vector<Component*> destroyComponentQueue_;

  struct RealCall {
    double due;
    uint64_t seq;
    std::function<void()> fn;
  };
  std::vector<RealCall> realCalls_;
  uint64_t realSeq_ = 0;
  uint64_t trackedChanges_ = 0;
};

}  // namespace engine
