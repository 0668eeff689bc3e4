// The executable's command line and its runs end to end, in process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <sqlite3.h>

#include <map>
#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/options.h"
#include "tests/app/app_run.h"
#include "tests/fixture/game_harness.h"

namespace tethered {
namespace {

namespace fs = std::filesystem;

class AppRun : public testing::AppRunTest {
 protected:
  // Reads the store back through the program's own --print-prefs, one key=value to a line. The
  // tests match up to the newline, so "sessioncount=1\n" does not also accept 10. GoogleTest
  // allows one capture of stdout at a time, so don't call this while a test is capturing stdout
  // itself.
  std::string PrintPrefs() {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Run({"--print-prefs", "--data-dir", (dir / "data").string()}), 0);
    return ::testing::internal::GetCapturedStdout();
  }
};

TEST_F(AppRun, FirstRunsCountSessionsAndOpenTheMenuAtOneSecond) {
  auto events = dir / "events.jsonl";
  ASSERT_EQ(Run({"--headless", "--seconds", "3", "--data-dir", (dir / "data").string(), "--events",
                 events.string()}),
            0);
  // Without this flag, a trace with no MainMenu event would skip the checks in the loop and pass.
  bool menu = false;
  for (auto& e : Events(events))
    if (e["kind"] == "scene" && e["name"] == "MainMenu") {
      EXPECT_EQ(e["index"], 1);
      EXPECT_NEAR(e["t"].get<double>(), 1.0, 1.0 / 60);
      menu = true;
    }
  EXPECT_TRUE(menu);
  std::string prefs = PrintPrefs();
  EXPECT_NE(prefs.find("sessioncount=1\n"), std::string::npos) << prefs;
  EXPECT_NE(prefs.find("Rateclick=0\n"), std::string::npos) << prefs;
  // Half a second ends before the menu opens at 1 s, so the session must be counted during
  // start-up.
  ASSERT_EQ(Run({"--headless", "--seconds", "0.5", "--data-dir", (dir / "data").string()}), 0);
  EXPECT_NE(PrintPrefs().find("sessioncount=2\n"), std::string::npos);
}

TEST_F(AppRun, UnreadableStoreIsMovedAsideUnchanged) {
  auto data = dir / "data";
  fs::create_directories(data);
  // The seed is fixed, so the same 8192 bytes are written on every run, and they are kept here to
  // compare with the file moved aside.
  std::string noise(8192, '\0');
  std::mt19937 rng(7);
  for (auto& c : noise) c = static_cast<char>(rng());
  std::ofstream(data / "prefs.sqlite3", std::ios::binary) << noise;
  ::testing::internal::CaptureStderr();
  // A store that can't be read must not stop the game: the run still ends with 0.
  EXPECT_EQ(Run({"--headless", "--seconds", "1.5", "--data-dir", data.string()}), 0);
  std::string err = ::testing::internal::GetCapturedStderr();
  fs::path backup;
  // rfind with position 0 tests for a prefix. The rest of the name is not known to the test, so
  // the directory is searched for it.
  for (auto& f : fs::directory_iterator(data))
    if (f.path().filename().string().rfind("prefs.sqlite3.unreadable-", 0) == 0) backup = f.path();
  ASSERT_FALSE(backup.empty());
  // The message has to give the full path, so the player can find the old store.
  EXPECT_NE(err.find(backup.string()), std::string::npos) << err;
  std::ifstream in(backup, std::ios::binary);
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), noise);
  // A count of 1 shows that the run went on with a new, empty store.
  EXPECT_NE(PrintPrefs().find("sessioncount=1\n"), std::string::npos);
}

TEST_F(AppRun, PressesAndPageEventsReachTheTrace) {
  auto events = dir / "events.jsonl";
  ASSERT_EQ(Run({"--headless", "--seconds", "4", "--data-dir", (dir / "data").string(), "--events",
                 events.string(), "--press", "Play@2"}),
            0);
  // Stays at -1 if the page never opens, which fails the check below.
  double shownAt = -1;
  for (auto& e : Events(events))
    if (e["kind"] == "page" && e["name"] == "upgradePage") shownAt = e["t"].get<double>();
  // The press at 2 s plus the dispatcher's 0.4 s delay gives 2.4 s. One frame of slack is allowed,
  // and 1e-6 for rounding.
  EXPECT_NEAR(shownAt, 2.4, 1.0 / 60 + 1e-6);
}

