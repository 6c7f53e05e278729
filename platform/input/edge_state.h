#pragma once
// A held/not-held signal seen per rendered frame. Changes arrive at any time; latch() at the
// start of a frame fixes what the frame reads. A press and release that both happen between two
// frames still give that frame its down and up edges.
namespace platform {

struct EdgeState {
  bool raw = false;
  bool pressedSinceLatch = false;
  bool releasedSinceLatch = false;
  bool held = false;
  bool down = false;
  bool up = false;
  bool heldBefore = false;  // held in the previous frame

  void set(bool isDown) {
    if (isDown && !raw) pressedSinceLatch = true;
    if (!isDown && raw) releasedSinceLatch = true;
    raw = isDown;
  }
  void latch() {
    heldBefore = held;
    down = pressedSinceLatch;
    up = releasedSinceLatch;
    held = raw;
    pressedSinceLatch = releasedSinceLatch = false;
  }
};

}  // namespace platform
