#pragma once
// CPU particle systems on game time: emission by rate and bursts from a shape, start values
// constant or random between two, gravity, changes over the lifetime, local or world
// simulation, and collision against the physics world through a query the physics side
// provides. Drawn as camera-facing or velocity-stretched quads.
#include <cstdint>
#include <vector>

#include "engine/core/curve.hpp"
#include "engine/core/enums.hpp"
#include "engine/core/random.hpp"
#include "engine/core/ref.hpp"
#include "engine/render/gradient.hpp"
#include "engine/render/renderer.hpp"

namespace engine {

ENGINE_ENUM(ParticleShape, std::uint8_t, (Point)(Sphere)(Hemisphere)(Circle)(Cone)(Box)(Edge))
ENGINE_ENUM(SimulationSpace, std::uint8_t, (Local)(World))
ENGINE_ENUM(ParticleRenderMode, std::uint8_t, (Billboard)(Stretched))

// A value that is constant or picked uniformly between two bounds.
struct RandomRange {
  float min = 0.0f, max = 0.0f;
  RandomRange() = default;
  RandomRange(float v) : min(v), max(v) {}
  RandomRange(float a, float b) : min(a), max(b) {}
  float pick(Random& r) const { return min == max ? min : r.floatRange(min, max); }
  bool operator==(const RandomRange&) const = default;
};

struct ColorRange {
  Color a = Color::white(), b = Color::white();
  ColorRange() = default;
  ColorRange(const Color& c) : a(c), b(c) {}
  ColorRange(const Color& x, const Color& y) : a(x), b(y) {}
  Color pick(Random& r) const { return a == b ? a : lerp(a, b, r.value()); }
};

struct ParticleBurst {
  float time = 0.0f;
  int count = 10;
  int cycles = 1;
  float interval = 0.01f;
};

struct ParticleHit {
  Vec3 point{0.0f};
  Vec3 normal{0.0f, 1.0f, 0.0f};
  float fraction = 0.0f;  // along the tested segment
  GameObject* object = nullptr;
};

// Implemented by the physics side (or a test): the first collider on the mask's layers hit by
// the segment from `from` to `to`.
class ParticleCollisionQuery {
 public:
  virtual ~ParticleCollisionQuery() = default;
  virtual bool segmentCast(const Vec3& from, const Vec3& to, std::uint32_t layerMask, ParticleHit& hit) = 0;
};
void setParticleCollisionQuery(Scene& scene, ParticleCollisionQuery* query);
ParticleCollisionQuery* particleCollisionQuery(Scene& scene);

struct Particle {
  Vec3 position{0.0f};  // in the simulation space
  Vec3 velocity{0.0f};
  float age = 0.0f;
  float lifetime = 1.0f;
  float startSize = 1.0f;
  float rotation = 0.0f;  // degrees about the view axis
  Color startColor = Color::white();
};

struct ParticleCollisionEvent {
  Vec3 intersection{0.0f};
  Vec3 normal{0.0f};
  Vec3 velocity{0.0f};
};

// Components on a particle system's object that want its collisions derive from this as
// well: after each step, once per object hit (the hits are in collisionEvents(other)).
class ParticleCollisionListener {
 public:
  virtual ~ParticleCollisionListener() = default;
  virtual void onParticleCollision(GameObject& /*other*/) {}
};

class ParticleSystem : public Renderer {
 public:
  static void reflect(Reflector<ParticleSystem>& r);
  ParticleSystem();

  // Main.
  float duration = 5.0f;
  bool loop = true;
  bool playOnAwake = true;
  float startDelay = 0.0f;
  RandomRange startLifetime{5.0f};
  RandomRange startSpeed{5.0f};
  RandomRange startSize{1.0f};
  RandomRange startRotation{0.0f};  // degrees
  ColorRange startColor;
  float gravityModifier = 0.0f;
  SimulationSpace simulationSpace = SimulationSpace::Local;
  int maxParticles = 1000;

