/*
 * Plays voices through OpenAL, either on the default output device or on a loopback device that
 * renders into memory. Impl owns the device, its context, the sample buffers and the voices; a
 * voice is one main source for the clip plus a pool of up to four for one-shots. update stores a
 * voice's settings, and start and startOneShot apply them to whatever begins next. Every call that
 * touches a voice, the listener or rendering binds the context first, and an unknown voice id is
 * ignored.
 */
#include "platform/audio/openal_backend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace platform {

namespace {
// The engine's axes are left-handed (z forward); OpenAL's are right-handed, so z flips on the way in.
void toAl(Vec3 v, ALfloat out[3]) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = -v.z;
}
// std::clamp returns NaN when given NaN, so bad values are swapped out before they are clamped.
float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

struct OpenAlBackend::Impl {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool loopback = false;
  // Set only for loopback devices; null otherwise.
  LPALCRENDERSAMPLESSOFT render = nullptr;

  struct Buffer {
    std::shared_ptr<const ClipData> data;  // kept alive while the device holds its copy
    ALuint id = 0;
  };
  struct Voice {
    ALuint main = 0;
    std::vector<ALuint> shots;
    // Runs parallel to shots: the same index gives that one-shot's own volume factor.
    std::vector<float> shotScale;
    size_t nextShot = 0;
    VoiceSettings settings;
  };
  // Keyed by address. Each entry shares ownership of its clip data, so an address cannot be reused
  // by another clip while it is a key. Entries stay until the backend is destroyed.
  std::map<const ClipData*, Buffer> buffers;
  std::map<VoiceId, Voice> voices;
  VoiceId nextVoice = 1;

  // The order matters: OpenAL will not delete a buffer still attached to a source, a context
  // should not be current when destroyed, and a device closes only after its contexts are gone. It
  // also cleans up after a half-finished open, when context or device may still be null.
  ~Impl() {
    bind();
    for (auto& [id, v] : voices) release(v);
    for (auto& [p, b] : buffers) alDeleteBuffers(1, &b.id);
    if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
    if (context) alcDestroyContext(context);
    if (device) alcCloseDevice(device);
  }
  // OpenAL calls act on the current context, so this lets several backends live side by side in
  // one process.
  void bind() const {
    if (context && alcGetCurrentContext() != context) alcMakeContextCurrent(context);
  }
  void release(Voice& v) {
    alSourceStop(v.main);
    alDeleteSources(1, &v.main);
    for (ALuint s : v.shots) {
      alSourceStop(s);
      alDeleteSources(1, &s);
    }
    v.shots.clear();
  }
  Voice* voice(VoiceId id) {
    auto it = voices.find(id);
    return it == voices.end() ? nullptr : &it->second;
  }
  ALuint buffer(const AudioClip& clip) {
    const auto& data = clip.data();
    if (!data || data->samples.empty()) return 0;
    if (auto it = buffers.find(data.get()); it != buffers.end()) return it->second.id;
    std::vector<int16_t> pcm(data->samples.size());
    // Scales to 16 bits: 0.5 becomes 16384 and -1 becomes -32767. Out-of-range samples are
    // clipped, since they would not fit the integer.
    for (size_t i = 0; i < pcm.size(); ++i)
      pcm[i] = static_cast<int16_t>(std::lround(std::clamp(finiteOr(data->samples[i], 0), -1.0f, 1.0f) * 32767.0f));
    ALuint id = 0;
    // Clears any older error, so the check below answers only for these two calls.
    alGetError();
    alGenBuffers(1, &id);
    alBufferData(id, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), data->frequency);
    if (alGetError() != AL_NO_ERROR) {
      // Nothing is cached on failure, so the next start of this clip tries again. Deleting id 0 is
      // allowed and does nothing.
      alDeleteBuffers(1, &id);
      return 0;
    }
    buffers[data.get()] = {data, id};
    return id;
  }
  static void applySettings(ALuint s, const VoiceSettings& v, float gainScale) {
    // The ceiling is 4 rather than 1, so a one-shot with a volume scale above 1 can be louder than
    // its source.
    alSourcef(s, AL_GAIN, std::clamp(finiteOr(v.gain * gainScale, 0), 0.0f, 4.0f));
    // OpenAL needs a positive pitch; a stopped clock is the nearest it gets to zero.
    alSourcef(s, AL_PITCH, std::clamp(finiteOr(v.pitch, 1), 0.001f, 10.0f));
    ALfloat p[3], vel[3];
    if (v.spatial) {
      toAl(v.position.isFinite() ? v.position : Vec3{}, p);
      toAl(v.velocity.isFinite() ? v.velocity : Vec3{}, vel);
      alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
      alSourcef(s, AL_ROLLOFF_FACTOR, 1);
    } else {
      p[0] = p[1] = p[2] = 0;
      vel[0] = vel[1] = vel[2] = 0;
      // A position of zero relative to the listener, with no roll-off, plays the sound flat
      // wherever the listener goes.
      alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
      alSourcef(s, AL_ROLLOFF_FACTOR, 0);
    }
    alSourcefv(s, AL_POSITION, p);
    alSourcefv(s, AL_VELOCITY, vel);
    float minD = std::max(0.0f, finiteOr(v.minDistance, 1));
    alSourcef(s, AL_REFERENCE_DISTANCE, minD);
    // Keeps the far limit from falling below the near one.
    alSourcef(s, AL_MAX_DISTANCE, std::max(minD, finiteOr(v.maxDistance, 500)));
  }
};

