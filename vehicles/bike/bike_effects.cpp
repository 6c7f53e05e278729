// What the motorbike shows and sounds, at the points of BikeControl's steps that call them: brake
// lights, the gear click, the crash sound, the boost sound and exhaust flames, dust and tyre
// sounds by ground surface, and the three-layer engine sound.
#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/data/instantiate.h"
#include "platform/physics/colliders.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/light.h"
#include "platform/render/particle_emitter.h"
#include "vehicles/bike/bike_control.h"
#include "vehicles/bike/bike_math.h"

using namespace platform;
using namespace bike_math;

// Called after the shift methods have passed their guards, so a refused shift makes no sound.
void BikeControl::gearClick() {
  if (AudioSource* s = bikeSounds.switchGear.get()) s->play();
}

void BikeControl::brakeLights() {
  // The raw throttle of this step: reversing shows the lights too.
  float target = accel < 0 || speed < 1 ? 8.0f : 0.0f;
  // Each light closes a tenth of the gap per step: from dark it goes to 0.8, then 1.52, towards 8.
  for (auto& ref : bikeLights.brakeLights)
    if (Light* l = ref.get()) l->intensity = lerp(l->intensity, target, 0.1f);
}

void BikeControl::boostEffects(bool running, float dt) {
  AudioSource* nitro = bikeSounds.nitro.get();
  if (!nitro) return;
  if (running) {
    nitro->volume = lerp(nitro->volume, 1, 10 * dt);
    if (!nitro->isPlaying()) nitro->play();
  } else {
    // A linear fade reaches exactly 0, which the test below needs before it can stop the sound;
    // the lerp used for fading in would only come close.
    nitro->volume = towards(nitro->volume, 0, 2 * dt);
    if (nitro->volume == 0) nitro->stop();
  }
}

void BikeControl::exhaust(float dt) {
  // The flames fade as soon as the store is empty, even while shifting is still set.
  float target = shifting && powerShift > 0 ? 50.0f : 0.0f;
  for (auto* ref : {&bikeParticles.shiftParticle1, &bikeParticles.shiftParticle2})
    if (ParticleEmitter* e = ref->get()) e->setEmissionRate(lerp(e->emissionRate(), target, 10 * dt));
}

void BikeControl::dustAndTyreSound(int i, const WheelHit* hit, float dt) {
  Ref<Object>& slot = Particle[static_cast<size_t>(i)];
  // Off the ground only the dust stops; no emitter is created for a wheel that has not yet touched
  // anything.
  if (!hit) {
    if (Object* p = slot.get())
      if (auto* e = p->getComponent<ParticleEmitter>()) e->setEmissionEnabled(false);
    return;
  }
  Object* prefab = bikeParticles.brakeParticlePrefab.get();
  if (!prefab) return;
  const WheelComponent& w = wheels[static_cast<size_t>(i)];
  // The copy is made on first contact and reused afterwards. It is a child of the bike, so it
  // keeps following the wheel area.
  if (!slot) {
    Vec3 at = w.wheel ? w.wheel->position() : transform().position();
    Object& copy = instantiate(*prefab, at, Quat::identity());
    copy.setName("WheelParticle");
    copy.setActive(true);
    copy.transform().setParent(&transform(), true);
    copy.addComponent<AudioSource>();
    slot = copy;
  }
  ParticleEmitter* emitter = slot->getComponent<ParticleEmitter>();
  AudioSource* audio = slot->getComponent<AudioSource>();
  if (!emitter || !audio) return;
  bool spray = false;
  float s = std::fabs(hit->sidewaysSlip);
  const std::string* surface = hit->collider ? &hit->collider->gameObject().tag() : nullptr;
  // There is no early exit, so with duplicate tags the last matching entry decides. An unknown
  // surface leaves spray false and the clip as it was.
  for (const HitGround& e : bikeSetting.hitGround) {
    if (!surface || e.tag != *surface) continue;
    spray = e.grounded;
    if ((brake || s > 0.5f) && speed > 1)
      audio->clip = e.brakeSound;
    else if (!(audio->clip == e.groundSound) && !audio->isPlaying())
      audio->clip = e.groundSound;
    emitter->startColor = e.brakeColor;
  }
  if (spray && speed > 5 && !brake) {
    emitter->setEmissionEnabled(true);
    audio->volume = 0.5f;
    if (!audio->isPlaying()) audio->play();
  } else if ((brake || s > 0.6f) && speed > 1) {
    // The front wheel joins in only under negative throttle, matching the wheels that brakeAndSlip
    // brakes.
    if (accel < 0 || i == 1) {
      if (!audio->isPlaying()) audio->play();
      emitter->setEmissionEnabled(true);
      audio->volume = clamp(speed / 60, 0, 1);
    }
  } else {
    emitter->setEmissionEnabled(false);
    audio->volume = lerp(audio->volume, 0, 10 * dt);
  }
}

void BikeControl::engineSound() {
  const BikeSetting& b = bikeSetting;
  // With an idle of 700 and an upshift at 4000, idling gives 1.2 and the shift point 2.2. The
  // lower limit of 1 is reached at 40 rpm and below. The two settings must differ, as their
  // difference is the divisor.
  Pitch = clamp(1.2f + (motorRPM - b.idleRPM) / (b.shiftUpRPM - b.idleRPM), 1, 10);
  // Counted down before the sources are tested, so the timer runs even on a bike without engine
  // sounds.
  shiftTime = towards(shiftTime, 0, 0.1f);
  AudioSource* idle = bikeSounds.IdleEngine.get();
  AudioSource* low = bikeSounds.LowEngine.get();
  AudioSource* high = bikeSounds.HighEngine.get();
  if (!idle || !low || !high) return;
  // Gear 0 covers both neutral and reverse, so these keep to the idle and low layers whatever the
  // revs.
  if (Pitch == 1 || currentGear == 0) {
    idle->volume = lerp(idle->volume, 1, 0.1f);
    low->volume = lerp(low->volume, 0.5f, 0.1f);
    high->volume = lerp(high->volume, 0, 0.1f);
    return;
  }
  idle->volume = lerp(idle->volume, 1.8f - Pitch, 0.1f);
  // The high layer needs rising pitch or open throttle, and no recent shift; otherwise the low
  // layer takes over, which makes each gear change audible.
  if ((Pitch > PitchDelay || accel > 0) && shiftTime == 0) {
    low->volume = lerp(low->volume, 0, 0.2f);
    high->volume = lerp(high->volume, 1, 0.2f);
  } else {
    low->volume = lerp(low->volume, 1, 0.2f);
    high->volume = lerp(high->volume, 0, 0.2f);
  }
  high->pitch = Pitch;
  low->pitch = Pitch;
  // Kept for the next step, where the comparison above tells rising revs from falling ones.
  PitchDelay = Pitch;
}
