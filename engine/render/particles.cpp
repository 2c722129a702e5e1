/*
 * Spawns, moves, collides and draws particles, and reads their settings from JSON. simulate()
 * spends the start delay, spawns by rate and bursts, moves the living particles, removes expired
 * ones and then tells listeners about the hits. collect() queues a system in view as one batched
 * entry, and the emit() that takes a GeometryWriter writes a quad per visible particle. Particles
 * are stored in world or object space as simulationSpace says, so motion, bounds and drawing
 * convert where needed. emitting_ means the system still spawns by itself; playing_ lasts until
 * the last particle is gone.
 */
#include "engine/render/particles.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/layers.hpp"
#include "engine/core/listeners.hpp"
#include "engine/core/scene.hpp"
#include "engine/render/codecs.hpp"
#include "engine/render/registry.hpp"

namespace engine {

namespace {
constexpr float kGravity = -9.81f;

// The fixed start value makes the seeds repeat from run to run when systems are built in the same
// order.
std::uint64_t nextSeed() {
  static std::uint64_t state = 0x9A27C1E5ull;
  return Random::splitmix64(state);
}

// Reduces a non-uniform scale to one factor for sizes and speeds: (2, -3, 1) gives 3.
float maxAbs(const Vec3& v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

bool readNumber(const Json& j, const char* key, float& out, LoadContext& ctx) {
  // A missing key counts as success and leaves the caller's default in place.
  if (!j.contains(key)) return true;
  if (!j[key].is_number()) return ctx.fail(std::string(key) + ": expected a number"), false;
  out = j[key].get<float>();
  return true;
}

bool checkKeys(const Json& j, std::initializer_list<const char*> known, LoadContext& ctx) {
  if (!j.is_object()) return ctx.fail("expected an object"), false;
  bool ok = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool found = false;
    for (const char* k : known) found = found || it.key() == k;
    // The loop goes on after a bad key, so one pass reports each unknown key.
    if (!found) ctx.fail("unknown key \"" + it.key() + "\""), ok = false;
  }
  return ok;
}
}  // namespace

// ---- codecs ----

bool FieldCodec<RandomRange>::read(const Json& j, RandomRange& out, LoadContext& ctx) {
  if (j.is_number()) {
    out = RandomRange(j.get<float>());
    return true;
  }
  if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
    out = RandomRange(j[0].get<float>(), j[1].get<float>());
    return true;
  }
  return ctx.fail("expected a number or [min, max]"), false;
}

bool FieldCodec<ColorRange>::read(const Json& j, ColorRange& out, LoadContext& ctx) {
  Color a, b;
  // A single colour is tried first; a two-element array becomes a range only when it does not read
  // as one colour.
  if (readJson(j, a)) {
    out = ColorRange(a);
    return true;
  }
  if (j.is_array() && j.size() == 2 && readJson(j[0], a) && readJson(j[1], b)) {
    out = ColorRange(a, b);
    return true;
  }
  return ctx.fail("expected a colour or [colour, colour]"), false;
}

bool FieldCodec<ParticleBurst>::read(const Json& j, ParticleBurst& out, LoadContext& ctx) {
  if (!checkKeys(j, {"time", "count", "cycles", "interval"}, ctx)) return false;
  // Both counts are read as floats because readNumber() fills only floats, then cut to whole
  // numbers: 2.7 becomes 2, a negative count becomes 0, and cycles is at least 1.
  float count = float(out.count), cycles = float(out.cycles);
  bool ok = readNumber(j, "time", out.time, ctx) && readNumber(j, "count", count, ctx) &&
            readNumber(j, "cycles", cycles, ctx) && readNumber(j, "interval", out.interval, ctx);
  out.count = std::max(0, int(count));
  out.cycles = std::max(1, int(cycles));
  return ok;
}

