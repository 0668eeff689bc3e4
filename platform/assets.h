#pragma once
// The game's data files (sounds, pictures, fonts, data, settings), read by name through one
// reader, so a phone build can serve them from its package and tests from a stand-in folder.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tethered {

// What reading an asset gave: its bytes, or an error that names it and says why.
struct Asset {
  std::vector<uint8_t> bytes;
  std::string error;     // empty when read
  bool missing = false;  // no asset of that name (rather than one that cannot be read)
  explicit operator bool() const { return error.empty(); }
  std::string_view Text() const {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }
};

// Assets larger than this are refused: none of ours comes near it.
inline constexpr uintmax_t kMaxAssetBytes = 256u << 20;

// The bytes of the asset `name`, a relative path inside the assets ("data/vehicles.json",
// "sounds/click.wav"). A name that is empty, absolute or climbs out with "..", a missing file, a
// directory, an unreadable or oversized file give an error; nothing is thrown.
Asset ReadAsset(std::string_view name);

// Where assets come from. Every reader goes through the current source.
class AssetSource {
 public:
  virtual ~AssetSource() = default;
  virtual Asset Read(std::string_view name) const = 0;
};

// A folder of assets; names it does not hold are read from `fallback` when there is one.
std::unique_ptr<AssetSource> AssetFolder(std::filesystem::path dir,
                                         std::unique_ptr<AssetSource> fallback = nullptr);

// Replaces the source of every read (null: the assets folder again) and gives back the one it
// replaced. Set it before anything reads, not while other threads read.
std::unique_ptr<AssetSource> SetAssetSource(std::unique_ptr<AssetSource> source);

// The assets folder: $TETHERED_ASSET_DIR, else "assets" beside the executable's folder, else
// the source tree's folder the build was made from.
const std::filesystem::path& AssetDir();
std::filesystem::path AssetPath(std::string_view relative);

}  // namespace tethered
