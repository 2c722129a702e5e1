/*
 * Turns pointer events into state, looks and change events for buttons, toggles, sliders and
 * dropdowns. Selectable counts presses and hovers and picks a tint from them; the derived widgets
 * handle their own pointer kinds and must pass the press and hover kinds down to it, or those
 * looks stop working. The notifying setters store the value, update what is shown and then raise
 * the event, so a listener reads the finished state. reflect binds the raw members and not the
 * setters, so the onEnable methods bring value and display back in line without notifying.
 */
#include "engine/ui/widgets.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/ui_cast.hpp"
#include "engine/ui/ui_system.hpp"

namespace engine {

// ---- Selectable ----

void Selectable::reflect(Reflector<Selectable>& r) {
  r.field("interactable", &Selectable::interactable_).field("targetGraphic", &Selectable::target_);
}

// The press and hover counts are left alone, so a widget made interactable again while still held
// goes straight to its pressed tint.
void Selectable::setInteractable(bool i) {
  interactable_ = i;
  refreshTint();
}

bool Selectable::isInteractable() const {
  return interactable_ && isActiveAndEnabled() && groupsAllowInteraction(gameObject());
}

Graphic* Selectable::targetGraphic() const {
  // An unset target, or one whose object is gone, falls through to the search below, which takes
  // the first live Graphic in component order.
  if (Graphic* g = target_.get()) return g;
  const GameObject& o = gameObject();
  for (size_t i = 0; i < o.componentCount(); ++i) {
    Component* c = o.component(i);
    if (c->destroyed()) continue;
    if (auto* g = ui_detail::cachedCast<Graphic>(c)) return g;
  }
  return nullptr;
}

bool Selectable::handlesPointer(PointerKind k) const {
  return k == PointerKind::Down || k == PointerKind::Up || k == PointerKind::Enter || k == PointerKind::Exit;
}

// Counts, not flags, because several pointers can be on one widget: with two presses, the first Up
// leaves the count at 1 and the widget still pressed.
void Selectable::onPointer(PointerKind k, const PointerEvent&) {
  switch (k) {
    case PointerKind::Down:
      ++pressCount_;
      break;
    case PointerKind::Up:
      // An Up can arrive after onDisable has zeroed the count, so it stops at 0; a count of -1
      // would swallow the next press.
      pressCount_ = std::max(0, pressCount_ - 1);
      break;
    case PointerKind::Enter:
      ++hoverCount_;
      break;
    case PointerKind::Exit:
      hoverCount_ = std::max(0, hoverCount_ - 1);
      break;
    default:
      break;
  }
  refreshTint();
}

void Selectable::applyTint(bool groupsAllow) {
  Graphic* g = targetGraphic();
  if (!g) return;
  // The same conditions as isInteractable, with the group answer passed in by the caller. The
  // order below sets priority: disabled beats pressed, and pressed beats hovered.
  bool usable = groupsAllow && interactable_ && isActiveAndEnabled();
  const Color& c = !usable     ? colors_.disabled
                   : pressed() ? colors_.pressed
                   : hovered() ? colors_.highlighted
                               : colors_.normal;
  g->setStateTint(c);
}

// Forgets pointers that were down or over the widget, so it does not come back looking pressed. An
// override has to call this, as Dropdown does.
void Selectable::onDisable() {
  pressCount_ = 0;
  hoverCount_ = 0;
}

// ---- Button ----

void Button::reflect(Reflector<Button>& r) { r.base<Selectable>(); }

void Button::click() {
  if (isInteractable()) onClick_.raise();
}

bool Button::handlesPointer(PointerKind k) const { return k == PointerKind::Click || Selectable::handlesPointer(k); }

void Button::onPointer(PointerKind k, const PointerEvent& e) {
  if (k == PointerKind::Click) return click();
  Selectable::onPointer(k, e);
}

// ---- Toggle ----

void Toggle::reflect(Reflector<Toggle>& r) {
  r.base<Selectable>().field("isOn", &Toggle::isOn_).field("checkmark", &Toggle::checkmark_);
}

void Toggle::setIsOn(bool on) {
  // Also ends recursion: a listener that sets the same state again returns here without raising a
  // second event.
  if (on == isOn_) return;
  isOn_ = on;
  showState();
  onValueChanged_.raise(on);
}

void Toggle::setIsOnWithoutNotify(bool on) {
  // No early return, so this also puts right a checkmark that has drifted from isOn_.
  isOn_ = on;
  showState();
}

void Toggle::setCheckmark(GameObject* g) {
  checkmark_ = Ref<GameObject>(g);
  showState();
}

void Toggle::showState() {
  if (GameObject* c = checkmark_.get())
    if (c->activeSelf() != isOn_) c->setActive(isOn_);
}

bool Toggle::handlesPointer(PointerKind k) const { return k == PointerKind::Click || Selectable::handlesPointer(k); }

void Toggle::onPointer(PointerKind k, const PointerEvent& e) {
  if (k == PointerKind::Click) {
    if (isInteractable()) setIsOn(!isOn_);
    return;
  }
  Selectable::onPointer(k, e);
}

void Toggle::onEnable() { showState(); }

// ---- Slider ----

void Slider::reflect(Reflector<Slider>& r) {
  r.base<Selectable>()
      .field("minValue", &Slider::min_)
      .field("maxValue", &Slider::max_)
      .field("wholeNumbers", &Slider::whole_)
      .field("value", &Slider::value_)
      .field("fillRect", &Slider::fill_)
      .field("handleRect", &Slider::handle_);
}

float Slider::constrain(float v) const {
  // Sorts the bounds because min_ may be above max_. Such a slider runs backwards: with min 10 and
  // max 0, a value of 2.5 sits at 0.75 of the way.
  float lo = std::min(min_, max_), hi = std::max(min_, max_);
  v = clamp(v, lo, hi);
  if (whole_) v = roundHalfEven(v);
  return v;
}

void Slider::set(float v, bool notify) {
  v = constrain(v);
  // The visuals need a refresh even when the value stays, since its place depends on the range: 5
  // in 0..10 sits at 0.5, and raising the maximum to 20 moves it to 0.25 without an event.
  if (v == value_) {
    updateVisuals();
    return;
  }
  value_ = v;
  updateVisuals();
  if (notify) onValueChanged_.raise(value_);
}

void Slider::setValue(float v) { set(v, true); }
void Slider::setValueWithoutNotify(float v) { set(v, false); }

void Slider::setMinValue(float v) {
  if (v == min_) return;
  // The stored value is constrained again by the new range, and listeners hear of it if that
  // changes it: value 2 with a new minimum of 3 becomes 3.
  min_ = v;
  set(value_, true);
}

void Slider::setMaxValue(float v) {
  if (v == max_) return;
  max_ = v;
  set(value_, true);
}

void Slider::setWholeNumbers(bool w) {
  if (w == whole_) return;
  whole_ = w;
  set(value_, true);
}

// An empty range would mean dividing by zero, so it counts as the left end.
float Slider::normalizedValue() const { return min_ == max_ ? 0.0f : inverseLerp(min_, max_, value_); }

void Slider::setNormalizedValue(float n) { setValue(lerpUnclamped(min_, max_, clamp01(n))); }

void Slider::setFillRect(RectTransform* r) {
  fill_ = Ref<RectTransform>(r);
  updateVisuals();
}

void Slider::setHandleRect(RectTransform* r) {
  handle_ = Ref<RectTransform>(r);
  updateVisuals();
}

// Writes just the x anchors and keeps y as laid out. At n 0.25 the fill spans 0 to 0.25 and the
// handle has both anchors at 0.25; the comparisons skip setAnchors when nothing moved.
void Slider::updateVisuals() {
  float n = normalizedValue();
  if (RectTransform* f = fill_.get()) {
    Vec2 mx = f->anchorMax();
    if (mx.x != n || f->anchorMin().x != 0.0f) f->setAnchors(Vec2(0.0f, f->anchorMin().y), Vec2(n, mx.y));
  }
  if (RectTransform* h = handle_.get()) {
    if (h->anchorMin().x != n || h->anchorMax().x != n)
      h->setAnchors(Vec2(n, h->anchorMin().y), Vec2(n, h->anchorMax().y));
  }
}

void Slider::setFromPointer(Vec2 screen) {
  RectTransform* area = nullptr;
  if (RectTransform* h = handle_.get()) area = h->parentRect();
  if (!area)
    if (RectTransform* f = fill_.get()) area = f->parentRect();
  if (!area) area = gameObject().getComponent<RectTransform>();
  if (!area) return;
  Vec2 local;
  if (!area->screenToLocal(screen, local)) return;
  RectF r = area->rect();
  // Guards the division below. With r.x -100 and width 200, a local x of 50 gives 150 / 200 =
  // 0.75. Positions beyond either edge are clamped by setNormalizedValue, so a drag past the end
  // holds the end value.
  if (r.width <= 0.0f) return;
  setNormalizedValue((local.x - r.x) / r.width);
}

bool Slider::handlesPointer(PointerKind k) const {
  return k == PointerKind::BeginDrag || k == PointerKind::Drag || k == PointerKind::EndDrag ||
         Selectable::handlesPointer(k);
}

void Slider::onPointer(PointerKind k, const PointerEvent& e) {
  if ((k == PointerKind::Down || k == PointerKind::Drag) && isInteractable()) setFromPointer(e.position);
  // Press and hover are counted even when the slider is not interactable, which keeps each Down
  // matched with its Up. Drag kinds stop here, as Selectable does not handle them.
  if (Selectable::handlesPointer(k)) Selectable::onPointer(k, e);
}

void Slider::onEnable() { set(value_, false); }

// ---- Dropdown ----

void Dropdown::reflect(Reflector<Dropdown>& r) {
  r.base<Selectable>()
      .field("options", &Dropdown::options_)
      .field("value", &Dropdown::value_)
      .field("captionText", &Dropdown::caption_)
      .field("itemHeight", &Dropdown::itemHeight);
}

int Dropdown::clampIndex(int v) const {
  // Without options the upper bound would be -1, below the lower one. An index of 0 therefore does
  // not prove that an option exists; with three options, 7 becomes 2 and -1 becomes 0.
  if (options_.empty()) return 0;
  return clamp(v, 0, static_cast<int>(options_.size()) - 1);
}

void Dropdown::clearOptions() {
  options_.clear();
  // The index is reset without raising onValueChanged_.
  value_ = 0;
  refreshShownValue();
}

void Dropdown::addOption(std::string text) {
  options_.push_back(std::move(text));
  // The index stays put, yet the caption may change: the first option added to an empty list is
  // shown at once, because value_ is already 0.
  refreshShownValue();
}

void Dropdown::addOptions(const std::vector<std::string>& texts) {
  options_.insert(options_.end(), texts.begin(), texts.end());
  refreshShownValue();
}

void Dropdown::setValue(int v) {
  v = clampIndex(v);
  if (v == value_) return;
  value_ = v;
  refreshShownValue();
  onValueChanged_.raise(value_);
}

void Dropdown::setValueWithoutNotify(int v) {
  value_ = clampIndex(v);
  refreshShownValue();
}

void Dropdown::setCaptionText(UiText* t) {
  caption_ = Ref<UiText>(t);
  refreshShownValue();
}

void Dropdown::refreshShownValue() {
  if (UiText* t = caption_.get())
    t->setText(options_.empty() ? std::string() : options_[static_cast<size_t>(clampIndex(value_))]);
}

void Dropdown::show() {
  // A live list_ means the list is open. Rows are built once per opening, so options added while
  // it is open appear the next time.
  if (list_ || !isInteractable()) return;
  RectTransform* own = gameObject().getComponent<RectTransform>();
  if (!own) return;
  Scene& s = scene();
  Canvas* ownCanvas = own->canvas();

  GameObject* root = s.createObject("Dropdown List");
  root->addComponent<RectTransform>();
  Canvas* canvas = root->addComponent<Canvas>();
  canvas->setSortOrder(kListSortOrder);
  if (ownCanvas) canvas->setReferenceWidth(ownCanvas->referenceWidth());
  list_ = root->ref();

  // A transparent blocker takes taps outside the list and closes it.
  GameObject* blocker = s.createObject("Blocker", root);
  blocker->addComponent<RectTransform>()->stretchToParent();
  blocker->addComponent<UiImage>()->setColor(Color::clear());
  // The listeners hold a Ref and not this, because the list is a separate object tree and the
  // dropdown may be gone when a tap arrives.
  Ref<Dropdown> self(this);
  blocker->addComponent<Button>()->addListener([self] {
    if (Dropdown* d = self.get()) d->hide();
  });

  const float pad = 4.0f;
  const int n = static_cast<int>(options_.size());
  float width = own->rect().width;
  // Five options at the default item height give 5 * 44 + 2 * 4 = 228 units.
  float height = float(n) * itemHeight + 2.0f * pad;
  GameObject* panel = s.createObject("List", root);
  auto* prt = panel->addComponent<RectTransform>();
  auto corners = own->worldCorners();
  // Below the dropdown when it fits on screen, else above it.
  float pixels = height * canvas->scaleFactor();
  // corners[0] is the lower left corner and corners[1] the upper left, with y growing upwards from
  // 0 at the screen's bottom. 228 units at scale 2 need 456 pixels: a corner at y 500 opens below,
  // one at y 300 opens above. The pivot is the panel corner that touches the dropdown.
  bool below = corners[0].y - pixels >= 0.0f;
  prt->setPivot(below ? Vec2(0.0f, 1.0f) : Vec2(0.0f, 0.0f));
  prt->setSizeDelta(Vec2(width, height));
  prt->setWorldPosition(below ? corners[0] : corners[1]);
  panel->addComponent<UiImage>()->setColor(listColor);

  float fontSize = caption_ ? caption_->fontSize() : 24.0f;
  for (int i = 0; i < n; ++i) {
    GameObject* item = s.createObject("Item " + std::to_string(i) + ": " + options_[size_t(i)], panel);
    auto* irt = item->addComponent<RectTransform>();
    // Each row stretches along the panel's top edge. The negative width delta leaves pad free on
    // both sides, and the height is 2 short of the step, which makes the gap between rows. At the
    // default height, row 2 starts at -4 - 2 * 44 = -92.
    irt->setAnchors(Vec2(0.0f, 1.0f), Vec2(1.0f, 1.0f));
    irt->setPivot(Vec2(0.5f, 1.0f));
    irt->setSizeDelta(Vec2(-2.0f * pad, itemHeight - 2.0f));
    irt->setAnchoredPosition(Vec2(0.0f, -pad - float(i) * itemHeight));
    item->addComponent<UiImage>()->setColor(i == value_ ? selectedColor : itemColor);
    item->addComponent<Button>()->addListener([self, i] {
      if (Dropdown* d = self.get()) {
        // Picking the current option raises no event, since setValue returns early, but the list
        // still closes.
        d->setValue(i);
        d->hide();
      }
    });
    GameObject* label = s.createObject("Label", item);
    auto* lrt = label->addComponent<RectTransform>();
    lrt->stretchToParent();
    lrt->setOffsetMin(Vec2(12.0f, 0.0f));
    lrt->setOffsetMax(Vec2(-12.0f, 0.0f));
    auto* t = label->addComponent<UiText>();
    t->setText(options_[size_t(i)]);
    t->setFontSize(fontSize);
    t->setColor(itemTextColor);
    t->setWrap(false);
    t->setOverflow(TextOverflow::Ellipsis);
  }
}

void Dropdown::hide() {
  if (GameObject* l = list_.get()) scene().destroy(l);
  // Dropped at once, so isOpen() is false and show() can build a new list whenever the destroy
  // takes effect.
  list_.reset();
}

bool Dropdown::handlesPointer(PointerKind k) const { return k == PointerKind::Click || Selectable::handlesPointer(k); }

void Dropdown::onPointer(PointerKind k, const PointerEvent& e) {
  if (k == PointerKind::Click) {
    if (!isInteractable()) return;
    if (list_) hide();
    else show();
    return;
  }
  Selectable::onPointer(k, e);
}

void Dropdown::onEnable() {
  value_ = clampIndex(value_);
  refreshShownValue();
}

// The list's root is not created under the dropdown, so disabling the dropdown would leave it on
// screen without this hide().
void Dropdown::onDisable() {
  Selectable::onDisable();
  hide();
}

}  // namespace engine
