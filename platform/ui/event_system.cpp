#include "platform/ui/event_system.h"

#include <cmath>
#include <vector>

#include "platform/core/engine.h"
#include "platform/data/registry.h"

namespace platform {

namespace {
// Enabled event systems, most recent last.
std::vector<Ref<EventSystem>>& liveSystems() {
  static std::vector<Ref<EventSystem>> systems;
  return systems;
}

Vec2 centre(Rect r) { return {r.x + r.width * 0.5f, r.y + r.height * 0.5f}; }

Vec2 directionVector(NavDirection d) {
  switch (d) {
    case NavDirection::Left: return {-1, 0};
    case NavDirection::Right: return {1, 0};
    case NavDirection::Up: return {0, -1};  // canvas y grows downwards
    case NavDirection::Down: return {0, 1};
  }
  return {};
}

// The first usable widget on an object.
Widget* usableWidgetOn(Object* o) {
  if (!o || !o->activeInHierarchy()) return nullptr;
  for (Widget* w : o->getComponents<Widget>())
    if (w->selectable()) return w;
  return nullptr;
}
}  // namespace

EventSystem* EventSystem::current() {
  auto& systems = liveSystems();
  for (auto it = systems.rbegin(); it != systems.rend(); ++it)
    if (EventSystem* s = it->get(); s && s->isActiveAndEnabled()) return s;
  return nullptr;
}

void EventSystem::onEnable() {
  auto& systems = liveSystems();
  std::erase_if(systems, [this](const Ref<EventSystem>& r) { return !r || r.get() == this; });
  systems.emplace_back(this);
  // A panel that opens again starts on its first widget, not where it was left.
  if (firstSelected) selected_ = firstSelected;
}

void EventSystem::onDisable() {
  std::erase_if(liveSystems(), [this](const Ref<EventSystem>& r) { return !r || r.get() == this; });
}

void EventSystem::onStart() {
  if (!selected_ && firstSelected) selected_ = firstSelected;
}

Widget* EventSystem::selectedWidget() const { return usableWidgetOn(selected_.get()); }

Widget* findNavigationTarget(const Widget& from, NavDirection direction) {
  Vec2 dir = directionVector(direction);
  Vec2 origin = centre(from.canvasRect());
  // Widgets within about 40 degrees of the direction come first: Left from a panel on the right
  // goes to the button level with it across the screen, not to a close one diagonally below.
  constexpr float kConeSlope = 0.84f;
  Widget* best = nullptr;
  float bestScore = 0;
  bool bestInCone = false;
  for (Widget* w : from.engine().findObjectsOfType<Widget>()) {
    if (w == &from || !w->selectable() || &w->gameObject() == &from.gameObject()) continue;
    Vec2 offset = centre(w->canvasRect()) - origin;
    float along = offset.x * dir.x + offset.y * dir.y;
    if (along <= 0) continue;
    float side = std::fabs(offset.x * dir.y - offset.y * dir.x);
    bool inCone = side <= along * kConeSlope;
    // Ahead and close wins; a widget straight ahead beats one further off to the side.
    float sqr = offset.x * offset.x + offset.y * offset.y;
    float score = along / sqr;
    if ((inCone && !bestInCone) || (inCone == bestInCone && score > bestScore)) {
      bestScore = score;
      best = w;
      bestInCone = inCone;
    }
  }
  return best;
}

void EventSystem::move(NavDirection direction) {
  Widget* now = selectedWidget();
  if (now && now->navigate(direction)) return;
  if (!now) {
    Widget* start = usableWidgetOn(firstSelected.get());
    if (!start)
      for (Widget* w : engine().findObjectsOfType<Widget>())
        if (w->selectable()) {
          start = w;
          break;
        }
    if (start) selected_ = Ref<Object>(start->gameObject());
    return;
  }
  if (Widget* next = findNavigationTarget(*now, direction)) selected_ = Ref<Object>(next->gameObject());
}

void EventSystem::submit() {
  if (Widget* w = selectedWidget()) w->submit();
}

void EventSystem::cancel() {
  if (Widget* w = selectedWidget()) w->cancel();
}

SKIDLINE_REGISTER(EventSystem, "EventSystem") { r.field("firstSelected", &EventSystem::firstSelected); }

}  // namespace platform
