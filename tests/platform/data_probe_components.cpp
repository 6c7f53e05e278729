/*
 * Defines the probe components' out-of-line methods and registers the probes, their enum and their
 * records under the names that scene files use. Scene text reaches a member by its registered
 * name: a field to set, or a method that a binding calls. The creation hook stores what it finds
 * at that moment, so a test can check afterwards that fields and references were already set. The
 * service methods forward to the engine, the store and the app, so a binding in a scene can drive
 * them.
 */
#include "data_probe_components.h"

#include "platform/app/services.h"
#include "platform/core/engine.h"
#include "platform/data/field_writing.h"
#include "platform/data/store.h"

namespace probes {

// One list for the whole process, made on the first call, so calls on different probes keep their
// common order. It outlives a test; nothing here empties it.
std::vector<std::string>& TestProbe::journal() {
  static std::vector<std::string> j;
  return j;
}

void TestProbe::onCreate() {
  ++creations;
  // Resolved now and kept as a bool, because looking at peer after loading could not tell whether
  // it was set in time.
  createdWithPeer = peer.get() != nullptr;
  createdCount = count;
}

void TestProbe::Load(const std::string& scene) { engine().scenes().loadScene(scene); }
void TestProbe::Save(int value) { platform::Store::instance().setInt("probe", value); }
void TestProbe::Open(const std::string& url) { platform::App::openUrl(url); }
void TestProbe::Quit() { platform::App::quit(); }

}  // namespace probes

using probes::ProbeCurve;
using probes::ProbeFamily;
using probes::ProbeFamilyHigh;
using probes::ProbeFamilyLow;
using probes::ProbeMode;
using probes::ProbeNested;
using probes::TestOther;
using probes::TestProbe;

// The strings are the exact spellings a scene may use; a name outside the list, such as
// "Sideways", fails the load.
SKIDLINE_ENUM(ProbeMode, {{"Slow", ProbeMode::Slow}, {"Fast", ProbeMode::Fast}, {"Wild", ProbeMode::Wild}});

// A field the scene leaves out keeps its initializer: {"slip": 1} leaves value at 1.
SKIDLINE_RECORD(ProbeCurve) {
  platform::dumpedField(r, "slip", &ProbeCurve::slip);
  platform::dumpedField(r, "value", &ProbeCurve::value);
  platform::dumpedField(r, "marker", &ProbeCurve::marker);
}

SKIDLINE_RECORD(ProbeNested) {
  platform::dumpedField(r, "curve", &ProbeNested::curve);
  platform::dumpedField(r, "steps", &ProbeNested::steps);
}

// This name is what scenes write as "type", what bindings write as "component" and what overrides
// use as a key. A field added to the class needs a line here too, or a scene that sets it fails
// with an unknown field.
SKIDLINE_REGISTER(TestProbe, "Tests.TestProbe") {
  platform::dumpedField(r, "flag", &TestProbe::flag);
  platform::dumpedField(r, "count", &TestProbe::count);
  platform::dumpedField(r, "speed", &TestProbe::speed);
  platform::dumpedField(r, "precise", &TestProbe::precise);
  platform::dumpedField(r, "small", &TestProbe::small);
  platform::dumpedField(r, "label", &TestProbe::label);
  platform::dumpedField(r, "mode", &TestProbe::mode);
  platform::dumpedField(r, "size", &TestProbe::size);
  platform::dumpedField(r, "offset", &TestProbe::offset);
  platform::dumpedField(r, "weights", &TestProbe::weights);
  platform::dumpedField(r, "tint", &TestProbe::tint);
  platform::dumpedField(r, "area", &TestProbe::area);
  platform::dumpedField(r, "turn", &TestProbe::turn);
  platform::dumpedField(r, "target", &TestProbe::target);
  platform::dumpedField(r, "anchor", &TestProbe::anchor);
  platform::dumpedField(r, "peer", &TestProbe::peer);
  platform::dumpedField(r, "list", &TestProbe::list);
  platform::dumpedField(r, "peers", &TestProbe::peers);
  platform::dumpedField(r, "numbers", &TestProbe::numbers);
  platform::dumpedField(r, "words", &TestProbe::words);
  platform::dumpedField(r, "switches", &TestProbe::switches);
  platform::dumpedField(r, "curve", &TestProbe::curve);
  platform::dumpedField(r, "nested", &TestProbe::nested);
  platform::dumpedField(r, "curves", &TestProbe::curves);
  platform::dumpedField(r, "onFire", &TestProbe::onFire);
  r.method("Ping", &TestProbe::Ping);
  r.method("Say", &TestProbe::Say);
  r.method("Count", &TestProbe::Count);
  r.method("Scale", &TestProbe::Scale);
  r.method("Toggle", &TestProbe::Toggle);
  r.method("Aim", &TestProbe::Aim);
  r.method("Place", &TestProbe::Place);
  r.method("Fire", &TestProbe::Fire);
  r.method("Load", &TestProbe::Load);
  r.method("Save", &TestProbe::Save);
  r.method("Open", &TestProbe::Open);
  r.method("Quit", &TestProbe::Quit);
}

SKIDLINE_REGISTER(TestOther, "TestOther") { platform::dumpedField(r, "value", &TestOther::value); }

// The field pointer belongs to the family class, but each member's own constructor sets the start
// value: 1 here, 2 for the next.
SKIDLINE_REGISTER_AS(ProbeFamilyLow, ProbeFamily, "ProbeFamilyLow") { platform::dumpedField(r, "level", &ProbeFamily::level); }
SKIDLINE_REGISTER_AS(ProbeFamilyHigh, ProbeFamily, "ProbeFamilyHigh") { platform::dumpedField(r, "level", &ProbeFamily::level); }
