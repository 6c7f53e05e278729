/*
 * Runs a bike's camera, display and level keys from one frame method, working on whichever bike
 * target points at. Each frame looks up the bike again, handles the keys, refreshes the display
 * and field of view, and only then places the camera. A crash overrides the chosen view; otherwise
 * Switch selects either the following view or one of the mounted ones. The control methods take
 * another path, writing straight into BikeControl when they are called.
 */
#include "vehicles/bike/bike_camera.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/data/field_writing.h"
#include "platform/data/registry.h"
#include "platform/input/input.h"
#include "platform/math/mathf.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/ui/widgets.h"
#include "vehicles/bike/bike_companions.h"
#include "vehicles/bike/bike_control.h"
#include "vehicles/bike/bike_math.h"

using namespace platform;
using namespace bike_math;

namespace {
constexpr float kResetLift = 1.0f;  // metres the reset throws the bike up
constexpr float kResetCoolDown = 2;
const Color kGreen{0, 1, 0, 1}, kRed{1, 0, 0, 1}, kWhite{1, 1, 1, 1};
}  // namespace

BikeControl* BikeCamera::bike() const { return bikeScript.get(); }

// This and the four operations after it store a value on the bike and do nothing when there is
// none. Nothing in this class resets the value, so letting go of a control needs a call of its
// own.
void BikeCamera::BikeAccelForward(float amount) {
  if (BikeControl* b = bike()) b->accelFwd = amount;
}
void BikeCamera::BikeAccelBack(float amount) {
  if (BikeControl* b = bike()) b->accelBack = amount;
}
void BikeCamera::BikeSteer(float amount) {
  if (BikeControl* b = bike()) b->steerAmount = amount;
}
void BikeCamera::BikeHandBrake(bool HBrakeing) {
  if (BikeControl* b = bike()) b->brake = HBrakeing;
}
void BikeCamera::BikeShift(bool Shifting) {
  if (BikeControl* b = bike()) b->shift = Shifting;
}

// The views and the rider are copied only here, while onFrame looks up just the bike and its body.
// Code that changes target later has to set cameraSwitchView and BikerMan as well, as BikeSwitch
// does.
void BikeCamera::onStart() {
  Transform* t = target.get();
  if (!t) return;
  bikeScript = t->gameObject().getComponent<BikeControl>();
  myRigidbody = t->gameObject().getComponent<RigidBody>();
  if (BikeControl* b = bike()) {
    cameraSwitchView = b->bikeSetting.cameraSwitchView;
    BikerMan = b->bikeSetting.bikerMan;
  }
}

void BikeCamera::CameraSwitch() {
  ++Switch;
  // Position 0 is the following view and 1 to n are the mounted ones, so n itself is valid: two
  // views run 0, 1, 2, 0. Without mounted views Switch returns to 0 at once.
  if (Switch > static_cast<int>(cameraSwitchView.size())) Switch = 0;
}

void BikeCamera::PoliceLightSwitch() {
  Transform* t = target.get();
  PoliceLights* lights = t ? t->gameObject().getComponent<PoliceLights>() : nullptr;
  // A target without lights leaves PLValue as it was.
  if (!lights) return;
  PLValue = PLValue + 1 == 2 ? 0 : PLValue + 1;
  lights->activeLight = PLValue == 1;
}

void BikeCamera::RestBike() {
  RigidBody* body = myRigidbody.get();
  // restTime is counted down in onFrame, and until it is back at 0 further requests are dropped,
  // so repeated presses cannot stack their lifts.
  if (restTime != 0 || !body) return;
  // A lift of about a metre: the authored 500,000 N for one step would throw a bike of any
  // believable mass tens of metres high.
  float dt = Time::fixedDeltaTime();
  // Speed needed to rise by the given height, from v * v = 2 * g * h: about 4.43 m/s for 1 m.
  // Multiplying by mass and dividing by the step makes a force that yields this speed in one step,
  // about 44,300 N for 200 kg at 0.02 s.
  float upSpeed = std::sqrt(2 * 9.81f * kResetLift);
  body->addForce({0, body->mass() * upSpeed / dt, 0}, ForceMode::Force);
  // The heading comes from the camera's transform, so the bike is stood up facing the way the
  // camera looks.
  body->moveRotation(Quat::euler(0, transform().eulerAngles().y, 0));
  restTime = kResetCoolDown;
}

