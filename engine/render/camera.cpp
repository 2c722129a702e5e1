/*
 * Turns a camera component's settings and pose into matrices, pixel rectangles, rays and point
 * conversions, and keeps cameras and lights listed per scene. Point conversions go through
 * viewport space in both directions, carrying camera-space z along as the distance. pixelRect
 * feeds both the aspect ratio and the screen mapping, so the matrices and the point maths agree on
 * the drawn area. Enabling a component adds it to its scene's RenderRegistry, and disabling or
 * destroying it takes it out; main and all search that list.
 */
#include "engine/render/camera.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/scene.hpp"
#include "engine/render/registry.hpp"

namespace engine {

void Camera::reflect(Reflector<Camera>& r) {
  r.field("orthographic", &Camera::orthographic)
      .field("fieldOfView", &Camera::fieldOfView)
      .field("orthographicSize", &Camera::orthographicSize)
      .field("nearClip", &Camera::nearClip)
      .field("farClip", &Camera::farClip)
      .field("depth", &Camera::depth)
      .field("backgroundColor", &Camera::backgroundColor)
      .field("clearFlags", &Camera::clearFlags)
      .field("cullingMask", &Camera::cullingMask);
}

Vec2 Camera::targetSize() const {
  if (targetTexture) return targetTexture->size();
  return Screen::size();
}

RectF Camera::pixelRect() const {
  Vec2 s = targetSize();
  // The two edges are clamped, not the width: x -0.25 with width 0.5 becomes 0 to 0.25, a quarter
  // of the target. A viewport wholly outside collapses to zero size.
  float x0 = clamp01(viewport.x), y0 = clamp01(viewport.y);
  float x1 = clamp01(viewport.x + viewport.width), y1 = clamp01(viewport.y + viewport.height);
  return RectF(x0 * s.x, y0 * s.y, std::max(x1 - x0, 0.0f) * s.x, std::max(y1 - y0, 0.0f) * s.y);
}

float Camera::aspect() const {
  RectF r = pixelRect();
  // A collapsed viewport has no height, so 1 stands in to keep the division out of the projection.
  return r.height > 0.0f ? r.width / r.height : 1.0f;
}

Mat4 Camera::viewMatrix() const {
  const Transform& t = transform();
  // Only position and rotation enter the pose, so scaling the camera's object doesn't distort the
  // view.
  Mat4 pose = glm::translate(Mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
  Mat4 mirror = glm::scale(Mat4(1.0f), Vec3(1.0f, 1.0f, -1.0f));
  return mirror * glm::inverse(pose);
}

Mat4 Camera::projectionMatrix() const {
  // A zero near plane would ruin perspective depth, and equal planes would divide by zero, so near
  // is floored and far is held beyond it.
  float n = std::max(nearClip, 1e-4f);
  float f = std::max(farClip, n + 1e-3f);
  if (orthographic) {
    // The setting fixes the height and the width follows: size 5 at aspect 2 shows 20 by 10 units.
    float h = orthographicSize, w = orthographicSize * aspect();
    return glm::ortho(-w, w, -h, h, n, f);
  }
  return glm::perspective(fieldOfView * kDeg2Rad, aspect(), n, f);
}

CameraView Camera::cameraView() const {
  CameraView v;
  v.view = viewMatrix();
  v.projection = projectionMatrix();
  v.viewProjection = v.projection * v.view;
  v.position = transform().position();
  v.rotation = transform().rotation();
  v.forward = forwardOf(v.rotation);
  v.cullingMask = cullingMask;
  v.orthographic = orthographic;
  v.tanHalfFov = std::tan(fieldOfView * kDeg2Rad * 0.5f);
  v.orthographicSize = orthographicSize;
  v.pixelHeight = pixelRect().height;
  // Runs last because it takes no arguments: whatever it needs must already be in v.
  v.computePlanes();
  return v;
}

Vec3 Camera::localToWorld(const Vec3& local) const { return transform().position() + transform().rotation() * local; }

Vec3 Camera::worldToViewportPoint(const Vec3& world) const {
  // Undoes the pose without the z mirror of viewMatrix, so z is positive in front of the camera.
  Vec3 local = glm::inverse(transform().rotation()) * (world - transform().position());
  float z = local.z;
  float nx, ny;
  if (orthographic) {
    nx = local.x / (orthographicSize * aspect());
    ny = local.y / orthographicSize;
  } else {
    float t = std::tan(fieldOfView * kDeg2Rad * 0.5f);
    // A point level with the camera gets a tiny divisor instead of zero. Behind the camera the
    // divisor is negative, which flips x and y, so callers must check the sign of the returned z.
    float d = z != 0.0f ? z : 1e-20f;
    nx = local.x / (d * t * aspect());
    ny = local.y / (d * t);
  }
  return Vec3((nx + 1.0f) * 0.5f, (ny + 1.0f) * 0.5f, z);
}

Vec3 Camera::viewportToWorldPoint(const Vec3& p) const {
  float nx = p.x * 2.0f - 1.0f, ny = p.y * 2.0f - 1.0f;
  float z = p.z;
  Vec3 local;
  if (orthographic) {
    local = Vec3(nx * orthographicSize * aspect(), ny * orthographicSize, z);
  } else {
    float t = std::tan(fieldOfView * kDeg2Rad * 0.5f);
    // Undoes the perspective divide: with a 60 degree field, t is about 0.577, so the top edge at
    // z 10 lies 5.77 units up. At z 0 every viewport point lands on the camera itself.
    local = Vec3(nx * z * t * aspect(), ny * z * t, z);
  }
  return localToWorld(local);
}

Vec3 Camera::screenToViewportPoint(const Vec3& s) const {
  RectF r = pixelRect();
  return Vec3(r.width > 0 ? (s.x - r.x) / r.width : 0.0f, r.height > 0 ? (s.y - r.y) / r.height : 0.0f, s.z);
}

Vec3 Camera::viewportToScreenPoint(const Vec3& v) const {
  RectF r = pixelRect();
  return Vec3(r.x + v.x * r.width, r.y + v.y * r.height, v.z);
}

Vec3 Camera::worldToScreenPoint(const Vec3& world) const { return viewportToScreenPoint(worldToViewportPoint(world)); }

Vec3 Camera::screenToWorldPoint(const Vec3& screen) const {
  return viewportToWorldPoint(screenToViewportPoint(screen));
}

Ray Camera::viewportPointToRay(const Vec2& p) const {
  Vec3 origin = viewportToWorldPoint(Vec3(p, nearClip));
  if (orthographic) return Ray(origin, transform().forward());
  // Both points lie on one line of sight, so their difference is the ray's direction; at the
  // viewport centre it is straight forward.
  Vec3 further = viewportToWorldPoint(Vec3(p, nearClip + 1.0f));
  return Ray(origin, further - origin);
}

Ray Camera::screenPointToRay(const Vec2& s) const {
  Vec3 v = screenToViewportPoint(Vec3(s, 0.0f));
  return viewportPointToRay(Vec2(v));
}

Camera* Camera::main(Scene& scene) {
  auto& list = RenderRegistry::of(scene).cameras;
  Camera* first = nullptr;
  // The first tagged camera in list order wins, whatever its depth; an untagged one is only
  // remembered in case no tag turns up.
  for (size_t i = 0; i < list.size(); ++i) {
    Camera* c = list[i];
    if (!c || !c->isActiveAndEnabled()) continue;
    if (c->gameObject().compareTag("MainCamera")) return c;
    if (!first) first = c;
  }
  return first;
}

std::vector<Camera*> Camera::all(Scene& scene) {
  std::vector<Camera*> out;
  RenderRegistry::of(scene).cameras.forEach([&](Camera& c) {
    if (c.isActiveAndEnabled()) out.push_back(&c);
  });
  // A stable sort keeps the registry's order between cameras of equal depth.
  std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return out;
}

void Camera::onEnable() {
  // The scene is remembered so that removal goes to the same registry the camera was added to.
  registeredIn_ = &scene();
  RenderRegistry::of(*registeredIn_).cameras.add(this, slot_);
}

void Camera::onDisable() {
  if (registeredIn_) RenderRegistry::of(*registeredIn_).cameras.remove(slot_);
}

void Camera::copyFrom(const Component& source) {
  auto& s = static_cast<const Camera&>(source);
  // viewport and targetTexture are not in the reflect list, so they are carried over here. The
  // source must really be a Camera, as the cast is unchecked.
  viewport = s.viewport;
  cullingMask = s.cullingMask;
  targetTexture = s.targetTexture;
}

Camera::~Camera() {
  // A camera that was never enabled still has a null scene and slot -1, and skips this.
  if (registeredIn_ && slot_ >= 0) RenderRegistry::of(*registeredIn_).cameras.remove(slot_);
}

// ---- lights ----

namespace {
Color& ambientColor() {
  // Built on first use, so it is ready whenever it is first asked for, even during static
  // initialisation.
  static Color c(0.45f, 0.45f, 0.5f, 1.0f);
  return c;
}
}  // namespace

void Light::reflect(Reflector<Light>& r) {
  r.field("lightType", &Light::lightType)
      .field("color", &Light::color)
      .field("intensity", &Light::intensity)
      .field("range", &Light::range);
}

Color Light::ambient() { return ambientColor(); }
void Light::setAmbient(const Color& c) { ambientColor() = c; }

void Light::onEnable() {
  registeredIn_ = &scene();
  RenderRegistry::of(*registeredIn_).lights.add(this, slot_);
}

void Light::onDisable() {
  if (registeredIn_) RenderRegistry::of(*registeredIn_).lights.remove(slot_);
}

Light::~Light() {
  if (registeredIn_ && slot_ >= 0) RenderRegistry::of(*registeredIn_).lights.remove(slot_);
}

}  // namespace engine
