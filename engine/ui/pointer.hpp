#pragma once
// Pointer events sent to widgets. A component that takes them derives from PointerHandler
// and says which kinds it handles; routing looks for the nearest handler of a kind at or
// above the element that was hit.
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/enums.hpp"
#include "engine/core/object.hpp"

namespace engine {

ENGINE_ENUM(PointerKind, std::uint8_t, (Down)(Up)(Click)(BeginDrag)(Drag)(EndDrag)(Enter)(Exit)(Scroll)(InitDrag))

struct PointerEvent {
  int pointerId = 0;         // finger id; the mouse is 0
  Vec2 position{0.0f};       // screen pixels
  Vec2 delta{0.0f};          // since the last event of this pointer
  Vec2 pressPosition{0.0f};  // where the press began
  int scrollNotches = 0;     // Scroll only, positive away from the user
  bool cancelled = false;    // an Up or EndDrag forced by a cancel, focus loss or overlay
  bool dragging = false;
  GameObject* pressed = nullptr;  // the element that owns the press
  GameObject* hit = nullptr;      // what is under the pointer now
};

class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual bool handlesPointer(PointerKind kind) const = 0;
  virtual void onPointer(PointerKind kind, const PointerEvent& e) = 0;
  // A drag handler that wants every movement at once (sliders) says false.
  virtual bool usesDragThreshold() const { return true; }
};

// Handlers added from code per kind, called in order of addition; each takes the event or
// nothing. Only kinds with handlers are handled, so a trigger that listens to presses
// leaves drags to the scroll view around it. Copies of an object start with no handlers.
class EventTrigger : public Component, public PointerHandler {
 public:
  using Handler = std::function<void(const PointerEvent&)>;
  void add(PointerKind kind, Handler h) { entries_.emplace_back(kind, std::move(h)); }
  void add(PointerKind kind, std::function<void()> h) {
    entries_.emplace_back(kind, [h = std::move(h)](const PointerEvent&) { h(); });
  }
  void clear(PointerKind kind);
  void clearAll() { entries_.clear(); }
  size_t count(PointerKind kind) const;

  bool handlesPointer(PointerKind kind) const override { return count(kind) > 0; }
  void onPointer(PointerKind kind, const PointerEvent& e) override;

 private:
  std::vector<std::pair<PointerKind, Handler>> entries_;
};

}  // namespace engine
