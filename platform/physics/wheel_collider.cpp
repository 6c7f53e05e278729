#include "platform/physics/wheel_collider.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

#include "platform/core/log.h"
#include "platform/data/registry.h"
#include "platform/physics/colliders.h"
#include "platform/physics/ground_height_field.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/world_state.h"

namespace platform {

namespace {

constexpr float kMinSlipSpeed = 1.0f;  // m/s: slips are measured against at least this speed
constexpr float kTorqueLimit = 1e9f;   // N·m: larger torques act the same and keep the sums finite
constexpr float kRadPerSecToRpm = 9.5492966f;
constexpr float kRestSpeed = 0.3f;  // m/s: slower than this at the contact, the tyre grips as at rest

float smoothRise(float t) { return t * (2 - t); }  // 0 -> 1 with zero slope at 1
float smoothStep(float t) { return t * t * (3 - 2 * t); }

float sign(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

// The ground ray: the nearest solid collider of another body on a layer the wheel collides with.
struct WheelRay : NearestRayHit {
  const RigidBody* own;
  uint32_t mask;
  WheelRay(const RigidBody* o, uint32_t m, btVector3 f, btVector3 t) : NearestRayHit(f, t), own(o), mask(m) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const ObjectTag* t = tagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (!t) return false;
    if (t->body == own) return false;
    if (t->collider && t->collider->isTrigger()) return false;
    return ((mask >> t->layer) & 1u) != 0;
  }
  bool accepts(const Collider* c) const override { return c && !c->isTrigger(); }
};

// A hard landing can carry a wheel's top into the ground within one step, and the body's own
// collider then rests on the surface above it: a ray from inside a box or sphere sees no face
// to enter, so the wheel would hang "in the air" under the ground for good. When the top lies
// inside one, no deeper than the ray is long, its contact is the surface straight above the
// top along the suspension: a negative hit fraction, so the suspension is fully compressed and
// pushes the body back out.
bool containsPoint(const btCollisionShape* shape, const btTransform& t, const btVector3& p) {
  btVector3 a = t.invXform(p);
  if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
    btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
    return std::fabs(a.x()) < h.x() && std::fabs(a.y()) < h.y() && std::fabs(a.z()) < h.z();
  }
  if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
    float r = static_cast<const btSphereShape*>(shape)->getRadius();
    return a.length2() < r * r;
  }
  return false;
}

void hitFromInside(const btCollisionObject* o, const btVector3& top, const btVector3& up, float rayLength, WheelRay& ray) {
  const btCollisionShape* shape = o->getCollisionShape();
  const bool compound = shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE;
  const int children = compound ? static_cast<const btCompoundShape*>(shape)->getNumChildShapes() : 1;
  const btVector3 above = top + up * rayLength;
  for (int i = 0; i < children; ++i) {
    const btCollisionShape* part = compound ? static_cast<const btCompoundShape*>(shape)->getChildShape(i) : shape;
    btTransform t = o->getWorldTransform();
    if (compound) t = t * static_cast<const btCompoundShape*>(shape)->getChildTransform(i);
    btScalar f = 1;
    btVector3 n(0, 1, 0);
    // Missed, or `above` lies inside too: the wheel is buried deeper than it reaches.
    if (!containsPoint(part, t, top) || !exactRayHit(o, compound ? i : -1, above, top, f, n)) continue;
    Collider* c = colliderOf(o, compound ? i : -1);
    btScalar fraction = f - 1;
    if (!ray.accepts(c) || fraction >= ray.m_closestHitFraction) continue;
    ray.m_closestHitFraction = fraction;
    ray.m_collisionObject = o;
    ray.collider = c;
    ray.normal = n;
  }
}

// The objects about one point, for the inside test when the body's gathered list overflowed.
struct PointGather : btBroadphaseAabbCallback {
  WheelRay& ray;
  btVector3 top, up;
  float rayLength;
  PointGather(WheelRay& r, btVector3 t, btVector3 u, float l) : ray(r), top(t), up(u), rayLength(l) {}
  bool process(const btBroadphaseProxy* proxy) override {
    if (ray.needsCollision(const_cast<btBroadphaseProxy*>(proxy)))
      hitFromInside(static_cast<const btCollisionObject*>(proxy->m_clientObject), top, up, rayLength, ray);
    return true;
  }
};

}  // namespace

