#pragma once
#include <string>
#include <vector>

namespace tethered {
class Engine;
}

namespace tethered::app {

// The names `--press` accepts now: active buttons that take presses, once each, in creation
// order.
std::vector<std::string> PressableButtons(Engine& engine);

// Runs `tethered` with these arguments (without the program name); returns the exit status.
int Run(const std::vector<std::string>& args);

}  // namespace tethered::app
