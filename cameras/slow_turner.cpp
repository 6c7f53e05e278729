/*
 * Adds a relative turn to whatever rotation the object already has, keeping no angle itself.
 */
#include "cameras/slow_turner.h"

#include "platform/data/registry.h"

void GRCamRotate::onFrame() { transform().rotate(platform::Vec3::up(), kDegreesPerFrame, platform::Space::Self); }

SKIDLINE_REGISTER(GRCamRotate, "GRCamRotate") {}
