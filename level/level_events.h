#pragma once
// The level's lines in the event trace: outcomes as they are decided and save points collected.
#include "platform/engine.h"

namespace tethered {

// {"kind":"outcome","what":what,"level":N,"left":S} (+ "reward" on "complete").
void EmitOutcome(Engine& engine, const char* what);
void EmitSavePoint(Engine& engine);

}  // namespace tethered