OpenAlBackend::OpenAlBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here because destroying the unique_ptr needs the complete Impl.
OpenAlBackend::~OpenAlBackend() = default;

std::unique_ptr<OpenAlBackend> openAudioDevice(std::string& error) {
  auto impl = std::make_unique<OpenAlBackend::Impl>();
  impl->device = alcOpenDevice(nullptr);
  if (!impl->device) {
    error = "no audio output device could be opened";
    return nullptr;
  }
  impl->context = alcCreateContext(impl->device, nullptr);
  if (!impl->context) {
    error = "the audio device refused a context";
    // Returning early drops impl, whose destructor closes the device already opened.
    return nullptr;
  }
  impl->bind();
  // Gain falls as minimum distance over distance: with a minimum of 2 m, a source 8 m away plays
  // at 0.25. It stays constant inside the minimum and beyond the maximum.
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  return std::unique_ptr<OpenAlBackend>(new OpenAlBackend(std::move(impl)));
}

std::unique_ptr<OpenAlBackend> openLoopbackAudioDevice(int sampleRate, std::string& error) {
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    error = "this OpenAL has no loopback devices";
    return nullptr;
  }
  // Extension functions are looked up at run time, as the library need not export them.
  auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto supported =
      reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
  auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!open || !supported || !render) {
    error = "the loopback functions are missing";
    return nullptr;
  }
  auto impl = std::make_unique<OpenAlBackend::Impl>();
  impl->loopback = true;
  impl->render = render;
  impl->device = open(nullptr);
  if (!impl->device) {
    error = "no loopback device could be opened";
    return nullptr;
  }
  if (!supported(impl->device, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
    error = "the loopback device cannot render stereo float samples at " + std::to_string(sampleRate) + " Hz";
    return nullptr;
  }
  // Pairs of attribute and value, ended by a single 0.
  const ALCint attrs[] = {
      ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, sampleRate, 0};
  impl->context = alcCreateContext(impl->device, attrs);
  if (!impl->context) {
    error = "the loopback device refused a context";
    return nullptr;
  }
  impl->bind();
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  return std::unique_ptr<OpenAlBackend>(new OpenAlBackend(std::move(impl)));
}

bool OpenAlBackend::isLoopback() const { return impl_->loopback; }

bool OpenAlBackend::renderSamples(float* out, int frames) {
  // An ordinary device has no render function to call. The output is stereo, so out needs room for
  // two floats per frame: 441 frames take 882.
  if (!impl_->loopback || !out || frames <= 0) return false;
  impl_->bind();
  impl_->render(impl_->device, out, frames);
  return true;
}

AudioBackend::VoiceId OpenAlBackend::openVoice() {
  impl_->bind();
  Impl::Voice v;
  alGetError();
  alGenSources(1, &v.main);
  if (alGetError() != AL_NO_ERROR) return 0;  // out of device voices: this source stays silent
  VoiceId id = impl_->nextVoice++;
  impl_->voices[id] = std::move(v);
  return id;
}

void OpenAlBackend::closeVoice(VoiceId id) {
  impl_->bind();
  if (auto* v = impl_->voice(id)) {
    impl_->release(*v);
    impl_->voices.erase(id);
  }
}

void OpenAlBackend::update(VoiceId id, const VoiceSettings& settings) {
  impl_->bind();
  auto* v = impl_->voice(id);
  if (!v) return;
  // Kept for sounds that begin before the next update.
  v->settings = settings;
  Impl::applySettings(v->main, settings, 1);
  alSourcei(v->main, AL_LOOPING, settings.loop ? AL_TRUE : AL_FALSE);
  for (size_t i = 0; i < v->shots.size(); ++i) Impl::applySettings(v->shots[i], settings, v->shotScale[i]);
}

