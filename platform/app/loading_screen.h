#pragma once
// The loading screen: one instance for the whole run, on an invisible object of its own that is
// kept across scenes. Load shows a loading scene at once and loads the target behind it with a
// whole-percent progress; LoadAdditive adds a scene to the open ones. A new request abandons the
// one still running. Hook subscriptions end with the component that made them.
#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/hook.h"
#include "platform/core/routine.h"

namespace platform {

class AsyncLoad;

class LoadingScreen : public Component {
 public:
  // The single instance; the first access creates it (in the running engine).
  static LoadingScreen& instance();
  // The instance if one exists, without creating it.
  static LoadingScreen* existing();

  // Shows `loadingSceneName` at once, then loads `sceneName` in the background. With manual
  // activation the target waits at 100 until Activate() is called.
  void Load(const std::string& sceneName, bool manualActivation, const std::string& loadingSceneName);
  // Loads `sceneName` in the background, added to the open scenes.
  void LoadAdditive(const std::string& sceneName);
  // Whole percent, 0..100, of the running load.
  int Progress() const { return progress_; }
  // Lets a load that holds back its activation proceed at its next check.
  void Activate() { activation_ = true; }
  bool activationFlag() const { return activation_; }
  bool loading() const { return running_; }

  Hook<> WaitingForActivation;
  Hook<> AdditiveLoadStarted;
  Hook<> AdditiveLoadFinished;

  void onFrame() override;
  void onDestroy() override;

 private:
  void abandonRunning();
  Routine loadSequence(std::string sceneName, bool manualActivation, std::string loadingSceneName, long generation);
  Routine additiveSequence(std::string sceneName, long generation);

  int progress_ = 0;
  bool activation_ = true;
  bool running_ = false;
  bool manual_ = false;
  long generation_ = 0;
  std::shared_ptr<AsyncLoad> load_;
};

}  // namespace platform
