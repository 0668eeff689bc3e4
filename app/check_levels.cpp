/*
 * Judges the level files without driving them, so that bad course data shows up as text. The theme
 * table and level index are loaded first; each level is then either reported as missing or
 * unreadable, or has its limit, reward and save point spacing weighed against its own length and
 * computer speed. Problems collect per level, are printed under that level's line, and then join
 * the returned list. Levels go in ascending number because the reward check carries a value from
 * one to the next.
 */
#include "app/check_levels.h"

#include <cmath>
#include <map>
#include <ostream>
#include <sstream>
#include <string_view>

#include "platform/log.h"
#include "scenes/content.h"

namespace tethered::app {

namespace {

// A limit tighter than this many times the bare drive at the computer driver's speed cannot be
// met by a pair that has to start and brake; a looser one is no challenge at all.
constexpr float kMinLimitOverDrive = 1.1f;
// The message for this limit spells the factor out as "three times the drive", so change both
// together.
constexpr float kMaxLimitOverDrive = 3.0f;
constexpr int kMaxReward = 5000;
// A crash should cost at most about a third of the course: gaps beyond this are a fault.
constexpr float kMaxSaveGap = 0.45f;

// Rounds to a whole number for the report; seconds and km/h go through it too. The checks compare
// unrounded values, so a message can show two equal numbers.
std::string Metres(float m) { return std::to_string(static_cast<long>(std::lround(m))); }

// The reader stops at the first fault and names its field: that says which problem it is.
std::string KindOfParseError(const std::string& error, const std::string& file) {
  std::string_view rest = error;
  // The 2 covers the colon and space after the file name; an error without that prefix is matched
  // as it stands.
  if (rest.substr(0, file.size() + 2) == file + ": ") rest.remove_prefix(file.size() + 2);
  auto starts = [&](std::string_view p) { return rest.substr(0, p.size()) == p; };
  // Looked for anywhere in the text and ahead of the field names, so an overlap keeps its own kind
  // whichever field the message starts with.
  if (rest.find("runs into the road") != std::string_view::npos) return "overlap";
  if (starts("savePoints")) return "save point off the road";
  if (starts("finish") || starts("start:")) return "finish not reachable";
  if (starts("timeToReach")) return "limit out of range";
  if (starts("levelReward")) return "reward out of range";
  if (starts("level:")) return "wrong level";
  if (starts("name:")) return "no name";
  if (starts("theme:")) return "unknown theme";
  return "bad file";
}

}  // namespace

std::vector<LevelProblem> CheckLevels(std::ostream& out) {
  std::vector<LevelProblem> problems;
  Log log;  // what is wrong with the themes file goes to stderr
  const scenes::ThemeTable themes = scenes::ReadThemes(log);
  const scenes::LevelIndex levels = scenes::FindLevels();
  // Below any reward that passes the range check, so the first level read has nothing to fall
  // short of.
  int previousReward = -1;
  for (int n = 1; n <= levels.Count(); ++n) {
    const std::string file = scenes::LevelFileName(n);
    const scenes::LevelEntry& entry = *levels.At(n);
    std::vector<LevelProblem> found;
    auto problem = [&](std::string kind, std::string detail) {
      found.push_back({n, std::move(kind), std::move(detail)});
    };
    std::ostringstream line;
    line << "level " << (n < 10 ? "0" : "") << n << ":";
    if (!entry.found) {
      problem("missing file", entry.error);
    } else if (!entry.file) {
      problem(KindOfParseError(entry.error, file), entry.error);
    } else {
      const scenes::LevelFile& lf = *entry.file;
      const float finish = lf.FinishDistance();
      if (!themes.Find(lf.theme)) {
        std::string names;
        for (const std::string& t : themes.Names()) names += (names.empty() ? "" : ", ") + t;
        problem("unknown theme", file + ": theme: \"" + lf.theme + "\" is not a theme of " +
                                     scenes::kThemesFile + " (" + names + ")");
      }
      std::map<std::string_view, int> counts;
      // The map sorts by name, so the counts print in the same order however the pieces are laid
      // out.
      for (const auto& p : lf.pieces) ++counts[scenes::PieceTypeName(p.type)];
      line << " \"" << lf.name << "\", " << lf.theme << ", " << Metres(lf.aiSpeed) << " km/h, "
           << Metres(finish) << " m, " << lf.pieces.size() << " pieces (";
      bool first = true;
      for (const auto& [name, count] : counts) {
        line << (first ? "" : ", ") << name << ' ' << count;
        first = false;
      }
      line << "), limit " << Metres(lf.timeToReach) << " s, reward " << lf.levelReward
           << ", save points";
      if (lf.savePoints.empty()) line << " none";
      for (size_t i = 0; i < lf.savePoints.size(); ++i)
        line << (i ? ", " : " ") << Metres(lf.savePoints[i]);
      if (!lf.savePoints.empty()) line << " m";
      line << ", hazards";
      if (lf.hazards.empty()) line << " none";
      for (size_t i = 0; i < lf.hazards.size(); ++i)
        line << (i ? ", " : " ") << HazardKindName(lf.hazards[i].kind) << ' '
             << Metres(lf.hazards[i].at);
      if (!lf.hazards.empty()) line << " m";
      // A hazard the reader left out plays as if it were not there: the designer meant it.
      for (const std::string& w : lf.warnings)
        if (w.find(": hazards") != std::string::npos) problem("hazard left out", w);

      // From km/h to m/s: at 36 km/h a 600 m drive takes 60 s, so limits under 66 s or over 180 s
      // are reported.
      const float speed = lf.aiSpeed / 3.6f;
      const float drive = (finish - lf.start) / speed;
      if (lf.timeToReach < drive * kMinLimitOverDrive)
        problem("finish not reachable",
                file + ": timeToReach: " + Metres(lf.timeToReach) + " s is less than the " +
                    Metres(drive * kMinLimitOverDrive) + " s the course needs at " +
                    Metres(lf.aiSpeed) + " km/h");
      else if (lf.timeToReach > drive * kMaxLimitOverDrive)
        problem("limit out of range", file + ": timeToReach: " + Metres(lf.timeToReach) +
                                          " s is more than " + Metres(drive * kMaxLimitOverDrive) +
                                          " s, three times the drive");
      if (lf.levelReward <= 0 || lf.levelReward > kMaxReward)
        problem("reward out of range", file + ": levelReward: " + std::to_string(lf.levelReward) +
                                           ", between 1 and " + std::to_string(kMaxReward) +
                                           " expected");
      else if (lf.levelReward < previousReward)
        problem("reward out of range", file + ": levelReward: " + std::to_string(lf.levelReward) +
                                           " is less than the level before pays (" +
                                           std::to_string(previousReward) + ")");
      // Kept even when the reward was reported, so rewards of 300, 200, 250 give one problem, not
      // two. A level that could not be read leaves it alone, and the next is compared with the
      // last one read.
      previousReward = lf.levelReward;
      float previous = lf.start;
      std::vector<float> marks = lf.savePoints;
      // The finish counts as a mark, so the stretch after the last save point is judged too; with
      // no save points the whole course is one gap.
      marks.push_back(finish);
      for (float d : marks) {
        // On a 1000 m course with save points 400 and 500 m from the start, the gaps are 400, 100
        // and 500 m; only the last exceeds 450 m.
        if (d - previous > kMaxSaveGap * (finish - lf.start))
          problem("save points too far apart", file + ": savePoints: " + Metres(d - previous) +
                                                   " m without one from " + Metres(previous) +
                                                   " m");
        previous = d;
      }
    }
    if (found.empty())
      line << ": ok";
    else
      for (const auto& p : found) line << "\n  PROBLEM " << p.kind << ": " << p.detail;
    out << line.str() << '\n';
    problems.insert(problems.end(), found.begin(), found.end());
  }
  out << levels.Count() << " levels, " << problems.size()
      << (problems.size() == 1 ? " problem" : " problems") << '\n';
  return problems;
}

}  // namespace tethered::app
