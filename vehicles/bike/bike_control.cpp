/*
 * Turns rider input into torque, braking, steering and suspension on the fixed step, and into the
 * visible pose of the bike on the frame step. onCreate builds the two wheel colliders that both
 * steps test for before they do anything. Within a fixed step, input comes first, then the
 * gearbox, which still sees the previous step's motorRPM, then a loop that brakes, boosts and
 * follows the ground for each wheel. Engine speed and torque come after that loop, and a second
 * loop drives the wheels. The frame step reads steer, speed and shifting, so the two steps meet in
 * member fields.
 */
#include "vehicles/bike/bike_control.h"

#include <cmath>

#include "platform/app/engine_setup.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/data/field_writing.h"
#include "platform/data/registry.h"
#include "platform/input/input.h"
#include "platform/physics/colliders.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/light.h"
#include "platform/render/particle_emitter.h"
#include "platform/ui/widgets.h"
#include "vehicles/arcade/ai_route.h"
#include "vehicles/arcade/autopilot.h"
#include "vehicles/bike/bike_math.h"

using namespace platform;
using namespace bike_math;

namespace {

// Scales the physics velocity to the unit of the speed limits and thresholds here, so 10 m/s reads
// as 27.
constexpr float kSpeedScale = 2.7f;  // speed value per m/s
constexpr int kWinCount = 10;
// Passing 5500 drops the engine to 5200 rather than holding it at the limit, so a revved engine
// flutters between the two.
constexpr float kMaxRpm = 5500, kCappedRpm = 5200;

void show(const Ref<Text>& label, std::string text) {
  if (Text* t = label.get()) t->setText(std::move(text));
}

// The skid-mark manager hangs a WheelSkidmarks companion on every wheel collider; the bike only
// switches it on and off, so it finds it by its registered name.
void enableSkidmarks(WheelCollider& wc, bool on) {
  // Skips the collider itself and compares registered names, so this code needs no header for the
  // companion type.
  for (const auto& c : wc.gameObject().components())
    if (c.get() != &wc && Registry::instance().typeName(*c) == "WheelSkidmarks") c->setEnabled(on);
}

}  // namespace

// ---------------------------------------------------------------- initialisation

WheelComponent BikeControl::SetWheelComponent(Transform* wheel, Transform* axle, bool drive, float maxSteer) {
  // Builds the collider for one visible wheel as a new child object of the bike. If the wheel or
  // the axle is missing, the result has no collider, and onFixedStep then does nothing at all.
  WheelComponent w;
  w.wheel = wheel;
  w.axle = axle;
  w.drive = drive;
  w.maxSteer = maxSteer;
  if (!wheel || !axle) return w;
  Object& o = engine().createObject(wheel->gameObject().name() + "WheelCollider", gameObject().scene());
  o.setLayer(gameObject().layer());
  o.transform().setParent(&transform(), false);
  // Parenting comes before the world position and angles are set, so the collider ends up on the
  // visible wheel whatever the bike's own pose is.
  o.transform().setPosition(wheel->position());
  o.transform().setEulerAngles(transform().eulerAngles());
  w.collider = o.addComponent<WheelCollider>();
  // The rest height of the axle, taken before any suspension movement; groundContact measures its
  // travel limits from it.
  w.startPos = axle->localPosition();
  w.rotation = 0;
  return w;
}