TEST_F(AppRun, WithoutADisplaySaysSoInOneLineAndExitsWithOne) {
  std::string saved[3];
  const char* vars[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  // The tests share one process, so the variables are saved and put back afterwards. Only checks
  // that let the test go on may stand between, since an ASSERT that failed there would skip the
  // restoring.
  for (int i = 0; i < 3; ++i) {
    if (const char* v = std::getenv(vars[i])) saved[i] = v;
    ::unsetenv(vars[i]);
  }
  ::testing::internal::CaptureStderr();
  int status = Run({"--seconds", "1", "--data-dir", (dir / "data").string()});
  std::string err = ::testing::internal::GetCapturedStderr();
  for (int i = 0; i < 3; ++i)
    if (!saved[i].empty()) ::setenv(vars[i], saved[i].c_str(), 1);
  EXPECT_EQ(status, 1);
  // Counting newlines proves that the message is a single line.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("--headless"), std::string::npos);
}

// The directory's names and bytes, to show a run left it as it was.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  // The map sorts by file name, so two snapshots compare equal whatever order the directory is
  // listed in.
  std::map<std::string, std::string> files;
  for (auto& f : fs::directory_iterator(dir)) {
    std::ifstream in(f.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    files[f.path().filename()] = bytes.str();
  }
  return files;
}

// Edits the store directly, to put in values the game would not write itself. With the checkpoint
// on closing turned off, a store in WAL mode keeps the edit in its -wal file, so the next run must
// read it from there. An UPDATE that matches no row still succeeds, so the keys have to exist
// already; the tests run the game once before calling this.
void Sql(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);  // leave a -wal behind
  sqlite3_close(db);
}

TEST_F(AppRun, PrintingShowsOddTypesAndChangesNothing) {
  auto data = dir / "data";
  ASSERT_EQ(Run({"--headless", "--seconds", "1.5", "--data-dir", data.string()}), 0);
  // The quoted 5 is stored as text and 2.5 as a real, where the game itself writes ints.
  Sql(data / "prefs.sqlite3",
      "UPDATE prefs SET value = '5' WHERE key = 'levelUnlocked';"
      "UPDATE prefs SET value = 2.5 WHERE key = 'totalCoins'");
  // Taken after the edit, so a -wal file left by Sql is part of what printing must leave alone.
  const auto before = Snapshot(data);
  std::string first = PrintPrefs();
  std::string second = PrintPrefs();
  EXPECT_EQ(first, second);
  EXPECT_NE(first.find("levelUnlocked=5 (text)\n"), std::string::npos) << first;
  EXPECT_NE(first.find("totalCoins=2.5 (real)\n"), std::string::npos) << first;
  // The first-run string: vehicle 0 owned and the other 29 not.
  EXPECT_NE(first.find("vehiclePurchased=100000000000000000000000000000\n"), std::string::npos);
  EXPECT_EQ(Snapshot(data), before);
}

// A cell of an odd type outlives the first-run defaults, which would otherwise turn a balance of
// 5000.0 into 0 and an ownership blob into vehicle 0 only; the whole real is read as 5000.
TEST_F(AppRun, OddCellsOutliveTheFirstRunDefaults) {
  auto data = dir / "data";
  ASSERT_EQ(Run({"--headless", "--seconds", "1.5", "--data-dir", data.string()}), 0);
  Sql(data / "prefs.sqlite3",
      "UPDATE prefs SET value = 5000.0 WHERE key = 'totalCoins';"
      "UPDATE prefs SET value = CAST('111111111111111111111111111111' AS BLOB)"
      " WHERE key = 'vehiclePurchased';"
      "UPDATE prefs SET value = 4294967297 WHERE key = 'levelUnlocked'");
  auto events = dir / "events.jsonl";
  ASSERT_EQ(Run({"--headless", "--seconds", "1.5", "--data-dir", data.string(), "--events",
                 events.string()}),
            0);
  std::string prefs = PrintPrefs();
  EXPECT_NE(prefs.find("totalCoins=5000.0 (real)\n"), std::string::npos) << prefs;
  EXPECT_NE(prefs.find("vehiclePurchased=111111111111111111111111111111 (blob)\n"),
            std::string::npos)
      << prefs;
  // 4294967297 is 2 to the 32nd plus 1, which would become 1 if cut to 32 bits. Printing it in
  // full shows that the cell was not written back through an int.
  EXPECT_NE(prefs.find("levelUnlocked=4294967297\n"), std::string::npos) << prefs;
  // The second session is counted, so the store was open for writing and the odd cells were left
  // alone, not merely out of reach.
  EXPECT_NE(prefs.find("sessioncount=2\n"), std::string::npos) << prefs;
  for (auto& e : Events(events)) {  // the start-up's own keys only
    if (e["kind"] != "pref") continue;
    EXPECT_TRUE(e["key"] == "sessioncount" || e["key"] == "Rateclick") << e;
  }
}

