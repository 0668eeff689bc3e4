/*
 * Turns the words of the command line into an Options value, or into an error text at the first
 * word it can't accept. ParseOptions walks the words once, and small parsers turn timed or numeric
 * values into fields, reporting failure by returning false so that the caller words the message.
 * Milder problems become warnings and parsing goes on. Scripted and DefaultDataDir are separate
 * helpers: one judges a finished Options, the other reads the environment. Apart from one fixed
 * list of control names, nothing here keeps state between calls.
 */
#include "app/options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "scenes/level_file.h"
#include "shell/game_enum.h"

namespace tethered::app {

namespace {

// Accepts a finite number of zero or more that fills the whole text, and leaves `out` alone on
// failure. Since strtod does the reading, "1e3" passes as 1000 and leading blanks are skipped.
bool ParseNumber(const std::string& text, double* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it can't use, so comparing `end` with the text's end
  // refuses "5s". isfinite turns away "inf", "nan" and numbers too large for a double.
  if (end != text.c_str() + text.size() || !std::isfinite(v) || v < 0) return false;
  *out = v;
  return true;
}

// NAME@T, split at the last '@' so names may hold one.
bool ParseTimed(const std::string& text, TimedName* out) {
  auto at = text.rfind('@');
  if (at == std::string::npos || at == 0) return false;
  out->name = text.substr(0, at);
  return ParseNumber(text.substr(at + 1), &out->t);
}

// X1,Y1,X2,Y2@T, each coordinate a fraction of the screen from 0 to 1.
bool ParseDrag(const std::string& text, TimedDrag* out) {
  // The time is read first, which also fixes where the coordinates end. `seconds` isn't part of
  // the text and keeps its default.
  auto at = text.rfind('@');
  if (at == std::string::npos || !ParseNumber(text.substr(at + 1), &out->t)) return false;
  float* fields[] = {&out->fromX, &out->fromY, &out->toX, &out->toY};
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    // The first three coordinates end at a comma and the fourth at the '@'. With three given,
    // "0.1,0.2,0.3@1", the search for a third comma fails; with five, the fourth piece holds
    // "0.4,0.5" and ParseNumber refuses it.
    size_t end = i < 3 ? text.find(',', start) : at;
    if (end == std::string::npos || end > at) return false;
    double v = 0;
    // ParseNumber already refuses negatives, so only the upper bound is left to test; 0 and 1
    // themselves are allowed.
    if (!ParseNumber(text.substr(start, end - start), &v) || v > 1) return false;
    *fields[i] = static_cast<float>(v);
    start = end + 1;
  }
  return true;
}

// NAME@T1-T2 with NAME one of the driving controls and T2 after T1.
bool ParseHold(const std::string& text, TimedHold* out) {
  auto at = text.rfind('@');
  if (at == std::string::npos) return false;
  out->name = text.substr(0, at);
  const auto& names = HoldableControls();
  // The match is exact, capitals included.
  if (std::find(names.begin(), names.end(), out->name) == names.end()) return false;
  // The first dash after the '@' splits the times, so T1 can't be written with a negative
  // exponent: "1e-3-2" would leave "1e" as T1, which fails.
  auto dash = text.find('-', at + 1);
  if (dash == std::string::npos) return false;
  // The && order matters: `to` and `from` are compared once both have been read. Equal times are
  // refused, so a hold always has some length.
  return ParseNumber(text.substr(at + 1, dash - at - 1), &out->from) &&
         ParseNumber(text.substr(dash + 1), &out->to) && out->to > out->from;
}

}  // namespace

// ParseHold checks names against this list. The help text and the --hold error spell the same four
// names out by hand, so a change here needs those changed too.
const std::vector<std::string>& HoldableControls() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::vector<std::string> names = {"GasPedal", "BrakePedal", "SteerLeft",
                                                 "SteerRight"};
  return names;
}

