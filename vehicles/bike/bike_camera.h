#pragma once
// The camera of a bike level: follows the bike from behind at a fixed pitch, pulls in when
// scenery blocks the view, widens the field of view with speed, offers the views mounted on the
// bike and looks at the rider while he is off. It draws the bike's display (speed, gear letter,
// revolution needle, boost bar), handles the level keys (reset the bike, reload, police lights,
// next view) and carries the operations the touch controls call.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/lifetime.h"
#include "platform/math/vector.h"

namespace platform {
class Image;
class RigidBody;
class Text;
template <class T>
class TypeBuilder;
}  // namespace platform

class BikeControl;

struct BikeUIClass {
  platform::Ref<platform::Image> tachometerNeedle, barShiftGUI;
  platform::Ref<platform::Text> speedText, GearText;
};

class BikeCamera : public platform::Component {
 public:
  platform::Ref<platform::Transform> target;
  platform::Ref<platform::Transform> BikerMan;
  float smooth = 0.3f;  // s for the yaw to catch up
  float distance = 5;   // m behind the pivot
  float height = 1;     // m: pivot above the target
  float Angle = 20;     // degrees of pitch down
  std::vector<platform::Ref<platform::Transform>> cameraSwitchView;
  BikeUIClass BikeUI;
  uint32_t lineOfSightMask = 0;
  int Switch = 0;

  // Touch controls.
  void BikeAccelForward(float amount);
  void BikeAccelBack(float amount);
  void BikeSteer(float amount);
  void BikeHandBrake(bool HBrakeing);
  void BikeShift(bool Shifting);

  void CameraSwitch();
  void PoliceLightSwitch();
  void RestBike();
  void ShowBikeUI();
  float AdjustLineOfSight(platform::Vec3 pivot, platform::Vec3 direction);

  void onStart() override;
  void onFrame() override;

  float needleAngle() const { return thisAngle; }
  static void registerFields(platform::TypeBuilder<BikeCamera>& r);

 private:
  BikeControl* bike() const;

  float yVelocity = 0;  // degrees per second of the smoothed yaw
  int gearst = 0;
  float thisAngle = -150;  // degrees of the tachometer needle
  float restTime = 0;      // s before the bike can be reset again
  platform::Ref<platform::RigidBody> myRigidbody;
  platform::Ref<BikeControl> bikeScript;
  int PLValue = 0;
};
