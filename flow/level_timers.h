#pragma once
// Level countdowns: from the level's first frame the remaining time counts down in scaled game
// time on a "Time Left:" label; once it has run out, the time-up display is switched on and the
// member's list of objects is switched off, every frame from then on.
#include <string>
#include <vector>

#include "flow/family.h"
#include "platform/core/component.h"
#include "platform/core/lifetime.h"

namespace platform {
class Text;
}

class CountdownTimer : public platform::Component {
 public:
  // The objects a member may switch off at time-up, named as the levels' data names them.
  using Slot = platform::Ref<platform::Object> CountdownTimer::*;
  struct Row {
    float startTime;                       // seconds
    std::vector<const char*> switchedOff;  // in the order they are switched off
  };
  explicit CountdownTimer(const Row& row);
  template <class T>
  static void describe(platform::TypeBuilder<T>& r, const Row& row);
  // The slot named `name`, or null.
  static Slot slot(const char* name);

  platform::Ref<platform::Text> text;
  platform::Ref<platform::Object> Ball;
  platform::Ref<platform::Object> BallS, RI, BR, HD, LF, RH, CT, CM, RT, CamB, CamM, CB, CB2, CB3, PS, PS2, RD, RD2;
  platform::Ref<platform::Object> E1, E2, E3, E4, E5, E6, E7, E8, E9;

  void onFrame() override;
  float remaining() const { return timeLeft; }
  const Row& row() const { return *row_; }

 private:
  const Row* row_;
  std::vector<Slot> switchedOff_;
  float timeLeft;
};

SKIDLINE_FAMILY_MEMBER(CountDown, CountdownTimer);
SKIDLINE_FAMILY_MEMBER(CountDown1, CountdownTimer);
SKIDLINE_FAMILY_MEMBER(CountDown10, CountdownTimer);
SKIDLINE_FAMILY_MEMBER(CountDown11, CountdownTimer);
SKIDLINE_FAMILY_MEMBER(CountDown13, CountdownTimer);
SKIDLINE_FAMILY_MEMBER(CountDown14, CountdownTimer);
SKIDLINE_FAMILY_MEMBER(CountDown15, CountdownTimer);
SKIDLINE_FAMILY_MEMBER(CountDown19, CountdownTimer);
SKIDLINE_FAMILY_MEMBER(CountDown2E, CountdownTimer);
SKIDLINE_FAMILY_MEMBER(CountDown4, CountdownTimer);
SKIDLINE_FAMILY_MEMBER(CountDown4H, CountdownTimer);
SKIDLINE_FAMILY_MEMBER(CountDown4T, CountdownTimer);
SKIDLINE_FAMILY_MEMBER(CountDown9, CountdownTimer);
