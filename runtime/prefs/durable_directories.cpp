#include "runtime/prefs/durable_directories.h"

#include <vector>

#include "runtime/prefs/store_files.h"

namespace tethered {

namespace fs = std::filesystem;

void CreateDurableDirectories(const fs::path& dir, std::error_code& ec) {
  std::vector<fs::path> made;
  for (fs::path p = dir; !p.empty(); p = p.parent_path()) {
    std::error_code statError;
    if (fs::symlink_status(p, statError).type() != fs::file_type::not_found) break;
    made.push_back(p);
    if (p == p.parent_path()) break;
  }
  fs::create_directories(dir, ec);
  if (ec) return;
  // Top down, so each name is synced into a parent whose own name is already on the disk.
  for (auto it = made.rbegin(); it != made.rend(); ++it) prefs::SyncDirectory(it->parent_path());
}

}  // namespace tethered