bool FieldCodec<ParticleSystem::Shape>::read(const Json& j, ParticleSystem::Shape& s, LoadContext& ctx) {
  if (!checkKeys(
          j,
          {"type", "radius", "radiusThickness", "angle", "arc", "boxSize", "position", "rotation", "randomDirection"},
          ctx))
    return false;
  bool ok = true;
  if (j.contains("type")) ok = FieldCodec<ParticleShape>::read(j["type"], s.type, ctx) && ok;
  // The read stands left of "&& ok" so that it still runs after an earlier field failed, and one
  // load reports several mistakes.
  ok = readNumber(j, "radius", s.radius, ctx) && ok;
  ok = readNumber(j, "radiusThickness", s.radiusThickness, ctx) && ok;
  ok = readNumber(j, "angle", s.angle, ctx) && ok;
  ok = readNumber(j, "arc", s.arc, ctx) && ok;
  if (j.contains("boxSize")) ok = readJson(j["boxSize"], s.boxSize) && ok;
  if (j.contains("position")) ok = readJson(j["position"], s.position) && ok;
  if (j.contains("rotation")) ok = readJson(j["rotation"], s.rotation) && ok;
  if (j.contains("randomDirection")) ok = FieldCodec<bool>::read(j["randomDirection"], s.randomDirection, ctx) && ok;
  // readJson() is not given ctx, so a malformed vector alone would otherwise fail without a
  // message.
  if (!ok && ctx.errors.empty()) ctx.fail("bad shape");
  return ok;
}

bool FieldCodec<ParticleSystem::Collision>::read(const Json& j, ParticleSystem::Collision& c, LoadContext& ctx) {
  if (!checkKeys(
          j, {"enabled", "collidesWith", "bounce", "dampen", "lifetimeLoss", "minKillSpeed", "sendCollisionMessages"},
          ctx))
    return false;
  bool ok = true;
  if (j.contains("enabled")) ok = FieldCodec<bool>::read(j["enabled"], c.enabled, ctx) && ok;
  if (j.contains("sendCollisionMessages"))
    ok = FieldCodec<bool>::read(j["sendCollisionMessages"], c.sendCollisionMessages, ctx) && ok;
  if (j.contains("collidesWith")) {
    const Json& m = j["collidesWith"];
    if (m.is_number_unsigned()) {
      c.collidesWith = m.get<std::uint32_t>();
    } else if (m.is_array()) {
      // A list replaces the default mask instead of adding to it, so an empty list collides with
      // nothing.
      c.collidesWith = 0;
      for (auto& n : m) {
        int layer = n.is_string() ? Layers::nameToLayer(n.get<std::string>()) : -1;
        if (layer < 0) {
          ctx.fail("collidesWith: unknown layer " + n.dump());
          ok = false;
        }
        c.collidesWith |= Layers::bit(layer);
      }
    } else {
      ctx.fail("collidesWith: expected layer names or a mask");
      ok = false;
    }
  }
  ok = readNumber(j, "bounce", c.bounce, ctx) && ok;
  ok = readNumber(j, "dampen", c.dampen, ctx) && ok;
  ok = readNumber(j, "lifetimeLoss", c.lifetimeLoss, ctx) && ok;
  ok = readNumber(j, "minKillSpeed", c.minKillSpeed, ctx) && ok;
  return ok;
}

// ---- query ----

void setParticleCollisionQuery(Scene& scene, ParticleCollisionQuery* query) {
  // simulate() fetches the query anew at each step, so a change applies from the next one; null
  // turns particle collision off.
  RenderRegistry::of(scene).collisionQuery = query;
}
ParticleCollisionQuery* particleCollisionQuery(Scene& scene) { return RenderRegistry::of(scene).collisionQuery; }

const TexturePtr& defaultParticleTexture() {
  static TexturePtr t = [] {
    const int n = 64;
    auto tex = Texture::create(n, n);
    tex->setName("particle dot");
    std::uint8_t* px = tex->mutableBytes();
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        // Samples at pixel centres, mapped to -1..1: column 0 lies at -0.984 and column 63 at
        // 0.984, which keeps the dot symmetric.
        float dx = (float(x) + 0.5f) / float(n) * 2.0f - 1.0f, dy = (float(y) + 0.5f) / float(n) * 2.0f - 1.0f;
        float r = std::sqrt(dx * dx + dy * dy);
        float a = clamp01(1.0f - r);
        // Smoothstep gives the falloff a flat start and end: at r = 0.75, a goes from 0.25 to
        // 0.156, stored as 40.
        a = a * a * (3.0f - 2.0f * a);
        std::uint8_t* p = px + (size_t(y) * n + size_t(x)) * 4;
        // The colour stays white even where alpha is 0, so filtering cannot bring in a dark rim;
        // only alpha shapes the dot.
        p[0] = p[1] = p[2] = 255;
        p[3] = std::uint8_t(std::lround(a * 255.0f));
      }
    }
    tex->apply();
    return tex;
  }();
  return t;
}

