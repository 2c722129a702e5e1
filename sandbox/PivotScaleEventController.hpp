#pragma once
// The resize panel: a UI element with two handle bars, "pivotX" and "pivotY", that floats
// over the centre of a list of targets. A press on the panel starts a drag: moving the
// pointer away from the centre (or toward it) widens (or narrows) both bars by one canvas
// unit per unit, and every target is asked to scale by the bars' width over their width at
// creation, from 0.3 to 5. The release ends the drag. The panel hides itself on the first
// frame its list is empty.
//
// The list is the caller's own (the selection), read every frame, so the panel follows
// later changes to it; it counts as empty once the component that holds it is gone.
//
// Pointer presses and releases come through the engine's EventTrigger on the panel (one is
// added at creation when the element has none). A human's parts are told apart through the
// sandbox-to-humans seam: when a human's "Head" part is among the targets, that human's
// other parts are not resized on their own, since the head's resize scales the whole human.
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"

namespace engine {
class Camera;
class RectTransform;
}  // namespace engine

namespace VelmoFramework {

class PivotScaleEventController : public engine::Component {
 public:
  using TargetList = std::vector<engine::Ref<engine::GameObject>>;

  static void reflect(engine::Reflector<PivotScaleEventController>& r);

  // The names of the two bars among the panel's descendants.
  static constexpr const char* kPivotX = "pivotX";
  static constexpr const char* kPivotY = "pivotY";

  engine::Ref<engine::RectTransform> rectPivotX;
  engine::Ref<engine::RectTransform> rectPivotY;
  float defWidthPivot = 0.0f;  // the bar width that stands for factor 1
  float minWidthPivot = 0.0f;
  float maxWidthPivot = 0.0f;
  // Pointer distance from the targets' centre at the press, in canvas units.
  float startCanvasDistance = 0.0f;
  engine::RoutineHandle corouScale;
  engine::RoutineHandle corouFollowTarget;
  engine::Ref<engine::RectTransform> mRectTransform;
  // (W, W x screen height / screen width), W the reference width of the game's canvases.
  engine::Vec2 canvasSize{0.0f};
  // The safe area's left inset in canvas units, which the HUD's screen is already moved by.
  engine::Vec2 offSetSafeArea{0.0f};

  // Attaches the panel to `goTargets` itself, held by `listOwner`, and starts following them.
  void SetTarget(const TargetList& goTargets, engine::Component& listOwner);
  // The list set last; empty before the first SetTarget and once its holder is gone.
  const TargetList& targetsScale() const;

  // The mean world position of the targets that still exist; the origin when none does.
  engine::Vec3 GetCenterPos() const;
  // The only target's rotation; the identity with none or several.
  engine::Quat GetCenterRot() const;

  // The pointer's press on the panel starts the scaling routine; its release stops it.
  void OnPointerDown();
  void OnPointerUp();

  // Once a frame: over the targets' centre, or hidden once the list is empty.
  engine::Routine ieFollowTarget();
  // From the press to the release: the bars and the targets follow the pointer's distance.
  engine::Routine ieScaleObjectEditor();
  // The same driven by the first touch's phases, widening from the last width each move.
  engine::Routine ieScaleObject();

  // The bar width a drag reaches: the start width moved by the pointer's change of
  // distance, within [minWidthPivot, maxWidthPivot].
  float DragWidth(float startWidth, float canvasDistance) const;
  // Both bars to width `w`, then every target scaled to `w` / defWidthPivot.
  void ApplyWidth(float w);

  void onCreate() override;

 private:
  // Refreshes canvasSize and offSetSafeArea from the screen and the safe-area hook.
  void MeasureScreen();
  engine::Camera* MainCamera() const;
  // The pointer's distance from the targets' centre in canvas units (screen pixels in).
  float CanvasDistance(engine::Vec2 screenPoint) const;
  void SetBarWidths(float w);
  void ScaleTargets(float factor);

  const TargetList* targets_ = nullptr;
  engine::Ref<engine::Component> targetsOwner_;
};

}  // namespace VelmoFramework
