#pragma once
// A liquid's rolling surface: every frame the vertices of its own mesh take the height
// amplitude * sin((world x + vertex x) / length + offset), and offset advances by frame time
// times speed. Copies of a template share its mesh, so the wave writes into a clone.
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"

namespace engine {
class MeshFilter;
}

namespace VelmoFramework {

class Wave : public engine::Component {
 public:
  static void reflect(engine::Reflector<Wave>& r);

  float amplitude = 1.0f;
  float length = 2.0f;
  float speed = 1.0f;
  float offset = 0.0f;
  engine::Ref<engine::MeshFilter> meshFilter;
  float y_Position = 0.0f;

  // The last wave created that still exists; none without one.
  static Wave* instance();

  float GetWaveHeightLocal(float x) const;
  // The surface's world height above x: the wave's world y plus the local term.
  float GetWaveHeight(float x) const;

  void onCreate() override;
  void onUpdate() override;
  void onDestroy() override;
};

}  // namespace VelmoFramework
