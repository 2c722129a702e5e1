#pragma once
// The rope's visual: a two-point spline line on the "Effect" sorting layer that sags while
// the rope is slack and runs straight once it is stretched beyond its length. Every frame it
// watches the joint and the two ends and removes itself, joint included, once one is gone.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/curve.hpp"
#include "engine/core/reflect.hpp"
#include "sandbox/ToolVisual.hpp"

namespace engine {
class SplineRenderer;
}

namespace VelmoFramework {

class BaseRopeController : public ToolVisualBase {
 public:
  static void reflect(engine::Reflector<BaseRopeController>& r);

  // The sag factor over the slack fraction (L - d) / L; set on the template.
  engine::Curve curveDeltaLength;
  float lineWidth = 0.1f;  // set on the template
  engine::Ref<engine::SplineRenderer> ropeLine;

  void InitObject() override;
  // Paths, the anchors as passed to MakeConnection, the fixed point, the length, the anchors' z.
  std::optional<std::vector<std::string>> GetParasObject() override;
  // Rebuilds the connection from a checked list and takes the saved length; a malformed list
  // applies nothing.
  void SetParasObject(const std::vector<std::string>& paras, const ModelObjectData& dataObject) override;
  // Called every frame while the rope is stretched beyond, or within, its length.
  virtual void OutOfInitDistance() {}
  virtual void InsideInitDistance() {}

  // One drawing of the line between the two ends.
  void DrawRope();

 protected:
  void OnConnect() override;

 private:
  engine::Routine ieUpdateRope(engine::Ref<engine::Joint> joint);
};

}  // namespace VelmoFramework
