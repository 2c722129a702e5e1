// The questions the sandbox asks about what is placed in the arena (the nearest living thing,
// human or object of an id, a registered object by name), the camera follow and the two ways
// of making one object follow another.
#include <optional>
#include <string_view>
#include <utility>

#include "engine/core/scene.hpp"
#include "engine/physics2d/physics2d.hpp"
#include "engine/render/camera.hpp"
#include "framework/LayermaskConfig.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/HumanSeam.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace VelmoFramework {

namespace {

// The camera moves this share of the way to the follow goal each frame, at this depth.
constexpr float kCamFollowShare = 0.9f;
constexpr float kCamFollowZ = -30.0f;
// The follow tween's period; only its updates matter.
constexpr float kFollowTweenPeriod = 10.0f;

// What one nearest-living query asks of an entry of livingObjects.
struct NearestQuery {
  engine::Transform* seeker = nullptr;
  float radius = 0.0f;
  engine::GameObject* excludeObj = nullptr;
  bool humansOnly = false;
  bool livingOnly = false;
  bool frontOnly = false;
  std::optional<TeamLivingType> skipTeam;  // None takes every team
  bool testXY = false;                     // the distance tested against the radius
  bool shrinkXY = false;                   // the distance the radius shrinks to
};

// The walk the four nearest-living queries share: each candidate found becomes the best and
// shrinks the search radius, so the nearest wins and among equal distances the later entry.
engine::Transform* NearestLiving(const std::vector<engine::Ref<engine::GameObject>>& living, const NearestQuery& q) {
  if (!q.seeker) return nullptr;
  const engine::Vec3 from = q.seeker->position();
  const float facing = q.seeker->localScale().x;
  const bool anyTeam = !q.skipTeam || *q.skipTeam == TeamLivingType::None;
  float radius = q.radius;
  engine::Transform* best = nullptr;
  for (const auto& entry : living) {
    engine::GameObject* go = entry.get();
    if (!go || go == q.excludeObj) continue;
    if (q.humansOnly && !go->getComponent<IHuman>()) continue;
    const engine::Vec3 at = go->transform().position();
    const auto dist = [&](bool xy) { return xy ? engine::distanceXY(at, from) : engine::distance(at, from); };
    const float tested = dist(q.testXY);
    if (tested > radius) continue;
    ILiveObject* live = go->getComponent<ILiveObject>();
    if (q.livingOnly && live && live->IsDied()) continue;
    if (q.frontOnly && !((at.x - from.x) * facing > 0.0f)) continue;
    if (!anyTeam && live && live->GetTeamType() == *q.skipTeam) continue;
    best = &go->transform();
    radius = q.shrinkXY == q.testXY ? tested : dist(q.shrinkXY);
  }
  return best;
}

void PutOn(engine::GameObject& follower, const engine::GameObject& target) {
  follower.transform().setPosition(target.transform().position());
}

}  // namespace

engine::Transform* GameplayMgr::FindNearestLiveObject(engine::Transform* trTarget, float searchRadius,
                                                      engine::GameObject* excludeObj, bool isLiving, bool isFront) {
  NearestQuery q{trTarget, searchRadius, excludeObj};
  q.livingOnly = isLiving;
  q.frontOnly = isFront;
  return NearestLiving(livingObjects, q);
}

engine::Transform* GameplayMgr::FindNearestLiveObject(engine::Transform* trTarget, float searchRadius,
                                                      engine::GameObject* excludeObj, TeamLivingType originTeam,
                                                      bool isLiving) {
  NearestQuery q{trTarget, searchRadius, excludeObj};
  q.livingOnly = isLiving;
  q.skipTeam = originTeam;
  q.shrinkXY = true;
  return NearestLiving(livingObjects, q);
}

engine::Transform* GameplayMgr::FindNearestHuman(engine::Transform* trTarget, float searchRadius) {
  NearestQuery q{trTarget, searchRadius};
  q.humansOnly = true;
  q.livingOnly = true;
  q.testXY = true;
  q.shrinkXY = true;
  return NearestLiving(livingObjects, q);
}