namespace {

// A friction curve with its limits clamped once, for the several evaluations of a step; the
// values are those evaluate() gives.
struct PreparedCurve {
  float es, as, span, top, rise, tail, k;
  explicit PreparedCurve(const WheelFrictionCurve& c)
      : es(std::max(c.extremumSlip, 1e-4f)),
        as(std::max(c.asymptoteSlip, es)),
        span(as - es),
        top(c.extremumValue),
        rise(c.asymptoteValue - c.extremumValue),
        tail(c.asymptoteValue),
        k(std::isfinite(c.stiffness) ? std::max(c.stiffness, 0.0f) : 0.0f) {}
  float operator()(float slip) const {
    float s = std::fabs(slip);
    if (!std::isfinite(s)) s = 1e9f;
    float v;
    if (s < es)
      v = top * smoothRise(s / es);
    else if (s < as)
      v = top + rise * smoothStep((s - es) / span);
    else
      v = tail;
    return sign(slip) * v * k;
  }
};

}  // namespace

float WheelFrictionCurve::evaluate(float slip) const { return PreparedCurve(*this)(slip); }

WheelCollider::WheelCollider() = default;
WheelCollider::~WheelCollider() = default;

bool WheelCollider::refuse(const char* what, float v) const {
  if (std::isfinite(v)) return false;
  if (!warned_) {
    warned_ = true;
    Log::warning(std::string("WheelCollider on '") + name() + "': ignored a non-finite " + what);
  }
  return true;
}

void WheelCollider::setMotorTorque(float t) {
  if (!refuse("motor torque", t)) motorTorque_ = t;
}
void WheelCollider::setBrakeTorque(float t) {
  if (!refuse("brake torque", t)) brakeTorque_ = std::max(0.0f, t);
}
void WheelCollider::setSteerAngle(float d) {
  // Compared bit for bit: -0 turns the wheel by a signed zero, as angleAxis would.
  if (refuse("steer angle", d) || std::bit_cast<uint32_t>(d) == std::bit_cast<uint32_t>(steerAngle_)) return;
  steerAngle_ = d;
  steerTurn_ = Quat::angleAxis(d, Vec3::up());
}

float WheelCollider::rpm() const { return spin_ * kRadPerSecToRpm; }

bool WheelCollider::getGroundHit(WheelHit& hit) const {
  hit = grounded_ ? hit_ : WheelHit{};
  return grounded_;
}

RigidBody* WheelCollider::attachedRigidbody() const {
  if (registered_) return body_;
  PhysicsWorld* w = PhysicsWorld::of(engine());
  return w ? w->bodyOf(const_cast<WheelCollider&>(*this)) : getComponentInParent<RigidBody>();
}

void WheelCollider::getWorldPose(Vec3& position, Quat& rotation) const {
  const Transform& t = transform();
  Quat q = t.rotation();
  float travel = std::max(suspensionDistance, 0.0f);
  float length = travel - compression_;
  position = t.position() - (q * Vec3::up()) * length;
  rotation = q * steerTurn_ * Quat::angleAxis(spinAngle_ * 57.2957795f, Vec3::right());
}

void WheelCollider::clearContact() {
  grounded_ = false;
  hit_ = WheelHit{};
  compression_ = 0;
}

void WheelCollider::onEnable() {
  if (PhysicsWorld* w = PhysicsWorld::of(engine())) {
    body_ = w->bodyOf(*this);
    registered_ = true;
    w->add(*this);
  }
}
void WheelCollider::onDisable() {
  clearContact();
  registered_ = false;
  body_ = nullptr;
  if (PhysicsWorld* w = PhysicsWorld::of(engine())) w->remove(*this);
}
void WheelCollider::onDestroy() { onDisable(); }

void WheelCollider::suspensionRay(Vec3& from, Vec3& to) const {
  const Transform& t = transform();
  float r = std::max(std::isfinite(radius) ? radius : 0.5f, 0.01f);
  float travel = std::clamp(std::isfinite(suspensionDistance) ? suspensionDistance : 0.0f, 0.0f, 100.0f);
  from = t.position();
  to = from - (t.rotation() * Vec3::up()) * (travel + r);
}

