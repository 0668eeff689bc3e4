// The README's tables held against the program: its flags against `--help`, the buttons it lists
// for each page against what `--list-buttons` prints on that page (the real executable driven
// there headless), its benchmarks against bench/.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tethered {
namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

std::string ReadText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The `quoted` names of a cell, each with where it ends.
std::vector<std::pair<std::string, size_t>> Quoted(const std::string& text) {
  std::vector<std::pair<std::string, size_t>> out;
  for (size_t open = text.find('`'); open != std::string::npos;) {
    const size_t close = text.find('`', open + 1);
    if (close == std::string::npos) break;
    out.emplace_back(text.substr(open + 1, close - open - 1), close + 1);
    open = text.find('`', close + 1);
  }
  return out;
}

std::vector<std::string> Backticked(const std::string& text) {
  std::vector<std::string> out;
  for (const auto& [name, end] : Quoted(text)) out.push_back(name);
  return out;
}

// "SelectLevel25" as "SelectLevel" and 25; -1 without a number at the end.
std::pair<std::string, int> Numbered(const std::string& name) {
  const size_t digits = name.find_last_not_of("0123456789") + 1;
  if (digits == 0 || digits == name.size() || name.size() - digits > 6) return {name, -1};
  return {name.substr(0, digits), std::stoi(name.substr(digits))};
}

// The rows of the README table whose header row is `header`: first cell, second cell.
std::vector<std::pair<std::string, std::string>> Table(const std::string& readme,
                                                       const std::string& header) {
  std::vector<std::pair<std::string, std::string>> rows;
  bool in = false;
  for (const std::string& line : Lines(readme)) {
    if (line == header) {
      in = true;
      continue;
    }
    if (!in) continue;
    if (line.rfind("|", 0) != 0) break;
    if (line.rfind("|---", 0) == 0) continue;
    const size_t mid = line.find(" | ");
    if (mid == std::string::npos) continue;
    rows.emplace_back(line.substr(2, mid - 2), line.substr(mid + 3, line.size() - mid - 5));
  }
  return rows;
}

// A run of the game's executable, headless, in a folder of its own: what it printed (both
// streams) and the events it wrote.
struct GameRun {
  std::vector<std::string> output;
  std::vector<nlohmann::json> events;
  int status = -1;

  // The names listed at each `--list-buttons` time.
  std::map<double, Names> Listings() const {
    std::map<double, Names> out;
    for (const std::string& line : output) {
      if (line.rfind("buttons at ", 0) != 0) continue;
      const double t = std::stod(line.substr(11));
      std::istringstream words(line.substr(line.find(':') + 1));
      Names& names = out[t];
      for (std::string w; words >> w;) names.insert(w);
    }
    return out;
  }
  // When the page of this name first showed; negative when it never did.
  double PageShown(const std::string& name) const {
    for (const auto& e : events)
      if (e.value("kind", "") == "page" && e.value("name", "") == name) return e["t"].get<double>();
    return -1;
  }
};

GameRun RunGame(const std::string& name, const std::vector<std::string>& args) {
  const fs::path dir =
      fs::temp_directory_path() / ("tethered-readme-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  std::string command = "'" TETHERED_GAME "' --headless --data-dir '" + (dir / "data").string() +
                        "' --events '" + (dir / "events.jsonl").string() + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " 2>&1";
  GameRun run;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    run.status = ::pclose(p);
    run.output = Lines(text);
  }
  std::ifstream events(dir / "events.jsonl");
  for (std::string line; std::getline(events, line);)
    if (auto e = nlohmann::json::parse(line, nullptr, false); e.is_object())
      run.events.push_back(e);
  fs::remove_all(dir);
  return run;
}

std::vector<std::string> ListEvery(double from, double to, double step) {
  std::vector<std::string> args;
  for (double t = from; t <= to + 1e-9; t += step) {
    args.push_back("--list-buttons");
    args.push_back(std::to_string(t));
  }
  return args;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Readme, FlagTableHoldsEveryFlagOfTheUsageAndNoOther) {
  const std::string readme = ReadText(fs::path(TETHERED_SOURCE_DIR) / "README.md");
  Names documented;
  for (const auto& [flag, meaning] : Table(readme, "| Flag | Meaning |")) {
    const std::vector<std::string> code = Backticked(flag);
    ASSERT_FALSE(code.empty()) << flag;
    documented.insert(code[0].substr(0, code[0].find(' ')));
  }
  const GameRun help = RunGame("help", {"--help"});
  EXPECT_EQ(help.status, 0);
  Names used;
  for (const std::string& line : help.output)
    if (line.rfind("  --", 0) == 0) used.insert(line.substr(2, line.find(' ', 2) - 2));
  EXPECT_GT(used.size(), 20u);
  EXPECT_EQ(documented, used);
}

