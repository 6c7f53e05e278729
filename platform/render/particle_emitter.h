#pragma once
// Particle emitters: CPU-simulated billboards, emitted along the object's forward axis in a cone.
// All emitters together keep at most the quality level's particle budget alive.
#include <cstdint>
#include <vector>

#include "platform/core/component.h"

namespace platform {

struct Particle {
  Vec3 position;       // m, world
  Vec3 velocity;       // m/s, world
  float age = 0;       // s
  float lifetime = 1;  // s
  float size = 0.3f;   // m across
  Color color;
};

class ParticleEmitter : public Component {
 public:
  float rate = 10;         // particles per second while playing and emitting
  float lifetime = 1;      // s each particle lives
  float startSpeed = 1;    // m/s
  float startSize = 0.3f;  // m across
  Color startColor;
  bool playOnStart = true;
  float coneAngle = 25;  // half angle, degrees
  float gravity = 0;     // metres per second squared, downwards
  std::string texture = "particle";

  void emit(int count);
  void play();
  void stop();  // stops emitting; live particles finish their lives
  void clear();
  bool isPlaying() const { return playing_; }
  float emissionRate() const { return rate; }
  void setEmissionRate(float r) { rate = r; }
  // Emission on or off without stopping (a stopped emitter emits nothing either way).
  bool emissionEnabled() const { return emissionEnabled_; }
  void setEmissionEnabled(bool on) { emissionEnabled_ = on; }

  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }

  // Live particles in every emitter; emission stops at the budget.
  static int liveParticles();
  static int particleBudget();

  ~ParticleEmitter() override { clear(); }

  void onStart() override;
  void onFrame() override;
  void onDestroy() override;

 private:
  bool spawnOne();
  float randomUnit();
  std::vector<Particle> particles_;
  bool playing_ = false;
  bool emissionEnabled_ = true;
  float emitCarry_ = 0;  // particles owed from earlier frames (fraction of one)
  uint32_t rng_ = 0;
};

}  // namespace platform
