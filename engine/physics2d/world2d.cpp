/*
 * Drives a Box2D world from engine components and sends its contacts back as events. Before a
 * step, edited transforms, layers, shapes and joints are pushed into Box2D and stored forces
 * applied; the step's callbacks then fill pairs, pending and solved; after it, body poses are
 * written to the transforms, overloaded joints break and events go out in sorted order. The calls
 * must come in that order, because each phase reads what the one before left. Components keep
 * pointers into Box2D's memory, which must be cleared when the object behind them is destroyed.
 */
#include "engine/physics2d/world2d.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"

namespace engine {

namespace detail2d {

namespace {
constexpr float kDeg = 3.14159265358979323846f / 180.0f;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;

int depthOf(const GameObject& o) {
  int d = 0;
  for (const GameObject* p = o.parent(); p; p = p->parent()) ++d;
  return d;
}

// A shape given in the collider object's frame, moved into its host body's frame.
std::unique_ptr<b2Shape> moved(const b2Shape& s, const b2Transform& t) {
  // Expects circles and polygons alone: any other type would be read as a polygon below.
  if (s.GetType() == b2Shape::e_circle) {
    auto c = std::make_unique<b2CircleShape>(static_cast<const b2CircleShape&>(s));
    c->m_p = b2Mul(t, c->m_p);
    return c;
  }
  auto& p = static_cast<const b2PolygonShape&>(s);
  b2Vec2 v[b2_maxPolygonVertices];
  for (int i = 0; i < p.m_count; ++i) v[i] = b2Mul(t, p.m_vertices[i]);
  auto out = std::make_unique<b2PolygonShape>();
  out->Set(v, p.m_count);
  return out;
}
}  // namespace

// Angle in radians of the rotated x axis as seen along z; its z part is ignored. A quarter turn
// about z sends x to (0, 1, 0) and gives pi/2.
float zAngle(const Quat& q) {
  Vec3 x = q * Vec3(1, 0, 0);
  return std::atan2(x.y, x.x);
}

World2D::World2D(PhysicsWorld2D& o) : owner(o), world(b2Vec2(0.0f, -9.81f)), ownMatrix(PhysicsLayers::matrix()) {
  world.SetContactListener(this);
  world.SetContactFilter(this);
  b2BodyDef def;
  ground = world.CreateBody(&def);
}

World2D::~World2D() {
  for (Joint2D* j : joints) {
    j->joint_ = nullptr;
    j->world_ = nullptr;
  }
  for (Collider2D* c : colliders) {
    c->state_.reset();
    c->world_ = nullptr;
  }
  for (RigidBody2D* b : bodies) {
    b->body_ = nullptr;
    b->state_.reset();
    b->world_ = nullptr;
  }
  world.SetContactListener(nullptr);
}

// A matrix set on this world wins, then the one of the scene's 3D physics world, then ownMatrix as
// built. shared caches the lookup, and before clears it so that each step looks it up afresh.
const CollisionMatrix& World2D::matrix() const {
  if (hasOwnMatrix) return ownMatrix;
  if (!shared)
    if (PhysicsWorld* w = owner.scene().system<PhysicsWorld>()) shared = &w->matrix();
  return shared ? *shared : ownMatrix;
}

// Searches from the collider's own object upward, so the closest body wins. Bodies with no Box2D
// body or already destroyed are passed over, which lets removeBody hand colliders to the next one
// up.
RigidBody2D* World2D::nearestBody(const Collider2D& c) const {
  for (GameObject* o = &c.gameObject(); o; o = o->parent())
    for (size_t i = 0; i < o->componentCount(); ++i)
      if (auto* b = dynamic_cast<RigidBody2D*>(o->component(i)); b && b->body_ && !b->destroyed()) return b;
  return nullptr;
}

void World2D::addBody(RigidBody2D& b) {
  if (b.body_) return;
  b2BodyDef def;
  def.type = b.bodyType_ == BodyType2D::Static      ? b2_staticBody
             : b.bodyType_ == BodyType2D::Kinematic ? b2_kinematicBody
                                                    : b2_dynamicBody;
  const Transform& t = b.transform();
  def.position = b2(xy(t.position()));
  def.angle = zAngle(t.rotation());
  def.gravityScale = b.gravityScale_;
  def.linearDamping = b.drag_;
  def.angularDamping = b.angularDrag_;
  def.fixedRotation = b.freezeRotation_;
  def.userData.pointer = reinterpret_cast<uintptr_t>(&b);
  b.body_ = world.CreateBody(&def);
  b.state_ = std::make_unique<BodyState2D>();
  b.state_->lastPos = t.position();
  b.state_->lastRot = t.rotation();
  b.velocity_ = Vec2(0.0f);
  b.angularVelocity_ = 0.0f;
  bodies.push_back(&b);
  // The new body may now be the nearest for colliders already registered below it, so they move
  // over to it. Those under a nearer body keep their host.
  for (Collider2D* c : b.gameObject().getComponentsInChildren<Collider2D>(false)) {
    if (!c->state_ || nearestBody(*c) == c->state_->body) continue;
    detach(*c);
    attach(*c);
  }
  updateMass(b);
  // A joint may have been waiting for this body; syncJoints rebuilds the dirty ones.
  for (Joint2D* j : joints) j->dirty_ = true;
}

void World2D::removeBody(RigidBody2D& b) {
  if (!b.body_) return;
  // DestroyBody would delete attached joints and fixtures itself and leave joint_ and the fixture
  // lists dangling, so both are taken off first.
  for (Joint2D* j : joints) {
    if (j->joint_ && (j->joint_->GetBodyA() == b.body_ || j->joint_->GetBodyB() == b.body_)) {
      world.DestroyJoint(j->joint_);
      j->joint_ = nullptr;
      j->dirty_ = true;
    }
  }
  b.velocity_ = vec(b.body_->GetLinearVelocity());
  std::vector<Collider2D*> owned;
  for (Collider2D* c : colliders)
    if (c->state_->body == &b) owned.push_back(c);
  for (Collider2D* c : owned) detach(*c);
  world.DestroyBody(b.body_);
  b.body_ = nullptr;
  b.state_.reset();
  bodies.erase(std::remove(bodies.begin(), bodies.end(), &b), bodies.end());
  // body_ is null by now, so nearestBody skips b and each collider lands on a body higher up or on
  // its own static one.
  for (Collider2D* c : owned)
    if (!c->destroyed() && c->isActiveAndEnabled()) attach(*c);
}

// Box2D derives mass from fixtures of density 1; this keeps their centre of mass but scales the
// rest to mass_. A 1 by 1 box has mass 1 and inertia 1/6, so mass_ 3 gives inertia 0.5. It must
// run after each fixture change, as Box2D recalculates mass then.
void World2D::updateMass(RigidBody2D& b) {
  if (!b.body_ || b.bodyType_ != BodyType2D::Dynamic) return;
  b.body_->ResetMassData();
  b2MassData md;
  b.body_->GetMassData(&md);
  const float mass = b.mass_ > 0.0f ? b.mass_ : 1.0f;
  if (md.mass > 0.0f) {
    md.I *= mass / md.mass;
  } else {
    md.center.SetZero();
    md.I = mass * 0.1f;
  }
  md.mass = mass;
  b.body_->SetMassData(&md);
}

void World2D::attach(Collider2D& c) {
  ColliderState2D& cs = *c.state_;
  RigidBody2D* b = nearestBody(c);
  cs.body = b;
  cs.layer = c.gameObject().layer();
  cs.parent = c.gameObject().parent();
  const Transform& t = c.transform();
  cs.scale = t.lossyScale();
  cs.lastPos = t.position();
  cs.lastRot = t.rotation();
  std::vector<std::unique_ptr<b2Shape>> shapes;
  c.makeShapes(glm::abs(xy(cs.scale)), shapes);
  b2Body* host;
  b2Transform local;
  local.SetIdentity();
  if (b) {
    host = b->body_;
    const Transform& bt = b->transform();
    float ba = zAngle(bt.rotation());
    // The offset is turned back into the body's frame: a body at (1, 0) turned 90 degrees and a
    // collider at (1, 2) give (2, 0).
    local.p = b2MulT(b2Rot(ba), b2(xy(t.position()) - xy(bt.position())));
    local.q.Set(zAngle(t.rotation()) - ba);
  } else {
    // No body above: a default b2BodyDef makes a static body owned by this collider, with pointer
    // 0 since no RigidBody2D stands behind it.
    b2BodyDef def;
    def.position = b2(xy(t.position()));
    def.angle = zAngle(t.rotation());
    def.userData.pointer = 0;
    cs.own = world.CreateBody(&def);
    host = cs.own;
  }
  for (auto& s : shapes) {
    std::unique_ptr<b2Shape> m = moved(*s, local);
    b2FixtureDef fd;
    fd.shape = m.get();
    fd.density = 1.0f;
    fd.friction = c.friction_;
    fd.restitution = c.bounciness_;
    fd.isSensor = c.trigger_;
    fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    cs.fixtures.push_back(host->CreateFixture(&fd));
  }
  if (b) updateMass(*b);
  cs.dirty = false;
}

// Destroying a touching fixture calls EndContact, so an exit can be queued from here. The collider
// stays in colliders with its state, ready for attach.
void World2D::detach(Collider2D& c) {
  ColliderState2D& cs = *c.state_;
  b2Body* host = cs.own ? cs.own : (cs.body ? cs.body->body_ : nullptr);
  if (host)
    for (b2Fixture* f : cs.fixtures) host->DestroyFixture(f);
  cs.fixtures.clear();
  if (cs.own) world.DestroyBody(cs.own);
  cs.own = nullptr;
  if (cs.body) updateMass(*cs.body);
  cs.body = nullptr;
}

// From here on, being in colliders and having a state_ go together; loops over colliders read
// state_ without a check.
void World2D::addCollider(Collider2D& c) {
  if (c.state_) return;
  c.state_ = std::make_unique<ColliderState2D>();
  colliders.push_back(&c);
  attach(c);
}

void World2D::removeCollider(Collider2D& c) {
  if (!c.state_) return;
  // Exits are queued first, while the pair is known. The EndContact calls that detach sets off
  // then find no pair and add nothing.
  endPairsOf(c);
  detach(c);
  colliders.erase(std::remove(colliders.begin(), colliders.end(), &c), colliders.end());
  c.state_.reset();
}

// Runs while c is still readable, possibly from inside a listener. It cancels what has not been
// sent, takes c out of the world, sends the exits still owed, and last clears pointers to c in
// lists still being worked through, which deliver reads again for each listener.
void World2D::colliderDestroyed(Collider2D& c) {
  // Events not yet started that involve it are dropped; a begin nobody heard ends silently.
  std::vector<PairKey> unheard;
  for (Delivery2D& d : delivering)
    for (size_t i = d.next; i < d.list->size(); ++i) {
      Event2D& e = (*d.list)[i];
      if (e.a != &c && e.b != &c) continue;
      // If the enter is cancelled, its matching exit must go as well, or listeners would hear an
      // end without a start.
      if (e.type == Event2DType::Enter && !e.skip) unheard.push_back(e.key);
      e.skip = true;
    }
  removeCollider(c);
  pending.erase(std::remove_if(pending.begin(), pending.end(),
                               [&](const Event2D& e) {
                                 return std::find(unheard.begin(), unheard.end(), e.key) != unheard.end();
                               }),
                pending.end());
  // Ends involving it go out now, while its memory is still valid.
  std::vector<Event2D> now;
  for (auto it = pending.begin(); it != pending.end();) {
    if (it->a == &c || it->b == &c) {
      now.push_back(*it);
      it = pending.erase(it);
    } else {
      ++it;
    }
  }
  if (!now.empty()) deliver(now);
  for (Delivery2D& d : delivering)
    for (Event2D& e : *d.list) {
      if (e.a == &c) e.a = nullptr;
      if (e.b == &c) e.b = nullptr;
    }
}

// Wakes the body, since a sleeping one would hang where it was put. The full pose is stored, z
// included, so the next sync sees no difference.
void World2D::teleport(RigidBody2D& b, const Vec3& pos, const Quat& rot) {
  b.body_->SetTransform(b2(xy(pos)), zAngle(rot));
  b.body_->SetAwake(true);
  b.state_->lastPos = pos;
  b.state_->lastRot = rot;
}

// Brings Box2D in line with the scene. Destroyed components leave first so that the later loops
// touch live ones.
void World2D::sync() {
  for (size_t i = colliders.size(); i-- > 0;)
    if (i < colliders.size() && colliders[i]->destroyed()) removeCollider(*colliders[i]);
  for (size_t i = bodies.size(); i-- > 0;)
    if (i < bodies.size() && bodies[i]->destroyed()) removeBody(*bodies[i]);
  for (RigidBody2D* b : bodies) {
    const Transform& t = b->transform();
    if (t.position() != b->state_->lastPos || t.rotation() != b->state_->lastRot)
      teleport(*b, t.position(), t.rotation());
  }
  for (size_t i = 0; i < colliders.size(); ++i) {
    Collider2D& c = *colliders[i];
    ColliderState2D& cs = *c.state_;
    const Transform& t = c.transform();
    // Scale is baked into the shapes and the parent may decide the host body, so either change
    // means building the fixtures again.
    if (cs.dirty || cs.parent != c.gameObject().parent() || t.lossyScale() != cs.scale) {
      detach(c);
      attach(c);
      continue;
    }
    int l = c.gameObject().layer();
    if (l != cs.layer) {
      cs.layer = l;
      for (b2Fixture* f : cs.fixtures) f->Refilter();
    }
    if (cs.own && (t.position() != cs.lastPos || t.rotation() != cs.lastRot)) {
      cs.own->SetTransform(b2(xy(t.position())), zAngle(t.rotation()));
      cs.lastPos = t.position();
      cs.lastRot = t.rotation();
    }
  }
}

void World2D::syncJoints() {
  for (Joint2D* j : joints) {
    auto* own = j->gameObject().getComponent<RigidBody2D>();
    RigidBody2D* other = j->connected_.get();
    // A token without a live target means the connected body is gone. Such a joint stays down
    // rather than being tied to ground.
    bool wantsOther = j->connected_.token() != nullptr;
    bool ok = j->isActiveAndEnabled() && own && own->body_ && (!wantsOther || (other && other->body_));
    if (j->joint_ && (!ok || j->dirty_)) {
      world.DestroyJoint(j->joint_);
      j->joint_ = nullptr;
    }
    if (!ok || j->joint_) continue;
    j->joint_ = j->create(*this, other ? other->body_ : ground, own->body_);
    j->dirty_ = false;
  }
}

void World2D::before(float dt) {
  lastDt = dt;
  shared = nullptr;
  sync();
  syncJoints();
  for (RigidBody2D* b : bodies) {
    BodyState2D& st = *b->state_;
    if (st.force != Vec2(0.0f)) b->body_->ApplyForceToCenter(b2(st.force), true);
    if (st.torque != 0.0f) b->body_->ApplyTorque(st.torque, true);
    st.force = Vec2(0.0f);
    st.torque = 0.0f;
    if (auto* cf = b->gameObject().getComponent<ConstantForce2D>(); cf && cf->isActiveAndEnabled()) {
      b2Vec2 f = b2(cf->force_) + b2Mul(b->body_->GetTransform().q, b2(cf->relativeForce_));
      if (f.x != 0.0f || f.y != 0.0f) b->body_->ApplyForceToCenter(f, true);
      if (cf->torque_ != 0.0f) b->body_->ApplyTorque(cf->torque_, true);
    }
    // Taken before the solver changes it, so a collision can report the speed of approach.
    st.preVelocity = vec(b->body_->GetLinearVelocity());
    st.depth = depthOf(b->gameObject());
  }
  solved.clear();
}

void World2D::after(float /*dt*/) {
  // Parents first: moving a parent carries its children along, and a child written later gets its
  // own pose back.
  std::vector<RigidBody2D*> order = bodies;
  std::stable_sort(order.begin(), order.end(),
                   [](RigidBody2D* x, RigidBody2D* y) { return x->state_->depth < y->state_->depth; });
  for (RigidBody2D* b : order) {
    if (b->bodyType_ == BodyType2D::Static || !b->body_->IsAwake()) continue;
    Transform& t = b->transform();
    Vec3 p = t.position();
    b2Vec2 q = b->body_->GetPosition();
    // z is kept from the transform and the rotation becomes a pure turn about z. Dividing by kDeg
    // gives degrees: pi/2 becomes 90.
    t.setPose(Vec3(q.x, q.y, p.z), angleAxis(b->body_->GetAngle() / kDeg, Vec3(0, 0, 1)));
    // Read back from the transform, so that rounding in setPose is not taken for a teleport by
    // sync.
    b->state_->lastPos = t.position();
    b->state_->lastRot = t.rotation();
  }
  checkJointBreaks();
  // Contact data for this step's enters and stays, then exits, enters and stays by pair.
  std::vector<Event2D> events = std::move(pending);
  pending.clear();
  std::vector<Event2D> stays;
  // A touching pair yields a stay unless it began this step or both sides sleep. A collider
  // without a body counts as asleep.
  for (const Pair2D& p : pairs) {
    bool enteredNow = false;
    for (const Event2D& e : events)
      if (e.type == Event2DType::Enter && e.key == p.key) enteredNow = true;
    if (enteredNow) continue;
    RigidBody2D* ba = p.a->state_ ? p.a->state_->body : nullptr;
    RigidBody2D* bb = p.b->state_ ? p.b->state_->body : nullptr;
    bool awake = (ba && ba->body_->IsAwake()) || (bb && bb->body_->IsAwake());
    if (!awake) continue;
    Event2D s;
    s.type = Event2DType::Stay;
    s.key = p.key;
    s.a = p.a;
    s.b = p.b;
    s.aObj = p.aObj;
    s.bObj = p.bObj;
    s.trigger = p.trigger;
    stays.push_back(s);
  }
  for (Event2D& s : stays) events.push_back(s);
  for (Event2D& e : events) {
    if (e.type == Event2DType::Exit || e.trigger || !e.a || !e.b) continue;
    for (const Event2D& data : solved) {
      if (data.key == e.key && e.count == 0) {
        // Events put the lower id first, while solved keeps Box2D's fixture order. Where they
        // differ, the normals are turned around.
        bool flip = data.a != e.a;
        e.normal = flip ? -data.normal : data.normal;
        e.count = data.count;
        e.points = data.points;
        for (auto& pt : e.points)
          if (flip) pt.normal = -pt.normal;
      }
    }
    RigidBody2D* ba = e.a->state_ ? e.a->state_->body : nullptr;
    RigidBody2D* bb = e.b->state_ ? e.b->state_->body : nullptr;
    e.relVel = (bb ? bb->state_->preVelocity : Vec2(0.0f)) - (ba ? ba->state_->preVelocity : Vec2(0.0f));
  }
  std::stable_sort(events.begin(), events.end(), [](const Event2D& x, const Event2D& y) {
    if (x.type != y.type) return x.type < y.type;
    return x.key < y.key;
  });
  deliver(events);
}

void World2D::checkJointBreaks() {
  std::vector<Joint2D*> broken;
  for (Joint2D* j : joints) {
    if (!j->joint_ || j->destroyed()) continue;
    // Box2D turns the step's impulse into a force with the inverse time step: 0.196 over 0.02 s is
    // 9.8.
    float f = j->joint_->GetReactionForce(1.0f / lastDt).Length();
    float t = std::fabs(j->joint_->GetReactionTorque(1.0f / lastDt));
    if (f > j->breakForce_ || t > j->breakTorque_) broken.push_back(j);
  }
  for (Joint2D* j : broken) {
    // A listener may destroy the joint itself; the Ref then comes back empty and destroy is not
    // called twice.
    Ref<Joint2D> ref(j);
    float f = j->joint_->GetReactionForce(1.0f / lastDt).Length();
    world.DestroyJoint(j->joint_);
    j->joint_ = nullptr;
    notifyListeners<JointBreakListener2D>(j->gameObject(), [&](JointBreakListener2D& l) {
      l.onJointBreak2D(f, ref.get());
      return true;
    });
    if (ref) ref->scene().destroy(ref.get());
  }
}

// Binary search, so pairs must stay sorted by key. The pointer holds until pairs is next changed.
Pair2D* World2D::findPair(const PairKey& k) {
  auto it =
      std::lower_bound(pairs.begin(), pairs.end(), k, [](const Pair2D& p, const PairKey& x) { return p.key < x; });
  return it != pairs.end() && it->key == k ? &*it : nullptr;
}

void World2D::endPairsOf(const Collider2D& c) {
  for (auto it = pairs.begin(); it != pairs.end();) {
    if (it->a == &c || it->b == &c) {
      Event2D e;
      e.type = Event2DType::Exit;
      e.key = it->key;
      e.a = it->a;
      e.b = it->b;
      e.aObj = it->aObj;
      e.bObj = it->bObj;
      e.trigger = it->trigger;
      pending.push_back(e);
      it = pairs.erase(it);
    } else {
      ++it;
    }
  }
}

bool World2D::ShouldCollide(b2Fixture* fa, b2Fixture* fb) {
  Collider2D* a = colliderOf(fa);
  Collider2D* b = colliderOf(fb);
  if (!a || !b || a == b || !a->state_ || !b->state_) return false;
  return matrix().collides(a->state_->layer, b->state_->layer);
}

// A collider may have several fixtures, so touching counts fixture contacts and only the first
// sends an enter. Two pieces of one polygon on the floor give one enter and a count of 2;
// EndContact sends the exit when it is back to 0.
void World2D::BeginContact(b2Contact* contact) {
  Collider2D* ca = colliderOf(contact->GetFixtureA());
  Collider2D* cb = colliderOf(contact->GetFixtureB());
  if (!ca || !cb || ca == cb) return;
  // The lower id becomes a, so a pair has one key and one order whichever way Box2D names the
  // fixtures.
  if (ca->id() > cb->id()) std::swap(ca, cb);
  PairKey key(ca->id(), cb->id());
  if (Pair2D* p = findPair(key)) {
    ++p->touching;
    return;
  }
  Pair2D p;
  p.key = key;
  p.a = ca;
  p.b = cb;
  p.aObj = Ref<GameObject>(&ca->gameObject());
  p.bObj = Ref<GameObject>(&cb->gameObject());
  p.touching = 1;
  p.trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
  auto it =
      std::lower_bound(pairs.begin(), pairs.end(), key, [](const Pair2D& x, const PairKey& k) { return x.key < k; });
  pairs.insert(it, p);
  Event2D e;
  e.type = Event2DType::Enter;
  e.key = key;
  e.a = ca;
  e.b = cb;
  e.aObj = p.aObj;
  e.bObj = p.bObj;
  e.trigger = p.trigger;
  pending.push_back(e);
}

void World2D::EndContact(b2Contact* contact) {
  Collider2D* ca = colliderOf(contact->GetFixtureA());
  Collider2D* cb = colliderOf(contact->GetFixtureB());
  if (!ca || !cb || ca == cb) return;
  PairKey key(ca->id(), cb->id());
  Pair2D* p = findPair(key);
  if (!p || --p->touching > 0) return;
  Event2D e;
  e.type = Event2DType::Exit;
  e.key = key;
  e.a = p->a;
  e.b = p->b;
  e.aObj = p->aObj;
  e.bObj = p->bObj;
  e.trigger = p->trigger;
  pending.push_back(e);
  pairs.erase(pairs.begin() + (p - pairs.data()));
}

// Keeps the solver's impulses for after to attach to the matching event. Sensors are not solved,
// so triggers have none. For floor A and box B the normal (0, 1) is stored as (0, -1), and deliver
// turns it back for the box.
void World2D::PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) {
  Collider2D* ca = colliderOf(contact->GetFixtureA());
  Collider2D* cb = colliderOf(contact->GetFixtureB());
  if (!ca || !cb) return;
  b2WorldManifold wm;
  contact->GetWorldManifold(&wm);
  Event2D d;
  d.key = PairKey(ca->id(), cb->id());
  d.a = ca;
  d.b = cb;
  d.normal = -vec(wm.normal);  // Box2D's points from A to B; ours toward A
  d.count = std::min(contact->GetManifold()->pointCount, 2);
  for (int i = 0; i < d.count; ++i) {
    ContactPoint2D& p = d.points[static_cast<size_t>(i)];
    p.point = vec(wm.points[i]);
    p.normal = d.normal;
    p.separation = wm.separations[i];
    p.normalImpulse = impulse->normalImpulses[i];
    p.tangentImpulse = impulse->tangentImpulses[i];
  }
  solved.push_back(d);
}

// s is the side being told: 0 for a, 1 for b. A side whose object is gone is skipped.
void World2D::deliver(std::vector<Event2D>& events) {
  deliverPairEvents(delivering, events, [&](Event2D& e, int s) {
    Collider2D* self = s == 0 ? e.a : e.b;
    Collider2D* other = s == 0 ? e.b : e.a;
    const Ref<GameObject>& obj = s == 0 ? e.aObj : e.bObj;
    if (!obj) return;
    Collision2D col;
    col.collider = self;
    col.otherCollider = other;
    col.body = self && self->state_ ? self->state_->body : nullptr;
    col.otherBody = other && other->state_ ? other->state_->body : nullptr;
    const Ref<GameObject>& otherObj = s == 0 ? e.bObj : e.aObj;
    col.otherObject = col.otherBody ? &col.otherBody->gameObject() : otherObj.get();
    col.pair = e.key;
    // Normals are stored toward a; side b sees them reversed.
    col.normal = s == 0 ? e.normal : -e.normal;
    col.contactCount = e.type == Event2DType::Exit ? 0 : e.count;
    for (int i = 0; i < col.contactCount; ++i) {
      col.contacts[static_cast<size_t>(i)] = e.points[static_cast<size_t>(i)];
      if (s == 1) col.contacts[static_cast<size_t>(i)].normal = -e.points[static_cast<size_t>(i)].normal;
    }
    col.relativeVelocity = s == 0 ? e.relVel : -e.relVel;
    // Deliver to the collider's object and, if different, its body's object.
    Ref<GameObject> receivers[2] = {obj, {}};
    // A collider on a child object thus also reaches listeners beside its body, without telling
    // one object twice.
    if (col.body && &col.body->gameObject() != obj.get()) receivers[1] = Ref<GameObject>(&col.body->gameObject());
    for (const Ref<GameObject>& r : receivers) {
      if (!r) continue;
      notifyListeners<ContactListener2D>(r, [&](ContactListener2D& l) {
        Collider2D* o = s == 0 ? e.b : e.a;  // may be gone by now
        if (e.trigger) {
          if (!o) return false;
          if (e.type == Event2DType::Enter) l.onTriggerEnter2D(*o);
          else if (e.type == Event2DType::Stay) l.onTriggerStay2D(*o);
          else l.onTriggerExit2D(*o);
        } else {
          col.otherCollider = o;
          if (e.type == Event2DType::Enter) l.onCollisionEnter2D(col);
          else if (e.type == Event2DType::Stay) l.onCollisionStay2D(col);
          else l.onCollisionExit2D(col);
        }
        return true;
      });
    }
  });
}

// The shared filter of the queries. state_ is tested because a collider outside the world has
// none.
bool World2D::passes(const Collider2D* c, uint32_t mask) const {
  return c && c->state_ && !c->destroyed() && c->isActiveAndEnabled() && (mask & layer::bit(c->gameObject().layer()));
}

}  // namespace detail2d

