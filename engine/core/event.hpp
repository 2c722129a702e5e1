#pragma once
// Multicast callbacks. Dispatch runs over a snapshot: subscribing or unsubscribing during a
// dispatch affects only later ones, and subscribers whose owner died are skipped (and pruned).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/ref.hpp"

namespace engine {

class EventToken {
 public:
  EventToken() = default;
  explicit EventToken(uint64_t id) : id_(id) {}
  uint64_t id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  friend bool operator==(EventToken a, EventToken b) { return a.id_ == b.id_; }

 private:
  uint64_t id_ = 0;
};

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  // Runs before every subscriber; installed by the event's owner.
  void setDefault(Handler h) { default_ = std::move(h); }

  EventToken subscribe(Handler h) { return add(std::move(h), LifePtr{}, false); }
  // Lives as long as the owner: a dead owner's handler is skipped.
  template <class O>
  EventToken subscribe(O* owner, Handler h) {
    return add(std::move(h), detail::lifeOfAny(owner), true);
  }
  void unsubscribe(EventToken t) {
    for (auto& s : subs_)
      if (s->id == t.id()) s->removed = true;
    prune();
  }
  // Removes every handler of an owner.
  template <class O>
  void unsubscribeAll(O* owner) {
    LifePtr life = detail::lifeOfAny(owner);
    for (auto& s : subs_)
      if (s->owned && s->owner.lock() == life) s->removed = true;
    prune();
  }
  void clear() {
    for (auto& s : subs_) s->removed = true;
    subs_.clear();
  }

  bool hasSubscribers() const {
    for (auto& s : subs_)
      if (s->live()) return true;
    return false;
  }
  size_t count() const {
    size_t n = 0;
    for (auto& s : subs_) n += s->live() ? 1 : 0;
    return n;
  }

  void operator()(Args... args) { raise(args...); }
  void raise(Args... args) {
    if (default_) default_(args...);
    if (subs_.empty()) return;
    auto snapshot = subs_;
    for (auto& s : snapshot) {
      // An unsubscribe during this dispatch still lets the removed handler run once.
      if (!s->ownerAlive()) continue;
      s->fn(args...);
    }
    prune();
  }

 private:
  struct Sub {
    uint64_t id;
    Handler fn;
    std::weak_ptr<LifeToken> owner;
    bool owned;
    bool removed = false;
    bool ownerAlive() const {
      if (!owned) return true;
      auto l = owner.lock();
      return l && l->alive;
    }
    bool live() const { return !removed && ownerAlive(); }
  };

  EventToken add(Handler h, LifePtr owner, bool owned) {
    auto s = std::make_shared<Sub>();
    s->id = ++nextId_;
    s->fn = std::move(h);
    s->owner = owner;
    s->owned = owned;
    subs_.push_back(std::move(s));
    return EventToken(nextId_);
  }
  void prune() {
    subs_.erase(std::remove_if(subs_.begin(), subs_.end(), [](auto& s) { return !s->live(); }), subs_.end());
  }

  Handler default_;
  std::vector<std::shared_ptr<Sub>> subs_;
  uint64_t nextId_ = 0;
};

}  // namespace engine
