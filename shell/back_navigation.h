#pragma once
// The platform's back action (a phone's back button, Escape on a desktop): taps the first
// shown button that leaves the current page, closest first. A page of the level takes its own
// way out (Resume, Retry, Next, the pre-fail popup's close, the instruction's dismissal) or
// nothing; only a level with no page up is paused.
#include "platform/engine.h"

namespace tethered {

// Returns the name of the button it tapped, or empty when nothing leads back.
std::string GoBack(Engine& engine);

// A pad's start button: in a level with no page up it pauses, and on the pause page it resumes;
// anywhere else nothing. Returns the name of the button it tapped.
std::string StartButton(Engine& engine);
// Pauses a level that is being played (the pad in use was pulled out); never resumes one.
bool PauseLevel(Engine& engine);

}  // namespace tethered
