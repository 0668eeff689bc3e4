#pragma once
// The preferences store behind platform/prefs.h: a small storage interface with an in-memory and
// an SQLite backend, and the game-facing store on top of it.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/prefs.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tethered {

static_assert(sizeof(int) == 4, "stored ints are 32-bit signed");

// PrefValue (platform/prefs.h): the alternative held is the key's type, set by the last write.
using PrefEntries = std::vector<std::pair<std::string, PrefValue>>;
using PrefsWarn = std::function<void(std::string_view message)>;

// "int" or "string".
std::string_view PrefTypeName(const PrefValue& value);

// Raw key-value storage. Keys and string values are byte strings compared exactly.
class PrefsStorage {
 public:
  virtual ~PrefsStorage() = default;
  // The stored value, or nullopt when the key is absent (or cannot be read).
  virtual std::optional<PrefValue> Get(std::string_view key) = 0;
  // Stores the value, replacing any value of either type; true once it is durable.
  virtual bool Set(std::string_view key, const PrefValue& value) = 0;
  // Stores every write in one transaction, or none; true once they are durable.
  virtual bool SetAll(const PrefEntries& writes) = 0;
  // Whether the key has a cell, also one that Get cannot read.
  virtual bool Has(std::string_view key) = 0;
  // Every entry, sorted by key bytes (unsigned).
  virtual PrefEntries Entries() = 0;
  // Whether values outlive the process.
  virtual bool Persistent() const = 0;
};

class MemoryPrefsStorage final : public PrefsStorage {
 public:
  std::optional<PrefValue> Get(std::string_view key) override;
  bool Set(std::string_view key, const PrefValue& value) override;
  bool SetAll(const PrefEntries& writes) override;
  bool Has(std::string_view key) override;
  PrefEntries Entries() override;
  bool Persistent() const override { return false; }

 private:
  std::map<std::string, PrefValue, std::less<>> values_;
};

// One SQLite file in WAL mode. Several connections, in one process or many, may share the file;
// a write waits for the others rather than failing. One thread at a time per object.
class SqlitePrefsStorage final : public PrefsStorage {
 public:
  enum class OpenStatus {
    kOk,
    kReadOnly,    // usable for reading only; writes fail
    kUnusable,    // the file holds something that is not our store (or is corrupt)
    kUnavailable  // the file could not be opened or created (permissions, I/O, locked too long)
  };
  struct OpenResult {
    OpenStatus status = OpenStatus::kUnavailable;
    std::unique_ptr<SqlitePrefsStorage> storage;  // set for kOk and kReadOnly
    std::string error;                            // why, for anything but kOk
  };

  // How far a write is on disk when Set returns.
  enum class Durability {
    kPowerCut,      // synchronous=FULL: the -wal is synced at every commit
    kProcessCrash,  // synchronous=NORMAL: survives a killed process, not a power cut or OS crash;
                    // kept only to measure the difference (bench/prefs_bench)
  };

  // Opens or creates the file. Never modifies a file it reports as unusable. A store with cells
  // that hold NULL (damage) is copied to file.damaged-YYYYMMDD-HHMMSS[-N], with its -wal,
  // before those cells are removed. Runtime errors of the returned storage are reported through
  // warn.
  static OpenResult Open(const std::filesystem::path& file, PrefsWarn warn,
                         Durability durability = Durability::kPowerCut);

  ~SqlitePrefsStorage() override;
  SqlitePrefsStorage(const SqlitePrefsStorage&) = delete;
  SqlitePrefsStorage& operator=(const SqlitePrefsStorage&) = delete;

  std::optional<PrefValue> Get(std::string_view key) override;
  bool Set(std::string_view key, const PrefValue& value) override;
  bool SetAll(const PrefEntries& writes) override;
  bool Has(std::string_view key) override;
  PrefEntries Entries() override;
  bool Persistent() const override { return true; }

  const std::filesystem::path& file() const { return file_; }
  // PRAGMA synchronous of this connection (2 is FULL), or -1 when it cannot be read.
  int SynchronousLevel();

 private:
  SqlitePrefsStorage(std::filesystem::path file, sqlite3* db, PrefsWarn warn);
  sqlite3_stmt* Statement(int index);
  int Store(std::string_view key, const PrefValue& value);
  void Report(std::string_view what, int rc);
  void ReportOddCell(std::string_view key, int type);

  std::filesystem::path file_;
  sqlite3* db_;
  PrefsWarn warn_;
  sqlite3_stmt* statements_[4] = {};
  bool blobStrings_ = false;       // a read-only store of the blob schema
  std::set<std::string> oddKeys_;  // warned of once each
};

// The game-facing store. Type mismatches are reported through warn and read as 0 / empty
// without touching what is stored. Use from one thread; other threads or processes open their own.
class PrefsStore : public Prefs {
 public:
  using WriteObserver = std::function<void(std::string_view key, const PrefValue& value)>;

  PrefsStore(std::unique_ptr<PrefsStorage> storage, PrefsWarn warn);

  int GetInt(std::string_view key) override;
  std::string GetString(std::string_view key) override;
  void SetInt(std::string_view key, int value) override;
  void SetString(std::string_view key, std::string_view value) override;
  bool SetAll(const PrefWrites& writes) override;
  bool HasKey(std::string_view key) override;

  // Called after each write that reached the storage.
  void SetWriteObserver(WriteObserver observer) { observer_ = std::move(observer); }
  // Every entry, sorted by key.
  PrefEntries Entries();
  // False when running on the in-memory fallback.
  bool Persistent() const { return storage_->Persistent(); }

 private:
  void Write(std::string_view key, const PrefValue& value);
  void Warn(std::string_view message);
  void WarnMismatch(std::string_view key, std::string_view message);

  std::unique_ptr<PrefsStorage> storage_;
  PrefsWarn warn_;
  WriteObserver observer_;
  std::set<std::string, std::less<>> mismatched_;  // keys already warned of
};

// The file name of the store inside the data directory.
inline constexpr std::string_view kPrefsFileName = "prefs.sqlite3";

// Opens dataDir/prefs.sqlite3, creating the directory and file as needed. A file that is not a
// usable store (or one SQLite will not write) is moved aside to
// prefs.sqlite3.unreadable-YYYYMMDD-HHMMSS[-N] (with its -wal and -shm files) and a fresh store
// is started; a move that an earlier run began is finished first. If no file can be used, the
// store lives in memory. Every such event is reported through warn. Never throws.
std::unique_ptr<PrefsStore> OpenPrefsStore(const std::filesystem::path& dataDir, PrefsWarn warn);

// One cell as it lies in the file.
struct StoredPref {
  std::string key;
  std::string text;  // the value as text: an int in decimal, a real as SQLite prints it
  // "integer", "text", "real", "blob" or "null", as SQLite names them; strings of stores from
  // before text keys read "text".
  std::string type;
  std::optional<PrefValue> value;  // what the store reads it as; nullopt for a cell it cannot
};

// Every cell of dataDir/prefs.sqlite3, sorted by key bytes, without creating, writing, moving or
// replaying anything in the data directory (a -wal is read from a private copy). No store there
// reads as empty. nullopt with *error set when the file is not a store that can be read.
std::optional<std::vector<StoredPref>> ReadStoredPrefs(const std::filesystem::path& dataDir,
                                                       std::string* error);

// The key as printable text for messages: quotes, backslashes and control bytes escaped.
std::string QuotePrefKey(std::string_view key);

}  // namespace tethered
