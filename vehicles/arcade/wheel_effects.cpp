#include "vehicles/arcade/wheel_effects.h"

#include <algorithm>
#include "platform/audio/audio_source.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/instantiate.h"
#include "platform/data/registry.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/particle_emitter.h"

using namespace platform;

namespace Vehicles::Car {

Ref<Transform> WheelEffects::skidTrailsDetachedParent;

void WheelEffects::onStart() {
  skidParticles = transform().root().gameObject().getComponentInChildren<ParticleEmitter>();
  if (!skidParticles)
    Log::warning(" no particle system found on car to generate smoke particles");
  else
    skidParticles->stop();

  m_WheelCollider = getComponent<WheelCollider>();
  m_AudioSource = getComponent<AudioSource>();
  playingAudio_ = false;

  if (!skidTrailsDetachedParent) skidTrailsDetachedParent = engine().createObject("Skid Trails - Detached").transform();
}

void WheelEffects::EmitTyreSmoke() {
  if (ParticleEmitter* smoke = skidParticles.get()) {
    float radius = m_WheelCollider ? m_WheelCollider->radius : 0;
    // The contact point: the wheel's centre less one radius along its up axis.
    smoke->transform().setPosition(transform().position() - transform().up() * radius);
    smoke->emit(1);
  }
  if (!skidding_) startRoutine(StartSkidTrail());
}

Routine WheelEffects::StartSkidTrail() {
  skidding_ = true;
  if (Transform* prefab = SkidTrailPrefab.get()) {
    // A finished trail of the same template is used again; only when none is free is one copied.
    Object* trail = SkidTrail::takeIdle(*prefab);
    if (!trail) {
      trail = &instantiate(prefab->gameObject());
      if (auto* mark = trail->getComponent<SkidTrail>()) mark->template_ = Ref<Transform>(prefab);
    }
    // The template itself waits switched off in the car; its copies lay marks.
    trail->setActive(true);
    m_SkidTrail = trail->transform();
  }
  // A copy may take a frame to exist.
  while (SkidTrailPrefab && !m_SkidTrail) co_await nextFrame();
  if (Transform* trail = m_SkidTrail.get()) {
    trail->setParent(&transform());
    float radius = m_WheelCollider ? m_WheelCollider->radius : 0;
    trail->setLocalPosition(Vec3(0, -radius, 0));
  }
}

void WheelEffects::EndSkidTrail() {
  if (!skidding_) return;
  skidding_ = false;
  Transform* trail = m_SkidTrail.get();
  if (!trail) return;
  // Leave the mark on the road: it stays where it is, no longer following the wheel.
  trail->setParent(skidTrailsDetachedParent.get(), true);
  if (auto* mark = trail->gameObject().getComponent<SkidTrail>())
    mark->retireAfter(kDetachedTrailLife);
  else
    engine().destroy(trail->gameObject(), kDetachedTrailLife);
  m_SkidTrail.reset();
}

void WheelEffects::PlayAudio() {
  if (AudioSource* a = m_AudioSource.get()) a->play();
  playingAudio_ = true;
}

void WheelEffects::StopAudio() {
  if (AudioSource* a = m_AudioSource.get()) a->stop();
  playingAudio_ = false;
}

std::vector<SkidTrail::Idle> SkidTrail::idle_;
std::unordered_map<const Transform*, std::vector<size_t>> SkidTrail::idleAt_;

void SkidTrail::onStart() { startRoutine(watchForDetach()); }

void SkidTrail::onEnable() {
  // A trail taken from the pool watches afresh; the first start begins its watch in onStart.
  retireAt_ = std::numeric_limits<double>::infinity();
  seenTime_ = -std::numeric_limits<double>::infinity();
  if (started()) startRoutine(watchForDetach());
}

// Frame time, as the engine's timed destruction counts it, even when asked from a fixed step.
void SkidTrail::retireAfter(float seconds) {
  retireAt_ = std::min(retireAt_, engine().time().time + static_cast<double>(seconds));
}

void SkidTrail::onFrame() {
  // A trail due in the last frame goes now: it was still drawn in that frame, as a destroyed
  // object is, and is gone from this one.
  if (seenTime_ >= retireAt_) {
    gameObject().setActive(false);
    idle_.push_back({Ref<SkidTrail>(this), template_.get()});
    // A template's places never outnumber the pool, so its list grows only when the pool does.
    std::vector<size_t>& places = idleAt_[template_.get()];
    places.reserve(idle_.capacity());
    places.push_back(idle_.size() - 1);  // the newest place is the last
    return;
  }
  seenTime_ = engine().time().time;
}

namespace {

void insertSorted(std::vector<size_t>& places, size_t place) {
  places.insert(std::lower_bound(places.begin(), places.end(), place), place);
}

void eraseSorted(std::vector<size_t>& places, size_t place) {
  auto it = std::lower_bound(places.begin(), places.end(), place);
  if (it != places.end() && *it == place) places.erase(it);
}

}  // namespace

Object* SkidTrail::takeIdle(const Transform& prefab) {
  // The first in the pool of this template, as a search from the front would find it.
  if (auto places = idleAt_.find(&prefab); places != idleAt_.end()) {
    for (size_t i : places->second) {
      SkidTrail* t = idle_[i].trail.get();
      if (!t || t->template_.get() != &prefab || &t->engine() != &prefab.gameObject().engine()) continue;
      eraseSorted(places->second, i);
      const size_t last = idle_.size() - 1;
      if (i != last) {
        auto& lastPlaces = idleAt_[idle_[last].template_];
        eraseSorted(lastPlaces, last);
        insertSorted(lastPlaces, i);
        idle_[i] = std::move(idle_[last]);
      }
      idle_.pop_back();
      return &t->gameObject();
    }
  }
  // None free: forget the trails destroyed since (their places move up, so index them again).
  if (std::erase_if(idle_, [](const Idle& e) { return !e.trail; })) reindexIdle();
  return nullptr;
}

void SkidTrail::reindexIdle() {
  for (auto& entry : idleAt_) entry.second.clear();  // kept, with their room
  for (size_t i = 0; i < idle_.size(); ++i) idleAt_[idle_[i].template_].push_back(i);
}

Routine SkidTrail::watchForDetach() {
  co_await nextFrame();
  while (true) {
    Transform* parent = transform().parent();
    // Hanging straight under the top-level detached-trails object: the mark is finished. One
    // request is enough: a later one for the same delay could never come first.
    if (parent && !parent->parent()) {
      retireAfter(m_PersistTime);
      co_return;
    }
    co_await nextFrame();
  }
}

SKIDLINE_REGISTER(WheelEffects, "Vehicles.Car.WheelEffects") {
  r.field("SkidTrailPrefab", &WheelEffects::SkidTrailPrefab);
  r.method("EmitTyreSmoke", &WheelEffects::EmitTyreSmoke);
  r.method("PlayAudio", &WheelEffects::PlayAudio);
  r.method("StopAudio", &WheelEffects::StopAudio);
  r.method("EndSkidTrail", &WheelEffects::EndSkidTrail);
}

SKIDLINE_REGISTER(SkidTrail, "Vehicles.Car.SkidTrail") { r.field("m_PersistTime", &SkidTrail::m_PersistTime); }

}  // namespace Vehicles::Car
