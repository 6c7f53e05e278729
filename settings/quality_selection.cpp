#include "settings/quality_selection.h"

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/data/registry.h"
#include "platform/data/store.h"
#include "platform/render/quality_settings.h"
#include "platform/ui/gui.h"
#include "platform/ui/widgets.h"
#include "settings/gui_sizing.h"

using namespace platform;

namespace {
// Empty labels that push the quality buttons towards the right of the row.
const char* const kWide = "                  ";  // 18 spaces
const char* const kNarrow = "            ";      // 12 spaces
const char* const kSpacers[] = {kWide, kWide, kNarrow, kWide, kWide, kWide};
}  // namespace

void Quality::onGui() {
  std::vector<std::string> names = QualitySettings::names();
  GuiLayout::beginHorizontal();
  for (const char* spacer : kSpacers) GuiLayout::label(spacer);
  settings_gui::fitButtonFontToScreen();
  for (size_t i = 0; i < names.size(); ++i)
    if (GuiLayout::button(names[i])) QualitySettings::setQualityLevel(static_cast<int>(i), true);
  GuiLayout::endHorizontal();
}

void SetQ::SetQuality(int qualityIndex) { QualitySettings::setQualityLevel(qualityIndex, true); }

void Dropd::onCreate() {
  _dropdown = getComponent<Dropdown>();
  if (!_dropdown) {
    Log::error("Dropd on '" + gameObject().name() + "': the object has no Dropdown; the quality choice is not kept");
    return;
  }
  // The dropdown may outlive this component; the handler checks that it is still there.
  _dropdown->onValueChanged.addListener([self = Ref<Dropd>(this)] {
    if (Dropd* d = self.get()) d->storeValue();
  });
}

void Dropd::onStart() {
  if (Dropdown* d = _dropdown.get()) d->setValue(Store::instance().getInt(PrefName, kFirstRunIndex));
}

void Dropd::storeValue() {
  Dropdown* d = _dropdown.get();
  if (!d) return;
  Store& store = Store::instance();
  store.setInt(PrefName, d->value());
  store.save();
}

SKIDLINE_REGISTER(Quality, "Quality") {}
SKIDLINE_REGISTER(SetQ, "SetQ") { r.method("SetQuality", &SetQ::SetQuality); }
SKIDLINE_REGISTER(Dropd, "Dropd") {}
