#include "settings/quality_selection.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/app/engine_setup.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/registry.h"
#include "platform/data/store.h"
#include "platform/render/quality_settings.h"
#include "platform/render/screen.h"
#include "platform/ui/gui.h"
#include "platform/ui/widgets.h"
#include "settings/gui_sizing.h"

using namespace platform;

namespace {
// Empty labels that push the quality buttons towards the right of the row.
const char* const kWide = "                  ";  // 18 spaces
const char* const kNarrow = "            ";      // 12 spaces
const char* const kSpacers[] = {kWide, kWide, kNarrow, kWide, kWide, kWide};
// The label font of the spacers per pixel of screen width: the default size on a 1280 screen.
constexpr double kSpacerFontPerPixel = GuiStyle::kDefaultFontSize / 1280.0;

// Switches the quality and keeps the choice, as the dropdown does.
void chooseQuality(int index) {
  QualitySettings::setQualityLevel(index, true);
  Store& store = Store::instance();
  store.setInt(Dropd::PrefName, QualitySettings::getQualityLevel());
  store.save();
}

// Applies the stored choice before the first frame's scene starts, so every scene (not only
// Settings) runs at the quality the player chose.
class StoredQuality : public EngineSystem {
 public:
  void beginFrame() override {
    if (applied_) return;
    applied_ = true;
    if (int stored = storedQualityChoice(); stored >= 0) QualitySettings::setQualityLevel(stored, true);
  }

 private:
  bool applied_ = false;
};

const bool kRegistered = registerSystemFactory(
    SystemOrder::GameData, [](Engine& engine, const RunOptions&) { engine.addSystem(std::make_unique<StoredQuality>()); });
}  // namespace

int storedQualityChoice() {
  Store& store = Store::instance();
  return store.hasKey(Dropd::PrefName) ? store.getInt(Dropd::PrefName, 0) : -1;
}

void Quality::onGui() {
  std::vector<std::string> names = QualitySettings::names();
  GuiLayout::beginHorizontal();
  // The spacers shrink with the screen as the buttons do, so the row that fits a 1280-pixel
  // screen fits a narrow one too.
  GuiStyle& label = Gui::skin().label;
  const int labelFont = label.fontSize;
  label.fontSize = std::max(1, settings_gui::truncateToInt(Screen::width() * kSpacerFontPerPixel));
  for (const char* spacer : kSpacers) GuiLayout::label(spacer);
  label.fontSize = labelFont;
  settings_gui::fitButtonFontToScreen();
  for (size_t i = 0; i < names.size(); ++i)
    if (GuiLayout::button(names[i])) chooseQuality(static_cast<int>(i));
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
  // With nothing stored the dropdown shows the level the game already runs at: a first visit
  // to Settings must not change the picture.
  int stored = storedQualityChoice();
  if (Dropdown* d = _dropdown.get()) d->setValue(stored >= 0 ? stored : QualitySettings::getQualityLevel());
  seenChanges_ = QualitySettings::changeCount();
}

void Dropd::onFrame() {
  if (QualitySettings::changeCount() == seenChanges_) return;
  seenChanges_ = QualitySettings::changeCount();
  Dropdown* d = _dropdown.get();
  int level = QualitySettings::getQualityLevel();
  if (d && d->value() != level && level < static_cast<int>(d->options.size())) d->setValue(level);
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
