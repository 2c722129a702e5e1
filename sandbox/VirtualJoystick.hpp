#pragma once
// The control pad's on-screen stick: a knob (`Knob`) inside a round base (`Background`) on a
// screen-space canvas. A press or a drag on the stick turns the pointer's offset from the
// base's centre into a direction of length at most 1 and hands it to the human under player
// control (GameplayMgr::humanSelected) and to the stick's own `humanSelected`, each through
// the IHuman on that object when there is one; a release, or the pointer leaving the stick,
// hands both (0, 0), 0. Drags of the same press that still arrive after leaving send
// directions again.
//
// Positions are screen pixels: on a screen-space canvas an element's world position is its
// pivot's pixel, which is what the offset subtracts from the pointer. The pixel size of the
// base is measured 0.1 s of real time after creation, once layout has settled (it runs while
// paused too); until then, and for a base of no width, input moves nothing and sends nothing.
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/pointer.hpp"

namespace engine {
class RectTransform;
}

namespace VelmoFramework {

class VirtualJoystick : public engine::Component, public engine::PointerHandler {
 public:
  static void reflect(engine::Reflector<VirtualJoystick>& r);

  // Real seconds from creation to the measure.
  static constexpr float kMeasureDelay = 0.1f;

  engine::Ref<engine::RectTransform> Background;  // the base
  engine::Ref<engine::RectTransform> Knob;        // a child of the base, anchored at its centre
  // A second human's root, set by the layout; its IHuman gets every input too.
  engine::Ref<engine::GameObject> humanSelected;
  // The knob's travel as a fraction of half the base's width.
  float offset = 1.0f;
  // The current input, length 0 to 1.
  engine::Vec2 PointPosition{0.0f};
  // Screen pixels from the base's centre to its right edge; 0 until measured.
  float worldsizeJoyStick = 0.0f;

  // True once the base has been measured with a width.
  bool IsMeasured() const { return worldsizeJoyStick > 0.0f; }

  // Knob hidden and at the centre, its screen x read there and at half the base's width;
  // `worldsizeJoyStick` is the distance. The knob goes back to the centre and shows.
  void MeasureJoystick();
  // The pointer at `screen` (pixels): input, knob and the humans' call.
  void OnDragJoystick(engine::Vec2 screen);
  // Input and knob to zero; both humans get (0, 0), 0.
  void ResetJoystick();

  bool handlesPointer(engine::PointerKind kind) const override;
  void onPointer(engine::PointerKind kind, const engine::PointerEvent& e) override;
  // The knob follows from the first pixel, as a slider does.
  bool usesDragThreshold() const override { return false; }

  void onCreate() override;

 private:
  void SendInput(engine::Vec2 direction, float magnitude);

  engine::TweenHandle measureCall_;
};

}  // namespace VelmoFramework