  // Emission.
  float rateOverTime = 10.0f;
  std::vector<ParticleBurst> bursts;

  // Shape, in the object's frame (circle and edge lie in its xy plane; cone and box emit
  // along +z, edge along +y).
  struct Shape {
    ParticleShape type = ParticleShape::Cone;
    float radius = 1.0f;
    float radiusThickness = 1.0f;  // 0 emits from the surface, 1 from the whole volume
    float angle = 25.0f;           // cone spread, degrees
    float arc = 360.0f;            // circle, sphere and cone arc, degrees from +x
    Vec3 boxSize{1.0f};
    Vec3 position{0.0f};
    Vec3 rotation{0.0f};  // Euler degrees
    bool randomDirection = false;
  } shape;

  // Over the lifetime.
  Vec3 velocityOverLifetime{0.0f};    // added each step, in the simulation space
  Curve sizeOverLifetime;             // multiplier over 0..1 of life; empty is 1
  ColorGradient colorOverLifetime;    // multiplier; empty is white
  float rotationOverLifetime = 0.0f;  // degrees per second

  // Collision.
  struct Collision {
    bool enabled = false;
    std::uint32_t collidesWith = ~0u;
    float bounce = 1.0f;        // share of the normal speed kept
    float dampen = 0.0f;        // share of the speed lost per hit
    float lifetimeLoss = 0.0f;  // share of the lifetime lost per hit
    float minKillSpeed = 0.0f;
    bool sendCollisionMessages = true;
  } collision;

  // Drawing.
  ParticleRenderMode renderMode = ParticleRenderMode::Billboard;
  float lengthScale = 2.0f;
  float velocityScale = 0.0f;
  TexturePtr texture;  // null: a soft round dot

  // Control.
  void play(bool withChildren = true);
  // Emission ends; live particles run out their lives.
  void stop(bool withChildren = true);
  void stopAndClear(bool withChildren = true);
  void clear(bool withChildren = true);
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return playing_ && emitting_; }
  bool isStopped() const { return !playing_ && particles_.empty(); }
  // Emitting or holding live particles (descendants too when asked).
  bool isAlive(bool withChildren = true) const;
  void emit(int count);
  // One step of `dt` seconds; the render system calls this with the frame's game delta.
  void simulate(float dt);
  float time() const { return time_; }
  int particleCount() const { return int(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  void setRandomSeed(std::uint64_t seed) { random_.setSeed(seed); }
  // Shape radius scaled by the object (read by game code sizing effects).
  float shapeRadius() const { return shape.radius; }

  // Hits of the last step with one object (empty when it was not hit).
  std::vector<ParticleCollisionEvent> collisionEvents(const GameObject& other) const;
  int collidedObjectCount() const { return int(hits_.size()); }

  Bounds bounds() const override;
  void collect(RenderQueue& queue) override;
  void emit(GeometryWriter& writer, std::uint32_t tag) override;
  void onEnable() override;
  void onDisable() override;
  ~ParticleSystem() override;
  void copyFrom(const Component& source) override;

 protected:
  MaterialPtr defaultMaterial() const override;

 private:
  void spawn(int count);
  void emitOne();
  void runBursts(float from, float to, bool atEnd);
  void deliverEvents();
  Vec3 worldOf(const Vec3& p) const;
  std::vector<ParticleSystem*> withChildren(bool all);

  std::vector<Particle> particles_;
  Random random_;
  bool playing_ = false;
  bool emitting_ = false;
  float time_ = 0.0f;
  float delayLeft_ = 0.0f;
  float emitAccumulator_ = 0.0f;
  bool firstStep_ = true;
  struct HitRecord {
    Ref<GameObject> object;
    std::vector<ParticleCollisionEvent> events;
  };
  std::vector<HitRecord> hits_;
  Scene* particleScene_ = nullptr;
  int particleSlot_ = -1;
};

// Soft round dot used when a system has no texture.
const TexturePtr& defaultParticleTexture();

}  // namespace engine
