/*
 * Finds the directory that holds the game's assets and reads whole files from it, or from whatever
 * source has been installed in its place. A read goes through one process-wide source, which is
 * created on first use as a folder over the located directory. A folder may own a second source
 * that it asks for files it does not have, so sources can be chained. Failures come back as an
 * asset carrying an error text, not as an exception.
 */
#include "platform/assets.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace tethered {

namespace {
namespace fs = std::filesystem;

fs::path Locate() {
  std::error_code ec;
  // An environment value wins without a check that the directory exists; an empty one counts as
  // unset.
  if (const char* env = std::getenv("TETHERED_ASSET_DIR"); env && *env) return fs::path(env);
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Climbs from the executable's directory towards the root, so a binary in build/bin still
    // finds an assets directory beside build. The root itself is not tried.
    for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path();
         dir = dir.parent_path()) {
      if (fs::is_directory(dir / "assets" / "sounds", ec)) return dir / "assets";
    }
  }
  return fs::path(TETHERED_ASSET_DIR);
}

Asset Failed(std::string_view name, const std::string& why, bool missing = false) {
  Asset a;
  a.error = "asset \"" + std::string(name) + "\": " + why;
  a.missing = missing;
  return a;
}

// Names are relative paths that stay inside the assets.
bool AcceptableName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos)
    return false;
  // Compares whole path parts, so "a..b" passes while "a/../b" is refused even though it would end
  // up inside.
  for (const auto& part : fs::path(name))
    if (part == "..") return false;
  return true;
}

class Folder final : public AssetSource {
 public:
  Folder(fs::path dir, std::unique_ptr<AssetSource> fallback)
      : dir_(std::move(dir)), fallback_(std::move(fallback)) {}

  Asset Read(std::string_view name) const override {
    if (!AcceptableName(name)) return Failed(name, "not a name inside the assets");
    const fs::path path = dir_ / fs::path(name);
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (!fs::exists(status)) {
      // Only a file that does not exist is passed on. A directory, an oversized file or a failed
      // read under this name is an error here and is not hidden by the fallback's copy.
      if (fallback_) return fallback_->Read(name);
      return Failed(name, "no such file in " + dir_.string(), true);
    }
    if (fs::is_directory(status)) return Failed(name, path.string() + " is a directory");
    if (!fs::is_regular_file(status)) return Failed(name, path.string() + " is not a file");
    const uintmax_t size = fs::file_size(path, ec);
    if (ec) return Failed(name, path.string() + ": " + ec.message());
    if (size > kMaxAssetBytes) return Failed(name, path.string() + " is too large");
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return Failed(name, path.string() + ": " + std::strerror(errno));
    Asset a;
    a.bytes.resize(static_cast<size_t>(size));
    const size_t got = a.bytes.empty() ? 0 : std::fread(a.bytes.data(), 1, a.bytes.size(), f);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    // A file that shrank after its size was taken gives fewer bytes than expected and fails here,
    // so a partial asset is not returned.
    if (failed || got != a.bytes.size()) return Failed(name, path.string() + ": read failed");
    return a;
  }

 private:
  fs::path dir_;
  std::unique_ptr<AssetSource> fallback_;
};

std::unique_ptr<AssetSource>& Current() {
  static std::unique_ptr<AssetSource> source;
  return source;
}

}  // namespace

const fs::path& AssetDir() {
  // Located once, on the first call; later changes to the environment have no effect.
  static const fs::path dir = Locate();
  return dir;
}

fs::path AssetPath(std::string_view relative) { return AssetDir() / relative; }

std::unique_ptr<AssetSource> AssetFolder(fs::path dir, std::unique_ptr<AssetSource> fallback) {
  return std::make_unique<Folder>(std::move(dir), std::move(fallback));
}

// Hands the previous source back to the caller, who can reinstall it later. It is null if none was
// set or created yet, and installing null makes the next ReadAsset build the default folder again.
std::unique_ptr<AssetSource> SetAssetSource(std::unique_ptr<AssetSource> source) {
  auto old = std::move(Current());
  Current() = std::move(source);
  return old;
}

Asset ReadAsset(std::string_view name) {
  try {
    auto& source = Current();
    if (!source) source = AssetFolder(AssetDir());
    return source->Read(name);
  } catch (const std::exception& e) {
    // A source may throw (allocation, a package reader); readers only ever see an error.
    return Failed(name, e.what());
  }
}

}  // namespace tethered
