// GameplayMgr's two-finger frames (the pinch zoom and the first finger's moves during it),
// the liquid-level press and the camera pan of an empty-arena drag.
#include <algorithm>

#include "engine/input/input.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/camera.hpp"
#include "framework/GameConfig.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/UltilsFuntion.hpp"
#include "sandbox/GameplayMgr.hpp"

namespace VelmoFramework {

namespace {

// The pinch: field-of-view degrees per unit of change in the fingers' distance (spreading
// narrows the view).
constexpr float kPinchDivisor = -1.5f;
// The pan: its cast's reach, the camera's depth, the share of the gap closed per move, and
// how much the field of view beyond its start value insets the bounds along x and y.
constexpr float kPanCastLength = 100.0f;
constexpr float kPanCameraZ = -30.0f;
constexpr float kPanFollow = 0.5f;
constexpr float kPanInsetX = 0.2f;
constexpr float kPanInsetY = 0.1f;

// The arena point (x, y) a camera's ray through `screen` meets; the origin when it meets nothing.
engine::Vec2 PlanePoint(engine::PhysicsWorld* physics, const engine::Camera* cam, const engine::Vec2& screen) {
  if (!physics || !cam) return engine::Vec2(0.0f);
  const engine::Ray ray = cam->screenPointToRay(screen);
  engine::RaycastHit hit;
  if (!physics->raycast(ray.origin, ray.direction, &hit)) return engine::Vec2(0.0f);
  return engine::Vec2(hit.point.x, hit.point.y);
}

float FingerDistance(engine::PhysicsWorld* physics, const engine::Camera* cam, const engine::InputSystem& input) {
  return engine::distance(PlanePoint(physics, cam, input.touch(0)->position),
                          PlanePoint(physics, cam, input.touch(1)->position));
}

// Zoomed far out the inset bounds cross; the camera then keeps to the middle of the two rather
// than snapping between them.
float ClampOrMiddle(float v, float lo, float hi) {
  if (lo > hi) return (lo + hi) * 0.5f;
  return std::clamp(v, lo, hi);
}

}  // namespace

void GameplayMgr::TwoTouches(InputActionState& state, const engine::InputSystem& input) {
  for (int index = 0; index < 2; ++index) {
    const engine::Touch& touch = *input.touch(index);
    const bool first = touch.fingerId == state.fingerId1Touch;
    switch (touch.phase) {
      case engine::TouchPhase::Ended:
        if (first) EndSelectObject(state);
        state.isStartScale = false;
        break;
      case engine::TouchPhase::Moved:
        if (state.isStartScale && !UltilsFuntion::isClickOverUITouch(scene(), 1)) PinchUpdate(state, input);
        if (!first) break;
        // The first finger follows the primary pointer (the mouse on a desktop); the second
        // finger's moves work on the record as it stands.
        if (index == 1 || TrackFinger(state, input.pointerPosition())) MoveSelectObject(state);
        break;
      case engine::TouchPhase::Began:
        if (!UltilsFuntion::isClickOverUITouch(scene(), 1)) PinchStart(state, input);
        break;
      case engine::TouchPhase::Stationary:
      case engine::TouchPhase::Cancelled:
        break;
    }
  }
}

// The start distance goes through the static camera, the running one through the main camera.
void GameplayMgr::PinchStart(InputActionState& state, const engine::InputSystem& input) {
  state.startDistane2Touch = FingerDistance(scene().system<engine::PhysicsWorld>(), camStatic.get(), input);
  state.startCameraSize = mainCam ? mainCam->fieldOfView : 0.0f;
  state.isStartScale = true;
}

void GameplayMgr::PinchUpdate(InputActionState& state, const engine::InputSystem& input) {
  if (!mainCam) return;
  const float d = FingerDistance(scene().system<engine::PhysicsWorld>(), mainCam.get(), input);
  mainCam->fieldOfView = std::clamp(state.startCameraSize + (d - state.startDistane2Touch) / kPinchDivisor,
                                    GameConfig::MinZoomCamera, GameConfig::MaxZoomCamera);
}

void GameplayMgr::PanStart(InputActionState& state, const engine::RaycastHit& staticHit) {
  resultPointerDown = HandPointerDownResult::Move;
  state.posTouchDownCamStatic = engine::Vec3(staticHit.point.x, staticHit.point.y, 0.0f);
  if (!mainCam) return;
  state.startPosCam = mainCam->transform().position();
  if (camStatic) camStatic->fieldOfView = mainCam->fieldOfView;
}

// The static camera never moves, so the finger's arena point is measured in a fixed frame and
// the main camera travels opposite to it by the finger's travel since the touch-down.
void GameplayMgr::PanCamera(InputActionState& state) {
  if (isCamFollowingObject || !mainCam || !camStatic) return;
  const engine::InputSystem* input = scene().system<engine::InputSystem>();
  engine::PhysicsWorld* physics = scene().system<engine::PhysicsWorld>();
  if (!input || !physics || input->touchCount() == 0) return;
  state.staticCamRay = camStatic->screenPointToRay(input->touch(0)->position);
  engine::RaycastHit hit;
  if (!physics->raycast(state.staticCamRay.origin, state.staticCamRay.direction, &hit, kPanCastLength,
                        LayermaskConfig::maskDefault))
    return;
  state.worldTouchPos = engine::Vec3(hit.point.x, hit.point.y, 0.0f);
  const engine::Vec3& start = state.startPosCam;
  const engine::Vec3& down = state.posTouchDownCamStatic;
  const float widen = (mainCam->fieldOfView - defMainCamFOVSize) * screenRatio;
  const float kx = widen * kPanInsetX + offSetCamFOVSize.x;
  const float ky = widen * kPanInsetY + offSetCamFOVSize.y;
  state.currentPosCam = engine::Vec3(
      ClampOrMiddle(start.x - state.worldTouchPos.x + down.x, minBoundMap.x + kx, maxBoundMap.x - kx),
      ClampOrMiddle(start.y - state.worldTouchPos.y + down.y, minBoundMap.y + ky, maxBoundMap.y - ky), kPanCameraZ);
  engine::Transform& cam = mainCam->transform();
  const engine::Vec3 c = cam.position();
  cam.setPosition(c + (state.currentPosCam - c) * kPanFollow);
}

}  // namespace VelmoFramework
