#pragma once
// Test-only components with one field of every kind a scene file can set, and operations of every
// bindable argument kind; the calls they receive are recorded.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/data/registry.h"

namespace probes {

enum class ProbeMode { Slow, Fast, Wild };

struct ProbeCurve {
  float slip = 0.4f;
  float value = 1;
  platform::Ref<platform::Object> marker;
};

struct ProbeNested {
  ProbeCurve curve;
  std::vector<int> steps;
};

class TestProbe : public platform::Component {
 public:
  bool flag = false;
  int count = 7;
  float speed = 1.5f;
  double precise = 0;
  unsigned char small = 0;
  std::string label = "default";
  ProbeMode mode = ProbeMode::Slow;
  platform::Vec2 size{1, 1};
  platform::Vec3 offset;
  platform::Vec4 weights;
  platform::Color tint;
  platform::Rect area;
  platform::Quat turn;
  platform::Ref<platform::Object> target;
  platform::Ref<platform::Transform> anchor;
  platform::Ref<TestProbe> peer;
  std::vector<platform::Ref<platform::Object>> list;
  std::vector<platform::Ref<TestProbe>> peers;
  std::vector<float> numbers;
  std::vector<std::string> words;
  std::vector<bool> switches;
  ProbeCurve curve;
  ProbeNested nested;
  std::vector<ProbeCurve> curves;
  platform::EventBindings onFire;

  // What the component saw when it was created, and the calls it received.
  bool createdWithPeer = false;
  int createdCount = -1;
  int creations = 0;
  std::vector<std::string> calls;
  static std::vector<std::string>& journal();

  void onCreate() override;
  void Ping() { note("Ping"); }
  void Say(const std::string& s) { note("Say:" + s); }
  void Count(int n) { note("Count:" + std::to_string(n)); }
  void Scale(float f) { note("Scale:" + std::to_string(f)); }
  void Toggle(bool b) { note(std::string("Toggle:") + (b ? "true" : "false")); }
  void Aim(platform::Object* o) { note("Aim:" + (o ? o->name() : std::string("null"))); }
  void Place(platform::Transform& t) { note("Place:" + t.gameObject().name()); }
  void Fire() { onFire.invoke(); }
  // Reach into the engine's services, for runner tests.
  void Load(const std::string& scene);
  void Save(int value);
  void Open(const std::string& url);
  void Quit();

 private:
  void note(const std::string& s) {
    calls.push_back(s);
    journal().push_back(name() + "." + s);
  }
};

// A second type, for "component" picks and references that must not fit.
class TestOther : public platform::Component {
 public:
  int value = 0;
};

// A family: its members register their fields on the family's class and differ in a default.
class ProbeFamily : public platform::Component {
 public:
  float level = 0;

 protected:
  explicit ProbeFamily(float start) : level(start) {}
};
class ProbeFamilyLow : public ProbeFamily {
 public:
  ProbeFamilyLow() : ProbeFamily(1) {}
};
class ProbeFamilyHigh : public ProbeFamily {
 public:
  ProbeFamilyHigh() : ProbeFamily(2) {}
};

}  // namespace probes
