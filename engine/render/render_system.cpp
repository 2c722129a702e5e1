/*
 * Runs the render side of a scene's frame: it steps animators, then particles and trails, then
 * draws every camera and the overlays into an offscreen frame texture that is handed to the
 * window. For each camera, renderers from the scene's registry fill the queue, the queue builds
 * geometry, and the device draws it. Cameras and overlays reuse the same geometry buffer, so each
 * must be drawn before the next is built. Without a device the lists and counters are still
 * produced, but nothing is drawn or presented.
 */
#include "engine/render/render_system.hpp"

#include <algorithm>

#include "engine/assets/image.hpp"
#include "engine/core/log.hpp"
#include "engine/render/animator.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/gl_device.hpp"
#include "engine/render/line_renderer.hpp"
#include "engine/render/overlay.hpp"
#include "engine/render/particles.hpp"
#include "engine/render/registry.hpp"
#include "engine/render/screen.hpp"

namespace engine {

// Debug lines ride the transparent queue on the top band, through a renderer that belongs
// to no object.
class DebugLines : public Renderer {
 public:
  struct Line {
    Vec3 a, b;
    Color color;
    // Expiry on the scene's real-time clock in seconds, so a line's life does not depend on game
    // time.
    double until;
  };
  std::vector<Line> lines;
  Bounds bounds() const override { return Bounds(); }
  // Empty because this renderer never joins the registry; buildCamera queues it by hand.
  void collect(RenderQueue&) override {}
  void emit(GeometryWriter& w, std::uint32_t) override {
    for (auto& l : lines) writePolyline(w, {l.a, l.b}, {0.03f, 0.03f}, {l.color, l.color}, false);
  }
};

RenderSystem::RenderSystem(Scene& scene, RenderConfig config) : scene_(scene), debug_(std::make_unique<DebugLines>()) {
  if (!config.headless) {
    std::string err;
    window_ = Window::create(config.window, &err);
    if (window_) {
      device_ = std::make_unique<GlDevice>();
      if (!device_->ok()) {
        log::error("OpenGL setup failed; running without drawing");
        // Dropping the device sends every later device check down the headless path, although the
        // window stays open.
        device_.reset();
      }
    } else {
      log::error(err);
    }
  }
  // Runs before the frame texture exists so that the texture is created at the internal size
  // derived from the window; refreshSize tests frame_ for null because of this call.
  if (window_) refreshSize();
  frame_ = Texture::createRenderTarget(Screen::width(), Screen::height());
  frame_->setName("frame");
}

RenderSystem::~RenderSystem() {
  // GL objects can only be released while their context lives, so the texture goes first, then the
  // device, and the window last.
  frame_.reset();
  device_.reset();
  window_.reset();
}

void RenderSystem::refreshSize() {
  if (!window_) return;
  Vec2i ws = window_->drawableSize();
  Screen::setWindowSize(ws.x, ws.y);
  Vec2i internal = Screen::internalSizeFor(ws.x, ws.y);
  Screen::setSize(internal.x, internal.y);
  Screen::setDpi(window_->dpi());
  if (frame_ && (frame_->width() != internal.x || frame_->height() != internal.y))
    frame_->resize(internal.x, internal.y);
}

void RenderSystem::animate() {
  RenderRegistry& reg = RenderRegistry::of(scene_);
  reg.animators.compact();
  const Time& t = scene_.time();
  // Walks by index and rereads the size each time, because an update may enable another animator:
  // that one is appended and still updated in this pass. One disabled meanwhile leaves a null
  // entry, which is skipped.
  for (size_t i = 0; i < reg.animators.size(); ++i) {
    Animator* a = reg.animators[i];
    if (!a || a->destroyed()) continue;
    a->update(a->useRealTime ? t.unscaledDelta() : t.frameDelta());
  }
}

void RenderSystem::particles() {
  RenderRegistry& reg = RenderRegistry::of(scene_);
  reg.particles.compact();
  reg.trails.compact();
  const Time& t = scene_.time();
  for (size_t i = 0; i < reg.particles.size(); ++i) {
    ParticleSystem* p = reg.particles[i];
    if (p && !p->destroyed()) p->simulate(t.frameDelta());
  }
  for (size_t i = 0; i < reg.trails.size(); ++i) {
    TrailRenderer* tr = reg.trails[i];
    if (tr && !tr->destroyed()) tr->advance(t.preciseFrameTime());
  }
}

void RenderSystem::present() {
  if (!device_) return;
  // Must come before render(), so that the cameras draw into a frame that already matches a
  // resized window.
  refreshSize();
  render();
  device_->present(*frame_, Screen::windowSize().x, Screen::windowSize().y);
  window_->swap();
}

void RenderSystem::debugLine(const Vec3& a, const Vec3& b, const Color& color, float seconds) {
  // A negative duration counts as zero. A line added at 12.0 for 0.5 seconds expires at 12.5, and
  // the first render at or after that time still draws it before removing it.
  debug_->lines.push_back({a, b, color, scene_.time().realTime() + double(std::max(seconds, 0.0f))});
}

void RenderSystem::buildCamera(Camera& camera, FrameGeometry& out) {
  RenderRegistry& reg = RenderRegistry::of(scene_);
  reg.renderers.compact();
  queue_.begin(camera.cameraView());
  for (size_t i = 0; i < reg.renderers.size(); ++i) {
    Renderer* r = reg.renderers[i];
    if (r && !r->destroyed()) r->collect(queue_);
  }
  if (!debug_->lines.empty()) queue_.addBatched(*debug_, 0, nullptr, BlendMode::Alpha, 0.0f, 1 << 20, 0);
  queue_.build(out);
}

void RenderSystem::buildOverlays(FrameGeometry& out) {
  out.clear();
  RenderRegistry& reg = RenderRegistry::of(scene_);
  reg.overlays.compact();
  std::vector<ScreenOverlay*> list;
  reg.overlays.forEach([&](ScreenOverlay& o) { list.push_back(&o); });
  // Lower orders draw first, and the stable sort keeps registry order among equals: orders 5, 0, 5
  // become 0, then the first 5, then the second.
  std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->overlayOrder() < b->overlayOrder(); });
  CameraView screenView;
  screenView.orthographic = true;
  screenView.forward = Vec3(0, 0, 1);
  screenView.cull = false;
  OverlayWriter w(out, screenView);
  for (ScreenOverlay* o : list) {
    o->drawOverlay(w);
    w.flush();
    // Drops any clip rectangle the overlay left set, so the next one starts unclipped.
    w.setScissor(std::nullopt);
  }
}

