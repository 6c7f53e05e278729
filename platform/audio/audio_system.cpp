/*
 * Connects the engine's audio sources to a backend and drives both once a frame. Sources register
 * through add and remove, and each gets a backend voice the first time it is presented on a real
 * device. present works out the listener first, then for each source advances the clock, sends its
 * settings and delivers its queued commands. A source stores the index of its voice in voices_, so
 * whatever moves a voice must update that index. Without a device only the clocks run.
 */
#include "platform/audio/audio_system.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/app/engine_setup.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/openal_backend.h"
#include "platform/core/log.h"
#include "platform/core/object_path.h"
#include "platform/data/player_settings.h"
#include "platform/render/camera.h"

namespace platform {

namespace {
// The player's mix: the master volume times the engine's or the effects' (every other sound),
// read once a frame.
struct PlayerMix {
  float master, engine, effects;
  PlayerMix() {
    const PlayerSettings& p = PlayerSettings::instance();
    master = p.getFloat("masterVolume");
    engine = p.getFloat("engineVolume");
    effects = p.getFloat("effectsVolume");
  }
  // The prefix of the clip's name picks the group, so "engine_low" and "engine_high" follow the
  // engine volume. With master 0.8 and engine 0.5 the factor is 0.4.
  float volumeOf(const AudioSource& s) const { return master * (s.clip.name().rfind("engine", 0) == 0 ? engine : effects); }
};
}  // namespace

namespace {
// The constant exists for its initialiser, which registers the factory during static
// initialisation; kDump below works the same way.
[[maybe_unused]] const bool kFactory = registerSystemFactory(SystemOrder::Audio, [](Engine& engine, const RunOptions& options) {
  // Headless runs play nothing; their sources still keep their state for the dump.
  if (options.headless)
    engine.addSystem(std::make_unique<AudioSystem>(engine, makeNullAudioBackend()));
  else
    engine.addSystem(AudioSystem::withDefaultDevice(engine));
});
[[maybe_unused]] const bool kDump = registerDumpSection("audio", &AudioSystem::dump);
}  // namespace

AudioSystem::AudioSystem(Engine& engine, std::unique_ptr<AudioBackend> backend)
    : engine_(engine), backend_(backend ? std::move(backend) : makeNullAudioBackend()) {
  for (AudioSource* s : engine.findObjectsOfType<AudioSource>(true))
    if (!s->destroyed()) add(*s);
}

// Detaching the sources keeps their destructors from calling back into a dead system. The voices
// are closed here while backend_ still exists.
AudioSystem::~AudioSystem() {
  for (AudioSource* s : sources_) {
    s->attachSystem(nullptr);
    s->setVoiceSlot(-1);
  }
  for (auto& v : voices_) backend_->closeVoice(v.id);
}

std::unique_ptr<AudioSystem> AudioSystem::withDefaultDevice(Engine& engine) {
  std::unique_ptr<AudioBackend> backend;
  const char* drivers = std::getenv("ALSOFT_DRIVERS");
  std::string error;
  if (drivers && std::strcmp(drivers, "null") == 0) {
    error = "ALSOFT_DRIVERS=null";
  } else {
    backend = openAudioDevice(error);
  }
  if (!backend) {
    // Static, so a process that creates several systems warns once.
    static bool warned = false;
    if (!warned) Log::warning("Audio is off: " + error);
    warned = true;
    backend = makeNullAudioBackend();
  }
  return std::make_unique<AudioSystem>(engine, std::move(backend));
}

void AudioSystem::add(AudioSource& source) {
  if (source.system() == this) return;
  // A source belongs to one system at a time; leaving the old one also closes its voice there.
  if (source.system()) source.system()->remove(source);
  source.attachSystem(this);
  sources_.push_back(&source);
}

// Changes sources_ and voices_, so it must not run while present is looping over the sources. A
// source that was never presented on a device has slot -1 and no voice to close. For voices A, B,
// C, removing A moves C into slot 0 and tells C's source so.
void AudioSystem::remove(AudioSource& source) {
  if (source.system() != this) return;
  source.attachSystem(nullptr);
  std::erase(sources_, &source);
  int slot = source.voiceSlot();
  source.setVoiceSlot(-1);
  if (slot < 0 || slot >= static_cast<int>(voices_.size())) return;
  backend_->closeVoice(voices_[static_cast<size_t>(slot)].id);
  // The last voice fills the gap, so every source keeps reaching its voice by index.
  if (static_cast<size_t>(slot) + 1 != voices_.size()) {
    voices_[static_cast<size_t>(slot)] = voices_.back();
    voices_[static_cast<size_t>(slot)].source->setVoiceSlot(slot);
  }
  voices_.pop_back();
}

// The reference holds only until voices_ next grows or shrinks. A backend that fails to open a
// voice may return an id of 0; that id is kept and not asked for again.
AudioSystem::Voice& AudioSystem::voiceOf(AudioSource& s) {
  if (s.voiceSlot() < 0) {
    s.setVoiceSlot(static_cast<int>(voices_.size()));
    voices_.push_back({&s, backend_->openVoice(), {}, false});
  }
  return voices_[static_cast<size_t>(s.voiceSlot())];
}

Object* AudioSystem::ears() {
  // The listener is kept as a handle and looked for again only once it stops listening.
  AudioListener* l = listener_.get();
  if (!l || !l->isActiveAndEnabled() || !engine_.isLive(l->gameObject())) {
    l = engine_.findObjectOfType<AudioListener>();
    listener_ = Ref<AudioListener>(l);
  }
  if (l && l->isActiveAndEnabled()) return &l->gameObject();
  // The main camera is looked up globally, so one that belongs to another engine is passed over.
  if (Camera* cam = Camera::main(); cam && &cam->engine() == &engine_) return &cam->gameObject();
  Object* tagged = taggedEars_.get();
  // The cached object is searched for again once it is dead, inactive or no longer tagged.
  if (!tagged || !engine_.isLive(*tagged) || !tagged->activeInHierarchy() || !tagged->compareTag("MainCamera")) {
    tagged = engine_.findWithTag("MainCamera");
    taggedEars_ = Ref<Object>(tagged);
  }
  return tagged;
}

void AudioSystem::updateListener(float dt, Vec3& listenerVelocity) {
  Object* ears = this->ears();
  if (!ears) return;
  Vec3 p = ears->transform().position();
  // Velocity is the distance moved over the frame time: 0.5 m in 0.02 s is 25 m/s. The first frame
  // has no earlier position and a zero dt cannot be divided by, so both give zero.
  listenerVelocity = (hasListenerPosition_ && dt > 0) ? (p - lastListenerPosition_) / dt : Vec3{};
  lastListenerPosition_ = p;
  hasListenerPosition_ = true;
  backend_->setListener(p, ears->transform().rotation(), listenerVelocity);
}

void AudioSystem::present() {
  float dt = engine_.time().unscaledDeltaTime;
  if (!backend_->hasDevice()) {
    // Nothing is heard: the sources keep their playback clocks, and their commands go nowhere.
    for (AudioSource* s : sources_) {
      s->advance(dt);
      s->clearCommands();
    }
    return;
  }
  Vec3 listenerVelocity;
  updateListener(dt, listenerVelocity);
  const PlayerMix mix;
  for (AudioSource* s : sources_) {
    // Runs before the commands are read, so a Stop queued for a changed clip reaches the device in
    // this same frame.
    s->advance(dt);
    Voice* v = &voiceOf(*s);
    VoiceSettings set;
    set.loop = s->loop;
    // Muting only zeroes the gain; the voice and its clock go on, so unmuting picks the sound up
    // mid-way.
    set.gain = s->mute ? 0.0f : std::clamp(s->volume, 0.0f, 1.0f) * mix.volumeOf(*s);
    set.pitch = s->pitch;
    set.spatial = s->spatial;
    set.position = s->transform().position();
    Vec3 velocity = (v->hasLastPosition && dt > 0) ? (set.position - v->lastPosition) / dt : Vec3{};
    // OpenAL has no per-source Doppler amount, so the source's motion relative to the listener is scaled instead.
    float doppler = std::max(0.0f, s->dopplerLevel);
    // With the listener at 10 m/s and the source at 30, level 1 sends 30, level 0.5 sends 20 and
    // level 0 sends 10, which matches the listener and so gives no shift.
    set.velocity = listenerVelocity + (velocity - listenerVelocity) * doppler;
    v->lastPosition = set.position;
    v->hasLastPosition = true;
    set.minDistance = s->minDistance;
    set.maxDistance = s->maxDistance;
    // Must come before the commands, because a started clip or one-shot takes the settings last
    // stored for its voice.
    backend_->update(v->id, set);
    for (auto& c : s->pendingCommands()) {
      switch (c.command) {
        case AudioSource::Command::Start: backend_->start(v->id, c.clip, c.value); break;
        case AudioSource::Command::Stop: backend_->stop(v->id); break;
        case AudioSource::Command::Pause: backend_->setPaused(v->id, true); break;
        case AudioSource::Command::Resume: backend_->setPaused(v->id, false); break;
        case AudioSource::Command::Seek: backend_->seek(v->id, c.value); break;
        case AudioSource::Command::OneShot: backend_->startOneShot(v->id, c.clip, c.value); break;
      }
    }
    s->clearCommands();
  }
}

// Asks the engine for the sources rather than a system's list, so it needs no AudioSystem.
nlohmann::json AudioSystem::dump(Engine& engine) {
  nlohmann::json out = nlohmann::json::array();
  for (AudioSource* s : engine.findObjectsOfType<AudioSource>(true)) {
    if (s->destroyed()) continue;
    out.push_back({{"path", objectPath(s->gameObject())},
                   {"clip", s->clip.name()},
                   {"playing", s->isPlaying()},
                   {"playCount", s->playCount()},
                   {"oneShotCount", s->oneShotCount()},
                   {"volume", s->volume},
                   {"pitch", s->pitch},
                   {"mute", s->mute},
                   {"loop", s->loop},
                   {"time", s->time()}});
  }
  return out;
}

}  // namespace platform
