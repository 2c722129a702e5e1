/*
 * Turns keyboard edits and clicks into changes of a single-line text, and mirrors the result into
 * a text widget, a placeholder and a blinking caret bar. Typed characters and strings set from
 * code pass the same accepts() rule, the strings by way of filter(). The caret index counts code
 * points, so the UTF-8 text is decoded before an edit and encoded after it. activate() has to come
 * before applyEdit(), which ignores edits without focus; tick() then supplies the time that drives
 * the blink and repositions the caret object.
 */
#include <cmath>

#include "engine/core/scene.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/widgets.hpp"

namespace engine {

namespace {
bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool isSign(char32_t c) { return c == '-' || c == '+'; }
bool isPoint(char32_t c) { return c == '.' || c == ','; }
}  // namespace

void InputField::reflect(Reflector<InputField>& r) {
  r.base<Selectable>()
      .field("text", &InputField::text_)
      .field("contentType", &InputField::contentType_)
      .field("characterLimit", &InputField::characterLimit_)
      .field("textComponent", &InputField::textComponent_)
      .field("placeholder", &InputField::placeholder_);
}

// Judges `c` as if inserted at `at`. Control characters, newline and tab included, are refused for
// any content type. In a Decimal field "-5" takes a digit after the sign but nothing before it,
// and "1,5" takes no further point, since comma and full stop count as the same.
bool InputField::accepts(char32_t c, const std::u32string& text, size_t at) const {
  if (c < 0x20 || c == 0x7F || c == kInvalidCodepoint) return false;
  if (contentType_ == ContentType::Standard) return true;
  bool signed0 = !text.empty() && isSign(text[0]);
  // Nothing goes in front of a leading sign.
  if (at == 0 && signed0) return false;
  if (isDigit(c)) return true;
  if (isSign(c)) return at == 0;
  if (contentType_ == ContentType::Decimal && isPoint(c)) {
    for (char32_t t : text)
      if (isPoint(t)) return false;
    return true;
  }
  return false;
}

// Replays the string as if typed at the end, so refused characters do not use up the limit.
// Decimal "1-2.3.4" becomes "12.34": the minus is not first and the second point is one too many.
std::string InputField::filter(std::string_view t) const {
  std::u32string in = decodeUtf8(t), out;
  for (char32_t c : in) {
    if (characterLimit_ > 0 && out.size() >= static_cast<size_t>(characterLimit_)) break;
    if (accepts(c, out, out.size())) out.push_back(c);
  }
  return encodeUtf8(out);
}

// Compares after filtering, so input that filters back to the current text raises nothing.
// Listeners run last, once text, caret and display agree.
void InputField::setText(std::string t) {
  std::string f = filter(t);
  if (f == text_) return;
  text_ = std::move(f);
  caret_ = std::min(caret_, decodeUtf8(text_).size());
  refreshDisplay();
  onValueChanged_.raise(text_);
}

void InputField::setTextWithoutNotify(std::string t) {
  text_ = filter(t);
  caret_ = std::min(caret_, decodeUtf8(text_).size());
  refreshDisplay();
}

void InputField::setContentType(ContentType t) {
  contentType_ = t;
  setTextWithoutNotify(text_);
}

// Zero means no limit, and a negative number becomes zero. Text that is now too long is cut
// without raising onValueChanged_.
void InputField::setCharacterLimit(int n) {
  characterLimit_ = std::max(0, n);
  setTextWithoutNotify(text_);
}

void InputField::setTextComponent(UiText* t) {
  textComponent_ = Ref<UiText>(t);
  refreshDisplay();
}

void InputField::setPlaceholder(GameObject* p) {
  placeholder_ = Ref<GameObject>(p);
  refreshDisplay();
}

void InputField::refreshDisplay() {
  if (UiText* t = textComponent_.get())
    if (t->text() != text_) t->setText(text_);
  if (GameObject* p = placeholder_.get())
    if (p->activeSelf() != text_.empty()) p->setActive(text_.empty());
}

void InputField::activate() {
  if (focused_ || !isInteractable()) return;
  focused_ = true;
  caret_ = decodeUtf8(text_).size();
  focusTime_ = now_ = scene().time().realTime();
  if (UiSystem* ui = UiSystem::of(scene())) ui->setFocusedField(this);
  placeCaret();
}

void InputField::deactivate() {
  if (!focused_) return;
  // Cleared first, so a listener that calls deactivate() again returns at the guard above.
  focused_ = false;
  // Another field may already hold the focus, and its claim must survive.
  if (UiSystem* ui = UiSystem::of(scene()))
    if (ui->focusedField() == this) ui->setFocusedField(nullptr);
  if (GameObject* c = caretObject_.get()) c->setActive(false);
  onEndEdit_.raise(text_);
}

void InputField::setCaret(size_t c) {
  caret_ = std::min(c, decodeUtf8(text_).size());
  focusTime_ = now_;
}

bool InputField::caretVisible() const {
  if (!focused_) return false;
  // Lit for the first half of each cycle: 1.5 blink times after focusTime_ the caret is dark, at
  // 2.5 the phase is 0.5 and it is lit again.
  double phase = std::fmod(now_ - focusTime_, 2.0 * kCaretBlinkSeconds);
  return phase < kCaretBlinkSeconds;
}

void InputField::changed() {
  focusTime_ = now_;  // the caret stays lit while typing
  refreshDisplay();
  onValueChanged_.raise(text_);
}

void InputField::insert(char32_t c) {
  std::u32string t = decodeUtf8(text_);
  if (characterLimit_ > 0 && t.size() >= static_cast<size_t>(characterLimit_)) return;
  size_t at = std::min(caret_, t.size());
  if (!accepts(c, t, at)) return;
  t.insert(t.begin() + static_cast<std::ptrdiff_t>(at), c);
  text_ = encodeUtf8(t);
  caret_ = at + 1;
  changed();
}

void InputField::applyEdit(const TextEdit& e) {
  if (!focused_) return;
  std::u32string t = decodeUtf8(text_);
  caret_ = std::min(caret_, t.size());
  switch (e.kind) {
    case TextEditKind::Insert:
      for (char32_t c : decodeUtf8(e.text)) {
        // A listener raised by the previous character may have ended the editing. It may also have
        // changed the text, which is why insert() decodes text_ afresh instead of using `t`.
        if (!focused_) break;
        insert(c);
      }
      break;
    case TextEditKind::Backspace:
      if (caret_ == 0) break;
      t.erase(caret_ - 1, 1);
      text_ = encodeUtf8(t);
      --caret_;
      changed();
      break;
    case TextEditKind::Delete:
      if (caret_ >= t.size()) break;
      t.erase(caret_, 1);
      text_ = encodeUtf8(t);
      changed();
      break;
    case TextEditKind::Left:
      setCaret(caret_ > 0 ? caret_ - 1 : 0);
      break;
    case TextEditKind::Right:
      setCaret(caret_ + 1);
      break;
    case TextEditKind::Home:
      setCaret(0);
      break;
    case TextEditKind::End:
      setCaret(t.size());
      break;
    case TextEditKind::Submit:
      deactivate();
      break;
  }
}

void InputField::placeCaret() {
  UiText* text = textComponent_.get();
  if (!text) return;
  GameObject* c = caretObject_.get();
  // Created on first need as a child of the text, and no raycast target, so it does not take
  // clicks meant for the field.
  if (!c) {
    c = scene().createObject("Caret", &text->gameObject());
    c->addComponent<RectTransform>();
    auto* img = c->addComponent<UiImage>();
    img->setRaycastTarget(false);
    caretObject_ = c->ref();
  }
  bool show = caretVisible();
  if (c->activeSelf() != show) c->setActive(show);
  if (!show) return;
  Vec2 base;
  float h = 0.0f;
  if (!text->caretPosition(caret_, base, h)) return;
  auto* rt = c->getComponent<RectTransform>();
  RectTransform* parent = text->rectTransform();
  Vec2 pivot = parent ? parent->pivot() : Vec2(0.5f);
  // Anchored at the text's pivot, so the anchored position is the text's local point.
  if (rt->anchorMin() != pivot || rt->anchorMax() != pivot) rt->setAnchors(pivot, pivot);
  if (rt->pivot() != Vec2(0.5f, 0.0f)) rt->setPivot(Vec2(0.5f, 0.0f));
  float descent = text->font() ? text->font()->descent(text->fontSize()) : -0.2f * h;
  Vec2 size(std::max(2.0f, text->fontSize() * 0.08f), h);
  if (rt->sizeDelta() != size) rt->setSizeDelta(size);
  // The bar's pivot is its bottom centre, and the negative descent lowers that point from the
  // baseline to the bottom of the line.
  Vec2 pos(base.x, base.y + descent);
  if (rt->anchoredPosition() != pos) rt->setAnchoredPosition(pos);
  if (auto* img = c->getComponent<UiImage>()) img->setColor(text->color());
}

void InputField::tick(double realTime) {
  now_ = realTime;
  // Fields can be written directly, past the setters, so the display is compared with text_ on
  // each tick.
  refreshDisplay();
  // Without focus this still runs for an existing caret, to hide it, but does not create one.
  if (focused_ || caretObject_) placeCaret();
}

bool InputField::handlesPointer(PointerKind k) const {
  return k == PointerKind::Click || Selectable::handlesPointer(k);
}

void InputField::onPointer(PointerKind k, const PointerEvent& e) {
  if (k != PointerKind::Click) return Selectable::onPointer(k, e);
  if (!isInteractable()) return;
  // Has to precede setCaret() below, because gaining focus moves the caret to the end of the text.
  activate();
  // The caret goes where the click was.
  if (UiText* t = textComponent_.get())
    if (RectTransform* rt = t->rectTransform()) {
      Vec2 local;
      if (rt->screenToLocal(e.position, local)) setCaret(t->indexAt(local));
    }
}

void InputField::onEnable() {
  text_ = filter(text_);  // a template's text obeys the content type too
  refreshDisplay();
}

void InputField::onDisable() {
  Selectable::onDisable();
  deactivate();
}

}  // namespace engine
