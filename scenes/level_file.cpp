/*
 * Turns a level's JSON into a checked LevelFile and supplies the road geometry those checks
 * measure by. LoadLevelFile calls ReadLevelFile, which opens the asset and hands it to
 * ParseLevelFile; there Parse fills a fresh LevelFile that replaces the caller's only on success.
 * Parse works in a fixed order because later stages take their limits from earlier ones: top-level
 * fields, pieces, length, finish, crossings, start, save points. Props and hazards come last, in a
 * mode where their faults turn into warnings and the level still loads.
 */
#include "scenes/level_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <unordered_map>
#include <utility>

#include "scenes/course_trace.h"

namespace tethered::scenes {

namespace {

constexpr float kPi = 3.14159265358979f;
// Applies to both the level's name and its theme.
constexpr size_t kMaxNameLength = 40;
constexpr float kMinDeckClearance = 4;  // the road never comes closer to the ground than this
constexpr float kMaxDeckHeight = 300;
constexpr float kMinNarrowWidth = 8;  // two vehicles 5 m apart, each about 2 m wide, and a margin
constexpr size_t kMaxSavePoints = 10;
constexpr size_t kMaxFileBytes = 1 << 20;

struct PieceTypeEntry {
  const char* name;
  PieceType type;
};
// ReadPiece offers these names as the choices and uses the index it gets back on this same table,
// so name and type must stay paired in one row.
constexpr PieceTypeEntry kPieceTypes[] = {
    {"straight", PieceType::Straight},     {"bend", PieceType::Bend},
    {"bankedBend", PieceType::BankedBend}, {"ramp", PieceType::Ramp},
    {"narrow", PieceType::Narrow},         {"drop", PieceType::Drop},
};

// Serves both ways: ReadProps goes from name to kind by index, PropKindName from kind to name by
// search.
constexpr std::pair<PropKind, std::string_view> kPropKinds[] = {
    {PropKind::Train, "train"},           {PropKind::Obstacle, "obstacle"},
    {PropKind::SlowMotion, "slowMotion"}, {PropKind::HoldZone, "holdZone"},
    {PropKind::Lights, "lights"},         {PropKind::Sign, "sign"},
    {PropKind::Effect, "effect"}};

std::string Num(double v) { return DataNumber(v); }

// A failed or absent number becomes 0, so a check that compares such values has to ask file.ok()
// first.
float F(std::optional<double> v) { return static_cast<float>(v.value_or(0)); }

// Fills `out` from one entry of "pieces". Faults are recorded on the file, not returned: after
// one, `out` may be untouched or half filled, so the caller must test file.ok() before using it.
void ReadPiece(const DataFile& file, const DataField& p, float roadWidth, CoursePiece& out) {
  if (!p.Object()) return;
  std::vector<std::string_view> names;
  for (const auto& e : kPieceTypes) names.push_back(e.name);
  const std::optional<size_t> type = p["type"].Choice(names);
  if (!type) return;
  // Starts from defaults so that the fields of other piece types stay zero.
  out = CoursePiece{};
  out.type = kPieceTypes[*type].type;
  // The inner edge of a bend must keep a radius of its own.
  const float minRadius = std::max(8.0f, std::ceil(roadWidth / 2 + 2));
  switch (out.type) {
    case PieceType::Straight:
      out.length = F(p["length"].Number(1, 2000));
      // Each type lists its own fields, so a field that belongs to another type, such as a radius
      // on a straight, is noted as unknown.
      p.NoteUnknown({"type", "length"});
      break;
    case PieceType::Bend:
    case PieceType::BankedBend:
      out.right = p["direction"].Choice({"left", "right"}).value_or(0) == 1;
      out.radius = F(p["radius"].Number(minRadius, 500));
      out.angle = F(p["angle"].Number(1, 180));
      if (out.type == PieceType::BankedBend) {
        out.bankAngle = F(p["bankAngle"].Number(1, 30));
        p.NoteUnknown({"type", "direction", "radius", "angle", "bankAngle"});
      } else {
        p.NoteUnknown({"type", "direction", "radius", "angle"});
      }
      break;
    case PieceType::Ramp: {
      const bool up = p["direction"].Choice({"up", "down"}).value_or(0) == 0;
      out.length = F(p["length"].Number(10, 1000));
      const float rise = F(p["rise"].Number(0.5, 60));
      // Asked only while the file is sound: a length that failed to read counts as 0 and would
      // draw a second, misleading fault. A ramp of 80 m may rise at most 20 m.
      if (file.ok() && rise > 0.25f * out.length)
        p["rise"].Fail("must be at most a quarter of the length (" + Num(0.25 * out.length) +
                       " m here), got " + Num(rise));
      out.rise = up ? rise : -rise;
      p.NoteUnknown({"type", "direction", "length", "rise"});
      break;
    }
    case PieceType::Narrow:
      out.length = F(p["length"].Number(20, 1000));
      // The range cannot turn inside out, since roadWidth is itself at least 8.
      out.width = F(p["width"].Number(kMinNarrowWidth, roadWidth));
      p.NoteUnknown({"type", "length", "width"});
      break;
    case PieceType::Drop:
      out.length = F(p["length"].Number(10, 200));
      out.depth = F(p["depth"].Number(1, 40));
      // Same guard as for the ramp: a length of 50 m allows a depth of at most 20 m.
      if (file.ok() && out.depth > 0.4f * out.length)
        p["depth"].Fail("must be at most 0.4 times the length (" + Num(0.4 * out.length) +
                        " m here), got " + Num(out.depth));
      p.NoteUnknown({"type", "length", "depth"});
      break;
  }
}

// A prop that cannot be read is left out; a bad optional field takes its default.
std::vector<LevelProp> ReadProps(const DataField& list) {
  std::vector<LevelProp> out;
  // No upper count here: CheckPropCounts has already refused a list that is too long.
  if (!list.present() || !list.List(0, SIZE_MAX, "props", "ignored")) return out;
  std::vector<std::string_view> kinds;
  for (const auto& [k, n] : kPropKinds) kinds.push_back(n);
  for (size_t i = 0; i < list.size(); ++i) {
    const DataField p = list[i];
    if (!p.Object("left out")) continue;
    LevelProp prop;
    // Kind and place have no sensible default, so without either the prop is dropped; the fields
    // after them fall back instead.
    const std::optional<size_t> k = p["kind"].Choice(kinds, "left out");
    if (!k) continue;
    prop.kind = kPropKinds[*k].first;
    auto at = p["at"].Number(0, 1e5, "left out");
    if (!at) continue;
    prop.at = static_cast<float>(*at);
    // The fallback is the first choice, index 0, so the order of the names decides the default:
    // here the right side.
    prop.left = p["side"].ChoiceOr({"right", "left"}, 0) == 1;
    prop.beside = p["track"].ChoiceOr({"cross", "beside"}, 0) == 1;
    prop.speed = static_cast<float>(p["speed"].NumberOr(1, 60, prop.speed));
    // Must keep the same order as the choices on the next line, whose index picks from it.
    const char* const motions[] = {"swing", "rise", "gate"};
    prop.motion = motions[p["motion"].ChoiceOr({"swing", "rise", "gate"}, 0)];
    p.NoteUnknown({"kind", "at", "side", "track", "speed", "motion"});
    out.push_back(prop);
  }
  return out;
}

constexpr std::pair<HazardKind, std::string_view> kHazardKinds[] = {
    {HazardKind::Gate, "gate"}, {HazardKind::Train, "train"}, {HazardKind::Swing, "swing"}};

// A level crossing's track runs straight across the road for this far either side, sheds and
// all: where it passes over or under the course elsewhere, a train would come out of nowhere.
constexpr float kTrackReach = 200;

// Where else along the course the track of a train crossing at `at` meets the road, if it does.
std::optional<float> TrackMeetsRoad(const CourseTrace& trace, float at) {
  // The traced station nearest to `at` stands in for the exact spot; its position and heading fix
  // the track's line.
  const CourseStation* here = nullptr;
  for (const auto& piece : trace.pieces)
    for (const CourseStation& s : piece)
      if (!here || std::fabs(s.distance - at) < std::fabs(here->distance - at)) here = &s;
  if (!here) return std::nullopt;
  // Heading is in radians, with 0 facing +z; `right` is then +x, and the track runs along it.
  const Vec3 forward{std::sin(here->heading), 0, std::cos(here->heading)};
  const Vec3 right{forward.z, 0, -forward.x};
  constexpr float kStep = 4;
  for (const auto& piece : trace.pieces)
    for (size_t i = 1; i < piece.size(); ++i) {
      const CourseStation &a = piece[i - 1], &b = piece[i];
      // Samples lie at most 4 m apart, and at least one step keeps the division below from being
      // by zero.
      const int n = std::max(1, static_cast<int>(std::ceil((b.distance - a.distance) / kStep)));
      for (int m = 0; m <= n; ++m) {
        const float t = static_cast<float>(m) / static_cast<float>(n);
        const float d = a.distance + (b.distance - a.distance) * t;
        // The crossing itself, and the road within 30 m of it along the course, would otherwise
        // always match.
        if (std::fabs(d - at) < 30) continue;
        const Vec3 off = Vec3::Lerp(a.pos, b.pos, t) - here->pos;
        const float along = off.x * right.x + off.z * right.z;
        const float across = off.x * forward.x + off.z * forward.z;
        // `along` is the distance down the track, `across` the distance off its line. On a 12 m
        // road a sample counts when it is within 200 m along and 12 m across.
        if (std::fabs(along) < kTrackReach && std::fabs(across) < a.width / 2 + 6) return d;
      }
    }
  return std::nullopt;
}

// Like props, a hazard that cannot be used is left out with a warning; one placed where a driver
// could not see it in time, or on top of another or of a save point, or a train whose track
// would meet the course again, is left out too.
std::vector<LevelHazard> ReadHazards(const DataField& list, const LevelFile& lf) {
  std::vector<LevelHazard> out;
  if (!list.present() || !list.List(0, SIZE_MAX, "hazards", "ignored")) return out;
  const CourseTrace trace = TraceCourse(lf);
  std::vector<std::string_view> kinds;
  for (const auto& [k, n] : kHazardKinds) kinds.push_back(n);
  // With the start at 10 m and the finish at 400 m, hazards may stand from 70 m to 370 m.
  const float first = lf.start + kHazardRunUp, last = lf.FinishDistance() - kHazardBeforeFinish;
  for (size_t i = 0; i < list.size(); ++i) {
    const DataField h = list[i];
    if (!h.Object("left out")) continue;
    LevelHazard hazard;
    const std::optional<size_t> k = h["kind"].Choice(kinds, "left out");
    if (!k) continue;
    hazard.kind = kHazardKinds[*k].first;
    // Comes before the place is read, because the range handed to Number would be upside down.
    // With a start at 10 m, any finish under 100 m ends up here.
    if (last < first) {
      h.Fail("the course is too short for a hazard; left out");
      continue;
    }
    const auto at = h["at"].Number(first, last, "left out");
    if (!at) continue;
    hazard.at = static_cast<float>(*at);
    // The choices are listed the other way round from a prop's side, so a hazard without one
    // stands on the left.
    hazard.left = h["side"].ChoiceOr({"left", "right"}, 0) == 0;
    hazard.offset = static_cast<float>(h["offset"].NumberOr(0, 60, 0));
    h.NoteUnknown({"kind", "at", "side", "offset"});
    // Compares with the last hazard kept, not the last one listed: of 100, 150 and 190 m, the
    // second is dropped and the third stays, 90 m after the first. An entry listed out of order
    // gives a negative gap and is dropped too, which keeps the result in course order.
    if (!out.empty() && hazard.at - out.back().at < kHazardSpacing) {
      h["at"].Fail("must be at least " + Num(kHazardSpacing) + " m after the hazard before it (" +
                   Num(out.back().at) + " m), got " + Num(hazard.at) + "; left out");
      continue;
    }
    bool nearSave = false;
    for (float s : lf.savePoints)
      if (std::fabs(s - hazard.at) < kHazardFromSavePoint) {
        h["at"].Fail("must be at least " + Num(kHazardFromSavePoint) + " m from a save point (" +
                     Num(s) + " m), got " + Num(hazard.at) + "; left out");
        nearSave = true;
        // One save point too near is enough; stopping here gives the hazard a single warning.
        break;
      }
    if (nearSave) continue;
    if (hazard.kind == HazardKind::Train) {
      if (const auto other = TrackMeetsRoad(trace, hazard.at)) {
        h["at"].Fail("the train's track would cross the road again " + Num(*other) +
                     " m along the course; left out");
        continue;
      }
    }
    out.push_back(hazard);
  }
  return out;
}

// The road may pass over itself as a bridge, never run into itself: two places far apart along
// the course must be a road's width and a margin apart on the ground, or well above each other.
void CheckCrossings(const DataField& root, const LevelFile& lf) {
  struct Point {
    Vec3 pos;
    float distance;
    size_t piece;
  };
  constexpr float kStep = 4, kOverhead = 8;
  // For a 12 m road the clearance is 14 m, and places less than 38 m apart along the course are
  // not compared.
  const float clearance = lf.roadWidth + 2;
  const float apart = 2 * clearance + 10;  // closer along the course, a bend cannot meet itself
  std::vector<Point> points;
  const CourseTrace trace = TraceCourse(lf);
  for (size_t k = 0; k < trace.pieces.size(); ++k) {
    const auto& st = trace.pieces[k];
    for (size_t i = 1; i < st.size(); ++i) {
      const float span = st[i].distance - st[i - 1].distance;
      const int n = std::max(1, static_cast<int>(std::ceil(span / kStep)));
      // Only the first span of a piece includes its starting point; in later spans that point is
      // the end of the span before.
      for (int m = i == 1 ? 0 : 1; m <= n; ++m) {
        const float t = static_cast<float>(m) / static_cast<float>(n);
        points.push_back(
            {Vec3::Lerp(st[i - 1].pos, st[i].pos, t), st[i - 1].distance + span * t, k});
      }
    }
  }
  // Each place is set against the places at least `apart` before it, found through a grid of
  // squares as wide as the clearance: long courses stay quick to check.
  auto cellOf = [&](const Vec3& p) {
    // Floor, not a plain cast, which would round towards zero and merge the squares on either side
    // of the origin.
    const auto cx = static_cast<int64_t>(std::floor(p.x / clearance));
    const auto cz = static_cast<int64_t>(std::floor(p.z / clearance));
    return std::pair{cx, cz};
  };
  auto key = [](int64_t cx, int64_t cz) {
    // Packs both indices into one key. The cast to 32 bits keeps the sign bits of a negative cz
    // out of the half that holds cx.
    return (static_cast<uint64_t>(cx) << 32) ^ static_cast<uint32_t>(cz);
  };
  std::unordered_map<uint64_t, std::vector<size_t>> grid;
  size_t filed = 0;  // points[0, filed) are in the grid
  for (size_t b = 0; b < points.size(); ++b) {
    const Point& q = points[b];
    // Distances grow along the list, so `filed` only moves forward and each point enters the grid
    // at most once, when it is far enough behind q.
    for (; filed < b && q.distance - points[filed].distance >= apart; ++filed) {
      const auto [cx, cz] = cellOf(points[filed].pos);
      grid[key(cx, cz)].push_back(filed);
    }
    const auto [qx, qz] = cellOf(q.pos);
    size_t hit = points.size();  // the earliest place it runs into, as a walk from the start finds
    // A square is as wide as the clearance, so a point closer than that lies in q's own square or
    // one of the eight around it.
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dz = -1; dz <= 1; ++dz) {
        auto cell = grid.find(key(qx + dx, qz + dz));
        if (cell == grid.end()) continue;
        for (size_t a : cell->second) {
          const Point& p = points[a];
          if (a >= hit) break;  // filed in course order
          const float flat = std::hypot(p.pos.x - q.pos.x, p.pos.z - q.pos.z);
          // Both must hold for a clash: too close on the ground and less than 8 m apart in height.
          // Later squares can still replace the hit with an earlier one.
          if (flat < clearance && std::fabs(p.pos.y - q.pos.y) < kOverhead) hit = a;
        }
      }
    if (hit == points.size()) continue;
    const Point& p = points[hit];
    const float flat = std::hypot(p.pos.x - q.pos.x, p.pos.z - q.pos.z);
    // The trace carries the run-out after the pieces, so an index past the last piece puts the
    // blame on "runOut" instead of an entry of "pieces".
    const bool runOut = q.piece >= lf.pieces.size();
    (runOut ? root["runOut"] : root["pieces"][q.piece])
        .Fail("runs into the road " + Num(q.distance - p.distance) + " m before it (" +
              (p.piece < lf.pieces.size() ? "pieces[" + std::to_string(p.piece) + "]"
                                          : std::string("the run-out")) +
              "): " + Num(flat) + " m apart; roads must stay " + Num(clearance) +
              " m apart or pass " + Num(kOverhead) + " m above each other");
    // The first clash is enough; the samples after it would mostly report the same crossing again.
    return;
  }
}

// Bad props are left out one by one; what a file may not do is ask for more of them than a
// level can hold.
void CheckPropCounts(const DataField& props) {
  // Something that is not a list passes without a fault here, so that ReadProps can deal with it
  // as a warning.
  if (!props.IsList() || !props.List(0, kMaxProps, "props")) return;
  std::map<std::string, size_t> kinds;
  for (size_t i = 0; i < props.size(); ++i)
    if (const DataField kind = props[i]["kind"]; kind.IsString())
      ++kinds[kind.String().value_or("")];
  for (const auto& [kind, count] : kinds)
    if (count > kMaxPropsOfAKind)
      return props.Fail("has " + std::to_string(count) + " of kind \"" + kind + "\", at most " +
                        std::to_string(kMaxPropsOfAKind) + " of a kind allowed");
}

// Returns false as soon as a stage leaves a fault, because the next stage would compute with
// fallback values.
bool Parse(const DataFile& file, LevelFile& lf) {
  const DataField j = file.Root();
  if (!file.parsed() || !j.Object()) return false;
  j.NoteUnknown({"format", "level", "name", "theme", "aiSpeed", "timeToReach", "levelReward",
                 "roadWidth", "deckHeight", "pillarSpacing", "start", "finish", "runOut",
                 "savePoints", "pieces", "props", "hazards", "storm"});
  // The upper limit is the newest layout this reader knows, so a file in a later one is refused
  // rather than half understood.
  lf.format = static_cast<int>(j["format"].IntegerOr(1, kLevelFormat, 1));
  lf.level = static_cast<int>(j["level"].Integer(1, kMaxLevels).value_or(0));
  lf.name = j["name"].String(1, kMaxNameLength).value_or("");
  lf.theme = j["theme"].String(1, kMaxNameLength).value_or("");
  lf.aiSpeed = F(j["aiSpeed"].Number(5, 120));
  lf.timeToReach = F(j["timeToReach"].Number(10, 3600));
  lf.levelReward = static_cast<int>(j["levelReward"].Integer(0, 100000).value_or(0));
  lf.roadWidth = static_cast<float>(j["roadWidth"].NumberOr(8, 30, 12));
  lf.deckHeight = static_cast<float>(j["deckHeight"].NumberOr(kMinDeckClearance, 200, 12));
  lf.pillarSpacing = static_cast<float>(j["pillarSpacing"].NumberOr(10, 200, 30));
  lf.runOut = static_cast<float>(j["runOut"].NumberOr(20, 300, 40));
  lf.storm = j["storm"].BoolOr(false);
  CheckPropCounts(j["props"]);
  // The count is checked while faults still refuse the file; ReadHazards sets no limit of its own.
  if (const DataField h = j["hazards"]; h.IsList()) h.List(0, kMaxHazards, "hazards");
  if (!file.ok()) return false;

  const DataField pieces = j["pieces"];
  if (!pieces.List(1, kMaxPieces, "road pieces")) return false;
  // Running height of the deck at the end of each piece. From a deck at 12 m, a drop of 9 m would
  // leave 3 m and be refused.
  float height = lf.deckHeight;
  for (size_t i = 0; i < pieces.size() && file.ok(); ++i) {
    CoursePiece piece;
    ReadPiece(file, pieces[i], lf.roadWidth, piece);
    if (!file.ok()) break;
    // Ramps and drops change height monotonically, so the ends of pieces bound the deck.
    height += piece.Climb();
    // Only a ramp or a drop can push the height out of bounds, as it was within them before the
    // piece; the fault goes on the field that changed it.
    const DataField climb = pieces[i][piece.type == PieceType::Drop ? "depth" : "rise"];
    if (height < kMinDeckClearance)
      climb.Fail("brings the road down to " + Num(height) +
                 " m above the ground; it must stay at least " + Num(kMinDeckClearance) + " m up");
    else if (height > kMaxDeckHeight)
      climb.Fail("takes the road up to " + Num(height) + " m above the ground; at most " +
                 Num(kMaxDeckHeight) + " m allowed");
    lf.pieces.push_back(piece);
  }
  if (!file.ok()) return false;

  const float length = lf.CourseLength();
  if (length < 20)
    return pieces.Fail("make a course of " + Num(length) + " m; at least 20 m are needed"), false;
  if (length > kMaxCourseLength)
    return pieces.Fail("make a course of " + Num(length) + " m; at most " + Num(kMaxCourseLength) +
                       " m allowed"),
           false;
  // Read after the pieces because the course length is its upper limit. An explicit null means the
  // same as leaving it out.
  if (const DataField fin = j["finish"]; fin.present() && !fin.IsNull())
    lf.finish = F(fin.Number(20, length));
  const float finish = lf.FinishDistance();
  if (!file.ok()) return false;
  // Waits until the length has been checked, which bounds the number of points to compare.
  CheckCrossings(j, lf);
  if (!file.ok()) return false;
  lf.start = static_cast<float>(j["start"].NumberOr(0, std::max(0.0f, finish - 20), 10));
  if (!file.ok()) return false;
  // Still needed after the range above, because the default of 10 is not tied to it: with the
  // finish at 25 m the range is 0 to 5, but an absent start leaves only 15 m.
  if (finish - lf.start < 20)
    return j["start"].Fail("leaves " + Num(finish - lf.start) +
                           " m to the finish; at least 20 m of course are needed"),
           false;

  if (const DataField sp = j["savePoints"]; sp.present()) {
    if (!sp.List(0, kMaxSavePoints, "distances")) return false;
    float previous = lf.start;
    for (size_t i = 0; i < sp.size(); ++i) {
      const DataField v = sp[i];
      if (!v.IsNumber()) return v.Fail("must be a distance in metres, got " + v.KindName()), false;
      // The wide range lets the check below word the fault with the real limits. A failed read
      // becomes -1, which is before any start and so is refused.
      const double d = v.Number(-1e9, 1e9).value_or(-1);
      if (!std::isfinite(d) || d <= lf.start || d >= finish)
        return v.Fail("must lie between the start (" + Num(lf.start) + " m) and the finish (" +
                      Num(finish) + " m), got " + Num(d)),
               false;
      if (d <= previous && i > 0)
        return v.Fail("must come after the save point before it (" + Num(previous) + " m), got " +
                      Num(d)),
               false;
      previous = static_cast<float>(d);
      lf.savePoints.push_back(static_cast<float>(d));
    }
  }
  if (!file.ok()) return false;
  // Props are the level's dressing: what is wrong with them is told, and the level plays.
  const size_t faults = file.Faults().size();
  DataFile props = file;
  props.SetOnFault(OnFault::KeepFallback);
  lf.props = ReadProps(j["props"]);
  // Must follow the start, finish and save points, which decide where a hazard may stand.
  lf.hazards = ReadHazards(j["hazards"], lf);
  props.SetOnFault(OnFault::RefuseFile);
  lf.warnings.assign(file.Faults().begin() + static_cast<std::ptrdiff_t>(faults),
                     file.Faults().end());
  return true;
}

// Simpson's rule over the piece: ramps and drops are a little longer than their plan.
float IntegratePath(const CoursePiece& p) {
  const float plan = p.PlanLength();
  if (p.type != PieceType::Ramp && p.type != PieceType::Drop) return plan;
  // Simpson's rule needs an even number of steps; the inner samples weigh 4 and 2 in turn, the two
  // ends 1.
  constexpr int n = 64;
  auto g = [&](float x) {
    float s = p.SlopeAt(x);
    return std::sqrt(1 + s * s);
  };
  const float h = plan / n;
  float sum = g(0) + g(plan);
  for (int i = 1; i < n; ++i) sum += g(h * i) * (i % 2 ? 4 : 2);
  return sum * h / 3;
}

}  // namespace

