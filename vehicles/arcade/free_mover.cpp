/*
 * Moves and turns its object from two axes, scaled by frame time so speed doesn't depend on frame
 * rate.
 */
#include "vehicles/arcade/free_mover.h"

#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/data/registry.h"
#include "platform/input/virtual_input.h"

using namespace platform;

void drive::onFrame() {
  float v = VirtualInput::getAxis("Vertical");
  float h = VirtualInput::getAxis("Horizontal");
  float dt = Time::deltaTime();
  transform().translate(Vec3::forward() * (v * speed * dt), Space::Self);
  // Turning comes second, so this frame's move used the old heading.
  transform().rotate(Vec3::up(), h * rotationSpeed * dt, Space::Self);
}

// Its rates are fixed; nothing is authored.
SKIDLINE_REGISTER(drive, "drive") {}