// ---- system ----

void ParticleSystem::reflect(Reflector<ParticleSystem>& r) {
  r.base<Renderer>()
      .field("duration", &ParticleSystem::duration)
      .field("loop", &ParticleSystem::loop)
      .field("playOnAwake", &ParticleSystem::playOnAwake)
      .field("startDelay", &ParticleSystem::startDelay)
      .field("startLifetime", &ParticleSystem::startLifetime)
      .field("startSpeed", &ParticleSystem::startSpeed)
      .field("startSize", &ParticleSystem::startSize)
      .field("startRotation", &ParticleSystem::startRotation)
      .field("startColor", &ParticleSystem::startColor)
      .field("gravityModifier", &ParticleSystem::gravityModifier)
      .field("simulationSpace", &ParticleSystem::simulationSpace)
      .field("maxParticles", &ParticleSystem::maxParticles)
      .field("rateOverTime", &ParticleSystem::rateOverTime)
      .field("bursts", &ParticleSystem::bursts)
      .field("shape", &ParticleSystem::shape)
      .field("velocityOverLifetime", &ParticleSystem::velocityOverLifetime)
      .field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime)
      .field("colorOverLifetime", &ParticleSystem::colorOverLifetime)
      .field("rotationOverLifetime", &ParticleSystem::rotationOverLifetime)
      .field("collision", &ParticleSystem::collision)
      .field("renderMode", &ParticleSystem::renderMode)
      .field("lengthScale", &ParticleSystem::lengthScale)
      .field("velocityScale", &ParticleSystem::velocityScale);
}

ParticleSystem::ParticleSystem() : random_(nextSeed()) {}

MaterialPtr ParticleSystem::defaultMaterial() const {
  static MaterialPtr m = Material::create("Particles/Alpha");
  return m;
}

std::vector<ParticleSystem*> ParticleSystem::withChildren(bool all) {
  if (!all) return {this};
  return gameObject().getComponentsInChildren<ParticleSystem>(true);
}

void ParticleSystem::play(bool children) {
  for (ParticleSystem* p : withChildren(children)) {
    // A system that is already emitting keeps its clock. One that was stopped but still has
    // particles starts a new cycle and keeps them.
    if (p->playing_ && p->emitting_) continue;
    p->playing_ = true;
    p->emitting_ = true;
    p->time_ = 0.0f;
    p->delayLeft_ = p->startDelay;
    p->emitAccumulator_ = 0.0f;
  }
}

void ParticleSystem::stop(bool children) {
  for (ParticleSystem* p : withChildren(children)) {
    p->emitting_ = false;
    // Living particles play out, and simulate() clears playing_ after the last; with none left it
    // can drop at once.
    if (p->particles_.empty()) p->playing_ = false;
  }
}

void ParticleSystem::stopAndClear(bool children) {
  for (ParticleSystem* p : withChildren(children)) {
    p->emitting_ = false;
    p->playing_ = false;
    p->particles_.clear();
  }
}

void ParticleSystem::clear(bool children) {
  for (ParticleSystem* p : withChildren(children)) p->particles_.clear();
}

bool ParticleSystem::isAlive(bool children) const {
  auto alive = [](const ParticleSystem& p) { return p.isEmitting() || !p.particles_.empty(); };
  if (alive(*this)) return true;
  if (!children) return false;
  for (ParticleSystem* p : gameObject().getComponentsInChildren<ParticleSystem>(true))
    if (alive(*p)) return true;
  return false;
}

void ParticleSystem::emit(int count) {
  if (count <= 0) return;
  if (!playing_) playing_ = true;  // explicit emission makes particles live without emitting on
  spawn(count);
}

