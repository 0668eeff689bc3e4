// The store on disk: durability, files it cannot use, and places it cannot write.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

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

// prefs.sqlite3.unreadable-YYYYMMDD-HHMMSS, optionally followed by -N.
bool IsBackupName(std::string_view name) {
  // Strips the name from the front, piece by piece; the view is a copy, so the caller's name is
  // untouched. For "prefs.sqlite3.unreadable-20250101-000000-2" the prefix, eight digits, a dash
  // and six digits go, and "-2" passes as the counter. A companion ending in "-wal" fails at its
  // letters, and ".moving" fails for want of a dash.
  constexpr std::string_view kPrefix = "prefs.sqlite3.unreadable-";
  if (name.substr(0, kPrefix.size()) != kPrefix) return false;
  name.remove_prefix(kPrefix.size());
  // Consumes n digits on success and leaves name as it was on failure. The length test comes first
  // so that the loop can't index past the end.
  auto digits = [&name](size_t n) {
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
      if (name[i] < '0' || name[i] > '9') return false;
    }
    name.remove_prefix(n);
    return true;
  };
  if (!digits(8) || name.substr(0, 1) != "-") return false;
  name.remove_prefix(1);
  if (!digits(6)) return false;
  if (name.empty()) return true;
  // A lone "-" has to be refused here, since digits(0) would accept the empty rest.
  if (name[0] != '-' || name.size() < 2) return false;
  name.remove_prefix(1);
  return digits(name.size());
}

std::vector<std::string> Backups(const ScratchDir& dir) {
  std::vector<std::string> backups;
  for (const std::string& name : dir.Names()) {
    // Companions and markers don't match, so a backup that moved with its -wal and -shm counts
    // once.
    if (IsBackupName(name)) backups.push_back(name);
  }
  return backups;
}

// A store of our own kind holding a few keys, closed again.
void WriteGoodStore(const ScratchDir& dir) {
  Warnings warnings;
  auto store = OpenPrefsStore(dir.path(), warnings.sink());
  store->SetInt("totalCoins", 1200);
  store->SetString("vehiclePurchased", "110000000000000000000000000000");
  ASSERT_THAT(warnings.lines, IsEmpty());
}

TEST(PrefsFileTest, ValuesSurviveReopen) {
  ScratchDir dir;
  Warnings warnings;
  {
    // The inner scope closes this store, so the values checked below come from the file and not
    // from a live object.
    auto store = OpenPrefsStore(dir.path(), warnings.sink());
    store->SetInt("totalCoins", 250);
    store->SetString("vehiclePurchased", "100000000000000000000000000000");
    store->SetInt("HELP", 1);
    store->SetString("HELP", "true");  // the type of the last write is what is kept
    // Quotes in both key and value would break SQL pasted together from text, and the four-byte
    // UTF-8 character must come back unchanged.
    store->SetString("q'\"", "\xf0\x9f\x9a\x97'\"");
  }
  auto store = OpenPrefsStore(dir.path(), warnings.sink());
  EXPECT_TRUE(store->Persistent());
  EXPECT_THAT(
      store->Entries(),
      ElementsAre(Pair("HELP", PrefValue("true")), Pair("q'\"", PrefValue("\xf0\x9f\x9a\x97'\"")),
                  Pair("totalCoins", PrefValue(250)),
                  Pair("vehiclePurchased", PrefValue("100000000000000000000000000000"))));
  EXPECT_THAT(warnings.lines, IsEmpty());
}

TEST(PrefsFileTest, MismatchedReadLeavesTheFileUnchanged) {
  ScratchDir dir;
  Warnings warnings;
  // Each temporary store is closed at the end of its statement, so every step here works from what
  // the previous one left on disk.
  OpenPrefsStore(dir.path(), warnings.sink())->SetInt("levelUnlocked", 7);
  EXPECT_EQ(OpenPrefsStore(dir.path(), warnings.sink())->GetString("levelUnlocked"), "");
  ASSERT_THAT(warnings.lines, SizeIs(1));
  EXPECT_EQ(OpenPrefsStore(dir.path(), warnings.sink())->GetInt("levelUnlocked"), 7);
}

