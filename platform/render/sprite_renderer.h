#pragma once
// Sprites: a flat quad in the object's x-y plane, coloured and textured, seen from both sides.
#include <string>

#include "platform/core/component.h"

namespace platform {

class SpriteRenderer : public Component {
 public:
  Color color;
  Vec2 size{1, 1};     // m
  std::string sprite;  // procedural texture name; empty for a flat colour
};

}  // namespace platform
