#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "runtime/prefs/durable_directories.h"
#include "runtime/prefs/prefs_store.h"
#include "runtime/prefs/store_files.h"

namespace tethered {
namespace {

namespace fs = std::filesystem;
using namespace prefs;

// A move aside announces itself with an empty file named after its backup plus this, made
// before the first rename and removed after the last. A start that finds one finishes the move
// before SQLite opens the file: SQLite would make a new -wal and -shm next to it, in the way of
// the ones already moved.
constexpr std::string_view kMovingSuffix = ".moving";

std::string BackupPrefix(const fs::path& file) { return file.filename().string() + ".unreadable-"; }

// Names in file's directory that begin with prefix and end with suffix.
std::vector<fs::path> NamesLike(const fs::path& file, std::string_view prefix,
                                std::string_view suffix) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (auto it = fs::directory_iterator(file.parent_path(), ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (NameHas(it->path().filename().string(), prefix, suffix)) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Puts file's companions and then file itself under backup. Companions first: a kill half-way
// leaves the -wal beside its backup name, never next to a fresh store that would replay it.
bool MoveUnder(const fs::path& file, const fs::path& backup, std::string* error) {
  for (const char* suffix : kCompanionSuffixes) {
    const fs::path companion = file.string() + suffix;
    const fs::path target = backup.string() + suffix;
    if (!PathExists(companion)) continue;
    if (PathExists(target)) {
      // Only SQLite, opening the file after an earlier move had begun, makes a companion again:
      // an empty -wal, or a -shm (an index it rebuilds from the -wal). Neither holds anything.
      std::error_code ec;
      const bool empty = fs::is_regular_file(companion, ec) && fs::file_size(companion, ec) == 0;
      if ((empty && !ec) || std::string_view(suffix) == "-shm") {
        fs::remove(companion, ec);
        if (!ec) continue;
      }
      *error = "both " + companion.string() + " and " + target.string() + " exist";
      return false;
    }
    if (int err = RenameNoReplace(companion, target)) {
      // A stale -wal next to a fresh file would be replayed into it: stop here.
      *error = "could not move " + companion.string() + " to " + target.string() + ": " +
               std::strerror(err);
      return false;
    }
  }
  if (PathExists(file)) {
    if (int err = RenameNoReplace(file, backup)) {
      *error = "could not rename it to " + backup.string() + ": " + std::strerror(err);
      return false;
    }
  }
  SyncDirectory(file.parent_path());
  return true;
}

// Finishes every move aside that a kill (or a failure) left half done. Returns the backups it
// completed; false with *error set when one cannot be finished, and then file must not be
// opened this run.
bool FinishPendingMoves(const fs::path& file, std::vector<fs::path>* finished, std::string* error) {
  for (const fs::path& marker : NamesLike(file, BackupPrefix(file), kMovingSuffix)) {
    const std::string name = marker.string();
    const fs::path backup = name.substr(0, name.size() - kMovingSuffix.size());
    // The main file goes last: once its backup exists, the move was complete.
    if (!PathExists(backup) && PathExists(file)) {
      if (!MoveUnder(file, backup, error)) return false;
      finished->push_back(backup);
    }
    std::error_code ec;
    fs::remove(marker, ec);
  }
  return true;
}

// A backup that a move of an earlier build (one without the marker), killed half-way, left with
// companions but without its main file.
std::optional<fs::path> InterruptedBackup(const fs::path& file) {
  for (const char* suffix : kCompanionSuffixes) {
    for (const fs::path& companion : NamesLike(file, BackupPrefix(file), suffix)) {
      const std::string name = companion.string();
      const fs::path stem = name.substr(0, name.size() - std::string_view(suffix).size());
      if (!PathExists(stem)) return stem;
    }
  }
  return std::nullopt;
}

// Moves file and its companions to file.unreadable-<time>[-N]; returns the new name of file, or
// nullopt with *error set when it could not.
std::optional<fs::path> MoveAside(const fs::path& file, std::string* error) {
  const std::string stem = file.string() + ".unreadable-" + Timestamp();
  for (int n = 1; n <= 1000; ++n) {
    const fs::path backup = n == 1 ? fs::path(stem) : fs::path(stem + "-" + std::to_string(n));
    const fs::path marker = backup.string() + std::string(kMovingSuffix);
    bool taken = PathExists(backup) || PathExists(marker);
    for (const char* suffix : kCompanionSuffixes)
      taken = taken || PathExists(backup.string() + suffix);
    if (taken) continue;
    if (int err = CreateExclusive(marker)) {
      if (err == EEXIST) continue;
      *error = "could not create " + marker.string() + ": " + std::strerror(err);
      return std::nullopt;
    }
    SyncDirectory(file.parent_path());
    // On failure the marker stays, and the next start finishes the move.
    if (!MoveUnder(file, backup, error)) return std::nullopt;
    std::error_code ec;
    fs::remove(marker, ec);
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

  std::vector<fs::path> finished;
  std::string pendingError;
  if (!FinishPendingMoves(file, &finished, &pendingError)) {
    say("prefs: " + file.string() + " is half way to being set aside and could not be moved on (" +
        pendingError + ")" + notSaved);
    return InMemory();
  }
  // An earlier build's half-made move: the file left behind is what remains of the store moved
  // (without its -wal it may even look like an empty database), unless it holds keys of ours,
  // the player's since. SQLite must not open it first: it would make a new -wal and -shm.
  if (std::optional<fs::path> orphan = InterruptedBackup(file);
      orphan && fs::is_regular_file(file, ec)) {
    std::string why;
    std::optional<std::vector<StoredPref>> cells = ReadStoredPrefs(dir, &why);
    // On failure the file is judged as usual, and set aside under a new name if it must be.
    if ((!cells || cells->empty()) && MoveUnder(file, *orphan, &why)) finished.push_back(*orphan);
  }
  for (const fs::path& backup : finished) {
    say("prefs: " + file.string() + " was not a usable preferences file; finished moving it to " +
        backup.string() + ", which an earlier run had begun, and started a fresh store");
  }

  // What lies beside the file before SQLite looks: it may add an empty -wal and a -shm.
  const bool hadWal = PathExists(file.string() + "-wal");
  const bool hadShm = PathExists(file.string() + "-shm");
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

  // The backup is to be the file as it was, without the companions SQLite made while looking.
  if (!hadWal) {
    const fs::path wal = file.string() + "-wal";
    if (fs::is_regular_file(wal, ec) && fs::file_size(wal, ec) == 0 && !ec) fs::remove(wal, ec);
  }
  if (!hadShm) fs::remove(file.string() + "-shm", ec);

  std::string moveError;
  std::optional<fs::path> backup = MoveAside(file, &moveError);
  if (!backup) {
    say("prefs: " + file.string() + " is not a usable preferences file (" + opened.error +
        ") and could not be set aside (" + moveError + ")" + notSaved);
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