void BikeCamera::ShowBikeUI() {
  BikeControl* b = bike();
  if (!b) return;
  gearst = b->currentGear;
  // The cast cuts off the fraction, so 87.9 is shown as 87.
  if (Text* s = BikeUI.speedText.get()) s->setText(std::to_string(static_cast<int>(b->speed)));
  if (Text* g = BikeUI.GearText.get()) {
    if (b->bikeSetting.automaticGear) {
      // With automatic gears a speed of 1 or less reads N whatever gear is engaged; above that,
      // gear 0 or lower reads R. With manual gears the speed plays no part and the neutral flag
      // goes before the gear number.
      if (gearst >= 1 && b->speed > 1) {
        g->color = kGreen;
        g->setText(std::to_string(gearst));
      } else if (b->speed > 1) {
        g->color = kRed;
        g->setText("R");
      } else {
        g->color = kWhite;
        g->setText("N");
      }
    } else if (b->NeutralGear) {
      g->color = kWhite;
      g->setText("N");
    } else if (gearst != 0) {
      g->color = kGreen;
      g->setText(std::to_string(gearst));
    } else {
      g->color = kRed;
      g->setText("R");
    }
  }
  // 0 rpm gives -175 degrees, 3500 gives 0 and 5300 gives 90, where the needle stays for higher
  // values.
  thisAngle = bike_math::clamp(b->motorRPM / 20 - 175, -180, 90);
  if (Image* needle = BikeUI.tachometerNeedle.get()) needle->transform().setRotation(Quat::euler(0, 0, -thisAngle));
  // powerShift is read as a percentage: 50 draws the bar at half its width.
  if (Image* bar = BikeUI.barShiftGUI.get()) bar->transform().setLocalScale({b->powerShift / 100, 1, 1});
}

float BikeCamera::AdjustLineOfSight(Vec3 pivot, Vec3 direction) {
  RaycastHit hit;
  // A mask of 0 switches the test off and keeps the full distance. The direction has to be of unit
  // length, because the caller multiplies it by the returned distance.
  if (lineOfSightMask != 0 && Physics::raycast(pivot, direction, hit, distance, lineOfSightMask)) return hit.distance;
  return distance;
}

void BikeCamera::onFrame() {
  Transform* t = target.get();
  if (!t) return;
  // Looked up on each frame because BikeSwitch can point target at another bike between frames.
  bikeScript = t->gameObject().getComponent<BikeControl>();
  myRigidbody = t->gameObject().getComponent<RigidBody>();
  BikeControl* b = bike();
  if (!b) return;
  const float dt = Time::deltaTime();
  if (Input::getKeyDown(KeyCode::G) || Input::getKeyDown("joystick button 6") || Input::getKeyDown("joystick button 9") ||
      Input::getKeyDown("joystick button 14"))
    RestBike();
  if (Input::getKeyDown(KeyCode::R)) engine().scenes().loadScene(engine().scenes().activeScene().buildIndex);
  if (Input::getKeyDown(KeyCode::E)) PoliceLightSwitch();
  restTime = towards(restTime, 0, dt);
  ShowBikeUI();
  // Standing still gives 60 degrees, a speed of 150 gives 75, and from 300 on it stays at 90.
  if (Camera* cam = getComponent<Camera>()) cam->fieldOfView = bike_math::clamp(b->speed / 10 + 60, 60, 90);
  if (Input::getKeyDown(KeyCode::C) || Input::getKeyDown("joystick button 2")) CameraSwitch();

  Transform& me = transform();
  if (b->crash) {
    if (Transform* rider = BikerMan.get()) me.lookAt(rider->position(), Vec3::up());
    // The camera keeps its place and only turns while the rider is off; the keys and the display
    // above have already been handled.
    return;
  }
  if (Switch == 0) {
    float current = me.eulerAngles().y;
    // The goal is expressed as the current yaw plus the short way round. From 350 towards 10 the
    // difference of -340 wraps to 20, so the goal is 370 and the camera does not swing back
    // through 340 degrees.
    float wanted = current + wrap(t->eulerAngles().y - current);
    // yVelocity carries the smoothing from one frame to the next, and the huge limit leaves the
    // turning speed uncapped.
    float yaw = smoothDamp(current, wanted, yVelocity, smooth, 1e30f, dt);
    me.setEulerAngles({Angle, yaw, 0});
    // Taken after the new rotation is set, so the camera is placed straight behind its own line of
    // sight and the pivot stays in the middle of the view.
    Vec3 direction = me.rotation() * Vec3(0, 0, -1);
    Vec3 pivot = t->position() + Vec3(0, height, 0);
    me.setPosition(pivot + direction * AdjustLineOfSight(pivot, direction));
  } else if (Switch - 1 < static_cast<int>(cameraSwitchView.size())) {
    if (Transform* view = cameraSwitchView[static_cast<size_t>(Switch - 1)].get()) {
      me.setPosition(view->position());
      Quat a = me.rotation(), q = view->rotation();
      // The position snaps to the mount while the rotation eases: a frame of 0.02 s covers a tenth
      // of the remaining turn. The cap at 1 keeps a long frame from overshooting.
      float f = std::min(5 * dt, 1.0f);
      // A quaternion and its negative are the same rotation. Flipping the sign when the dot
      // product is negative makes the blend take the shorter turn.
      if (a.x * q.x + a.y * q.y + a.z * q.z + a.w * q.w < 0) q = Quat{-q.x, -q.y, -q.z, -q.w};
      // Blending the components leaves a quaternion shorter than unit length, so it has to be
      // normalized before use as a rotation.
      me.setRotation(
          Quat{a.x + (q.x - a.x) * f, a.y + (q.y - a.y) * f, a.z + (q.z - a.z) * f, a.w + (q.w - a.w) * f}.normalized());
    }
  }
}

