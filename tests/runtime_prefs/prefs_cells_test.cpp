// Stores edited by hand, left by other builds or read-only: what is kept, what is warned of,
// and how the file is written.
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "prefs_test_util.h"
#include "runtime/prefs/prefs_store.h"

namespace tethered::testing {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::SizeIs;

std::unique_ptr<PrefsStore> ProgressStore(const ScratchDir& dir) {
  auto store = OpenPrefsStore(dir.path(), nullptr);
  store->SetInt("totalCoins", 1200);
  store->SetString("vehiclePurchased", "110000000000000000000000000000");
  store->SetInt("levelUnlocked", 5);
  store->SetString("isShareDone", "true");
  return store;
}

int BackupCount(const ScratchDir& dir) {
  int n = 0;
  for (const std::string& name : dir.Names()) n += name.find(".unreadable-") != std::string::npos;
  return n;
}

TEST(PrefsCellsTest, KeysAndStringsAreTextThatHandEditsMatch) {
  ScratchDir dir;
  ProgressStore(dir).reset();
  {
    RawDb raw(dir.file());
    EXPECT_EQ(raw.Text("SELECT group_concat(DISTINCT typeof(key)) FROM prefs"), "text");
    EXPECT_EQ(raw.Text("SELECT typeof(value) FROM prefs WHERE key = 'vehiclePurchased'"), "text");
    raw.Exec("UPDATE prefs SET value = 5000 WHERE key = 'totalCoins'");
    EXPECT_EQ(sqlite3_changes(raw.get()), 1);
    raw.Exec("INSERT OR REPLACE INTO prefs (key, value) VALUES ('levelUnlocked', 25)");
  }
  Warnings warnings;
  auto store = OpenPrefsStore(dir.path(), warnings.sink());
  EXPECT_EQ(store->GetInt("totalCoins"), 5000);
  EXPECT_EQ(store->GetInt("levelUnlocked"), 25);
  int levels = 0;
  for (const auto& [key, value] : store->Entries()) levels += key == "levelUnlocked";
  EXPECT_EQ(levels, 1);
  EXPECT_THAT(warnings.lines, IsEmpty());
}

// Cells of types the store never writes, as sqlite3, a repair tool or another build leaves them:
// each reads as missing with one warning, yet its row stays (a first-run default must not take
// its place) until the key is written. A whole number stored as a real is that number.
TEST(PrefsCellsTest, OddCellsReadAsMissingOnceEachAndKeepTheirRows) {
  ScratchDir dir;
  ProgressStore(dir).reset();
  {
    RawDb raw(dir.file());
    raw.Exec("UPDATE prefs SET value = '5' WHERE key = 'levelUnlocked'");
    raw.Exec("UPDATE prefs SET value = 2.5 WHERE key = 'totalCoins'");
    raw.Exec("UPDATE prefs SET value = CAST(value AS BLOB) WHERE key = 'vehiclePurchased'");
    raw.Exec(
        "INSERT INTO prefs VALUES ('sessioncount', 4294967297), ('Rateclick', 5000.0),"
        " ('handhelp', -3.0)");
  }
  Warnings warnings;
  auto store = OpenPrefsStore(dir.path(), warnings.sink());
  ASSERT_TRUE(store->Persistent());
  EXPECT_EQ(BackupCount(dir), 0);
  EXPECT_EQ(store->GetString("isShareDone"), "true");
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_EQ(store->GetInt("totalCoins"), 0);
    EXPECT_EQ(store->GetString("vehiclePurchased"), "");
    EXPECT_EQ(store->GetInt("sessioncount"), 0);
    EXPECT_EQ(store->GetInt("levelUnlocked"), 0);
    EXPECT_EQ(store->GetInt("Rateclick"), 5000);
    EXPECT_EQ(store->GetInt("handhelp"), -3);
    for (const char* key : {"totalCoins", "vehiclePurchased", "sessioncount", "levelUnlocked"})
      EXPECT_TRUE(store->HasKey(key)) << key;
    store->Entries();
  }
  EXPECT_THAT(
      store->Entries(),
      ElementsAre(Pair("Rateclick", PrefValue(5000)), Pair("handhelp", PrefValue(-3)),
                  Pair("isShareDone", PrefValue("true")), Pair("levelUnlocked", PrefValue("5"))));
  ASSERT_THAT(warnings.lines, SizeIs(4)) << warnings.joined();
  EXPECT_THAT(warnings.joined(), AllOf(HasSubstr("\"totalCoins\" in "), HasSubstr("real"),
                                       HasSubstr("\"vehiclePurchased\" in "), HasSubstr("blob"),
                                       HasSubstr("\"sessioncount\" in "),
                                       HasSubstr("\"levelUnlocked\" is stored as a string")));
  // Only a write of the key itself replaces a cell.
  store->SetInt("totalCoins", 7);
  store.reset();
  RawDb raw(dir.file());
  EXPECT_EQ(raw.Text("SELECT group_concat(key || ':' || typeof(value), ',') FROM"
                     " (SELECT * FROM prefs ORDER BY key)"),
            "Rateclick:real,handhelp:real,isShareDone:text,levelUnlocked:text,"
            "sessioncount:integer,totalCoins:integer,vehiclePurchased:blob");
  EXPECT_EQ(raw.Text("SELECT value FROM prefs WHERE key = 'sessioncount'"), "4294967297");
  EXPECT_EQ(raw.Text("SELECT value FROM prefs WHERE key = 'vehiclePurchased'"),
            "110000000000000000000000000000");
}

