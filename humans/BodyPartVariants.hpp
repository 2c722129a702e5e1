#pragma once
// The five material parts besides meat (BodyPartTomato). Each is a MaterialBodyPart with its
// own row of MaterialRules (BodyPartVariants.cpp); other code tells them apart by type.
//
// - BodyPartZombie: meat-like; impacts take half the impulse through its own rule and never
//   kill by their size; the zombie dies when a head or trunk part reaches 0 or is torn off;
//   a torn shin or foot moves that side's foot pull up the leg; blood sits at the hit point;
//   the death injection does nothing. Its head bites meat through "colliderMouth".
// - BodyPartPlastic: impacts take 9 x the impulse off the part alone (the human's own health
//   never falls through its parts); fire shows flames and melting, the melting stays when put
//   out, and spreads on real time; not pierced.
// - BodyPartSnowMan: as plastic in Fabric, showing only the melting; a burning snow part sets
//   nothing on fire; pierced.
// - BodyPartWood: 9 x the impulse through its own rule, which takes the human's health too;
//   flames among its direct children, spreading on real time; ice only tints and locks.
// - BodyPartMetal: half the impulse through its own rule; never burns (each ignition costs
//   10 and thaws); ice only tints and locks; a torn joint runs the base handling alone.
//
// Plastic, snow and wood answer the engine tearing a joint with the human's death alone; the
// base handling runs when they call HandleJointBreak themselves (resume, restore).
#include "engine/core/ref.hpp"
#include "humans/MaterialBodyPart.hpp"

namespace engine {
class Collider;
}

namespace VelmoFramework {

class BodyPartZombie : public MaterialBodyPart {
 public:
  static void reflect(engine::Reflector<BodyPartZombie>& r) { r.base<MaterialBodyPart>(); }
  BodyPartZombie() : MaterialBodyPart(PartMember::Zombie) {}

  // The bite: damage 15 at the contact, one chance in this many hundredths.
  static constexpr float kBiteDamage = 15.0f;
  static constexpr int kBiteChance = 15;

  engine::Ref<engine::Collider> colliderMouth;  // the head's "colliderMouth", found at creation

  void InitPart() override;
  // The material part's contact, then the bite.
  void OnContactBegin(const engine::Collision& collision) override;

 protected:
  void OnZombieJointTorn() override;

 private:
  // Its five conditions in order; the random number is drawn only when the first three hold.
  void TryBite(const engine::Collision& collision);
};

class BodyPartPlastic : public MaterialBodyPart {
 public:
  static void reflect(engine::Reflector<BodyPartPlastic>& r) { r.base<MaterialBodyPart>(); }
  BodyPartPlastic() : MaterialBodyPart(PartMember::Plastic) {}
};

class BodyPartSnowMan : public MaterialBodyPart {
 public:
  static void reflect(engine::Reflector<BodyPartSnowMan>& r) { r.base<MaterialBodyPart>(); }
  BodyPartSnowMan() : MaterialBodyPart(PartMember::SnowMan) {}
};

class BodyPartWood : public MaterialBodyPart {
 public:
  static void reflect(engine::Reflector<BodyPartWood>& r) { r.base<MaterialBodyPart>(); }
  BodyPartWood() : MaterialBodyPart(PartMember::Wood) {}
};

class BodyPartMetal : public MaterialBodyPart {
 public:
  static void reflect(engine::Reflector<BodyPartMetal>& r) { r.base<MaterialBodyPart>(); }
  BodyPartMetal() : MaterialBodyPart(PartMember::Metal) {}
};

}  // namespace VelmoFramework
