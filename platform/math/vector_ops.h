#pragma once
// Direction and length operations on 3D vectors: turning, measuring angles, stepping and clamping.
#include "platform/math/vector.h"

namespace platform {

// Turns current's direction towards target's by at most maxRadiansDelta and moves its length
// towards target's by at most maxMagnitudeDelta.
Vec3 rotateTowards(Vec3 current, Vec3 target, float maxRadiansDelta, float maxMagnitudeDelta);
// Unsigned angle in degrees, 0..180; 0 when either vector is zero.
float angleBetween(Vec3 a, Vec3 b);
// angleBetween, positive when turning from `from` to `to` is a positive Quat::angleAxis turn about axis.
float signedAngle(Vec3 from, Vec3 to, Vec3 axis);
// Steps cur towards target by at most maxDistance without passing it.
Vec3 moveTowards(Vec3 cur, Vec3 target, float maxDistance);
// v shortened to at most max length.
Vec3 clampMagnitude(Vec3 v, float max);
// Spherical interpolation: direction turns along the great circle, length is interpolated; t in 0..1.
Vec3 slerp(Vec3 a, Vec3 b, float t);
// dir mirrored about the plane with this normal (normal need not be unit length).
Vec3 reflect(Vec3 dir, Vec3 normal);

}  // namespace platform