// A stored level below 1 (or text) is played as level 1: the built-in player reaches a level,
// and what is stored stays until a level is won.
TEST_F(AppRun, ALevelBelowOneStillLetsALevelStart) {
  // Zero, a negative, the least 32-bit int and a text cell. The quotes of 'text' belong to the
  // SQL, not to the value.
  for (const char* stored : {"0", "-1", "-2147483648", "'text'"}) {
    SCOPED_TRACE(stored);
    auto data = dir / "data";
    // Each case starts from a new store, so nothing from the previous one, such as a level won,
    // carries over.
    fs::remove_all(data);
    ASSERT_EQ(Run({"--headless", "--seconds", "1.5", "--data-dir", data.string()}), 0);
    Sql(data / "prefs.sqlite3",
        ("UPDATE prefs SET value = " + std::string(stored) + " WHERE key = 'levelUnlocked'")
            .c_str());
    auto events = dir / "events.jsonl";
    // Twenty seconds are enough for the built-in player to get through the menus into a level,
    // which is the InGame scene looked for below.
    ASSERT_EQ(Run({"--headless", "--autoplay", "--seconds", "20", "--data-dir", data.string(),
                   "--events", events.string()}),
              0);
    bool level = false;
    for (auto& e : Events(events)) level = level || (e["kind"] == "scene" && e["name"] == "InGame");
    EXPECT_TRUE(level);
    // A text cell is printed with its type after it, so 'text' is expected as "text (text)" and
    // the numbers as they are.
    std::string shown = stored[0] == '\'' ? "text (text)" : std::string(stored);
    EXPECT_NE(PrintPrefs().find("levelUnlocked=" + shown + "\n"), std::string::npos);
  }
}

TEST_F(AppRun, PrintingAMissingDirectoryCreatesNothing) {
  ::testing::internal::CaptureStdout();
  // Two directories of this path are missing, and the check below is on the outer one, so neither
  // may be made.
  EXPECT_EQ(Run({"--print-prefs", "--data-dir", (dir / "none" / "data").string()}), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(fs::exists(dir / "none"));
}

TEST_F(AppRun, PrintingADamagedStoreMovesNothingAndSaysWhy) {
  auto data = dir / "data";
  fs::create_directories(data);
  // 5000 letters x don't begin with SQLite's file header, so this can't be opened as a database.
  std::ofstream(data / "prefs.sqlite3", std::ios::binary) << std::string(5000, 'x');
  const auto before = Snapshot(data);
  ::testing::internal::CaptureStderr();
  // Unlike a game run, which moves such a store aside and carries on, printing fails and leaves
  // the file where it is.
  EXPECT_NE(Run({"--print-prefs", "--data-dir", data.string()}), 0);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("prefs.sqlite3"), std::string::npos);
  EXPECT_EQ(Snapshot(data), before);
}

TEST_F(AppRun, EventsThatCannotBeWrittenEndTheRunWithAFailure) {
  // Linux's /dev/full opens normally but fails writes with "no space left", so the error comes
  // while the run is under way. Where the device doesn't exist the test is skipped.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ::testing::internal::CaptureStderr();
  int status = Run({"--headless", "--seconds", "1.5", "--data-dir", (dir / "data").string(),
                    "--events", "/dev/full"});
  std::string err = ::testing::internal::GetCapturedStderr();
  // Status 3 is for events lost during a run; a file that can't be opened at all gives 2, as the
  // next test shows.
  EXPECT_EQ(status, 3);
  EXPECT_NE(err.find("/dev/full"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;        // the first error, once
  EXPECT_NE(PrintPrefs().find("sessioncount=1\n"), std::string::npos);  // the game still ran
}

TEST_F(AppRun, ABadEventsFileIsRefusedBeforeTheStoreIsTouched) {
  auto data = dir / "data";
  fs::create_directories(data);
  // The damaged store serves as a tripwire: a run that got as far as opening it would move it
  // aside, and the snapshots would differ.
  std::ofstream(data / "prefs.sqlite3", std::ios::binary) << std::string(5000, 'x');
  const auto before = Snapshot(data);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Run({"--headless", "--seconds", "1", "--data-dir", data.string(), "--events",
                 (dir / "no" / "such" / "dir" / "e.jsonl").string()}),
            2);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Snapshot(data), before);
}

