/*
 * Keeps a scaling panel over the centre of the selected objects and turns a pointer drag on it
 * into a new size for them. SetTarget borrows the caller's list, sets the bars to match the
 * selection and starts the loop that repositions the panel each frame. A press starts a second
 * routine, which turns the change in the pointer's distance from that centre into a bar width,
 * then into a scale factor for the targets. Both routines measure in canvas units and use the same
 * canvasSize, which the follow loop refreshes. An empty target list ends them, and the follow loop
 * then also deactivates the panel.
 */
#include "sandbox/PivotScaleEventController.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/log.hpp"
#include "engine/core/reflect.hpp"
#include "engine/input/input.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/pointer.hpp"
#include "engine/ui/rect_transform.hpp"
#include "framework/GameConfig.hpp"
#include "framework/GameMgr.hpp"
#include "framework/PopupMgr.hpp"
#include "framework/RectTransformExtension.hpp"
#include "framework/TransformExtension.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/HumanSeam.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace VelmoFramework {

namespace {

// The part whose own resize scales its whole human.
constexpr const char* kHeadName = "Head";

// A static list, because targetsScale returns a reference that must outlive the call.
const PivotScaleEventController::TargetList& NoTargets() {
  static const PivotScaleEventController::TargetList none;
  return none;
}

template <class T>
bool Contains(const std::vector<T*>& list, const T* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Null both when no descendant has that name and when the one found has no RectTransform.
engine::RectTransform* FindBar(engine::Transform& panel, const char* name) {
  engine::Transform* found = TransformExtension::FindTransformRecursive(panel, name);
  return found ? found->gameObject().getComponent<engine::RectTransform>() : nullptr;
}

}  // namespace

void PivotScaleEventController::reflect(engine::Reflector<PivotScaleEventController>&) {}

void PivotScaleEventController::onCreate() {
  rectPivotX = engine::Ref<engine::RectTransform>(FindBar(transform(), kPivotX));
  rectPivotY = engine::Ref<engine::RectTransform>(FindBar(transform(), kPivotY));
  if (!rectPivotX || !rectPivotY)
    engine::log::error("PivotScaleEventController: no \"pivotX\" or \"pivotY\" under " + gameObject().name(),
                       &gameObject());
  // The X bar's initial width stands for scale 1, so it must be read before SetTarget or a drag
  // changes the bars. The drag limits below are multiples of it.
  defWidthPivot = rectPivotX ? rectPivotX->width() : 0.0f;
  MeasureScreen();
  minWidthPivot = GameConfig::MinScaleObject * defWidthPivot;
  maxWidthPivot = GameConfig::MaxScaleObject * defWidthPivot;
  mRectTransform = engine::Ref<engine::RectTransform>(getComponent<engine::RectTransform>());

  engine::EventTrigger* trigger = getComponent<engine::EventTrigger>();
  if (!trigger) trigger = gameObject().addComponent<engine::EventTrigger>();
  // The handlers hold a Ref and check it on each event, so one that fires after this component is
  // gone does nothing.
  engine::Ref<PivotScaleEventController> self(this);
  trigger->add(engine::PointerKind::Down, [self] {
    if (PivotScaleEventController* panel = self.get()) panel->OnPointerDown();
  });
  trigger->add(engine::PointerKind::Up, [self] {
    if (PivotScaleEventController* panel = self.get()) panel->OnPointerUp();
  });
}

// The canvas keeps a fixed width and takes its height from the screen's aspect: a width of 1000 on
// a 2000 by 1000 screen gives 1000 by 500. A screen width of zero falls back to the configured
// height, avoiding a division by zero.
void PivotScaleEventController::MeasureScreen() {
  const float width = GameConfig::OriginScreenResolution.x;
  const float screenW = float(engine::Screen::width());
  const float screenH = float(engine::Screen::height());
  canvasSize = engine::Vec2(width, screenW > 0.0f ? width * screenH / screenW : GameConfig::OriginScreenResolution.y);
  GameMgr* root = GameMgr::instance();
  PopupMgr* popup = root ? root->popupMgr.get() : nullptr;
  // A safeArea callable set on the popup manager takes precedence over the screen's own area. Only
  // the left inset is kept; the vertical offset stays zero.
  const engine::RectF area = popup && popup->safeArea ? popup->safeArea() : engine::Screen::safeArea();
  offSetSafeArea = engine::Vec2(PopupMgr::SafeAreaLeftInset(area, screenW), 0.0f);
}

void PivotScaleEventController::SetTarget(const TargetList& goTargets, engine::Component& listOwner) {
  // Ends the previous follow loop, which would otherwise run beside the new one, and any drag
  // still scaling the old selection.
  stopAllRoutines();
  // The list is kept by address, so later changes to it are seen without another SetTarget. It
  // must live as long as listOwner.
  targets_ = &goTargets;
  targetsOwner_ = engine::Ref<engine::Component>(&listOwner);
  const TargetList& targets = targetsScale();
  if (targets.size() < 2) {
    for (const auto& target : targets)
      if (engine::GameObject* obj = target.get()) {
        // A mirrored object has a negative scale, hence the absolute value: a y scale of -1.5 with
        // a default width of 200 gives bars of 300. Several targets have no single scale to show,
        // so they start from the default width.
        SetBarWidths(std::abs(obj->transform().localScale().y) * defWidthPivot);
        break;
      }
  } else {
    SetBarWidths(defWidthPivot);
  }
  corouFollowTarget = startRoutine(ieFollowTarget());
}

// Once the owner is gone the stored address may dangle, so the owner is checked before it is
// followed, and the list then counts as empty.
const PivotScaleEventController::TargetList& PivotScaleEventController::targetsScale() const {
  return targets_ && targetsOwner_ ? *targets_ : NoTargets();
}

// Dead entries are left out of both the sum and the count, so they don't pull the mean towards the
// origin. With no live target the result is the origin.
engine::Vec3 PivotScaleEventController::GetCenterPos() const {
  engine::Vec3 sum(0.0f);
  int count = 0;
  for (const auto& target : targetsScale())
    if (engine::GameObject* obj = target.get()) {
      sum += obj->transform().position();
      ++count;
    }
  return count > 0 ? sum / float(count) : engine::Vec3(0.0f);
}

// Only a single live target has a rotation to give; several targets, or none, yield identity.
engine::Quat PivotScaleEventController::GetCenterRot() const {
  const TargetList& targets = targetsScale();
  if (targets.size() == 1)
    if (engine::GameObject* obj = targets.front().get()) return obj->transform().rotation();
  return engine::identityQuat();
}

void PivotScaleEventController::OnPointerDown() {
  // One drag at a time: a second press restarts it rather than scaling twice a frame.
  stopRoutine(corouScale);
  corouScale = startRoutine(ieScaleObjectEditor());
}

void PivotScaleEventController::OnPointerUp() {
  if (corouScale) stopRoutine(corouScale);
}

engine::Camera* PivotScaleEventController::MainCamera() const {
  if (GameplayMgr* gameplay = GameplayMgr::Current())
    if (engine::Camera* cam = gameplay->mainCam.get()) return cam;
  return engine::Camera::main(scene());
}

// Both points go through viewport space and are scaled by canvasSize, which puts the result in the
// same units as the bar widths. On a canvas 1000 wide, points at viewport x 0.5 and 0.6 on the
// same height are 100 apart. Depth is ignored, and without a camera the distance is 0.
float PivotScaleEventController::CanvasDistance(engine::Vec2 screenPoint) const {
  const engine::Camera* cam = MainCamera();
  if (!cam) return 0.0f;
  const engine::Vec3 c = cam->worldToViewportPoint(GetCenterPos());
  const engine::Vec3 p = cam->screenToViewportPoint(engine::Vec3(screenPoint, 0.0f));
  return engine::distance(engine::Vec2(c.x * canvasSize.x, c.y * canvasSize.y),
                          engine::Vec2(p.x * canvasSize.x, p.y * canvasSize.y));
}

// Adds the distance moved outwards since the press to the starting width: width 200, pressed at 50
// and now at 80, gives 230 before clamping. Moving towards the centre narrows the bars.
float PivotScaleEventController::DragWidth(float startWidth, float canvasDistance) const {
  return std::clamp(startWidth + (canvasDistance - startCanvasDistance), minWidthPivot, maxWidthPivot);
}

// Both bars always get the same width here, so the drag routines can read it back from the X bar
// alone. NaN marks the height as one to keep, since no real height can equal it.
void PivotScaleEventController::SetBarWidths(float w) {
  constexpr float kKeep = std::numeric_limits<float>::quiet_NaN();
  if (engine::RectTransform* bar = rectPivotX.get()) RectTransformExtension::ChangeSizeDelta(*bar, w, kKeep);
  if (engine::RectTransform* bar = rectPivotY.get()) RectTransformExtension::ChangeSizeDelta(*bar, w, kKeep);
}

void PivotScaleEventController::ApplyWidth(float w) {
  SetBarWidths(w);
  // The factor is relative to the default width, not to the last frame: 300 over a default of 200
  // is 1.5. A zero default width would divide by zero, so then only the bars change.
  if (defWidthPivot > 0.0f) ScaleTargets(w / defWidthPivot);
}

void PivotScaleEventController::ScaleTargets(float factor) {
  // A copy: a target's resize may change the selection.
  const TargetList targets = targetsScale();
  std::vector<engine::Transform*> humans;
  // Humans whose head is a target: the head's resize scales each of them whole.
  std::vector<engine::GameObject*> headed;
  // This pass only collects, because the next one must know every selected human and head before
  // it resizes anything, whatever the order of the list.
  for (const auto& target : targets) {
    engine::GameObject* obj = target.get();
    if (!obj) continue;
    if (obj->getComponent<IHuman>()) humans.push_back(&obj->transform());
    if (obj->name() != kHeadName) continue;
    if (IHumanBodyPart* part = obj->getComponent<IHumanBodyPart>())
      if (engine::GameObject* human = part->GetParentObject()) headed.push_back(human);
  }
  for (const auto& target : targets) {
    // Read again from the Ref, as an earlier Resize in this loop may have destroyed the object.
    engine::GameObject* obj = target.get();
    // A direct child of a selected human is left to that human's own resize. Only the immediate
    // parent is compared.
    if (!obj || Contains(humans, obj->transform().parent())) continue;
    // With a head and an arm of one human selected, the head is resized and the arm skipped, or
    // the arm would be scaled twice. A part without a human never matches, as null is not put in
    // the list.
    if (obj->name() != kHeadName)
      if (IHumanBodyPart* part = obj->getComponent<IHumanBodyPart>())
        if (Contains(headed, part->GetParentObject())) continue;
    if (IBaseActionObject* action = obj->getComponent<IBaseActionObject>()) action->Resize(factor);
  }
  for (engine::Transform* human : humans)
    if (IBaseActionObject* action = human->gameObject().getComponent<IBaseActionObject>()) action->Resize(factor);
}

engine::Routine PivotScaleEventController::ieFollowTarget() {
  for (;;) {
    if (targetsScale().empty()) {
      gameObject().setActive(false);
      co_return;
    }
    // Measured every frame so that the panel stays in place when the screen size or safe area
    // changes.
    MeasureScreen();
    const engine::Camera* cam = MainCamera();
    if (engine::RectTransform* rect = mRectTransform.get(); rect && cam) {
      const engine::Vec3 v = cam->worldToViewportPoint(GetCenterPos());
      rect->setAnchoredPosition(
          engine::Vec2(v.x * canvasSize.x - offSetSafeArea.x, v.y * canvasSize.y - offSetSafeArea.y));
    }
    co_await engine::wait::nextFrame();
  }
}

// The press frame records the starting distance and width, and later held frames are measured
// against that pair. Both stay fixed during the drag, so the width depends on where the pointer is
// now and not on how many frames have passed.
engine::Routine PivotScaleEventController::ieScaleObjectEditor() {
  GameplayMgr* gameplay = GameplayMgr::Current();
  if (!gameplay || !gameplay->objectSelected) co_return;
  float startWidth = 0.0f;
  for (;;) {
    if (targetsScale().empty()) co_return;
    const engine::InputSystem* input = scene().system<engine::InputSystem>();
    if (input && input->pointerDown()) {
      startCanvasDistance = CanvasDistance(input->pointerPosition());
      startWidth = rectPivotX ? rectPivotX->width() : 0.0f;
    } else if (input && input->pointerHeld()) {
      ApplyWidth(DragWidth(startWidth, CanvasDistance(input->pointerPosition())));
    }
    co_await engine::wait::nextFrame();
  }
}

engine::Routine PivotScaleEventController::ieScaleObject() {
  GameplayMgr* gameplay = GameplayMgr::Current();
  if (!gameplay || !gameplay->objectSelected) co_return;
  float currentWidth = 0.0f;
  for (;;) {
    if (targetsScale().empty()) co_return;
    const engine::InputSystem* input = scene().system<engine::InputSystem>();
    // Without an input system or a first touch this is null, and the frame passes with nothing
    // changed.
    if (const engine::Touch* touch = input ? input->touch(0) : nullptr) {
      if (touch->phase == engine::TouchPhase::Began) {
        startCanvasDistance = CanvasDistance(touch->position);
        currentWidth = rectPivotX ? rectPivotX->width() : 0.0f;
      } else if (touch->phase == engine::TouchPhase::Moved) {
        currentWidth = DragWidth(currentWidth, CanvasDistance(touch->position));
        ApplyWidth(currentWidth);
      }
    }
    co_await engine::wait::nextFrame();
  }
}

}  // namespace VelmoFramework
