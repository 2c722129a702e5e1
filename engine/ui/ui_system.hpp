#pragma once
// The widget layer's share of the frame. In the event phase it lays out every canvas, then
// routes this frame's touches (mouse included) to the widgets and feeds the focused input
// field. It is the scene's screen overlay: when the renderer draws overlays it lays out
// again and writes every canvas, in screen pixels from the bottom left.
//
// Routing, per pointer (finger id; the mouse is 0):
//  - a press goes to the nearest object at or above the hit that handles Down (or else
//    Click); that object owns the press and gets its Up wherever the pointer is;
//  - a Click follows when the release is over the owner or below it and the pointer never
//    moved the drag threshold (10 px by default) from where it pressed;
//  - past the threshold the nearest drag handler at or above the hit gets BeginDrag, Drag
//    and EndDrag, so a button inside a scroll view gets its Up but no Click;
//  - Enter and Exit follow the hovered chain; a finger also exits after its release;
//  - every press gets exactly one Up, marked cancelled after a cancelled touch, a focus
//    loss, or cancelAllPresses() (an overlay appearing).
// Touches made up by the desktop gestures (wheel pinch, right-drag pan) are left to the
// camera; they still count for the over-UI tests.
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/scene.hpp"
#include "engine/render/overlay.hpp"
#include "engine/ui/pointer.hpp"

namespace engine {

class Canvas;
class InputField;
class InputSystem;
class ScrollView;
class Selectable;
class LayoutGroup;
class RectTransform;
struct Touch;

class UiSystem : public System, public ScreenOverlay {
 public:
  static constexpr float kDefaultDragThreshold = 10.0f;

  explicit UiSystem(Scene& scene);
  ~UiSystem() override;
  // The scene's UI system, or null.
  static UiSystem* of(Scene& scene);

  // The screen the canvases fit, in pixels: the renderer's screen unless overridden.
  Vec2 screenSize() const;
  void setScreenSize(Vec2 pixels) { screenOverride_ = pixels; }
  void clearScreenSize() { screenOverride_.reset(); }

  float dragThreshold() const { return dragThreshold_; }
  void setDragThreshold(float pixels) { dragThreshold_ = pixels; }

  // Canvases join while enabled.
  void addCanvas(Canvas& c);
  void removeCanvas(Canvas& c);
  // Active canvases, lowest sort order first, ties in scene order.
  std::vector<Canvas*> canvasesInDrawOrder() const;
  Canvas* findCanvas(std::string_view objectName) const;

  // Fits canvases to the screen, adopts moved rectangles, runs every active layout group
  // (children first for fitting, then parents first for placing) and clamps scroll views.
  void layoutNow();

  // The topmost raycast target under a screen point, or null.
  GameObject* raycast(Vec2 screen) const;
  // Over-UI tests for this frame's touches; false when there is no such touch.
  bool isFingerOverUi(int fingerId) const;
  bool isTouchOverUi(int touchIndex) const;
  // The primary pointer (the mouse, or finger 0).
  bool isPointerOverUi() const;

  // Ends every press now with a cancelled Up (and EndDrag, and Exit); the fingers are
  // ignored until they lift.
  void cancelAllPresses();
  // The object owning a pointer's press, or null.
  GameObject* pressedObject(int pointerId) const;

  // The input field receiving keys.
  InputField* focusedField() const;
  void setFocusedField(InputField* f);

  // Lays out and writes every canvas, lowest first.
  void drawOverlay(OverlayWriter& out) override;
  // The same into `out` (cleared first), for headless checks; `joinBatches` false keeps
  // every batch in submission order (OverlayWriter::setMergeBatches).
  void buildGeometry(FrameGeometry& out, bool joinBatches = true);

  void uiEvents() override;

  // Sends `kind` to every handling component on `target`; false when none handles it.
  static bool send(GameObject* target, PointerKind kind, const PointerEvent& e);
  // The nearest object at or above `o` with a component handling `kind`.
  static GameObject* handlerAbove(GameObject* o, PointerKind kind);

 private:
  struct Pointer {
    bool pressed = false;
    bool voided = false;  // cancelled by cancelAllPresses until the finger lifts
    bool dragging = false;
    bool thresholdPassed = false;
    bool immediateDrag = false;
    bool mouse = false;
    Ref<GameObject> owner;
    Ref<GameObject> dragTarget;
    Vec2 pressPosition{0.0f};
    Vec2 position{0.0f};
    std::vector<Ref<GameObject>> hovered;
  };

  InputSystem* input() const;
  void routeTouches();
  void press(int id, Pointer& p, const Touch& t);
  void move(int id, Pointer& p, Vec2 position, Vec2 delta);
  void release(int id, Pointer& p, const Touch& t);
  void hover(int id, Pointer& p, GameObject* hit, Vec2 position);
  void exitAll(int id, Pointer& p, Vec2 position);
  PointerEvent event(int id, const Pointer& p, Vec2 position, Vec2 delta) const;
  void keyboard();
  void tickWidgets();
  GameObject* hitNode(GameObject& o, Vec2 p, const std::optional<RectF>& clip) const;
  void drawNode(GameObject& o, OverlayWriter& out, std::optional<RectF> clip, float alpha, Vec2 parentSize);
  void gather(GameObject& o, const RectTransform* parent, Vec2 parentSize, bool syncing,
              std::vector<LayoutGroup*>& groups, bool interactable);

  Scene& scene_;
  std::vector<Ref<Canvas>> canvases_;
  std::optional<Vec2> screenOverride_;
  float dragThreshold_ = kDefaultDragThreshold;
  std::map<int, Pointer> pointers_;
  Ref<Component> focused_;
  bool hadAppFocus_ = true;
  std::vector<ScrollView*> scrollViews_;
  std::vector<std::pair<Selectable*, bool>> selectables_;  // with its groups' say
  std::vector<InputField*> fields_;
  std::vector<LayoutGroup*> groups_;  // one canvas's, reused between layouts
};

// Registers the widget types by name for templates: RectTransform, Canvas, CanvasGroup,
// RectMask, Image, Text, Button, Toggle, Slider, Dropdown, InputField, ScrollView,
// GridLayout, VerticalLayout, HorizontalLayout, EventTrigger; and the widgets' animator
// properties (ui_animation.hpp).
void registerUiTypes();

}  // namespace engine
