#include <fcntl.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

#include "runtime/prefs/durable_directories.h"
#include "runtime/prefs/prefs_store.h"

namespace tethered {
namespace {

namespace fs = std::filesystem;

// The companions SQLite keeps next to a database; they travel with it.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

bool PathExists(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// Renames without ever replacing an existing file. Returns 0 or an errno value.
int RenameNoReplace(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int err = errno;
  if (err != EINVAL && err != ENOSYS) return err;
#endif
  // The file system cannot refuse atomically; a check first is the best left.
  if (PathExists(to)) return EEXIST;
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  if (std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local) == 0) return "unknown";
  return text;
}

// A backup stem that a killed move left with companions but without its main file; the main
// file belongs next to them.
std::optional<fs::path> InterruptedBackup(const fs::path& file) {
  const std::string prefix = file.filename().string() + ".unreadable-";
  std::error_code ec;
  for (auto it = fs::directory_iterator(file.parent_path(), ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    for (const char* suffix : kCompanionSuffixes) {
      const std::string_view sfx = suffix;
      if (name.size() <= sfx.size() || name.compare(name.size() - sfx.size(), sfx.size(), sfx) != 0)
        continue;
      const fs::path stem = file.parent_path() / name.substr(0, name.size() - sfx.size());
      if (!PathExists(stem)) return stem;
    }
  }
  return std::nullopt;
}

// Moves file and its companions to file.unreadable-<time>[-N]; returns the new name of file, or
// nullopt with *error set when it could not. The companions go first: a kill half-way leaves the
// -wal beside its backup name, never next to a fresh store that would drop it, and the next move
// puts the file with them.
std::optional<fs::path> MoveAside(const fs::path& file, std::string* error) {
  std::optional<fs::path> resumed = InterruptedBackup(file);
  const std::string stem = file.string() + ".unreadable-" + Timestamp();
  for (int n = 1; n <= 1000; ++n) {
    const fs::path backup =
        resumed ? *resumed : (n == 1 ? fs::path(stem) : fs::path(stem + "-" + std::to_string(n)));
    if (!resumed) {
      bool taken = PathExists(backup);
      for (const char* suffix : kCompanionSuffixes) {
        taken = taken || PathExists(backup.string() + suffix);
      }
      if (taken) continue;
    }
    for (const char* suffix : kCompanionSuffixes) {
      const fs::path companion = file.string() + suffix;
      if (!PathExists(companion)) continue;
      int err = RenameNoReplace(companion, backup.string() + suffix);
      if (err != 0) {
        // A stale -wal next to a fresh file would be replayed into it: stop here.
        *error = "could not move " + companion.string() + " to " + backup.string() + suffix + ": " +
                 std::strerror(err);
        return std::nullopt;
      }
    }
    int err = RenameNoReplace(file, backup);
    if (err == EEXIST && !resumed) continue;
    if (err != 0) {
      *error = "could not rename it to " + backup.string() + ": " + std::strerror(err);
      return std::nullopt;
    }
    return backup;
  }
  *error = "no free backup name next to it";
  return std::nullopt;
}

std::unique_ptr<PrefsStorage> InMemory() { return std::make_unique<MemoryPrefsStorage>(); }

std::unique_ptr<PrefsStorage> OpenStorage(const fs::path& dataDir, const PrefsWarn& warn) {
  auto say = [&warn](const std::string& message) {
    if (warn) warn(message);
  };
  const std::string notSaved = "; preferences will not be saved this run";

  std::error_code ec;
  fs::path dir = fs::absolute(dataDir.empty() ? fs::path(".") : dataDir, ec);
  if (ec) dir = dataDir;
  ec.clear();
  CreateDurableDirectories(dir, ec);
  if (ec) {
    say("prefs: cannot create the data directory " + dir.string() + " (" + ec.message() + ")" +
        notSaved);
    return InMemory();
  }
  // Absolute, so a directory named like "file:..." is never taken for an SQLite URI.
  const fs::path file = dir / kPrefsFileName;

  SqlitePrefsStorage::OpenResult opened = SqlitePrefsStorage::Open(file, warn);
  switch (opened.status) {
    case SqlitePrefsStorage::OpenStatus::kOk:
      return std::move(opened.storage);
    case SqlitePrefsStorage::OpenStatus::kReadOnly: {
      // Keep what is stored visible; changes live in memory only.
      auto memory = std::make_unique<MemoryPrefsStorage>();
      for (const auto& [key, value] : opened.storage->Entries()) memory->Set(key, value);
      say("prefs: " + file.string() +
          " is read-only; changes this run are kept in memory and will not be saved");
      return memory;
    }
    case SqlitePrefsStorage::OpenStatus::kUnavailable: {
      // A read-only data directory (or file system) still shows the progress stored there.
      std::string readError;
      std::optional<std::vector<StoredPref>> cells = ReadStoredPrefs(dir, &readError);
      if (!cells || cells->empty()) {
        say("prefs: cannot open " + file.string() + " (" + opened.error + ")" + notSaved);
        return InMemory();
      }
      auto memory = std::make_unique<MemoryPrefsStorage>();
      for (const StoredPref& cell : *cells)
        if (cell.value) memory->Set(cell.key, *cell.value);
      say("prefs: cannot write " + file.string() + " (" + opened.error +
          "); showing what is stored, and changes this run are kept in memory only");
      return memory;
    }
    case SqlitePrefsStorage::OpenStatus::kUnusable:
      break;
  }

  std::string moveError;
  std::optional<fs::path> backup = MoveAside(file, &moveError);
  if (!backup) {
    say("prefs: " + file.string() + " is not a usable preferences file (" + opened.error +
        ") and was left untouched: " + moveError + notSaved);
    return InMemory();
  }
  say("prefs: " + file.string() + " is not a usable preferences file (" + opened.error +
      "); moved it to " + backup->string() + " and started a fresh store");

  SqlitePrefsStorage::OpenResult fresh = SqlitePrefsStorage::Open(file, warn);
  if (fresh.status == SqlitePrefsStorage::OpenStatus::kOk) return std::move(fresh.storage);
  say("prefs: cannot create a fresh " + file.string() + " (" + fresh.error + ")" + notSaved);
  return InMemory();
}

}  // namespace

std::unique_ptr<PrefsStore> OpenPrefsStore(const std::filesystem::path& dataDir, PrefsWarn warn) {
  std::unique_ptr<PrefsStorage> storage;
  try {
    storage = OpenStorage(dataDir, warn);
  } catch (const std::exception& e) {
    if (warn)
      warn(std::string("prefs: could not open the store (") + e.what() + ")" +
           "; preferences will not be saved this run");
  } catch (...) {
    if (warn) warn("prefs: could not open the store; preferences will not be saved this run");
  }
  if (!storage) storage = InMemory();
  return std::make_unique<PrefsStore>(std::move(storage), std::move(warn));
}

}  // namespace tethered