// The schema of earlier builds: blob keys and strings, and a CHECK on the value's type.
void WriteBlobSchemaStore(const fs::path& file) {
  RawDb raw(file);
  raw.Exec("PRAGMA journal_mode = WAL");
  raw.Exec(
      "CREATE TABLE prefs (key BLOB PRIMARY KEY NOT NULL, value NOT NULL CHECK ((typeof(value) = "
      "'integer' AND value BETWEEN -2147483648 AND 2147483647) OR typeof(value) = 'blob'))");
  raw.Exec("PRAGMA application_id = 1414809668");
  raw.Exec(
      "INSERT INTO prefs VALUES (CAST('totalCoins' AS BLOB), 1200),"
      " (CAST('vehiclePurchased' AS BLOB), CAST('110000000000000000000000000000' AS BLOB)),"
      " (CAST('levelUnlocked' AS BLOB), 3), (x'6100' || x'62', x'780079'),"
      " (CAST('isShareDone' AS BLOB), CAST('true' AS BLOB))");
  // Hand edits of the kind that silently missed: a second, text-keyed row and a text value.
  raw.Exec("INSERT OR REPLACE INTO prefs VALUES ('levelUnlocked', 25)");
  raw.Exec("PRAGMA ignore_check_constraints = ON");
  raw.Exec("INSERT INTO prefs VALUES (CAST('HELP' AS BLOB), 'true')");
}

TEST(PrefsCellsTest, BlobSchemaStoreIsMigratedInPlaceWithEveryValue) {
  ScratchDir dir;
  WriteBlobSchemaStore(dir.file());
  Warnings warnings;
  auto store = OpenPrefsStore(dir.path(), warnings.sink());
  ASSERT_TRUE(store->Persistent());
  EXPECT_EQ(BackupCount(dir), 0);
  EXPECT_THAT(store->Entries(),
              ElementsAre(Pair("HELP", PrefValue("true")),
                          Pair(std::string("a\0b", 3), PrefValue(std::string("x\0y", 3))),
                          Pair("isShareDone", PrefValue("true")),
                          Pair("levelUnlocked", PrefValue(25)), Pair("totalCoins", PrefValue(1200)),
                          Pair("vehiclePurchased", PrefValue("110000000000000000000000000000"))));
  EXPECT_THAT(warnings.lines, IsEmpty());
  store.reset();
  RawDb raw(dir.file());
  EXPECT_EQ(raw.Text("PRAGMA user_version"), "1");
  EXPECT_EQ(raw.Text("SELECT group_concat(DISTINCT typeof(key)) FROM prefs"), "text");
  EXPECT_EQ(raw.Text("SELECT count(*) FROM prefs WHERE typeof(value) = 'blob'"), "0");
  raw.Exec("UPDATE prefs SET value = 7 WHERE key = 'totalCoins'");
  EXPECT_EQ(sqlite3_changes(raw.get()), 1);
}

TEST(PrefsCellsTest, EveryWriteIsSyncedToDisk) {
  ScratchDir dir;
  auto opened = SqlitePrefsStorage::Open(dir.file(), nullptr);
  ASSERT_EQ(opened.status, SqlitePrefsStorage::OpenStatus::kOk);
  EXPECT_EQ(opened.storage->SynchronousLevel(), 2);  // FULL: the -wal is synced at each commit
}