TEST(PrefsFileTest, FileIsInWalModeInTheDataDirectory) {
  ScratchDir dir;
  Warnings warnings;
  // Neither "a" nor "b" exists yet; opening the store has to create both levels.
  const fs::path nested = dir.path() / "a" / "b";
  auto store = OpenPrefsStore(nested, warnings.sink());
  store->SetInt("sessioncount", 1);
  ASSERT_TRUE(fs::exists(nested / "prefs.sqlite3"));
  // This second connection reads while the store is still open, so it sees the row because the
  // write was already committed.
  RawDb raw(nested / "prefs.sqlite3");
  EXPECT_EQ(raw.Text("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(raw.Text("SELECT value FROM prefs WHERE key = 'sessioncount'"), "1");
  EXPECT_THAT(warnings.lines, IsEmpty());
}

// A write is on disk when Set returns: a process that dies right after it loses nothing.
TEST(PrefsFileTest, WriteSurvivesAKilledProcess) {
  ScratchDir dir;
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // The store is opened after the fork because a SQLite connection must not be carried from a
    // parent into its child.
    auto store = OpenPrefsStore(dir.path(), nullptr);
    store->SetInt("totalCoins", 4321);
    store->SetString("isShareDone", "true");
    raise(SIGKILL);  // no destructors, no checkpoint, no close
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Confirms that the child died from a signal; had raise returned, the _exit(1) would show up
  // here as a normal exit.
  ASSERT_TRUE(WIFSIGNALED(status));
  Warnings warnings;
  auto store = OpenPrefsStore(dir.path(), warnings.sink());
  EXPECT_EQ(store->GetInt("totalCoins"), 4321);
  EXPECT_EQ(store->GetString("isShareDone"), "true");
  EXPECT_THAT(warnings.lines, IsEmpty());
}

// One write of a group refused on the way (here by a trigger, as a full disk would): the writes
// before it are taken back too, and the group is reported once.
TEST(PrefsFileTest, AGroupThatFailsHalfWayStoresNothing) {
  ScratchDir dir;
  Warnings warnings;
  auto store = OpenPrefsStore(dir.path(), warnings.sink());
  // The row must exist beforehand: the trigger fires on UPDATE, so a first insert of totalCoins
  // would slip past it.
  store->SetInt("totalCoins", 400);
  {
    RawDb raw(dir.file());
    raw.Exec(
        "CREATE TRIGGER refuse_coins BEFORE UPDATE ON prefs WHEN NEW.value = 200"
        " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }
  std::vector<std::string> heard;
  store->SetWriteObserver([&](std::string_view key, const PrefValue&) { heard.emplace_back(key); });
  // The first pair is a new row that the trigger lets through, and the second is refused. A store
  // that committed pair by pair would keep "101".
  EXPECT_FALSE(store->SetAll({{"vehiclePurchased", std::string("101")}, {"totalCoins", 200}}));
  EXPECT_FALSE(store->HasKey("vehiclePurchased"));
  EXPECT_EQ(store->GetInt("totalCoins"), 400);
  // The observer must not hear of the first write either, since it was taken back.
  EXPECT_THAT(heard, IsEmpty());
  ASSERT_THAT(warnings.lines, SizeIs(1));
  EXPECT_THAT(warnings.lines[0], HasSubstr("\"totalCoins\""));
  // The connection is usable again afterwards.
  EXPECT_TRUE(store->SetAll({{"vehiclePurchased", std::string("101")}, {"totalCoins", 150}}));
  // A separate store reads 150 while the first is still open, which shows that the later group was
  // committed and no transaction was left hanging.
  EXPECT_EQ(OpenPrefsStore(dir.path(), nullptr)->GetInt("totalCoins"), 150);
}

TEST(PrefsFileTest, EmptyFileIsInitialisedQuietly) {
  ScratchDir dir;
  // SQLite takes a zero-length file for a new, empty database, so nothing is moved aside, unlike
  // the short text file in kBadFiles.
  WriteBytes(dir.file(), "");
  Warnings warnings;
  auto store = OpenPrefsStore(dir.path(), warnings.sink());
  // Zero is also what a missing integer reads as, so HasKey is what tells a stored 0 from no row.
  store->SetInt("Rateclick", 0);
  EXPECT_TRUE(store->HasKey("Rateclick"));
  EXPECT_THAT(warnings.lines, IsEmpty());
  EXPECT_THAT(Backups(dir), IsEmpty());
}

// One way of spoiling the store file. The name becomes part of the test's name, so it must be
// letters, digits or underscores; make is a plain function pointer, so its lambdas can't capture
// anything.
struct BadFile {
  const char* name;
  void (*make)(const ScratchDir& dir);
};

const BadFile kBadFiles[] = {
    {"RandomBytes", [](const ScratchDir& dir) { WriteBytes(dir.file(), RandomBytes(8192, 7)); }},
    {"ShortText", [](const ScratchDir& dir) { WriteBytes(dir.file(), "totalCoins=5\n"); }},
    {"TruncatedHeader",
     [](const ScratchDir& dir) {
       // The length is given because the text holds a NUL. The 18 bytes are SQLite's 16-byte
       // signature and the page size 0x1000 = 4096, whose low zero byte is the literal's own
       // terminator. A full header is 100 bytes.
       WriteBytes(dir.file(), std::string("SQLite format 3\0\x10", 18));
     }},
    {"PrefsTableOfAnotherShape",
     [](const ScratchDir& dir) {
       RawDb raw(dir.file());
       // The table has the expected name but neither a key nor a value column, so a check of the
       // table's name alone would accept it.
       raw.Exec("CREATE TABLE prefs (name TEXT, score REAL, extra BLOB)");
       raw.Exec("INSERT INTO prefs VALUES ('totalCoins', 12.5, x'00ff')");
     }},
    {"PrefsTableWithoutKey",
     [](const ScratchDir& dir) {
       RawDb raw(dir.file());
       // The columns are named as expected, but without a primary key the same key can have two
       // rows, as 'a' does here.
       raw.Exec("CREATE TABLE prefs (key BLOB, value)");
       raw.Exec("INSERT INTO prefs VALUES ('a', 1), ('a', 2)");
     }},
    {"OtherApplicationsDatabase",
     [](const ScratchDir& dir) {
       RawDb raw(dir.file());
       // A sound database without a prefs table; creating one in it would mix the game's data into
       // another program's file.
       raw.Exec("CREATE TABLE contacts (id INTEGER PRIMARY KEY, name TEXT)");
       raw.Exec("INSERT INTO contacts (name) VALUES ('someone')");
     }},
    // Our id without a table: the schema has lost it, and the pages may still hold the store.
    {"OurIdWithoutATable",
     [](const ScratchDir& dir) {
       RawDb raw(dir.file());
       raw.Exec("PRAGMA application_id = 1414809668");
     }},
    // Headers SQLite refuses ("unsupported file format") or would only read: the game could
    // never save into either.
    {"SchemaFormatSQLiteRefuses",
     [](const ScratchDir& dir) {
       WriteGoodStore(dir);
       std::string bytes = ReadBytes(dir.file());
       // Bytes 44 to 47 of the header hold the schema format number, for which SQLite knows 1 to
       // 4. The replacement has the same length, so nothing after it shifts.
       bytes.replace(44, 4, "\xff\xff\xff\xff");
       WriteBytes(dir.file(), bytes);
     }},
    {"WriteVersionSQLiteOnlyReads",
     [](const ScratchDir& dir) {
       WriteGoodStore(dir);
       std::string bytes = ReadBytes(dir.file());
       // Byte 18 is the version needed for writing and byte 19 the one for reading. Raising just
       // the first above 2 leaves a file that SQLite reads but won't write.
       bytes[18] = 3;
       WriteBytes(dir.file(), bytes);
     }},
    {"DamagedStore",
     [](const ScratchDir& dir) {
       {
         Warnings warnings;
         auto store = OpenPrefsStore(dir.path(), warnings.sink());
         // 400 values of 200 bytes make 80,000 bytes, about 20 pages of 4096, so plenty of row
         // data lies beyond page 1.
         for (int i = 0; i < 400; ++i)
           store->SetString("key" + std::to_string(i), std::string(200, 'v'));
       }
       // Page 1 keeps the header and schema; the pages holding the table rows turn to noise.
       std::string bytes = ReadBytes(dir.file());
       // Also shows that the rows have reached the main file; if they were still in the -wal, the
       // noise would miss them.
       ASSERT_GT(bytes.size(), 3u * 4096);
       std::string noise = RandomBytes(bytes.size() - 4096, 11);
       // The noise is as long as what it replaces, so the file keeps its size and the damage lies
       // in the contents alone.
       bytes.replace(4096, noise.size(), noise);
       WriteBytes(dir.file(), bytes);
     }},
};

class PrefsBadFileTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(PrefsBadFileTest, IsMovedAsideAndAFreshStoreStarts) {
  ScratchDir dir;
  GetParam().make(dir);
  // Taken before the store is opened, to compare with the backup later. It must not be empty,
  // because an empty file is initialised in place and leaves no backup.
  const std::string original = ReadBytes(dir.file());
  ASSERT_FALSE(original.empty());

  Warnings warnings;
  auto store = OpenPrefsStore(dir.path(), warnings.sink());
  ASSERT_TRUE(store->Persistent()) << warnings.joined();

  const std::vector<std::string> backups = Backups(dir);
  ASSERT_THAT(backups, SizeIs(1)) << warnings.joined();
  const fs::path backup = dir.path() / backups[0];
  ASSERT_THAT(warnings.lines, SizeIs(1));
  // The single warning has to name both paths, so that a player can find where the old file went.
  EXPECT_THAT(warnings.lines[0], AllOf(HasSubstr(backup.string()), HasSubstr(dir.file().string())));
  EXPECT_EQ(ReadBytes(backup), original) << "the backup must be the untouched original";
  // None of these had a -wal or -shm; the backup gets none of the ones SQLite made looking.
  EXPECT_FALSE(fs::exists(backup.string() + "-wal"));
  EXPECT_FALSE(fs::exists(backup.string() + "-shm"));

  EXPECT_THAT(store->Entries(), IsEmpty());
  store->SetInt("totalCoins", 9);
  // Closed and opened again to show that the replacement is accepted as a good store: no new
  // warning and no second backup.
  store.reset();
  Warnings again;
  store = OpenPrefsStore(dir.path(), again.sink());
  EXPECT_EQ(store->GetInt("totalCoins"), 9);
  EXPECT_THAT(again.lines, IsEmpty());
  EXPECT_THAT(Backups(dir), SizeIs(1));
}

// Runs the test once per entry of kBadFiles, with the entry's name as the suffix in place of an
// index.
INSTANTIATE_TEST_SUITE_P(Files, PrefsBadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrefsFileTest, CompanionFilesOfABadFileMoveWithIt) {
  ScratchDir dir;
  // Each file gets its own seed and size, so swapped companions would show. Calling RandomBytes
  // again with the same arguments yields the expected bytes.
  WriteBytes(dir.file(), RandomBytes(4096, 1));
  WriteBytes(dir.path() / "prefs.sqlite3-wal", RandomBytes(1000, 2));
  WriteBytes(dir.path() / "prefs.sqlite3-shm", RandomBytes(32768, 3));
  Warnings warnings;
  auto store = OpenPrefsStore(dir.path(), warnings.sink());
  ASSERT_THAT(Backups(dir), SizeIs(1));
  const std::string backup = (dir.path() / Backups(dir)[0]).string();
  EXPECT_EQ(ReadBytes(backup), RandomBytes(4096, 1));
  EXPECT_EQ(ReadBytes(backup + "-wal"), RandomBytes(1000, 2));
  EXPECT_EQ(ReadBytes(backup + "-shm"), RandomBytes(32768, 3));
  store->SetInt("totalCoins", 3);
  EXPECT_EQ(store->GetInt("totalCoins"), 3);
}

// A foreign database whose newest rows are still only in its -wal: after the move, the backup
// and its -wal together still hold them.
TEST(PrefsFileTest, WrongSchemaDatabaseKeepsItsWalContents) {
  ScratchDir dir;
  {
    RawDb raw(dir.file());
    raw.Exec("PRAGMA journal_mode = WAL");
    raw.Exec("CREATE TABLE prefs (name TEXT PRIMARY KEY, score INTEGER)");
    raw.Exec("INSERT INTO prefs VALUES ('a', 1), ('b', 2), ('c', 3)");
    // The last connection to close normally copies the -wal into the database and deletes it. This
    // setting leaves the rows in the -wal.
    sqlite3_db_config(raw.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  }
  const std::string mainBytes = ReadBytes(dir.file());
  const std::string walBytes = ReadBytes(dir.path() / "prefs.sqlite3-wal");
  ASSERT_FALSE(walBytes.empty());

  Warnings warnings;
  auto store = OpenPrefsStore(dir.path(), warnings.sink());
  ASSERT_THAT(Backups(dir), SizeIs(1));
  const std::string backup = (dir.path() / Backups(dir)[0]).string();
  EXPECT_THAT(warnings.lines, ElementsAre(HasSubstr(backup)));
  // The bytes are compared before the backup is opened below, because closing that connection may
  // fold the -wal into the file.
  EXPECT_EQ(ReadBytes(backup), mainBytes);
  EXPECT_EQ(ReadBytes(backup + "-wal"), walBytes);
  EXPECT_THAT(store->Entries(), IsEmpty());

  // SQLite looks for a -wal by the database's own name, so the rows appear only if both files were
  // moved under the same stem.
  RawDb old(backup);
  EXPECT_EQ(old.Text("SELECT group_concat(name || score, ',') FROM prefs"), "a1,b2,c3");
}

// Another application's database in WAL mode, its newest rows only in the -wal, with a -shm.
struct WalFiles {
  // The bytes of the three files as they were after the writer closed, for comparing with what a
  // move leaves.
  std::string main, wal, shm;
};
WalFiles WriteForeignWalDatabase(const ScratchDir& dir) {
  {
    // The connection is closed before the files are read, so that the copies match what the next
    // opener finds.
    RawDb raw(dir.file());
    raw.Exec("PRAGMA journal_mode = WAL");
    raw.Exec("CREATE TABLE contacts (id INTEGER PRIMARY KEY, name TEXT)");
    raw.Exec("INSERT INTO contacts (name) VALUES ('someone'), ('else')");
    sqlite3_db_config(raw.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  }
  WalFiles files{ReadBytes(dir.file()), ReadBytes(dir.path() / "prefs.sqlite3-wal"),
                 ReadBytes(dir.path() / "prefs.sqlite3-shm")};
  EXPECT_FALSE(files.wal.empty());
  EXPECT_FALSE(files.shm.empty());
  return files;
}

// A move aside killed after any of its steps: the next start finishes it before SQLite opens
// the file, so the file, its -wal and its -shm all arrive byte for byte under one name.
TEST(PrefsFileTest, AMoveKilledAtAnyStepIsFinishedByTheNextStart) {
  const char* kStem = "prefs.sqlite3.unreadable-20250101-000000";
  // Each entry lists the renames done before the kill, in the order -wal, -shm, database. The
  // empty suffix stands for the database itself, and the first entry is a kill before any rename.
  const std::vector<std::vector<std::string>> kMoved = {
      {}, {"-wal"}, {"-wal", "-shm"}, {"-wal", "-shm", ""}};
  for (const auto& moved : kMoved) {
    SCOPED_TRACE(moved.size());
    ScratchDir dir;
    const WalFiles files = WriteForeignWalDatabase(dir);
    const fs::path stem = dir.path() / kStem;
    // The empty marker names the stem of the unfinished move. It is present in all four cases,
    // even when nothing has been renamed yet.
    WriteBytes(stem.string() + ".moving", "");
    for (const std::string& suffix : moved)
      fs::rename(dir.file().string() + suffix, stem.string() + suffix);

    Warnings warnings;
    auto store = OpenPrefsStore(dir.path(), warnings.sink());
    ASSERT_TRUE(store->Persistent()) << warnings.joined();
    EXPECT_TRUE(ReadBytes(stem) == files.main);
    EXPECT_TRUE(ReadBytes(stem.string() + "-wal") == files.wal);
    EXPECT_TRUE(ReadBytes(stem.string() + "-shm") == files.shm);
    EXPECT_THAT(Backups(dir), ElementsAre(kStem));
    EXPECT_FALSE(fs::exists(stem.string() + ".moving"));
    // With 0, 1 or 2 renames done the database is still in place, so this start moves it and warns
    // once. With 3 just the marker is left to clear, and that is silent.
    EXPECT_THAT(warnings.lines, SizeIs(moved.size() < 3 ? 1 : 0)) << warnings.joined();
    EXPECT_THAT(store->Entries(), IsEmpty());
    store->SetInt("totalCoins", 3);
    EXPECT_EQ(OpenPrefsStore(dir.path(), nullptr)->GetInt("totalCoins"), 3);
  }
}

// What a build without the marker left when killed after moving the -wal, once SQLite had made
// a new empty -wal and a -shm next to the file on the next start: every later start used to
// fail with "File exists" and keep nothing.
TEST(PrefsFileTest, AnEarlierBuildsHalfMoveIsFinishedDespiteTheCompanionsSqliteMadeAgain) {
  ScratchDir dir;
  const WalFiles files = WriteForeignWalDatabase(dir);
  const fs::path stem = dir.path() / "prefs.sqlite3.unreadable-20240101-000000";
  fs::rename(dir.path() / "prefs.sqlite3-wal", stem.string() + "-wal");
  // Stands in for the -wal that SQLite made anew. There are now two, and the one under the stem
  // holds the rows.
  WriteBytes(dir.path() / "prefs.sqlite3-wal", "");
  Warnings warnings;
  auto store = OpenPrefsStore(dir.path(), warnings.sink());
  ASSERT_TRUE(store->Persistent()) << warnings.joined();
  EXPECT_THAT(warnings.lines, ElementsAre(HasSubstr(stem.string())));
  EXPECT_TRUE(ReadBytes(stem) == files.main);
  // The older -wal must survive; letting the empty one replace it would lose the foreign rows.
  EXPECT_TRUE(ReadBytes(stem.string() + "-wal") == files.wal);
  EXPECT_THAT(Backups(dir), SizeIs(1));
  store->SetInt("totalCoins", 8);
  store.reset();
  Warnings again;
  EXPECT_EQ(OpenPrefsStore(dir.path(), again.sink())->GetInt("totalCoins"), 8);
  EXPECT_THAT(again.lines, IsEmpty());
}

// Backups never replace anything, even a file that happens to carry the name a backup would get.
TEST(PrefsFileTest, BackupNamesNeverReplaceExistingFiles) {
  ScratchDir dir;
  std::vector<fs::path> decoys;
  const std::time_t now = std::time(nullptr);
  // Backup stamps change once a second, so decoys are laid for this second and the next two. At
  // 12:00:00 they take the names ending in 120000, 120001 and 120002.
  for (int s = 0; s < 3; ++s) {
    std::time_t t = now + s;
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    decoys.push_back(dir.path() / ("prefs.sqlite3.unreadable-" + std::string(stamp)));
    WriteBytes(decoys.back(), "decoy");
  }
  const std::string first = RandomBytes(512, 21);
  const std::string second = RandomBytes(512, 22);
  WriteBytes(dir.file(), first);
  Warnings warnings;
  OpenPrefsStore(dir.path(), warnings.sink());
  // The first open has left a fresh store here. Overwriting it forces a second backup, perhaps
  // within the same second, which must avoid the first backup's name as well as the decoys.
  WriteBytes(dir.file(), second);
  OpenPrefsStore(dir.path(), warnings.sink());

  for (const fs::path& decoy : decoys) EXPECT_EQ(ReadBytes(decoy), "decoy");
  std::vector<std::string> contents;
  for (const std::string& name : Backups(dir)) contents.push_back(ReadBytes(dir.path() / name));
  // Three decoys and both damaged files: five backups, none of them lost to another.
  EXPECT_THAT(contents, ::testing::UnorderedElementsAre("decoy", "decoy", "decoy", first, second));
  EXPECT_THAT(warnings.lines, SizeIs(2));
}

TEST(PrefsFileTest, DataDirectoryThatCannotBeCreatedFallsBackToMemory) {
  ScratchDir dir;
  // A regular file in the middle of the path makes creating the directory fail for every user, so
  // this test needs no skip for privileged runs.
  WriteBytes(dir.path() / "not-a-dir", "x");
  Warnings warnings;
  auto store = OpenPrefsStore(dir.path() / "not-a-dir" / "data", warnings.sink());
  EXPECT_FALSE(store->Persistent());
  ASSERT_THAT(warnings.lines, SizeIs(1));
  EXPECT_THAT(warnings.lines[0], HasSubstr("will not be saved"));
  store->SetInt("totalCoins", 5);
  EXPECT_EQ(store->GetInt("totalCoins"), 5);
  EXPECT_EQ(ReadBytes(dir.path() / "not-a-dir"), "x");
}

TEST(PrefsFileTest, StoreNameTakenByADirectoryFallsBackToMemoryAndLeavesIt) {
  ScratchDir dir;
  // Unlike an unusable file, a directory with the store's name is not moved aside; the file inside
  // must still be there at the end.
  fs::create_directory(dir.file());
  WriteBytes(dir.file() / "inside", "kept");
  Warnings warnings;
  auto store = OpenPrefsStore(dir.path(), warnings.sink());
  EXPECT_FALSE(store->Persistent());
  EXPECT_THAT(warnings.lines, ElementsAre(HasSubstr("will not be saved")));
  store->SetString("HELP", "false");
  EXPECT_EQ(store->GetString("HELP"), "false");
  EXPECT_EQ(ReadBytes(dir.file() / "inside"), "kept");
}

// Asks the system instead of reading the mode bits, because root may write whatever they say.
bool WritableDespitePermissions(const fs::path& path) { return access(path.c_str(), W_OK) == 0; }

TEST(PrefsFileTest, ReadOnlyDirectoryFallsBackToMemory) {
  ScratchDir dir;
  const fs::path data = dir.path() / "data";
  fs::create_directory(data);
  // Mode 0500 allows listing and entering but not creating files, so no database can be made
  // inside.
  chmod(data.c_str(), 0500);
  if (WritableDespitePermissions(data)) GTEST_SKIP() << "running with privileges that ignore modes";
  Warnings warnings;
  auto store = OpenPrefsStore(data, warnings.sink());
  EXPECT_FALSE(store->Persistent());
  EXPECT_THAT(warnings.lines, ElementsAre(HasSubstr("will not be saved")));
  store->SetInt("sessioncount", 2);
  EXPECT_EQ(store->GetInt("sessioncount"), 2);
}

TEST(PrefsFileTest, ReadOnlyFileKeepsItsValuesReadable) {
  ScratchDir dir;
  WriteGoodStore(dir);
  // Just the file is read-only here and its directory stays writable, so the stored values can
  // still be loaded.
  chmod(dir.file().c_str(), 0400);
  if (WritableDespitePermissions(dir.file()))
    GTEST_SKIP() << "running with privileges that ignore modes";
  const std::string before = ReadBytes(dir.file());
  Warnings warnings;
  auto store = OpenPrefsStore(dir.path(), warnings.sink());
  EXPECT_FALSE(store->Persistent());
  EXPECT_THAT(warnings.lines, ElementsAre(HasSubstr("read-only")));
  EXPECT_EQ(store->GetInt("totalCoins"), 1200);
  store->SetInt("totalCoins", 1);
  // The new value lives in memory for this session and hides the stored 1200.
  EXPECT_EQ(store->GetInt("totalCoins"), 1);
  // Closed first, so that anything written on closing would show up in the comparison.
  store.reset();
  EXPECT_EQ(ReadBytes(dir.file()), before);
}

}  // namespace
}  // namespace tethered::testing