// Written by hand, apart from the parser: a flag added to ParseOptions doesn't show up here by
// itself.
std::string Usage() {
  return "usage: tethered [options]\n"
         "  --headless            no window and no sound device; fixed 60 Hz frames\n"
         "  --seconds S           stop after S seconds of game time\n"
         "  --data-dir DIR        where the preferences store lives\n"
         "  --print-prefs         print every stored key as key=value and exit\n"
         "  --events FILE         write one JSON object per line for each game event\n"
         "  --press NAME@T        at game time T, press the active button named NAME (repeatable)\n"
         "  --screenshot FILE@T   save a PNG of the frame drawn at game time T (repeatable)\n"
         "  --drag X1,Y1,X2,Y2@T  at game time T, draw a finger from one point to the other over\n"
         "                        half a second (fractions of the screen from its bottom-left)\n"
         "  --list-buttons T      at game time T, print the names --press accepts then\n"
         "  --back T              at game time T, the back key (Escape): the page's own way back,\n"
         "                        on the main menu the question whether to quit (repeatable)\n"
         "  --hold NAME@T1-T2     hold a driving control (GasPedal, BrakePedal, SteerLeft,\n"
         "                        SteerRight) with a finger from game time T1 to T2 (repeatable)\n"
         "  --stats               print frame-time percentiles and peak memory at exit\n"
         "  --pass-times          with --stats: also each render pass's time (the GPU\n"
         "                        finishing after each pass, so frames run slower)\n"
         "  --monkey SEED         press the buttons on show at random (seeded) and check that\n"
         "                        progress stays sound every frame; status 4 when it does not\n"
         "  --seed N              fixes the random draws (the computer vehicle of each level,\n"
         "                        the novice's misjudgement); without it they differ every run,\n"
         "                        unless the run is scripted\n"
         "  --autoplay [novice]   a built-in player presses through the menus and drives;\n"
         "                        novice: with a person's reactions, keys and sense of speed\n"
         "  --novice-input I      with --autoplay novice: keys (on and off, the default) or pad\n"
         "                        (a trigger held part way and the stick, as unsteady fingers)\n"
         "  --check-levels        read every level file, report each and its problems; status 1\n"
         "                        when there is one\n"
         "  --level N             start level N directly, in test mode\n"
         "  --vehicle K           with --level: drive garage vehicle K (1-30)\n"
         "  --stand-in-tilt       window builds: a stand-in accelerometer held level, so the tilt\n"
         "                        steering settings are offered on a machine without one\n"
         "  --quality Q           lowest, low, high or auto (the default: low on a software\n"
         "                        renderer, then a step down each time frames keep running\n"
         "                        late); overrides assets/settings/graphics.json\n"
         "  --verbose             show the game's debug log\n"
         "  --help                show this text\n";
}