TEST(PrefsCellsTest, PrintingReaderSeesTypesAndLeavesTheDirectoryAlone) {
  ScratchDir dir;
  ProgressStore(dir).reset();
  {
    RawDb raw(dir.file());
    raw.Exec("UPDATE prefs SET value = '5' WHERE key = 'levelUnlocked'");
    raw.Exec("UPDATE prefs SET value = 2.5 WHERE key = 'totalCoins'");
    sqlite3_db_config(raw.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);  // keep a -wal
  }
  auto snapshot = [&] {
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : dir.Names())
      files.emplace_back(name, ReadBytes(dir.path() / name));
    return files;
  };
  const auto before = snapshot();
  ASSERT_THAT(dir.Names(), ::testing::Contains("prefs.sqlite3-wal"));
  std::string error;
  auto cells = ReadStoredPrefs(dir.path(), &error);
  ASSERT_TRUE(cells) << error;
  std::vector<std::string> lines;
  for (const StoredPref& c : *cells) lines.push_back(c.key + "=" + c.text + ":" + c.type);
  EXPECT_THAT(lines,
              ElementsAre("isShareDone=true:text", "levelUnlocked=5:text", "totalCoins=2.5:real",
                          "vehiclePurchased=110000000000000000000000000000:text"));
  EXPECT_EQ(snapshot(), before);
  // No store at all: nothing to read, and nothing made.
  ScratchDir empty;
  cells = ReadStoredPrefs(empty.path() / "missing", &error);
  ASSERT_TRUE(cells);
  EXPECT_THAT(*cells, IsEmpty());
  EXPECT_FALSE(fs::exists(empty.path() / "missing"));
}

// A kill between moving a damaged store's -wal and the store itself: the next start puts the
// store beside its -wal instead of leaving them apart.
TEST(PrefsCellsTest, InterruptedMoveAsideIsFinishedBesideTheMovedWal) {
  ScratchDir dir;
  WriteBytes(dir.file(), RandomBytes(4096, 5));
  const fs::path stem = dir.path() / "prefs.sqlite3.unreadable-20250101-000000";
  WriteBytes(stem.string() + "-wal", RandomBytes(800, 6));
  Warnings warnings;
  auto store = OpenPrefsStore(dir.path(), warnings.sink());
  ASSERT_TRUE(store->Persistent());
  EXPECT_EQ(ReadBytes(stem), RandomBytes(4096, 5));
  EXPECT_EQ(ReadBytes(stem.string() + "-wal"), RandomBytes(800, 6));
  EXPECT_EQ(BackupCount(dir), 2);  // the store and its -wal, under one name
  EXPECT_THAT(warnings.lines, ElementsAre(HasSubstr(stem.string())));
}

// Runs body in a child without the privileges that ignore file modes; its exit status is the
// result (0 when every check in it held).
int Unprivileged(const std::function<int()>& body) {
  pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (!nobody || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(90);
    }
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST(PrefsCellsTest, ReadOnlyDataDirectoryShowsWhatIsStoredWithOneWarning) {
  ScratchDir dir;
  const fs::path data = dir.path() / "data";
  {
    auto store = OpenPrefsStore(data, nullptr);
    store->SetInt("totalCoins", 1200);
    store->SetInt("levelUnlocked", 7);
  }
  chmod(dir.path().c_str(), 0755);
  for (const auto& entry : fs::directory_iterator(data)) chmod(entry.path().c_str(), 0444);
  chmod(data.c_str(), 0555);
  int result = Unprivileged([&] {
    if (access(data.c_str(), W_OK) == 0) return 77;
    Warnings warnings;
    auto store = OpenPrefsStore(data, warnings.sink());
    if (store->Persistent()) return 1;
    if (store->GetInt("totalCoins") != 1200 || store->GetInt("levelUnlocked") != 7) return 2;
    if (warnings.lines.size() != 1) return 3;
    if (warnings.lines[0].find("showing what is stored") == std::string::npos) return 4;
    store->SetInt("totalCoins", 5);
    return store->GetInt("totalCoins") == 5 ? 0 : 5;
  });
  if (result == 77 || result == 90) GTEST_SKIP() << "cannot take write permission away here";
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace tethered::testing
