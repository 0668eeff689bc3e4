#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "runtime/prefs/prefs_store.h"
#include "runtime/prefs/store_files.h"

namespace tethered {
namespace {

using Clock = std::chrono::steady_clock;

// The busy handler waits this long per attempt; the retry loop below covers the cases where
// SQLite reports SQLITE_BUSY without calling the handler, up to kBusyDeadline in all.
constexpr int kBusyTimeoutMs = 2000;
constexpr auto kBusyDeadline = std::chrono::seconds(10);
// Marks the file as ours ("TTHD"); files of other applications are left alone.
constexpr int kApplicationId = 0x54544844;

// Keys and strings are text, so every SQLite tool shows and matches them as typed. The value's
// type is judged when it is read: one odd cell must not make the whole file unusable.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL)";
// user_version 0 with a prefs table (or a key column declared BLOB): keys and strings stored as
// blobs, by earlier builds.
constexpr int kSchemaVersion = 1;
constexpr const char* kMigrate[] = {
    "CREATE TABLE prefs_text (key TEXT PRIMARY KEY NOT NULL, value NOT NULL)",
    // In row order, so of two rows that now spell the same key (a blob one and a text one added
    // by hand later) the later one wins.
    "INSERT INTO prefs_text (key, value)"
    " SELECT CAST(key AS TEXT), CASE typeof(value) WHEN 'blob' THEN CAST(value AS TEXT) ELSE value"
    " END FROM prefs WHERE true ORDER BY rowid"
    " ON CONFLICT (key) DO UPDATE SET value = excluded.value",
    "DROP TABLE prefs",
    "ALTER TABLE prefs_text RENAME TO prefs",
    "PRAGMA user_version = 1",
};

enum StatementIndex { kGet, kSet, kHas, kAll, kStatementCount };
constexpr const char* kStatementSql[kStatementCount] = {
    "SELECT value FROM prefs WHERE key = ?1",
    ("INSERT INTO prefs (key, value) VALUES (?1, ?2)"
     " ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
    "SELECT 1 FROM prefs WHERE key = ?1",
    "SELECT key, value FROM prefs",
};

bool IsBusy(int rc) {
  rc &= 0xff;
  return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

// Codes of the probe's statements that mean the bytes of the file are not a store we can read,
// as opposed to trouble reaching the file. The statements are fixed, so a plain error comes from
// the file too: a header SQLite refuses ("unsupported file format"), a prefs that is a broken view.
bool IsUnusableCode(int rc) {
  rc &= 0xff;
  return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT || rc == SQLITE_FORMAT || rc == SQLITE_ERROR;
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

int Prepare(sqlite3* db, const char* sql, sqlite3_stmt** out, unsigned flags = 0) {
  const Clock::time_point deadline = Clock::now() + kBusyDeadline;
  for (;;) {
    int rc = sqlite3_prepare_v3(db, sql, -1, flags, out, nullptr);
    if (!IsBusy(rc) || Clock::now() >= deadline) return rc;
    Pause();
  }
}

// Steps, starting over while another connection holds the lock.
int Step(sqlite3_stmt* stmt) {
  const Clock::time_point deadline = Clock::now() + kBusyDeadline;
  for (;;) {
    int rc = sqlite3_step(stmt);
    if (!IsBusy(rc) || Clock::now() >= deadline) return rc;
    sqlite3_reset(stmt);
    Pause();
  }
}

// Leaves a cached statement reset, so no read transaction stays open between calls.
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~StatementUse() {
    if (stmt_) {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

 private:
  sqlite3_stmt* stmt_;
};

class OwnedStatement {
 public:
  OwnedStatement() = default;
  ~OwnedStatement() { sqlite3_finalize(stmt_); }
  OwnedStatement(const OwnedStatement&) = delete;
  OwnedStatement& operator=(const OwnedStatement&) = delete;
  sqlite3_stmt** out() { return &stmt_; }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// A one-off statement; rows are handed to onRow. Returns SQLITE_OK when it ran to the end.
template <typename OnRow>
int Run(sqlite3* db, const char* sql, OnRow onRow) {
  OwnedStatement stmt;
  int rc = Prepare(db, sql, stmt.out());
  if (rc != SQLITE_OK) return rc;
  const Clock::time_point deadline = Clock::now() + kBusyDeadline;
  bool rowsSeen = false;
  for (;;) {
    rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) {
      rowsSeen = true;
      onRow(stmt.get());
      continue;
    }
    if (rc == SQLITE_DONE) return SQLITE_OK;
    // Only a statement that has produced no rows yet may start over.
    if (rowsSeen || !IsBusy(rc) || Clock::now() >= deadline) return rc;
    sqlite3_reset(stmt.get());
    Pause();
  }
}

int Run(sqlite3* db, const char* sql) {
  return Run(db, sql, [](sqlite3_stmt*) {});
}

// SQLite binds a null pointer as NULL, not as empty text. Bytes go in as they are: no encoding
// is checked or changed, and NULs inside are kept.
int BindText(sqlite3_stmt* stmt, int index, std::string_view bytes) {
  return sqlite3_bind_text(stmt, index, bytes.empty() ? "" : bytes.data(),
                           static_cast<int>(bytes.size()), SQLITE_STATIC);
}

std::string ColumnBytes(sqlite3_stmt* stmt, int column) {
  // Text first, then its length: the other order may convert twice.
  const unsigned char* data = sqlite3_column_text(stmt, column);
  int size = sqlite3_column_bytes(stmt, column);
  if (!data || size <= 0) return {};
  return std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
}

// A value as stored; nullopt when the cell holds something we never write (a fraction, a blob,
// a number past 32 bits, NULL). A whole number stored as a real (5000.0, as a hand edit or a
// tool may leave it) is that int. Stores of the blob schema (read-only, so not migrated) keep
// their strings as blobs.
std::optional<PrefValue> ColumnValue(sqlite3_stmt* stmt, int column, bool blobStrings = false) {
  std::optional<PrefValue> value;
  const int type = sqlite3_column_type(stmt, column);
  if (blobStrings && type == SQLITE_BLOB) {
    value.emplace(std::in_place_type<std::string>, ColumnBytes(stmt, column));
    return value;
  }
  switch (type) {
    case SQLITE_INTEGER: {
      sqlite3_int64 v = sqlite3_column_int64(stmt, column);
      if (v >= INT_MIN && v <= INT_MAX) value.emplace(std::in_place_type<int>, static_cast<int>(v));
      break;
    }
    case SQLITE_FLOAT: {
      const double v = sqlite3_column_double(stmt, column);
      if (v >= INT_MIN && v <= INT_MAX && v == std::floor(v))
        value.emplace(std::in_place_type<int>, static_cast<int>(v));
      break;
    }
    case SQLITE_TEXT:
      value.emplace(std::in_place_type<std::string>, ColumnBytes(stmt, column));
      break;
    default:
      break;
  }
  return value;
}

const char* CellTypeName(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "integer";
    case SQLITE_FLOAT:
      return "real";
    case SQLITE_TEXT:
      return "text";
    case SQLITE_BLOB:
      return "blob";
    default:
      return "null";
  }
}

// Whether a non-empty regular file lacks the SQLite magic. Checked by hand first because SQLite,
// given a -wal next to any non-empty file, would start by rebuilding its -shm. The magic never
// changes once written, so a file another process is writing cannot be mistaken.
bool LacksSqliteMagic(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;                            // SQLite will report why
  static constexpr char kMagic[] = "SQLite format 3";  // 16 bytes with its terminator
  char head[sizeof kMagic] = {};
  size_t got = 0;
  while (got < sizeof head) {
    ssize_t n = ::read(fd, head + got, sizeof head - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  return got > 0 && (got < sizeof head || std::memcmp(head, kMagic, sizeof head) != 0);
}

// PRAGMA user_version, or -1 when it cannot be read.
int SchemaVersion(sqlite3* db) {
  int version = -1;
  if (Run(db, "PRAGMA user_version",
          [&](sqlite3_stmt* s) { version = sqlite3_column_int(s, 0); }) != SQLITE_OK)
    return -1;
  return version;
}

struct Probe {
  enum Kind { kFresh, kOurs, kForeign, kError } kind = kError;
  int rc = SQLITE_OK;
  std::string reason;
  bool emptyCells = false;  // ours, with cells that hold NULL, which only damage leaves
};

// One read transaction: what the probe sees together is one state of the file, never half of a
// store another process is creating (its id, version and table come in one commit).
class ReadTransaction {
 public:
  explicit ReadTransaction(sqlite3* db) : db_(db) { Run(db_, "BEGIN"); }
  ~ReadTransaction() {
    if (!sqlite3_get_autocommit(db_)) Run(db_, "COMMIT");
  }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

 private:
  sqlite3* db_;
};

// Looks at the file without writing to it.
Probe ProbeFile(sqlite3* db) {
  ReadTransaction reading(db);
  Probe probe;
  auto fail = [&](int rc) {
    probe.kind = Probe::kError;
    probe.rc = rc;
    probe.reason = sqlite3_errmsg(db);
    return probe;
  };

  int applicationId = 0;
  int rc = Run(db, "PRAGMA application_id",
               [&](sqlite3_stmt* s) { applicationId = sqlite3_column_int(s, 0); });
  if (rc != SQLITE_OK) return fail(rc);

  int objects = 0;
  bool hasTable = false;
  rc = Run(db, "SELECT type, name FROM sqlite_schema WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
           [&](sqlite3_stmt* s) {
             ++objects;
             if (ColumnBytes(s, 0) == "table" && ColumnBytes(s, 1) == "prefs") hasTable = true;
           });
  if (rc != SQLITE_OK) return fail(rc);

  if (applicationId != 0 && applicationId != kApplicationId) {
    probe.kind = Probe::kForeign;
    probe.reason = "it belongs to another application";
    return probe;
  }
  if (!hasTable && objects != 0) {
    probe.kind = Probe::kForeign;
    probe.reason = "it is a database without a prefs table";
    return probe;
  }
  if (hasTable) {
    std::vector<std::pair<std::string, int>> columns;
    rc = Run(db, "SELECT name, pk FROM pragma_table_info('prefs') ORDER BY cid",
             [&](sqlite3_stmt* s) {
               columns.emplace_back(ColumnBytes(s, 0), sqlite3_column_int(s, 1));
             });
    if (rc != SQLITE_OK) return fail(rc);
    const std::vector<std::pair<std::string, int>> expected = {{"key", 1}, {"value", 0}};
    if (columns != expected) {
      probe.kind = Probe::kForeign;
      probe.reason = "its prefs table has another shape";
      return probe;
    }
  }

  // Only the pages and the index count. A cell of an unexpected type (a hand edit, another build)
  // breaks a constraint of an older schema, which the check reports too; such a store is kept, and
  // the cell is judged when it is read. A NULL cell is damage within one row: the store is kept,
  // and Open sets a copy aside before it removes such cells.
  std::string check;
  // integrity_check rather than quick_check: only it sees a key index that has lost rows, which
  // would make a key look absent and be stored twice.
  rc = Run(db, "PRAGMA integrity_check", [&](sqlite3_stmt* s) {
    std::string line = ColumnBytes(s, 0);
    if (line.rfind("NULL value in prefs.", 0) == 0) {
      probe.emptyCells = true;
      return;
    }
    if (line == "ok" || line.rfind("CHECK constraint failed in ", 0) == 0) return;
    if (check.empty()) check = line;
  });
  if (rc != SQLITE_OK) return fail(rc);
  if (!check.empty()) {
    probe.kind = Probe::kForeign;
    probe.reason = "it is damaged (" + check + ")";
    return probe;
  }
  if (!hasTable) {
    // Our id, or a schema version, without a table: the schema has lost it (a damaged first
    // page), while the other pages may still hold the store. Only a blank file is fresh.
    if (applicationId == kApplicationId || SchemaVersion(db) != 0) {
      probe.kind = Probe::kForeign;
      probe.reason = "it has lost its prefs table";
      return probe;
    }
    probe.kind = Probe::kFresh;
    return probe;
  }
  probe.kind = Probe::kOurs;
  return probe;
}

// Whether the store still has the blob schema of earlier builds: user_version 0, or a key
// column declared BLOB (a damaged user_version must not hide it and leave blob keys that no
// text key matches).
bool BlobSchema(sqlite3* db) {
  if (SchemaVersion(db) == 0) return true;
  bool blob = false;
  Run(db, "SELECT upper(type) = 'BLOB' FROM pragma_table_info('prefs') WHERE name = 'key'",
      [&](sqlite3_stmt* s) { blob = sqlite3_column_int(s, 0) == 1; });
  return blob;
}

// Cells that hold NULL. Spelled with typeof: SQLite takes "IS NULL" of a NOT NULL column for
// false without looking.
constexpr const char* kFindEmptyCells =
    "SELECT key FROM prefs WHERE typeof(key) = 'null' OR typeof(value) = 'null'";
constexpr const char* kRemoveEmptyCells =
    "DELETE FROM prefs WHERE typeof(key) = 'null' OR typeof(value) = 'null'";

// The keys of the cells that hold NULL, quoted, for a message.
std::string EmptyCellKeys(sqlite3* db) {
  std::string keys;
  int n = 0;
  Run(db, kFindEmptyCells, [&](sqlite3_stmt* s) {
    if (++n > 3) return;
    if (!keys.empty()) keys += ", ";
    keys += sqlite3_column_type(s, 0) == SQLITE_NULL ? std::string("(no key)")
                                                     : QuotePrefKey(ColumnBytes(s, 0));
  });
  if (n > 3) keys += " and " + std::to_string(n - 3) + " more";
  return keys;
}

// Copies file and its -wal, as they lie, to file.damaged-<time>[-N]; returns the copy's name,
// or nullopt with *error set. Called with the write lock held, so neither changes meanwhile.
std::optional<std::filesystem::path> KeepDamagedCopy(const std::filesystem::path& file,
                                                     std::string* error) {
  namespace fs = std::filesystem;
  const fs::path wal = file.string() + "-wal";
  std::error_code ec;
  // An empty -wal (SQLite makes one on opening) holds nothing to keep.
  const bool walHolds = fs::is_regular_file(wal, ec) && fs::file_size(wal, ec) > 0 && !ec;
  const fs::path scratch = file.string() + ".copying";
  // A -wal copy without its file is what a kill between the two copies left; this one replaces
  // it.
  const std::string prefix = file.filename().string() + ".damaged-";
  for (auto it = fs::directory_iterator(file.parent_path(), ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!prefs::NameHas(name, prefix, "-wal")) continue;
    const fs::path copied = it->path().string().substr(0, it->path().string().size() - 4);
    if (!prefs::PathExists(copied)) {
      std::error_code removed;
      fs::remove(it->path(), removed);
    }
  }
  ec.clear();
  const std::string stem = file.string() + ".damaged-" + prefs::Timestamp();
  for (int n = 1; n <= 1000; ++n) {
    const fs::path copy = n == 1 ? fs::path(stem) : fs::path(stem + "-" + std::to_string(n));
    if (prefs::PathExists(copy) || prefs::PathExists(copy.string() + "-wal")) continue;
    // The -wal first: a copy whose main file exists is whole.
    int err = walHolds ? prefs::CopyNoReplace(wal, copy.string() + "-wal", scratch) : 0;
    if (err == 0) err = prefs::CopyNoReplace(file, copy, scratch);
    if (err == EEXIST) continue;
    if (err != 0) {
      *error = std::string("could not copy it to ") + copy.string() + ": " + std::strerror(err);
      return std::nullopt;
    }
    prefs::SyncDirectory(file.parent_path());
    return copy;
  }
  *error = "no free name for a copy next to it";
  return std::nullopt;
}

}  // namespace

SqlitePrefsStorage::OpenResult SqlitePrefsStorage::Open(const std::filesystem::path& file,
                                                        PrefsWarn warn, Durability durability) {
  OpenResult result;
  if (LacksSqliteMagic(file)) {
    result.status = OpenStatus::kUnusable;
    result.error = "it is not an SQLite database";
    return result;
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  auto close = [&db] {
    sqlite3_close_v2(db);
    db = nullptr;
  };
  auto failWith = [&](OpenStatus status, std::string error) {
    close();
    result.status = status;
    result.error = std::move(error);
    return std::move(result);
  };
  if (rc != SQLITE_OK) {
    std::string error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return failWith(OpenStatus::kUnavailable, std::move(error));
  }
  sqlite3_extended_result_codes(db, 1);
  // Closing never checkpoints a file we have not accepted, so a rejected file keeps its bytes
  // and its -wal; the setting is lifted once the file is known to be ours.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);

  Probe probe = ProbeFile(db);
  if (probe.kind == Probe::kError) {
    return failWith(IsUnusableCode(probe.rc) ? OpenStatus::kUnusable : OpenStatus::kUnavailable,
                    probe.reason);
  }
  if (probe.kind == Probe::kForeign) return failWith(OpenStatus::kUnusable, probe.reason);

  const bool readOnly = sqlite3_db_readonly(db, "main") == 1;
  if (readOnly && probe.kind == Probe::kFresh) {
    return failWith(OpenStatus::kUnavailable, "the file is read-only and holds no store");
  }
  // A file we may write that SQLite will only read: its header asks for a newer format.
  if (readOnly && ::access(file.c_str(), W_OK) == 0 &&
      ::access(file.parent_path().c_str(), W_OK) == 0) {
    return failWith(OpenStatus::kUnusable,
                    "SQLite will only read it (its header asks for a "
                    "file format newer than this build knows)");
  }
  if (!readOnly && probe.emptyCells) {
    // Before anything else changes the file (the journal mode is kept in its header), and
    // looked at again under the write lock: another process may have done this since.
    rc = Run(db, "BEGIN IMMEDIATE");
    std::string keys = rc == SQLITE_OK ? EmptyCellKeys(db) : "";
    std::string error;
    std::optional<std::filesystem::path> copy;
    if (rc == SQLITE_OK && !keys.empty()) {
      copy = KeepDamagedCopy(file, &error);
      if (copy) rc = Run(db, kRemoveEmptyCells);
    }
    if (rc == SQLITE_OK && error.empty()) rc = Run(db, "COMMIT");
    if (rc != SQLITE_OK && error.empty()) error = sqlite3_errmsg(db);
    if (!error.empty()) {
      if (!sqlite3_get_autocommit(db)) Run(db, "ROLLBACK");
      return failWith(
          OpenStatus::kUnavailable,
          "it has cells without a value, kept until a copy of it can be made: " + error);
    }
    if (copy && warn) {
      warn("prefs: " + file.string() + " is damaged: " + keys +
           " held no value; kept a copy of it as " + copy->string() +
           " and removed those cells, keeping every other key");
    }
  }
  if (!readOnly) {
    // The journal mode is kept in the file; synchronous is per connection.
    std::string mode;
    rc = Run(db, "PRAGMA journal_mode = WAL", [&](sqlite3_stmt* s) { mode = ColumnBytes(s, 0); });
    if (rc != SQLITE_OK) return failWith(OpenStatus::kUnavailable, sqlite3_errmsg(db));
    if (mode != "wal" && warn) {
      warn("prefs: " + file.string() + " could not use write-ahead logging (journal mode " + mode +
           "); continuing");
    }
    // Each commit reaches the disk before it returns: a power cut keeps a purchase or an unlock
    // that the game has shown.
    rc = Run(db, durability == Durability::kPowerCut ? "PRAGMA synchronous = FULL"
                                                     : "PRAGMA synchronous = NORMAL");
    if (rc != SQLITE_OK) return failWith(OpenStatus::kUnavailable, sqlite3_errmsg(db));
    if (probe.kind == Probe::kFresh) {
      rc = Run(db, "BEGIN IMMEDIATE");
      if (rc == SQLITE_OK) rc = Run(db, kCreateTable);
      if (rc == SQLITE_OK) rc = Run(db, "PRAGMA application_id = 1414809668");
      if (rc == SQLITE_OK) rc = Run(db, "PRAGMA user_version = 1");
      if (rc == SQLITE_OK) rc = Run(db, "COMMIT");
      if (rc != SQLITE_OK) {
        std::string error = sqlite3_errmsg(db);
        Run(db, "ROLLBACK");
        return failWith(OpenStatus::kUnavailable, std::move(error));
      }
    } else if (BlobSchema(db)) {
      // In one transaction, and looked at again under the write lock: another process may have
      // migrated the file since.
      rc = Run(db, "BEGIN IMMEDIATE");
      if (rc == SQLITE_OK && BlobSchema(db)) {
        for (const char* sql : kMigrate) {
          rc = Run(db, sql);
          if (rc != SQLITE_OK) break;
        }
      }
      std::string error = rc == SQLITE_OK ? "" : sqlite3_errmsg(db);
      if (rc == SQLITE_OK) rc = Run(db, "COMMIT");
      if (rc != SQLITE_OK) {
        if (error.empty()) error = sqlite3_errmsg(db);
        if (!sqlite3_get_autocommit(db)) Run(db, "ROLLBACK");
        return failWith(OpenStatus::kUnavailable, "could not convert it to text keys: " + error);
      }
    }
  }
  static_assert(kApplicationId == 1414809668, "the pragma above spells the id out");
  static_assert(kSchemaVersion == 1, "the pragmas above spell the version out");
  const bool blobStrings = BlobSchema(db);

  std::unique_ptr<SqlitePrefsStorage> storage(new SqlitePrefsStorage(file, db, std::move(warn)));
  storage->blobStrings_ = blobStrings;
  db = nullptr;  // owned by storage from here on
  for (int i = 0; i < kStatementCount; ++i) {
    rc = Prepare(storage->db_, kStatementSql[i], &storage->statements_[i],
                 SQLITE_PREPARE_PERSISTENT);
    if (rc != SQLITE_OK) {
      result.status = OpenStatus::kUnavailable;
      result.error = sqlite3_errmsg(storage->db_);
      return result;
    }
  }
  sqlite3_db_config(storage->db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  result.status = readOnly ? OpenStatus::kReadOnly : OpenStatus::kOk;
  if (readOnly) result.error = "the file is read-only";
  result.storage = std::move(storage);
  return result;
}

SqlitePrefsStorage::SqlitePrefsStorage(std::filesystem::path file, sqlite3* db, PrefsWarn warn)
    : file_(std::move(file)), db_(db), warn_(std::move(warn)) {}

SqlitePrefsStorage::~SqlitePrefsStorage() {
  for (sqlite3_stmt* stmt : statements_) sqlite3_finalize(stmt);
  sqlite3_close_v2(db_);
}

int SqlitePrefsStorage::SynchronousLevel() {
  int level = -1;
  if (Run(db_, "PRAGMA synchronous", [&](sqlite3_stmt* s) { level = sqlite3_column_int(s, 0); }) !=
      SQLITE_OK)
    return -1;
  return level;
}

sqlite3_stmt* SqlitePrefsStorage::Statement(int index) { return statements_[index]; }

void SqlitePrefsStorage::Report(std::string_view what, int rc) {
  if (!warn_) return;
  std::string message = "prefs: could not ";
  message += what;
  message += " in " + file_.string() + ": " + sqlite3_errstr(rc);
  if (const char* detail = sqlite3_errmsg(db_)) {
    message += " (";
    message += detail;
    message += ")";
  }
  warn_(message);
}

void SqlitePrefsStorage::ReportOddCell(std::string_view key, int type) {
  if (!warn_ || !oddKeys_.emplace(key).second) return;
  warn_("prefs: key " + QuotePrefKey(key) + " in " + file_.string() + " holds a " +
        CellTypeName(type) +
        " value, which is neither an int nor a string; reading it as absent and keeping the "
        "other keys");
}

std::optional<PrefValue> SqlitePrefsStorage::Get(std::string_view key) {
  sqlite3_stmt* stmt = Statement(kGet);
  StatementUse use(stmt);
  BindText(stmt, 1, key);
  int rc = Step(stmt);
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) {
    Report("read key " + QuotePrefKey(key), rc);
    return std::nullopt;
  }
  std::optional<PrefValue> value = ColumnValue(stmt, 0, blobStrings_);
  if (!value) ReportOddCell(key, sqlite3_column_type(stmt, 0));
  return value;
}

int SqlitePrefsStorage::Store(std::string_view key, const PrefValue& value) {
  sqlite3_stmt* stmt = Statement(kSet);
  StatementUse use(stmt);
  BindText(stmt, 1, key);
  if (const int* i = std::get_if<int>(&value)) {
    sqlite3_bind_int(stmt, 2, *i);
  } else {
    BindText(stmt, 2, std::get<std::string>(value));
  }
  return Step(stmt);
}

bool SqlitePrefsStorage::Set(std::string_view key, const PrefValue& value) {
  // One statement in autocommit mode: its own transaction, committed before Step returns.
  int rc = Store(key, value);
  if (rc != SQLITE_DONE) {
    Report("save key " + QuotePrefKey(key), rc);
    return false;
  }
  return true;
}

bool SqlitePrefsStorage::SetAll(const PrefEntries& writes) {
  if (writes.empty()) return true;
  if (writes.size() == 1) return Set(writes[0].first, writes[0].second);
  // Taking the write lock up front: a deferred transaction could meet another writer half-way.
  int rc = Run(db_, "BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) {
    Report("start saving " + QuotePrefKey(writes[0].first) + " and the keys with it", rc);
    return false;
  }
  for (const auto& [key, value] : writes) {
    rc = Store(key, value);
    if (rc != SQLITE_DONE) {
      Report("save key " + QuotePrefKey(key) + " (none of the keys with it were saved)", rc);
      Run(db_, "ROLLBACK");
      return false;
    }
  }
  rc = Run(db_, "COMMIT");
  if (rc != SQLITE_OK) {
    Report("save " + QuotePrefKey(writes[0].first) + " and the keys with it", rc);
    if (!sqlite3_get_autocommit(db_)) Run(db_, "ROLLBACK");
    return false;
  }
  return true;
}

bool SqlitePrefsStorage::Has(std::string_view key) {
  sqlite3_stmt* stmt = Statement(kHas);
  StatementUse use(stmt);
  BindText(stmt, 1, key);
  int rc = Step(stmt);
  // A cell that cannot be read is still there: a first-run default must not replace it, only
  // the game's own write of that key does.
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) Report("look up key " + QuotePrefKey(key), rc);
  return false;
}

PrefEntries SqlitePrefsStorage::Entries() {
  sqlite3_stmt* stmt = Statement(kAll);
  StatementUse use(stmt);
  PrefEntries entries;
  int rc = Step(stmt);
  while (rc == SQLITE_ROW) {
    std::string key = ColumnBytes(stmt, 0);
    if (std::optional<PrefValue> value = ColumnValue(stmt, 1, blobStrings_)) {
      entries.emplace_back(std::move(key), std::move(*value));
    } else {
      ReportOddCell(key, sqlite3_column_type(stmt, 1));
    }
    rc = sqlite3_step(stmt);
  }
  if (rc != SQLITE_DONE) {
    Report("list the stored keys", rc);
    return {};
  }
  // Sorted here, by bytes: SQL would sort a blob key added by hand apart from the text ones.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return entries;
}

namespace {

// A file name as an SQLite URI: every byte but the unreserved ones percent-encoded.
std::string FileUri(const std::filesystem::path& file) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : file.string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

// A private directory removed with everything in it.
class ScratchCopy {
 public:
  ScratchCopy() {
    std::error_code ec;
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / "tethered-prefs-XXXXXX").string();
    if (!ec && mkdtemp(pattern.data())) dir_ = pattern;
  }
  ~ScratchCopy() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  ScratchCopy(const ScratchCopy&) = delete;
  ScratchCopy& operator=(const ScratchCopy&) = delete;
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

}  // namespace

std::optional<std::vector<StoredPref>> ReadStoredPrefs(const std::filesystem::path& dataDir,
                                                       std::string* error) {
  namespace fs = std::filesystem;
  auto fail = [error](std::string why) -> std::optional<std::vector<StoredPref>> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  const fs::path file = dataDir / kPrefsFileName;
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (status.type() == fs::file_type::not_found) return std::vector<StoredPref>{};
  if (ec) return fail("cannot look at " + file.string() + " (" + ec.message() + ")");
  if (status.type() != fs::file_type::regular) return fail(file.string() + " is not a file");
  if (fs::file_size(file, ec) == 0 && !ec) return std::vector<StoredPref>{};
  if (LacksSqliteMagic(file)) return fail(file.string() + " is not an SQLite database");

  // Without a -wal the file alone is the store, and an immutable open touches nothing beside it.
  // With one, SQLite would build a -shm and might replay: that happens on a copy instead.
  const fs::path wal = file.string() + "-wal";
  ScratchCopy scratch;
  std::string uri;
  if (fs::exists(wal, ec) && fs::file_size(wal, ec) > 0 && !ec) {
    if (scratch.dir().empty()) return fail("cannot make a scratch directory to read the -wal in");
    const fs::path copy = scratch.dir() / kPrefsFileName;
    fs::copy_file(file, copy, ec);
    if (!ec) fs::copy_file(wal, copy.string() + "-wal", ec);
    if (ec) return fail("cannot copy " + file.string() + " to read it (" + ec.message() + ")");
    uri = FileUri(copy) + "?mode=ro";
  } else {
    uri = FileUri(file) + "?mode=ro&immutable=1";
  }

  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  struct Closer {
    sqlite3* db;
    ~Closer() { sqlite3_close_v2(db); }
  } closer{db};
  if (rc != SQLITE_OK)
    return fail("cannot open " + file.string() + " (" +
                (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) + ")");
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  Probe probe = ProbeFile(db);
  if (probe.kind == Probe::kFresh) return std::vector<StoredPref>{};
  if (probe.kind != Probe::kOurs)
    return fail(file.string() + " is not a usable preferences file (" + probe.reason + ")");
  const bool blobStrings = BlobSchema(db);

  std::vector<StoredPref> cells;
  rc = Run(db, "SELECT key, value FROM prefs", [&](sqlite3_stmt* s) {
    StoredPref cell;
    cell.key = ColumnBytes(s, 0);
    int type = sqlite3_column_type(s, 1);
    cell.value = ColumnValue(s, 1, blobStrings);
    if (blobStrings && type == SQLITE_BLOB) type = SQLITE_TEXT;
    cell.type = CellTypeName(type);
    if (type == SQLITE_INTEGER)
      cell.text = std::to_string(sqlite3_column_int64(s, 1));
    else if (type != SQLITE_NULL)
      cell.text = ColumnBytes(s, 1);
    cells.push_back(std::move(cell));
  });
  if (rc != SQLITE_OK)
    return fail("cannot read " + file.string() + " (" + sqlite3_errmsg(db) + ")");
  std::sort(cells.begin(), cells.end(),
            [](const StoredPref& a, const StoredPref& b) { return a.key < b.key; });
  return cells;
}

}  // namespace tethered