void BikeControl::onCreate() {
  // In automatic mode ShiftUp never clears NeutralGear, and driveWheel gives no torque while it is
  // set, so it has to be cleared here.
  if (bikeSetting.automaticGear) NeutralGear = false;
  myRigidbody = getComponent<RigidBody>();
  // onFrame turns the handlebars from this rest rotation each time, so steering angles do not add
  // up.
  if (Transform* s = bikeSetting.bikeSteer.get()) SteerRotation = s->localRotation();
  // Index 0 is the front wheel, which steers, and index 1 the back wheel, which drives.
  // onFixedStep and groundContact rely on this order.
  wheels[0] =
      SetWheelComponent(bikeWheels.wheels.wheelFront.get(), bikeWheels.wheels.AxleFront.get(), false, bikeSetting.maxSteerAngle);
  wheels[1] = SetWheelComponent(bikeWheels.wheels.wheelBack.get(), bikeWheels.wheels.AxleBack.get(), true, 0);
  for (auto& w : wheels) {
    WheelCollider* wc = w.collider.get();
    if (!wc) continue;
    Vec3 p = wc->transform().localPosition();
    // Both colliders go on the bike's centre line, even if the visible wheels are modelled
    // slightly to one side.
    wc->transform().setLocalPosition({0, p.y, p.z});
    const WheelSetting& ws = bikeWheels.setting;
    wc->suspensionDistance = ws.Distance;
    JointSpring spring = wc->suspensionSpring();
    spring.spring = bikeSetting.springs;
    spring.damper = bikeSetting.dampers;
    wc->setSuspensionSpring(spring);
    wc->radius = ws.Radius;
    wc->mass = ws.Weight;
    WheelFrictionCurve& f = wc->forwardFriction;
    f.asymptoteValue = 0.5f;
    f.extremumSlip = 0.4f;
    f.asymptoteSlip = 0.8f;
    // On the back wheel this is only a starting value: brakeAndSlip rewrites both stiffness values
    // there every step. The front wheel keeps what is set here.
    f.stiffness = bikeSetting.stiffness;
    WheelFrictionCurve& s = wc->sidewaysFriction;
    s.asymptoteValue = 0.75f;
    s.extremumSlip = 0.2f;
    s.asymptoteSlip = 0.5f;
    s.stiffness = bikeSetting.stiffness;
  }
}

void BikeControl::onStart() {
  count = 0;
  SetCountText();
  show(winText, "");
}

// ---------------------------------------------------------------- gearbox

void BikeControl::ShiftUp() {
  // shiftDelay is a point in level time, not a duration; shifts asked for before it are dropped,
  // not queued.
  float now = static_cast<float>(Time::timeSinceLevelLoad());
  if (now < shiftDelay) return;
  // The cast to int comes before the subtraction, so an empty gear list gives -1 and the method
  // returns instead of wrapping round to a huge index.
  if (currentGear >= static_cast<int>(bikeSetting.gears.size()) - 1) return;
  gearClick();
  if (bikeSetting.automaticGear) {
    ++currentGear;
  } else if (currentGear == 0) {
    // In manual mode gear index 0 stands for two states: neutral while NeutralGear is set, reverse
    // while it is clear. Shifting up therefore goes from reverse to neutral without changing the
    // index, and then to index 1.
    if (NeutralGear) {
      currentGear = 1;
      NeutralGear = false;
    } else {
      NeutralGear = true;
    }
  } else {
    ++currentGear;
  }
  // Also a countdown for engineSound, which takes off 0.1 per step. Starting from 1, the low
  // engine layer stays up for about ten steps after an upshift.
  shiftTime = 1;
  shiftDelay = now + 1;
}

void BikeControl::ShiftDown() {
  float now = static_cast<float>(Time::timeSinceLevelLoad());
  if (now < shiftDelay) return;
  // Already in reverse: leave before the click and the delay, so a refused shift has no effect.
  if (!(currentGear > 0 || NeutralGear)) return;
  gearClick();
  if (bikeSetting.automaticGear) {
    --currentGear;
  } else if (currentGear == 0) {
    NeutralGear = false;
  } else if (currentGear == 1) {
    if (!NeutralGear) {
      // Both fields change together, because index 0 without NeutralGear would be reverse, one
      // position too far.
      currentGear = 0;
      NeutralGear = true;
    }
  } else {
    --currentGear;
  }
  shiftTime = 2;
  // A downshift blocks the next shift for a tenth of a second, an upshift for a whole one, so
  // gears can drop quickly while slowing down.
  shiftDelay = now + 0.1f;
}

void BikeControl::automaticGearbox() {
  if (!bikeSetting.automaticGear) return;
  // The pair of cases for changing direction comes first and only acts near standstill. With the
  // throttle pulled back in first gear at speed, this branch is taken and does nothing, so the
  // bike brakes before it reverses.
  if (currentGear == 1 && accel < 0) {
    if (speed < 1) ShiftDown();
  } else if (currentGear == 0 && accel > 0) {
    // The gap between the two rev limits must be wider than the drop caused by a shift. With the
    // defaults, 4000 in first gear (factor 9) becomes about 2667 in second (factor 6), well above
    // 1500, so the gearbox does not shift straight back.
    if (speed < 5) ShiftUp();
  } else if (motorRPM > bikeSetting.shiftUpRPM && accel > 0 && speed > 10 && !brake) {
    ShiftUp();
  } else if (motorRPM < bikeSetting.shiftDownRPM && currentGear >= 2) {
    ShiftDown();
  }
}