void WheelCollider::simulate(PhysicsWorld& world, float dt, const WheelGround* ground) {
  RigidBody* rb = body_;
  BodyState* bs = rb ? rb->state() : nullptr;
  if (!rb || rb->isKinematic() || !bs->inWorld) {
    clearContact();
    return;
  }
  btRigidBody& body = *bs->body;
  const float r = std::max(std::isfinite(radius) ? radius : 0.5f, 0.01f);
  const float travel = std::clamp(std::isfinite(suspensionDistance) ? suspensionDistance : 0.0f, 0.0f, 100.0f);
  const float inertia = std::max(0.5f * (std::isfinite(mass) ? std::max(mass, 0.0f) : 0.0f) * r * r, 1e-3f);
  const float motor = std::clamp(motorTorque_, -kTorqueLimit, kTorqueLimit);
  const float brake = std::min(brakeTorque_, kTorqueLimit);

  // A parked body that sleeps stays asleep until the wheel is driven.
  if (!body.isActive()) {
    if (motor == 0) return;
    body.activate(true);
  }

  const Transform& t = transform();
  Vec3 top = t.position();
  Quat q = t.rotation();
  Vec3 up = q * Vec3::up();
  Vec3 forward = q * (steerTurn_ * Vec3::forward());
  float rayLength = travel + r;
  btVector3 from = toBt(top), to = toBt(top - up * rayLength);
  WheelRay ray(rb, Physics::collisionMask(gameObject().layer()), from, to);
  if (ground && !ground->overflow) {
    btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), to);
    for (int i = 0; i < ground->count; ++i) {
      const btCollisionObject* o = ground->objects[i];
      if (!ray.needsCollision(const_cast<btBroadphaseProxy*>(o->getBroadphaseHandle()))) continue;
      // Plain boxes and spheres are hit exactly here: Bullet's ray-versus-convex test misses
      // large boxes (a ground slab a kilometre or more across) and costs more.
      int type = o->getCollisionShape()->getShapeType();
      if (type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE) {
        btScalar f = 1;
        btVector3 n(0, 1, 0);
        if (exactRayHit(o, -1, from, to, f, n)) ray.addExactHit(o, f, n);
        continue;
      }
      if (const GroundHeightField* field = GroundHeightField::of(o->getCollisionShape());
          field && field->rayTest(*o, from, to, ray))
        continue;
      btCollisionWorld::rayTestSingle(a, b, const_cast<btCollisionObject*>(o), o->getCollisionShape(), o->getWorldTransform(),
                                      ray);
    }
  } else {
    exactRayTest(world.state().world, from, to, ray);
  }
  if (!ray.collider) {
    const btVector3 upBt = toBt(up);
    if (ground && !ground->overflow) {
      for (int i = 0; i < ground->count; ++i)
        if (ray.needsCollision(const_cast<btBroadphaseProxy*>(ground->objects[i]->getBroadphaseHandle())))
          hitFromInside(ground->objects[i], from, upBt, rayLength, ray);
    } else {
      PointGather inside(ray, from, upBt, rayLength);
      world.state().broadphase.aabbTest(from, from, inside);
    }
  }

  if (!ray.collider) {
    // In the air: the wheel spins freely under motor and brake.
    clearContact();
    float w = spin_ + motor / inertia * dt;
    float stop = brake / inertia * dt + std::fabs(w) * std::min(wheelDampingRate * dt / inertia, 1.0f);
    spin_ = std::fabs(w) <= stop ? 0.0f : w - sign(w) * stop;
    spinAngle_ = std::fmod(spinAngle_ + spin_ * dt, 6.2831853f);
    return;
  }

  float distance = ray.m_closestHitFraction * rayLength;
  Vec3 n = fromBt(ray.normal).normalized();
  if (n.sqrMagnitude() == 0) n = up;
  Vec3 point = fromBt(from.lerp(to, ray.m_closestHitFraction));
  float extension = std::clamp(distance - r, 0.0f, travel);
  compression_ = travel - extension;

  float m = sprungMass_ > 0 ? sprungMass_ : rb->mass() / std::max<size_t>(1, bs->wheels.size());
  btVector3 com = body.getCenterOfMassPosition();
  Vec3 v = fromBt(body.getVelocityInLocalPoint(toBt(point) - com));
  RigidBody* groundBody = ray.collider->attachedRigidbody();
  if (groundBody && groundBody != rb) v -= groundBody->getPointVelocity(point);

  // Suspension: a spring about the rest point and a damper, pushing only.
  // Compression speed. A top sunk into the ground moves out of it only along the ground's normal:
  // measured along a tilted strut, the body sliding over the ground would read as the strut
  // extending and the damper would hold the body down in the ground.
  float approach = ray.m_closestHitFraction < 0 ? -dot(v, n) : -dot(v, up);
  float force = spring_ * (compression_ - std::clamp(targetPosition_, 0.0f, 1.0f) * travel) + damper_ * approach;
  force = std::max(0.0f, std::isfinite(force) ? force : 0.0f);
  if (distance < r && approach > 0) force += m * approach / dt;  // bump stop: out of travel
  float load = force;

  // Tyre frame on the ground.
  Vec3 fwd = projectOnPlane(forward, n).normalized();
  if (fwd.sqrMagnitude() == 0) fwd = projectOnPlane(q * Vec3::forward(), n).normalized();
  Vec3 side = cross(n, fwd);
  float vx = dot(v, fwd);
  float vy = dot(v, side);
  float denom = std::max(std::fabs(vx), kMinSlipSpeed);

  // Forward force and spin, solved together implicitly in the slip speed u = spin·r − vx.
  const float c = r * r / inertia + 1 / m;
  const PreparedCurve forwardCurve(forwardFriction), sidewaysCurve(sidewaysFriction);
  auto forwardForce = [&](float u) { return load * forwardCurve(u / denom); };
  auto forwardSlope = [&](float u) {
    const float h = 1e-3f * denom;
    return std::max(0.0f, (forwardForce(u + h) - forwardForce(u - h)) / (2 * h));
  };
  auto rolling = [&](float torque, float& fx, float& w1) {
    float u = spin_ * r - vx;
    float f = forwardForce(u);
    float k = forwardSlope(u);
    float du = dt * (r * torque / inertia - c * f) / (1 + dt * c * k);
    fx = f + k * du;
    // Never more than what brings the slip to zero within the step.
    float uFree = u + dt * r * torque / inertia;
    float lock = uFree / (dt * c);
    fx = lock >= 0 ? std::clamp(fx, 0.0f, lock) : std::clamp(fx, lock, 0.0f);
    w1 = spin_ + dt * (torque - r * fx) / inertia;
  };
  float ref = std::fabs(spin_) > 1e-3f ? spin_ : vx / r;
  float dir = sign(ref);
  float fx = 0, w1 = 0;
  bool locked = false;
  if (brake > 0 && dir == 0) {
    locked = true;
  } else {
    rolling(motor - dir * brake, fx, w1);
    if (brake > 0 && w1 * dir <= 0) locked = true;  // the brake would reverse the spin: it holds the wheel
  }
  if (locked) {
    float u = -vx;
    fx = forwardForce(u) / (1 + dt * forwardSlope(u) / m);
    float lock = m * u / dt;
    fx = lock >= 0 ? std::clamp(fx, 0.0f, lock) : std::clamp(fx, lock, 0.0f);
    w1 = 0;
    float needed = motor - r * fx;
    if (std::fabs(needed) > brake) {
      rolling(motor - sign(needed) * brake, fx, w1);  // the motor overcomes the brake
      locked = false;
    }
  }

  // Sideways force: opposes the sliding, no more than stops it within the step.
  float sy = std::atan2(vy, denom);
  float fy = -load * sidewaysCurve(sy);
  float ky = load * std::max(0.0f, (std::fabs(sidewaysCurve(sy + 1e-3f)) - std::fabs(sidewaysCurve(sy - 1e-3f))) / 2e-3f) *
             denom / (denom * denom + vy * vy);
  fy /= 1 + dt * std::fabs(ky) / m;
  float fyLock = m * std::fabs(vy) / dt;
  fy = std::clamp(fy, -fyLock, fyLock);

  // Friction ellipse of the two extremum forces.
  float fxMax = load * std::fabs(forwardFriction.extremumValue * forwardFriction.stiffness);
  float fyMax = load * std::fabs(sidewaysFriction.extremumValue * sidewaysFriction.stiffness);

  // Grip at rest: the slip curves give no force without slip, so a wheel standing on a slope
  // would creep. Nearly at rest, the tyre instead holds its contact still (its share of the
  // body's weight along the ground included), as far as its grip reaches.
  const Vec3 gravity = Physics::gravity();
  const float gx = dot(gravity, fwd), gy = dot(gravity, side);
  const bool atRest = std::fabs(vx) < kRestSpeed && std::fabs(vy) < kRestSpeed;
  if (atRest) {
    float holdY = -m * (vy / dt + gy);
    if (std::fabs(holdY) <= fyMax) fy = holdY;
    float holdX = -m * (vx / dt + gx);
    if (locked && std::fabs(holdX) <= fxMax) fx = holdX;
  }
  if (fxMax > 0 && fyMax > 0) {
    float e = (fx / fxMax) * (fx / fxMax) + (fy / fyMax) * (fy / fyMax);
    if (e > 1) {
      float s = 1 / std::sqrt(e);
      fx *= s;
      fy *= s;
      if (!locked) w1 = spin_ + dt * (motor - dir * brake - r * fx) / inertia;
      if (!locked && brake > 0 && w1 * dir < 0) w1 = 0;
    }
  } else {
    fx = 0;
    fy = 0;
  }
  if (!locked) w1 -= w1 * std::min(wheelDampingRate * dt / inertia, 1.0f);
  spin_ = std::isfinite(w1) ? w1 : 0.0f;
  spinAngle_ = std::fmod(spinAngle_ + spin_ * dt, 6.2831853f);

  // Rolling resistance acts on the body, not on the spin: it never stops more than the step's
  // motion, so at rest it holds the wheel against slopes up to its gradient.
  float resist = 0;
  if (!locked && rollingResistance > 0) {
    float limit = rollingResistance * load;
    float stop = -m * (vx / dt + gx) - fx;
    resist = atRest ? std::clamp(stop, -limit, limit) : -sign(vx) * std::min(limit, std::fabs(m * vx / dt));
  }

  Vec3 total = n * force + fwd * (fx + resist) + side * fy;
  if (total.isFinite()) {
    Vec3 at = point + n * forceAppPointDistance;
    body.applyForce(toBt(total), toBt(at) - com);
    if (groundBody && groundBody != rb && !groundBody->isKinematic()) groundBody->addForceAtPosition(-total, at);
  }

  grounded_ = true;
  hit_.point = point;
  hit_.normal = n;
  hit_.forwardDir = fwd;
  hit_.sidewaysDir = side;
  hit_.force = force;
  hit_.forwardSlip = (spin_ * r - vx) / denom;
  hit_.sidewaysSlip = sy;
  hit_.collider = ray.collider;
}

