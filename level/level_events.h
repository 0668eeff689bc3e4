#pragma once
// The level's lines in the event trace: outcomes as they are decided and save points collected.
#include <string>

#include "platform/engine.h"

namespace tethered {

// {"kind":"outcome","what":what,"level":N,"left":S} (+ "reward" on "complete").
void EmitOutcome(Engine& engine, const char* what);
// What ended the run in this level scene: the first "crash", "chain" or "timeout" decided since
// the level began or was last continued; empty when none was (a retry from the pause page).
std::string RunEndCause();
void EmitSavePoint(Engine& engine);

}  // namespace tethered