// ---------------------------------------------------------------- fixed step

bool BikeControl::autopilot() {
  // Returning false before steer and accel are touched lets readInput fall through to the keys.
  if (!currentRunOptions().autopilot) return false;
  auto* route = getComponent<Vehicles::Car::AIRoute>();
  RigidBody* body = myRigidbody.get();
  if (!route || !route->target || !body) return false;
  constexpr float kCruise = 110;  // speed value on a straight (about 40 m/s)
  Vehicles::Car::DriveCommand c = Vehicles::Car::followRoute(transform(), body->velocity(), speed, kCruise, *route->target);
  steer = towards(steer, c.steering, 0.1f);
  // Below 5 the route's throttle is replaced by full throttle, which also gives automaticGearbox
  // the positive accel it needs to leave gear 0.
  accel = speed < 5 ? 1.0f : c.throttle;
  return true;
}

void BikeControl::readInput() {
  // Without a rider in control the inputs are zeroed on every step; brakeAndSlip then sees zero
  // throttle and holds the bike with its coasting brake torque.
  if (!activeControl) {
    accel = 0;
    steer = 0;
    shift = false;
    brake = false;
    return;
  }
  switch (controlMode) {
    case ControlMode::touch:
      // The forward pedal wins when both are pressed. This mode does not write brake or shift, so
      // they keep the value last stored in them.
      accel = accelFwd != 0 ? accelFwd : accelBack;
      steer = towards(steer, steerAmount, 0.07f);
      break;
    case ControlMode::simple:
      // Cleared before the branches so that neither a crash nor the autopilot inherits a key held
      // on an earlier step. steer is left alone because it eases on from its last value.
      accel = 0;
      shift = false;
      brake = false;
      if (crash) {
        steer = 0;
      } else if (autopilot()) {
        // A headless run with the autopilot rides the bike's route in place of the keys.
      } else {
        steer = towards(steer, Input::getAxis("Horizontal"), 0.1f);
        accel = Input::getAxis("Vertical");
        brake = Input::getButton("Jump");
        shift = Input::getKey(KeyCode::B) || Input::getKey(KeyCode::Return) || Input::getKey("joystick button 0") ||
                Input::getKey("joystick button 12") || Input::getKey("joystick button 13");
      }
      break;
  }
}

float BikeControl::engineSample(const WheelComponent& w) const {
  // In neutral the throttle stands in for the wheel. With an idle of 700, full throttle gives
  // 1400, which the factor -10 of gear 0 turns into a target of 14000, so the engine climbs until
  // the cap stops it.
  if (NeutralGear) return 2 * bikeSetting.idleRPM * accel;
  // Holding the brake in reverse or first gear lets the engine rev with the throttle although the
  // wheel is held.
  if (brake && currentGear <= 1) return accel * bikeSetting.idleRPM;
  WheelCollider* wc = w.collider.get();
  return wc ? wc->rpm() : 0.0f;
}

void BikeControl::brakeAndSlip(WheelComponent& w, bool rear) {
  WheelCollider& wc = *w.collider.get();
  // The handbrake acts on the back wheel, and on the front one only with negative throttle.
  // Negative throttle alone brakes both wheels.
  bool braking = (brake && (accel < 0 || rear)) || (!brake && accel < 0);
  if (braking) {
    if (accel > 0)
      slip = lerp(slip, bikeSetting.slipBrake, accel * 0.01f);
    else
      slip = lerp(slip, 1, speed > 1 ? 0.002f : 0.02f);
    // A zero target makes driveWheel cut the motor of a wheel that is still turning, so the engine
    // does not fight the brake.
    wantedRPM = 0;
    wc.setBrakeTorque(bikeSetting.brakePower);
    // The visible angle goes back to the one stored while rolling free, on every braking step,
    // which makes the wheel look locked.
    w.rotation = w_rotate;
  } else if (!brake) {
    // Zero throttle applies a drag that stops a coasting bike; with throttle the brake is fully
    // released.
    wc.setBrakeTorque(accel == 0 ? 3000.0f : 0.0f);
    slip = lerp(slip, 1, 0.02f);
    w_rotate = w.rotation;
  }
  // Handbrake with throttle on the front wheel: its brake keeps the last value.
  if (rear) {
    // slip divides the grip, so a value of 3 leaves the back tyre a third of its stiffness and
    // lets it slide out.
    wc.forwardFriction.stiffness = bikeSetting.stiffness / slip;
    wc.sidewaysFriction.stiffness = bikeSetting.stiffness / slip;
  }
}

