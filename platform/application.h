#pragma once
// The application as a whole: the game may ask it to end (a confirmed quit); the loop that runs
// the frames ends after the frame in which it was asked.
namespace tethered {

class Engine;

void RequestQuit(Engine& engine);
bool QuitRequested(Engine& engine);

}  // namespace tethered
