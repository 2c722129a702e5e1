// Joint rows for Bullet's sequential impulse solver. Hard rows (locks, limits) use Baumgarte
// error reduction; drives and soft limits are implicit spring-dampers: error reduction
// k*dt / (k*dt + c) and softness 1 / (dt * (k*dt + c)), scaled by the row's effective mass,
// which stays stable for any stiffness.
#include <algorithm>
#include <cmath>

#include "engine/physics/world_impl.hpp"

namespace engine::detail {

namespace {

// Share of the position error that a hard row removes per step. With dt 0.02 an error of 0.01 asks
// for a speed of 0.2 * 50 * 0.01 = 0.1, which closes 0.002 of it in that step.
constexpr btScalar kErp = btScalar(0.2);
// Rows for hard limits are added this far ahead of the limit, so the approach speed can be capped
// before the body overshoots and has to be pushed back.
constexpr btScalar kSpeculativeAngle = btScalar(2.0 * SIMD_PI / 180.0);
constexpr btScalar kSpeculativeDistance = btScalar(0.005);

// Rotation vector (axis * angle, angle in [0, pi]) of a unit quaternion with w >= 0.
btVector3 rotationVector(const btQuaternion& q) {
  btVector3 v(q.x(), q.y(), q.z());
  btScalar s = v.length();
  // Near zero the sine equals the half angle, so twice the vector part is already the rotation
  // vector, and the division by s is avoided.
  if (s < btScalar(1e-9)) return v * 2;
  // With w >= 0 atan2 stays within [0, pi/2]. A quarter turn about y has s = w = 0.7071, so the
  // half angle is pi/4 and the result is (0, pi/2, 0).
  btScalar angle = 2 * std::atan2(s, q.w());
  return v * (angle / s);
}

// q and -q are the same rotation; the one with w >= 0 turns the short way, which rotationVector
// requires.
btQuaternion positive(const btQuaternion& q) { return q.w() < 0 ? -q : q; }

}  // namespace

// The casts pick the behaviour: a joint of neither kind leaves both pointers null, and computeRows
// then locks six axes. The pointers aim into the joint, so it has to outlive the constraint.
JointConstraint::JointConstraint(Joint& joint, btRigidBody& a, btRigidBody& b)
    : btTypedConstraint(D6_CONSTRAINT_TYPE, a, b),
      spring_(dynamic_cast<const SpringJoint*>(&joint)),
      config_(dynamic_cast<const ConfigurableJoint*>(&joint)) {
  // convertJoints recognizes these constraints by this tag before it static_casts them.
  setUserConstraintType(kUserType);
}

// Bullet supplies its own immovable body as B here, so frameB is a world-space frame.
JointConstraint::JointConstraint(Joint& joint, btRigidBody& a)
    : btTypedConstraint(D6_CONSTRAINT_TYPE, a),
      spring_(dynamic_cast<const SpringJoint*>(&joint)),
      config_(dynamic_cast<const ConfigurableJoint*>(&joint)) {
  setUserConstraintType(kUserType);
}

// Bullet's joint rows divide by the bare effective mass, so a soft row (compliance gamma)
// would over-relax; fold gamma into the diagonal as Bullet does for soft contacts.
void JointSolver::convertJoints(btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info) {
  // The base call comes first: it runs getInfo1 and getInfo2 and fills the row pool that is
  // patched below.
  btSequentialImpulseConstraintSolver::convertJoints(constraints, numConstraints, info);
  // Start of the current constraint's rows in the pool. Rows lie back to back, so the index also
  // has to advance past constraints of other types.
  int row = 0;
  for (int i = 0; i < numConstraints; ++i) {
    const int rows = m_tmpConstraintSizesPool[i].m_numConstraintRows;
    if (rows && constraints[i]->getUserConstraintType() == JointConstraint::kUserType) {
      auto* jc = static_cast<JointConstraint*>(constraints[i]);
      for (int k = 0; k < rows; ++k) {
        const btScalar gamma = jc->rowGamma(k);
        if (gamma <= 0) continue;
        btSolverConstraint& c = m_tmpSolverNonContactConstraintPool[row + k];
        if (c.m_jacDiagABInv <= 0) continue;
        const btScalar K = 1 / c.m_jacDiagABInv;
        const btScalar d = 1 / (K + gamma);
        // Bullet stored rhs already multiplied by 1/K, so K undoes that before d applies. With K =
        // 2 and gamma = 2, d is 0.25, rhs halves and cfm becomes 0.5.
        c.m_rhs = c.m_rhs * K * d;
        c.m_jacDiagABInv = d;
        c.m_cfm = gamma * d;
      }
    }
    row += rows;
  }
}

// Inverse of J * M^-1 * J^T for one row. Two bodies of mass 2 joined along a line through both
// centres give 0.5 + 0.5, so 1; two immovable bodies give 0, on which soften drops the row.
btScalar JointConstraint::effectiveMass(const Row& r) const {
  const btRigidBody& A = getRigidBodyA();
  const btRigidBody& B = getRigidBodyB();
  btScalar k = A.getInvMass() * r.linA.length2() + r.angA.dot(A.getInvInertiaTensorWorld() * r.angA) +
               B.getInvMass() * r.linB.length2() + r.angB.dot(B.getInvInertiaTensorWorld() * r.angB);
  return k > SIMD_EPSILON ? 1 / k : 0;
}

// The row measures the speed of A's anchor relative to B's along axis. rhs is the speed asked for,
// and lo and hi bound the impulse, a positive one pushing A along axis.
void JointConstraint::addLinear(const btVector3& axis, const btVector3& rA, const btVector3& rB, btScalar rhs,
                                btScalar cfm, btScalar lo, btScalar hi) {
  if (count_ >= static_cast<int>(rows_.size())) return;
  Row& r = rows_[static_cast<size_t>(count_++)];
  // Slots are reused from step to step. The reset clears gamma, which soften sets, so a hard row
  // does not inherit an earlier spring's softness.
  r = Row{};
  r.linA = axis;
  r.angA = rA.cross(axis);
  r.linB = -axis;
  r.angB = -rB.cross(axis);
  r.rhs = rhs;
  r.cfm = cfm;
  r.lo = lo;
  r.hi = hi;
}

void JointConstraint::addAngular(const btVector3& axis, btScalar rhs, btScalar cfm, btScalar lo, btScalar hi) {
  if (count_ >= static_cast<int>(rows_.size())) return;
  Row& r = rows_[static_cast<size_t>(count_++)];
  r = Row{};
  r.angA = axis;
  r.angB = -axis;
  r.rhs = rhs;
  r.cfm = cfm;
  r.lo = lo;
  r.hi = hi;
}

// Turns the last row into an implicit spring-damper on `error` (current minus target).
bool JointConstraint::soften(Row& r, btScalar k, btScalar c, btScalar error, btScalar maxForce) {
  const btScalar h = dt;
  const btScalar denom = h * k + c;
  btScalar mEff = effectiveMass(r);
  // Without spring and damper, or with nothing that can move, the row is taken back. That shortens
  // the list by one, so r has to be the newest row, and callers leave last() alone after false.
  if (denom <= 0 || mEff <= 0) {
    --count_;
    return false;
  }
  // With k = 100, c = 1 and h = 0.02, denom is 3, beta 0.667 and gamma 16.7; an error of 0.03 then
  // gives rhs -1.
  const btScalar beta = h * k / denom;
  const btScalar gamma = 1 / (h * denom);
  r.rhs = -beta * error / h;
  r.gamma = gamma;
  // The solver bounds impulses, so a force limit is scaled by the step: 100 at dt 0.02 becomes 2.
  btScalar limit = std::isfinite(maxForce) ? maxForce * h : SIMD_INFINITY;
  r.lo = -limit;
  r.hi = limit;
  return true;
}

// syncJoints keeps the bodies awake while this holds. A drive on a locked axis does not count,
// since computeRows makes no row for it.
bool JointConstraint::driveActive() const {
  if (const SpringJoint* s = spring_) return s->spring() > 0 || s->damper() > 0;
  const ConfigurableJoint* cj = config_;
  if (!cj) return false;
  const JointDrive& sd = cj->slerpDrive();
  bool angularFree = cj->angularXMotion() != JointMotion::Locked || cj->angularYMotion() != JointMotion::Locked ||
                     cj->angularZMotion() != JointMotion::Locked;
  if (angularFree && (sd.positionSpring > 0 || sd.positionDamper > 0)) return true;
  for (int i = 0; i < 3; ++i) {
    const JointDrive& d = cj->drive(i);
    if (cj->motion(i) != JointMotion::Locked && (d.positionSpring > 0 || d.positionDamper > 0)) return true;
  }
  return false;
}

// Rebuilds the row list from the current body poses. d runs from B's anchor to A's, and dt must be
// set and above zero.
void JointConstraint::computeRows() {
  count_ = 0;
  const btRigidBody& A = getRigidBodyA();
  const btRigidBody& B = getRigidBodyB();
  const btTransform& ta = A.getCenterOfMassTransform();
  const btTransform& tb = B.getCenterOfMassTransform();
  const btTransform wa = ta * frameA;
  const btTransform wb = tb * frameB;
  const btVector3 pa = wa.getOrigin();
  const btVector3 pb = wb.getOrigin();
  const btVector3 ra = pa - ta.getOrigin();
  const btVector3 rb = pb - tb.getOrigin();
  const btVector3 d = pa - pb;
  const btScalar fps = 1 / dt;
  const btScalar inf = SIMD_INFINITY;

  if (const SpringJoint* sj = spring_) {
    btScalar dist = d.length();
    if (dist < btScalar(1e-6)) return;
    btVector3 n = d / dist;
    btScalar k = sj->spring(), c = sj->damper();
    btScalar lo = std::min(sj->minDistance(), sj->maxDistance());
    btScalar hi = std::max(sj->minDistance(), sj->maxDistance());
    // Between lo and hi the joint exerts nothing. With a range of 1 to 3 and a distance of 3.5,
    // the spring sees an error of 0.5.
    if (dist > hi) {
      addLinear(n, ra, rb, 0, 0, -inf, 0);
      // soften sets symmetric impulse bounds, so the one-sided bound is put back afterwards;
      // otherwise the damper could push A outward.
      if (soften(last(), k, c, dist - hi, kUnlimited)) last().hi = 0;
    } else if (dist < lo) {
      addLinear(n, ra, rb, 0, 0, 0, inf);
      if (soften(last(), k, c, dist - lo, kUnlimited)) last().lo = 0;
    }
    return;
  }

  const ConfigurableJoint* cj = config_;
  JointMotion m[6];
  for (int i = 0; i < 6; ++i) m[i] = cj ? cj->motion(i) : JointMotion::Locked;

  // Linear: locked axes hold 0; limited axes share one spherical, pull-only bound.
  const btMatrix3x3& basisA = wa.getBasis();
  btVector3 e[3] = {basisA.getColumn(0), basisA.getColumn(1), basisA.getColumn(2)};
  btVector3 limited(0, 0, 0);
  bool anyLimited = false;
  for (int i = 0; i < 3; ++i) {
    btScalar s = d.dot(e[i]);
    if (m[i] == JointMotion::Locked) addLinear(e[i], ra, rb, -kErp * fps * s, 0, -inf, inf);
    else if (m[i] == JointMotion::Limited) {
      limited += e[i] * s;
      anyLimited = true;
    }
  }
  if (anyLimited && cj) {
    const SoftJointLimit& lim = cj->linearLimit();
    const SoftJointLimitSpring& spring = cj->linearLimitSpring();
    btScalar len = limited.length();
    btScalar L = std::max(lim.limit, 0.0f);
    btScalar margin = std::max<btScalar>(lim.contactDistance, kSpeculativeDistance);
    if (len > btScalar(1e-7) && len > L - margin) {
      // The limited axes act as one: offsets of 3 and 4 on two of them count as a distance of 5
      // along their common direction.
      btVector3 n = limited / len;
      if (spring.spring > 0) {
        if (len > L) {
          addLinear(n, ra, rb, 0, 0, -inf, 0);
          if (soften(last(), spring.spring, spring.damper, len - L, kUnlimited)) last().hi = 0;
        }
      } else {
        btScalar gap = L - len;
        // Inside the limit the row allows the speed that uses up the gap in one step: 0.002 at dt
        // 0.02 gives 0.1. Past it the gap is negative and a fifth of the overshoot is taken back
        // per step.
        btScalar rhs = gap > 0 ? gap * fps : kErp * fps * gap;
        addLinear(n, ra, rb, rhs, 0, -inf, 0);
      }
    }
  }
  if (cj) {
    const Vec3& target = cj->targetPosition();
    for (int i = 0; i < 3; ++i) {
      const JointDrive& dr = cj->drive(i);
      if (m[i] == JointMotion::Locked || (dr.positionSpring <= 0 && dr.positionDamper <= 0)) continue;
      addLinear(e[i], ra, rb, 0, 0, -inf, inf);
      soften(last(), dr.positionSpring, dr.positionDamper, d.dot(e[i]) - target[i], dr.maximumForce);
    }
  }

  // Angular.
  const btQuaternion qa = wa.getRotation();
  const btQuaternion qb = wb.getRotation();
  const btQuaternion rel = positive(qb.inverse() * qa);
  const bool allLocked = m[3] == JointMotion::Locked && m[4] == JointMotion::Locked && m[5] == JointMotion::Locked;
  if (allLocked) {
    // With every axis locked no twist and swing split is needed, and the rotation error goes onto
    // the world axes. Returning here loses no drive, since the slerp rows skip locked axes.
    btVector3 v = wb.getBasis() * rotationVector(rel);
    for (int k = 0; k < 3; ++k) {
      btVector3 axis(k == 0, k == 1, k == 2);
      addAngular(axis, -kErp * fps * v[k], 0, -inf, inf);
    }
    return;
  }
  // Twist about x, then swing: rel = swing * twist.
  btScalar twistAngle = 2 * std::atan2(rel.x(), rel.w());
  btQuaternion twist(rel.x(), 0, 0, rel.w());
  btScalar tl = twist.length();
  // A half-turn swing leaves x and w near zero and the twist undefined; it is then taken as none.
  twist = tl > btScalar(1e-9) ? twist / tl : btQuaternion::getIdentity();
  btVector3 swing = rotationVector(positive(rel * twist.inverse()));
  const btScalar theta[3] = {twistAngle, swing.y(), swing.z()};
  // Because rel is swing * twist, the twist turns about A's x while the swing components are
  // measured in B's frame.
  const btVector3 axes[3] = {basisA.getColumn(0), wb.getBasis().getColumn(1), wb.getBasis().getColumn(2)};

  auto limitRows = [&](const btVector3& axis, btScalar th, btScalar lo, btScalar hi, btScalar cd) {
    if (lo > hi) std::swap(lo, hi);
    // So narrow a range would give two opposing rows; one two-sided row holds the angle instead.
    if (hi - lo < btScalar(1e-5)) {
      addAngular(axis, kErp * fps * (lo - th), 0, -inf, inf);
      return;
    }
    btScalar margin = std::max(cd, kSpeculativeAngle);
    if (th < lo + margin) {
      btScalar gap = th - lo;
      addAngular(axis, gap > 0 ? -gap * fps : -kErp * fps * gap, 0, 0, inf);
    }
    if (th > hi - margin) {
      btScalar gap = hi - th;
      addAngular(axis, gap > 0 ? gap * fps : kErp * fps * gap, 0, -inf, 0);
    }
  };
  const btScalar deg = btScalar(SIMD_PI / 180.0);
  for (int i = 0; i < 3; ++i) {
    JointMotion mm = m[3 + i];
    if (mm == JointMotion::Locked) {
      addAngular(axes[i], -kErp * fps * theta[i], 0, -inf, inf);
    } else if (mm == JointMotion::Limited && cj) {
      if (i == 0) {
        const SoftJointLimit& low = cj->lowAngularXLimit();
        const SoftJointLimit& high = cj->highAngularXLimit();
        // Either end may be set first: the range is the pair in order.
        limitRows(axes[0], theta[0], std::min(low.limit, high.limit) * deg, std::max(low.limit, high.limit) * deg,
                  std::max(low.contactDistance, high.contactDistance) * deg);
      } else {
        const SoftJointLimit& l = i == 1 ? cj->angularYLimit() : cj->angularZLimit();
        btScalar a = std::min(std::fabs(l.limit), 180.0f) * deg;
        limitRows(axes[i], theta[i], -a, a, l.contactDistance * deg);
      }
    }
  }

  // Slerp drive toward the target rotation: frame A goes to frame B * inverse(target).
  const JointDrive& sd = cj ? cj->slerpDrive() : JointDrive{};
  if (cj && (sd.positionSpring > 0 || sd.positionDamper > 0)) {
    btQuaternion goal = qb * bt(cj->targetRotation()).inverse();
    // phi is the world rotation still to go from A to the goal. soften wants current minus target,
    // hence the minus sign below.
    btVector3 phi = rotationVector(positive(goal * qa.inverse()));
    for (int i = 0; i < 3; ++i) {
      if (m[3 + i] == JointMotion::Locked) continue;
      btVector3 u = basisA.getColumn(i);
      addAngular(u, 0, 0, -inf, inf);
      soften(last(), sd.positionSpring, sd.positionDamper, -phi.dot(u), sd.maximumForce);
    }
  }
}

void JointConstraint::getInfo1(btConstraintInfo1* info) {
  // Bullet asks for the row count first and the contents later, so the rows are computed here and
  // getInfo2 copies them.
  computeRows();
  info->m_numConstraintRows = count_;
  info->nub = 0;
}

void JointConstraint::getInfo2(btConstraintInfo2* info) {
  for (int j = 0; j < count_; ++j) {
    const Row& r = rows_[static_cast<size_t>(j)];
    const int s = j * info->rowskip;
    for (int k = 0; k < 3; ++k) {
      info->m_J1linearAxis[s + k] = r.linA[k];
      info->m_J1angularAxis[s + k] = r.angA[k];
      if (info->m_J2linearAxis) info->m_J2linearAxis[s + k] = r.linB[k];
      if (info->m_J2angularAxis) info->m_J2angularAxis[s + k] = r.angB[k];
    }
    info->m_constraintError[s] = r.rhs;
    // Softness stays out of Bullet's own field here because convertJoints applies it from rowGamma
    // after the base conversion.
    info->cfm[s] = 0;
    info->m_lowerLimit[s] = r.lo;
    info->m_upperLimit[s] = r.hi;
  }
}

}  // namespace engine::detail
