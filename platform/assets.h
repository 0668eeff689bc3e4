#pragma once
// Where the game's data files live.
#include <filesystem>
#include <string_view>

namespace tethered {

// The assets folder: $TETHERED_ASSET_DIR, else "assets" beside the executable's folder, else
// the source tree's folder the build was made from.
const std::filesystem::path& AssetDir();
std::filesystem::path AssetPath(std::string_view relative);

}  // namespace tethered