namespace {
// Picks the lights for one eye position: the first active directional light in registry order,
// plus up to four of the others, nearest first. With lights at distances 9, 2, 5, 1, 7 and 3,
// those at 1, 2, 3 and 5 are kept. If no directional light is active, the direction and colour
// keep their LightSetup defaults.
LightSetup lightsFor(Scene& scene, const Vec3& eye) {
  LightSetup s;
  s.ambient = Light::ambient();
  bool haveSun = false;
  std::vector<std::pair<float, Light*>> points;
  RenderRegistry::of(scene).lights.forEach([&](Light& l) {
    if (!l.isActiveAndEnabled()) return;
    if (l.lightType == LightType::Directional) {
      if (haveSun) return;
      haveSun = true;
      s.direction = l.transform().forward();
      s.color = l.color * l.intensity;
    } else {
      points.push_back({distance(l.transform().position(), eye), &l});
    }
  });
  std::sort(points.begin(), points.end(), [](auto& a, auto& b) { return a.first < b.first; });
  for (auto& [d, l] : points) {
    if (s.pointCount == 4) break;
    // The light's range travels in the fourth component, beside its position.
    s.pointPosRange[s.pointCount] = Vec4(l->transform().position(), l->range);
    s.pointColor[s.pointCount] = l->color * l->intensity;
    ++s.pointCount;
  }
  return s;
}
}  // namespace