void BikeControl::boost(float dt) {
  // This runs once per wheel, so the rates count twice per step. A full store of 100 drains at 20
  // per second and lasts about 5 s; it refills at 10 per second.
  if (shift && currentGear >= 2 && speed > 50 && shifmotor) {
    shifting = true;
    // An empty store disarms the boost until it is back above 20, about 2 s later. Without this
    // gap a held key would switch the boost on and off around zero.
    if (powerShift == 0) shifmotor = false;
    powerShift = towards(powerShift, 0, 10 * dt);
    boostEffects(true, dt);
    curTorque = powerShift > 0 ? bikeSetting.shiftPower : bikeSetting.bikePower;
    exhaust(dt);
  } else {
    shifting = false;
    if (powerShift > 20) shifmotor = true;
    boostEffects(false, dt);
    powerShift = towards(powerShift, 100, 5 * dt);
    curTorque = bikeSetting.bikePower;
    exhaust(dt);
  }
}

Vec3 BikeControl::downForce() const { return {0, -10000, 0}; }

void BikeControl::groundContact(WheelComponent& w, int index) {
  WheelCollider& wc = *w.collider.get();
  Transform* axle = w.axle.get();
  const float travel = bikeWheels.setting.Distance;
  WheelHit hit;
  bool touching = wc.getGroundHit(hit);
  // The front wheel counts as off the ground during a wheelie even if its collider touches, since
  // the lift is only shown on the visible body.
  bool contact = touching && (index == 1 || Wheelie == 0);
  float target;
  RigidBody* body = myRigidbody.get();
  if (!contact) {
    // Both wheels write this flag and the back wheel comes last, so after the step it tells
    // whether the back wheel has contact.
    grounded = false;
    enableSkidmarks(wc, false);
    dustAndTyreSound(index, nullptr, Time::deltaTime());
    // Without contact the axle hangs at the bottom of its travel.
    target = w.startPos.y - travel;
    bool anyGround = false;
    for (const auto& other : wheels)
      if (WheelCollider* c = other.collider.get()) anyGround = anyGround || c->isGrounded();
    // Asks the colliders directly, so a wheelie with the back wheel down is not treated as a jump.
    // In the air this block runs for each wheel, so the downward force is added twice per step;
    // onFixedStep restores the centre of mass on the next step.
    if (!anyGround && body) {
      body->setCenterOfMass({0, 0.2f, 0});
      body->setAngularDrag(1);
      body->addForce(downForce(), ForceMode::Force);
    }
  } else {
    dustAndTyreSound(index, &hit, Time::deltaTime());
    Transform* wheel = w.wheel.get();
    float ay = axle ? axle->localPosition().y : 0;
    // The gap between the visible tyre and the ground along the bike's up axis. With the wheel
    // centre 0.35 m above the hit and a radius of 0.3, lift is 0.05 and the axle moves down by
    // that much, within its travel.
    float lift = wheel ? dot(wheel->position() - hit.point, transform().up()) - wc.radius : 0;
    target = clamp(ay - lift, w.startPos.y - travel, w.startPos.y + travel);
    if (body) body->setAngularDrag(crash ? 0.0f : 10.0f);
    grounded = true;
    enableSkidmarks(wc, true);
  }
  if (axle) {
    Vec3 p = axle->localPosition();
    axle->setLocalPosition({p.x, target, p.z});
  }
}

