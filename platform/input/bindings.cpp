/*
 * Turns the player's saved key and pad choices into edited input settings and a remap of fixed
 * keys. The action table is the centre: a row names an action, the axis entry it feeds, its
 * defaults and the fixed keys components read. currentBinding() overlays a saved choice on a row,
 * and both bindingConflicts() and applyBindings() build on its result. applyBindings() copies the
 * base settings, edits the entries an action feeds and fills the remap. The text functions convert
 * pad controls to and from their saved form and make screen labels.
 */
#include "platform/input/bindings.h"

#include <algorithm>
#include <cstdlib>

#include "platform/data/player_settings.h"

namespace platform {

namespace {

using K = KeyCode;

// Buttons get sign 1 so that equality, which compares every field, matches two controls for the
// same button.
PadControl button(int n) { return {PadControl::Kind::Button, n, 1}; }
PadControl axis(int n, int sign) { return {PadControl::Kind::Axis, n, sign}; }

// Only Bike against SimCar gives false, which lets gearUp and shiftUp share pad button 5 without a
// conflict.
bool groupsMeet(ActionGroup a, ActionGroup b) {
  if (a == ActionGroup::Game || b == ActionGroup::Game || a == b) return true;
  if (a == ActionGroup::Driving || b == ActionGroup::Driving) return true;
  return false;  // the bike and the simulated car are never driven at once
}

// The keys entry that carries a name's keys; made when the settings have none.
AxisSetting& keysEntry(InputSettings& s, const ActionInfo& a) {
  for (AxisSetting& e : s.axes)
    if (e.name == a.feeds && e.kind == AxisKind::Keys) return e;
  AxisSetting e;
  e.name = a.feeds;
  if (a.side == 0) e.sensitivity = e.gravity = 1000;  // a button has no smoothing
  e.snap = a.side != 0;
  // May reallocate, so references into s.axes taken earlier are invalid, and the returned one
  // holds only until the next insertion.
  s.axes.push_back(e);
  return s.axes.back();
}

std::vector<KeyCode>& sideKeys(AxisSetting& e, const ActionInfo& a) { return a.side < 0 ? e.negative : e.positive; }

void eraseKeys(std::vector<KeyCode>& list, const std::vector<KeyCode>& gone) {
  std::erase_if(list, [&](KeyCode k) { return std::find(gone.begin(), gone.end(), k) != gone.end(); });
}

// Takes the default pad control away from the entries of the action's name.
void removePad(InputSettings& s, const ActionInfo& a) {
  const PadControl& d = a.defaultPad;
  if (d.kind == PadControl::Kind::Button) {
    for (AxisSetting& e : s.axes)
      if (e.name == a.feeds && e.kind == AxisKind::Keys) eraseKeys(sideKeys(e, a), {gamepadButtonKey(d.index)});
  } else if (d.kind == PadControl::Kind::Axis) {
    for (auto it = s.axes.begin(); it != s.axes.end();) {
      AxisSetting& e = *it;
      // The last test works out which way the entry pushes its axis on the default's half. Brake
      // is side -1 on axis 4+, so it matches only an inverted entry: 1 * -1 = -1. An entry with
      // side 0 covers both halves.
      bool feedsThisSide = e.name == a.feeds && e.kind == AxisKind::Gamepad && e.gamepadAxis == d.index &&
                           (e.side == 0 || e.side == d.sign) && d.sign * (e.invert ? -1 : 1) == a.side;
      if (feedsThisSide && e.side == 0) {
        // After steerLeft gives up axis 0-, the entry has side 1 and still steers right; rebinding
        // steerRight then erases it.
        e.side = -d.sign;  // the other half of the stick keeps what it did
      } else if (feedsThisSide) {
        it = s.axes.erase(it);
        continue;
      }
      ++it;
    }
  }
}

void addPad(InputSettings& s, const ActionInfo& a, const PadControl& p) {
  if (p.kind == PadControl::Kind::Button) {
    sideKeys(keysEntry(s, a), a).push_back(gamepadButtonKey(p.index));
  } else if (p.kind == PadControl::Kind::Axis && a.side != 0) {
    AxisSetting e;
    e.name = a.feeds;
    e.kind = AxisKind::Gamepad;
    e.gamepadAxis = p.index;
    e.side = p.sign;
    // Flips the half's sign when it differs from the action's: throttle, side 1, on axis 1- has to
    // turn a negative reading into a positive one.
    e.invert = p.sign != a.side;
    e.sensitivity = 1;
    e.gravity = 0;
    e.dead = 0.19f;
    s.axes.push_back(e);
  }
}

}  // namespace

// validPadText() vets the form first, as atoi() cannot report bad input. The offsets skip "button
// " and "axis ", and atoi() stops at the sign: "axis 5+" gives index 5, sign 1.
std::optional<PadControl> parsePadControl(const std::string& text) {
  if (text.empty() || text == "none") return PadControl{};
  if (!PlayerSettings::validPadText(text)) return std::nullopt;
  if (text.rfind("button ", 0) == 0) return button(std::atoi(text.c_str() + 7));
  return axis(std::atoi(text.c_str() + 5), text.back() == '+' ? 1 : -1);
}

std::string padControlText(const PadControl& pad) {
  switch (pad.kind) {
    case PadControl::Kind::None: return "none";
    case PadControl::Kind::Button: return "button " + std::to_string(pad.index);
    case PadControl::Kind::Axis: return "axis " + std::to_string(pad.index) + (pad.sign > 0 ? "+" : "-");
  }
  return "none";
}

std::string padControlLabel(const PadControl& pad) {
  static const char* const buttons[] = {"A",     "B",        "X",          "Y",          "LB",
                                        "RB",    "Back",     "Start",      "LS click",   "RS click",
                                        "Guide", "D-pad up", "D-pad down", "D-pad left", "D-pad right"};
  static const char* const axes[][2] = {{"Left stick left", "Left stick right"},   {"Left stick down", "Left stick up"},
                                        {"Right stick left", "Right stick right"}, {"Right stick down", "Right stick up"},
                                        {"Left trigger", "Left trigger"},          {"Right trigger", "Right trigger"}};
  switch (pad.kind) {
    case PadControl::Kind::None: return "-";
    case PadControl::Kind::Button: return pad.index < 15 ? buttons[pad.index] : "Button " + std::to_string(pad.index);
    case PadControl::Kind::Axis: return pad.index < 6 ? axes[pad.index][pad.sign > 0] : "Axis " + padControlText(pad).substr(5);
  }
  return "-";
}

std::string keyLabel(KeyCode key) {
  if (key == KeyCode::None) return "-";
  std::string name = keyName(key);
  bool start = true;
  for (char& c : name) {
    if (start && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    start = c == ' ';
  }
  return name;
}

// Built once and never changed, so pointers from findAction() stay valid. For an action with empty
// feeds, applyBindings() works through the remap alone.
const std::vector<ActionInfo>& gameActions() {
  using G = ActionGroup;
  static const std::vector<ActionInfo> table{
      {"steerLeft", "Steer left", G::Driving, "Horizontal", -1, {K::LeftArrow, K::A}, axis(0, -1), {K::LeftArrow}, {}},
      {"steerRight", "Steer right", G::Driving, "Horizontal", 1, {K::RightArrow, K::D}, axis(0, 1), {K::RightArrow}, {}},
      {"throttle", "Throttle", G::Driving, "Vertical", 1, {K::UpArrow, K::W}, axis(5, 1), {K::UpArrow}, {}},
      {"brake", "Brake / reverse", G::Driving, "Vertical", -1, {K::DownArrow, K::S}, axis(4, 1), {K::DownArrow}, {}},
      {"handbrake", "Handbrake", G::Driving, "Jump", 0, {K::Space}, button(3), {K::Space}, {}},
      {"camera", "Camera", G::Driving, "", 0, {K::C}, button(2), {K::C}, {K::JoystickButton2}},
      {"reset",
       "Reset the car",
       G::Driving,
       "reset",
       0,
       {K::G},
       button(6),
       {K::G},
       {K::JoystickButton6, K::JoystickButton9, K::JoystickButton14}},
      {"pause", "Pause", G::Game, "", 0, {K::P}, button(8), {K::P}, {K::JoystickButton8, K::JoystickButton11}},
      {"leave", "Leave the level", G::Game, "Cancel", 0, {K::Escape}, {}, {K::Escape}, {}},
      {"screenshot", "Screenshot", G::Game, "", 0, {K::F9}, {}, {K::F9}, {}},
      {"boost",
       "Bike: boost",
       G::Bike,
       "",
       0,
       {K::B, K::Return},
       button(0),
       {K::B, K::Return},
       {K::JoystickButton0, K::JoystickButton12, K::JoystickButton13}},
      {"gearUp", "Bike: gear up", G::Bike, "", 0, {K::PageUp}, button(5), {K::PageUp}, {}},
      {"gearDown", "Bike: gear down", G::Bike, "", 0, {K::PageDown}, button(4), {K::PageDown}, {}},
      {"shiftUp", "Car: shift up", G::SimCar, "", 0, {K::A}, button(5), {K::A}, {}},
      {"shiftDown", "Car: shift down", G::SimCar, "", 0, {K::Z}, button(4), {K::Z}, {}},
  };
  return table;
}

const ActionInfo* findAction(const std::string& id) {
  for (const ActionInfo& a : gameActions())
    if (a.id == id) return &a;
  return nullptr;
}

// Key and pad are judged separately, so choosing one keeps the default of the other. A key name
// that keyFromName() does not know leaves the list empty, which is unbound.
CurrentBinding currentBinding(const ActionInfo& action, const PlayerSettings& settings) {
  CurrentBinding b;
  b.keys = action.defaultKeys;
  b.pad = action.defaultPad;
  auto chosen = settings.binding(action.id);
  if (!chosen) return b;
  if (!chosen->key.empty()) {
    b.keyChosen = true;
    b.keys.clear();
    if (auto k = keyFromName(chosen->key)) b.keys.push_back(*k);
  }
  // Empty text parses as None as well, so the second test keeps "no choice made" apart from an
  // explicit "none".
  if (auto p = parsePadControl(chosen->pad); p && !chosen->pad.empty()) {
    // An axis cannot hold a button down: such a choice leaves the default.
    if (p->kind != PadControl::Kind::Axis || action.side != 0) {
      b.padChosen = true;
      b.pad = *p;
    }
  }
  return b;
}

namespace {
// The keys of an action as the vehicles of `where` hear them. The simulated car reads the fixed
// keys alone, so a driving action's extra default keys (A and D beside the arrows) are not its.
std::vector<KeyCode> keysHeardIn(ActionGroup where, const ActionInfo& action, const CurrentBinding& b) {
  if (where == ActionGroup::SimCar && action.group == ActionGroup::Driving && !b.keyChosen) return action.fixedKeys;
  return b.keys;
}
}  // namespace

std::vector<std::string> bindingConflicts(const ActionInfo& action, const PlayerSettings& settings) {
  std::vector<std::string> out;
  CurrentBinding mine = currentBinding(action, settings);
  for (const ActionInfo& other : gameActions()) {
    if (other.id == action.id || !groupsMeet(action.group, other.group)) continue;
    CurrentBinding theirs = currentBinding(other, settings);
    // None is left out, or any two actions without a pad control would conflict.
    bool shared = mine.pad.kind != PadControl::Kind::None && mine.pad == theirs.pad;
    // Each list is taken as the other's group hears it. shiftUp on A does not clash with
    // steerLeft's default A, because the simulated car hears only LeftArrow for steering left.
    std::vector<KeyCode> myKeys = keysHeardIn(other.group, action, mine);
    std::vector<KeyCode> theirKeys = keysHeardIn(action.group, other, theirs);
    for (KeyCode k : myKeys) shared = shared || std::find(theirKeys.begin(), theirKeys.end(), k) != theirKeys.end();
    if (shared) out.push_back(other.label);
  }
  return out;
}

// Null means the key has no entry; an empty list is an entry for a key whose binding was removed.
const std::vector<KeyCode>* KeyRemap::find(KeyCode k) const {
  for (const auto& [from, to] : entries)
    if (from == k) return &to;
  return nullptr;
}

// Starts from base on every call, so nothing of an earlier choice lingers; an action without a
// choice leaves the copied entries alone.
InputSettings applyBindings(const InputSettings& base, const PlayerSettings& settings, KeyRemap& remap) {
  InputSettings out = base;
  remap.entries.clear();
  for (const ActionInfo& a : gameActions()) {
    CurrentBinding b = currentBinding(a, settings);
    if (!a.feeds.empty()) {
      if (b.keyChosen) {
        for (AxisSetting& e : out.axes)
          if (e.name == a.feeds && e.kind == AxisKind::Keys) eraseKeys(sideKeys(e, a), a.defaultKeys);
        for (KeyCode k : b.keys) sideKeys(keysEntry(out, a), a).push_back(k);
      }
      if (b.padChosen) {
        // Removal has to come first, or choosing the default control again would add it and then
        // take it away.
        removePad(out, a);
        addPad(out, a, b.pad);
      }
    }
    // Components that read fixed keys hear the chosen ones. An action whose component reads no
    // pad button gets its pad button joined to its keys, so the bike's gear keys shift on the
    // shoulder buttons too; the pad buttons a component reads stay as they are until rebound.
    std::vector<KeyCode> pad;
    if (b.pad.kind == PadControl::Kind::Button) pad.push_back(gamepadButtonKey(b.pad.index));
    for (KeyCode k : a.fixedKeys) {
      // gearUp with no choice maps PageUp to PageUp plus button 5; pause has fixedPad buttons, so
      // P maps to keys alone.
      std::vector<KeyCode> to = b.keyChosen ? b.keys : std::vector<KeyCode>{k};
      if (a.fixedPad.empty()) to.insert(to.end(), pad.begin(), pad.end());
      remap.entries.emplace_back(k, to);
    }
    // With pause rebound to button 3, buttons 8 and 11 both map to button 3; with its pad control
    // unbound, pad is empty and both map to an empty list.
    if (b.padChosen)
      for (KeyCode k : a.fixedPad) remap.entries.emplace_back(k, pad);
  }
  return out;
}

}  // namespace platform
