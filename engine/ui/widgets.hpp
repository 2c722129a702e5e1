#pragma once
// Interactive widgets: buttons, toggles, sliders, dropdowns, input fields, scroll views.
// Callbacks are Events: handlers run in order of subscription, and clear() removes all.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/enums.hpp"
#include "engine/core/event.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/pointer.hpp"
#include "engine/ui/rect_transform.hpp"

namespace engine {

struct TextEdit;

// Colours a selectable multiplies into its target graphic for each state.
struct ColorBlock {
  Color normal = Color::white();
  Color highlighted{0.96f, 0.96f, 0.96f, 1.0f};
  Color pressed{0.78f, 0.78f, 0.78f, 1.0f};
  Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
};

// Base of the widgets a pointer presses: interactable flag, hover and press looks.
class Selectable : public Component, public PointerHandler {
 public:
  static void reflect(Reflector<Selectable>& r);

  bool interactable() const { return interactable_; }
  void setInteractable(bool i);
  // Interactable, active, enabled, and no canvas group above says otherwise.
  bool isInteractable() const;
  // The graphic tinted by state: the one named, or the first on this object.
  Graphic* targetGraphic() const;
  void setTargetGraphic(Graphic* g) { target_ = Ref<Graphic>(g); }
  ColorBlock& colors() { return colors_; }
  bool pressed() const { return pressCount_ > 0; }
  bool hovered() const { return hoverCount_ > 0; }

  bool handlesPointer(PointerKind k) const override;
  void onPointer(PointerKind k, const PointerEvent& e) override;
  // Reapplies the state tint.
  void refreshTint() { applyTint(groupsAllowInteraction(gameObject())); }
  // The same, told what the canvas groups above allow (the UI system, every frame).
  void applyTint(bool groupsAllow);

  void onDisable() override;

 protected:
  Ref<Graphic> target_;
  bool interactable_ = true;
  ColorBlock colors_;
  int pressCount_ = 0;
  int hoverCount_ = 0;
};

class Button : public Selectable {
 public:
  static void reflect(Reflector<Button>& r);
  Event<>& onClick() { return onClick_; }
  EventToken addListener(std::function<void()> f) { return onClick_.subscribe(std::move(f)); }
  void removeAllListeners() { onClick_.clear(); }
  // Runs the listeners as a click would (when interactable).
  void click();

  bool handlesPointer(PointerKind k) const override;
  void onPointer(PointerKind k, const PointerEvent& e) override;

 private:
  Event<> onClick_;
};

class Toggle : public Selectable {
 public:
  static void reflect(Reflector<Toggle>& r);
  bool isOn() const { return isOn_; }
  // Notifies only when the state changes.
  void setIsOn(bool on);
  void setIsOnWithoutNotify(bool on);
  Event<bool>& onValueChanged() { return onValueChanged_; }
  // Shown while on.
  GameObject* checkmark() const { return checkmark_.get(); }
  void setCheckmark(GameObject* g);

  bool handlesPointer(PointerKind k) const override;
  void onPointer(PointerKind k, const PointerEvent& e) override;
  void onEnable() override;

 private:
  void showState();
  bool isOn_ = false;
  Ref<GameObject> checkmark_;
  Event<bool> onValueChanged_;
};

// Horizontal, minimum on the left. The fill's right anchor and the handle's anchors follow
// the value; presses and drags move it across the handle's parent rectangle (or the
// fill's, or the slider's own).
class Slider : public Selectable {
 public:
  static void reflect(Reflector<Slider>& r);
  float value() const { return value_; }
  // Clamped (and rounded with whole numbers), then notifies only if it changed.
  void setValue(float v);
  // Clamped and rounded, never notifies.
  void setValueWithoutNotify(float v);
  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  void setMinValue(float v);
  void setMaxValue(float v);
  bool wholeNumbers() const { return whole_; }
  void setWholeNumbers(bool w);
  float normalizedValue() const;
  void setNormalizedValue(float n);
  Event<float>& onValueChanged() { return onValueChanged_; }
  RectTransform* fillRect() const { return fill_.get(); }
  RectTransform* handleRect() const { return handle_.get(); }
  void setFillRect(RectTransform* r);
  void setHandleRect(RectTransform* r);

  bool handlesPointer(PointerKind k) const override;
  void onPointer(PointerKind k, const PointerEvent& e) override;
  bool usesDragThreshold() const override { return false; }
  void onEnable() override;

 private:
  float constrain(float v) const;
  void set(float v, bool notify);
  void updateVisuals();
  void setFromPointer(Vec2 screen);

  float min_ = 0.0f;
  float max_ = 1.0f;
  bool whole_ = false;
  float value_ = 0.0f;
  Ref<RectTransform> fill_;
  Ref<RectTransform> handle_;
  Event<float> onValueChanged_;
};

// A caption and a list of text options; a click opens the list on top of everything, and
// a choice or a tap outside closes it.
class Dropdown : public Selectable {
 public:
  static constexpr int kListSortOrder = 90;
  static void reflect(Reflector<Dropdown>& r);
  const std::vector<std::string>& options() const { return options_; }
  void clearOptions();
  void addOption(std::string text);
  void addOptions(const std::vector<std::string>& texts);
  int value() const { return value_; }
  // Clamped to the options; notifies only if it changed.
  void setValue(int v);
  void setValueWithoutNotify(int v);
  Event<int>& onValueChanged() { return onValueChanged_; }
  UiText* captionText() const { return caption_.get(); }
  void setCaptionText(UiText* t);
  // The caption shows the current option.
  void refreshShownValue();

