#pragma once
// The player's camera options from the Options screen, as the cameras that trail the player's
// vehicle apply them: a factor on the distance behind it, and a change of the field of view from
// the usual 60 degrees. Both leave the view as designed at their defaults (1 and 60).
namespace player_view {

float distanceFactor();
float fieldOfViewChange();

}  // namespace player_view
