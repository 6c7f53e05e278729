#pragma once
// The motorbike: one rigid body on two wheel colliders it makes itself. Each fixed step it reads
// the rider's input, runs a five-speed gearbox (automatic, or manual R-N-1..5), turns engine speed
// into drive torque through an efficiency table, brakes, steers with a speed-dependent lock, lifts
// the front on a boost and moves the visible axles with the suspension; each frame it leans the
// visible body into turns and keeps the physical body upright. While the rider is off (`crash`,
// set by BikeAnimation) it is a loose body on its visible wheels. Ten pickups win the level.
//
// The lights, dust, tyre, boost and engine sounds it drives live in bike_effects.cpp, called at
// their points of the fixed step.
#include <array>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/lifetime.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace platform {
class AudioSource;
class Light;
class ParticleEmitter;
class RigidBody;
class Text;
class WheelCollider;
struct WheelHit;
template <class T>
class TypeBuilder;
}  // namespace platform

enum class ControlMode { simple = 1, touch = 2 };

struct ConnectWheel {
  platform::Ref<platform::Transform> wheelFront, wheelBack;  // visible wheels, spun
  platform::Ref<platform::Transform> AxleFront, AxleBack;    // visible forks, moved with the suspension
};

struct WheelSetting {
  float Radius = 0.3f;    // m
  float Weight = 1000;    // kg: mass of each wheel collider
  float Distance = 0.2f;  // m: suspension travel
};

struct BikeWheels {
  ConnectWheel wheels;
  WheelSetting setting;
};

struct BikeLights {
  std::vector<platform::Ref<platform::Light>> brakeLights;
};

struct BikeSounds {
  platform::Ref<platform::AudioSource> IdleEngine, LowEngine, HighEngine, lowCrash, nitro, switchGear;
};

struct BikeParticles {
  platform::Ref<platform::Object> brakeParticlePrefab;                      // dust template, copied once per wheel
  platform::Ref<platform::ParticleEmitter> shiftParticle1, shiftParticle2;  // boost exhaust
};

// One kind of ground surface, matched by the tag of what a wheel touches.
struct HitGround {
  std::string tag = "street";
  bool grounded = false;  // throws dust whenever the bike rolls over it
  platform::AudioClip brakeSound, groundSound;
  platform::Color brakeColor;
};

struct BikeSetting {
  bool showNormalGizmos = false;
  std::vector<HitGround> hitGround;
  platform::Ref<platform::Transform> bikerMan;
  std::vector<platform::Ref<platform::Transform>> cameraSwitchView;
  platform::Ref<platform::Transform> MainBody;
  platform::Ref<platform::Transform> bikeSteer;
  // Speeds are in the bike's speed unit: 2.7 per m/s.
  float maxWheelie = 40;                    // degrees
  float speedWheelie = 30;                  // degrees per second, at a speed of 50
  float slipBrake = 3;                      // tyre stiffness divisor while braking hard, no unit
  float springs = 35000;                    // N/m
  float dampers = 4000;                     // N·s/m
  float bikePower = 120;                    // N·m before the gear ratio and efficiency
  float shiftPower = 150;                   // N·m, the same while boosting
  float brakePower = 8000;                  // N·m
  platform::Vec3 shiftCentre{0, -0.6f, 0};  // m: centre of mass in the bike's frame
  float maxSteerAngle = 30;                 // degrees
  float maxTurn = 1.5f;                     // degrees of lean per degree of steer at speed
  float shiftDownRPM = 1500;                // revolutions per minute
  float shiftUpRPM = 4000;                  // revolutions per minute
  float idleRPM = 700;                      // revolutions per minute
  float stiffness = 1.0f;                   // tyre friction stiffness factor
  bool automaticGear = true;
  std::vector<float> gears{-10, 9, 6, 4.5f, 3, 2.5f};  // torque factors of the gears
  float LimitBackwardSpeed = 60;
  float LimitForwardSpeed = 220;
};

struct WheelComponent {
  platform::Ref<platform::Transform> wheel, axle;
  platform::Ref<platform::WheelCollider> collider;
  platform::Vec3 startPos;  // m: the axle's local position at rest
  float rotation = 0;       // degrees of spin, for the visible wheel
  float maxSteer = 0;       // degrees
  bool drive = false;
};

class BikeControl : public platform::Component {
 public:
  static constexpr int kEfficiencySteps = 22;

