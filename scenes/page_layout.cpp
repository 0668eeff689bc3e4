#include "scenes/page_layout.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "frontend/menu_feedback.h"
#include "platform/assets.h"
#include "platform/pictures.h"
#include "platform/tween.h"
#include "uimotion/cross_fade.h"
#include "uimotion/loop_move_tween.h"
#include "uimotion/move_ui.h"
#include "uimotion/ping_pong.h"
#include "uimotion/scale_ui.h"
#include "uimotion/text_flash.h"

namespace tethered::scenes {

namespace {

using Json = nlohmann::json;

constexpr std::string_view kStylesAsset = "ui/styles.json";
constexpr size_t kMaxLayoutBytes = 1u << 20;
constexpr int kMaxDepth = 32;  // nesting deeper than any page needs: a runaway file

const char* KindOf(const Json& v) {
  switch (v.type()) {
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
    default:
      return "a number";
  }
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Where a fault is: the file and the object's path in it, for the message.
struct Place {
  std::string file;
  std::string object;
};

using Report = std::function<void(const Place&, const std::string&)>;

// One object's fields, each read with its type checked. The faults go to `report` in the one
// wording of the game's data files ("<file>: <object>: <field>: must be ..."); a faulty field
// reads as absent, so its default holds.
class Fields {
 public:
  // `styles` lie under the object's own fields, the last one on top.
  Fields(const Json& obj, Place place, const Report& report,
         const std::map<std::string, Color, std::less<>>& palette, int n,
         std::vector<const Json*> styles = {})
      : obj_(obj),
        styles_(std::move(styles)),
        place_(std::move(place)),
        report_(report),
        palette_(palette),
        n_(n) {}

  const Place& place() const { return place_; }
  int n() const { return n_; }
  void Fail(std::string_view field, const std::string& what) const {
    report_(place_, (field.empty() ? "" : std::string(field) + ": ") + what);
  }

  const Json* Get(std::string_view key) const {
    if (auto it = obj_.find(key); it != obj_.end()) return &*it;
    for (auto s = styles_.rbegin(); s != styles_.rend(); ++s)
      if (auto it = (*s)->find(key); it != (*s)->end()) return &*it;
    return nullptr;
  }

  // The members not in `known` (keys starting with "_" are notes).
  void WarnUnknown(const std::vector<std::string_view>& known) const {
    auto check = [&](const Json& fields) {
      for (const auto& item : fields.items()) {
        const std::string& key = item.key();
        if (!key.empty() && key[0] == '_') continue;
        if (std::find(known.begin(), known.end(), key) == known.end())
          Fail(key, "unknown field, ignored");
      }
    };
    check(obj_);
    for (const Json* s : styles_) check(*s);
  }

  // "{n}" stands for the copy's number in a repeated object.
  std::string Substitute(std::string s) const {
    if (n_ <= 0) return s;
    for (size_t at = s.find("{n}"); at != std::string::npos; at = s.find("{n}", at))
      s.replace(at, 3, std::to_string(n_));
    return s;
  }

  std::optional<float> Number(std::string_view key, double lo, double hi) const {
    const Json* v = Get(key);
    if (!v) return std::nullopt;
    return NumberOf(*v, key, lo, hi);
  }

  std::optional<float> NumberOf(const Json& v, std::string_view key, double lo, double hi) const {
    if (!v.is_number()) {
      Fail(key, std::string("must be a number, got ") + KindOf(v));
      return std::nullopt;
    }
    const double d = v.get<double>();
    if (!std::isfinite(d) || d < lo || d > hi) {
      Fail(key, "must be between " + Num(lo) + " and " + Num(hi) + ", got " + Num(d));
      return std::nullopt;
    }
    return static_cast<float>(d);
  }

  std::optional<bool> Flag(std::string_view key) const {
    const Json* v = Get(key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) {
      Fail(key, std::string("must be true or false, got ") + KindOf(*v));
      return std::nullopt;
    }
    return v->get<bool>();
  }

  std::optional<std::string> String(std::string_view key) const {
    const Json* v = Get(key);
    if (!v) return std::nullopt;
    if (!v->is_string()) {
      Fail(key, std::string("must be a string, got ") + KindOf(*v));
      return std::nullopt;
    }
    return Substitute(v->get<std::string>());
  }

  // A string, or a list of strings.
  std::optional<std::vector<std::string>> Strings(std::string_view key) const {
    const Json* v = Get(key);
    if (!v) return std::nullopt;
    std::vector<std::string> out;
    if (v->is_string()) {
      out.push_back(Substitute(v->get<std::string>()));
      return out;
    }
    if (v->is_array() &&
        std::all_of(v->begin(), v->end(), [](const Json& s) { return s.is_string(); })) {
      for (const Json& s : *v) out.push_back(Substitute(s.get<std::string>()));
      return out;
    }
    Fail(key, std::string("must be a string or a list of strings, got ") + KindOf(*v));
    return std::nullopt;
  }

  // [x, y]; with `single`, a number stands for both.
  std::optional<Vec2> Pair(std::string_view key, double lo, double hi, bool single = false) const {
    const Json* v = Get(key);
    if (!v) return std::nullopt;
    if (single && v->is_number()) {
      auto f = NumberOf(*v, key, lo, hi);
      if (!f) return std::nullopt;
      return Vec2{*f, *f};
    }
    if (!v->is_array() || v->size() != 2) {
      Fail(key, std::string("must be a list of two numbers [x, y], got ") + KindOf(*v));
      return std::nullopt;
    }
    auto x = NumberOf((*v)[0], key, lo, hi), y = NumberOf((*v)[1], key, lo, hi);
    if (!x || !y) return std::nullopt;
    return Vec2{*x, *y};
  }

  // A point of a rectangle: a name or [x, y] in 0..1.
  std::optional<Vec2> Point(std::string_view key) const {
    static const std::pair<const char*, Vec2> kNamed[] = {
        {"centre", {0.5f, 0.5f}}, {"top", {0.5f, 1}},     {"bottom", {0.5f, 0}},
        {"left", {0, 0.5f}},      {"right", {1, 0.5f}},   {"topLeft", {0, 1}},
        {"topRight", {1, 1}},     {"bottomLeft", {0, 0}}, {"bottomRight", {1, 0}}};
    const Json* v = Get(key);
    if (v && v->is_string()) {
      const std::string& s = v->get_ref<const std::string&>();
      for (const auto& [name, at] : kNamed)
        if (s == name) return at;
      Fail(key,
           "must be centre, top, bottom, left, right, topLeft, topRight, bottomLeft, "
           "bottomRight or [x, y], got " +
               Quoted(s));
      return std::nullopt;
    }
    return Pair(key, 0, 1);
  }

  // A colour of the palette by name, or [r, g, b] / [r, g, b, a] from 0 to 1.
  std::optional<Color> Colour(std::string_view key) const {
    const Json* v = Get(key);
    if (!v) return std::nullopt;
    return ColourOf(*v, key);
  }

  std::optional<Color> ColourOf(const Json& v, std::string_view key) const {
    if (v.is_string()) {
      auto it = palette_.find(v.get_ref<const std::string&>());
      if (it != palette_.end()) return it->second;
      Fail(key, "no colour named " + Quoted(v.get_ref<const std::string&>()) + " in " +
                    std::string(kStylesAsset));
      return std::nullopt;
    }
    if (!v.is_array() || v.size() < 3 || v.size() > 4) {
      Fail(key, std::string("must be a colour name or [r, g, b, a], got ") + KindOf(v));
      return std::nullopt;
    }
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < v.size(); ++i) {
      auto f = NumberOf(v[i], key, 0, 1);
      if (!f) return std::nullopt;
      c[i] = *f;
    }
    return Color{c[0], c[1], c[2], c[3]};
  }

  // One of `choices`; its index.
  std::optional<int> Choice(std::string_view key,
                            std::initializer_list<const char*> choices) const {
    const Json* v = Get(key);
    if (!v) return std::nullopt;
    if (v->is_string()) {
      int i = 0;
      for (const char* c : choices) {
        if (v->get_ref<const std::string&>() == c) return i;
        ++i;
      }
    }
    std::string list;
    for (const char* c : choices) list += (list.empty() ? "" : ", ") + Quoted(c);
    Fail(key, "must be one of " + list + ", got " +
                  (v->is_string() ? Quoted(v->get_ref<const std::string&>()) : KindOf(*v)));
    return std::nullopt;
  }

  std::optional<tween::Ease> Ease(std::string_view key) const {
    auto s = String(key);
    if (!s) return std::nullopt;
    if (auto e = tween::EaseFromName(*s)) return e;
    Fail(key, "no ease named " + Quoted(*s));
    return std::nullopt;
  }

 private:
  static std::string Num(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", d);
    return buf;
  }

  const Json& obj_;
  std::vector<const Json*> styles_;
  Place place_;
  const Report& report_;
  const std::map<std::string, Color, std::less<>>& palette_;
  int n_;
};

enum class Kind { Element, Group, Canvas, Image, Overlay, Text, Button, IconButton, CoinBadge };

constexpr const char* kKindNames[] = {"element", "group",  "canvas",     "image",    "overlay",
                                      "text",    "button", "iconButton", "coinBadge"};

bool HasRect(Kind k) { return k != Kind::Group && k != Kind::Overlay && k != Kind::Canvas; }
bool HasLook(Kind k) {
  return k == Kind::Image || k == Kind::Overlay || k == Kind::Button || k == Kind::IconButton;
}

std::vector<std::string_view> FieldsOf(Kind k) {
  std::vector<std::string_view> known = {"name",   "id",     "kind",    "style",
                                         "active", "pos",    "scale",   "children",
                                         "show",   "repeat", "onClick", "interactable"};
  auto add = [&](std::initializer_list<std::string_view> more) {
    known.insert(known.end(), more.begin(), more.end());
  };
  if (HasRect(k)) add({"size", "anchor", "pivot", "rectOf"});
  if (HasLook(k))
    add({"color", "picture", "corner", "raycast", "preserveAspect", "fill", "fillAmount",
         "fillOrigin", "alpha"});
  if (k == Kind::Text)
    add({"text", "fontSize", "color", "bold", "outline", "align", "alpha", "raycast"});
  if (k == Kind::Button) add({"caption", "fontSize", "captionAt"});
  if (k == Kind::IconButton) add({"caption", "fontSize", "icon"});
  if (k == Kind::CoinBadge) add({"label"});
  if (k == Kind::Canvas) add({"sortOrder"});
  return known;
}

const std::vector<std::string_view>& KnownFields(Kind k) {
  static const std::vector<std::string_view> kKnown[] = {
      FieldsOf(Kind::Element), FieldsOf(Kind::Group),      FieldsOf(Kind::Canvas),
      FieldsOf(Kind::Image),   FieldsOf(Kind::Overlay),    FieldsOf(Kind::Text),
      FieldsOf(Kind::Button),  FieldsOf(Kind::IconButton), FieldsOf(Kind::CoinBadge)};
  return kKnown[static_cast<int>(k)];
}

}  // namespace

struct PageLayouts::Impl {
  explicit Impl(Engine& e) : engine(e) {}