// ---------------------------------------------------------------------------------------

Vec2 Collision2D::totalImpulse() const {
  Vec2 sum(0.0f);
  const int n = std::clamp(contactCount, 0, static_cast<int>(contacts.size()));
  for (int i = 0; i < n; ++i) {
    const ContactPoint2D& p = contacts[static_cast<size_t>(i)];
    sum += p.normal * p.normalImpulse + Vec2(p.normal.y, -p.normal.x) * p.tangentImpulse;
  }
  return sum;
}

PhysicsWorld2D::PhysicsWorld2D(Scene& scene) : scene_(scene), impl_(std::make_unique<detail2d::World2D>(*this)) {}
PhysicsWorld2D::~PhysicsWorld2D() = default;

Vec2 PhysicsWorld2D::gravity() const { return detail2d::vec(impl_->world.GetGravity()); }
void PhysicsWorld2D::setGravity(const Vec2& g) {
  if (std::isfinite(g.x) && std::isfinite(g.y)) impl_->world.SetGravity(detail2d::b2(g));
}
const CollisionMatrix& PhysicsWorld2D::matrix() const { return impl_->matrix(); }
void PhysicsWorld2D::setMatrix(const CollisionMatrix& m) {
  impl_->ownMatrix = m;
  impl_->hasOwnMatrix = true;
  // Refilter makes Box2D ask ShouldCollide again for contacts that already exist.
  for (Collider2D* c : impl_->colliders)
    for (b2Fixture* f : c->state_->fixtures) f->Refilter();
}
void PhysicsWorld2D::setSortingOrder(std::function<int(const Collider2D&)> f) { impl_->sortingOrder = std::move(f); }
void PhysicsWorld2D::syncTransforms() {
  // Box2D is locked during Step and cannot create or destroy bodies, so a query from a callback
  // sees the world as it stands.
  if (!impl_->inStep) impl_->sync();
}
size_t PhysicsWorld2D::bodyCount() const { return impl_->bodies.size(); }

