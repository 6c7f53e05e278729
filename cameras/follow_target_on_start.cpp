/*
 * Writes its own transform into the follow cameras' one static target, replacing any earlier one.
 */
#include "cameras/follow_target_on_start.h"

#include "cameras/follow_camera.h"
#include "platform/data/registry.h"

void FollowTargetOnStart::onStart() { SmoothCameraFollow::setSharedTarget(transform()); }

SKIDLINE_REGISTER(FollowTargetOnStart, "FollowTargetOnStart") {}
