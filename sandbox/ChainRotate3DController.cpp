/*
 * Gives each link an endless tween through the local positions of the whole chain, begun at its
 * own place, so the links follow one another round the loop. StartRotate collects the paths and
 * then starts the tweens; StopRotate and onDestroy kill them. A running chain keeps the speed and
 * axes it was started with until it is stopped and started again.
 */
#include "sandbox/ChainRotate3DController.hpp"

#include "engine/core/reflect.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/tween.hpp"

namespace VelmoFramework {

void ChainRotate3DController::reflect(engine::Reflector<ChainRotate3DController>& r) {
  r.field("speedRotate", &ChainRotate3DController::speedRotate)
      .field("trChains", &ChainRotate3DController::trChains)
      .field("forwarDirection", &ChainRotate3DController::forwarDirection)
      .field("up", &ChainRotate3DController::up)
      .field("autoStart", &ChainRotate3DController::autoStart);
}

void ChainRotate3DController::onStart() {
  isRotating = false;
  if (autoStart) StartRotate();
}

// The tweens loop without end and are held by the scene, so they have to be killed here.
void ChainRotate3DController::onDestroy() { KillLinkTweens(); }

void ChainRotate3DController::KillLinkTweens() {
  for (const auto& link : trChains)
    if (engine::GameObject* o = link.get()) scene().tweens().kill(o->transform());
}

std::vector<engine::Vec3> ChainRotate3DController::GetWayPoints(int k) const {
  const int n = static_cast<int>(trChains.size());
  std::vector<engine::Vec3> points;
  points.reserve(trChains.size());
  for (int j = 0; j < n; ++j) {
    // Wraps into 0 to n - 1, negative k included: with 4 links, k = 3 and j = 2 give 1, and k = -1
    // and j = 0 give 3.
    const engine::GameObject* o = trChains[static_cast<size_t>(((k + j) % n + n) % n)].get();
    points.push_back(o ? o->transform().localPosition() : engine::Vec3(0.0f));
  }
  return points;
}

void ChainRotate3DController::StartRotate() {
  if (isRotating) return;
  // Every path is read before any link moves.
  std::vector<std::vector<engine::Vec3>> paths;
  paths.reserve(trChains.size());
  for (size_t i = 0; i < trChains.size(); ++i) {
    if (engine::GameObject* o = trChains[i].get()) scene().tweens().kill(o->transform());
    paths.push_back(GetWayPoints(static_cast<int>(i)));
  }
  isRotating = true;

  engine::PathOptions opts;
  // Closed, so each link runs on from the link before it back to its own start without a jump.
  opts.closed = true;
  opts.local = true;
  opts.orient = true;
  opts.topDown2D = true;
  opts.forward = forwarDirection;
  opts.up = up;
  opts.resolution = 10;
  // A missing link has an entry in paths too, so one index fits both lists.
  for (size_t i = 0; i < trChains.size(); ++i) {
    engine::GameObject* o = trChains[i].get();
    if (!o) continue;
    scene()
        .tweens()
        .path(o->transform(), std::move(paths[i]), speedRotate, opts)
        .speedBased()
        .ease(engine::Ease::Linear)
        .loops(-1, engine::LoopType::Restart);
  }
}

void ChainRotate3DController::StopRotate() {
  if (!isRotating) return;
  isRotating = false;
  KillLinkTweens();
}

// Paths mix the local positions of different links, which describe one space only when the links
// share a parent.
void ChainRotate3DController::ClearChildParent() {
  for (const auto& link : trChains)
    if (engine::GameObject* o = link.get()) o->setParent(&gameObject());
}

}  // namespace VelmoFramework