SKIDLINE_RECORD(BikeUIClass) {
  platform::dumpedField(r, "tachometerNeedle", &BikeUIClass::tachometerNeedle);
  platform::dumpedField(r, "barShiftGUI", &BikeUIClass::barShiftGUI);
  platform::dumpedField(r, "speedText", &BikeUIClass::speedText);
  platform::dumpedField(r, "GearText", &BikeUIClass::GearText);
}

void BikeCamera::registerFields(TypeBuilder<BikeCamera>& r) {
  platform::dumpedField(r, "target", &BikeCamera::target);
  platform::dumpedField(r, "BikerMan", &BikeCamera::BikerMan);
  platform::dumpedField(r, "smooth", &BikeCamera::smooth);
  platform::dumpedField(r, "distance", &BikeCamera::distance);
  platform::dumpedField(r, "height", &BikeCamera::height);
  platform::dumpedField(r, "Angle", &BikeCamera::Angle);
  platform::dumpedField(r, "cameraSwitchView", &BikeCamera::cameraSwitchView);
  platform::dumpedField(r, "BikeUI", &BikeCamera::BikeUI);
  platform::dumpedField(r, "lineOfSightMask", &BikeCamera::lineOfSightMask);
  platform::dumpedField(r, "Switch", &BikeCamera::Switch);
  // thisAngle, restTime and PLValue are private; registerFields can name them because it is a
  // static member.
  platform::dumpedField(r, "thisAngle", &BikeCamera::thisAngle);
  platform::dumpedField(r, "restTime", &BikeCamera::restTime);
  platform::dumpedField(r, "PLValue", &BikeCamera::PLValue);
  r.method("BikeAccelForward", &BikeCamera::BikeAccelForward);
  r.method("BikeAccelBack", &BikeCamera::BikeAccelBack);
  r.method("BikeSteer", &BikeCamera::BikeSteer);
  r.method("BikeHandBrake", &BikeCamera::BikeHandBrake);
  r.method("BikeShift", &BikeCamera::BikeShift);
  r.method("CameraSwitch", &BikeCamera::CameraSwitch);
  r.method("PoliceLightSwitch", &BikeCamera::PoliceLightSwitch);
  r.method("RestBike", &BikeCamera::RestBike);
  r.method("ShowBikeUI", &BikeCamera::ShowBikeUI);
}

SKIDLINE_REGISTER(BikeCamera, "BikeCamera") { BikeCamera::registerFields(r); }
