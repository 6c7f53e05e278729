/*
 * Collects raw device state and turns it into per-frame input. The feed calls (setKey,
 * setMousePosition, touchBegin and the like) may arrive many times between frames; beginFrame then
 * latches key edges, movement, touches and smoothed key axes, and the reads draw on the result.
 * Settings are held twice, as loaded in base_ and with the player's bindings applied in settings_,
 * and beginFrame rebuilds the second when the bindings change. channels_ runs parallel to
 * settings_.axes by index, so the two must be replaced together.
 */
#include "platform/input/input_system.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/core/log.h"
#include "platform/data/player_settings.h"

namespace platform {

namespace {

InputSystem* g_active = nullptr;
constexpr float kStickInUse = 0.5f;  // a stick pushed this far is the player's input, not drift

// Steps toward the target without overshooting: from 0.9 to 1 with a step of 0.2 the result is
// exactly 1, not 1.1.
float moveTowards(float value, float target, float step) {
  if (std::fabs(target - value) <= step) return target;
  return value + (target > value ? step : -step);
}

float clampUnit(float v) { return std::clamp(v, -1.0f, 1.0f); }

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Outside the dead zone the stick is rescaled so the value still starts at 0 and reaches 1.
float applyDeadZone(float v, float dead) {
  float m = std::fabs(v);
  if (m <= dead) return 0;
  // With dead 0.19, an input of 0.595 gives 0.405 / 0.81 = 0.5. Settings built in code do not pass
  // the parser's limit, so a dead zone of 1 or more gives 0 here and avoids the division.
  float scaled = dead < 1 ? (m - dead) / (1 - dead) : 0;
  return std::copysign(std::min(scaled, 1.0f), v);
}

}  // namespace

InputSystem::InputSystem(InputSettings settings) {
  setSettings(std::move(settings));
  g_active = this;
}

InputSystem::~InputSystem() {
  // Clears the pointer only if it is still this object's, so destroying an older system leaves a
  // newer one active.
  if (g_active == this) g_active = nullptr;
}

InputSystem* InputSystem::active() { return g_active; }

bool InputSystem::loadSettings(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string error;
  InputSettings parsed;
  if (!in) {
    error = path + ": cannot be read";
  } else {
    std::stringstream text;
    text << in.rdbuf();
    // The return value is not needed because parse fills error whenever it fails; an unreadable
    // file and bad content therefore share the fallback below.
    InputSettings::parse(text.str(), path, parsed, error);
  }
  if (!error.empty()) {
    Log::error("Input settings " + error + "; using the built-in input settings");
    setSettings(InputSettings::defaults());
    return false;
  }
  setSettings(std::move(parsed));
  return true;
}

void InputSystem::setSettings(InputSettings settings) {
  // The unbound settings are kept so each change of bindings starts from them and not from an
  // already rebound copy.
  base_ = std::move(settings);
  applyPlayerBindings();
}

void InputSystem::applyPlayerBindings() {
  const PlayerSettings& player = PlayerSettings::instance();
  // Remembers which settings object and revision were applied; beginFrame compares both to notice
  // a change.
  bindingsFrom_ = &player;
  bindingsRevision_ = player.revision();
  settings_ = applyBindings(base_, player, remap_);
  // Names may have become known or unknown with the new settings, so an unknown one may be
  // reported once more.
  reportedUnknown_.clear();
  rebuildChannels();
}

// Walks a range of key codes, which relies on the enum keeping keyboard keys and pad buttons in
// unbroken runs. If several go down in one frame, the lowest code is returned. It looks at the raw
// keys, before remapping.
std::optional<KeyCode> InputSystem::keyPressedThisFrame(bool gamepad) const {
  int first = static_cast<int>(gamepad ? KeyCode::JoystickButton0 : KeyCode::A);
  int last = static_cast<int>(gamepad ? KeyCode::JoystickButton19 : KeyCode::Menu);
  for (int i = first; i <= last; ++i)
    if (keys_[i].down) return static_cast<KeyCode>(i);
  return std::nullopt;
}

namespace {
constexpr float kPushed = 0.6f;  // far enough that a resting or drifting stick never binds
}

bool InputSystem::padAxisPushed() const {
  for (float v : gamepadAxesFrame_)
    if (std::fabs(v) >= kPushed) return true;
  return false;
}

std::optional<PadControl> InputSystem::padPressedThisFrame() const {
  if (auto k = keyPressedThisFrame(true))
    return PadControl{PadControl::Kind::Button, static_cast<int>(*k) - static_cast<int>(KeyCode::JoystickButton0), 1};
  // A push counts only in the frame that crosses the threshold: 0.3 to 0.7 is reported, 0.7 to 0.9
  // is not. The sign tells which way the stick went. Buttons were checked first and win over axes.
  for (int i = 0; i < 6; ++i)
    if (std::fabs(gamepadAxesFrame_[i]) >= kPushed && std::fabs(gamepadAxesBefore_[i]) < kPushed)
      return PadControl{PadControl::Kind::Axis, i, gamepadAxesFrame_[i] > 0 ? 1 : -1};
  return std::nullopt;
}

// A remapped key is replaced, not extended: k itself no longer answers unless its own list
// contains it, and an empty list means it never reads as pressed.
template <class Read>
bool InputSystem::remapped(KeyCode k, Read read) const {
  const std::vector<KeyCode>* to = remap_.find(k);
  if (!to) return read(k);
  return std::any_of(to->begin(), to->end(), read);
}

bool InputSystem::boundKey(KeyCode k) const {
  return remapped(k, [this](KeyCode x) { return key(x); });
}
// Each key's edge counts on its own here, so a second mapped key going down reports a press even
// while the first is held; named buttons merge theirs in buttonState.
bool InputSystem::boundKeyDown(KeyCode k) const {
  return remapped(k, [this](KeyCode x) { return keyDown(x); });
}
bool InputSystem::boundKeyUp(KeyCode k) const {
  return remapped(k, [this](KeyCode x) { return keyUp(x); });
}

// Dropping the old channels restarts smoothing, so a held key ramps up from 0 again after the
// settings change.
void InputSystem::rebuildChannels() { channels_.assign(settings_.axes.size(), Channel{}); }

// ---- raw feed ----

void InputSystem::setKey(KeyCode key, bool down) {
  int i = static_cast<int>(key);
  // Code 0 and codes beyond the table are ignored, which keeps the index into keys_ in range for
  // every feed that ends up here.
  if (i <= 0 || i >= kKeyCodeCount) return;
  keys_[i].set(down);
  if (down) lastWasTouch_ = false;  // keys, mouse buttons and pad buttons alike
}

void InputSystem::setMouseButton(int button, bool down) { setKey(mouseButtonKey(button), down); }
void InputSystem::setGamepadButton(int button, bool down) { setKey(gamepadButtonKey(button), down); }

void InputSystem::setMousePosition(Vec2 pixels) {
  if (!finite(pixels)) return;
  // A device repeating the same position is not input; only an actual change ends touch mode.
  if (mouseSeen_ && pixels != mouseRaw_) lastWasTouch_ = false;
  mouseRaw_ = pixels;
  if (!mouseSeen_) {  // the first position is where the pointer is, not a movement
    mouseSeen_ = true;
    mouseFrame_ = pixels;
  }
}

void InputSystem::addScroll(Vec2 delta) {
  // Wheel steps add up until the next frame, whereas a new pointer position simply replaces the
  // last.
  if (finite(delta)) scrollPending_ += delta;
}

void InputSystem::setGamepadAxis(int axis, float value) {
  if (axis < 0 || axis >= kGamepadAxisCount) return;
  gamepadAxes_[axis] = std::isfinite(value) ? clampUnit(value) : 0.0f;
  if (std::fabs(gamepadAxes_[axis]) > kStickInUse) lastWasTouch_ = false;
}

void InputSystem::touchBegin(int fingerId, Vec2 pixels) {
  if (!finite(pixels)) return;
  auto it = fingers_.find(fingerId);
  if (it != fingers_.end() && !it->second.ended) {  // already down: a second begin is a move
    touchMove(fingerId, pixels);
    return;
  }
  // Only a new id is refused at the limit. Lifted fingers still count toward it until latchTouches
  // has reported their end and removed them.
  if (it == fingers_.end() && fingers_.size() >= kMaxTouches) return;
  Finger& f = fingers_[fingerId];
  f = Finger{};
  f.position = f.framePosition = pixels;
  f.began = true;
  lastWasTouch_ = true;
}

void InputSystem::touchMove(int fingerId, Vec2 pixels) {
  auto it = fingers_.find(fingerId);
  if (it == fingers_.end() || it->second.ended || !finite(pixels)) return;
  it->second.position = pixels;
  it->second.moved = true;
}

void InputSystem::touchEnd(int fingerId, Vec2 pixels) {
  auto it = fingers_.find(fingerId);
  if (it == fingers_.end() || it->second.ended) return;
  // An unusable position still ends the touch, at its last good place; ignoring the call would
  // leave the finger down.
  if (finite(pixels)) it->second.position = pixels;
  it->second.ended = true;
}

void InputSystem::setAxisOverride(const std::string& name, float value) {
  axisOverrides_[name] = std::isfinite(value) ? value : 0.0f;
}

void InputSystem::clearAxisOverride(const std::string& name) { axisOverrides_.erase(name); }

void InputSystem::setButtonOverride(const std::string& name, bool down) { buttonOverrides_[name].set(down); }

// Keys, scripted buttons and touches are only marked here, so their release shows up as a normal
// up edge or ended touch after the next latch. Axis overrides stay in force.
void InputSystem::releaseAll() {
  for (auto& k : keys_) k.set(false);
  for (auto& [name, b] : buttonOverrides_) b.set(false);
  gamepadAxes_.fill(0);
  for (auto& [id, f] : fingers_) f.ended = true;
  virtual_.releaseAll();
}

// ---- the frame ----

void InputSystem::beginFrame() {
  Engine* engine = Engine::currentOrNull();
  // Without an engine the time step is 0: presses still latch, but key-driven axes do not advance.
  beginFrame(engine ? engine->time().unscaledDeltaTime : 0.0f);
}

void InputSystem::beginFrame(float dt) {
  g_active = this;
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  const PlayerSettings& player = PlayerSettings::instance();
  // New bindings are applied before anything is latched, so the whole frame is read with one set
  // of them.
  if (&player != bindingsFrom_ || player.revision() != bindingsRevision_) applyPlayerBindings();
  // The old frame has to be saved before it is overwritten; padPressedThisFrame compares the two
  // to find a fresh push.
  gamepadAxesBefore_ = gamepadAxesFrame_;
  gamepadAxesFrame_ = gamepadAxes_;
  for (auto& k : keys_) k.latch();
  for (auto& [name, b] : buttonOverrides_) b.latch();

  // The movement is taken before mouseFrame_ advances; in the other order it would be 0 every
  // time.
  mouseDelta_ = mouseRaw_ - mouseFrame_;
  mouseFrame_ = mouseRaw_;
  scrollFrame_ = scrollPending_;
  scrollPending_ = {};
  latchTouches();

  // Digital sources move toward their target; reversing with snap restarts from 0.
  for (size_t i = 0; i < settings_.axes.size(); ++i) {
    const AxisSetting& a = settings_.axes[i];
    if (a.kind != AxisKind::Keys) continue;
    float& v = channels_[i].value;
    // This needs the keys latched above. With both directions held the target is 0, so the value
    // falls back at the gravity rate.
    float target = entryRaw(a);
    if (target != 0) {
      // Take a value of 0.5, a target of -1, sensitivity 3 and a 0.02 second frame: with snap the
      // result is -0.06, without it 0.44.
      if (a.snap && v * target < 0) v = 0;
      v = moveTowards(v, target, a.sensitivity * dt);
    } else {
      v = moveTowards(v, 0, a.gravity * dt);
    }
  }
  // Runs last, when this frame's keys, touches and smoothed axes are in place for it to read.
  virtual_.beginFrame(*this, dt);
}

// Rebuilds the frame's touch list from the fingers. A quick tap that begins and ends between two
// frames is stretched over several: Began in the first, Ended in the second, and removed in the
// third.
void InputSystem::latchTouches() {
  touchesFrame_.clear();
  for (auto it = fingers_.begin(); it != fingers_.end();) {
    Finger& f = it->second;
    if (f.reportedEnd) {
      it = fingers_.erase(it);
      continue;
    }
    Touch t;
    t.fingerId = it->first;
    t.position = f.position;
    // All moves since the last frame merge into one delta: 10 to 15 to 22 gives 12.
    t.deltaPosition = f.position - f.framePosition;
    if (f.began) {
      t.phase = TouchPhase::Began;
      t.deltaPosition = {};
      f.began = false;  // a touch that also ended before this frame reports its end next frame
    } else if (f.ended) {
      t.phase = TouchPhase::Ended;
      f.reportedEnd = true;
    } else {
      t.phase = f.moved ? TouchPhase::Moved : TouchPhase::Stationary;
    }
    f.moved = false;
    f.framePosition = f.position;
    touchesFrame_.push_back(t);
    ++it;
  }
}

// ---- reads ----

bool InputSystem::key(KeyCode k) const {
  // The bounds test makes a failed name lookup, or any code outside the table, read as released.
  // These three reads see raw keys; the bound versions add the player's remapping.
  int i = static_cast<int>(k);
  return i > 0 && i < kKeyCodeCount && keys_[i].held;
}
bool InputSystem::keyDown(KeyCode k) const {
  int i = static_cast<int>(k);
  return i > 0 && i < kKeyCodeCount && keys_[i].down;
}
bool InputSystem::keyUp(KeyCode k) const {
  int i = static_cast<int>(k);
  return i > 0 && i < kKeyCodeCount && keys_[i].up;
}

bool InputSystem::anyKey() const {
  for (const auto& k : keys_)
    if (k.held) return true;
  for (const auto& [n, b] : buttonOverrides_)
    if (b.held) return true;
  return false;
}

bool InputSystem::anyKeyDown() const {
  for (const auto& k : keys_)
    if (k.down) return true;
  for (const auto& [n, b] : buttonOverrides_)
    if (b.down) return true;
  return false;
}

float InputSystem::entryRaw(const AxisSetting& a) const {
  float v = 0;
  switch (a.kind) {
    case AxisKind::Keys: {
      auto any = [&](const std::vector<KeyCode>& ks) {
        return std::any_of(ks.begin(), ks.end(), [&](KeyCode k) { return key(k); });
      };
      // Opposite keys cancel, so holding both gives 1 - 1 = 0.
      v = (any(a.positive) ? 1.0f : 0.0f) - (any(a.negative) ? 1.0f : 0.0f);
      break;
    }
    case AxisKind::Gamepad: {
      float raw = gamepadAxes_[a.gamepadAxis];
      // With side 0 the product is 0 and the whole axis passes. With side 1, a reading of -0.4
      // gives a negative product and counts as 0.
      if (a.side * raw < 0) raw = 0;  // the other half of a split stick
      // The dead zone is removed before scaling and the limit applied after it, so a sensitivity
      // of 2 reaches full deflection about halfway without exceeding 1.
      v = clampUnit(applyDeadZone(raw, a.dead) * a.sensitivity);
      break;
    }
    case AxisKind::Mouse: {
      float movement = a.mouseAxis == MouseAxis::X   ? mouseDelta_.x
                       : a.mouseAxis == MouseAxis::Y ? -mouseDelta_.y  // screen y grows downward
                                                     : scrollFrame_.y;
      v = movement * a.sensitivity;
      break;
    }
  }
  return a.invert ? -v : v;
}

bool InputSystem::hasAxis(std::string_view name) const {
  return std::any_of(settings_.axes.begin(), settings_.axes.end(), [&](const AxisSetting& a) { return a.name == name; });
}

std::optional<float> InputSystem::axisOverride(std::string_view name) const {
  auto it = axisOverrides_.find(name);
  if (it == axisOverrides_.end()) return std::nullopt;
  return it->second;
}

bool InputSystem::knownAxis(std::string_view name, const char* what) {
  // A name that a script has overridden counts as known, so scripts can drive axes and buttons the
  // settings do not list.
  if (hasAxis(name) || axisOverrides_.count(name) || buttonOverrides_.count(name)) return true;
  if (reportedUnknown_.emplace(name).second)
    Log::error(std::string("Input ") + what + " '" + std::string(name) + "' is not set up in the input settings");
  return false;
}

float InputSystem::axisIfKnown(std::string_view name) const {
  // An override wins outright, even at 0, and hides keys, sticks and mouse alike.
  if (auto o = axisOverride(name)) return *o;
  float best = 0;
  for (size_t i = 0; i < settings_.axes.size(); ++i) {
    const AxisSetting& a = settings_.axes[i];
    if (a.name != name) continue;
    float v = a.kind == AxisKind::Keys ? (a.invert ? -channels_[i].value : channels_[i].value) : entryRaw(a);
    // The comparison is strict, so with equal magnitudes, such as 0.5 and -0.5, the entry listed
    // first decides.
    if (std::fabs(v) > std::fabs(best)) best = v;
  }
  return best;
}

float InputSystem::axis(std::string_view name) { return knownAxis(name, "axis") ? axisIfKnown(name) : 0.0f; }

// Differs from axis in that key entries skip their smoothed channel and give their full target at
// once.
float InputSystem::axisRaw(std::string_view name) {
  if (!knownAxis(name, "axis")) return 0;
  if (auto o = axisOverride(name)) return *o;
  float best = 0;
  for (const AxisSetting& a : settings_.axes) {
    if (a.name != name) continue;
    float v = entryRaw(a);
    if (std::fabs(v) > std::fabs(best)) best = v;
  }
  return best;
}

// A button is one signal made of all its keys: pressing a second key while the first is held
// is no new press, and it is released when the last of them is.
ButtonRead InputSystem::buttonState(std::string_view name) const {
  bool down = false, up = false;
  ButtonRead r;
  auto add = [&](const EdgeState& e) {
    r.held = r.held || e.held;
    down = down || e.down;
    up = up || e.up;
    r.heldBefore = r.heldBefore || e.heldBefore;
  };
  auto o = buttonOverrides_.find(name);
  if (o != buttonOverrides_.end()) add(o->second);
  for (const AxisSetting& a : settings_.axes)
    if (a.name == name)
      for (KeyCode k : a.positive)
        if (static_cast<int>(k) > 0 && static_cast<int>(k) < kKeyCodeCount) add(keys_[static_cast<int>(k)]);
  // If Space is released in the same frame that another key of the button goes down, heldBefore
  // blocks the press and held blocks the release, so the button reads as held throughout.
  r.down = down && !r.heldBefore;
  r.up = up && !r.held;
  return r;
}

bool InputSystem::buttonIfKnown(std::string_view name) const { return buttonState(name).held; }
bool InputSystem::buttonDownIfKnown(std::string_view name) const { return buttonState(name).down; }
bool InputSystem::buttonUpIfKnown(std::string_view name) const { return buttonState(name).up; }

// knownAxis comes first because it logs an unknown name. The IfKnown variants skip that step and
// read an unknown name as released without a message.
bool InputSystem::button(std::string_view name) { return knownAxis(name, "button") && buttonIfKnown(name); }
bool InputSystem::buttonDown(std::string_view name) { return knownAxis(name, "button") && buttonDownIfKnown(name); }
bool InputSystem::buttonUp(std::string_view name) { return knownAxis(name, "button") && buttonUpIfKnown(name); }

}  // namespace platform
