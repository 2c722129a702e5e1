#pragma once
// Keeps a second camera's field of view equal to the main one's, every frame.
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"

namespace engine {
class Camera;
}

namespace VelmoFramework {

class UpdatePostCam : public engine::Component {
 public:
  static void reflect(engine::Reflector<UpdatePostCam>& r);

  void onUpdate() override;

  engine::Ref<engine::Camera> mainCam;
  engine::Ref<engine::Camera> subCam;
};

}  // namespace VelmoFramework
