/*
 * Spawns, moves and retires particles on the CPU, with all emitters drawing on one shared budget.
 * Each frame onFrame() ages and removes particles first, then turns the emission rate into a whole
 * number for emit(), which calls spawnOne() until it is done or refused. The shared live count
 * must change with every particle added or removed, or the budget drifts.
 */
#include "platform/render/particle_emitter.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/math/mathf.h"
#include "platform/render/quality_settings.h"

namespace platform {

namespace {
// The sum of all emitters' particle counts: raised in spawnOne(), lowered in onFrame() and
// clear().
int g_liveParticles = 0;
constexpr int kMaxEmitPerCall = 10000;
constexpr int kReserveLimit = 4096;
}  // namespace

int ParticleEmitter::liveParticles() { return g_liveParticles; }
int ParticleEmitter::particleBudget() { return QualitySettings::current().particleBudget; }

float ParticleEmitter::randomUnit() {
  // xorshift32, seeded per emitter so runs repeat.
  if (rng_ == 0) rng_ = 0x9E3779B9u ^ static_cast<uint32_t>(creationIndex() * 2654435761u);
  // Xorshift never leaves zero, so a seed that comes out as 0 is replaced.
  if (rng_ == 0) rng_ = 1;
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // Keeps the upper 24 bits, which a float holds exactly, so the result is at least 0 and below 1.
  return (rng_ >> 8) * (1.0f / 16777216.0f);
}

bool ParticleEmitter::spawnOne() {
  if (g_liveParticles >= particleBudget()) return false;
  Particle p;
  p.position = transform().position();
  // A random direction inside the cone around the object's forward axis.
  float cone = clamp(coneAngle, 0.0f, 180.0f) * kDeg2Rad;
  // Picking the cosine evenly, not the angle, spreads directions evenly over the cone's cap. At 90
  // degrees cosT runs from 1 down towards 0, a half sphere.
  float cosT = 1 - randomUnit() * (1 - std::cos(cone));
  float sinT = std::sqrt(std::max(0.0f, 1 - cosT * cosT));
  float phi = randomUnit() * 2 * kPi;
  Vec3 local{sinT * std::cos(phi), sinT * std::sin(phi), cosT};
  float speed = std::isfinite(startSpeed) ? startSpeed : 0.0f;
  p.velocity = transform().rotation() * local * speed;
  p.lifetime = std::isfinite(lifetime) && lifetime > 0 ? lifetime : 0.0f;
  p.size = std::isfinite(startSize) ? std::max(0.0f, startSize) : 0.0f;
  p.color = startColor;
  if (p.lifetime <= 0) return false;
  // One growth straight to the budget (the most one emitter can hold; bounded, as the budget may
  // be set very high), so a new peak of smoke mid-race takes nothing more from the heap.
  if (particles_.size() == particles_.capacity())
    particles_.reserve(std::max(particles_.size() + 1, static_cast<size_t>(std::clamp(particleBudget(), 1, kReserveLimit))));
  particles_.push_back(p);
  ++g_liveParticles;
  return true;
}

void ParticleEmitter::emit(int count) {
  count = std::clamp(count, 0, kMaxEmitPerCall);
  for (int i = 0; i < count; ++i)
    if (!spawnOne()) break;
}

void ParticleEmitter::play() { playing_ = true; }

// Particles already in the air live on, as onFrame() moves them whether playing or not; clear()
// removes them.
void ParticleEmitter::stop() {
  playing_ = false;
  emitCarry_ = 0;
}

void ParticleEmitter::clear() {
  g_liveParticles -= static_cast<int>(particles_.size());
  particles_.clear();
}

void ParticleEmitter::onStart() {
  if (playOnStart) play();
}

void ParticleEmitter::onFrame() {
  float dt = Time::deltaTime();
  // Written as a negation so that a NaN step is skipped too.
  if (!(dt > 0)) return;
  size_t before = particles_.size();
  Vec3 fall{0, -(std::isfinite(gravity) ? gravity : 0.0f) * dt, 0};
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity += fall;
    p.position += p.velocity * dt;
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
                   particles_.end());
  g_liveParticles -= static_cast<int>(before - particles_.size());
  if (playing_ && emissionEnabled_ && std::isfinite(rate) && rate > 0) {
    // The fraction carries over: at rate 50 and 0.016 s, 0.8 emits none, then 1.6 emits one and
    // keeps 0.6.
    emitCarry_ += rate * dt;
    int n = static_cast<int>(std::min(emitCarry_, static_cast<float>(kMaxEmitPerCall)));
    emitCarry_ -= static_cast<float>(n);
    if (emitCarry_ > kMaxEmitPerCall) emitCarry_ = 0;
    emit(n);
  }
}

// Gives this emitter's share of the budget back to the others.
void ParticleEmitter::onDestroy() { clear(); }

}  // namespace platform
