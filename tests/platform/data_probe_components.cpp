#include "data_probe_components.h"

#include "platform/app/services.h"
#include "platform/core/engine.h"
#include "platform/data/store.h"

namespace probes {

std::vector<std::string>& TestProbe::journal() {
  static std::vector<std::string> j;
  return j;
}

void TestProbe::onCreate() {
  ++creations;
  createdWithPeer = peer.get() != nullptr;
  createdCount = count;
}

void TestProbe::Load(const std::string& scene) { engine().scenes().loadScene(scene); }
void TestProbe::Save(int value) { platform::Store::instance().setInt("probe", value); }
void TestProbe::Open(const std::string& url) { platform::App::openUrl(url); }
void TestProbe::Quit() { platform::App::quit(); }

}  // namespace probes

using probes::ProbeCurve;
using probes::ProbeMode;
using probes::ProbeNested;
using probes::TestOther;
using probes::TestProbe;

SKIDLINE_ENUM(ProbeMode, {{"Slow", ProbeMode::Slow}, {"Fast", ProbeMode::Fast}, {"Wild", ProbeMode::Wild}});

SKIDLINE_RECORD(ProbeCurve) {
  r.field("slip", &ProbeCurve::slip);
  r.field("value", &ProbeCurve::value);
  r.field("marker", &ProbeCurve::marker);
}

SKIDLINE_RECORD(ProbeNested) {
  r.field("curve", &ProbeNested::curve);
  r.field("steps", &ProbeNested::steps);
}

SKIDLINE_REGISTER(TestProbe, "Tests.TestProbe") {
  r.field("flag", &TestProbe::flag);
  r.field("count", &TestProbe::count);
  r.field("speed", &TestProbe::speed);
  r.field("precise", &TestProbe::precise);
  r.field("small", &TestProbe::small);
  r.field("label", &TestProbe::label);
  r.field("mode", &TestProbe::mode);
  r.field("size", &TestProbe::size);
  r.field("offset", &TestProbe::offset);
  r.field("weights", &TestProbe::weights);
  r.field("tint", &TestProbe::tint);
  r.field("area", &TestProbe::area);
  r.field("turn", &TestProbe::turn);
  r.field("target", &TestProbe::target);
  r.field("anchor", &TestProbe::anchor);
  r.field("peer", &TestProbe::peer);
  r.field("list", &TestProbe::list);
  r.field("peers", &TestProbe::peers);
  r.field("numbers", &TestProbe::numbers);
  r.field("words", &TestProbe::words);
  r.field("switches", &TestProbe::switches);
  r.field("curve", &TestProbe::curve);
  r.field("nested", &TestProbe::nested);
  r.field("curves", &TestProbe::curves);
  r.field("onFire", &TestProbe::onFire);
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

SKIDLINE_REGISTER(TestOther, "TestOther") { r.field("value", &TestOther::value); }
