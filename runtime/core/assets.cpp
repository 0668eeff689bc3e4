#include "platform/assets.h"

#include <cstdlib>
#include <system_error>

namespace tethered {

namespace {
std::filesystem::path Locate() {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (const char* env = std::getenv("TETHERED_ASSET_DIR"); env && *env) return fs::path(env);
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path();
         dir = dir.parent_path()) {
      if (fs::is_directory(dir / "assets" / "sounds", ec)) return dir / "assets";
    }
  }
  return fs::path(TETHERED_ASSET_DIR);
}
}  // namespace

const std::filesystem::path& AssetDir() {
  static const std::filesystem::path dir = Locate();
  return dir;
}

std::filesystem::path AssetPath(std::string_view relative) { return AssetDir() / relative; }

}  // namespace tethered