// `args` must start at the first option, as a program name in front would be refused as unknown.
// When a single-valued flag is repeated the last one wins, while the timed ones add to their
// lists.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next word as the flag's value and moves `i` past it, so the loop doesn't read it
    // as a flag. The word is taken even when it starts with "--".
    auto value = [&](std::string* v) {
      if (i + 1 >= args.size()) {
        *error = a + " needs a value";
        return false;
      }
      *v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless")
      o.headless = true;
    else if (a == "--print-prefs")
      o.printPrefs = true;
    else if (a == "--stats")
      o.stats = true;
    else if (a == "--pass-times")
      o.passTimes = o.stats = true;
    else if (a == "--verbose")
      o.verbose = true;
    else if (a == "--stand-in-tilt")
      o.standInTilt = true;
    else if (a == "--check-levels")
      o.checkLevels = true;
    else if (a == "--autoplay") {
      o.autoplay = true;
      // An optional style: the next word unless it is the next flag.
      if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
        // Reached when a word follows that doesn't begin with "--": "--autoplay --stats" leaves
        // the style alone, while "--autoplay fast" is an error.
        v = args[++i];
        if (v != "novice" && v != "expert") {
          *error = "--autoplay takes novice or expert (the default), not \"" + v + "\"";
          return std::nullopt;
        }
        // Assigned both ways, so a later "expert" undoes an earlier "novice".
        o.novice = v == "novice";
      }
    } else if (a == "--novice-input") {
      if (!value(&v)) return std::nullopt;
      if (v == "pad" || v == "keys")
        o.novicePad = v == "pad";
      else
        o.warnings.push_back("--novice-input takes pad or keys, not \"" + v +
                             "\"; the novice drives by keys");
    } else if (a == "--level" || a == "--vehicle") {
      double n = 0;
      if (!value(&v)) return std::nullopt;
      // The levels there are are only known once the assets are read; Run checks the number.
      int hi = a == "--level" ? scenes::kMaxLevels : kVehicleCount;
      // Comparing `n` with its truncated self tests for a whole number: 2.5 becomes 2 and is
      // refused, "2.0" passes as 2. Zero is refused too, which keeps level 0 free to mean the
      // menu.
      if (!ParseNumber(v, &n) || n != static_cast<int>(n) || n < 1 || n > hi) {
        *error =
            a + " wants a whole number from 1 to " + std::to_string(hi) + ", not \"" + v + "\"";
        return std::nullopt;
      }
      (a == "--level" ? o.level : o.vehicle) = static_cast<int>(n);
    } else if (a == "--help" || a == "-h")
      o.help = true;
    else if (a == "--seconds") {
      double s = 0;
      if (!value(&v)) return std::nullopt;
      if (!ParseNumber(v, &s)) {
        *error = "--seconds wants a number of seconds, not \"" + v + "\"";
        return std::nullopt;
      }
      // Zero is accepted, and as `seconds` is optional it stays distinct from no limit given.
      o.seconds = s;
    } else if (a == "--monkey" || a == "--seed") {
      if (!value(&v)) return std::nullopt;
      char* end = nullptr;
      // strtoull sets errno on overflow but doesn't clear it on success, so an old ERANGE would
      // otherwise refuse a good seed.
      errno = 0;
      unsigned long long seed = std::strtoull(v.c_str(), &end, 10);
      // The first character must be a digit because strtoull accepts a sign and would wrap "-1"
      // round to the largest value. The cast is needed since isdigit is undefined for negative
      // chars. Testing `*end` refuses "12x".
      if (v.empty() || !std::isdigit(static_cast<unsigned char>(v[0])) || *end != '\0' ||
          errno == ERANGE) {
        *error = a + " wants a seed, a whole number, not \"" + v + "\"";
        return std::nullopt;
      }
      (a == "--monkey" ? o.monkey : o.seed) = seed;
    } else if (a == "--hold") {
      if (!value(&v)) return std::nullopt;
      TimedHold h;
      if (!ParseHold(v, &h)) {
        *error =
            "--hold wants NAME@T1-T2 with NAME GasPedal, BrakePedal, SteerLeft or SteerRight and "
            "T2 after T1, not \"" +
            v + "\"";
        return std::nullopt;
      }
      o.holds.push_back(h);
    } else if (a == "--quality") {
      // Checked when the window opens: a bad value is a warning and auto, not a refusal.
      if (!value(&o.quality)) return std::nullopt;
    } else if (a == "--data-dir") {
      if (!value(&v)) return std::nullopt;
      // An empty `dataDir` already means the user's data directory, so an empty value can't be
      // passed on as a choice.
      if (v.empty()) {
        *error = "--data-dir wants a directory";
        return std::nullopt;
      }
      o.dataDir = v;
    } else if (a == "--events") {
      if (!value(&v)) return std::nullopt;
      if (v.empty()) {
        *error = "--events wants a file name";
        return std::nullopt;
      }
      o.eventsFile = v;
    } else if (a == "--list-buttons") {
      double t = 0;
      if (!value(&v)) return std::nullopt;
      if (!ParseNumber(v, &t)) {
        *error = "--list-buttons wants a game time in seconds, not \"" + v + "\"";
        return std::nullopt;
      }
      // Times are kept in the order given, not sorted.
      o.buttonLists.push_back(t);
    } else if (a == "--back") {
      double t = 0;
      if (!value(&v)) return std::nullopt;
      if (!ParseNumber(v, &t)) {
        *error = "--back wants a game time in seconds, not \"" + v + "\"";
        return std::nullopt;
      }
      o.backs.push_back(t);
    } else if (a == "--drag") {
      if (!value(&v)) return std::nullopt;
      TimedDrag d;
      if (!ParseDrag(v, &d)) {
        *error = "--drag wants X1,Y1,X2,Y2@SECONDS with X and Y from 0 to 1, not \"" + v + "\"";
        return std::nullopt;
      }
      o.drags.push_back(d);
    } else if (a == "--press" || a == "--screenshot") {
      if (!value(&v)) return std::nullopt;
      TimedName t;
      // Both flags share one format: for --screenshot the part before the last '@' is the file
      // name.
      if (!ParseTimed(v, &t)) {
        *error = a + " wants NAME@SECONDS, not \"" + v + "\"";
        return std::nullopt;
      }
      (a == "--press" ? o.presses : o.screenshots).push_back(t);
    } else {
      *error = "unknown option \"" + a + "\"";
      return std::nullopt;
    }
  }
  // Checked after the loop because the flags may come in either order. `novicePad` stays set, so
  // code reading it has to look at `novice` as well.
  if (o.novicePad && !o.novice)
    o.warnings.push_back("--novice-input pad is for --autoplay novice; ignored");
  return o;
}

bool Scripted(const Options& o) {
  // `monkey` is tested for being present, not for its value, so "--monkey 0" counts. Screenshots,
  // button lists and a time limit don't make a run scripted.
  return !o.presses.empty() || !o.drags.empty() || !o.holds.empty() || !o.backs.empty() ||
         o.autoplay || o.monkey || o.level != 0;
}

// Builds the path from the environment and doesn't create the directory.
std::string DefaultDataDir() {
#ifdef __EMSCRIPTEN__
  return "/data";  // the page mounts the browser's storage there
#else
  // A variable that is set but empty is passed over like a missing one; otherwise the path would
  // become "/tethered" at the root.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/tethered";
  if (const char* h = std::getenv("HOME"); h && *h)
    return std::string(h) + "/.local/share/tethered";
  // With neither variable usable the path is relative, so it depends on the directory the program
  // is started from.
  return "tethered-data";
#endif
}

}  // namespace tethered::app