void ParticleSystem::spawn(int count) {
  // Particles over maxParticles are dropped, not postponed: simulate() has already taken them off
  // its accumulator.
  for (int i = 0; i < count && int(particles_.size()) < maxParticles; ++i) emitOne();
}

void ParticleSystem::emitOne() {
  Random& r = random_;
  // These defaults stand for shapes that set only one of the two: Point keeps the origin, Box
  // keeps the +z direction.
  Vec3 pos(0.0f), dir(0.0f, 0.0f, 1.0f);
  float thick = clamp01(shape.radiusThickness);
  // Radius within the shell between (1 - thickness) * R and R, uniform by area or volume.
  auto radial = [&](float power) {
    // Thickness 0.5 with power 3 makes inner 0.125, so a draw of 0 gives half the radius and a
    // draw of 1 the full radius. Power 2 does the same for discs, and thickness 0 leaves only the
    // rim.
    float inner = std::pow(1.0f - thick, power);
    return shape.radius * std::pow(inner + (1.0f - inner) * r.value(), 1.0f / power);
  };
  float arc = clamp(shape.arc, 0.0f, 360.0f) * kDeg2Rad;
  switch (shape.type) {
    case ParticleShape::Point:
      dir = r.onUnitSphere();
      break;
    case ParticleShape::Sphere:
    case ParticleShape::Hemisphere: {
      Vec3 d = r.onUnitSphere();
      // Folds the lower half of the sphere onto +z, which keeps the spread even.
      if (shape.type == ParticleShape::Hemisphere) d.z = std::abs(d.z);
      pos = d * radial(3.0f);
      dir = d;
      break;
    }
    case ParticleShape::Circle: {
      float a = r.value() * arc;
      Vec3 d(std::cos(a), std::sin(a), 0.0f);
      pos = d * radial(2.0f);
      dir = d;
      break;
    }
    case ParticleShape::Cone: {
      float a = r.value() * arc;
      // k is the distance from the axis as a fraction of the radius. A zero radius would divide by
      // zero, so k is drawn directly and the cone still fans out from a point.
      float k = shape.radius > 0.0f ? radial(2.0f) / shape.radius : r.value();
      Vec3 d(std::cos(a), std::sin(a), 0.0f);
      pos = d * (k * shape.radius);
      // The tilt grows with k, from straight ahead on the axis to the full angle at the rim: at 45
      // degrees, k = 0.5 leans about 26.6 degrees. The clamp stops short of 90, where the tangent
      // runs away.
      float spread = std::tan(clamp(shape.angle, 0.0f, 89.0f) * kDeg2Rad);
      dir = glm::normalize(Vec3(0.0f, 0.0f, 1.0f) + d * (spread * k));
      break;
    }
    case ParticleShape::Box:
      pos = Vec3(r.floatRange(-0.5f, 0.5f), r.floatRange(-0.5f, 0.5f), r.floatRange(-0.5f, 0.5f)) * shape.boxSize;
      break;
    case ParticleShape::Edge:
      pos = Vec3(r.floatRange(-shape.radius, shape.radius), 0.0f, 0.0f);
      dir = Vec3(0.0f, 1.0f, 0.0f);
      break;
  }
  Quat rot = euler(shape.rotation);
  pos = shape.position + rot * pos;
  dir = rot * dir;
  // Replaces the direction only; the position still comes from the shape.
  if (shape.randomDirection) dir = r.onUnitSphere();

  Particle p;
  float speed = startSpeed.pick(r);
  p.startSize = startSize.pick(r);
  if (simulationSpace == SimulationSpace::World) {
    const Transform& t = transform();
    // World-space particles take the object's scale once, here, and no longer follow the object.
    // Local ones stay unscaled, and worldOf() and the drawing code apply the transform later.
    float s = maxAbs(t.lossyScale());
    p.position = t.transformPoint(pos);
    p.velocity = normalizeSafe(t.transformDirection(dir)) * speed * s;
    p.startSize *= s;
  } else {
    p.position = pos;
    p.velocity = dir * speed;
  }
  // The floor keeps age / lifetime defined when the particle is drawn.
  p.lifetime = std::max(startLifetime.pick(r), 1e-4f);
  p.rotation = startRotation.pick(r);
  p.startColor = startColor.pick(r);
  particles_.push_back(p);
}

