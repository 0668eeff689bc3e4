#include "scenes/level_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <utility>

#include "platform/assets.h"
#include "scenes/course_trace.h"

namespace tethered::scenes {

namespace {

using Json = nlohmann::json;

constexpr float kPi = 3.14159265358979f;
constexpr int kLevelCount = 25;
constexpr float kMinDeckClearance = 4;  // the road never comes closer to the ground than this
constexpr float kMaxDeckHeight = 300;
constexpr float kMinNarrowWidth = 8;  // two vehicles 5 m apart, each about 2 m wide, and a margin
constexpr size_t kMaxSavePoints = 10;
constexpr size_t kMaxFileBytes = 1 << 20;

const char* const kThemes[] = {"sunny", "desert1", "desert2", "mountain", "city"};

struct PieceTypeEntry {
  const char* name;
  PieceType type;
};
constexpr PieceTypeEntry kPieceTypes[] = {
    {"straight", PieceType::Straight},     {"bend", PieceType::Bend},
    {"bankedBend", PieceType::BankedBend}, {"ramp", PieceType::Ramp},
    {"narrow", PieceType::Narrow},         {"drop", PieceType::Drop},
};

// Shortest plain form: 12 for 12.0, 2.5 for 2.5.
std::string Num(double v) {
  char buf[32];
  // Huge values in a faulty file are shown short, not as hundreds of digits.
  if (!(std::fabs(v) < 1e9)) {
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%.3f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

const char* KindOf(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "a list";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::boolean:
      return "true or false";
    case Json::value_t::binary:
      return "binary data";
    case Json::value_t::discarded:
      return "nothing";
    default:
      return "a number";
  }
}

// Walks one JSON object and records the first fault with the field's full path.
class Reader {
 public:
  Reader(std::string_view file, std::vector<std::string>& warnings)
      : file_(file), warnings_(warnings) {}

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  void Fail(const std::string& path, const std::string& what) {
    if (!ok()) return;
    error_ = file_ + ": " + (path.empty() ? "" : path + ": ") + what;
  }

  // The members of `obj` not in `known` are reported (keys starting with "_" are notes).
  void WarnUnknown(const Json& obj, const std::string& prefix,
                   std::initializer_list<const char*> known) {
    for (const auto& item : obj.items()) {
      const std::string& key = item.key();  // not a structured binding: lambdas capture it
      if (!key.empty() && key[0] == '_') continue;
      if (std::none_of(known.begin(), known.end(), [&](const char* k) { return key == k; }))
        warnings_.push_back(file_ + ": " + prefix + key + ": unknown field, ignored");
    }
  }

  const Json* Field(const Json& obj, const char* key) const {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
  }

  // A number in [lo, hi]; absent gives `fallback` when there is one, else a fault.
  float Number(const Json& obj, const char* key, const std::string& path, double lo, double hi,
               std::optional<float> fallback = std::nullopt) {
    if (!ok()) return 0;
    const Json* v = Field(obj, key);
    if (!v) {
      if (fallback) return *fallback;
      Fail(path, "is missing");
      return 0;
    }
    if (!v->is_number()) {
      Fail(path, std::string("must be a number, got ") + KindOf(*v));
      return 0;
    }
    double d = v->get<double>();
    if (!std::isfinite(d) || d < lo || d > hi) {
      Fail(path, "must be between " + Num(lo) + " and " + Num(hi) + ", got " + Num(d));
      return 0;
    }
    return static_cast<float>(d);
  }

  int Integer(const Json& obj, const char* key, const std::string& path, int lo, int hi,
              std::optional<int> fallback = std::nullopt) {
    if (!ok()) return 0;
    const Json* v = Field(obj, key);
    if (!v) {
      if (fallback) return *fallback;
      Fail(path, "is missing");
      return 0;
    }
    if (!v->is_number()) {
      Fail(path, std::string("must be a whole number, got ") + KindOf(*v));
      return 0;
    }
    double d = v->get<double>();
    if (!std::isfinite(d) || d != std::floor(d)) {
      Fail(path, "must be a whole number, got " + Num(d));
      return 0;
    }
    if (d < lo || d > hi) {
      Fail(path, "must be between " + std::to_string(lo) + " and " + std::to_string(hi) + ", got " +
                     Num(d));
      return 0;
    }
    return static_cast<int>(d);
  }

  // One of `choices`; returns its index.
  int Choice(const Json& obj, const char* key, const std::string& path,
             std::initializer_list<const char*> choices) {
    if (!ok()) return 0;
    const Json* v = Field(obj, key);
    std::string list;
    for (const char* c : choices) list += (list.empty() ? "\"" : ", \"") + std::string(c) + "\"";
    if (!v) {
      Fail(path, "is missing (one of " + list + ")");
      return 0;
    }
    if (!v->is_string()) {
      Fail(path, std::string("must be one of ") + list + ", got " + KindOf(*v));
      return 0;
    }
    const std::string& s = v->get_ref<const std::string&>();
    int i = 0;
    for (const char* c : choices) {
      if (s == c) return i;
      ++i;
    }
    Fail(path, "must be one of " + list + ", got \"" + s + "\"");
    return 0;
  }

 private:
  std::string file_;
  std::vector<std::string>& warnings_;
  std::string error_;
};

void ReadPiece(Reader& r, const Json& p, const std::string& at, float roadWidth, CoursePiece& out) {
  if (!p.is_object()) {
    r.Fail(at, std::string("must be an object, got ") + KindOf(p));
    return;
  }
  const Json* t = r.Field(p, "type");
  std::string names;
  for (const auto& e : kPieceTypes) names += (names.empty() ? "" : ", ") + std::string(e.name);
  if (!t) return r.Fail(at + ".type", "is missing (one of " + names + ")");
  if (!t->is_string())
    return r.Fail(at + ".type", std::string("must be a piece type, got ") + KindOf(*t));
  const std::string& name = t->get_ref<const std::string&>();
  auto entry = std::find_if(std::begin(kPieceTypes), std::end(kPieceTypes),
                            [&](const PieceTypeEntry& e) { return name == e.name; });
  if (entry == std::end(kPieceTypes))
    return r.Fail(at + ".type", "unknown piece type \"" + name + "\" (one of " + names + ")");
  out = CoursePiece{};
  out.type = entry->type;
  auto f = [&](const char* key) { return at + "." + key; };
  // The inner edge of a bend must keep a radius of its own.
  const float minRadius = std::max(8.0f, std::ceil(roadWidth / 2 + 2));
  switch (out.type) {
    case PieceType::Straight:
      out.length = r.Number(p, "length", f("length"), 1, 2000);
      r.WarnUnknown(p, at + ".", {"type", "length"});
      break;
    case PieceType::Bend:
    case PieceType::BankedBend:
      out.right = r.Choice(p, "direction", f("direction"), {"left", "right"}) == 1;
      out.radius = r.Number(p, "radius", f("radius"), minRadius, 500);
      out.angle = r.Number(p, "angle", f("angle"), 1, 180);
      if (out.type == PieceType::BankedBend) {
        out.bankAngle = r.Number(p, "bankAngle", f("bankAngle"), 1, 30);
        r.WarnUnknown(p, at + ".", {"type", "direction", "radius", "angle", "bankAngle"});
      } else {
        r.WarnUnknown(p, at + ".", {"type", "direction", "radius", "angle"});
      }
      break;
    case PieceType::Ramp: {
      bool up = r.Choice(p, "direction", f("direction"), {"up", "down"}) == 0;
      out.length = r.Number(p, "length", f("length"), 10, 1000);
      float rise = r.Number(p, "rise", f("rise"), 0.5, 60);
      if (r.ok() && rise > 0.25f * out.length)
        r.Fail(f("rise"), "must be at most a quarter of the length (" + Num(0.25 * out.length) +
                              " m here), got " + Num(rise));
      out.rise = up ? rise : -rise;
      r.WarnUnknown(p, at + ".", {"type", "direction", "length", "rise"});
      break;
    }
    case PieceType::Narrow:
      out.length = r.Number(p, "length", f("length"), 20, 1000);
      out.width = r.Number(p, "width", f("width"), kMinNarrowWidth, roadWidth);
      r.WarnUnknown(p, at + ".", {"type", "length", "width"});
      break;
    case PieceType::Drop:
      out.length = r.Number(p, "length", f("length"), 10, 200);
      out.depth = r.Number(p, "depth", f("depth"), 1, 40);
      if (r.ok() && out.depth > 0.4f * out.length)
        r.Fail(f("depth"), "must be at most 0.4 times the length (" + Num(0.4 * out.length) +
                               " m here), got " + Num(out.depth));
      r.WarnUnknown(p, at + ".", {"type", "length", "depth"});
      break;
  }
}

// The road may pass over itself as a bridge, never run into itself: two places far apart along
// the course must be a road's width and a margin apart on the ground, or well above each other.
void CheckCrossings(Reader& r, const LevelFile& lf) {
  struct Point {
    Vec3 pos;
    float distance;
    size_t piece;
  };
  constexpr float kStep = 4, kOverhead = 8;
  const float clearance = lf.roadWidth + 2;
  const float apart = 2 * clearance + 10;  // closer along the course, a bend cannot meet itself
  std::vector<Point> points;
  const CourseTrace trace = TraceCourse(lf);
  for (size_t k = 0; k < trace.pieces.size(); ++k) {
    const auto& st = trace.pieces[k];
    for (size_t i = 1; i < st.size(); ++i) {
      const float span = st[i].distance - st[i - 1].distance;
      const int n = std::max(1, static_cast<int>(std::ceil(span / kStep)));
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
    const auto cx = static_cast<int64_t>(std::floor(p.x / clearance));
    const auto cz = static_cast<int64_t>(std::floor(p.z / clearance));
    return std::pair{cx, cz};
  };
  auto key = [](int64_t cx, int64_t cz) {
    return (static_cast<uint64_t>(cx) << 32) ^ static_cast<uint32_t>(cz);
  };
  std::unordered_map<uint64_t, std::vector<size_t>> grid;
  size_t filed = 0;  // points[0, filed) are in the grid
  for (size_t b = 0; b < points.size(); ++b) {
    const Point& q = points[b];
    for (; filed < b && q.distance - points[filed].distance >= apart; ++filed) {
      const auto [cx, cz] = cellOf(points[filed].pos);
      grid[key(cx, cz)].push_back(filed);
    }
    const auto [qx, qz] = cellOf(q.pos);
    size_t hit = points.size();  // the earliest place it runs into, as a walk from the start finds
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dz = -1; dz <= 1; ++dz) {
        auto cell = grid.find(key(qx + dx, qz + dz));
        if (cell == grid.end()) continue;
        for (size_t a : cell->second) {
          const Point& p = points[a];
          if (a >= hit) break;  // filed in course order
          const float flat = std::hypot(p.pos.x - q.pos.x, p.pos.z - q.pos.z);
          if (flat < clearance && std::fabs(p.pos.y - q.pos.y) < kOverhead) hit = a;
        }
      }
    if (hit == points.size()) continue;
    const Point& p = points[hit];
    const float flat = std::hypot(p.pos.x - q.pos.x, p.pos.z - q.pos.z);
    const bool runOut = q.piece >= lf.pieces.size();
    r.Fail(runOut ? "runOut" : "pieces[" + std::to_string(q.piece) + "]",
           "runs into the road " + Num(q.distance - p.distance) + " m before it (" +
               (p.piece < lf.pieces.size() ? "pieces[" + std::to_string(p.piece) + "]"
                                           : std::string("the run-out")) +
               "): " + Num(flat) + " m apart; roads must stay " + Num(clearance) +
               " m apart or pass " + Num(kOverhead) + " m above each other");
    return;
  }
}

// The props builder reads the entries themselves and passes over the ones it cannot use; what a
// file may not do is ask for more of them than a level can hold.
void CheckPropCounts(Reader& r, const Json& j) {
  const Json* props = r.Field(j, "props");
  if (!props || !props->is_array()) return;
  if (props->size() > kMaxProps)
    return r.Fail("props", "has " + std::to_string(props->size()) + " entries, at most " +
                               std::to_string(kMaxProps) + " allowed");
  std::map<std::string, size_t> kinds;
  for (const Json& p : *props)
    if (const Json* kind = p.is_object() ? r.Field(p, "kind") : nullptr; kind && kind->is_string())
      ++kinds[kind->get<std::string>()];
  for (const auto& [kind, count] : kinds)
    if (count > kMaxPropsOfAKind)
      return r.Fail("props", "has " + std::to_string(count) + " of kind \"" + kind +
                                 "\", at most " + std::to_string(kMaxPropsOfAKind) +
                                 " of a kind allowed");
}

bool Parse(const Json& j, Reader& r, LevelFile& lf) {
  if (!j.is_object()) {
    r.Fail("", std::string("must hold a JSON object, got ") + KindOf(j));
    return false;
  }
  r.WarnUnknown(
      j, "",
      {"format", "level", "theme", "timeToReach", "levelReward", "roadWidth", "deckHeight",
       "pillarSpacing", "start", "finish", "runOut", "savePoints", "pieces", "props", "storm"});
  lf.format = r.Integer(j, "format", "format", 1, kLevelFormat, 1);
  lf.level = r.Integer(j, "level", "level", 1, kLevelCount);
  std::initializer_list<const char*> themes = {kThemes[0], kThemes[1], kThemes[2], kThemes[3],
                                               kThemes[4]};
  lf.theme = kThemes[r.Choice(j, "theme", "theme", themes)];
  lf.timeToReach = r.Number(j, "timeToReach", "timeToReach", 10, 3600);
  lf.levelReward = r.Integer(j, "levelReward", "levelReward", 0, 100000);
  lf.roadWidth = r.Number(j, "roadWidth", "roadWidth", 8, 30, 12.0f);
  lf.deckHeight = r.Number(j, "deckHeight", "deckHeight", kMinDeckClearance, 200, 12.0f);
  lf.pillarSpacing = r.Number(j, "pillarSpacing", "pillarSpacing", 10, 200, 30.0f);
  lf.runOut = r.Number(j, "runOut", "runOut", 20, 300, 40.0f);
  if (const Json* storm = r.Field(j, "storm")) {
    if (!storm->is_boolean())
      return r.Fail("storm", std::string("must be true or false, got ") + KindOf(*storm)), false;
    lf.storm = storm->get<bool>();
  }
  CheckPropCounts(r, j);
  if (!r.ok()) return false;

  const Json* pieces = r.Field(j, "pieces");
  if (!pieces) return r.Fail("pieces", "is missing"), false;
  if (!pieces->is_array())
    return r.Fail("pieces", std::string("must be a list of road pieces, got ") + KindOf(*pieces)),
           false;
  if (pieces->empty())
    return r.Fail("pieces", "is empty: a course needs at least one piece"), false;
  if (pieces->size() > kMaxPieces)
    return r.Fail("pieces", "has " + std::to_string(pieces->size()) + " pieces, at most " +
                                std::to_string(kMaxPieces) + " allowed"),
           false;
  float height = lf.deckHeight;
  for (size_t i = 0; i < pieces->size() && r.ok(); ++i) {
    const std::string at = "pieces[" + std::to_string(i) + "]";
    CoursePiece piece;
    ReadPiece(r, (*pieces)[i], at, lf.roadWidth, piece);
    if (!r.ok()) break;
    // Ramps and drops change height monotonically, so the ends of pieces bound the deck.
    height += piece.Climb();
    const char* field = piece.type == PieceType::Drop ? ".depth" : ".rise";
    if (height < kMinDeckClearance)
      r.Fail(at + field, "brings the road down to " + Num(height) +
                             " m above the ground; it must stay at least " +
                             Num(kMinDeckClearance) + " m up");
    else if (height > kMaxDeckHeight)
      r.Fail(at + field, "takes the road up to " + Num(height) + " m above the ground; at most " +
                             Num(kMaxDeckHeight) + " m allowed");
    lf.pieces.push_back(piece);
  }
  if (!r.ok()) return false;

  const float length = lf.CourseLength();
  if (length < 20)
    return r.Fail("pieces", "make a course of " + Num(length) + " m; at least 20 m are needed"),
           false;
  if (length > kMaxCourseLength)
    return r.Fail("pieces", "make a course of " + Num(length) + " m; at most " +
                                Num(kMaxCourseLength) + " m allowed"),
           false;
  if (const Json* fin = r.Field(j, "finish"); fin && !fin->is_null())
    lf.finish = r.Number(j, "finish", "finish", 20, length);
  const float finish = lf.FinishDistance();
  if (!r.ok()) return false;
  CheckCrossings(r, lf);
  if (!r.ok()) return false;
  lf.start = r.Number(j, "start", "start", 0, std::max(0.0f, finish - 20), 10.0f);
  if (!r.ok()) return false;
  if (finish - lf.start < 20)
    return r.Fail("start", "leaves " + Num(finish - lf.start) +
                               " m to the finish; at least 20 m of course are needed"),
           false;

  if (const Json* sp = r.Field(j, "savePoints")) {
    if (!sp->is_array())
      return r.Fail("savePoints", std::string("must be a list of distances, got ") + KindOf(*sp)),
             false;
    if (sp->size() > kMaxSavePoints)
      return r.Fail("savePoints", "has " + std::to_string(sp->size()) + " entries, at most " +
                                      std::to_string(kMaxSavePoints) + " allowed"),
             false;
    float previous = lf.start;
    for (size_t i = 0; i < sp->size(); ++i) {
      const std::string at = "savePoints[" + std::to_string(i) + "]";
      const Json& v = (*sp)[i];
      if (!v.is_number())
        return r.Fail(at, std::string("must be a distance in metres, got ") + KindOf(v)), false;
      double d = v.get<double>();
      if (!std::isfinite(d) || d <= lf.start || d >= finish)
        return r.Fail(at, "must lie between the start (" + Num(lf.start) + " m) and the finish (" +
                              Num(finish) + " m), got " + Num(d)),
               false;
      if (d <= previous && i > 0)
        return r.Fail(at, "must come after the save point before it (" + Num(previous) +
                              " m), got " + Num(d)),
               false;
      previous = static_cast<float>(d);
      lf.savePoints.push_back(static_cast<float>(d));
    }
  }
  return r.ok();
}

// Simpson's rule over the piece: ramps and drops are a little longer than their plan.
float IntegratePath(const CoursePiece& p) {
  const float plan = p.PlanLength();
  if (p.type != PieceType::Ramp && p.type != PieceType::Drop) return plan;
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
  const float t = std::clamp(x / length, 0.0f, 1.0f);
  return climb * (1 - std::cos(kPi * t)) / 2;
}

float CoursePiece::SlopeAt(float x) const {
  const float climb = Climb();
  if (climb == 0 || length <= 0) return 0;
  const float t = std::clamp(x / length, 0.0f, 1.0f);
  return climb * kPi / (2 * length) * std::sin(kPi * t);
}

float CoursePiece::PathLength() const { return IntegratePath(*this); }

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

bool ParseLevelFile(std::string_view json, std::string_view fileName, LevelFile& out,
                    std::string* error) {
  std::vector<std::string> warnings;
  Reader r(fileName, warnings);
  LevelFile lf;
  try {
    if (json.size() > kMaxFileBytes) {
      r.Fail("", "is " + std::to_string(json.size()) + " bytes, larger than a level can be");
    } else {
      Json j = Json::parse(json.begin(), json.end(), nullptr, false);
      if (j.is_discarded()) {
        // Parse again to say where it breaks; the message carries line and column.
        try {
          Json again = Json::parse(json.begin(), json.end());
          (void)again;
          r.Fail("", "is not valid JSON");
        } catch (const Json::parse_error& e) {
          std::string what = e.what();
          if (auto k = what.find("] "); k != std::string::npos) what = what.substr(k + 2);
          r.Fail("", "is not valid JSON (" + what + ")");
        }
      } else {
        Parse(j, r, lf);
      }
    }
  } catch (const std::exception& e) {
    r.Fail("", std::string("cannot be read: ") + e.what());
  }
  if (!r.ok()) {
    if (error) *error = r.error();
    return false;
  }
  lf.warnings = std::move(warnings);
  out = std::move(lf);
  return true;
}

std::string LevelFileName(int levelNumber) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "levels/level%02d.json", levelNumber);
  return buf;
}

bool LoadLevelFile(Engine& e, int levelNumber, LevelFile& out, std::string* error) {
  const std::string name = LevelFileName(levelNumber);
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (levelNumber < 1 || levelNumber > kLevelCount)
    return fail(name + ": no such level; levels run from 1 to " + std::to_string(kLevelCount));
  const Asset asset = ReadAsset(name);
  if (!asset) {
    if (asset.missing) return fail(name + ": cannot be read (missing from the assets)");
    return fail(name + ": cannot be read (" + asset.error + ")");
  }
  const std::string_view text = asset.Text();
  LevelFile lf;
  if (!ParseLevelFile(text, name, lf, error)) return false;
  if (lf.level != levelNumber)
    return fail(name + ": level: must be " + std::to_string(levelNumber) +
                " to match the file's name, got " + std::to_string(lf.level));
  for (const std::string& w : lf.warnings) e.log().Warning(w);
  out = std::move(lf);
  return true;
}

}  // namespace tethered::scenes