TEST_F(AppRun, ListButtonsPrintsWhatPressAccepts) {
  ::testing::internal::CaptureStdout();
  // The lists are taken at 0.5, 2 and 3.5 s. Play is pressed at 2 s but acts at 2.4 s, so the
  // second list still shows the menu and the third the garage.
  ASSERT_EQ(
      Run({"--headless", "--seconds", "4", "--data-dir", (dir / "data").string(), "--list-buttons",
           "0.5", "--list-buttons", "2", "--press", "Play@2", "--list-buttons", "3.5"}),
      0);
  std::istringstream out(::testing::internal::GetCapturedStdout());
  std::vector<std::vector<std::string>> lists;
  for (std::string line; std::getline(out, line);) {
    // The run may print other lines too; only the lists are read.
    if (line.rfind("buttons at ", 0) != 0) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    // Added before any name is read, so a list with no buttons still counts as an empty entry and
    // the three stay in step.
    lists.emplace_back();
    for (std::string w; words >> w;) lists.back().push_back(w);
  }
  ASSERT_EQ(lists.size(), 3u);
  auto has = [](const std::vector<std::string>& l, const char* n) {
    return std::find(l.begin(), l.end(), n) != l.end();
  };
  EXPECT_TRUE(lists[0].empty());  // still loading: nothing to press
  for (const char* n : {"Play", "Store", "SettingsOpen", "MoreGames", "RateUS"})
    EXPECT_TRUE(has(lists[1], n)) << n;
  EXPECT_FALSE(has(lists[1], "CarBuy"));  // on a page not shown
  EXPECT_TRUE(has(lists[2], "NextCar"));  // the garage, after the press
  EXPECT_FALSE(has(lists[2], "Play"));
}

TEST(Options, BadFlagsAndValuesAreRefused) {
  // Each row is a command line with one thing wrong: an unknown flag, a missing value, a value
  // that is no number or one out of range. A drag needs exactly four numbers from 0 to 1 and a
  // time after the @, so three numbers, five numbers, 1.2, a letter and a missing time are each
  // refused.
  const std::vector<std::vector<std::string>> bad = {{"--bogus"},
                                                     {"--seconds"},
                                                     {"--seconds", "soon"},
                                                     {"--seconds", "-1"},
                                                     {"--press", "Play"},
                                                     {"--press", "@3"},
                                                     {"--press", "Play@x"},
                                                     {"--data-dir", ""},
                                                     {"--screenshot", "a.png"},
                                                     {"--drag", "0.5,0.5,0.8@1"},
                                                     {"--drag", "0.5,0.5,0.8,1.2@1"},
                                                     {"--drag", "0.5,0.5,0.8,0.5,0.1@1"},
                                                     {"--drag", "a,0.5,0.8,0.5@1"},
                                                     {"--drag", "0.5,0.5,0.8,0.5"},
                                                     {"--list-buttons"},
                                                     {"--list-buttons", "later"},
                                                     {"--back"},
                                                     {"--back", "soon"},
                                                     {"--monkey"},
                                                     {"--monkey", "x"},
                                                     {"--monkey", "-1"},
                                                     {"--monkey", "1.5"},
                                                     {"--monkey", "99999999999999999999999"},
                                                     {"--seed"},
                                                     {"--seed", "x"},
                                                     {"--seed", "-1"}};
  // A refusal must also fill in the error text, since that is all the caller has to show.
  for (auto& args : bad) {
    std::string error;
    EXPECT_FALSE(app::ParseOptions(args, &error).has_value()) << args[0];
    EXPECT_FALSE(error.empty());
  }
  ::testing::internal::CaptureStderr();
  // Through Run, the same kind of refusal becomes status 2 with the usage on stderr.
  EXPECT_EQ(app::Run({"--seconds", "x"}), 2);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("usage:"), std::string::npos);
  std::string error;
  auto ok = app::ParseOptions({"--headless", "--press", "a@b@1.5", "--seconds", "2"}, &error);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->presses[0].name, "a@b");
  EXPECT_DOUBLE_EQ(ok->presses[0].t, 1.5);
  // 0 and 1 themselves are accepted, so the range for a drag includes both edges.
  ok = app::ParseOptions({"--drag", "0.5,0.25,1,0@3"}, &error);
  ASSERT_TRUE(ok.has_value());
  ASSERT_EQ(ok->drags.size(), 1u);
  EXPECT_FLOAT_EQ(ok->drags[0].fromY, 0.25f);
  EXPECT_FLOAT_EQ(ok->drags[0].toX, 1);
  EXPECT_DOUBLE_EQ(ok->drags[0].t, 3);
  // The largest unsigned 64-bit number is still accepted; the 23-digit one in the table above is
  // past it.
  ok = app::ParseOptions({"--monkey", "18446744073709551615"}, &error);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->monkey, 18446744073709551615ull);
  ok = app::ParseOptions({"--seed", "42"}, &error);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->seed, 42u);
  // A seed alone must not start the random presses.
  EXPECT_FALSE(ok->monkey);
}

