/*
 * Runs the widget layer's part of a frame: it places rectangles, turns touches into pointer
 * events, feeds keys to the focused field and writes the geometry. In uiEvents, layoutNow comes
 * first because gather fills the lists that tickWidgets reads last. Routing keeps one Pointer per
 * finger across frames; press, move and release find targets with raycast and handlerAbove and
 * deliver through send. hitNode and drawNode walk the same tree under the same mask rule but in
 * opposite orders, so what is drawn last is hit first.
 */
#include "engine/ui/ui_system.hpp"

#include <algorithm>

#include "engine/input/input.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/layout.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_cast.hpp"
#include "engine/ui/widgets.hpp"

namespace engine {

namespace {

// Kinds that end something an earlier event began; send delivers them under a looser condition.
bool isClosing(PointerKind k) { return k == PointerKind::Up || k == PointerKind::EndDrag || k == PointerKind::Exit; }

// No value for `a` means no clip yet, so the result is `b`. For example (0, 0, 100, 100) with (80,
// 50, 100, 100) gives (80, 50, 20, 50). Disjoint boxes give a zero width or height rather than no
// value, which would mean unclipped.
std::optional<RectF> intersect(const std::optional<RectF>& a, const RectF& b) {
  if (!a) return b;
  float x0 = std::max(a->x, b.x), y0 = std::max(a->y, b.y);
  float x1 = std::min(a->x + a->width, b.x + b.width), y1 = std::min(a->y + a->height, b.y + b.height);
  return RectF(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

// Edges count, so boxes that only touch still overlap.
bool overlaps(const RectF& a, const RectF& b) {
  return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

// Sibling indices from the scene root down: the scene's pre-order.
std::vector<int> scenePath(const GameObject& o) {
  // Collected from the object upward, then reversed. Vectors compare element by element, so [0, 2]
  // sorts before [0, 2, 1] and a parent comes before its children.
  std::vector<int> path;
  for (const GameObject* p = &o; p; p = p->parent()) path.push_back(p->siblingIndex());
  std::reverse(path.begin(), path.end());
  return path;
}

// One pass over an object's components for what drawing and hit tests need. The rect,
// group and mask types are final, so an exact type check finds them.
struct Parts {
  // Up to this many graphics are kept here without an allocation. graphicCount goes on counting
  // past it, which tells drawNode that the array is incomplete.
  static constexpr int kKept = 4;
  RectTransform* rect = nullptr;
  bool mask = false;
  bool blocks = true;
  bool target = false;    // an enabled graphic that takes raycasts
  bool graphics = false;  // any enabled graphic
  float alpha = 1.0f;
  int graphicCount = 0;
  Graphic* graphic[kKept] = {};  // the first enabled graphics, in component order
};

Parts partsOf(const GameObject& o) {
  static const TypeInfo& rectType = TypeRegistry::of<RectTransform>();
  static const TypeInfo& groupType = TypeRegistry::of<CanvasGroup>();
  static const TypeInfo& maskType = TypeRegistry::of<RectMask>();
  Parts p;
  for (size_t i = 0; i < o.componentCount(); ++i) {
    Component* c = o.component(i);
    if (!c || c->destroyed()) continue;
    const TypeInfo* t = &c->type();
    if (t == &rectType) {
      if (!p.rect) p.rect = static_cast<RectTransform*>(c);
      continue;
    }
    if (!c->enabled()) continue;
    if (t == &groupType) {
      auto* g = static_cast<CanvasGroup*>(c);
      p.alpha *= g->alpha;
      p.blocks = p.blocks && g->blocksRaycasts;
    } else if (t == &maskType) {
      p.mask = true;
    } else if (auto* g = ui_detail::cachedCast<Graphic>(c)) {
      p.graphics = true;
      p.target = p.target || g->raycastTarget();
      if (p.graphicCount < Parts::kKept) p.graphic[p.graphicCount] = g;
      ++p.graphicCount;
    }
  }
  return p;
}

// The screen box of a local rectangle under `m` (RectTransform::screenRect without the
// lookups).
RectF boxOnScreen(const Mat4& m, const RectF& r) {
  // Starts inside out, so the first corner replaces both bounds. All four corners are needed
  // because under a rotation any of them can be the extreme one.
  Vec2 lo(1e30f), hi(-1e30f);
  for (Vec2 q : {r.min(), Vec2(r.x, r.y + r.height), r.max(), Vec2(r.x + r.width, r.y)}) {
    Vec2 p(m * Vec4(q.x, q.y, 0.0f, 1.0f));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  return RectF(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
}

// One active drag handler that declines the threshold decides for the whole object. With no such
// handler, or no object, the threshold applies.
bool usesThreshold(GameObject* o) {
  if (!o) return true;
  for (size_t i = 0; i < o->componentCount(); ++i) {
    Component* c = o->component(i);
    auto* h = ui_detail::cachedCast<PointerHandler>(c);
    if (h && c->isActiveAndEnabled() && h->handlesPointer(PointerKind::Drag) && !h->usesDragThreshold()) return false;
  }
  return true;
}

}  // namespace

UiSystem::UiSystem(Scene& scene) : scene_(scene) {
  // Picks up canvases that were in the scene before this system; addCanvas ignores one it already
  // holds.
  for (Canvas* c : scene.findAll<Canvas>()) addCanvas(*c);
  attachOverlay(scene);
}

UiSystem::~UiSystem() = default;

UiSystem* UiSystem::of(Scene& scene) { return scene.system<UiSystem>(); }

InputSystem* UiSystem::input() const { return scene_.system<InputSystem>(); }

Vec2 UiSystem::screenSize() const { return screenOverride_ ? *screenOverride_ : Screen::size(); }

// ---- canvases ----

void UiSystem::addCanvas(Canvas& c) {
  for (auto& r : canvases_)
    if (r.get() == &c) return;
  canvases_.emplace_back(&c);
}

void UiSystem::removeCanvas(Canvas& c) {
  // Also sweeps out references whose canvas is gone.
  canvases_.erase(
      std::remove_if(canvases_.begin(), canvases_.end(), [&](const Ref<Canvas>& r) { return !r || r.get() == &c; }),
      canvases_.end());
}

std::vector<Canvas*> UiSystem::canvasesInDrawOrder() const {
  struct Entry {
    Canvas* c;
    std::vector<int> path;
  };
  std::vector<Entry> list;
  for (auto& r : canvases_) {
    Canvas* c = r.get();
    // A nested canvas is drawn and hit inside its parent's tree, never on its own.
    if (!c || !c->isActiveAndEnabled() || c->nested()) continue;
    list.push_back({c, scenePath(c->gameObject())});
  }
  // Paths are computed once per canvas before sorting, so a comparison never climbs the hierarchy.
  // With equal sort orders, a canvas at [0, 3] is drawn before one at [1].
  std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
    if (a.c->sortOrder() != b.c->sortOrder()) return a.c->sortOrder() < b.c->sortOrder();
    return a.path < b.path;
  });
  std::vector<Canvas*> out;
  for (auto& e : list) out.push_back(e.c);
  return out;
}

Canvas* UiSystem::findCanvas(std::string_view name) const {
  for (auto& r : canvases_)
    if (Canvas* c = r.get(); c && c->gameObject().name() == name) return c;
  return nullptr;
}

// ---- layout ----

// One pre-order walk per canvas: syncs each rectangle under its parent (as syncTree does,
// down to the first object without one) and collects the widgets the frame needs.
void UiSystem::gather(GameObject& o, const RectTransform* parent, Vec2 parentSize, bool syncing,
                      std::vector<LayoutGroup*>& groups, bool interactable) {
  if (!o.activeInHierarchy()) return;
  // The common plain parts are known by exact type; only the rest needs casts.
  static const TypeInfo& rectType = TypeRegistry::of<RectTransform>();
  // These types are neither layout groups, scroll views nor selectables, so they can skip the
  // casts below.
  static const TypeInfo* plain[] = {&TypeRegistry::of<UiImage>(), &TypeRegistry::of<UiText>(),
                                    &TypeRegistry::of<RectMask>()};
  static const TypeInfo& groupType = TypeRegistry::of<CanvasGroup>();
  RectTransform* rect = nullptr;
  for (size_t i = 0; i < o.componentCount(); ++i) {
    Component* c = o.component(i);
    if (!c || c->destroyed()) continue;
    const TypeInfo* t = &c->type();
    if (t == &rectType) {
      if (!rect) rect = static_cast<RectTransform*>(c);
      continue;
    }
    if (!c->enabled()) continue;
    if (std::find(std::begin(plain), std::end(plain), t) != std::end(plain)) continue;
    if (t == &groupType) {
      // The flag is a by-value parameter and can only go from true to false, so a group locks its
      // own subtree and leaves siblings alone.
      interactable = interactable && static_cast<CanvasGroup*>(c)->interactable;
      continue;
    }
    // Groups are pushed in pre-order, parents before children; layoutNow depends on that order for
    // its two passes.
    if (auto* g = ui_detail::cachedCast<LayoutGroup>(c)) groups.push_back(g);
    else if (auto* s = ui_detail::cachedCast<ScrollView>(c)) scrollViews_.push_back(s);
    else if (auto* sel = ui_detail::cachedCast<Selectable>(c)) {
      // The true is provisional: a CanvasGroup may come later in the component list, so the final
      // value is set after the loop.
      selectables_.emplace_back(sel, true);
      if (auto* f = ui_detail::cachedCast<InputField>(c)) fields_.push_back(f);
    }
  }
  // A group on an object governs the selectables on it too.
  for (auto it = selectables_.rbegin(); it != selectables_.rend() && &it->first->gameObject() == &o; ++it)
    it->second = interactable;
  // An object without a rectangle stops the syncing for everything below it, but the walk goes on
  // collecting widgets there.
  syncing = syncing && rect;
  Vec2 own(0.0f);
  if (syncing) {
    rect->syncWithin(parent, parentSize);
    own = rect->sizeWithin(parent ? parentSize : Vec2(0.0f));
  }
  for (size_t i = 0; i < o.childCount(); ++i)
    if (GameObject* c = o.child(i); !c->destroyed()) gather(*c, rect, own, syncing, groups, interactable);
}

void UiSystem::layoutNow() {
  Vec2 screen = screenSize();
  // These lists gather widgets from all canvases and hold raw pointers, so they are rebuilt at
  // each layout. groups_ is instead cleared for each canvas.
  scrollViews_.clear();
  selectables_.clear();
  fields_.clear();
  // A canvas moved below another since it was enabled is laid out by its parent from now
  // on; one moved out to the top fits the screen again.
  for (auto& r : canvases_)
    if (Canvas* c = r.get(); c && c->isActiveAndEnabled() && c->nested() && c->rectTransform().drivenByCanvas())
      c->handToParent();
  for (Canvas* c : canvasesInDrawOrder()) {
    // Refits only when the screen size changed or the canvas does not currently drive its
    // rectangle.
    if (c->screenSize() != screen || !c->rectTransform().drivenByCanvas()) c->refresh(screen);
    RectTransform& root = c->rectTransform();
    // A rectangle driven by its canvas has nothing above it to fit into; otherwise the walk starts
    // from the parent rectangle and its size.
    RectTransform* above = root.drivenByCanvas() ? nullptr : root.parentRect();
    groups_.clear();
    gather(c->gameObject(), above, above ? above->size() : Vec2(0.0f), true, groups_, true);
    // Children fit first, so parents see their final sizes; then parents place first.
    for (auto it = groups_.rbegin(); it != groups_.rend(); ++it) (*it)->applyFit();
    for (LayoutGroup* g : groups_) g->layout();
  }
  // A zero time step brings scroll positions into range after the content was placed, without
  // advancing any motion.
  for (ScrollView* s : scrollViews_) s->tick(0.0f);
}

void UiSystem::tickWidgets() {
  // Unscaled and real time keep widgets moving at their own pace when game time is slowed or
  // stopped.
  float dt = scene_.time().unscaledDelta();
  double now = scene_.time().realTime();
  for (ScrollView* s : scrollViews_)
    if (!s->destroyed() && s->isActiveAndEnabled()) s->tick(dt);
  for (InputField* f : fields_)
    if (!f->destroyed()) f->tick(now);
  // A focused field that the last layout did not reach, such as one on a hidden object, still gets
  // its tick. The search keeps a gathered field from being ticked twice.
  if (InputField* f = focusedField())
    if (std::find(fields_.begin(), fields_.end(), f) == fields_.end()) f->tick(now);
  for (auto& [s, allowed] : selectables_)
    if (!s->destroyed()) s->applyTint(allowed);
}

// ---- hit tests ----

GameObject* UiSystem::hitNode(GameObject& o, Vec2 p, const std::optional<RectF>& clip) const {
  // Inactive objects, objects without a rectangle and groups that do not block raycasts each rule
  // out their whole subtree, not just themselves.
  if (!o.activeInHierarchy()) return nullptr;
  Parts parts = partsOf(o);
  RectTransform* rt = parts.rect;
  if (!rt || !parts.blocks) return nullptr;
  // The mask narrows the clip for the children only; the object itself is tested against the clip
  // it was given, as in drawNode.
  std::optional<RectF> inner = clip;
  if (parts.mask) inner = intersect(clip, rt->screenRect());
  // Later siblings and children lie on top.
  if (!inner || inner->contains(p)) {
    for (size_t i = o.childCount(); i-- > 0;)
      if (GameObject* h = hitNode(*o.child(i), p, inner)) return h;
  }
  // Reached only when no child was hit. The clip is a screen-aligned box, so the object's own
  // rectangle is tested separately after it.
  if (!parts.target || (clip && !clip->contains(p))) return nullptr;
  return rt->containsScreenPoint(p) ? &o : nullptr;
}

GameObject* UiSystem::raycast(Vec2 screen) const {
  auto order = canvasesInDrawOrder();
  // Canvases are listed in draw order, so the search runs backwards to meet the topmost one first.
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (GameObject* h = hitNode((*it)->gameObject(), screen, std::nullopt)) return h;
  return nullptr;
}

bool UiSystem::isFingerOverUi(int fingerId) const {
  InputSystem* in = input();
  const Touch* t = in ? in->findTouch(fingerId) : nullptr;
  return t && raycast(t->position) != nullptr;
}

bool UiSystem::isTouchOverUi(int index) const {
  InputSystem* in = input();
  const Touch* t = in ? in->touch(index) : nullptr;
  return t && raycast(t->position) != nullptr;
}

bool UiSystem::isPointerOverUi() const {
  InputSystem* in = input();
  if (!in) return false;
  // Without a mouse, the pointer position counts only while a finger is held or in the frame it
  // lifts.
  if (!in->mousePresent() && !in->pointerHeld() && !in->pointerUp()) return false;
  return raycast(in->pointerPosition()) != nullptr;
}

// ---- routing ----

bool UiSystem::send(GameObject* target, PointerKind kind, const PointerEvent& e) {
  if (!target || target->destroyed()) return false;
  // Handlers are collected as references before any of them runs, because a handler may add or
  // destroy components. One that dies in the meantime is skipped, yet the result is still true
  // since it had accepted the kind.
  std::vector<Ref<Component>> handlers;
  for (size_t i = 0; i < target->componentCount(); ++i) {
    Component* c = target->component(i);
    if (!c || c->destroyed()) continue;
    // Closing events reach a widget even if it was hidden mid-press, so downs stay paired.
    if (isClosing(kind) ? !c->enabled() : !c->isActiveAndEnabled()) continue;
    auto* h = ui_detail::cachedCast<PointerHandler>(c);
    if (h && h->handlesPointer(kind)) handlers.emplace_back(c);
  }
  for (auto& r : handlers)
    if (Component* c = r.get()) ui_detail::cachedCast<PointerHandler>(c)->onPointer(kind, e);
  return !handlers.empty();
}

// Starts at `o` itself and climbs to the root. Unlike send with closing events, it considers only
// active and enabled components.
GameObject* UiSystem::handlerAbove(GameObject* o, PointerKind kind) {
  for (GameObject* p = o; p; p = p->parent()) {
    for (size_t i = 0; i < p->componentCount(); ++i) {
      Component* c = p->component(i);
      if (!c || c->destroyed() || !c->isActiveAndEnabled()) continue;
      auto* h = ui_detail::cachedCast<PointerHandler>(c);
      if (h && h->handlesPointer(kind)) return p;
    }
  }
  return nullptr;
}

// Fills what the pointer's state knows; callers add `hit` and `cancelled` themselves. It must be
// called before the owner is reset, or `pressed` would be null.
PointerEvent UiSystem::event(int id, const Pointer& p, Vec2 position, Vec2 delta) const {
  PointerEvent e;
  e.pointerId = id;
  e.position = position;
  e.delta = delta;
  e.pressPosition = p.pressPosition;
  e.dragging = p.dragging;
  e.pressed = p.owner.get();
  return e;
}

// Sends only the differences between the old and new chains of ancestors, exits first. Moving from
// child B to child C of the same parent A sends Exit to B and Enter to C, and nothing to A.
void UiSystem::hover(int id, Pointer& p, GameObject* hit, Vec2 position) {
  std::vector<GameObject*> chain;
  for (GameObject* o = hit; o; o = o->parent()) chain.push_back(o);
  PointerEvent e = event(id, p, position, Vec2(0.0f));
  e.hit = hit;
  // Emptied before any event goes out, so a handler that calls cancelAllPresses does not cause the
  // same Exit twice.
  std::vector<Ref<GameObject>> old = std::move(p.hovered);
  p.hovered.clear();
  for (auto& r : old) {
    GameObject* o = r.get();
    if (o && std::find(chain.begin(), chain.end(), o) == chain.end()) send(o, PointerKind::Exit, e);
  }
  for (GameObject* o : chain) {
    bool was = std::any_of(old.begin(), old.end(), [&](const Ref<GameObject>& r) { return r.get() == o; });
    if (!was) send(o, PointerKind::Enter, e);
    p.hovered.push_back(o->ref());
  }
}

void UiSystem::exitAll(int id, Pointer& p, Vec2 position) {
  PointerEvent e = event(id, p, position, Vec2(0.0f));
  std::vector<Ref<GameObject>> old = std::move(p.hovered);
  p.hovered.clear();
  for (auto& r : old)
    if (GameObject* o = r.get()) send(o, PointerKind::Exit, e);
}

void UiSystem::press(int id, Pointer& p, const Touch& t) {
  // The hovered chain outlives the reset, since the mouse may already be over the widget and must
  // not send it a second Enter.
  std::vector<Ref<GameObject>> hovered = std::move(p.hovered);
  p = Pointer{};
  p.hovered = std::move(hovered);
  p.mouse = t.source == TouchSource::Mouse;
  p.pressed = true;
  p.pressPosition = p.position = t.position;
  GameObject* hit = raycast(t.position);
  // Hover goes first, so a widget sees Enter before Down.
  hover(id, p, hit, t.position);
  // A press anywhere but on the focused field ends its edit.
  if (InputField* f = focusedField()) {
    GameObject& fo = f->gameObject();
    if (!hit || (hit != &fo && !hit->isChildOf(&fo))) f->deactivate();
  }
  // A Down handler anywhere up the chain wins over a nearer Click handler: with Click on the hit
  // and Down on its parent, the parent owns the press.
  GameObject* owner = handlerAbove(hit, PointerKind::Down);
  if (!owner) owner = handlerAbove(hit, PointerKind::Click);
  // Kept apart from the owner, so a button can own the press while the scroll view around it takes
  // the drag.
  GameObject* drag = handlerAbove(hit, PointerKind::Drag);
  p.owner = owner ? owner->ref() : Ref<GameObject>();
  p.dragTarget = drag ? drag->ref() : Ref<GameObject>();
  p.immediateDrag = drag && !usesThreshold(drag);
  PointerEvent e = event(id, p, t.position, Vec2(0.0f));
  e.hit = hit;
  send(owner, PointerKind::Down, e);
  if (drag) send(drag, PointerKind::InitDrag, e);
}

void UiSystem::move(int id, Pointer& p, Vec2 position, Vec2 delta) {
  p.position = position;
  GameObject* hit = raycast(position);
  hover(id, p, hit, position);
  // Hover is refreshed even for a still finger, because widgets can move under it; drags need
  // actual motion.
  if (delta.x == 0.0f && delta.y == 0.0f) return;
  // Measured from the press point and never undone during the press. With the default 10, going
  // from (100, 100) to (106, 108) is a distance of exactly 10 and passes; moving back does not
  // restore the click.
  if (!p.thresholdPassed && distance(position, p.pressPosition) >= dragThreshold_) p.thresholdPassed = true;
  PointerEvent e = event(id, p, position, delta);
  e.hit = hit;
  // BeginDrag is sent once, and the same move then also sends its Drag. An immediate drag does not
  // set thresholdPassed, so a short one can still end in a click.
  if (!p.dragging && p.dragTarget && (p.thresholdPassed || p.immediateDrag)) {
    p.dragging = true;
    e.dragging = true;
    send(p.dragTarget.get(), PointerKind::BeginDrag, e);
  }
  if (p.dragging) send(p.dragTarget.get(), PointerKind::Drag, e);
}

void UiSystem::release(int id, Pointer& p, const Touch& t) {
  // The last motion is handled as a move first, so it can pass the threshold or start a drag
  // before the click is decided.
  if (t.delta.x != 0.0f || t.delta.y != 0.0f) move(id, p, t.position, t.delta);
  p.position = t.position;
  bool cancelled = t.phase == TouchPhase::Cancelled;
  GameObject* hit = raycast(t.position);
  GameObject* owner = p.owner.get();
  // Built while the pointer still has its owner and drag state, which are cleared below.
  PointerEvent e = event(id, p, t.position, Vec2(0.0f));
  e.hit = hit;
  e.cancelled = cancelled;
  // The press ends before its handlers run, so a handler that cancels every press (an
  // overlay appearing) does not send this pointer a second up.
  const bool clicked = !cancelled && !p.thresholdPassed && owner && hit && (hit == owner || hit->isChildOf(owner));
  const bool wasDragging = p.dragging;
  GameObject* dragTarget = p.dragTarget.get();
  p.pressed = false;
  p.dragging = false;
  p.owner.reset();
  p.dragTarget.reset();
  send(owner, PointerKind::Up, e);
  if (clicked) send(owner, PointerKind::Click, e);
  if (wasDragging) send(dragTarget, PointerKind::EndDrag, e);
  // The mouse is still over something after its button lifts, so it keeps hovering; a lifted
  // finger is nowhere and leaves everything.
  if (p.mouse) hover(id, p, hit, t.position);
  else exitAll(id, p, t.position);
}

// Touches are still down afterwards, so each pointer is marked voided; routeTouches then ignores
// its moves and its lift sends no second Up.
void UiSystem::cancelAllPresses() {
  for (auto& [id, p] : pointers_) {
    if (!p.pressed) continue;
    PointerEvent e = event(id, p, p.position, Vec2(0.0f));
    e.cancelled = true;
    send(p.owner.get(), PointerKind::Up, e);
    if (p.dragging) send(p.dragTarget.get(), PointerKind::EndDrag, e);
    exitAll(id, p, p.position);
    p.pressed = false;
    p.dragging = false;
    p.owner.reset();
    p.dragTarget.reset();
    p.voided = true;
  }
}

GameObject* UiSystem::pressedObject(int pointerId) const {
  // Looked up with find, so asking about an unknown pointer does not create an entry.
  auto it = pointers_.find(pointerId);
  return it != pointers_.end() && it->second.pressed ? it->second.owner.get() : nullptr;
}

void UiSystem::routeTouches() {
  InputSystem* in = input();
  if (!in) return;
  // Acts only in the frame where focus goes from held to lost, not in each frame without it.
  if (hadAppFocus_ && !in->hasFocus())
    if (InputField* f = focusedField()) f->deactivate();
  hadAppFocus_ = in->hasFocus();

  bool mouseTouch = false;
  for (const Touch& t : in->touches()) {
    if (t.source == TouchSource::Gesture) continue;
    if (t.source == TouchSource::Mouse) mouseTouch = true;
    Pointer& p = pointers_[t.fingerId];
    switch (t.phase) {
      case TouchPhase::Began:
        press(t.fingerId, p, t);
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        // Requires a press seen by this system, so a finger whose start was missed sends nothing.
        if (p.pressed && !p.voided) move(t.fingerId, p, t.position, t.delta);
        break;
      case TouchPhase::Ended:
      case TouchPhase::Cancelled:
        // The cancelled Up has already gone out, so the lift only clears the mark and makes the
        // pointer usable again.
        if (p.voided) {
          p.voided = false;
          if (t.source != TouchSource::Mouse) exitAll(t.fingerId, p, t.position);
        } else if (p.pressed) {
          release(t.fingerId, p, t);
        }
        break;
    }
  }
  // The mouse hovers as pointer 0 while no button is down.
  if (in->mousePresent() && !mouseTouch) {
    Pointer& p = pointers_[0];
    if (!p.pressed) {
      p.mouse = true;
      p.position = in->mousePosition();
      hover(0, p, raycast(p.position), p.position);
    }
  }
  // The wheel needs no press and leaves the pointer state alone; its event goes straight to the
  // nearest Scroll handler under the mouse.
  if (int notches = in->wheelNotches(); notches != 0 && in->mousePresent()) {
    Vec2 at = in->mousePosition();
    GameObject* hit = raycast(at);
    if (GameObject* target = handlerAbove(hit, PointerKind::Scroll)) {
      PointerEvent e;
      e.position = e.pressPosition = at;
      e.scrollNotches = notches;
      e.hit = hit;
      send(target, PointerKind::Scroll, e);
    }
  }
}

// ---- keyboard ----

InputField* UiSystem::focusedField() const {
  // The reference yields null once the field is destroyed, so focus ends without an explicit call.
  Component* c = focused_.get();
  return c ? dynamic_cast<InputField*>(c) : nullptr;
}

void UiSystem::setFocusedField(InputField* f) {
  InputField* old = focusedField();
  if (old == f) return;
  // The new focus is stored before the old field is deactivated, so code run by that call already
  // sees the new field.
  focused_ = f ? Ref<Component>(f) : Ref<Component>();
  if (old) old->deactivate();
  // Asks again instead of using `f`, since the deactivation may have changed the focus.
  if (InputSystem* in = input()) in->setTextInputActive(focusedField() != nullptr);
}

void UiSystem::keyboard() {
  InputSystem* in = input();
  if (!in) return;
  // Repeated each frame to cover a focused field that was destroyed without passing through
  // setFocusedField.
  in->setTextInputActive(focusedField() != nullptr);
  for (const TextEdit& e : in->textEdits()) {
    // Fetched again for each edit, because applying one may drop or move the focus; once no field
    // has it, the remaining edits are discarded.
    InputField* f = focusedField();
    if (!f) break;
    f->applyEdit(e);
  }
}

// ---- frame ----

void UiSystem::uiEvents() {
  // Layout precedes routing so that touches are tested against this frame's rectangles.
  layoutNow();
  routeTouches();
  keyboard();
  tickWidgets();
}

// Clip and alpha are passed by value, so changes made here reach the subtree but not the siblings.
void UiSystem::drawNode(GameObject& o, OverlayWriter& out, std::optional<RectF> clip, float alpha, Vec2 parentSize) {
  if (!o.activeInHierarchy()) return;
  Parts parts = partsOf(o);
  alpha *= parts.alpha;
  RectTransform* rt = parts.rect;
  // Zero alpha skips the whole subtree. Hit tests do not look at alpha; blocksRaycasts is what
  // turns them off.
  if (alpha <= 0.0f || !rt) return;
  if (clip && (clip->width <= 0.0f || clip->height <= 0.0f)) return;
  // The walk carries the parent's size down, so no element looks its parent up.
  const RectF r = rt->rectWithin(parentSize);
  const Mat4& m = o.transform().localToWorld();
  // The screen box is computed on first use and at most once, so an unclipped object without a
  // mask never pays for it.
  std::optional<RectF> onScreen;
  auto screenRect = [&]() -> const RectF& {
    if (!onScreen) onScreen = boxOnScreen(m, r);
    return *onScreen;
  };
  // Being outside the clip skips only this object's own graphics; children may stick out of its
  // rectangle and are still visited.
  if (parts.graphics && (!clip || overlaps(*clip, screenRect()))) {
    out.setScissor(clip);
    const Color tint(1.0f, 1.0f, 1.0f, alpha);
    if (parts.graphicCount <= Parts::kKept) {
      for (int i = 0; i < parts.graphicCount; ++i) parts.graphic[i]->populate(out, m, r, tint);
    } else {
      // More graphics than the array holds, so the components are walked again to draw all of them
      // in order.
      for (size_t i = 0; i < o.componentCount(); ++i) {
        Component* c = o.component(i);
        if (!c || c->destroyed() || !c->enabled()) continue;
        if (auto* g = ui_detail::cachedCast<Graphic>(c)) g->populate(out, m, r, tint);
      }
    }
  }
  // Applied after the object's own graphics, so a mask cuts its children and not the image it sits
  // on.
  if (parts.mask) clip = intersect(clip, screenRect());
  for (size_t i = 0; i < o.childCount(); ++i) drawNode(*o.child(i), out, clip, alpha, r.size());
}

void UiSystem::drawOverlay(OverlayWriter& out) {
  // Widgets may have changed since the event phase, so positions are brought up to date before
  // anything is written.
  layoutNow();
  for (Canvas* c : canvasesInDrawOrder()) drawNode(c->gameObject(), out, std::nullopt, 1.0f, Vec2(0.0f));
  // Leaves the writer unclipped, so the last mask does not cut what is written next.
  out.setScissor(std::nullopt);
}

// Goes through drawOverlay, so checks without a renderer see the same layout and tree walk as a
// drawn frame.
void UiSystem::buildGeometry(FrameGeometry& out, bool joinBatches) {
  out.clear();
  CameraView screen;
  OverlayWriter w(out, screen);
  w.setMergeBatches(joinBatches);
  drawOverlay(w);
  w.flush();
}

}  // namespace engine