TEST(Readme, BenchmarkListNamesEveryBenchmark) {
  const std::string readme = ReadText(fs::path(TETHERED_SOURCE_DIR) / "README.md");
  const std::string intro = "`build/release/bench/<name>_bench` (";
  const size_t at = readme.find(intro);
  ASSERT_NE(at, std::string::npos);
  const size_t from = at + intro.size();
  std::istringstream names(readme.substr(from, readme.find(')', from) - from));
  Names listed;
  for (std::string name; names >> name;) listed.insert(name.substr(0, name.find(',')));
  Names built;
  for (const auto& entry : fs::directory_iterator(fs::path(TETHERED_SOURCE_DIR) / "bench")) {
    const std::string file = entry.path().filename().string();
    if (file.size() > 10 && file.substr(file.size() - 10) == "_bench.cpp")
      built.insert(file.substr(0, file.size() - 10));
  }
  EXPECT_EQ(listed, built);
}

// Where the README's page list is held against the game: each visit lists the buttons at times
// when that page is on show, the buttons of the pages under it taken away.
struct Visit {
  std::string page;                // the README's name for it, up to any bracket
  std::vector<std::string> under;  // README pages whose buttons stay listed beneath it
  const GameRun* run;
  double from, to;  // game times
};

TEST(Readme, ButtonTableIsWhatEachPageOffers) {
  const std::string readme = ReadText(fs::path(TETHERED_SOURCE_DIR) / "README.md");
  // A run of names "Name1 … NameK" stands for every one between; names are compared with their
  // number in such a run replaced by '#'.
  struct Range {
    std::string prefix;
    int lo, hi;
  };
  std::vector<Range> ranges;
  std::map<std::string, Names> table;
  for (const auto& [page, cell] : Table(readme, "| Page | Buttons |")) {
    Names& names = table[page.substr(0, page.find(" ("))];
    const auto quoted = Quoted(cell);
    for (size_t i = 0; i < quoted.size(); ++i) {
      const auto& [name, end] = quoted[i];
      const auto [prefix, lo] = Numbered(name);
      const std::string ellipsis = " \u2026 `";  // between the first name and the last
      if (i + 1 < quoted.size() && lo >= 0 && cell.compare(end, ellipsis.size(), ellipsis) == 0) {
        const auto [prefix2, hi] = Numbered(quoted[i + 1].first);
        if (prefix2 == prefix && hi > lo) {
          ranges.push_back({prefix, lo, hi});
          names.insert(prefix + "#");
          ++i;
          continue;
        }
      }
      names.insert(name);
    }
  }
  auto normal = [&](const std::string& name) {
    const auto [prefix, n] = Numbered(name);
    for (const Range& r : ranges)
      if (prefix == r.prefix && n >= r.lo && n <= r.hi) return r.prefix + "#";
    return name;
  };
  ASSERT_GE(table.size(), 10u);

  // The menus from a fresh store: every page and popup, the vehicles that show the garage's
  // other buttons, the next level's arrows, a video, and the back key on the main menu.
  auto menus = std::async(std::launch::async, RunGame, "menus",
                          std::vector<std::string>{"--seconds",      "44",
                                                   "--list-buttons", "3",
                                                   "--press",        "Play@3.2",
                                                   "--list-buttons", "5",
                                                   "--press",        "NextCar@5.5",
                                                   "--list-buttons", "7",
                                                   "--press",        "NextCar@7.5",
                                                   "--list-buttons", "9",
                                                   "--press",        "PreviousCar@9.5",
                                                   "--press",        "PreviousCar@10.5",
                                                   "--press",        "CarSelect@12",
                                                   "--list-buttons", "14",
                                                   "--press",        "LevelNextClick@14.5",
                                                   "--list-buttons", "16",
                                                   "--press",        "BackBtn@16.5",
                                                   "--press",        "Back@18",
                                                   "--press",        "Store@19.5",
                                                   "--list-buttons", "21",
                                                   "--press",        "WatchVideo200@21.5",
                                                   "--list-buttons", "23",
                                                   "--press",        "AdvertClose@30.5",
                                                   "--list-buttons", "32",
                                                   "--press",        "StoreClose@32.5",
                                                   "--press",        "SettingsOpen@34",
                                                   "--list-buttons", "35.5",
                                                   "--press",        "ControlsOpen@36",
                                                   "--list-buttons", "37",
                                                   "--press",        "Key1@37.5",
                                                   "--list-buttons", "38",
                                                   "--press",        "ControlsCancel@38.5",
                                                   "--press",        "ControlsClose@39",
                                                   "--press",        "SettingsClose@40",
                                                   "--back",         "41.5",
                                                   "--list-buttons", "43"});
  // Level 1 from the menu, driven straight off the road before its first save point, then
  // retried: the instruction, the fail page and the garage's retry button.
  auto retry = std::async(
      std::launch::async, RunGame, "retry",
      Join({"--seconds", "42", "--press", "Play@3", "--press", "CarSelect@5", "--press",
            "LevelStart@7", "--list-buttons", "10", "--press", "HideInstruction_1@11", "--hold",
            "GasPedal@12-40", "--press", "RetryClick@39", "--list-buttons", "41"},
           ListEvery(30, 38.75, 0.25)));
  // The pause page in test mode.
  auto pause = std::async(
      std::launch::async, RunGame, "pause",
      std::vector<std::string>{"--seconds", "22", "--level", "1", "--list-buttons", "2.5",
                               "--press", "HideInstruction_1@3", "--list-buttons", "4", "--press",
                               "PauseClick@20", "--list-buttons", "21.5"});
  // The built-in player wins level 1; its pages are listed before it presses on them (it reads
  // each for 1.2 s).
  auto complete = std::async(
      std::launch::async, RunGame, "complete",
      Join({"--seconds", "100", "--level", "1", "--autoplay"}, ListEvery(60, 100, 0.25)));
  // The same player past the first save point, with a thumb on the gas and the right turn that
  // puts the pair off the road: the popup that offers to continue from the save point.
  auto prefail = std::async(std::launch::async, RunGame, "prefail",
                            Join({"--seconds", "55", "--level", "1", "--autoplay", "--hold",
                                  "SteerRight@35-55", "--hold", "GasPedal@35-55"},
                                 ListEvery(35, 55, 0.25)));
  const GameRun runs[] = {menus.get(), retry.get(), pause.get(), complete.get(), prefail.get()};
  for (const GameRun& r : runs) EXPECT_EQ(r.status, 0);
  const GameRun &m = runs[0], &re = runs[1], &pa = runs[2], &co = runs[3], &pf = runs[4];
  // A page reached through the physics is looked at from shortly after it shows until just
  // before the player would press on it.
  auto after = [](const GameRun& r, const char* page, double to = 1.1) {
    const double t = r.PageShown(page);
    return std::pair{t < 0 ? 1e9 : t + 0.25, t < 0 ? -1.0 : t + to};
  };
  const auto [failFrom, failTo] = after(re, "levelFailPage", 2.5);
  const auto [winFrom, winTo] = after(co, "levelCompletePage");
  const auto [popupFrom, popupTo] = after(pf, "preLevelFailPage");
  const std::vector<std::string> hud = {"level: instruction, HUD"};
  const std::vector<Visit> visits = {
      {"main menu", {}, &m, 3, 3},
      {"garage", {}, &m, 5, 9},
      {"garage", {}, &re, 41, 41},
      {"level selection", {}, &m, 14, 16},
      {"coin shop", {}, &m, 21, 21},
      {"coin shop", {}, &m, 32, 32},
      {"advert", {"coin shop"}, &m, 23, 23},
      {"settings", {}, &m, 35.5, 35.5},
      {"controls", {"settings"}, &m, 37, 38},
      {"quit question", {"main menu"}, &m, 43, 43},
      {"level: instruction, HUD", {}, &re, 10, 10},
      {"level: instruction, HUD", {}, &pa, 2.5, 4},
      {"level: pause", hud, &pa, 21.5, 21.5},
      {"level: fail", hud, &re, failFrom, failTo},
      {"level: complete", hud, &co, winFrom, winTo},
      {"level: pre-fail popup", hud, &pf, popupFrom, popupTo},
  };

  std::map<std::string, Names> seen;
  for (const Visit& v : visits) {
    ASSERT_TRUE(table.count(v.page)) << "no row for " << v.page;
    size_t looked = 0;
    for (const auto& [t, names] : v.run->Listings()) {
      if (t < v.from - 1e-6 || t > v.to + 1e-6) continue;
      ++looked;
      for (const std::string& name : names) {
        const std::string n = normal(name);
        bool beneath = false;
        for (const std::string& u : v.under) beneath = beneath || table[u].count(n);
        if (!beneath) seen[v.page].insert(n);
      }
    }
    EXPECT_GT(looked, 0u) << v.page << " was not reached between " << v.from << " and " << v.to
                          << " s";
  }
  for (const auto& [page, names] : table) {
    EXPECT_TRUE(seen.count(page)) << "no visit reaches the README's \"" << page << "\"";
    EXPECT_EQ(names, seen[page]) << page;
  }
}

}  // namespace
}  // namespace tethered
