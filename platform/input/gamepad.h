#pragma once
// What components ask of the player's gamepad beyond its buttons and sticks (those come through
// Input and VirtualInput): a short rumble where the pad has one.
namespace platform {

class Gamepad {
 public:
  // Shakes the pad that drives for `seconds` at `strength` (0..1). Nothing happens without a pad.
  static void rumble(float strength, float seconds);
  // The pads plugged in now; the first of them drives.
  static int connectedCount();

  // The last rumble asked for (for tests; also counted without a pad).
  struct Request {
    float strength = 0, seconds = 0;
    long count = 0;
  };
  static Request lastRumble();

  // The engine side: the system that owns the pads answers these.
  struct Backend {
    virtual ~Backend() = default;
    virtual void rumble(float strength, float seconds) = 0;
    virtual int connectedCount() const = 0;
  };
  static void setBackend(Backend* backend);
};

}  // namespace platform