  Engine& engine;
  bool stylesRead = false;
  std::map<std::string, Color, std::less<>> palette;
  std::map<std::string, Json, std::less<>> styles;
  std::map<std::string, int, std::less<>> repeats;
  std::map<std::string, Ref<GameObject>, std::less<>> ids;
  std::map<std::string, std::vector<Ref<GameObject>>, std::less<>> names;
  std::vector<std::string> files;
  std::vector<std::string> errors;
  GameObject* standIns = nullptr;
  Report report;

  struct PendingClick {
    Place place;
    Ref<GameObject> button;
    std::vector<std::string> operations;
  };
  std::vector<PendingClick> pending;

  void Fail(const Place& at, const std::string& what) {
    std::string message = at.file + ": " + (at.object.empty() ? "" : at.object + ": ") + what;
    engine.log().Error(message);
    errors.push_back(std::move(message));
  }

  void ReadStyles();
  Json Parse(std::string_view file, std::string_view text);
  GameObject* Build(const Json& obj, GameObject* parent, const std::string& file,
                    const std::string& parentPath, int n, int depth);
  std::vector<GameObject*> BuildChildren(const Json& list, GameObject* parent,
                                         const std::string& file, const std::string& path, int n,
                                         int depth);
  void AddMotions(const Json& list, GameObject& o, const Fields& f);
  std::vector<GameObject*> Resolve(GameObject& from, std::string_view path) const;
  std::string CheckedPicture(const Fields& f, std::string_view key);
  GameObject* Find(std::string_view path, std::string* why) const;
  GameObject& StandIn(std::string_view path);
};

Json PageLayouts::Impl::Parse(std::string_view file, std::string_view text) {
  const Place at{std::string(file), {}};
  if (text.size() > kMaxLayoutBytes) {
    Fail(at, "is " + std::to_string(text.size()) + " bytes, larger than a layout can be");
    return {};
  }
  Json j = Json::parse(text.begin(), text.end(), nullptr, false);
  if (!j.is_discarded()) return j;
  // Parse again to say where it breaks: the message carries the line and column.
  try {
    Json again = Json::parse(text.begin(), text.end());
    (void)again;
    Fail(at, "is not valid JSON");
  } catch (const Json::parse_error& e) {
    std::string what = e.what();
    if (auto k = what.find("] "); k != std::string::npos) what = what.substr(k + 2);
    Fail(at, "is not valid JSON (" + what + ")");
  }
  return {};
}

void PageLayouts::Impl::ReadStyles() {
  if (stylesRead) return;
  stylesRead = true;
  const std::string file(kStylesAsset);
  Asset asset = ReadAsset(kStylesAsset);
  if (!asset) {
    Fail({file, {}}, "cannot be read (" + asset.error + ")");
    return;
  }
  Json j = Parse(file, asset.Text());
  if (j.is_null()) return;
  if (!j.is_object()) {
    Fail({file, {}}, std::string("must be an object, got ") + KindOf(j));
    return;
  }
  const std::map<std::string, Color, std::less<>> none;
  Fields top(j, {file, {}}, report, none, 0);
  top.WarnUnknown({"colors", "styles"});
  if (const Json* colors = top.Get("colors"); colors && colors->is_object()) {
    Fields f(*colors, {file, "colors"}, report, none, 0);
    for (const auto& item : colors->items())
      if (auto c = f.ColourOf(item.value(), item.key())) palette[item.key()] = *c;
  } else if (colors) {
    top.Fail("colors", std::string("must be an object of named colours, got ") + KindOf(*colors));
  }
  if (const Json* list = top.Get("styles"); list && list->is_object()) {
    for (const auto& item : list->items()) {
      if (item.value().is_object())
        styles[item.key()] = item.value();
      else
        Fail({file, "styles"},
             item.key() + ": must be an object of fields, got " + KindOf(item.value()));
    }
  } else if (list) {
    top.Fail("styles", std::string("must be an object of named styles, got ") + KindOf(*list));
  }
}

std::string PageLayouts::Impl::CheckedPicture(const Fields& f, std::string_view key) {
  auto name = f.String(key);
  if (!name || name->empty()) return {};
  if (HasPicture(*name)) return *name;
  // Drawn as a flat panel of its colour instead.
  f.Fail(key, "no picture named " + Quoted(*name) + " in assets/textures or built in");
  return {};
}

std::vector<GameObject*> PageLayouts::Impl::Resolve(GameObject& from, std::string_view path) const {
  std::vector<GameObject*> level{&from};
  size_t start = 0;
  while (start <= path.size() && !level.empty()) {
    size_t end = path.find('/', start);
    std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
    std::vector<GameObject*> next;
    // Every child of that name: "Star" picks the three stars of a row.
    for (GameObject* o : level)
      for (GameObject* c : o->Children())
        if (c->Name() == part) next.push_back(c);
    level = std::move(next);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return level;
}

void PageLayouts::Impl::AddMotions(const Json& list, GameObject& o, const Fields& owner) {
  if (!list.is_array()) {
    owner.Fail("show", std::string("must be a list of motions, got ") + KindOf(list));
    return;
  }
  int index = 0;
  for (const Json& m : list) {
    Place at = owner.place();
    at.object += " show[" + std::to_string(index++) + "]";
    if (!m.is_object()) {
      Fail(at, std::string("must be an object, got ") + KindOf(m));
      continue;
    }
    Fields f(m, at, report, palette, owner.n());
    auto targets = [&](std::string_view key) {
      std::vector<Ref<GameObject>> out;
      if (auto paths = f.Strings(key))
        for (const std::string& p : *paths) {
          auto found = Resolve(o, p);
          if (found.empty()) f.Fail(key, "no object " + Quoted(p) + " under " + Quoted(o.Name()));
          for (GameObject* t : found) out.push_back(t->ref());
        }
      return out;
    };
    std::vector<GameObject*> carriers{&o};
    if (auto on = f.String("on")) {
      carriers = Resolve(o, *on);
      if (carriers.empty()) f.Fail("on", "no object " + Quoted(*on) + " under " + Quoted(o.Name()));
    }
    auto tweenName = f.String("tween");
    if (!tweenName) {
      if (!f.Get("tween")) f.Fail("tween", "is missing");
      continue;
    }
    const std::string& t = *tweenName;
    if (t == "ScaleUI") {
      f.WarnUnknown({"tween", "on", "buttons", "time", "delay", "buttonQueDelay", "easetype",
                     "unscaledTime"});
      auto buttons = targets("buttons");
      for (GameObject* c : carriers) {
        auto& s = c->AddComponent<ScaleUI>();
        s.buttons = buttons;
        if (auto v = f.Number("time", 0, 60)) s.time = *v;
        if (auto v = f.Number("delay", 0, 60)) s.delay = *v;
        if (auto v = f.Number("buttonQueDelay", 0, 60)) s.buttonQueDelay = *v;
        if (auto v = f.Ease("easetype")) s.easetype = *v;
        if (auto v = f.Flag("unscaledTime")) s.unscaledTime = *v;
      }
    } else if (t == "MoveUI") {
      f.WarnUnknown(
          {"tween", "on", "button", "axis", "fromX", "fromY", "time", "easetype", "unscaledTime"});
      auto buttons = targets("button");
      for (GameObject* c : carriers) {
        auto& s = c->AddComponent<MoveUI>();
        s.button = buttons;
        if (auto v = f.Choice("axis", {"X", "Y"})) s.axis = static_cast<MoveUI::MoveAxis>(*v);
        if (auto v = f.Number("fromX", -1e5, 1e5)) s.fromX = static_cast<int>(*v);
        if (auto v = f.Number("fromY", -1e5, 1e5)) s.fromY = static_cast<int>(*v);
        if (auto v = f.Number("time", 0, 60)) s.time = *v;
        if (auto v = f.Ease("easetype")) s.easetype = *v;
        if (auto v = f.Flag("unscaledTime")) s.unscaledTime = *v;
      }
    } else if (t == "PingPong") {
      f.WarnUnknown({"tween", "on", "X", "Y", "time", "effectType"});
      for (GameObject* c : carriers) {
        auto& s = c->AddComponent<PingPong>();
        if (auto v = f.Number("X", 0, 100)) s.X = *v;
        if (auto v = f.Number("Y", 0, 100)) s.Y = *v;
        if (auto v = f.Number("time", 0, 60)) s.time = *v;
        if (auto v = f.Ease("effectType")) s.effectType = *v;
      }
    } else if (t == "CrossFade") {
      f.WarnUnknown({"tween", "on", "duration", "delayTime", "waitTime", "loop"});
      for (GameObject* c : carriers) {
        auto& s = c->AddComponent<CrossFade>();
        if (auto v = f.Number("duration", 0, 60)) s.duration = *v;
        if (auto v = f.Number("delayTime", 0, 60)) s.delayTime = *v;
        if (auto v = f.Number("waitTime", 0, 60)) s.waitTime = *v;
        if (auto v = f.Flag("loop")) s.loop = *v;
      }
    } else if (t == "LoopMoveTween") {
      f.WarnUnknown({"tween", "on", "y"});
      for (GameObject* c : carriers) {
        auto& s = c->AddComponent<LoopMoveTween>();
        if (auto v = f.Number("y", -1e5, 1e5)) s.y = *v;
      }
    } else if (t == "TextFlash") {
      f.WarnUnknown({"tween", "on", "whenText", "flashColor", "period"});
      for (GameObject* c : carriers) {
        auto& s = c->AddComponent<TextFlash>();
        if (auto v = f.String("whenText")) s.whenText = *v;
        if (auto v = f.Colour("flashColor")) s.flashColor = *v;
        if (auto v = f.Number("period", 0.01, 60)) s.period = *v;
      }
    } else {
      f.Fail("tween",
             "must be one of \"ScaleUI\", \"MoveUI\", \"PingPong\", \"CrossFade\", "
             "\"LoopMoveTween\", \"TextFlash\", got " +
                 Quoted(t));
    }
  }
}

std::vector<GameObject*> PageLayouts::Impl::BuildChildren(const Json& list, GameObject* parent,
                                                          const std::string& file,
                                                          const std::string& path, int n,
                                                          int depth) {
  const Place at{file, path};
  std::vector<GameObject*> built;
  if (!list.is_array()) {
    Fail(at, std::string(path.empty() ? "objects" : "children") +
                 ": must be a list of objects, got " + KindOf(list));
    return built;
  }
  for (const Json& child : list) {
    int copies = -1;  // not repeated
    if (child.is_object())
      if (auto it = child.find("repeat"); it != child.end()) {
        if (it->is_string()) {
          auto r = repeats.find(it->get_ref<const std::string&>());
          copies = r == repeats.end() ? 1 : r->second;
        } else {
          Fail(at, std::string("repeat: must be the name of a count, got ") + KindOf(*it));
        }
      }
    if (copies < 0) {
      if (GameObject* o = Build(child, parent, file, path, n, depth)) built.push_back(o);
      continue;
    }
    for (int i = 1; i <= copies; ++i)
      if (GameObject* o = Build(child, parent, file, path, i, depth)) built.push_back(o);
  }
  return built;
}

GameObject* PageLayouts::Impl::Build(const Json& raw, GameObject* parent, const std::string& file,
                                     const std::string& parentPath, int n, int depth) {
  const std::string prefix = parentPath.empty() ? "" : parentPath + "/";
  if (!raw.is_object()) {
    Fail({file, parentPath},
         std::string("an object of the page must be an object, got ") + KindOf(raw));
    return nullptr;
  }
  if (depth > kMaxDepth) {
    Fail({file, parentPath}, "objects nest deeper than " + std::to_string(kMaxDepth));
    return nullptr;
  }
  Fields own(raw, {file, prefix + "?"}, report, palette, n);
  std::string name = own.String("name").value_or("");
  if (name.empty()) {
    own.Fail("name", "is missing");
    name = "Unnamed";
  }
  const std::string path = prefix + name;
  // The object's own fields over its styles'.
  std::vector<const Json*> under;
  if (auto list = Fields(raw, {file, path}, report, palette, n).Strings("style"))
    for (const std::string& s : *list) {
      auto it = styles.find(s);
      if (it == styles.end())
        Fail({file, path},
             "style: no style named " + Quoted(s) + " in " + std::string(kStylesAsset));
      else
        under.push_back(&it->second);
    }
  Fields f(raw, {file, path}, report, palette, n, std::move(under));

  Kind kind = Kind::Element;
  if (f.Get("kind")) {
    if (auto k = f.Choice(
            "kind", {kKindNames[0], kKindNames[1], kKindNames[2], kKindNames[3], kKindNames[4],
                     kKindNames[5], kKindNames[6], kKindNames[7], kKindNames[8]}))
      kind = static_cast<Kind>(*k);
  }
  f.WarnUnknown(KnownFields(kind));

  GameObject& o = engine.CreateObject(name, parent);
  if (kind == Kind::Canvas) {
    auto& canvas = o.AddComponent<Canvas>();
    if (auto v = f.Number("sortOrder", -1000, 1000)) canvas.sortOrder = static_cast<int>(*v);
  }
  Vec2 size{100, 100};
  if (kind == Kind::CoinBadge) size = {340, 96};
  if (HasRect(kind)) {
    auto& rect = o.AddComponent<UIRect>();
    rect.size = size;
    if (auto like = f.String("rectOf")) {
      // The same place as an object built before it: the help marks over the controls.
      std::string why;
      GameObject* other = Find(*like, &why);
      const UIRect* r = other ? other->GetComponent<UIRect>() : nullptr;
      if (r) {
        rect.size = r->size;
        rect.anchor = r->anchor;
        rect.pivot = r->pivot;
        o.transform().SetLocalPosition(other->transform().LocalPosition());
      } else {
        f.Fail("rectOf", other ? Quoted(*like) + " has no rectangle" : why);
      }
    }
    if (auto v = f.Pair("size", 0, 1e5)) rect.size = *v;
    if (auto v = f.Point("anchor")) rect.anchor = *v;
    if (auto v = f.Point("pivot")) rect.pivot = *v;
    size = rect.size;
  }
  if (auto v = f.Pair("pos", -1e5, 1e5)) o.transform().SetLocalPosition({v->x, v->y, 0});
  if (auto v = f.Pair("scale", -100, 100, true)) o.transform().SetLocalScale({v->x, v->y, 1});

  auto look = [&](Image& img) {
    if (auto v = f.Colour("color")) img.color = *v;
    img.picture = CheckedPicture(f, "picture");
    if (auto v = f.Number("corner", 0, 1e4)) img.cornerRadius = *v;
    if (auto v = f.Flag("raycast")) img.raycastTarget = *v;
    if (auto v = f.Flag("preserveAspect")) img.preserveAspect = *v;
    if (auto v = f.Choice("fill", {"none", "horizontal", "vertical", "radial360"}))
      img.fillMethod = static_cast<FillMethod>(*v);
    if (auto v = f.Number("fillAmount", 0, 1)) img.fillAmount = *v;
    if (auto v = f.Number("fillOrigin", 0, 1)) img.fillOrigin = static_cast<int>(*v);
    if (auto v = f.Number("alpha", 0, 1)) img.SetCanvasAlpha(*v);
  };
  auto caption = [&](std::string_view childName, const std::string& text, Vec2 at, Vec2 box,
                     float fontSize) {
    GameObject& c = engine.CreateObject(std::string(childName), &o);
    auto& r = c.AddComponent<UIRect>();
    r.size = box;
    c.transform().SetLocalPosition({at.x, at.y, 0});
    auto& t = c.AddComponent<Text>();
    t.text = text;
    t.fontSize = fontSize;
    names[c.Name()].push_back(c.ref());
    return &t;
  };
  auto colour = [&](std::string_view named) {
    auto it = palette.find(named);
    if (it != palette.end()) return it->second;
    f.Fail("", "no colour named " + Quoted(named) + " in " + std::string(kStylesAsset));
    return Color{1, 1, 1, 1};
  };

  switch (kind) {
    case Kind::Element:
    case Kind::Group:
    case Kind::Canvas:
      break;
    case Kind::Image:
    case Kind::Overlay:
      look(o.AddComponent<Image>());
      break;
    case Kind::Text: {
      auto& t = o.AddComponent<Text>();
      if (auto v = f.String("text")) t.text = *v;
      if (auto v = f.Number("fontSize", 1, 1000)) t.fontSize = *v;
      if (auto v = f.Colour("color")) t.color = *v;
      if (auto v = f.Flag("bold")) t.bold = *v;
      if (auto v = f.Colour("outline")) t.outline = *v;
      if (auto v = f.Choice("align", {"left", "center", "right"}))
        t.alignment = static_cast<TextAlign>(*v);
      if (auto v = f.Flag("raycast")) t.raycastTarget = *v;
      if (auto v = f.Number("alpha", 0, 1)) t.SetCanvasAlpha(*v);
      break;
    }
    case Kind::Button:
    case Kind::IconButton: {
      // Rounded in proportion to its shorter side; the caption bold with a soft outline.
      const float round = std::min(size.x, size.y) * 0.3f;
      auto& img = o.AddComponent<Image>();
      img.cornerRadius = round;
      look(img);
      o.AddComponent<Button>();
      const std::string text = f.String("caption").value_or("");
      const float fontSize = f.Number("fontSize", 1, 1000).value_or(56);
      Text* t = nullptr;
      if (kind == Kind::Button && !text.empty()) {
        // Inset from the rounded edge, so a caption shrunk to fit keeps clear of it.
        Vec2 at = f.Pair("captionAt", -1e5, 1e5).value_or(Vec2{0, 0});
        t = caption("Caption", text, at, {size.x - round, size.y * 0.9f}, fontSize);
      } else if (kind == Kind::IconButton) {
        // A white icon on the left, the caption beside it.
        const float iconSize = size.y * 0.55f;
        const float iconX = -size.x / 2 + 30 + iconSize / 2;
        GameObject& icon = engine.CreateObject("Icon", &o);
        names["Icon"].push_back(icon.ref());
        auto& r = icon.AddComponent<UIRect>();
        r.size = {iconSize, iconSize};
        icon.transform().SetLocalPosition({iconX, 0, 0});
        auto& iconImage = icon.AddComponent<Image>();
        iconImage.picture = CheckedPicture(f, "icon");
        iconImage.raycastTarget = false;
        iconImage.preserveAspect = true;
        const float textLeft = iconX + iconSize / 2 + 10;
        const float textWidth = size.x / 2 - 20 - textLeft;
        t = caption("Caption", text, {(textLeft + size.x / 2 - 20) / 2, 0}, {textWidth, size.y},
                    fontSize);
      }
      if (t) {
        t->bold = true;
        t->outline = {0, 0, 0, 0.45f};
      }
      break;
    }
    case Kind::CoinBadge: {
      auto& img = o.AddComponent<Image>();
      img.color = colour("panel");
      img.cornerRadius = 48;
      GameObject& coin = engine.CreateObject("Coin", &o);
      names["Coin"].push_back(coin.ref());
      coin.AddComponent<UIRect>().size = {72, 72};
      coin.transform().SetLocalPosition({-120, 0, 0});
      auto& coinImage = coin.AddComponent<Image>();
      coinImage.color = colour("gold");
      coinImage.cornerRadius = 36;
      Text* label = caption(f.String("label").value_or("Coins"), "0", {40, 0}, {220, 90}, 56);
      label->color = colour("gold");
      label->bold = true;
      auto& roll = o.AddComponent<CoinRoll>();
      roll.label = label->refAs<Text>();
      roll.badge = o.ref();
      break;
    }
  }

  const bool clickable = f.Get("onClick") || f.Get("interactable");
  if (clickable || kind == Kind::Button || kind == Kind::IconButton) {
    Button* button = o.GetComponent<Button>();
    if (!button) button = &o.AddComponent<Button>();
    if (auto v = f.Flag("interactable")) button->interactable = *v;
    if (auto ops = f.Strings("onClick")) pending.push_back({f.place(), o.ref(), *ops});
  }

  if (auto id = f.String("id")) {
    if (auto it = ids.find(*id); it != ids.end() && it->second)
      f.Fail("id", Quoted(*id) + " is the id of another object already");
    else
      ids[*id] = o.ref();
  }
  names[name].push_back(o.ref());

  if (const Json* children = f.Get("children"))
    BuildChildren(*children, &o, file, path, n, depth + 1);
  if (const Json* show = f.Get("show")) AddMotions(*show, o, f);
  if (auto v = f.Flag("active"); v && !*v) o.SetActive(false);
  return &o;
}

GameObject* PageLayouts::Impl::Find(std::string_view path, std::string* why) const {
  const size_t slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  GameObject* o = nullptr;
  if (auto it = ids.find(head); it != ids.end() && it->second) {
    o = it->second.get();
  } else if (auto n = names.find(head); n != names.end()) {
    int live = 0;
    for (const Ref<GameObject>& r : n->second)
      if (r) {
        if (!o) o = r.get();
        ++live;
      }
    if (live > 1) {
      if (why)
        *why = std::to_string(live) + " objects are named " + Quoted(head) +
               ": give the one wanted an id";
      return nullptr;
    }
  }
  std::string_view rest = slash == std::string_view::npos ? "" : path.substr(slash + 1);
  while (o && !rest.empty()) {
    const size_t next = rest.find('/');
    o = o->FindChild(rest.substr(0, next));
    rest = next == std::string_view::npos ? "" : rest.substr(next + 1);
  }
  if (!o && why && why->empty()) {
    std::string list;
    for (const std::string& f : files) list += (list.empty() ? "" : ", ") + f;
    *why = "no object " + Quoted(path) + " in " + (list.empty() ? "any layout" : list);
  }
  return o;
}

GameObject& PageLayouts::Impl::StandIn(std::string_view path) {
  if (!standIns) {
    standIns = &engine.CreateObject("LayoutStandIns");
    standIns->SetActive(false);
  }
  return engine.CreateObject(std::string(path), standIns);
}

LayoutOperation CallOperation(Component& target, std::string operation) {
  return [t = target.refAs<Component>(), operation](GameObject&, const std::string&) {
    Component* c = t.get();
    if (c && !c->InvokeOperation(operation))
      c->engine().log().Error("button: no operation \"" + operation + "\" on \"" +
                              c->gameObject().Name() + "\"");
  };
}

PageLayouts::PageLayouts(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {
  impl_->report = [this](const Place& at, const std::string& what) { impl_->Fail(at, what); };
}

PageLayouts::~PageLayouts() = default;

void PageLayouts::SetRepeat(const std::string& name, int count) {
  impl_->repeats[name] = std::max(0, count);
}

GameObject& PageLayouts::Load(std::string_view asset, GameObject* parent) {
  Asset a = ReadAsset(asset);
  if (!a) {
    impl_->files.emplace_back(asset);
    impl_->Fail({std::string(asset), {}}, "cannot be read (" + a.error + ")");
    return impl_->StandIn(asset);
  }
  return LoadText(asset, a.Text(), parent);
}

GameObject& PageLayouts::LoadText(std::string_view name, std::string_view text,
                                  GameObject* parent) {
  Impl& m = *impl_;
  const std::string file(name);
  m.files.push_back(file);
  m.ReadStyles();
  GameObject* first = nullptr;
  try {
    Json j = m.Parse(file, text);
    if (j.is_object()) {
      Fields top(j, {file, {}}, m.report, m.palette, 0);
      top.WarnUnknown({"objects"});
      if (const Json* objects = top.Get("objects")) {
        auto built = m.BuildChildren(*objects, parent, file, "", 0, 0);
        if (!built.empty()) first = built.front();
      } else {
        top.Fail("objects", "is missing");
      }
    } else if (!j.is_null()) {
      m.Fail({file, {}}, std::string("must be an object with \"objects\", got ") + KindOf(j));
    }
  } catch (const std::exception& e) {
    m.Fail({file, {}}, std::string("cannot be read: ") + e.what());
  }
  return first ? *first : m.StandIn(name);
}

void PageLayouts::Bind(const LayoutOperations& operations) {
  Impl& m = *impl_;
  for (Impl::PendingClick& click : m.pending) {
    GameObject* o = click.button.get();
    Button* button = o ? o->GetComponent<Button>() : nullptr;
    if (!button) continue;
    for (const std::string& entry : click.operations) {
      const size_t colon = entry.find(':');
      const std::string op = entry.substr(0, colon);
      const std::string arg = colon == std::string::npos ? "" : entry.substr(colon + 1);
      auto it = operations.find(op);
      if (it == operations.end()) {
        m.Fail(click.place, "onClick: unknown operation " + Quoted(op));
        continue;
      }
      Ref<GameObject> self = click.button;
      button->AddListener([call = it->second, self, arg] {
        if (GameObject* b = self.get()) call(*b, arg);
      });
    }
  }
  m.pending.clear();
}

bool PageLayouts::Has(std::string_view path) const { return impl_->Find(path, nullptr) != nullptr; }

GameObject& PageLayouts::Object(std::string_view path) {
  std::string why;
  if (GameObject* o = impl_->Find(path, &why)) return *o;
  impl_->Fail({"layouts", {}}, why);
  return impl_->StandIn(path);
}

Text& PageLayouts::TextAt(std::string_view path) {
  std::string why;
  GameObject* o = impl_->Find(path, &why);
  if (o)
    if (Text* t = o->GetComponent<Text>()) return *t;
  impl_->Fail({"layouts", {}}, o ? Quoted(path) + " is no text" : why);
  return impl_->StandIn(path).AddComponent<Text>();
}

Image& PageLayouts::ImageAt(std::string_view path) {
  std::string why;
  GameObject* o = impl_->Find(path, &why);
  if (o)
    if (Image* i = o->GetComponent<Image>()) return *i;
  impl_->Fail({"layouts", {}}, o ? Quoted(path) + " is no image" : why);
  return impl_->StandIn(path).AddComponent<Image>();
}

const std::vector<std::string>& PageLayouts::Errors() const { return impl_->errors; }

}  // namespace tethered::scenes
