#pragma once
#include <functional>
#include <string>
#include <vector>

#include "runtime/render/render_system.h"
#include "runtime/window/window.h"

namespace tethered {
class Engine;
class Log;
}  // namespace tethered

namespace tethered::app {

// The names `--press` accepts now: active buttons that take presses, once each, in creation
// order.
std::vector<std::string> PressableButtons(Engine& engine);

// The quality tier asked for: `flag` (the --quality value) when given, else $TETHERED_QUALITY,
// else "quality" in assets/settings/graphics.json; Auto when none is set. A value other than
// lowest, low, high or auto is a warning on `log` (stderr without one) and counts as auto.
QualityChoice ChooseQuality(const std::string& flag, Log* log);

// Runs `tethered` with these arguments (without the program name); returns the exit status.
int Run(const std::vector<std::string>& args);

// Hands the engine of each later Run to `hook` as soon as it is built, before the first scene:
// benchmarks watch the game through systems of their own. None by default.
void SetEngineHook(std::function<void(Engine&)> hook);
// Lets `hook` change the window of each later windowed Run before it opens: tests ask for a
// small hidden window stepped in fixed frames. None by default.
void SetWindowHook(std::function<void(WindowOptions&)> hook);

}  // namespace tethered::app
