#pragma once
// The visual of the wood lath, the steel bar and the invisible lath: between two bodies the
// whole visual stretches from the first anchor to the second, toward a fixed point only its
// direct child "sprite" does. Every frame it watches the joint and the ends and removes
// itself once one is gone. The invisible lath (idTool InvisibleSteelLath) draws and watches
// nothing: only undo, deletion or reset remove it.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/reflect.hpp"
#include "sandbox/ToolVisual.hpp"

namespace engine {
class FixedJoint;
}

namespace VelmoFramework {

class ToolFixedDistanceController : public ToolVisualBase {
 public:
  static void reflect(engine::Reflector<ToolFixedDistanceController>& r);

  // Never set by the tools; destroyed with the connection when present.
  engine::Ref<engine::FixedJoint> fixedJointConnect;
  bool isAllowTargetRotate = false;

  void InitObject() override;
  // Paths, the joint's anchor and connected anchor, the fixed point, the anchors' z.
  std::optional<std::vector<std::string>> GetParasObject() override;
  // Rebuilds the connection from a checked list; a malformed list applies nothing.
  void SetParasObject(const std::vector<std::string>& paras, const ModelObjectData& dataObject) override;

  // One placing and stretching of the visual between the two ends.
  void DrawBar();

 protected:
  void OnConnect() override;
  // The list's form: the spring also saves its length.
  virtual bool SavesLength() const { return false; }

 private:
  engine::Routine ieUpdateBar(engine::Ref<engine::Joint> joint);
  engine::Ref<engine::GameObject> sprite_;
  engine::Vec3 spriteInitScale_{1.0f};
};

}  // namespace VelmoFramework
