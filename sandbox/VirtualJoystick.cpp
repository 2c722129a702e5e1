/*
 * Turns pointer positions on the stick into a direction and a magnitude and sends both to up to
 * two humans. onCreate schedules MeasureJoystick, and until that has stored a positive
 * worldsizeJoyStick, OnDragJoystick and ResetJoystick return without effect. From then on
 * onPointer routes presses and drags to the first and releases and exits to the second, and both
 * end in SendInput.
 */
#include "sandbox/VirtualJoystick.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/reflect.hpp"
#include "engine/core/scene.hpp"
#include "engine/ui/rect_transform.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/HumanSeam.hpp"

namespace VelmoFramework {

namespace {

IHuman* HumanOn(const engine::Ref<engine::GameObject>& root) {
  engine::GameObject* obj = root.get();
  return obj ? obj->getComponent<IHuman>() : nullptr;
}

}  // namespace

void VirtualJoystick::reflect(engine::Reflector<VirtualJoystick>& r) {
  r.field("Background", &VirtualJoystick::Background)
      .field("Knob", &VirtualJoystick::Knob)
      .field("humanSelected", &VirtualJoystick::humanSelected)
      .field("offset", &VirtualJoystick::offset);
}

void VirtualJoystick::onCreate() {
  if (!Background || !Knob)
    engine::log::error("VirtualJoystick: no Background or Knob on " + gameObject().name(), &gameObject());
  measureCall_ = scene()
                     .tweens()
                     .delayedCall(kMeasureDelay, [this] { MeasureJoystick(); })
                     .clock(engine::TweenClock::Real)
                     .owner(this);
}

void VirtualJoystick::MeasureJoystick() {
  engine::RectTransform* base = Background.get();
  engine::RectTransform* knob = Knob.get();
  if (!base || !knob) return;
  engine::GameObject& knobObject = knob->gameObject();
  knobObject.setActive(false);
  knob->setAnchoredPosition(engine::Vec2(0.0f));
  const float x0 = knob->worldPosition().x;
  // Moves the knob in canvas units and reads the shift in world units, so the canvas scale is part
  // of the result: a base 200 wide on a canvas scaled by 1.5 moves the knob 100 units and measures
  // 150.
  knob->setAnchoredPosition(engine::Vec2(base->width() * 0.5f, 0.0f));
  const float size = std::abs(knob->worldPosition().x - x0);
  // A size that is not a positive number (no width, a degenerate canvas) leaves the stick
  // unmeasured, so it never divides by it.
  worldsizeJoyStick = std::isfinite(size) && size > 0.0f ? size : 0.0f;
  knob->setAnchoredPosition(engine::Vec2(0.0f));
  knobObject.setActive(true);
  if (!IsMeasured()) engine::log::warn("VirtualJoystick: the base of " + gameObject().name() + " has no width");
}

void VirtualJoystick::OnDragJoystick(engine::Vec2 screen) {
  engine::RectTransform* base = Background.get();
  if (!base || !IsMeasured()) return;
  const engine::Vec2 centre(base->worldPosition());
  // With a measured size of 150, a pointer 75 pixels right of the centre gives (0.5, 0); one 300
  // pixels right gives (2, 0), which is then shortened to (1, 0). Only lengths above 1 are
  // divided, so a pointer exactly on the centre causes no division by zero.
  PointPosition = (screen - centre) / worldsizeJoyStick;
  const float length = glm::length(PointPosition);
  if (length > 1.0f) PointPosition /= length;
  // Goes back to canvas units: with a width of 200 and an offset of 0.5, input (1, 0) puts the
  // knob 50 units right. The offset limits only the knob; the humans still get the full length.
  if (engine::RectTransform* knob = Knob.get())
    knob->setAnchoredPosition(PointPosition * (offset * base->width() * 0.5f));
  SendInput(PointPosition, glm::length(PointPosition));
}

void VirtualJoystick::ResetJoystick() {
  if (!IsMeasured()) return;
  PointPosition = engine::Vec2(0.0f);
  if (engine::RectTransform* knob = Knob.get()) knob->setAnchoredPosition(engine::Vec2(0.0f));
  SendInput(engine::Vec2(0.0f), 0.0f);
}

// Both references are resolved anew on each call, so when the selected human changes during a drag
// the next input goes to the new one.
void VirtualJoystick::SendInput(engine::Vec2 direction, float magnitude) {
  if (GameplayMgr* gameplay = GameplayMgr::Current())
    if (IHuman* human = HumanOn(gameplay->humanSelected)) human->OnJoystickHold(direction, magnitude);
  if (IHuman* human = HumanOn(humanSelected)) human->OnJoystickHold(direction, magnitude);
}

bool VirtualJoystick::handlesPointer(engine::PointerKind kind) const {
  using K = engine::PointerKind;
  return kind == K::Down || kind == K::Drag || kind == K::Up || kind == K::Exit;
}

void VirtualJoystick::onPointer(engine::PointerKind kind, const engine::PointerEvent& e) {
  using K = engine::PointerKind;
  if (kind == K::Down || kind == K::Drag) OnDragJoystick(e.position);
  // A mouse that only hovers out of the stick is no finger leaving it: without this a
  // pointer passing over the pad would stop a human walking from the action menu.
  else if (kind == K::Exit && !e.pressed) return;
  else ResetJoystick();
}

}  // namespace VelmoFramework