float CoursePiece::PlanLength() const {
  switch (type) {
    case PieceType::Bend:
    case PieceType::BankedBend:
      // Arc length: a radius of 50 m through 90 degrees covers about 78.5 m.
      return radius * angle * kDegToRad;
    default:
      return length;
  }
}

float CoursePiece::Climb() const {
  if (type == PieceType::Ramp) return rise;
  if (type == PieceType::Drop) return -depth;
  return 0;
}

// Ramps and drops follow half a cosine wave: level at both ends, so the road eases in and out.
float CoursePiece::HeightAt(float x) const {
  const float climb = Climb();
  if (climb == 0 || length <= 0) return 0;
  // Distances outside the piece take the height of its nearer end. Halfway along, exactly half the
  // climb is reached.
  const float t = std::clamp(x / length, 0.0f, 1.0f);
  return climb * (1 - std::cos(kPi * t)) / 2;
}

// The derivative of HeightAt, so the two must change together; IntegratePath builds the path
// length on it. It peaks in the middle: 20 m over 80 m gives about 0.39.
float CoursePiece::SlopeAt(float x) const {
  const float climb = Climb();
  if (climb == 0 || length <= 0) return 0;
  const float t = std::clamp(x / length, 0.0f, 1.0f);
  return climb * kPi / (2 * length) * std::sin(kPi * t);
}

