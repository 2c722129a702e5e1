/*
 * Enabling the object starts the grow tween, the pull loop and the delayed call that ends its
 * life, so each enabling begins again from scale 0. The loop runs AttractStep, which draws bodies
 * inwards until their colliders meet the trigger; onTriggerEnter then takes them off the
 * GameplayMgr registry and despawns them. Strength and reach are read once, in onCreate. onDisable
 * kills the loop, the scale tweens and the delayed call, whose callbacks use this component.
 */
#include "sandbox/BlackholeController.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/core/reflect.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/text.hpp"
#include "engine/core/time.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/AudioMgr.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameMgr.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/PrefabsMgr.hpp"
#include "framework/SimplePool.hpp"
#include "sandbox/BasePowerItemController.hpp"
#include "sandbox/BlackholeSeam.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/HumanSeam.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace VelmoFramework {

void BlackholeController::reflect(engine::Reflector<BlackholeController>&) {}

void BlackholeController::onCreate() {
  // onEnable sets the scale to 0 and grows back to this value, so it has to be taken before that.
  initScale = transform().localScale();
  GameMgr* root = GameMgr::instance();
  if (!root || !root->gameDataMgr) {
    engine::log::error("BlackholeController: no game data", &gameObject());
    return;
  }
  // When the lookup throws MissingKeyError the values not yet read stay 0. Growing and swallowing
  // use neither of them and still work.
  try {
    const DataWeapon row = root->gameDataMgr->GetDataWeapon(ObjectID::BlackholeBomb);
    forceAttract = power::RowFloat(row.para2, "BlackholeController: BlackholeBomb's para2", gameObject());
    radiusEffect = 2.0f * power::RowFloat(row.para3, "BlackholeController: BlackholeBomb's para3", gameObject());
  } catch (const MissingKeyError& e) {
    engine::log::error(std::string("BlackholeController: ") + e.what(), &gameObject());
  }
}

void BlackholeController::onEnable() {
  engine::Tweens& tweens = scene().tweens();
  tweens.kill(transform());
  transform().setLocalScale(engine::Vec3(0.0f));
  // Overshoots and settles: with an initScale of 1 the scale goes from 0 to 2 in 0.3 s, then back
  // to 1 in 0.2 s.
  tweens.scale(transform(), 2.0f * initScale, kGrowSeconds).ease(engine::Ease::InOutSine).onComplete([this] {
    scene().tweens().scale(transform(), initScale, kSettleSeconds).ease(engine::Ease::InOutSine);
  });
  StartAttrack();
  // Killed first, so that enabling again can't leave two ShrinkAway calls waiting.
  tweenDelayDestroy.kill();
  tweenDelayDestroy = tweens.delayedCall(kLifeSeconds, [this] { ShrinkAway(); }).owner(this);
}

// The pull loop isn't stopped here, so bodies are still drawn in during the 0.3 s shrink;
// onDisable ends it.
void BlackholeController::ShrinkAway() {
  engine::Tweens& tweens = scene().tweens();
  tweens.kill(transform());
  tweens.scale(transform(), 0.0f, kShrinkSeconds).ease(engine::Ease::InOutSine).onComplete([this] {
    // Out of the registry too, so no saved map brings it back.
    if (GameplayMgr* gameplay = GameplayMgr::Current()) gameplay->RemoveObjectToList(&gameObject());
    SimplePool::Despawn(&gameObject());
  });
}

void BlackholeController::onDisable() {
  StopAttrack();
  scene().tweens().kill(transform());
  tweenDelayDestroy.kill();
}

void BlackholeController::StartAttrack() {
  // Ends a loop already running, which would otherwise double the pull.
  tweenAttract.kill();
  tweenAttract = power::StartPullLoop(*this, [this] { AttractStep(); });
}

void BlackholeController::StopAttrack() { tweenAttract.kill(); }

void BlackholeController::AttractStep() {
  auto* world = scene().system<engine::PhysicsWorld>();
  if (!world) return;
  const engine::Vec3 c = transform().position();
  // Works per collider: a body with two colliders in range gets two pulls in a step, each measured
  // from its own collider.
  for (engine::Collider* col : world->overlapSphere(c, radiusEffect, LayermaskConfig::maskCanSelect)) {
    engine::RigidBody* body = col->attachedBody();
    if (!body) continue;
    if (IPinnedTurret* turret = body->gameObject().getComponent<IPinnedTurret>()) turret->DestroyPin();
    const engine::Vec3 d = c - col->transform().position();
    const float len = glm::length(d);
    const float f = power::PullStrength(forceAttract, len, radiusEffect);
    // The force is mass times strength, so up to kHeavyMass the acceleration doesn't depend on
    // mass. A mass of 150 counts as 50 and gains speed at a third of that rate.
    const float m = body->mass() > kHeavyMass ? body->mass() / 3.0f : body->mass();
    body->addForce(power::SafeUnit(d) * (m * f), engine::ForceMode::Force);
    // Damage rises towards the centre: 5 at a distance of 1, 50 at 0.1 and no more than 500, where
    // the distance stops at 0.01.
    if (IDamage* dmg = col->gameObject().getComponent<IDamage>())
      dmg->TakeDamage(kPullDamage / std::max(len, kMinDamageDistance), col->transform().position(),
                      SourceTakeDamage::Trigger);
  }
}

void BlackholeController::onTriggerEnter(engine::Collider& other) {
  engine::GameObject& touched = other.gameObject();
  GameMgr* root = GameMgr::instance();
  if (touched.getComponent<IBlastWhenSwallowed>() && root) {
    engine::Random& rng = engine::rng();
    // Effect and sound are drawn separately, so they may belong to different bombs.
    const PrefabName effect = rng.intRange(0, 100) < 50 ? PrefabName::TimeBombExplosion : PrefabName::BombExplosion;
    try {
      if (root->prefabMgr)
        SimplePool::Spawn(root->prefabMgr->GetPrefab(effect), touched.transform().position(), engine::identityQuat());
    } catch (const std::exception& e) {
      engine::log::error(std::string("BlackholeController: ") + e.what(), &gameObject());
    }
    const SoundID sound = rng.intRange(0, 100) < 50 ? SoundID::BombExplosion : SoundID::TimeBombExplosion;
    if (root->audioMgr) root->audioMgr->PlaySound(sound, true);
  }
  if (IDamage* dmg = touched.getComponent<IDamage>())
    dmg->TakeDamage(kSwallowDamage, transform().position(), SourceTakeDamage::Explosion);
  engine::RigidBody* body = other.attachedBody();
  if (!body) return;
  engine::GameObject* swallowed = &body->gameObject();
  // A body part stands for its whole human, so one limb that touches the trigger takes the human
  // away.
  if (IHumanBodyPart* part = swallowed->getComponent<IHumanBodyPart>())
    if (engine::GameObject* human = part->GetParentObject()) swallowed = human;
  // The damage above, or another part of the same human, may already have taken the object out;
  // this stops a second removal.
  if (!swallowed->activeInHierarchy()) return;
  if (GameplayMgr* gameplay = GameplayMgr::Current()) gameplay->RemoveObjectToList(swallowed);
  SimplePool::Despawn(swallowed);
}

}  // namespace VelmoFramework
