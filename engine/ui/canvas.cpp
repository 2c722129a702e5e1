/*
 * Sizes a top canvas from the screen, moves and scales its object so that units become pixels, and
 * lays out the rectangles below it. A canvas with another enabled canvas above it hands its
 * rectangle to that tree instead. Enabling registers the canvas with the scene's UiSystem before
 * either path is taken, and disabling or destroying takes it out again. The group queries at the
 * end climb the same parent chain to combine alpha and interactability.
 */
#include "engine/ui/canvas.hpp"

#include "engine/core/scene.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"

namespace engine {

void Canvas::reflect(Reflector<Canvas>& r) {
  r.field("sortOrder", &Canvas::sortOrder_).field("referenceWidth", &Canvas::referenceWidth_);
}

void Canvas::setReferenceWidth(float w) {
  referenceWidth_ = w > 0.0f ? w : kDefaultReferenceWidth;
  // Before a screen size is known there is nothing to lay out, so the new width waits for the next
  // refresh.
  if (screen_.x > 0.0f) refresh(screen_);
}

RectTransform& Canvas::rectTransform() {
  RectTransform* r = gameObject().getComponent<RectTransform>();
  if (!r) r = gameObject().addComponent<RectTransform>();
  return *r;
}

void Canvas::computeFor(Vec2 screen) {
  screen_ = screen;
  // Reflection is bound to the member itself and bypasses the setter's check, so the fallback for
  // zero or negative widths is repeated here.
  float ref = referenceWidth_ > 0.0f ? referenceWidth_ : kDefaultReferenceWidth;
  scale_ = screen.x > 0.0f ? screen.x / ref : 1.0f;
  // A 1650 x 825 screen with reference 1100 gives scale 1.5 and size 1100 x 550.
  size_ = Vec2(ref, screen.x > 0.0f ? ref * screen.y / screen.x : 0.0f);
}

void Canvas::refresh(Vec2 screen) {
  computeFor(screen);
  RectTransform& rt = rectTransform();
  // The root rectangle sits centred on the screen; its transform turns units into pixels.
  Transform& t = transform();
  Vec3 centre(screen.x * 0.5f, screen.y * 0.5f, 0.0f);
  if (t.position() != centre) t.setPosition(centre);
  if (t.rotation() != identityQuat()) t.setRotation(identityQuat());
  Vec3 s(scale_, scale_, 1.0f);
  if (t.localScale() != s) t.setLocalScale(s);
  rt.setRootRect(size_);
  rt.syncTree();
}

Canvas* Canvas::parentCanvas() const {
  const TypeInfo& type = TypeRegistry::of<Canvas>();
  // Starts at the parent, so a canvas never finds itself, and skips disabled canvases, so nesting
  // can change when one above is toggled.
  for (const GameObject* p = gameObject().parent(); p; p = p->parent())
    for (size_t i = 0; i < p->componentCount(); ++i) {
      Component* c = p->component(i);
      if (c && !c->destroyed() && c->enabled() && &c->type() == &type) return static_cast<Canvas*>(c);
    }
  return nullptr;
}

Canvas* Canvas::rootCanvas() {
  Canvas* c = this;
  while (Canvas* up = c->parentCanvas()) c = up;
  return c;
}

void Canvas::handToParent() {
  RectTransform& rt = rectTransform();
  if (rt.drivenByCanvas()) {
    // Only a canvas that was driven until now has its scale reset; one that was already nested
    // keeps whatever scale it was given.
    rt.setDrivenByCanvas(false);
    // The screen's units-to-pixels scale comes from the top canvas alone.
    if (transform().localScale() != Vec3(1.0f)) transform().setLocalScale(Vec3(1.0f));
  }
  rt.sync();
}

void Canvas::onCreate() { rectTransform().setDrivenByCanvas(!nested()); }

void Canvas::onEnable() {
  UiSystem* ui = UiSystem::of(scene());
  if (ui) ui->addCanvas(*this);
  if (nested()) {
    handToParent();
    return;
  }
  refresh(ui ? ui->screenSize() : Screen::size());
}

void Canvas::onDisable() {
  if (UiSystem* ui = UiSystem::of(scene())) ui->removeCanvas(*this);
}

void Canvas::onDestroy() { onDisable(); }

void CanvasGroup::reflect(Reflector<CanvasGroup>& r) {
  r.field("alpha", &CanvasGroup::alpha)
      .field("interactable", &CanvasGroup::interactable)
      .field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

void RectMask::reflect(Reflector<RectMask>&) {}

namespace {
template <class F>
void forEachGroupAbove(const GameObject& o, F&& f) {
  const TypeInfo& type = TypeRegistry::of<CanvasGroup>();
  for (const GameObject* p = &o; p; p = p->parent())
    for (size_t i = 0; i < p->componentCount(); ++i) {
      Component* c = p->component(i);
      if (c && !c->destroyed() && c->enabled() && &c->type() == &type) f(*static_cast<CanvasGroup*>(c));
    }
}
}  // namespace

float groupAlpha(const GameObject& o) {
  float a = 1.0f;
  // Groups of 0.5 and 0.4 on the chain give 0.2; with none the result stays 1.
  forEachGroupAbove(o, [&](CanvasGroup& g) { a *= g.alpha; });
  return a;
}

bool groupsAllowInteraction(const GameObject& o) {
  bool ok = true;
  forEachGroupAbove(o, [&](CanvasGroup& g) { ok = ok && g.interactable; });
  return ok;
}

}  // namespace engine