engine::Transform* GameplayMgr::FindNearestHumanLive(engine::Transform* trTarget, float searchRadius,
                                                     engine::GameObject* excludeObj, TeamLivingType originTeam) {
  NearestQuery q{trTarget, searchRadius, excludeObj};
  q.humansOnly = true;
  q.livingOnly = true;
  q.skipTeam = originTeam;
  q.testXY = true;
  q.shrinkXY = true;
  return NearestLiving(livingObjects, q);
}

engine::GameObject* GameplayMgr::FindObjectNearest(ObjectID id, const engine::Vec2& posTarget, float searchRadius) {
  auto* physics2d = scene().system<engine::PhysicsWorld2D>();
  if (!physics2d) return nullptr;
  engine::GameObject* best = nullptr;
  for (engine::Collider2D* c : physics2d->overlapCircleAll(posTarget, searchRadius, LayermaskConfig::maskCanSelect)) {
    engine::GameObject& go = c->gameObject();
    IGeneralObject* general = go.getComponent<IGeneralObject>();
    if (!general || general->GetObjectId() != id) continue;
    const engine::Vec3 at = go.transform().position();
    const float d = engine::distance(engine::Vec2(at.x, at.y), posTarget);
    if (!(d < searchRadius)) continue;
    best = &go;
    searchRadius = d;
  }
  return best;
}

engine::GameObject* GameplayMgr::GetObjectInMap(std::string_view objName) {
  const std::size_t firstSlash = objName.find('/');
  const std::string_view rootName = objName.substr(0, firstSlash);
  for (const auto& [ref, key] : allObjects) {
    engine::GameObject* go = ref.get();
    if (!go || go->name() != rootName) continue;
    if (firstSlash == std::string_view::npos) return go;
    // Only the last name part counts, and only among the direct children.
    return go->findChild(objName.substr(objName.rfind('/') + 1));
  }
  return nullptr;
}

void GameplayMgr::MakeCameraFollow(std::vector<engine::Ref<engine::GameObject>> targets) {
  stopRoutine(corouCamFollow);
  isCamFollowingObject = true;
  corouCamFollow = startRoutine(ieCamFollow(std::move(targets)));
}

void GameplayMgr::DisableCamFollow() {
  stopRoutine(corouCamFollow);
  isCamFollowingObject = false;
}

engine::Routine GameplayMgr::ieCamFollow(std::vector<engine::Ref<engine::GameObject>> targets) {
  for (;;) {
    // Targets destroyed since the follow began do not pull the goal towards the origin.
    engine::Vec2 sum(0.0f);
    int existing = 0;
    for (const auto& t : targets) {
      if (engine::GameObject* go = t.get()) {
        const engine::Vec3 p = go->transform().position();
        sum += engine::Vec2(p.x, p.y);
        ++existing;
      }
    }
    if (existing == 0) {
      DisableCamFollow();
      co_return;
    }
    if (engine::Camera* cam = mainCam.get()) {
      const engine::Vec2 mean = sum / float(existing);
      const engine::Vec3 goal(mean.x, mean.y, kCamFollowZ);
      const engine::Vec3 now = cam->transform().position();
      cam->transform().setPosition(now + (goal - now) * kCamFollowShare);
    }
    co_await engine::wait::nextFrame();
  }
}

engine::TweenHandle GameplayMgr::TweenObjectFollowTarget(engine::GameObject* goOrigin, engine::GameObject* goTarget) {
  engine::Ref<engine::GameObject> origin(goOrigin);
  engine::Ref<engine::GameObject> target(goTarget);
  return scene()
      .tweens()
      .delayedCall(kFollowTweenPeriod, [] {})
      .ease(engine::Ease::Linear)
      .loops(-1)
      .target(goOrigin)  // dies with its follower
      .owner(this)
      .onUpdate([this, origin, target] {
        engine::GameObject* follower = origin.get();
        if (!follower) return;
        if (engine::GameObject* to = target.get()) {
          PutOn(*follower, *to);
          return;
        }
        tweenRangeAttackFollow.kill();
        follower->setActive(false);
      });
}

engine::Routine GameplayMgr::ieMakeObjectFollowTarget(engine::Ref<engine::GameObject> goOrigin,
                                                      engine::Ref<engine::GameObject> goTarget) {
  // A destroyed object never comes back, so the routine ends with either of them.
  while (goOrigin && goTarget) {
    PutOn(*goOrigin, *goTarget);
    co_await engine::wait::nextFrame();
  }
}

}  // namespace VelmoFramework
