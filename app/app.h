#pragma once
#include <string>
#include <vector>

namespace tethered::app {

// Runs `tethered` with these arguments (without the program name); returns the exit status.
int Run(const std::vector<std::string>& args);

}  // namespace tethered::app