void RenderSystem::drawCamera(Camera& camera) {
  buildCamera(camera, geometry_);
  // Counted before the device check, so headless runs report the same camera, batch and geometry
  // figures.
  stats_.cameras++;
  stats_.vertices += geometry_.vertices.size();
  stats_.triangles += geometry_.indices.size() / 3;
  for (auto* list : {&geometry_.opaque, &geometry_.transparent})
    for (auto& c : *list) (c.kind == DrawCall::Kind::Batch ? stats_.batches : stats_.meshDraws)++;
  if (!device_) return;
  const Texture& target = camera.targetTexture ? *camera.targetTexture : *frame_;
  if (camera.targetTexture && !camera.targetTexture->isRenderTarget())
    log::warn("camera target " + camera.targetTexture->name() + " is not a render target");
  // SolidColor clears colour and depth, Nothing clears neither, and any other flag clears depth
  // only, which keeps the picture already there.
  bool color = camera.clearFlags == CameraClear::SolidColor;
  bool depth = camera.clearFlags != CameraClear::Nothing;
  device_->beginTarget(target, camera.pixelRect(), color, depth, camera.backgroundColor);
  CameraView v = camera.cameraView();
  // Lights are chosen again for each camera, so two cameras far apart can be lit by different
  // sets.
  device_->draw(geometry_, v.viewProjection, lightsFor(scene_, v.position));
  device_->finishTarget(target);
}

void RenderSystem::render() {
  stats_ = FrameStats{};
  if (device_) device_->resetCounters();
  std::vector<Camera*> cams = Camera::all(scene_);
  // The frame starts black unless the first camera paints all of it anyway.
  bool covered = !cams.empty() && !cams.front()->targetTexture && cams.front()->clearFlags == CameraClear::SolidColor &&
                 cams.front()->viewport == RectF(0, 0, 1, 1);
  // If the first camera fills only the left half, with viewport (0, 0, 0.5, 1), the other half
  // would otherwise keep the last frame's pixels.
  if (device_ && !covered) {
    device_->beginTarget(*frame_, RectF(0, 0, float(frame_->width()), float(frame_->height())), true, true,
                         Color::black());
  }
  for (Camera* c : cams) drawCamera(*c);
  // Reusing geometry_ is fine here because every camera has already been submitted.
  buildOverlays(geometry_);
  stats_.batches += int(geometry_.transparent.size());
  stats_.vertices += geometry_.vertices.size();
  stats_.triangles += geometry_.indices.size() / 3;
  if (device_) {
    device_->drawOverlay(geometry_, *frame_);
    device_->finishTarget(*frame_);
    // The device's own count replaces the estimate used in the headless branch, where each batch
    // and each mesh draw counts as one call.
    stats_.drawCalls = device_->drawCalls();
  } else {
    stats_.drawCalls = stats_.batches + stats_.meshDraws;
  }
  double now = scene_.time().realTime();
  // Expired lines go only after all cameras have drawn, so a zero-second line appears once in each
  // camera's view.
  std::erase_if(debug_->lines, [&](const DebugLines::Line& l) { return l.until <= now; });
}

void RenderSystem::waitForGpu() {
  if (device_) device_->finish();
}

bool RenderSystem::capture(std::vector<std::uint8_t>& rgba, int& width, int& height) {
  if (!device_) return false;
  rgba = frame_->toRGBA8(true);
  // Alpha is every fourth byte, starting at index 3: bytes 3, 7, 11 and so on are set to opaque.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  width = frame_->width();
  height = frame_->height();
  return true;
}

bool RenderSystem::saveScreenshot(const std::string& path, std::string* error) {
  std::vector<std::uint8_t> px;
  int w = 0, h = 0;
  if (!capture(px, w, h)) {
    if (error) *error = path + ": no frame to capture (headless)";
    return false;
  }
  Image img(w, h);
  // std::copy checks no bounds, so the image must hold at least the four bytes per pixel that
  // capture() returned.
  std::copy(px.begin(), px.end(), img.bytes().begin());
  return img.savePng(path, error);
}

}  // namespace engine