void PhysicsWorld2D::beforePhysicsStep(float dt) { impl_->before(dt); }
void PhysicsWorld2D::physicsStep(float dt) {
  if (!(dt > 0.0f)) return;
  impl_->inStep = true;
  impl_->world.Step(dt, detail2d::kVelocityIterations, detail2d::kPositionIterations);
  impl_->inStep = false;
}
void PhysicsWorld2D::afterPhysicsStep(float dt) { impl_->after(dt); }

GameObject* PhysicsWorld2D::mirrorStaticBoxes(GameObject& root, uint32_t layers) {
  GameObject* out = scene_.createObject("Mirror2D");
  for (BoxCollider* box : root.getComponentsInChildren<BoxCollider>(false)) {
    if (box->isTrigger() || box->attachedBody() || !(layers & layer::bit(box->gameObject().layer()))) continue;
    Bounds b = box->bounds();
    // A box must reach the plane z = 0: -2 to 2 passes, 9.5 to 10.5 does not.
    if (b.min().z > 0.0f || b.max().z < 0.0f) continue;
    const Transform& t = box->transform();
    Quat q = t.rotation();
    // Flat means the box's z axis still points along world z, so its 2D outline is a rectangle of
    // the same size. A tilted box has no such outline and gets its world bounds instead.
    bool flat = glm::length(q * Vec3(0, 0, 1) - Vec3(0, 0, 1)) < 1e-4f;
    GameObject* m = scene_.createObject(box->gameObject().name(), out);
    m->setLayer(box->gameObject().layer());
    auto* c = m->addComponent<BoxCollider2D>();
    if (flat) {
      Vec3 center = t.transformPoint(box->center());
      m->transform().setPose(Vec3(center.x, center.y, 0.0f), q);
      c->setSize(glm::abs(xy(box->size() * t.lossyScale())));
    } else {
      m->transform().setPosition(Vec3(b.center.x, b.center.y, 0.0f));
      c->setSize(xy(b.size()));
    }
  }
  return out;
}

void setBodyType2D(GameObject& root, BodyType2D type) {
  for (RigidBody2D* b : root.getComponentsInChildren<RigidBody2D>(false)) b->setBodyType(type);
}

Collider2D* firstCollider2D(GameObject& o) { return o.getComponentInChildren<Collider2D>(); }

}  // namespace engine
