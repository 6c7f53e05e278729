#pragma once
// Settings scenes in code: a 1280x720 screen with input and UI, a private preference store in a
// temporary folder, and GUI text measured as 10 px per character so layouts are exact. The GUI
// skin and the quality levels are put back afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/data/store.h"
#include "platform/render/quality_settings.h"
#include "platform/render/screen.h"
#include "platform/ui/gui.h"
#include "support/ui_fixture.h"

namespace test {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("skidline-settings-" + std::to_string(::getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    prefsPath = (dir / "prefs.json").string();
    store = std::make_unique<platform::Store>(prefsPath);
    platform::Store::setInstance(store.get());
    platform::Screen::setSize(1280, 720);
    ui = std::make_unique<UiFixture>();
    ui->t.engine.setStore(store.get());
    ui->ui->setTextMeasurer([](std::string_view t, float) { return platform::Vec2{10.0f * t.size(), 20}; });
  }
  void TearDown() override {
    ui.reset();
    platform::Store::setInstance(nullptr);
    store.reset();
    platform::Gui::skin() = platform::GuiSkin{};
    platform::QualitySettings::setLevels(platform::QualitySettings::builtInLevels(), 3);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // What a fresh run would read from the preference file.
  platform::Store reopenedStore() const { return platform::Store(prefsPath); }

  std::filesystem::path dir;
  std::string prefsPath;
  std::unique_ptr<platform::Store> store;
  std::unique_ptr<UiFixture> ui;
};

}  // namespace test