void WheelCollider::registerFields(TypeBuilder<WheelCollider>& r) {
  r.field("radius", &WheelCollider::radius);
  r.field("mass", &WheelCollider::mass);
  r.field("suspensionDistance", &WheelCollider::suspensionDistance);
  r.field("spring", &WheelCollider::spring_);
  r.field("damper", &WheelCollider::damper_);
  r.field("targetPosition", &WheelCollider::targetPosition_);
  r.field("forceAppPointDistance", &WheelCollider::forceAppPointDistance);
  r.field("forwardFriction", &WheelCollider::forwardFriction);
  r.field("sidewaysFriction", &WheelCollider::sidewaysFriction);
  r.field("wheelDampingRate", &WheelCollider::wheelDampingRate);
  r.field("rollingResistance", &WheelCollider::rollingResistance);
  r.validate([](const WheelCollider& w, std::string& e) {
    if (!(w.radius > 0)) {
      e = "radius: must be positive";
      return false;
    }
    if (!(w.mass > 0)) {
      e = "mass: must be positive";
      return false;
    }
    if (!(w.suspensionDistance >= 0)) {
      e = "suspensionDistance: must not be negative";
      return false;
    }
    if (!(w.spring_ >= 0) || !(w.damper_ >= 0)) {
      e = "spring: spring and damper must not be negative";
      return false;
    }
    return true;
  });
}

SKIDLINE_RECORD(WheelFrictionCurve) {
  r.field("extremumSlip", &WheelFrictionCurve::extremumSlip);
  r.field("extremumValue", &WheelFrictionCurve::extremumValue);
  r.field("asymptoteSlip", &WheelFrictionCurve::asymptoteSlip);
  r.field("asymptoteValue", &WheelFrictionCurve::asymptoteValue);
  r.field("stiffness", &WheelFrictionCurve::stiffness);
}

SKIDLINE_REGISTER(WheelCollider, "WheelCollider") { WheelCollider::registerFields(r); }

}  // namespace platform
