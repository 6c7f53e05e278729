#pragma once
// The minimap in a corner of the HUD: an overhead camera draws the ground round the player into an
// image of its own, turned so the car's heading points up, and the map marks the player, the
// rivals, the pickups still to take and the finish over it. Markers of rivals and the finish that
// are off the map wait on its edge, so the way to them stays readable.
#include <string>
#include <vector>

#include "platform/core/lifetime.h"
#include "platform/render/render_image.h"
#include "platform/ui/canvas.h"

namespace platform {
class Camera;
}

class Minimap : public platform::Widget {
 public:
  platform::Ref<platform::Transform> target;  // the player's vehicle
  platform::Ref<platform::Camera> mapCamera;  // drawn into the map's own image; made parallel here
  std::vector<platform::Ref<platform::Transform>> rivals;
  platform::Ref<platform::Transform> finish;
  std::string pickupTag = "Pick Up";
  float span = 180;       // metres of ground across the map
  float height = 150;     // of the map camera above the player
  int resolution = 256;   // pixels of the map image across
  float refreshTime = 1;  // seconds between looks for pickups by tag

  void onStart() override;
  void onLateFrame() override;
  void draw(platform::UiPainter& painter, bool selected) const override;

  // Where a world point falls on the map, 0..1 from the map's top left; outside 0..1 when off it.
  platform::Vec2 mapPoint(platform::Vec3 world) const;
  const platform::RenderImage& image() const { return image_; }
  // Pickups the map marks now: found by tag at the last look, still there and active.
  size_t pickupCount() const;

 private:
  void findPickups();

  platform::RenderImage image_;
  std::vector<platform::Ref<platform::Transform>> pickups_;
  float sinceRefresh_ = 0;
};