void BikeControl::driveWheel(WheelComponent& w, float torque) {
  WheelCollider& wc = *w.collider.get();
  if (w.drive) {
    // A wheel already turning faster than the throttle asks for gets no torque, which limits
    // wheelspin.
    if (std::fabs(wc.rpm()) > std::fabs(wantedRPM)) {
      wc.setMotorTorque(0);
    } else if (brake || accel == 0 || NeutralGear) {
      wc.setMotorTorque(0);
    } else if ((speed < bikeSetting.LimitForwardSpeed && currentGear > 0) ||
               (speed < bikeSetting.LimitBackwardSpeed && currentGear == 0)) {
      // Feeding back 90% of the last torque smooths it and also builds it up: a steady input
      // settles at ten times its value, so 1080 approaches 10800.
      wc.setMotorTorque(0.9f * wc.motorTorque() + torque);
    } else {
      wc.setMotorTorque(0);
      // Above the speed limit the wheel is braked lightly. brakeAndSlip ran earlier in this step
      // and sets the brake torque anew on the next one.
      wc.setBrakeTorque(2000);
    }
  }
  // The lock shrinks with speed. With a maximum of 30 degrees, a speed of 90 divides it by 3 and
  // leaves 10; below 30 the full lock applies.
  wc.setSteerAngle(steer * w.maxSteer / clamp(speed / bikeSetting.maxSteerAngle, 1, bikeSetting.maxSteerAngle));
}

void BikeControl::onFixedStep() {
  RigidBody* body = myRigidbody.get();
  // Reverse and one forward gear are the least the code can index, and both colliders are
  // dereferenced below without further tests.
  if (!body || !wheels[0].collider || !wheels[1].collider || bikeSetting.gears.size() < 2) return;
  const float dt = Time::fixedDeltaTime();

  // A magnitude, so it is never negative; the direction of travel has to be told from the gear and
  // Backward.
  speed = body->velocity().magnitude() * kSpeedScale;
  if (crash) {
    body->setConstraints(RigidbodyConstraints::None);
    body->setCenterOfMass({0, 0, 0});
  } else {
    body->setConstraints(RigidbodyConstraints::FreezeRotationZ);
    body->setCenterOfMass(bikeSetting.shiftCentre);
  }
  // Input must be read afresh each step before the sign flip below, or the flip would undo itself
  // on the next step. The lights and the gearbox run in between because they need the rider's own
  // sign.
  readInput();
  brakeLights();
  automaticGearbox();
  if (speed < 1) Backward = true;
  if (currentGear == 0 && Backward) {
    // In reverse the sign of the throttle is swapped, so pulling back drives and pushing forward
    // brakes. With a reverse factor of -10 this holds below a speed of 100.
    if (speed < -10 * bikeSetting.gears[0]) accel = -accel;
  } else {
    Backward = false;
  }
  // Moves a tenth of the way to the target per step: full throttle from rest gives 550, then 1045.
  wantedRPM = 0.9f * wantedRPM + 0.1f * (5500 * accel);

  float rpmSum = 0;
  int driven = 0;
  for (int i = 0; i < 2; ++i) {
    WheelComponent& w = wheels[static_cast<size_t>(i)];
    WheelCollider& wc = *w.collider.get();
    bool rear = i == 1;
    if (w.drive) {
      rpmSum += engineSample(w);
      ++driven;
    }
    Collider* visible = w.wheel ? w.wheel->gameObject().getComponent<Collider>() : nullptr;
    // A crash swaps the wheel colliders for the colliders on the visible wheels, so only one set
    // is active at a time.
    wc.setEnabled(!crash);
    if (visible) visible->setEnabled(crash);
    brakeAndSlip(w, rear);
    boost(dt);
    // One revolution per minute is 6 degrees per second, so 300 rpm over a 0.02 s step turns the
    // wheel by 36 degrees.
    w.rotation = repeat(w.rotation + dt * wc.rpm() * 360 / 60);
    if (Transform* t = w.wheel.get()) t->setLocalRotation(Quat::euler(w.rotation, 0, 0));
    groundContact(w, i);
  }

  if (driven > 1) rpmSum /= static_cast<float>(driven);
  // Reverse has a negative factor, hence the absolute value. Only 5% of the new reading enters per
  // step, which keeps a bump or a shift from making the engine speed jump.
  motorRPM = 0.95f * motorRPM + 0.05f * std::fabs(rpmSum * bikeSetting.gears[static_cast<size_t>(currentGear)]);
  if (motorRPM > kMaxRpm) motorRPM = kCappedRpm;
  float torque = driveTorque();
  // A separate loop, because the torque needs the engine speed from all driven wheels and the
  // curTorque left by boost.
  for (auto& w : wheels) driveWheel(w, torque);
  engineSound();
}

