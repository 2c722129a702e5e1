#pragma once
// The turrets' base and the three turrets. So far only what the black hole asks of them:
// swallowing one shows an explosion, and its pull destroys the pin joint that holds a turret
// to the ground (naval, gatling) or to a wall or ceiling (ceiling turret).
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "sandbox/BlackholeSeam.hpp"

namespace engine {
class Joint;
}

namespace VelmoFramework {

class BaseTurretController : public engine::Component, public IBlastWhenSwallowed {
 public:
  static void reflect(engine::Reflector<BaseTurretController>& r);

 protected:
  // Destroys the joint `pin` names, when it exists, and forgets it.
  void DestroyJoint(engine::Ref<engine::Joint>& pin);
};

class NavalTurretController : public BaseTurretController, public IPinnedTurret {
 public:
  static void reflect(engine::Reflector<NavalTurretController>& r);
  engine::Ref<engine::Joint> jointPinToGround;
  void DestroyJointPinGround() { DestroyJoint(jointPinToGround); }
  void DestroyPin() override { DestroyJointPinGround(); }
};

class GatlingTurretController : public BaseTurretController, public IPinnedTurret {
 public:
  static void reflect(engine::Reflector<GatlingTurretController>& r);
  engine::Ref<engine::Joint> jointPinToGround;
  void DestroyJointPinGround() { DestroyJoint(jointPinToGround); }
  void DestroyPin() override { DestroyJointPinGround(); }
};

class CeilingTurretController : public BaseTurretController, public IPinnedTurret {
 public:
  static void reflect(engine::Reflector<CeilingTurretController>& r);
  engine::Ref<engine::Joint> jointPinToWall;
  void DestroyJointPinWall() { DestroyJoint(jointPinToWall); }
  void DestroyPin() override { DestroyJointPinWall(); }
};

}  // namespace VelmoFramework
