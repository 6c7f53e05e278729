#pragma once
// The scene's canvas and the base of every retained widget placed on it. Widgets are laid out in
// the canvas's reference resolution (x, y from the top left); the canvas scales that resolution
// uniformly to fit the screen and centres it, so a menu keeps its proportions on any display.
#include "platform/core/component.h"
#include "platform/math/vector.h"
#include "platform/render/draw_list.h"

namespace platform {

class UiPainter;

class Canvas : public Component {
 public:
  Vec2 referenceResolution{1280, 720};  // canvas units (px at the reference screen size)

  // Uniform scale from canvas units to screen pixels, and the screen position of the canvas origin.
  float scaleFor(Vec2 screen) const;
  Vec2 originFor(Vec2 screen) const;
  Rect toScreen(Rect canvasRect, Vec2 screen) const;
  Vec2 toCanvas(Vec2 screenPoint, Vec2 screen) const;
};

// Canvas units to screen pixels for a canvas, or for the default reference resolution when null.
Rect canvasToScreen(const Canvas* canvas, Rect canvasRect, Vec2 screen);
float canvasScale(const Canvas* canvas, Vec2 screen);

// Directions of keyboard and gamepad navigation, in screen terms (up is towards the top).
enum class NavDirection { Left, Right, Up, Down };

// A retained widget: a rectangle on its canvas. The object's local scale stretches the rectangle
// from its top-left corner (a boost bar scaled to half width draws at half width).
class Widget : public Component {
 public:
  Rect rect;

  // The canvas above this widget, or null (then the default reference resolution applies).
  Canvas* canvas() const;
  // The rectangle with the object's local scale applied, in canvas units.
  Rect canvasRect() const;
  Rect screenRect(Vec2 screen) const;
  Vec2 toCanvasPoint(Vec2 screenPoint, Vec2 screen) const;
  // Drawn and hit only while enabled and active.
  bool visible() const { return isActiveAndEnabled(); }

  // Pointer and navigation hooks; the UI system calls them. `canvasPoint` is in canvas units.
  virtual bool takesPointer() const { return false; }  // hit-tested at all
  virtual bool selectable() const { return false; }    // reachable by navigation
  virtual void pointerDown(Vec2 /*canvasPoint*/) {}
  virtual void pointerDrag(Vec2 /*canvasPoint*/) {}
  virtual void pointerUp(Vec2 /*canvasPoint*/, bool /*overThis*/) {}
  virtual void submit() {}
  // Navigation the widget handles itself (a slider's left/right, an open dropdown's list); false
  // lets the event system move the selection.
  virtual bool navigate(NavDirection) { return false; }
  // True while the widget grabs navigation and clicks (an open dropdown list).
  virtual bool capturing() const { return false; }
  // The extra screen area a capturing widget covers (the open list), in canvas units.
  virtual bool hitExtra(Vec2 /*canvasPoint*/) const { return false; }
  virtual void cancel() {}
  virtual void draw(UiPainter& painter, bool selected) const = 0;
};

}  // namespace platform