float BikeControl::driveTorque() const {
  // Each entry covers 250 rpm. At 2100 the index is 8 with efficiency 1, giving 120 * 9 = 1080 in
  // first gear; the clamp keeps 5500, which would be index 22, on the last entry.
  int k = std::clamp(static_cast<int>(motorRPM / efficiencyTableStep), 0, kEfficiencySteps - 1);
  return curTorque * bikeSetting.gears[static_cast<size_t>(currentGear)] * efficiencyTable[static_cast<size_t>(k)];
}

// ---------------------------------------------------------------- frame step

void BikeControl::onFrame() {
  RigidBody* body = myRigidbody.get();
  if (!body || !wheels[0].collider) return;
  const float dt = Time::deltaTime();
  // Key presses are read here because a press lasts one frame and a fixed step could miss it.
  if (activeControl && !bikeSetting.automaticGear) {
    if (Input::getKeyDown("page up")) ShiftUp();
    if (Input::getKeyDown("page down")) ShiftDown();
  }
  steer2 = lerpAngle(steer2, -bikeSetting.maxSteerAngle * steer, 10 * dt);
  // Lean grows with speed up to 100: full steer of 30 degrees with maxTurn 1.5 leans the body 45
  // degrees there, and half that at 50.
  MotorRotation = lerpAngle(MotorRotation, steer2 * bikeSetting.maxTurn * clamp(speed / 100, 0, 1), 5 * dt);
  if (Transform* s = bikeSetting.bikeSteer.get())
    s->setLocalRotation(SteerRotation * Quat::euler(0, wheels[0].collider->steerAngle(), 0));
  Transform* mainBody = bikeSetting.MainBody.get();
  if (crash) {
    if (mainBody) mainBody->setLocalRotation(Quat::identity());
    Wheelie = 0;
    // Leaves before the upright correction below, so a crashed bike can tumble freely.
    return;
  }
  float worldZ = transform().eulerAngles().z;
  flipRotate = worldZ > 90 && worldZ < 270 ? 180.0f : 0.0f;
  Wheelie = clamp(Wheelie, 0, bikeSetting.maxWheelie);
  if (shifting)
    Wheelie += bikeSetting.speedWheelie * dt / (speed / 50);
  else
    Wheelie = towards(Wheelie, 0, bikeSetting.speedWheelie * 2 * dt * 1.3f);
  float z = transform().localEulerAngles().z;
  // Takes the roll out of the physical body, turning it to 0 or, when upside down, to 180. The
  // lean and the wheelie go only to the visible body on the next line.
  body->moveRotation(body->rotation() * Quat::euler(0, 0, flipRotate - z));
  if (mainBody) mainBody->setLocalRotation(Quat::euler(-Wheelie, 0, MotorRotation + flipRotate - z));
}

// ---------------------------------------------------------------- contacts and the level goal

void BikeControl::onCollisionEnter(const Collision&) {
  if (AudioSource* s = bikeSounds.lowCrash.get()) s->play();
}

void BikeControl::onTriggerEnter(Collider& other) {
  Object& pickup = other.gameObject();
  // The active test keeps a pickup from counting twice if another collider of the bike enters it
  // after it was switched off.
  if (!pickup.compareTag("Pick Up") || !pickup.activeInHierarchy()) return;
  pickup.setActive(false);
  ++count;
  SetCountText();
}

void BikeControl::SetCountText() {
  show(countText, "Count; " + std::to_string(count));
  // Using at least rather than equal still wins if the count is ever set past the goal.
  if (count >= kWinCount) {
    show(winText, "--You Win--");
    engine().scenes().loadScene("Win");
  }
}

// ---------------------------------------------------------------- registration

