#pragma once
// File operations on the store's directory: moves and copies that never replace anything and
// reach the disk before the store goes on.
#include <filesystem>
#include <string>
#include <string_view>

namespace tethered::prefs {

// The companions SQLite keeps next to a database; they travel with it.
inline constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

// Whether anything, a dangling link included, has this name.
bool PathExists(const std::filesystem::path& path);

// Renames without ever replacing an existing file. Returns 0 or an errno value.
int RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Copies a file to a name nothing has: written under a scratch name, synced, then renamed, so
// the copy's name never holds a part of the file. Returns 0 or an errno value.
int CopyNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                  const std::filesystem::path& scratch);

// Creates an empty file that must not exist yet. Returns 0 or an errno value.
int CreateExclusive(const std::filesystem::path& path);

// Makes the renames and removals in a directory durable; errors are ignored (some file systems
// cannot sync a directory, and the renames themselves have happened).
void SyncDirectory(const std::filesystem::path& dir);

// Local time as YYYYMMDD-HHMMSS.
std::string Timestamp();

// Whether name begins with prefix and ends with suffix, the two not overlapping.
bool NameHas(std::string_view name, std::string_view prefix, std::string_view suffix);

}  // namespace tethered::prefs