float CoursePiece::PathLength() const { return IntegratePath(*this); }

// Start, finish, save points and hazards are measured on this scale, slopes included, not in plan
// metres. It is summed afresh on each call, so it follows `pieces` as they stand.
float LevelFile::CourseLength() const {
  float sum = 0;
  for (const CoursePiece& p : pieces) sum += p.PathLength();
  return sum;
}

std::string_view PieceTypeName(PieceType type) {
  for (const auto& e : kPieceTypes)
    if (e.type == type) return e.name;
  return "?";
}

std::string_view PropKindName(PropKind kind) {
  for (const auto& [k, n] : kPropKinds)
    if (k == kind) return n;
  return "?";
}

// Works on a local LevelFile so that `out` changes only on success. Of several faults, only the
// first is passed on as the error.
bool ParseLevelFile(const DataFile& file, LevelFile& out, std::string* error) {
  LevelFile lf;
  if (!Parse(file, lf)) {
    if (error) *error = file.Faults().empty() ? file.name() + ": cannot be read" : file.Faults()[0];
    return false;
  }
  // Unknown fields go ahead of the warnings about props and hazards.
  lf.warnings.insert(lf.warnings.begin(), file.Notes().begin(), file.Notes().end());
  out = std::move(lf);
  return true;
}

bool ParseLevelFile(std::string_view json, std::string_view fileName, LevelFile& out,
                    std::string* error) {
  return ParseLevelFile(
      DataFile::Parse(json, std::string(fileName), OnFault::RefuseFile, kMaxFileBytes), out, error);
}