SKIDLINE_ENUM(ControlMode, {{"simple", ControlMode::simple}, {"touch", ControlMode::touch}});

// The strings here and below are the names the registry knows the members by, so renaming a C++
// member does not change them.
SKIDLINE_RECORD(ConnectWheel) {
  platform::dumpedField(r, "wheelFront", &ConnectWheel::wheelFront);
  platform::dumpedField(r, "wheelBack", &ConnectWheel::wheelBack);
  platform::dumpedField(r, "AxleFront", &ConnectWheel::AxleFront);
  platform::dumpedField(r, "AxleBack", &ConnectWheel::AxleBack);
}
SKIDLINE_RECORD(WheelSetting) {
  platform::dumpedField(r, "Radius", &WheelSetting::Radius);
  platform::dumpedField(r, "Weight", &WheelSetting::Weight);
  platform::dumpedField(r, "Distance", &WheelSetting::Distance);
}
SKIDLINE_RECORD(BikeWheels) {
  platform::dumpedField(r, "wheels", &BikeWheels::wheels);
  platform::dumpedField(r, "setting", &BikeWheels::setting);
}
SKIDLINE_RECORD(BikeLights) { platform::dumpedField(r, "brakeLights", &BikeLights::brakeLights); }
SKIDLINE_RECORD(BikeSounds) {
  platform::dumpedField(r, "IdleEngine", &BikeSounds::IdleEngine);
  platform::dumpedField(r, "LowEngine", &BikeSounds::LowEngine);
  platform::dumpedField(r, "HighEngine", &BikeSounds::HighEngine);
  platform::dumpedField(r, "lowCrash", &BikeSounds::lowCrash);
  platform::dumpedField(r, "nitro", &BikeSounds::nitro);
  platform::dumpedField(r, "switchGear", &BikeSounds::switchGear);
}
SKIDLINE_RECORD(BikeParticles) {
  platform::dumpedField(r, "brakeParticlePrefab", &BikeParticles::brakeParticlePrefab);
  platform::dumpedField(r, "shiftParticle1", &BikeParticles::shiftParticle1);
  platform::dumpedField(r, "shiftParticle2", &BikeParticles::shiftParticle2);
}
SKIDLINE_RECORD(HitGround) {
  platform::dumpedField(r, "tag", &HitGround::tag);
  platform::dumpedField(r, "grounded", &HitGround::grounded);
  platform::dumpedField(r, "brakeSound", &HitGround::brakeSound);
  platform::dumpedField(r, "groundSound", &HitGround::groundSound);
  platform::dumpedField(r, "brakeColor", &HitGround::brakeColor);
}
SKIDLINE_RECORD(BikeSetting) {
  platform::dumpedField(r, "showNormalGizmos", &BikeSetting::showNormalGizmos);
  platform::dumpedField(r, "hitGround", &BikeSetting::hitGround);
  platform::dumpedField(r, "bikerMan", &BikeSetting::bikerMan);
  platform::dumpedField(r, "cameraSwitchView", &BikeSetting::cameraSwitchView);
  platform::dumpedField(r, "MainBody", &BikeSetting::MainBody);
  platform::dumpedField(r, "bikeSteer", &BikeSetting::bikeSteer);
  platform::dumpedField(r, "maxWheelie", &BikeSetting::maxWheelie);
  platform::dumpedField(r, "speedWheelie", &BikeSetting::speedWheelie);
  platform::dumpedField(r, "slipBrake", &BikeSetting::slipBrake);
  platform::dumpedField(r, "springs", &BikeSetting::springs);
  platform::dumpedField(r, "dampers", &BikeSetting::dampers);
  platform::dumpedField(r, "bikePower", &BikeSetting::bikePower);
  platform::dumpedField(r, "shiftPower", &BikeSetting::shiftPower);
  platform::dumpedField(r, "brakePower", &BikeSetting::brakePower);
  platform::dumpedField(r, "shiftCentre", &BikeSetting::shiftCentre);
  platform::dumpedField(r, "maxSteerAngle", &BikeSetting::maxSteerAngle);
  platform::dumpedField(r, "maxTurn", &BikeSetting::maxTurn);
  platform::dumpedField(r, "shiftDownRPM", &BikeSetting::shiftDownRPM);
  platform::dumpedField(r, "shiftUpRPM", &BikeSetting::shiftUpRPM);
  platform::dumpedField(r, "idleRPM", &BikeSetting::idleRPM);
  platform::dumpedField(r, "stiffness", &BikeSetting::stiffness);
  platform::dumpedField(r, "automaticGear", &BikeSetting::automaticGear);
  platform::dumpedField(r, "gears", &BikeSetting::gears);
  platform::dumpedField(r, "LimitBackwardSpeed", &BikeSetting::LimitBackwardSpeed);
  platform::dumpedField(r, "LimitForwardSpeed", &BikeSetting::LimitForwardSpeed);
}