  bool isOpen() const { return static_cast<bool>(list_); }
  void show();
  void hide();
  // The open list's root (its own canvas), for tests and styling.
  GameObject* listRoot() const { return list_.get(); }
  float itemHeight = 44.0f;
  Color listColor{0.16f, 0.18f, 0.22f, 0.98f};
  Color itemColor{0.24f, 0.27f, 0.32f, 1.0f};
  Color selectedColor{0.35f, 0.55f, 0.85f, 1.0f};
  Color itemTextColor = Color::white();

  bool handlesPointer(PointerKind k) const override;
  void onPointer(PointerKind k, const PointerEvent& e) override;
  void onEnable() override;
  void onDisable() override;

 private:
  int clampIndex(int v) const;
  std::vector<std::string> options_;
  int value_ = 0;
  Ref<UiText> caption_;
  Ref<GameObject> list_;
  Event<int> onValueChanged_;
};

ENGINE_ENUM(ContentType, std::uint8_t, (Standard)(Integer)(Decimal))

// One line of editable text. A click focuses it (SDL text input runs while focused);
// typing, backspace, delete, left, right, home and end edit at the caret; enter or losing
// focus ends the edit.
class InputField : public Selectable {
 public:
  static constexpr double kCaretBlinkSeconds = 0.53;
  static void reflect(Reflector<InputField>& r);

  const std::string& text() const { return text_; }
  // Filtered by the content type and limit; notifies only if the text changed.
  void setText(std::string t);
  void setTextWithoutNotify(std::string t);
  ContentType contentType() const { return contentType_; }
  void setContentType(ContentType t);
  // In code points; 0 means none.
  int characterLimit() const { return characterLimit_; }
  void setCharacterLimit(int n);
  Event<const std::string&>& onValueChanged() { return onValueChanged_; }
  Event<const std::string&>& onEndEdit() { return onEndEdit_; }
  UiText* textComponent() const { return textComponent_.get(); }
  void setTextComponent(UiText* t);
  GameObject* placeholder() const { return placeholder_.get(); }
  void setPlaceholder(GameObject* p);

  bool focused() const { return focused_; }
  void activate();
  // Ends the edit: onEndEdit runs once.
  void deactivate();
  // Caret, in code points from the start.
  size_t caret() const { return caret_; }
  void setCaret(size_t c);
  bool caretVisible() const;
  // One editing action (the UI system feeds the focused field).
  void applyEdit(const TextEdit& e);
  // Per frame: display, placeholder, caret blink.
  void tick(double realTime);

  bool handlesPointer(PointerKind k) const override;
  void onPointer(PointerKind k, const PointerEvent& e) override;
  void onDisable() override;
  void onEnable() override;

 private:
  bool accepts(char32_t c, const std::u32string& text, size_t at) const;
  std::string filter(std::string_view t) const;
  void insert(char32_t c);
  void changed();
  void refreshDisplay();
  void placeCaret();

  std::string text_;
  ContentType contentType_ = ContentType::Standard;
  int characterLimit_ = 0;
  Ref<UiText> textComponent_;
  Ref<GameObject> placeholder_;
  Ref<GameObject> caretObject_;
  Event<const std::string&> onValueChanged_;
  Event<const std::string&> onEndEdit_;
  bool focused_ = false;
  size_t caret_ = 0;
  double focusTime_ = 0.0;
  double now_ = 0.0;
};

// Drags (past the threshold, handed over from the widgets inside) and the wheel move the
// content over a clipped viewport, clamped so the content always covers it (smaller
// content sits at the top left). Inertia is optional; there are no elastic edges.
class ScrollView : public Component, public PointerHandler {
 public:
  static void reflect(Reflector<ScrollView>& r);

  RectTransform* content() const { return content_.get(); }
  void setContent(RectTransform* c) { content_ = Ref<RectTransform>(c); }
  // The clipping rectangle; the scroll view's own when unset.
  RectTransform* viewport() const;
  void setViewport(RectTransform* v) { viewport_ = Ref<RectTransform>(v); }
  bool horizontal = false;
  bool vertical = true;
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept per second
  float scrollSensitivity = 40.0f;  // units per wheel notch
  // The content's layout sizes it along the scrolled axes.
  bool fitContentToLayout = false;

  Vec2 velocity() const { return velocity_; }
  void stopMovement() { velocity_ = Vec2(0.0f); }
  bool dragging() const { return dragging_; }
  // 0 at the left/bottom end, 1 at the right/top end.
  float horizontalNormalizedPosition() const;
  float verticalNormalizedPosition() const;
  void setHorizontalNormalizedPosition(float n);
  void setVerticalNormalizedPosition(float n);

  // Per frame, with the real frame time: inertia, fitting and clamping.
  void tick(float dt);
  // Clamps the content now.
  void clampContent();

  bool handlesPointer(PointerKind k) const override;
  void onPointer(PointerKind k, const PointerEvent& e) override;

 private:
  // Content and viewport rectangles in viewport-local units.
  bool bounds(RectF& view, RectF& content) const;
  void moveContentBy(Vec2 viewportDelta);
  Vec2 clampOffset() const;

  Ref<RectTransform> content_;
  Ref<RectTransform> viewport_;
  Vec2 velocity_{0.0f};
  bool dragging_ = false;
  Vec2 dragStartLocal_{0.0f};
  Vec2 dragStartContent_{0.0f};
  Vec2 lastContent_{0.0f};
};

}  // namespace engine
