// 2D bodies, colliders, constant force and joints.
#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/physics2d/world2d.hpp"

namespace engine {

using detail2d::b2;
using detail2d::vec;

namespace {
// Angles and spin are in degrees on this API's side and in radians on Box2D's: multiply by kDeg
// going in, divide coming out. 90 * kDeg is about 1.5708.
constexpr float kDeg = 3.14159265358979323846f / 180.0f;
// Counting starts at 1, so no body gets id 0 at the start. Colliders count separately, so a body
// and a collider can carry the same number.
uint64_t nextBody2D = 1;
uint64_t nextCollider2D = 1;
// NaN and infinity are stopped at the setters, because one such value in a Box2D body spreads to
// whatever it touches.
bool finite2(const Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
}  // namespace

// ---- RigidBody2D ----------------------------------------------------------------------

RigidBody2D::RigidBody2D() : id_(nextBody2D++) {}
RigidBody2D::~RigidBody2D() = default;

void RigidBody2D::reflect(Reflector<RigidBody2D>& r) {
  r.field("bodyType", &RigidBody2D::bodyType_)
      .field("mass", &RigidBody2D::mass_)
      .field("gravityScale", &RigidBody2D::gravityScale_)
      .field("drag", &RigidBody2D::drag_)
      .field("angularDrag", &RigidBody2D::angularDrag_)
      .field("freezeRotation", &RigidBody2D::freezeRotation_);
}

void RigidBody2D::onEnable() {
  // Looked up once and kept. While it is null no Box2D body is made here, and the accessors answer
  // from the transform and the stored fields.
  if (!world_) world_ = scene().system<PhysicsWorld2D>();
  if (world_) world_->impl().addBody(*this);
}

void RigidBody2D::onDisable() {
  if (world_) world_->impl().removeBody(*this);
}

void RigidBody2D::onDestroy() {
  // A destroy may follow a disable, so removeBody has to accept a body that was already taken out.
  if (world_) world_->impl().removeBody(*this);
}

void RigidBody2D::setBodyType(BodyType2D t) {
  bodyType_ = t;
  if (!body_) return;
  // SetType makes Box2D recompute the mass from the fixtures, so updateMass must come after it,
  // not before.
  body_->SetType(t == BodyType2D::Static      ? b2_staticBody
                 : t == BodyType2D::Kinematic ? b2_kinematicBody
                                              : b2_dynamicBody);
  world_->impl().updateMass(*this);
  body_->SetAwake(true);
}

void RigidBody2D::setMass(float m) {
  // A bad mass is ignored and the old one stays. addForce divides by mass_ when there is no Box2D
  // body, so zero must not get in here.
  if (!std::isfinite(m) || m <= 0.0f) return;
  mass_ = m;
  if (body_) world_->impl().updateMass(*this);
}

void RigidBody2D::setGravityScale(float g) {
  if (!std::isfinite(g)) return;
  gravityScale_ = g;
  if (body_) {
    body_->SetGravityScale(g);
    // SetGravityScale does not wake a body. Without this, one asleep in mid-air at scale 0 would
    // stay there after the scale went back to 1.
    body_->SetAwake(true);
  }
}

void RigidBody2D::setDrag(float d) {
  // The argument order matters: with 0 first, std::max returns 0 for NaN as well as for negative
  // input.
  drag_ = std::max(0.0f, d);
  if (body_) body_->SetLinearDamping(drag_);
}

void RigidBody2D::setAngularDrag(float d) {
  angularDrag_ = std::max(0.0f, d);
  if (body_) body_->SetAngularDamping(angularDrag_);
}

void RigidBody2D::setFreezeRotation(bool on) {
  freezeRotation_ = on;
  if (body_) body_->SetFixedRotation(on);
}

// The Box2D body is the authority while it exists, the transform otherwise. GetPosition is the
// body's origin, not its centre of mass.
Vec2 RigidBody2D::position() const { return body_ ? vec(body_->GetPosition()) : xy(transform().position()); }
float RigidBody2D::rotation() const {
  // Box2D does not wrap its angle, so a body that has spun twice round from zero reads 720, not 0.
  return body_ ? body_->GetAngle() / kDeg : detail2d::zAngle(transform().rotation()) / kDeg;
}

void RigidBody2D::setPosition(const Vec2& p) {
  if (!finite2(p)) return;
  Vec3 z = transform().position();
  // The transform is written first and teleport then reads the pose back from it, so both agree.
  // The object's z is kept, as 2D physics has no say in it.
  transform().setPosition(Vec3(p, z.z));
  if (body_) world_->impl().teleport(*this, transform().position(), transform().rotation());
}

// NaN means "leave this axis": at (3, 4), a call with (NaN, 7) moves to (3, 7). An infinite value
// is still refused by setPosition, and then neither axis moves.
void RigidBody2D::setPositionKeep(float x, float y) {
  Vec2 p = position();
  setPosition(Vec2(std::isnan(x) ? p.x : x, std::isnan(y) ? p.y : y));
}

void RigidBody2D::setRotation(float degrees) {
  if (!std::isfinite(degrees)) return;
  // Replaces the whole world rotation with one about z, so a tilt about x or y is lost.
  transform().setRotation(angleAxis(degrees, Vec3(0, 0, 1)));
  if (body_) world_->impl().teleport(*this, transform().position(), transform().rotation());
}

Vec2 RigidBody2D::velocity() const { return body_ ? vec(body_->GetLinearVelocity()) : velocity_; }

void RigidBody2D::setVelocity(const Vec2& v) {
  if (!finite2(v)) return;
  // Remembered even with a live body, but velocity() reads it only when there is none. It holds
  // the last value set, not the simulated one.
  velocity_ = v;
  if (body_) body_->SetLinearVelocity(b2(v));
}

float RigidBody2D::angularVelocity() const { return body_ ? body_->GetAngularVelocity() / kDeg : angularVelocity_; }

void RigidBody2D::setAngularVelocity(float w) {
  if (!std::isfinite(w)) return;
  angularVelocity_ = w;
  if (body_) body_->SetAngularVelocity(w * kDeg);
}

// An impulse acts at once; a plain force is summed in state_->force instead of going to Box2D
// here. With no Box2D body an impulse still changes the stored velocity, (6, 0) on mass 2 adding
// (3, 0), while a plain force is dropped.
void RigidBody2D::addForce(const Vec2& f, ForceMode2D mode) {
  if (!finite2(f)) return;
  if (!body_) {
    if (mode == ForceMode2D::Impulse) velocity_ += f / mass_;
    return;
  }
  if (mode == ForceMode2D::Impulse) body_->ApplyLinearImpulseToCenter(b2(f), true);
  else state_->force += f;
  // Needed for the summed force: adding to state_ does not wake the body, whereas the impulse call
  // already did.
  body_->SetAwake(true);
}

void RigidBody2D::addRelativeForce(const Vec2& f, ForceMode2D mode) {
  // Turns the vector from the body's axes to the world's: at 90 degrees (1, 0) becomes (0, 1).
  float a = rotation() * kDeg;
  addForce(Vec2(f.x * std::cos(a) - f.y * std::sin(a), f.x * std::sin(a) + f.y * std::cos(a)), mode);
}

// The point is in world space, and a force off the centre of mass also turns the body. Unlike
// addForce, an impulse is dropped when there is no Box2D body, and a plain force goes straight to
// Box2D, not through state_->force.
void RigidBody2D::addForceAtPosition(const Vec2& f, const Vec2& p, ForceMode2D mode) {
  if (!finite2(f) || !finite2(p) || !body_) return;
  if (mode == ForceMode2D::Impulse) body_->ApplyLinearImpulse(b2(f), b2(p), true);
  else body_->ApplyForce(b2(f), b2(p), true);
}

// Follows addForce's split between impulse and sum, but without a Box2D body nothing is stored:
// angularVelocity_ stays as it was.
void RigidBody2D::addTorque(float t, ForceMode2D mode) {
  if (!std::isfinite(t) || !body_) return;
  if (mode == ForceMode2D::Impulse) body_->ApplyAngularImpulse(t, true);
  else state_->torque += t;
  body_->SetAwake(true);
}

// False also when there is no Box2D body, so false does not prove that the body is being
// simulated.
bool RigidBody2D::isSleeping() const { return body_ && !body_->IsAwake(); }
void RigidBody2D::wakeUp() {
  if (body_) body_->SetAwake(true);
}

// ---- Colliders --------------------------------------------------------------------------

Collider2D::Collider2D() : id_(nextCollider2D++) {}
Collider2D::~Collider2D() = default;

void Collider2D::reflect(Reflector<Collider2D>& r) {
  r.field("isTrigger", &Collider2D::trigger_)
      .field("offset", &Collider2D::offset_)
      .field("friction", &Collider2D::friction_)
      .field("bounciness", &Collider2D::bounciness_);
}

void Collider2D::onEnable() {
  if (!world_) world_ = scene().system<PhysicsWorld2D>();
  if (world_) world_->impl().addCollider(*this);
}

void Collider2D::onDisable() {
  if (world_) world_->impl().removeCollider(*this);
}

void Collider2D::onDestroy() {
  if (world_) world_->impl().colliderDestroyed(*this);
}

// Only sets a flag. Until the fixtures are rebuilt, bounds() and overlapPoint() go on answering
// from the old ones.
void Collider2D::shapeChanged() {
  if (state_) state_->dirty = true;
}

void Collider2D::setTrigger(bool on) {
  // Leaving early on an equal value spares a live collider being taken out of the world and put
  // back.
  if (trigger_ == on) return;
  trigger_ = on;
  if (state_) {
    // Switching kind re-adds the collider rather than marking it dirty. trigger_ already holds the
    // new value here, so the removal cannot use it to learn the old kind.
    world_->impl().removeCollider(*this);
    world_->impl().addCollider(*this);
  }
}

void Collider2D::setOffset(const Vec2& o) {
  offset_ = o;
  shapeChanged();
}
void Collider2D::setFriction(float f) {
  // Box2D keeps friction and restitution on each fixture, so a material change marks the collider
  // dirty just as a new size does.
  friction_ = std::max(0.0f, f);
  shapeChanged();
}
void Collider2D::setBounciness(float b) {
  bounciness_ = std::clamp(b, 0.0f, 1.0f);
  shapeChanged();
}

RigidBody2D* Collider2D::attachedBody() const { return state_ ? state_->body : nullptr; }

Bounds Collider2D::bounds() const {
  float z = transform().position().z;
  // Without fixtures the answer is a box of zero size at the object's position, not an empty or
  // invalid one.
  if (!state_ || state_->fixtures.empty()) return Bounds(transform().position(), Vec3(0.0f));
  // From the shapes themselves: fixture boxes carry Box2D's fattening.
  b2AABB exact;
  // A default b2AABB is uninitialised, so the first fixture has to seed the result; combining with
  // it would mix in garbage.
  bool first = true;
  for (b2Fixture* f : state_->fixtures) {
    b2AABB a;
    // Child index 0 is enough: the colliders here build only polygons and circles, which have a
    // single child.
    f->GetShape()->ComputeAABB(&a, f->GetBody()->GetTransform(), 0);
    if (f->GetShape()->GetType() == b2Shape::e_polygon) {
      // Polygons carry a thin skin that is not part of the shape.
      b2Vec2 skin(f->GetShape()->m_radius, f->GetShape()->m_radius);
      a.lowerBound += skin;
      a.upperBound -= skin;
    }
    if (first) exact = a;
    else exact.Combine(a);
    first = false;
  }
  // Lower and upper z are equal, so the box is flat and lies at the object's depth.
  return Bounds::fromMinMax(Vec3(exact.lowerBound.x, exact.lowerBound.y, z),
                            Vec3(exact.upperBound.x, exact.upperBound.y, z));
}

// Takes a world point. One hit is enough, since a capsule or a large polygon consists of several
// fixtures. Triggers answer like solid colliders.
bool Collider2D::overlapPoint(const Vec2& p) const {
  if (!state_) return false;
  for (b2Fixture* f : state_->fixtures)
    if (f->TestPoint(b2(p))) return true;
  return false;
}

namespace {
std::unique_ptr<b2PolygonShape> boxShape(const Vec2& half, const Vec2& center) {
  auto s = std::make_unique<b2PolygonShape>();
  // SetAsBox takes half extents. The floor keeps a real area when a side is zero: half extents (1,
  // 0) give a box 2 by 0.002.
  s->SetAsBox(std::max(half.x, 1e-3f), std::max(half.y, 1e-3f), b2(center), 0.0f);
  return s;
}
}  // namespace

void BoxCollider2D::reflect(Reflector<BoxCollider2D>& r) { r.base<Collider2D>().field("size", &BoxCollider2D::size_); }
void BoxCollider2D::setSize(const Vec2& s) {
  size_ = s;
  shapeChanged();
}
void BoxCollider2D::makeShapes(const Vec2& scale, std::vector<std::unique_ptr<b2Shape>>& out) const {
  // Size and offset scale alike, so the box stays in place relative to the object: size (2, 1) at
  // scale (3, 1) gives half extents (3, 0.5). The scale must not be negative, or the half extent
  // falls to boxShape's floor.
  out.push_back(boxShape(glm::abs(size_) * scale * 0.5f, offset() * scale));
}

void CircleCollider2D::reflect(Reflector<CircleCollider2D>& r) {
  r.base<Collider2D>().field("radius", &CircleCollider2D::radius_);
}
void CircleCollider2D::setRadius(float rad) {
  radius_ = std::max(0.0f, rad);
  shapeChanged();
}
void CircleCollider2D::makeShapes(const Vec2& scale, std::vector<std::unique_ptr<b2Shape>>& out) const {
  auto c = std::make_unique<b2CircleShape>();
  // A Box2D circle cannot become an ellipse, so the larger scale wins: radius 0.5 at scale (2, 3)
  // becomes 1.5.
  c->m_radius = std::max(radius_ * std::max(scale.x, scale.y), 1e-3f);
  c->m_p = b2(offset() * scale);
  out.push_back(std::move(c));
}

void CapsuleCollider2D::reflect(Reflector<CapsuleCollider2D>& r) {
  r.base<Collider2D>().field("size", &CapsuleCollider2D::size_).field("vertical", &CapsuleCollider2D::vertical_);
}
void CapsuleCollider2D::setSize(const Vec2& s) {
  size_ = s;
  shapeChanged();
}
void CapsuleCollider2D::setVertical(bool v) {
  vertical_ = v;
  shapeChanged();
}
// Built from a box for the straight part and a circle at each end. Vertical with size (1, 3): r is
// 0.5 and len 2, so the box is 1 by 2 and the circles sit at y -1 and +1, for a height of 3.
void CapsuleCollider2D::makeShapes(const Vec2& scale, std::vector<std::unique_ptr<b2Shape>>& out) const {
  Vec2 s = glm::abs(size_) * scale;
  Vec2 c = offset() * scale;
  float r = (vertical_ ? s.x : s.y) * 0.5f;
  // When the long side is not longer than the width, len is 0: the box is left out and both
  // circles coincide. Size (2, 1) vertical thus becomes a circle of radius 1.
  float len = std::max(0.0f, (vertical_ ? s.y : s.x) - 2.0f * r);
  Vec2 axis = vertical_ ? Vec2(0, 1) : Vec2(1, 0);
  if (len > 1e-4f) out.push_back(boxShape(vertical_ ? Vec2(r, len * 0.5f) : Vec2(len * 0.5f, r), c));
  for (float sign : {-1.0f, 1.0f}) {
    auto e = std::make_unique<b2CircleShape>();
    e->m_radius = std::max(r, 1e-3f);
    e->m_p = b2(c + axis * (sign * len * 0.5f));
    out.push_back(std::move(e));
  }
}

void PolygonCollider2D::reflect(Reflector<PolygonCollider2D>& r) {
  r.base<Collider2D>().field("points", &PolygonCollider2D::points_);
}
void PolygonCollider2D::setPoints(std::vector<Vec2> p) {
  points_ = std::move(p);
  shapeChanged();
}
// Non-finite points are dropped before the count. With fewer than three left, nothing is added to
// `out` and the collider gets no shape.
void PolygonCollider2D::makeShapes(const Vec2& scale, std::vector<std::unique_ptr<b2Shape>>& out) const {
  std::vector<b2Vec2> pts;
  for (const Vec2& p : points_)
    if (finite2(p)) pts.push_back(b2((p + offset()) * scale));
  if (pts.size() < 3) {
    log::warn("physics2d: polygon collider needs three points", &gameObject());
    return;
  }
  auto add = [&](const b2Vec2* v, int n) {
    // Box2D wants a real area: skip slivers.
    float area = 0.0f;
    // The sum is twice the signed area, so the test below rejects areas under 5e-7. Its sign
    // depends on the winding, and fabs accepts both.
    for (int i = 0; i < n; ++i) area += b2Cross(v[i], v[(i + 1) % n]);
    if (std::fabs(area) < 1e-6f) return;
    auto s = std::make_unique<b2PolygonShape>();
    // Set builds the convex hull of the points, so a concave outline that fits in one polygon is
    // filled out to its hull.
    s->Set(v, n);
    out.push_back(std::move(s));
  };
  if (pts.size() <= static_cast<size_t>(b2_maxPolygonVertices)) {
    add(pts.data(), static_cast<int>(pts.size()));
    return;
  }
  // Too many points for one polygon: cut into a fan around pts[0], n - 2 triangles for n points,
  // so 10 points give 8. The fan matches the outline when each edge can be seen from pts[0], as in
  // a convex shape.
  for (size_t i = 1; i + 1 < pts.size(); ++i) {
    b2Vec2 tri[3] = {pts[0], pts[i], pts[i + 1]};
    add(tri, 3);
  }
}

void ConstantForce2D::reflect(Reflector<ConstantForce2D>& r) {
  r.field("force", &ConstantForce2D::force_)
      .field("relativeForce", &ConstantForce2D::relativeForce_)
      .field("torque", &ConstantForce2D::torque_);
}

// ---- Joints -----------------------------------------------------------------------------

Joint2D::Joint2D() = default;
Joint2D::~Joint2D() = default;

void Joint2D::reflect(Reflector<Joint2D>& r) {
  r.field("connectedBody", &Joint2D::connected_)
      .field("anchor", &Joint2D::anchor_)
      .field("connectedAnchor", &Joint2D::connectedAnchor_)
      .field("autoConfigureConnectedAnchor", &Joint2D::autoConfigure_)
      .field("enableCollision", &Joint2D::enableCollision_)
      .field("breakForce", &Joint2D::breakForce_)
      .field("breakTorque", &Joint2D::breakTorque_);
}

// The live joint is not touched here. The flag asks for a new one, because anchors and bodies are
// fixed when a Box2D joint is created.
void Joint2D::rebuild() { dirty_ = true; }
void Joint2D::setConnectedBody(RigidBody2D* b) {
  connected_ = Ref<RigidBody2D>(b);
  rebuild();
}
void Joint2D::setAnchor(const Vec2& a) {
  anchor_ = a;
  rebuild();
}
void Joint2D::setConnectedAnchor(const Vec2& a) {
  connectedAnchor_ = a;
  // Otherwise anchors() would compute the connected anchor itself and ignore the one just given.
  autoConfigure_ = false;
  rebuild();
}
void Joint2D::setEnableCollision(bool on) {
  // Box2D reads collideConnected only at creation, so a live joint cannot simply be switched.
  enableCollision_ = on;
  rebuild();
}
Vec2 Joint2D::reactionForce() const {
  // Box2D keeps the last step's impulse and wants the inverse step length to turn it into a force:
  // with a step of 0.02 s, an impulse of 0.5 reads as 25. Zero without a live joint.
  return joint_ && world_ ? vec(joint_->GetReactionForce(1.0f / world_->impl().lastDt)) : Vec2(0.0f);
}
float Joint2D::reactionTorque() const {
  return joint_ && world_ ? joint_->GetReactionTorque(1.0f / world_->impl().lastDt) : 0.0f;
}

void Joint2D::onEnable() {
  if (!world_) world_ = scene().system<PhysicsWorld2D>();
  if (!world_) return;
  auto& list = world_->impl().joints;
  // The search keeps the joint from being listed twice if it is enabled again. No Box2D joint is
  // made here; the dirty flag asks for it.
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
  dirty_ = true;
}

void Joint2D::onDisable() {
  if (!world_) return;
  // Destroying a b2Body also destroys its joints, so joint_ must be cleared whenever that happens,
  // or this call would get a dangling pointer. Clearing it below also makes a second run, from
  // onDestroy, harmless.
  if (joint_) world_->impl().world.DestroyJoint(joint_);
  joint_ = nullptr;
  auto& list = world_->impl().joints;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void Joint2D::onDestroy() { onDisable(); }

namespace {
// World anchor of the own body and the connected body's local anchor for it.
void anchors(Joint2D& j, b2Body* other, b2Body* own, const Vec2& anchor, const Vec2& connectedAnchor,
             bool autoConfigure, b2Vec2& localOther, b2Vec2& localOwn) {
  // The own anchor follows the object's scale. In automatic mode it goes through world space into
  // the other body's frame, so both anchors coincide at the current pose. Unrotated, own body at
  // (5, 0), anchor (1, 0), scale 2: local (2, 0), world (7, 0), and (3, 0) for another body at (4,
  // 0). A given connected anchor is used unscaled.
  Vec3 s = j.transform().lossyScale();
  localOwn = b2(anchor * glm::abs(xy(s)));
  b2Vec2 world = own->GetWorldPoint(localOwn);
  localOther = autoConfigure ? other->GetLocalPoint(world) : b2(connectedAnchor);
}
}  // namespace

bool FieldCodec<JointMotor2D>::read(const Json& j, JointMotor2D& out, LoadContext& ctx) {
  // The comma operator discards what fail returns, so the function returns false whatever that is.
  if (!j.is_object()) return ctx.fail("expected an object"), false;
  for (auto it = j.begin(); it != j.end(); ++it) {
    float* dst = it.key() == "motorSpeed"       ? &out.motorSpeed
                 : it.key() == "maxMotorTorque" ? &out.maxMotorTorque
                                                : nullptr;
    // Unknown keys are errors, while absent keys leave `out` as it was. Values read before a bad
    // key stay written.
    if (!dst) return ctx.fail("unknown key \"" + it.key() + "\""), false;
    if (!it.value().is_number()) return ctx.fail("\"" + it.key() + "\" expects a number"), false;
    *dst = it.value().get<float>();
  }
  return true;
}

void HingeJoint2D::reflect(Reflector<HingeJoint2D>& r) {
  r.base<Joint2D>()
      .field("useLimits", &HingeJoint2D::useLimits_)
      .field("lowerAngle", &HingeJoint2D::lower_)
      .field("upperAngle", &HingeJoint2D::upper_)
      .field("useMotor", &HingeJoint2D::useMotor_)
      .field("motor", &HingeJoint2D::motor_);
}

void HingeJoint2D::setUseLimits(bool on) {
  useLimits_ = on;
  // The cast holds because create() below makes only revolute joints. With no live joint it stays
  // null, and the stored flag is used at the next creation.
  if (auto* h = static_cast<b2RevoluteJoint*>(joint_)) h->EnableLimit(on);
}

void HingeJoint2D::setLimits(float lower, float upper) {
  // Box2D asserts lower <= upper, so (30, -10) is taken as (-10, 30). Setting limits also turns
  // them on.
  if (lower > upper) std::swap(lower, upper);
  lower_ = lower;
  upper_ = upper;
  useLimits_ = true;
  if (auto* h = static_cast<b2RevoluteJoint*>(joint_)) {
    h->SetLimits(lower * kDeg, upper * kDeg);
    h->EnableLimit(true);
    // A sleeping pair is not solved, so new limits would not move it until something else woke it.
    h->GetBodyA()->SetAwake(true);
    h->GetBodyB()->SetAwake(true);
  }
}

void HingeJoint2D::setUseMotor(bool on) {
  useMotor_ = on;
  if (auto* h = static_cast<b2RevoluteJoint*>(joint_)) h->EnableMotor(on);
}

// Unlike setLimits, this does not turn the feature on: setUseMotor has to be called too. Only the
// speed is an angle and gets converted.
void HingeJoint2D::setMotor(const JointMotor2D& m) {
  motor_ = m;
  if (auto* h = static_cast<b2RevoluteJoint*>(joint_)) {
    h->SetMotorSpeed(m.motorSpeed * kDeg);
    h->SetMaxMotorTorque(m.maxMotorTorque);
  }
}

float HingeJoint2D::jointAngle() const {
  return joint_ ? static_cast<b2RevoluteJoint*>(joint_)->GetJointAngle() / kDeg : 0.0f;
}

b2Joint* HingeJoint2D::create(detail2d::World2D& w, b2Body* other, b2Body* own) {
  b2RevoluteJointDef d;
  d.bodyA = other;
  d.bodyB = own;
  anchors(*this, other, own, anchor_, connectedAnchor_, autoConfigure_, d.localAnchorA, d.localAnchorB);
  // Makes the pose at creation the zero of jointAngle() and of the limits. With own at 50 and
  // other at 20 degrees the reference is 30; own turning to 60 reads 10. A rebuild takes a new
  // zero.
  d.referenceAngle = own->GetAngle() - other->GetAngle();
  d.enableLimit = useLimits_;
  d.lowerAngle = lower_ * kDeg;
  d.upperAngle = upper_ * kDeg;
  d.enableMotor = useMotor_;
  d.motorSpeed = motor_.motorSpeed * kDeg;
  d.maxMotorTorque = motor_.maxMotorTorque;
  d.collideConnected = enableCollision_;
  return w.world.CreateJoint(&d);
}

void SliderJoint2D::reflect(Reflector<SliderJoint2D>& r) {
  r.base<Joint2D>()
      .field("angle", &SliderJoint2D::angle_)
      .field("useLimits", &SliderJoint2D::useLimits_)
      .field("lowerTranslation", &SliderJoint2D::lower_)
      .field("upperTranslation", &SliderJoint2D::upper_);
}

void SliderJoint2D::setLimits(float lower, float upper) {
  if (lower > upper) std::swap(lower, upper);
  lower_ = lower;
  upper_ = upper;
  useLimits_ = true;
  if (auto* p = static_cast<b2PrismaticJoint*>(joint_)) {
    // Translations are lengths, so no kDeg here, unlike the hinge's limits.
    p->SetLimits(lower, upper);
    p->EnableLimit(true);
    p->GetBodyA()->SetAwake(true);
    p->GetBodyB()->SetAwake(true);
  }
}

b2Joint* SliderJoint2D::create(detail2d::World2D& w, b2Body* other, b2Body* own) {
  b2PrismaticJointDef d;
  d.bodyA = other;
  d.bodyB = own;
  anchors(*this, other, own, anchor_, connectedAnchor_, autoConfigure_, d.localAnchorA, d.localAnchorB);
  b2Vec2 axis(std::cos(angle_ * kDeg), std::sin(angle_ * kDeg));
  // angle_ gives a world direction, but Box2D wants the axis in body A's frame. With other turned
  // 90 degrees and angle_ 90, world (0, 1) becomes local (1, 0). From then on the axis turns with
  // the other body.
  d.localAxisA = b2MulT(other->GetTransform().q, axis);
  d.referenceAngle = own->GetAngle() - other->GetAngle();
  d.enableLimit = useLimits_;
  d.lowerTranslation = lower_;
  d.upperTranslation = upper_;
  d.collideConnected = enableCollision_;
  return w.world.CreateJoint(&d);
}

void FrictionJoint2D::reflect(Reflector<FrictionJoint2D>& r) {
  r.base<Joint2D>().field("maxForce", &FrictionJoint2D::maxForce_).field("maxTorque", &FrictionJoint2D::maxTorque_);
}

// This joint does not pull the anchors together; it resists relative sliding and turning up to the
// two maxima, so a maximum of zero gives no resistance.
b2Joint* FrictionJoint2D::create(detail2d::World2D& w, b2Body* other, b2Body* own) {
  b2FrictionJointDef d;
  d.bodyA = other;
  d.bodyB = own;
  anchors(*this, other, own, anchor_, connectedAnchor_, autoConfigure_, d.localAnchorA, d.localAnchorB);
  d.maxForce = maxForce_;
  d.maxTorque = maxTorque_;
  d.collideConnected = enableCollision_;
  return w.world.CreateJoint(&d);
}

void FixedJoint2D::reflect(Reflector<FixedJoint2D>& r) { r.base<Joint2D>(); }

b2Joint* FixedJoint2D::create(detail2d::World2D& w, b2Body* other, b2Body* own) {
  b2WeldJointDef d;
  d.bodyA = other;
  d.bodyB = own;
  anchors(*this, other, own, anchor_, connectedAnchor_, autoConfigure_, d.localAnchorA, d.localAnchorB);
  // Welds the bodies at their current relative angle; left at the default of 0, the joint would
  // turn them until their angles matched.
  d.referenceAngle = own->GetAngle() - other->GetAngle();
  d.collideConnected = enableCollision_;
  return w.world.CreateJoint(&d);
}

void registerPhysics2DTypes() {
  TypeRegistry::add<RigidBody2D>("RigidBody2D");
  TypeRegistry::add<BoxCollider2D>("BoxCollider2D");
  TypeRegistry::add<CircleCollider2D>("CircleCollider2D");
  TypeRegistry::add<CapsuleCollider2D>("CapsuleCollider2D");
  TypeRegistry::add<PolygonCollider2D>("PolygonCollider2D");
  TypeRegistry::add<ConstantForce2D>("ConstantForce2D");
  TypeRegistry::add<HingeJoint2D>("HingeJoint2D");
  TypeRegistry::add<SliderJoint2D>("SliderJoint2D");
  TypeRegistry::add<FrictionJoint2D>("FrictionJoint2D");
  TypeRegistry::add<FixedJoint2D>("FixedJoint2D");
}

}  // namespace engine
