#pragma once
// Directories that a power cut cannot take away once they are made.
#include <filesystem>
#include <system_error>

namespace tethered {

// As std::filesystem::create_directories, then syncs the parent of each directory it made: a new
// directory's name is on the disk only once its parent has been synced, and a store synced inside
// it is lost with it until then.
void CreateDurableDirectories(const std::filesystem::path& dir, std::error_code& ec);

}  // namespace tethered
