#pragma once
// Weak handles. Every object and component owns a life token; a Ref shares the token and
// tests false from the moment its target is destroyed, so registries may hold dead entries.
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>

namespace engine {

class GameObject;
class Component;

struct LifeToken {
  bool alive = true;
};
using LifePtr = std::shared_ptr<LifeToken>;

namespace detail {
const LifePtr& lifeOf(const GameObject* o);
const LifePtr& lifeOf(const Component* c);
// Interfaces are not components; reach the component through RTTI.
template <class T>
LifePtr lifeOfAny(const T* p) {
  if constexpr (std::is_base_of_v<GameObject, T> || std::is_base_of_v<Component, T>) {
    return lifeOf(p);
  } else {
    auto* c = dynamic_cast<const Component*>(p);
    return c ? lifeOf(c) : LifePtr{};
  }
}
}  // namespace detail

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : life_(p ? detail::lifeOfAny(p) : LifePtr{}), ptr_(life_ ? p : nullptr) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : life_(o.token()), ptr_(o.raw()) {}

  T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool alive() const { return get() != nullptr; }

  // Checked cast between component, interface and concrete types.
  template <class U>
  Ref<U> as() const {
    T* p = get();
    if (!p) return {};
    U* u = dynamic_cast<U*>(p);
    Ref<U> r;
    if (u) r = Ref<U>(u);
    return r;
  }

  void reset() {
    life_.reset();
    ptr_ = nullptr;
  }

  // Identity: two handles are equal when they name the same object, alive or not.
  const LifePtr& token() const { return life_; }
  T* raw() const { return ptr_; }
  const void* identity() const { return life_.get(); }

  friend bool operator==(const Ref& a, const Ref& b) { return a.identity() == b.identity(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return !a; }
  friend bool operator<(const Ref& a, const Ref& b) { return std::less<const void*>()(a.identity(), b.identity()); }

 private:
  LifePtr life_;
  T* ptr_ = nullptr;
};

}  // namespace engine

template <class T>
struct std::hash<engine::Ref<T>> {
  size_t operator()(const engine::Ref<T>& r) const noexcept { return std::hash<const void*>()(r.identity()); }
};
