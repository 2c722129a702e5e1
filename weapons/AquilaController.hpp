#pragma once
// The thrown blade. So far only what its holder asks of it: the throw, which sets it flying
// toward the holder's facing side and spinning; the holder lets go of it afterwards.
#include "humans/HeldItemSeams.hpp"
#include "sandbox/BaseObjectController.hpp"

namespace VelmoFramework {

class AquilaController : public BaseObjectController, public IThrowableBlade {
 public:
  static void reflect(engine::Reflector<AquilaController>& r);

  // The spin of a thrown blade (rad/s about y; the body's angular speed cap applies).
  static constexpr float kThrowSpin = 10000.0f;

  // Base creation, then `forceThrow` from the item row's para1 when it holds a number.
  void InitObject() override;
  // Velocity ((1, 0, 0) toward +x when isRightSide, else (-1, 0, 0), plus (0.5, 0.5, 0)) x
  // forceThrow; the spin about y.
  void Throw(bool isRightSide) override;

  float forceThrow = 0.0f;
};

}  // namespace VelmoFramework
