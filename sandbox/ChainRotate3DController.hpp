#pragma once
// Runs the links of a closed chain round the loop their resting positions trace: one
// speed-based local path tween per link, starting at the link's own position, forever.
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"

namespace VelmoFramework {

class ChainRotate3DController : public engine::Component {
 public:
  static void reflect(engine::Reflector<ChainRotate3DController>& r);

  void onStart() override;
  void onDestroy() override;

  // Does nothing while rotating.
  void StartRotate();
  // Does nothing unless rotating; the links stay where they are.
  void StopRotate();
  // Applied by the next StartRotate.
  void SetSpeedRotate(float speed) { speedRotate = speed; }
  void SetForwardDirection(const engine::Vec3& fw) { forwarDirection = fw; }
  void SetUp(const engine::Vec3& upDir) { up = upDir; }
  // Local positions of every link starting at link k, wrapping round to link k - 1.
  std::vector<engine::Vec3> GetWayPoints(int k) const;
  // Makes every link a direct child of this object.
  void ClearChildParent();

  float speedRotate = 1.0f;
  std::vector<engine::Ref<engine::GameObject>> trChains;
  engine::Vec3 forwarDirection{0.0f, 0.0f, 1.0f};
  engine::Vec3 up{1.0f, 0.0f, 0.0f};
  bool isRotating = false;
  bool autoStart = false;

 private:
  void KillLinkTweens();
};

}  // namespace VelmoFramework
