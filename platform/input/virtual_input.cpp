/*
 * Static front for the virtual layer: each call goes to the state owned by the active InputSystem.
 * With no system alive, reads return 0 or false and writes are dropped.
 */
#include "platform/input/virtual_input.h"

#include "platform/input/input_system.h"

namespace platform {

namespace {
InputSystem* sys() { return InputSystem::active(); }
}  // namespace

// The system is passed along as well, because the state combines touch values with that system's
// settings, keys and overrides.
float VirtualInput::getAxis(std::string_view name) { return sys() ? sys()->virtualInput().axis(*sys(), name) : 0.0f; }
bool VirtualInput::getButton(std::string_view name) { return sys() && sys()->virtualInput().button(*sys(), name); }
bool VirtualInput::getButtonDown(std::string_view name) { return sys() && sys()->virtualInput().buttonDown(*sys(), name); }
bool VirtualInput::getButtonUp(std::string_view name) { return sys() && sys()->virtualInput().buttonUp(*sys(), name); }

void VirtualInput::setTouchAxis(SourceId source, std::string_view name, float value) {
  if (sys()) sys()->virtualInput().setTouchAxis(source, name, value);
}
// Goes by source alone, so it also releases a button the source holds.
void VirtualInput::releaseTouchAxis(SourceId source) {
  if (sys()) sys()->virtualInput().releaseSource(source);
}
void VirtualInput::setTouchButton(SourceId source, std::string_view name, bool down) {
  if (sys()) sys()->virtualInput().setTouchButton(source, name, down);
}

}  // namespace platform