  // Authored.
  platform::Ref<platform::Text> countText, winText;
  ControlMode controlMode = ControlMode::simple;
  bool activeControl = false;
  BikeWheels bikeWheels;
  BikeLights bikeLights;
  BikeSounds bikeSounds;
  BikeParticles bikeParticles;
  BikeSetting bikeSetting;

  // State shared with the camera, the rider and the companions.
  bool grounded = true;
  bool crash = false;
  float steer = 0;  // -1..1
  bool brake = false;
  bool Backward = false;
  float steer2 = 0;        // degrees of the handlebars
  float curTorque = 100;   // N·m before the gear ratio and efficiency
  float powerShift = 100;  // boost left, 0..100
  bool shift = false;
  float speed = 0;  // 2.7 per m/s
  int currentGear = 0;
  bool NeutralGear = true;
  float motorRPM = 0;                 // revolutions per minute
  float accelFwd = 0, accelBack = 0;  // touch pedals, -1..1
  float steerAmount = 0;              // touch steering, -1..1

  void ShiftUp();
  void ShiftDown();
  void SetCountText();
  WheelComponent SetWheelComponent(platform::Transform* wheel, platform::Transform* axle, bool drive, float maxSteer);

  void onCreate() override;
  void onStart() override;
  void onFixedStep() override;
  void onFrame() override;
  void onCollisionEnter(const platform::Collision& collision) override;
  void onTriggerEnter(platform::Collider& other) override;

  // Drive torque base × gear ratio × the efficiency at the present engine speed (negative in reverse).
  float driveTorque() const;

  // Read by tests and the dump.
  float throttle() const { return accel; }
  float rearSlip() const { return slip; }
  float wheelie() const { return Wheelie; }
  float bodyLean() const { return MotorRotation; }
  float afterShiftTime() const { return shiftTime; }
  bool boosting() const { return shifting; }
  bool boostArmed() const { return shifmotor; }
  int pickups() const { return count; }
  const WheelComponent& wheelAt(int i) const { return wheels[static_cast<size_t>(i)]; }
  platform::Object* dustEmitter(int i) const { return Particle[static_cast<size_t>(i)].get(); }

  static void registerFields(platform::TypeBuilder<BikeControl>& r);

 private:
  friend struct BikeControlProbe;  // tests put the bike in a given state

  void readInput();
  // In a headless run with the autopilot, steers and throttles along the bike's route (an AIRoute
  // beside it) and says so; false leaves the keys to drive.
  bool autopilot();
  void automaticGearbox();
  float engineSample(const WheelComponent& w) const;
  void brakeAndSlip(WheelComponent& w, bool rear);
  void boost(float dt);
  void groundContact(WheelComponent& w, int index);
  void driveWheel(WheelComponent& w, float torque);
  platform::Vec3 downForce() const;

  // Effects (bike_effects.cpp), each at its point of the steps above.
  void brakeLights();
  void boostEffects(bool running, float dt);
  void exhaust(float dt);
  void dustAndTyreSound(int index, const platform::WheelHit* hit, float dt);
  void engineSound();
  void gearClick();

  int count = 0;
  std::array<platform::Ref<platform::Object>, 4> Particle;
  platform::Quat SteerRotation;
  float MotorRotation = 0;  // degrees of lean
  float slip = 0;           // tyre stiffness divisor, no unit
  float accel = 0;          // -1..1
  bool shifmotor = false;
  float flipRotate = 0;  // degrees: 180 when upside down
  std::array<float, kEfficiencySteps> efficiencyTable{0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f,  1.0f, 1.0f, 0.95f, 0.8f,
                                                      0.7f, 0.6f,  0.5f, 0.45f, 0.4f, 0.36f, 0.33f, 0.3f, 0.2f, 0.1f,  0.05f};
  float efficiencyTableStep = 250;  // revolutions per minute per table entry
  float shiftDelay = 0;             // s of game time before the next shift
  float Pitch = 1, PitchDelay = 1;  // engine sound playback rate factors
  float shiftTime = 0;              // gear-change sound countdown, 0.1 less each frame
  float wantedRPM = 0;              // revolutions per minute
  float w_rotate = 0;               // degrees of the back wheel's spin, held while braking
  platform::Ref<platform::RigidBody> myRigidbody;
  bool shifting = false;
  float Wheelie = 0;  // degrees
  std::array<WheelComponent, 2> wheels;
  bool boostRunning_ = false;  // this wheel's boost condition, for the exhaust after the torque
};