void ParticleSystem::runBursts(float from, float to, bool atEnd) {
  for (const ParticleBurst& b : bursts) {
    for (int k = 0; k < std::max(b.cycles, 1); ++k) {
      float t = b.time + float(k) * b.interval;
      // The window includes its start but not its end, so a burst on the border of two steps fires
      // once. The last window of a system that does not loop has no successor, hence atEnd. Time
      // 0.5, interval 0.25 and three cycles fire at 0.5, 0.75 and 1.0.
      if ((t >= from && t < to) || (atEnd && t == to)) spawn(b.count);
    }
  }
}

Vec3 ParticleSystem::worldOf(const Vec3& p) const {
  return simulationSpace == SimulationSpace::World ? p : transform().transformPoint(p);
}

void ParticleSystem::simulate(float dt) {
  // The negated test also rejects NaN. Returning before the clear keeps the last step's hits
  // readable while time stands still.
  if (!(dt > 0.0f)) return;  // frozen at time scale 0
  hits_.clear();

  // Emission.
  float run = dt;
  if (playing_ && emitting_ && delayLeft_ > 0.0f) {
    // Only the emission time is shortened by the delay; particles that already live still move by
    // the full dt.
    float used = std::min(delayLeft_, run);
    delayLeft_ -= used;
    run -= used;
  }
  float dur = std::max(duration, 1e-3f);
  int guard = 0;
  // One frame may cross several cycles. At most 64 passes run per call, so a very short duration
  // cannot stall the frame; time left after that spawns nothing.
  while (run > 0.0f && playing_ && emitting_ && guard++ < 64) {
    // Cuts the step at the end of the cycle: with duration 1, time_ 0.9 and dt 0.3, a looping
    // system runs 0.1 and then 0.2 from zero.
    float step = std::min(run, dur - time_);
    float from = time_, to = time_ + step;
    emitAccumulator_ += rateOverTime * step;
    int n = int(emitAccumulator_ + 1e-4f);  // summed frame steps fall a hair short
    // The fraction carries over: a rate of 10 in steps of 0.016 adds 0.16 each time, so the
    // seventh reaches 1.12, spawns one and keeps 0.12. A count rounded up by the tolerance leaves
    // a tiny debt, so the total does not drift.
    emitAccumulator_ -= float(n);
    bool end = to >= dur - 1e-6f;
    spawn(n);
    runBursts(from, to, end && !loop);
    time_ = to;
    run -= step;
    if (end) {
      if (loop) {
        time_ = 0.0f;
      } else {
        time_ = dur;
        emitting_ = false;
      }
    }
  }

  // Motion.
  Vec3 g(0.0f, kGravity * gravityModifier, 0.0f);
  bool local = simulationSpace == SimulationSpace::Local;
  // Local velocities are in object space, so gravity is brought there too and keeps pulling down
  // in the world when the object is turned.
  if (local) g = transform().inverseTransformVector(g);
  ParticleCollisionQuery* query = collision.enabled ? particleCollisionQuery(scene()) : nullptr;
  for (Particle& p : particles_) {
    // Particles spawned just above also age and move by the whole dt, wherever in the step they
    // were due.
    p.age += dt;
    // Expired particles are only skipped here; erasing them inside the loop would invalidate it.
    if (p.age >= p.lifetime) continue;
    p.velocity += g * dt;
    Vec3 old = p.position;
    // velocityOverLifetime shifts the position but is never added to p.velocity, so it neither
    // builds up nor takes part in a bounce.
    p.position += (p.velocity + velocityOverLifetime) * dt;
    p.rotation += rotationOverLifetime * dt;
    if (!query) continue;
    // The whole path of the step is tested, not just its end, so a fast particle cannot jump over
    // a thin obstacle.
    Vec3 from = worldOf(old), to = worldOf(p.position);
    ParticleHit hit;
    if (distance(from, to) <= 1e-7f || !query->segmentCast(from, to, collision.collidesWith, hit) || !hit.object)
      continue;
    Vec3 n = normalizeSafe(hit.normal);
    Vec3 nLocal = local ? normalizeSafe(transform().inverseTransformDirection(n)) : n;
    Vec3 vn = glm::dot(p.velocity, nLocal) * nLocal;
    Vec3 vt = p.velocity - vn;
    // Taken before the bounce, so listeners get the velocity of the impact.
    Vec3 worldVel = local ? transform().transformVector(p.velocity) : p.velocity;
    // With normal (0, 1, 0), velocity (2, -4, 0), bounce 0.5 and dampen 0.1, the normal part turns
    // into +2 and the result is (1.8, 1.8, 0).
    p.velocity = (vt - vn * collision.bounce) * (1.0f - clamp01(collision.dampen));
    // Lifted slightly off the surface so that the next step does not start inside it and hit
    // again.
    Vec3 at = hit.point + n * 1e-3f;
    p.position = local ? transform().inverseTransformPoint(at) : at;
    // The loss is a share of the full lifetime: at 0.25, four hits use up a whole life.
    p.age += collision.lifetimeLoss * p.lifetime;
    if (glm::length(p.velocity) < collision.minKillSpeed) p.age = p.lifetime;
    // One record per object hit, with its events in particle order, so listeners are told once per
    // object and step.
    auto it =
        std::find_if(hits_.begin(), hits_.end(), [&](const HitRecord& h) { return h.object.raw() == hit.object; });
    if (it == hits_.end()) {
      hits_.push_back({Ref<GameObject>(hit.object), {}});
      it = hits_.end() - 1;
    }
    it->events.push_back({hit.point, n, worldVel});
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  if (!emitting_ && particles_.empty()) playing_ = false;
  // Comes last because a listener may call emit() or clear() on this system, which would break the
  // loop over particles_.
  deliverEvents();
}

void ParticleSystem::deliverEvents() {
  // Turning messages off only silences the listeners; collisionEvents() still returns the hits.
  if (hits_.empty() || !collision.sendCollisionMessages) return;
  GameObject& self = gameObject();
  for (size_t h = 0; h < hits_.size() && !self.destroyed(); ++h) {
    notifyListeners<ParticleCollisionListener>(self, [&](ParticleCollisionListener& l) {
      GameObject* other = hits_[h].object.get();
      if (!other) return false;
      l.onParticleCollision(*other);
      return true;
    });
  }
}

std::vector<ParticleCollisionEvent> ParticleSystem::collisionEvents(const GameObject& other) const {
  // The address must match and the object must still exist, since a new object could reuse the
  // address of a destroyed one.
  for (const HitRecord& h : hits_)
    if (h.object.raw() == &other && h.object) return h.events;
  return {};
}

Bounds ParticleSystem::bounds() const {
  Vec3 c = transform().position();
  if (particles_.empty()) return Bounds(c, Vec3(0.0f));
  float pad = 0.0f;
  // Starts at a particle and not at the object, so world-space particles left behind by a moving
  // object do not stretch the box back to it.
  Bounds b(worldOf(particles_[0].position), Vec3(0.0f));
  for (const Particle& p : particles_) {
    b.encapsulate(worldOf(p.position));
    pad = std::max(pad, p.startSize);
  }
  // World-space sizes already had the scale applied at spawn; applying it again would count it
  // twice.
  float s = simulationSpace == SimulationSpace::Local ? maxAbs(transform().lossyScale()) : 1.0f;
  b.expand(pad * s * (renderMode == ParticleRenderMode::Stretched ? std::max(lengthScale, 1.0f) : 1.0f));
  return b;
}

void ParticleSystem::collect(RenderQueue& q) {
  if (particles_.empty() || !shouldDraw(q.view())) return;
  Bounds b = bounds();
  if (!q.view().visible(b)) return;
  const Material& m = drawMaterial();
  // The system's own texture wins, then the material's, then the built-in dot.
  const Texture* tex = texture           ? texture.get()
                       : m.mainTexture() ? m.mainTexture().get()
                                         : defaultParticleTexture().get();
  BlendMode blend = m.shader().blend == BlendMode::Additive ? BlendMode::Additive : BlendMode::Alpha;
  // The system is queued with a single depth, so its particles are not sorted one by one against
  // other objects.
  q.addBatched(*this, 0, tex, blend, q.view().depthOf(b.center), sortingLayerIndex_, sortingOrder_);
}

void ParticleSystem::emit(GeometryWriter& w, std::uint32_t) {
  const CameraView& v = w.view();
  // The camera's own axes span the quads, so billboards face the view however the object is
  // turned.
  Vec3 right = v.rotation * Vec3(1, 0, 0), up = v.rotation * Vec3(0, 1, 0);
  bool local = simulationSpace == SimulationSpace::Local;
  float scale = local ? maxAbs(transform().lossyScale()) : 1.0f;
  Color tint = drawMaterial().color();
  static const Vec2 uv[4] = {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)};
  for (const Particle& p : particles_) {
    float t = clamp01(p.age / p.lifetime);
    float size = p.startSize * scale * (sizeOverLifetime.empty() ? 1.0f : sizeOverLifetime.evaluate(t));
    if (size <= 0.0f) continue;
    Color c = p.startColor * tint;
    if (!colorOverLifetime.empty()) c = c * colorOverLifetime.evaluate(t);
    if (c.a <= 0.0f) continue;
    std::uint32_t col = packColor(c);
    Vec3 pos = worldOf(p.position);
    Vec3 a, b;  // half axes
    if (renderMode == ParticleRenderMode::Stretched) {
      Vec3 vel = local ? transform().transformVector(p.velocity) : p.velocity;
      float speed = glm::length(vel);
      Vec3 dir = speed > 1e-6f ? vel / speed : up;
      // Square to both the flight and the line to the eye, so the streak turns its broad side to
      // the camera.
      Vec3 side = normalizeSafe(glm::cross(dir, v.toEye(pos)));
      // Flying straight at the eye leaves no such direction. The squared length is then near 0
      // instead of 1, and 0.5 tells the two apart.
      if (glm::dot(side, side) < 0.5f) side = right;
      // Size 0.2, lengthScale 2, speed 5 and velocityScale 0.1 give 0.4 + 0.5 = 0.9.
      float len = size * lengthScale + speed * velocityScale;
      // Moves the centre back by half the length, so the head sits at the particle's position and
      // the streak trails behind.
      pos -= dir * (len * 0.5f);
      a = side * (size * 0.5f);
      b = dir * (len * 0.5f);
    } else {
      float rad = p.rotation * kDeg2Rad;
      float cs = std::cos(rad), sn = std::sin(rad);
      // Turns both half axes together in the view plane: at 90 degrees, a points up and b points
      // left.
      a = (right * cs + up * sn) * (size * 0.5f);
      b = (up * cs - right * sn) * (size * 0.5f);
    }
    // Corners run bottom left, bottom right, top right, top left, and must match the order of uv.
    Vec3 q[4] = {pos - a - b, pos + a - b, pos + a + b, pos - a + b};
    w.quad(q, uv, col);
  }
}