// Runs that something other than a person drives keep the game's draws fixed without --seed.
TEST(Options, ScriptedRunsAreTheOnesDrivenByTheCommandLine) {
  struct Case {
    std::vector<std::string> args;
    bool scripted;
  };
  // The second row gathers flags that set up or record a run without pressing anything; each row
  // after it has one flag that does drive the game.
  const Case cases[] = {
      {{}, false},
      {{"--headless", "--seconds", "5", "--events", "e.jsonl", "--seed", "3"}, false},
      {{"--press", "Play@2"}, true},
      {{"--drag", "0.1,0.1,0.9,0.9@1"}, true},
      {{"--hold", "GasPedal@1-3"}, true},
      {{"--autoplay"}, true},
      {{"--monkey", "7"}, true},
      {{"--level", "3"}, true},
  };
  for (const Case& c : cases) {
    std::string error;
    auto o = app::ParseOptions(c.args, &error);
    ASSERT_TRUE(o.has_value()) << error;
    EXPECT_EQ(app::Scripted(*o), c.scripted) << (c.args.empty() ? "" : c.args[0]);
  }
}

// A few thousand frames of random presses on a store with coins: the rules hold, and the same
// seed gives the same events.
TEST_F(AppRun, MonkeyPressesAreSeededAndKeepProgressSound) {
  auto data = dir / "data";
  // This run creates the store, with the totalCoins row that the UPDATE below needs.
  ASSERT_EQ(Run({"--headless", "--seconds", "1.2", "--data-dir", data.string()}), 0);
  Sql(data / "prefs.sqlite3", "UPDATE prefs SET value = 5000 WHERE key = 'totalCoins'");
  // Copied after the edit and before either long run, so both start from the same files.
  fs::copy(data, dir / "again");
  std::string out[2];
  for (int run = 0; run < 2; ++run) {
    const fs::path d = run == 0 ? data : dir / "again";
    ::testing::internal::CaptureStdout();
    // Same seed and same length for both runs; only the directory differs, and each keeps its own
    // events file.
    EXPECT_EQ(Run({"--headless", "--monkey", "64", "--seconds", "50", "--data-dir", d.string(),
                   "--events", (d / "events.jsonl").string()}),
              0);
    // The run reports on its own rule checks, and this line is expected only when none of them
    // failed.
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("every check held"), std::string::npos);
    std::ifstream in(d / "events.jsonl");
    std::stringstream all;
    all << in.rdbuf();
    out[run] = all.str();
  }
  // The whole traces are compared as text, so a difference in one event, its time or its order
  // fails the test.
  EXPECT_EQ(out[0], out[1]);
  // Two empty traces would also be equal; this makes sure that random presses were recorded.
  EXPECT_NE(out[0].find("\"kind\":\"monkey\""), std::string::npos);
}

}  // namespace
}  // namespace tethered
