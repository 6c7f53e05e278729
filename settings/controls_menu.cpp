/*
 * Lets the player rebind each action's key and pad control through widgets looked up by name.
 * Choosing a cell records the action and the device to wait for; onFrame() then polls Controls
 * until a press is bound or the wait is given up, and finishListening() ends it. An empty
 * listening_ means that no cell is waiting. refresh() rebuilds the row texts from Controls and
 * that state, so it follows every change to either.
 */
#include "settings/controls_menu.h"

#include "platform/core/engine.h"
#include "platform/data/registry.h"
#include "platform/input/controls.h"
#include "platform/input/input.h"
#include "platform/ui/event_system.h"
#include "platform/ui/widgets.h"

using platform::Controls;
using platform::KeyCode;

namespace {
const platform::Color kClash{0.95f, 0.35f, 0.3f, 1};
}

template <class W>
W* ControlsMenu::widget(const std::string& name) const {
  // Gives a path such as "canvas/throttleKey". A missing object or component yields null, which
  // callers test, so a row may lack some of its widgets.
  platform::Object* o = engine().find(canvasPath + "/" + name);
  return o ? o->getComponent<W>() : nullptr;
}

void ControlsMenu::ListenKey(const std::string& action) { listen(action, false); }
void ControlsMenu::ListenPad(const std::string& action) { listen(action, true); }

void ControlsMenu::listen(const std::string& action, bool pad) {
  // Enter or Space bound to a cell also submits the cell: that press is the binding, not a new wait.
  long now = engine().frameCount();
  // The first test covers a cell submitted after onFrame() has bound the press in the same frame.
  // The second covers the submit coming first: restarting the wait would move listenFrom_ to the
  // next frame and the press would be lost.
  if (now == finishedAt_ || (action == listening_ && pad == listeningPad_ && now >= listenFrom_)) return;
  listening_ = action;
  listeningPad_ = pad;
  listenFrom_ = engine().frameCount() + 1;
  refresh();
}

void ControlsMenu::finishListening() {
  // Keep the cell selected, whatever the arrow key just pressed did to the selection.
  std::string cell = listening_ + (listeningPad_ ? "Pad" : "Key");
  // Cleared only once the cell's name has been built from it, and before refresh(), which would
  // otherwise still show the waiting prompt.
  listening_.clear();
  finishedAt_ = engine().frameCount();
  holdCell_ = cell;
  keepSelected();
  refresh();
}

void ControlsMenu::keepSelected() {
  if (auto* es = platform::EventSystem::current())
    if (auto* b = widget<platform::Button>(holdCell_)) es->setSelectedGameObject(&b->gameObject());
}

void ControlsMenu::ResetToDefaults() {
  listening_.clear();
  Controls::resetToDefaults();
  refresh();
}

void ControlsMenu::Back() { engine().scenes().loadScene(backScene); }

void ControlsMenu::onFrame() {
  if (listening_.empty()) {
    if (!holdCell_.empty()) {
      // Repeated in each idle frame until everything is let go, as a held key could move the
      // selection again.
      keepSelected();
      if (!Controls::anythingHeld()) holdCell_.clear();
    }
    // Reached only when no cell was waiting, so an Escape that ends a wait does not also leave the
    // screen in that call.
    if (platform::Input::getKeyDown(KeyCode::Escape)) Back();  // the leave key, wherever it was bound
    refresh();
    return;
  }
  if (engine().frameCount() < listenFrom_) return;
  std::optional<KeyCode> key = Controls::keyPressed();
  // Escape, or a pad button while a key is awaited (a pad player has no Escape), keeps the old one.
  if (key == KeyCode::Escape || (!listeningPad_ && Controls::padPressed())) {
    finishListening();
    return;
  }
  if (!listeningPad_ && key) {
    Controls::bindKey(listening_, *key);
    finishListening();
  } else if (listeningPad_) {
    // If bindPad() turns the control down, the wait simply goes on. Keys other than Escape are
    // ignored here.
    if (auto pad = Controls::padPressed(); pad && Controls::bindPad(listening_, *pad)) finishListening();
  }
}

void ControlsMenu::refresh() {
  for (const platform::ActionInfo& a : Controls::actions()) {
    bool waiting = a.id == listening_;
    if (auto* t = widget<platform::Text>(a.id + "Name")) t->setText(a.label);
    if (auto* b = widget<platform::Button>(a.id + "Key"))
      b->label = waiting && !listeningPad_ ? "press a key" : Controls::keyText(a.id);
    if (auto* b = widget<platform::Button>(a.id + "Pad"))
      b->label = waiting && listeningPad_ ? "press on the pad" : Controls::padText(a.id);
    if (auto* t = widget<platform::Text>(a.id + "Note")) {
      std::string note;
      // Two clashes read "also: a, b"; with none the note becomes empty, which clears an old
      // warning.
      for (const std::string& c : Controls::conflicts(a.id)) note += (note.empty() ? "also: " : ", ") + c;
      t->setText(note);
      t->color = kClash;
    }
  }
  if (auto* t = widget<platform::Text>("status"))
    t->setText(listening_.empty() ? "Choose a cell and press Enter (or click it), then the new key or pad control"
               : listeningPad_    ? "Press a pad button, or push a stick or trigger (Esc: keep as it was)"
                                  : "Press the new key (Esc or a pad button: keep as it was)");
}

SKIDLINE_REGISTER(ControlsMenu, "ControlsMenu") {
  r.field("canvasPath", &ControlsMenu::canvasPath);
  r.field("backScene", &ControlsMenu::backScene);
  r.method("ListenKey", &ControlsMenu::ListenKey);
  r.method("ListenPad", &ControlsMenu::ListenPad);
  r.method("ResetToDefaults", &ControlsMenu::ResetToDefaults);
  r.method("Back", &ControlsMenu::Back);
}
