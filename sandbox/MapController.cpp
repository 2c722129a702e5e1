/*
 * Measures the arena from its walls at creation and keeps the result in minBoundMap and
 * maxBoundMap, which the size getters read. SetUpArena has to resolve the names first, since the
 * bounds, the container's position and the levels' scale are all derived from the objects found. A
 * name that isn't found is logged and its wall counts as zero position and zero extent, so the
 * setup still runs to its end.
 */
#include "sandbox/MapController.hpp"

#include <cmath>
#include <string>

#include "engine/core/log.hpp"
#include "engine/physics/collider.hpp"
#include "framework/TransformExtension.hpp"

namespace VelmoFramework {

namespace {

engine::Ref<engine::GameObject> FindBelow(engine::GameObject& root, std::string_view name) {
  engine::Transform* t = TransformExtension::FindTransformRecursive(root.transform(), name);
  if (!t) {
    engine::log::error("MapController: " + root.name() + " has no \"" + std::string(name) + "\"");
    return {};
  }
  return engine::Ref<engine::GameObject>(&t->gameObject());
}

engine::Vec3 PositionOf(const engine::Ref<engine::GameObject>& obj) {
  const engine::GameObject* o = obj.get();
  return o ? o->transform().position() : engine::Vec3(0.0f);
}

}  // namespace

void MapController::reflect(engine::Reflector<MapController>&) {}

void MapController::onCreate() { SetUpArena(); }

engine::Vec3 MapController::GetExtentsCollider(const engine::GameObject* obj) {
  const engine::BoxCollider* box = obj ? obj->getComponent<engine::BoxCollider>() : nullptr;
  return box ? box->worldExtents() : engine::Vec3(0.0f);
}

float MapController::GetLength() const { return std::abs(maxBoundMap.x - minBoundMap.x); }
float MapController::GetWidth() const { return std::abs(maxBoundMap.z - minBoundMap.z); }
float MapController::GetHeight() const { return std::abs(maxBoundMap.y - minBoundMap.y); }

void MapController::SetUpArena() {
  engine::GameObject& root = gameObject();
  top = FindBelow(root, "Top");
  bottom = FindBelow(root, "Bottom");
  left = FindBelow(root, "Left");
  right = FindBelow(root, "Right");
  back = FindBelow(root, "Back");
  front = FindBelow(root, "Front");
  containLiquid = FindBelow(root, "ContainLiquid");
  if (engine::GameObject* c = containLiquid.get()) {
    water = FindBelow(*c, "water");
    acid = FindBelow(*c, "acid");
  }

  // Each bound is a wall's inner face. With "Front" nearest the camera max.z is below
  // min.z; only the depth |max.z - min.z| is ever read.
  const auto ext = [](const engine::Ref<engine::GameObject>& o) { return GetExtentsCollider(o.get()); };
  // A right wall at x = 10 with a half size of 0.5 gives a maximum x of 9.5; with the left wall
  // mirrored at -10, GetLength returns 19.
  maxBoundMap = engine::Vec3(PositionOf(right).x - ext(right).x, PositionOf(top).y - ext(top).y,
                             PositionOf(front).z + ext(front).z);
  minBoundMap = engine::Vec3(PositionOf(left).x + ext(left).x, PositionOf(bottom).y + ext(bottom).y,
                             PositionOf(back).z - ext(back).z);

  if (engine::GameObject* c = containLiquid.get()) {
    if (engine::GameObject* floor = bottom.get()) {
      const engine::Vec3 up = floor->transform().up();
      // Going up by the floor's half height less 0.05 puts the container just under the top face:
      // a half height of 0.5 moves it 0.45 from the floor's position.
      c->transform().setPosition(floor->transform().position() + up * (ext(bottom).y - 0.05f));
    }
  }
  // The getters read the bounds, so this has to come after both are assigned. The zero y scale
  // leaves the levels flat.
  const engine::Vec3 footprint(GetLength(), 0.0f, GetWidth());
  for (engine::GameObject* level : {water.get(), acid.get()})
    if (level) level->transform().setLocalScale(footprint);
}

}  // namespace VelmoFramework
