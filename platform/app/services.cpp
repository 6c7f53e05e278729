/*
 * Keeps the process-wide state behind the services that components ask for: the quit flag, the
 * links opened and the screenshots taken. Link requests pass a scheme check, are recorded, and
 * reach the system opener only when record-only mode is off. Screenshots go through a capture
 * function that has to be installed first. Each run calls reset before it sets its own mode.
 */
#include "platform/app/services.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <thread>

#include "platform/core/engine.h"
#include "platform/core/log.h"

extern char** environ;

namespace platform {

namespace {
struct AppState {
  bool quit = false;
  bool recordOnly = true;
  std::vector<std::string> opened;
  std::vector<std::string> screenshots;
  std::function<bool(const std::string&, bool)> capture;
};
AppState& app() {
  static AppState s;
  return s;
}
}  // namespace

// The flag is set even when no engine exists; with one, its frame loop is asked to stop as well.
void App::quit() {
  app().quit = true;
  if (Engine* e = Engine::currentOrNull()) e->requestQuit();
}

bool App::quitRequested() { return app().quit; }

bool App::allowedScheme(const std::string& url) {
  auto colon = url.find(':');
  if (colon == std::string::npos) return false;
  std::string scheme = url.substr(0, colon);
  // The scheme is compared in lower case, so "HTTPS:" passes. The unsigned char parameter matters
  // because tolower is undefined for negative values.
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "market";
}

bool App::openUrl(const std::string& url) {
  if (!allowedScheme(url)) {
    Log::warning("Refused to open '" + url + "': only http, https, mailto and market links are opened");
    return false;
  }
  // Recorded before the opener is tried, so the list also holds links whose opener failed to
  // start.
  app().opened.push_back(url);
  if (app().recordOnly) return true;
  // The URL goes to the opener as a single argument; no shell ever sees it.
  std::string opener = "xdg-open";
  std::vector<char*> argv{opener.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    Log::warning("Could not start the link opener for '" + url + "'");
    return false;
  }
  // Reap the opener when it exits so it never lingers as a zombie.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  }).detach();
  // True means that the opener was started, not that it managed to open the link.
  return true;
}

const std::vector<std::string>& App::openedUrls() { return app().opened; }
void App::setRecordOnly(bool recordOnly) { app().recordOnly = recordOnly; }

bool App::captureScreenshot(const std::string& path, bool createNew) {
  if (!app().capture) {
    Log::error("Cannot capture '" + path + "': nothing is being rendered");
    return false;
  }
  bool ok = app().capture(path, createNew);
  if (ok) app().screenshots.push_back(path);
  return ok;
}

void App::setScreenCapture(std::function<bool(const std::string&, bool)> capture) { app().capture = std::move(capture); }
const std::vector<std::string>& App::screenshots() { return app().screenshots; }

void App::reset() {
  // The capture function is carried over, so a reset between runs does not detach the renderer.
  auto capture = app().capture;
  app() = AppState{};
  app().capture = capture;
}

}  // namespace platform
