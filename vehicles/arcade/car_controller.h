#pragma once
// The arcade car: turns steering, throttle, footbrake and handbrake into steer angles and torques
// on four wheel colliders, with the driving aids that make it easy to handle (steering help,
// traction control, a speed cap, downforce) and a simulated gearbox whose only output is the
// engine revs the car's sound follows. A driver component or the AI calls Move once per fixed step.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/lifetime.h"
#include "platform/math/vector.h"

namespace platform {
class Object;
class RigidBody;
class WheelCollider;
}  // namespace platform

namespace Vehicles::Car {

class WheelEffects;

enum class CarDriveType { FrontWheelDrive = 0, RearWheelDrive = 1, FourWheelDrive = 2 };
enum class SpeedType { MPH = 0, KPH = 1 };

class CarController : public platform::Component {
 public:
  static constexpr float kMetresPerSecondToMph = 2.236936f;
  static constexpr float kMetresPerSecondToKph = 3.6f;
  static constexpr int kWheelCount = 4;  // 0, 1 front (steer); 2, 3 rear (handbrake)

  // Authored tuning.
  CarDriveType m_CarDriveType = CarDriveType::FourWheelDrive;
  std::vector<platform::Ref<platform::WheelCollider>> m_WheelColliders = std::vector<platform::Ref<platform::WheelCollider>>(4);
  std::vector<platform::Ref<platform::Object>> m_WheelMeshes = std::vector<platform::Ref<platform::Object>>(4);
  std::vector<platform::Ref<WheelEffects>> m_WheelEffects = std::vector<platform::Ref<WheelEffects>>(4);
  platform::Vec3 m_CentreOfMassOffset{};  // m, in the car's frame
  float m_MaximumSteerAngle = 0;          // degrees
  float m_SteerHelper = 0;                // 0..1: share of the yaw change the velocity turns with
  float m_TractionControl = 0;            // 0..1
  float m_FullTorqueOverAllWheels = 0;    // N·m, shared by the driven wheels
  float m_ReverseTorque = 0;              // N·m per wheel
  float m_MaxHandbrakeTorque = 0;         // N·m; replaced by the largest float at start
  float m_Downforce = 100;                // N per m/s of speed
  SpeedType m_SpeedType = SpeedType::MPH;
  float m_Topspeed = 200;  // mph or km/h, as m_SpeedType says
  static int NoOfGears;
  float m_RevRangeBoundary = 1;  // 0..1 of the rev range
  float m_SlipLimit = 0;         // wheel slip (forward ratio or sideways rad) where spin and skids start
  float m_BrakeTorque = 0;       // N·m per wheel

  // Read by the sound, lamps, mudguards and the AI.
  float CurrentSpeed() const;  // miles per hour, whatever m_SpeedType says
  float MaxSpeed() const { return m_Topspeed; }
  float CurrentSteerAngle() const { return m_SteerAngle; }
  float AccelInput() const { return m_AccelInput; }
  float BrakeInput() const { return m_BrakeInput; }
  float Revs() const { return m_Revs; }

  // The one driving entry; inputs outside their ranges are clamped.
  void Move(float steering, float accel, float footbrake, float handbrake);

  void onStart() override;

  // The steps of Move, in its order (public so each can be checked on its own).
  void SteerHelper();
  void ApplyDrive(float accel, float footbrake);
  void CapSpeed();
  void CalculateRevs();
  void GearChanging();
  void AddDownForce();
  void CheckForWheelSpin();
  void TractionControl();
  void AdjustTorque(float forwardSlip);
  bool AnySkidSoundPlaying() const;

  int gearNum() const { return m_GearNum; }
  float gearFactor() const { return m_GearFactor; }
  float currentTorque() const { return m_CurrentTorque; }
  float oldRotation() const { return m_OldRotation; }

 private:
  friend struct CarControllerProbe;  // tests set the outputs directly
  platform::WheelCollider* wheel(int i) const;
  WheelEffects* effects(int i) const;
  // Where the speed lies between no speed and the top speed (mph over m_Topspeed, unconverted).
  float speedFraction() const;
  void CalculateGearFactor();

  float m_SteerAngle = 0;  // degrees
  int m_GearNum = 0;
  float m_GearFactor = 0;     // 0..1 through the current gear
  float m_OldRotation = 0;    // degrees of yaw at the last step
  float m_CurrentTorque = 0;  // N·m over all driven wheels
  platform::Ref<platform::RigidBody> m_Rigidbody;
  float m_AccelInput = 0;  // 0..1
  float m_BrakeInput = 0;  // 0..1
  float m_Revs = 0;        // 0..1 of the rev range
};

// 1 − (1 − x)²: eases in towards 1.
float CurveFactor(float x);
// (1 − value) × from + value × to, value not clamped.
float ULerp(float from, float to, float value);

}  // namespace Vehicles::Car
