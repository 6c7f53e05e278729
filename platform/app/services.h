#pragma once
// Application services components may ask for: quitting, opening a link, capturing the screen.
#include <functional>
#include <string>
#include <vector>

namespace platform {

class App {
 public:
  static void quit();
  static bool quitRequested();

  // Opens a URL with the system opener, the URL passed as one argument and no shell. Only
  // http, https, mailto and market links are opened; headless runs record the URL instead.
  static bool openUrl(const std::string& url);
  static const std::vector<std::string>& openedUrls();
  static void setRecordOnly(bool recordOnly);
  static bool allowedScheme(const std::string& url);

  // Writes a PNG of the last rendered frame. Filled in by the renderer; without one it logs an error.
  // With `createNew` the file is created and must not exist yet, not even as a link (screenshots
  // the player takes); otherwise the file named is written over.
  static bool captureScreenshot(const std::string& path, bool createNew = false);
  static void setScreenCapture(std::function<bool(const std::string& path, bool createNew)> capture);
  static const std::vector<std::string>& screenshots();

  static void reset();
};

}  // namespace platform
