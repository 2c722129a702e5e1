#pragma once
// The meat body part, the member the other material parts copy. Fire shows its flames
// ("fireParticle" below the part), kills the human at once and reaches the linked parts one
// link every 0.2 s of game time; ice holds the limb rigid on its neighbour, puts fire out,
// hides the blood and reaches the linked parts every 0.075 s; a wound bleeds (at most three
// blood objects on the part, later wounds move one of them); acid kills the human 0.5 s later
// and the death injection at once; the revive injection stands a dead human up again unless
// it has lost a limb; a saw takes the limb off or cuts the armour. An impact above
// 90 x initMass takes its whole impulse off the part and the human, above 180 x initMass it
// kills; a hit through TakeDamage that leaves the part below half health kills; a torn joint
// bleeds on both sides and kills.
#include "humans/MaterialBodyPart.hpp"

namespace VelmoFramework {

class BodyPartTomato : public MaterialBodyPart {
 public:
  static void reflect(engine::Reflector<BodyPartTomato>& r) { r.base<MaterialBodyPart>(); }
  BodyPartTomato() : MaterialBodyPart(PartMember::Tomato) {}
};

}  // namespace VelmoFramework
