#pragma once
// Cameras look along their +z with +y up and +x to the right on screen. Our frame is
// left-handed on screen, so the view is the inverse pose followed by a z mirror, which takes
// camera space into GL eye space (looking down -z); the projection is standard GL.
#include <cstdint>
#include <vector>

#include "engine/core/enums.hpp"
#include "engine/core/geometry.hpp"
#include "engine/core/object.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/render/screen.hpp"
#include "engine/render/texture.hpp"

namespace engine {

ENGINE_ENUM(CameraClear, std::uint8_t, (SolidColor)(Depth)(Nothing))

class Camera : public Component {
 public:
  static void reflect(Reflector<Camera>& r);

  // Both sizes are kept whatever the mode, so switching back restores the old view.
  bool orthographic = false;
  float fieldOfView = 60.0f;      // vertical, degrees
  float orthographicSize = 5.0f;  // half the view height, world units
  float nearClip = 0.3f;
  float farClip = 1000.0f;
  float depth = 0.0f;  // cameras draw in increasing depth
  CameraClear clearFlags = CameraClear::SolidColor;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
  RectF viewport{0.0f, 0.0f, 1.0f, 1.0f};  // normalised, from the bottom left
  std::uint32_t cullingMask = ~0u;
  TexturePtr targetTexture;  // null draws to the screen

  // Size of what it draws into (the target texture or the screen) and its pixel rectangle.
  Vec2 targetSize() const;
  RectF pixelRect() const;
  float pixelWidth() const { return pixelRect().width; }
  float pixelHeight() const { return pixelRect().height; }
  float aspect() const;

  Mat4 viewMatrix() const;
  Mat4 projectionMatrix() const;
  CameraView cameraView() const;

  // Screen points are pixels from the bottom left; viewport points are 0..1. The z of a
  // returned point, and of a point passed in, is the distance in front of the camera.
  Vec3 worldToScreenPoint(const Vec3& world) const;
  Vec3 worldToViewportPoint(const Vec3& world) const;
  Vec3 screenToWorldPoint(const Vec3& screen) const;
  Vec3 viewportToWorldPoint(const Vec3& viewportPoint) const;
  Vec3 screenToViewportPoint(const Vec3& screen) const;
  Vec3 viewportToScreenPoint(const Vec3& viewportPoint) const;
  // From the near plane through the point.
  Ray screenPointToRay(const Vec2& screen) const;
  Ray viewportPointToRay(const Vec2& viewportPoint) const;

  // The camera tagged "MainCamera", else the first enabled one; null without cameras.
  static Camera* main(Scene& scene);
  // Enabled cameras in draw order (depth, then creation).
  static std::vector<Camera*> all(Scene& scene);

  void onEnable() override;
  void onDisable() override;
  ~Camera() override;
  void copyFrom(const Component& source) override;

 private:
  Vec3 localToWorld(const Vec3& local) const;
  Scene* registeredIn_ = nullptr;
  int slot_ = -1;
};

// Lighting: one directional light plus ambient, and up to four point lights.
ENGINE_ENUM(LightType, std::uint8_t, (Directional)(Point))

class Light : public Component {
 public:
  static void reflect(Reflector<Light>& r);
  LightType lightType = LightType::Directional;
  Color color = Color::white();
  float intensity = 1.0f;
  float range = 10.0f;

  // Shared by every scene.
  static Color ambient();
  static void setAmbient(const Color& c);

  void onEnable() override;
  void onDisable() override;
  ~Light() override;

 private:
  Scene* registeredIn_ = nullptr;
  int slot_ = -1;
};

}  // namespace engine
