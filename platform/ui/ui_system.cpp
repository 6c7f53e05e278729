/*
 * Runs the UI's frame: beginFrame reads input, hands pointers to widgets and navigation to the
 * event system, then guiBegin and guiEnd paint. Widgets get the first claim on a press; one that
 * lands on no widget is remembered, and its release goes to the immediate-mode GUI as a possible
 * click. beginFrame has to run before guiBegin, which hands those releases over. Canvases and GUI
 * share one draw list, submitted in guiEnd.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "platform/app/engine_setup.h"
#include "platform/render/screen.h"
#include "platform/ui/event_system.h"
#include "platform/ui/gui_context.h"
#include "platform/ui/touch_controls.h"

namespace platform {

namespace {
constexpr float kNavThreshold = 0.5f;
constexpr double kRepeatDelay = 0.5;  // seconds a held direction waits before repeating
constexpr double kRepeatRate = 0.1;

// Returns the direction plus one, leaving 0 for none. The larger axis decides and a tie goes to x:
// (0.6, 0.6) is Right, (0.3, -0.7) is Down, (0.4, 0.2) is 0.
int navCode(Vec2 v) {
  if (std::fabs(v.x) >= std::fabs(v.y)) {
    if (v.x >= kNavThreshold) return 1 + static_cast<int>(NavDirection::Right);
    if (v.x <= -kNavThreshold) return 1 + static_cast<int>(NavDirection::Left);
  }
  if (v.y >= kNavThreshold) return 1 + static_cast<int>(NavDirection::Up);
  if (v.y <= -kNavThreshold) return 1 + static_cast<int>(NavDirection::Down);
  return 0;
}

const bool kRegistered = registerSystemFactory(
    SystemOrder::Ui, [](Engine& engine, const RunOptions&) { engine.addSystem(std::make_unique<UiSystem>(engine)); });
}  // namespace

UiSystem::UiSystem(Engine& engine) : engine_(engine), measure_(textMeasurer()), gui_(std::make_unique<GuiContext>()) {
  followRendererScreen();
}
UiSystem::~UiSystem() = default;

void UiSystem::setTextMeasurer(TextMeasurer measure) { measure_ = std::move(measure); }

void UiSystem::followRendererScreen() {
  if (followScreen_) screen_ = {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

std::vector<Widget*> UiSystem::widgetsInDrawOrder() const {
  std::vector<Widget*> out;
  collectDrawOrder(out);
  return out;
}

// Fills the caller's vector so that its room can be reused. Capturing widgets go in by a second
// pass, which puts them last: drawn over the rest and, in widgetAt, hit first.
void UiSystem::collectDrawOrder(std::vector<Widget*>& out) const {
  out.clear();
  bool anyOnTop = false;  // open lists cover everything else
  engine_.forEachOfType<Widget>([&](Widget& w) {
    if (!w.visible()) return;
    if (w.capturing())
      anyOnTop = true;
    else
      out.push_back(&w);
  });
  if (anyOnTop)
    engine_.forEachOfType<Widget>([&](Widget& w) {
      if (w.visible() && w.capturing()) out.push_back(&w);
    });
}

Widget* UiSystem::widgetAt(Vec2 p) const {
  auto widgets = widgetsInDrawOrder();
  // Walks backwards, because the widget drawn last lies on top.
  for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
    Widget* w = *it;
    if (!w->takesPointer()) continue;
    if (w->screenRect(screen_).contains(p) || w->hitExtra(w->toCanvasPoint(p, screen_))) return w;
  }
  return nullptr;
}

void UiSystem::beginFrame() {
  followRendererScreen();
  if (source_)
    frameInput_ = source_();
  else
    readUiInput(engine_, frameInput_);
  // Releases last one frame; any that no GUI pass took are dropped here.
  guiReleases_.clear();
  // Touch pads appear before this frame's touches are hit-tested, so the touch that shows them
  // also presses the pad under it.
  engine_.forEachOfType<TouchOnly>([](TouchOnly& t) { t.followInput(); });
  handlePointers(frameInput_);
  handleNavigation(frameInput_);
}

void UiSystem::handlePointers(const UiInput& input) {
  // A pointer that vanished without a release (a lost touch) lets go of what it held.
  for (auto it = pressed_.begin(); it != pressed_.end();) {
    bool present =
        std::any_of(input.pointers.begin(), input.pointers.end(), [&](const UiPointer& p) { return p.id == it->first; });
    if (!present) {
      // The far-off point lies outside any real widget and the false says the release was not over
      // it, so the hold ends without counting as a click.
      if (Widget* w = it->second.get()) w->pointerUp(Vec2{-1e9f, -1e9f}, false);
      it = pressed_.erase(it);
    } else {
      ++it;
    }
  }
  for (const UiPointer& p : input.pointers) {
    // Positions that are not finite cannot be hit-tested, so such a pointer is skipped for this
    // frame.
    if (!std::isfinite(p.position.x) || !std::isfinite(p.position.y)) continue;
    if (p.down) {
      // A press outside an open list closes it and goes no further.
      bool closedList = false;
      for (Widget* w : widgetsInDrawOrder())
        if (w->capturing() && !w->screenRect(screen_).contains(p.position) &&
            !w->hitExtra(w->toCanvasPoint(p.position, screen_))) {
          w->cancel();
          closedList = true;
        }
      if (closedList) continue;
      if (Widget* w = widgetAt(p.position)) {
        // Held as a Ref and checked through get() on each later use, since the widget may be
        // destroyed while the pointer is down.
        pressed_[p.id] = Ref<Widget>(w);
        if (w->selectable())
          if (EventSystem* es = EventSystem::current()) es->setSelectedGameObject(&w->gameObject());
        w->pointerDown(w->toCanvasPoint(p.position, screen_));
      } else {
        guiPresses_[p.id] = p.position;
      }
    }
    // Looked up after the press was handled, so a pointer that goes down and up within one frame
    // still reaches pointerUp.
    auto held = pressed_.find(p.id);
    if (held != pressed_.end() && p.held && !p.down)
      if (Widget* w = held->second.get()) w->pointerDrag(w->toCanvasPoint(p.position, screen_));
    if (p.up) {
      if (held != pressed_.end()) {
        if (Widget* w = held->second.get()) {
          Vec2 local = w->toCanvasPoint(p.position, screen_);
          // The widget under the pointer is looked up again, so the flag is true only if the
          // release lands on the pressed widget with nothing covering it.
          w->pointerUp(local, widgetAt(p.position) == w);
        }
        pressed_.erase(held);
      } else if (auto gp = guiPresses_.find(p.id); gp != guiPresses_.end()) {
        // Keeps both ends of the press, because a GUI click needs its start and its end inside the
        // same rectangle.
        guiReleases_.push_back({gp->second, p.position, false});
        guiPresses_.erase(gp);
      }
    }
  }
  // Presses of pointers that are gone no longer count for the GUI either.
  std::erase_if(guiPresses_, [&](const auto& entry) {
    return std::none_of(input.pointers.begin(), input.pointers.end(), [&](const UiPointer& p) { return p.id == entry.first; });
  });
}

void UiSystem::handleNavigation(const UiInput& input) {
  EventSystem* es = EventSystem::current();
  int code = navCode(input.navigation);
  double now = engine_.time().unscaledTime;
  if (es && code != 0) {
    bool fresh = code != lastNavCode_;
    // A new direction moves at once, a held one on a timer: held from time 0 it moves at about 0,
    // 0.5, 0.6 and 0.7 seconds, each on the first frame that reaches the time.
    if (fresh || now >= nextRepeat_) {
      es->move(static_cast<NavDirection>(code - 1));
      nextRepeat_ = now + (fresh ? kRepeatDelay : kRepeatRate);
    }
  }
  // A tap too short to be held in any frame moves once.
  if (int tap = navCode(input.navigationTap); es && tap != 0 && code == 0) es->move(static_cast<NavDirection>(tap - 1));
  lastNavCode_ = code;
  if (!es) return;
  if (input.submit) es->submit();
  if (input.cancel) es->cancel();
}

void UiSystem::paintCanvases() {
  UiPainter painter(items_, screen_);
  EventSystem* es = EventSystem::current();
  Widget* selected = es ? es->selectedWidget() : nullptr;
  collectDrawOrder(drawOrder_);
  for (Widget* w : drawOrder_) {
    // Set for each widget, as neighbours in the draw order may belong to different canvases with
    // different scales.
    painter.setCanvas(w->canvas());
    w->draw(painter, w == selected);
  }
}

void UiSystem::guiBegin() {
  items_.clear();
  paintCanvases();  // record_ is refilled in place by the pass
  gui_->begin(screen_, measure_, std::move(guiReleases_), items_, record_);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly before it is filled
  // again.
  guiReleases_.clear();
}

void UiSystem::guiEnd() {
  gui_->end();
  submitDrawList(items_);
}

// Clicks an object directly, with no pointer or hit test, so a widget covered by another can still
// be clicked. If it has several of these components, the button goes before the toggle and the
// toggle before the dropdown.
bool UiSystem::clickObject(Object& object, std::string& error) {
  if (!object.activeInHierarchy()) {
    error = "object '" + object.name() + "' is not active";
    return false;
  }
  if (Button* b = object.getComponent<Button>()) return b->click(), true;
  if (Toggle* t = object.getComponent<Toggle>()) return t->click(), true;
  if (Dropdown* d = object.getComponent<Dropdown>()) return d->click(), true;
  error = "object '" + object.name() + "' has no button, toggle or dropdown";
  return false;
}

}  // namespace platform