// A static member, because many of the fields listed are private. The wheel array and the
// efficiency table are not listed, so they stay outside the registry.
void BikeControl::registerFields(TypeBuilder<BikeControl>& r) {
  platform::dumpedField(r, "countText", &BikeControl::countText);
  platform::dumpedField(r, "winText", &BikeControl::winText);
  platform::dumpedField(r, "controlMode", &BikeControl::controlMode);
  platform::dumpedField(r, "activeControl", &BikeControl::activeControl);
  platform::dumpedField(r, "bikeWheels", &BikeControl::bikeWheels);
  platform::dumpedField(r, "bikeLights", &BikeControl::bikeLights);
  platform::dumpedField(r, "bikeSounds", &BikeControl::bikeSounds);
  platform::dumpedField(r, "bikeParticles", &BikeControl::bikeParticles);
  platform::dumpedField(r, "bikeSetting", &BikeControl::bikeSetting);
  platform::dumpedField(r, "grounded", &BikeControl::grounded);
  platform::dumpedField(r, "crash", &BikeControl::crash);
  platform::dumpedField(r, "steer", &BikeControl::steer);
  platform::dumpedField(r, "brake", &BikeControl::brake);
  platform::dumpedField(r, "Backward", &BikeControl::Backward);
  platform::dumpedField(r, "steer2", &BikeControl::steer2);
  platform::dumpedField(r, "curTorque", &BikeControl::curTorque);
  platform::dumpedField(r, "powerShift", &BikeControl::powerShift);
  platform::dumpedField(r, "shift", &BikeControl::shift);
  platform::dumpedField(r, "speed", &BikeControl::speed);
  platform::dumpedField(r, "currentGear", &BikeControl::currentGear);
  platform::dumpedField(r, "NeutralGear", &BikeControl::NeutralGear);
  platform::dumpedField(r, "motorRPM", &BikeControl::motorRPM);
  platform::dumpedField(r, "accelFwd", &BikeControl::accelFwd);
  platform::dumpedField(r, "accelBack", &BikeControl::accelBack);
  platform::dumpedField(r, "steerAmount", &BikeControl::steerAmount);
  platform::dumpedField(r, "count", &BikeControl::count);
  platform::dumpedField(r, "MotorRotation", &BikeControl::MotorRotation);
  platform::dumpedField(r, "slip", &BikeControl::slip);
  platform::dumpedField(r, "accel", &BikeControl::accel);
  platform::dumpedField(r, "shifmotor", &BikeControl::shifmotor);
  platform::dumpedField(r, "flipRotate", &BikeControl::flipRotate);
  platform::dumpedField(r, "shiftDelay", &BikeControl::shiftDelay);
  platform::dumpedField(r, "Pitch", &BikeControl::Pitch);
  platform::dumpedField(r, "PitchDelay", &BikeControl::PitchDelay);
  platform::dumpedField(r, "shiftTime", &BikeControl::shiftTime);
  platform::dumpedField(r, "wantedRPM", &BikeControl::wantedRPM);
  platform::dumpedField(r, "shifting", &BikeControl::shifting);
  platform::dumpedField(r, "Wheelie", &BikeControl::Wheelie);
  r.method("ShiftUp", &BikeControl::ShiftUp);
  r.method("ShiftDown", &BikeControl::ShiftDown);
  r.method("SetCountText", &BikeControl::SetCountText);
}

SKIDLINE_REGISTER(BikeControl, "BikeControl") { BikeControl::registerFields(r); }