void OpenAlBackend::start(VoiceId id, const AudioClip& clip, float offsetSeconds) {
  impl_->bind();
  auto* v = impl_->voice(id);
  if (!v) return;
  ALuint buf = impl_->buffer(clip);
  // A playing or paused source refuses a new buffer, so it is stopped first. This also silences
  // the old sound when the new clip yields no buffer.
  alSourceStop(v->main);
  if (!buf) return;
  alSourcei(v->main, AL_BUFFER, static_cast<ALint>(buf));
  alSourcei(v->main, AL_LOOPING, v->settings.loop ? AL_TRUE : AL_FALSE);
  Impl::applySettings(v->main, v->settings, 1);
  // Set before playing, so the sound begins at the offset instead of jumping there.
  alSourcef(v->main, AL_SEC_OFFSET, std::max(0.0f, finiteOr(offsetSeconds, 0)));
  alSourcePlay(v->main);
}

void OpenAlBackend::stop(VoiceId id) {
  impl_->bind();
  auto* v = impl_->voice(id);
  if (!v) return;
  alSourceStop(v->main);
  // The sources stay allocated, ready for the next one-shot.
  for (ALuint s : v->shots) alSourceStop(s);
}

void OpenAlBackend::setPaused(VoiceId id, bool paused) {
  impl_->bind();
  auto* v = impl_->voice(id);
  if (!v) return;
  // The state is checked because playing a source that already plays restarts it, and playing a
  // finished one would sound it again.
  auto each = [&](ALuint s) {
    ALint state = 0;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    if (paused && state == AL_PLAYING) alSourcePause(s);
    if (!paused && state == AL_PAUSED) alSourcePlay(s);
  };
  each(v->main);
  for (ALuint s : v->shots) each(s);
}

void OpenAlBackend::seek(VoiceId id, float seconds) {
  impl_->bind();
  // Only the lower end is limited here; AudioSource::setTime has already kept the position inside
  // the clip.
  if (auto* v = impl_->voice(id)) alSourcef(v->main, AL_SEC_OFFSET, std::max(0.0f, finiteOr(seconds, 0)));
}

void OpenAlBackend::startOneShot(VoiceId id, const AudioClip& clip, float volumeScale) {
  impl_->bind();
  auto* v = impl_->voice(id);
  if (!v) return;
  ALuint buf = impl_->buffer(clip);
  if (!buf) return;
  // A free channel of the source's small pool, a new one while the pool is not full, else the oldest.
  size_t slot = v->shots.size();
  for (size_t i = 0; i < v->shots.size(); ++i) {
    ALint state = 0;
    alGetSourcei(v->shots[i], AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING && state != AL_PAUSED) {
      slot = i;
      break;
    }
  }
  if (slot == v->shots.size()) {
    ALuint s = 0;
    alGetError();
    // The limit equals AudioSource::kMaxOneShots but is written separately, so change both
    // together. When the pool is full, s stays 0 and the code below reuses a channel.
    if (v->shots.size() < 4) alGenSources(1, &s);
    if (s && alGetError() == AL_NO_ERROR) {
      v->shots.push_back(s);
      v->shotScale.push_back(1);
    } else {
      if (v->shots.empty()) return;
      // Takes the channels in turn: with four of them, 0, 1, 2, 3 and then 0 again. This also
      // serves a smaller pool when the device has no more sources to give.
      slot = v->nextShot++ % v->shots.size();
    }
  }
  ALuint s = v->shots[slot];
  // Remembered so that later updates keep this shot's own loudness.
  v->shotScale[slot] = volumeScale;
  alSourceStop(s);
  alSourcei(s, AL_BUFFER, static_cast<ALint>(buf));
  alSourcei(s, AL_LOOPING, AL_FALSE);
  Impl::applySettings(s, v->settings, volumeScale);
  alSourcePlay(s);
}

void OpenAlBackend::setListener(Vec3 position, Quat rotation, Vec3 velocity) {
  impl_->bind();
  ALfloat p[3], vel[3], orientation[6];
  toAl(position.isFinite() ? position : Vec3{}, p);
  toAl(velocity.isFinite() ? velocity : Vec3{}, vel);
  Quat q = rotation.isFinite() ? rotation : Quat{};
  // OpenAL wants six numbers, the forward vector and then the up vector. With no rotation, forward
  // becomes (0, 0, -1) after the flip.
  toAl(q * Vec3::forward(), orientation);
  toAl(q * Vec3::up(), orientation + 3);
  alListenerfv(AL_POSITION, p);
  alListenerfv(AL_VELOCITY, vel);
  alListenerfv(AL_ORIENTATION, orientation);
}

}  // namespace platform