std::string LevelFileName(int levelNumber) {
  char buf[40];
  // Pads to two digits: 7 gives level07, 12 gives level12.
  std::snprintf(buf, sizeof buf, "levels/level%02d.json", levelNumber);
  return buf;
}

bool ReadLevelFile(int levelNumber, LevelFile& out, std::string* error, bool* missing) {
  const std::string name = LevelFileName(levelNumber);
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // Cleared first, so a number out of range is reported as an error but not as a missing file.
  if (missing) *missing = false;
  if (levelNumber < 1 || levelNumber > kMaxLevels)
    return fail(name + ": no such level; levels run from 1 to " + std::to_string(kMaxLevels));
  const DataFile file = DataFile::Read(name, OnFault::RefuseFile, kMaxFileBytes);
  // Set before parsing, so the caller can tell an absent file from a bad one even when this
  // returns false.
  if (missing) *missing = file.missing();
  LevelFile lf;
  if (!ParseLevelFile(file, lf, error)) return false;
  // Catches a file copied or renamed without changing its "level" field.
  if (lf.level != levelNumber)
    return fail(name + ": level: must be " + std::to_string(levelNumber) +
                " to match the file's name, got " + std::to_string(lf.level));
  out = std::move(lf);
  return true;
}

bool LoadLevelFile(Engine& e, int levelNumber, LevelFile& out, std::string* error) {
  LevelFile lf;
  if (!ReadLevelFile(levelNumber, lf, error)) return false;
  // Reached only for a level that loads; a refused one gives its reason through `error` instead.
  for (const std::string& w : lf.warnings) e.Get<Log>().Warning(w);
  out = std::move(lf);
  return true;
}

}  // namespace tethered::scenes