void ParticleSystem::onEnable() {
  Renderer::onEnable();
  // Kept so that removal goes to the same registry the system joined.
  particleScene_ = &scene();
  RenderRegistry::of(*particleScene_).particles.add(this, particleSlot_);
  if (playOnAwake) {
    particles_.clear();
    // Without this, play() could take the system for a running one and skip the reset. Passing
    // false leaves the children to their own playOnAwake.
    playing_ = false;
    play(false);
  }
}

void ParticleSystem::onDisable() {
  Renderer::onDisable();
  if (particleScene_) RenderRegistry::of(*particleScene_).particles.remove(particleSlot_);
  // Unlike stop(), disabling discards living particles at once.
  particles_.clear();
  playing_ = false;
  emitting_ = false;
  hits_.clear();
}

ParticleSystem::~ParticleSystem() {
  // Covers destruction while still registered, which would leave the registry with a dangling
  // pointer.
  if (particleScene_ && particleSlot_ >= 0) RenderRegistry::of(*particleScene_).particles.remove(particleSlot_);
}

void ParticleSystem::copyFrom(const Component& source) {
  Renderer::copyFrom(source);
  auto& s = static_cast<const ParticleSystem&>(source);
  // texture is not among the fields listed in reflect(), so it is copied by hand. Living
  // particles, timers and random state stay behind.
  texture = s.texture;
}

}  // namespace engine
