#include "scenes/page_layout.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "frontend/menu_feedback.h"
#include "platform/assets.h"
#include "platform/data_file.h"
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

constexpr std::string_view kStylesAsset = "ui/styles.json";
// One mebibyte, the size limit given to the reader for the styles file and for a page alike.
constexpr size_t kMaxLayoutBytes = 1u << 20;
// Top objects are at depth 0 and Build refuses a depth above this, so 33 levels can be built.
constexpr int kMaxDepth = 32;  // nesting deeper than any page needs: a runaway file

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

using Palette = std::map<std::string, Color, std::less<>>;

// One object's fields through the data files' reader, so a page's faults read like any data
// file's ("<file>: <object>.<field>: must be ..."); the object is named by its path on the page.
// A faulty field reads as absent, so its default holds.
class Fields {
 public:
  // `styles` lie under the object's own fields, the last one on top; a field taken from a style
  // is reported where it is written, in the styles file.
  Fields(DataField obj, const Palette& palette, int n, std::vector<DataField> styles = {})
      : obj_(std::move(obj)), styles_(std::move(styles)), palette_(palette), n_(n) {}

  const DataField& object() const { return obj_; }
  int n() const { return n_; }
  // A fault of the caller's own check on `field` (on the object itself when empty).
  void Fail(std::string_view field, const std::string& what) const {
    // A named field is looked up again through Get, so a fault in a value that came from a style
    // is reported against the style.
    if (field.empty())
      obj_.Fail(what);
    else
      Get(field).Fail(what);
  }

  // The field, from the object or else its styles; absent, it names the object's own field.
  DataField Get(std::string_view key) const {
    // An own field that is present hides the style's even when its value is faulty; the default
    // then holds, not the style's value.
    DataField own = obj_[key];
    if (own.present()) return own;
    // Walked backwards because the last style listed lies on top: with styles A then B both giving
    // "color", B's is taken.
    for (auto s = styles_.rbegin(); s != styles_.rend(); ++s)
      if (DataField v = (*s)[key]; v.present()) return v;
    return own;
  }
  bool Has(std::string_view key) const { return Get(key).present(); }

  // The members not in `known` (keys starting with "_" are notes).
  void WarnUnknown(const std::vector<std::string_view>& known) const {
    // Styles are checked against the fields of the object using them, so a style with "outline" is
    // accepted on a text but reported when an image uses it.
    obj_.NoteUnknown(known);
    for (const DataField& s : styles_) s.NoteUnknown(known);
  }

  // "{n}" stands for the copy's number in a repeated object.
  std::string Substitute(std::string s) const {
    // Objects outside any repeat carry 0, and their text keeps "{n}" as written.
    if (n_ <= 0) return s;
    // With n_ at 2, "Star{n}" becomes "Star2". The search resumes where the digits were put;
    // digits cannot form a new "{n}", so the loop ends.
    for (size_t at = s.find("{n}"); at != std::string::npos; at = s.find("{n}", at))
      s.replace(at, 3, std::to_string(n_));
    return s;
  }

  // Empty both when the field is absent and when the reader refuses the value, so callers keep
  // their default with a single test.
  std::optional<float> Number(std::string_view key, double lo, double hi) const {
    DataField v = Get(key);
    if (!v.present()) return std::nullopt;
    if (auto d = v.Number(lo, hi)) return static_cast<float>(*d);
    return std::nullopt;
  }

  std::optional<bool> Flag(std::string_view key) const {
    DataField v = Get(key);
    return v.present() ? v.Bool() : std::nullopt;
  }

  std::optional<std::string> String(std::string_view key) const {
    DataField v = Get(key);
    if (!v.present()) return std::nullopt;
    if (auto text = v.String()) return Substitute(*text);
    return std::nullopt;
  }

  // A string, or a list of strings.
  std::optional<std::vector<std::string>> Strings(std::string_view key) const {
    // An empty list gives an empty vector, which is not the same as an absent field.
    DataField v = Get(key);
    if (!v.present()) return std::nullopt;
    std::vector<std::string> out;
    if (v.IsString()) {
      out.push_back(Substitute(*v.String()));
      return out;
    }
    // Checks the whole list before taking anything, so one wrong entry refuses the field instead
    // of giving a shortened list. The copying below relies on this when it dereferences each
    // string.
    bool strings = v.IsList();
    for (size_t i = 0; strings && i < v.size(); ++i) strings = v[i].IsString();
    if (!strings) {
      v.Fail("must be a string or a list of strings, got " + v.KindName());
      return std::nullopt;
    }
    for (size_t i = 0; i < v.size(); ++i) out.push_back(Substitute(*v[i].String()));
    return out;
  }

  // [x, y]; with `single`, a number stands for both.
  std::optional<Vec2> Pair(std::string_view key, double lo, double hi, bool single = false) const {
    DataField v = Get(key);
    if (!v.present()) return std::nullopt;
    if (single && v.IsNumber()) {
      auto f = v.Number(lo, hi);
      if (!f) return std::nullopt;
      return Vec2{static_cast<float>(*f), static_cast<float>(*f)};
    }
    if (!v.IsList() || v.size() != 2) {
      v.Fail("must be a list of two numbers [x, y], got " + v.KindName());
      return std::nullopt;
    }
    // Both numbers are read before either is tested, so a pair with two faulty numbers has both
    // looked at by the reader in one load.
    auto x = v[0].Number(lo, hi), y = v[1].Number(lo, hi);
    if (!x || !y) return std::nullopt;
    return Vec2{static_cast<float>(*x), static_cast<float>(*y)};
  }

  // A point of a rectangle: a name or [x, y] in 0..1.
  std::optional<Vec2> Point(std::string_view key) const {
    // The vertical axis runs upwards here: "top" is y 1 and "bottom" is y 0.
    static const std::pair<const char*, Vec2> kNamed[] = {
        {"centre", {0.5f, 0.5f}}, {"top", {0.5f, 1}},     {"bottom", {0.5f, 0}},
        {"left", {0, 0.5f}},      {"right", {1, 0.5f}},   {"topLeft", {0, 1}},
        {"topRight", {1, 1}},     {"bottomLeft", {0, 0}}, {"bottomRight", {1, 0}}};
    DataField v = Get(key);
    if (v.IsString()) {
      const std::string s = *v.String();
      for (const auto& [name, at] : kNamed)
        if (s == name) return at;
      v.Fail(
          "must be centre, top, bottom, left, right, topLeft, topRight, bottomLeft, "
          "bottomRight or [x, y], got " +
          Quoted(s));
      return std::nullopt;
    }
    // Covers the absent field too, for which Pair returns empty without a fault.
    return Pair(key, 0, 1);
  }

  // A colour of the palette by name, or [r, g, b] / [r, g, b, a] from 0 to 1.
  std::optional<Color> Colour(std::string_view key) const {
    DataField v = Get(key);
    if (!v.present()) return std::nullopt;
    return ColourOf(v, palette_);
  }

  // Static, and given its palette, so that ReadStyles can use it while the palette itself is still
  // being filled.
  static std::optional<Color> ColourOf(const DataField& v, const Palette& palette) {
    if (v.IsString()) {
      const std::string name = *v.String();
      if (auto it = palette.find(name); it != palette.end()) return it->second;
      v.Fail("no colour named " + Quoted(name) + " in " + std::string(kStylesAsset));
      return std::nullopt;
    }
    return v.ColorValue();
  }

  // One of `choices`; its index.
  std::optional<int> Choice(std::string_view key,
                            const std::vector<std::string_view>& choices) const {
    DataField v = Get(key);
    if (!v.present()) return std::nullopt;
    if (auto i = v.Choice(choices)) return static_cast<int>(*i);
    return std::nullopt;
  }

  std::optional<tween::Ease> Ease(std::string_view key) const {
    // Goes through String, so a repeated object's "{n}" is filled in before the ease is looked up.
    auto s = String(key);
    if (!s) return std::nullopt;
    if (auto e = tween::EaseFromName(*s)) return e;
    Fail(key, "no ease named " + Quoted(*s));
    return std::nullopt;
  }

 private:
  DataField obj_;
  std::vector<DataField> styles_;
  // Held by reference, so the palette must outlive this object; the one passed in by the page
  // builder belongs to Impl.
  const Palette& palette_;
  int n_;
};

// The order is shared with kKindNames and with the table in KnownFields, both of which are indexed
// by this value. A new kind has to go in the same place in all three, and in the list of choices
// in Build.
enum class Kind { Element, Group, Canvas, Image, Overlay, Text, Button, IconButton, CoinBadge };

constexpr const char* kKindNames[] = {"element", "group",  "canvas",     "image",    "overlay",
                                      "text",    "button", "iconButton", "coinBadge"};

// Groups, overlays and canvases get no UIRect, so "size", "anchor", "pivot" and "rectOf" count as
// unknown fields on them.
bool HasRect(Kind k) { return k != Kind::Group && k != Kind::Overlay && k != Kind::Canvas; }
bool HasLook(Kind k) {
  return k == Kind::Image || k == Kind::Overlay || k == Kind::Button || k == Kind::IconButton;
}

// Lists the field names a kind accepts. It only drives the unknown-field report: a field read in
// Build but not added here would work and still be reported as an error. The views point at string
// literals, so they stay valid in the static table below.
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
  // Built once, on the first call, in the order of Kind.
  static const std::vector<std::string_view> kKnown[] = {
      FieldsOf(Kind::Element), FieldsOf(Kind::Group),      FieldsOf(Kind::Canvas),
      FieldsOf(Kind::Image),   FieldsOf(Kind::Overlay),    FieldsOf(Kind::Text),
      FieldsOf(Kind::Button),  FieldsOf(Kind::IconButton), FieldsOf(Kind::CoinBadge)};
  return kKnown[static_cast<int>(k)];
}

}  // namespace

// The state shared by all pages loaded through one PageLayouts. Names and ids from different pages
// go into the same maps, so a later page can refer to objects of an earlier one, and a name used
// on two pages becomes ambiguous.
struct PageLayouts::Impl {
  explicit Impl(Engine& e) : engine(e) {}

  Engine& engine;
  // Set before the styles file is read, so a file that fails is not tried again for the next page.
  bool stylesRead = false;
  Palette palette;
  DataFile stylesFile;
  std::map<std::string, DataField, std::less<>> styles;
  // Counts by name from SetRepeat. A name missing here means one copy, while a stored 0 means
  // none.
  std::map<std::string, int, std::less<>> repeats;
  // Refs, since objects can be destroyed after the page is built; an entry whose object is gone
  // counts as free and can be replaced.
  std::map<std::string, Ref<GameObject>, std::less<>> ids;
  // All objects built under a name, in build order. Entries of destroyed objects stay in the list
  // and are skipped by Find.
  std::map<std::string, std::vector<Ref<GameObject>>, std::less<>> names;
  // Names of the pages asked for, including those that could not be read; used only in the message
  // for a missing object.
  std::vector<std::string> files;
  std::vector<std::string> errors;
  GameObject* standIns = nullptr;

  // What each file read has refused so far, and how much of it is logged.
  struct Source {
    DataFile file;
    // How many of the file's faults and notes have been passed on. If loading logs three faults
    // and Bind adds a fourth, the second Collect logs only the fourth.
    size_t faults = 0, notes = 0;
  };
  std::vector<Source> sources;

  // A click read from a page, waiting for Bind. The field is kept beside its strings so that an
  // unknown operation can be reported at its place in the page.
  struct PendingClick {
    DataField onClick;
    Ref<GameObject> button;
    std::vector<std::string> operations;
  };
  std::vector<PendingClick> pending;

  void Fail(std::string message) {
    // Logged first, because the next line moves the message away.
    engine.Get<Log>().Error(message);
    errors.push_back(std::move(message));
  }
  // The reader's faults and the unknown fields of every file read, as errors: a page's fault
  // is the designer's to mend, and the tests refuse any.
  void Collect() {
    // Goes over all sources, not just the newest, since a later page can bring new faults in the
    // styles file through the styles it uses.
    for (Source& s : sources) {
      for (; s.faults < s.file.Faults().size(); ++s.faults) Fail(s.file.Faults()[s.faults]);
      for (; s.notes < s.file.Notes().size(); ++s.notes) Fail(s.file.Notes()[s.notes]);
    }
  }

  void ReadStyles();
  GameObject* Build(const DataField& raw, GameObject* parent, const std::string& parentPath, int n,
                    int depth);
  std::vector<GameObject*> BuildChildren(const DataField& list, GameObject* parent,
                                         const std::string& path, int n, int depth);
  void AddMotions(const DataField& list, GameObject& o, const Fields& f);
  std::vector<GameObject*> Resolve(GameObject& from, std::string_view path) const;
  std::string CheckedPicture(const Fields& f, std::string_view key);
  GameObject* Find(std::string_view path, std::string* why) const;
  GameObject& StandIn(std::string_view path);
};

void PageLayouts::Impl::ReadStyles() {
  if (stylesRead) return;
  stylesRead = true;
  stylesFile = DataFile::Read(kStylesAsset, OnFault::KeepFallback, kMaxLayoutBytes);
  sources.push_back({stylesFile});
  const DataField top = stylesFile.Root();
  if (!top.present()) return;
  if (!top.Object()) return;
  top.NoteUnknown({"colors", "styles"});
  if (DataField colors = top["colors"]; colors.IsObject()) {
    // With an empty palette a colour given by name is refused, so the palette's entries have to be
    // written as numbers and cannot refer to one another.
    const Palette none;
    for (const std::string& key : colors.Keys())
      if (auto c = Fields::ColourOf(colors[key], none)) palette[key] = *c;
  } else if (colors.present()) {
    colors.Fail("must be an object of named colours, got " + colors.KindName());
  }
  if (DataField list = top["styles"]; list.IsObject()) {
    for (const std::string& key : list.Keys()) {
      // A style that is not an object is reported and left out; objects naming it are then told
      // that no such style exists.
      if (DataField style = list[key]; style.IsObject())
        styles.emplace(key, style);
      else
        style.Fail("must be an object of fields, got " + style.KindName());
    }
  } else if (list.present()) {
    list.Fail("must be an object of named styles, got " + list.KindName());
  }
}

std::string PageLayouts::Impl::CheckedPicture(const Fields& f, std::string_view key) {
  auto name = f.String(key);
  // An absent or empty name means no picture and is not a fault.
  if (!name || name->empty()) return {};
  if (HasPicture(*name)) return *name;
  // Drawn as a flat panel of its colour instead.
  f.Fail(key, "no picture named " + Quoted(*name) + " in assets/textures or built in");
  return {};
}

// Follows a path down from `from`, keeping all matches at each step: "Row/Star" gives the children
// named "Star" of all children named "Row". `from` itself is never matched. An empty part, as
// after a trailing slash, looks for a child with an empty name.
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

// Adds the components for the "show" list. Paths are resolved at once, so the children must be
// built already. Fields left out keep the component's own defaults, and a faulty motion is
// reported while the others still go on.
void PageLayouts::Impl::AddMotions(const DataField& list, GameObject& o, const Fields& owner) {
  if (!list.IsList()) {
    list.Fail("must be a list of motions, got " + list.KindName());
    return;
  }
  for (size_t index = 0; index < list.size(); ++index) {
    const DataField m = list[index];
    if (!m.IsObject()) {
      m.Fail("must be an object, got " + m.KindName());
      continue;
    }
    Fields f(m, palette, owner.n());
    // Paths start at the object that owns the list, not at the carrier named by "on". A path with
    // no match is reported and the remaining paths still count.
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
    // Without "on" the owner carries the motion. With it, each matching object gets its own
    // component, and an empty match leaves nothing to loop over below.
    std::vector<GameObject*> carriers{&o};
    if (auto on = f.String("on")) {
      carriers = Resolve(o, *on);
      if (carriers.empty()) f.Fail("on", "no object " + Quoted(*on) + " under " + Quoted(o.Name()));
    }
    auto tweenName = f.String("tween");
    if (!tweenName) {
      // A "tween" of the wrong type has been reported by the reader already, so only an absent one
      // is reported here.
      if (!f.Has("tween")) f.Fail("tween", "is missing");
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
        // The choice's index is cast, so "X", "Y" must keep the order of MoveAxis.
        if (auto v = f.Choice("axis", {"X", "Y"})) s.axis = static_cast<MoveUI::MoveAxis>(*v);
        // The cast drops the fraction: 12.9 becomes 12.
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
        // The lower limit is above zero, so a period of 0 is refused and the default stays.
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

std::vector<GameObject*> PageLayouts::Impl::BuildChildren(const DataField& list, GameObject* parent,
                                                          const std::string& path, int n,
                                                          int depth) {
  std::vector<GameObject*> built;
  if (!list.IsList()) {
    list.Fail("must be a list of objects, got " + list.KindName());
    return built;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    const DataField child = list[i];
    int copies = -1;  // not repeated
    // Looked up on the object's own fields, because its styles are only applied later, in Build.
    if (DataField repeat = child["repeat"]; repeat.present()) {
      if (repeat.IsString()) {
        auto r = repeats.find(*repeat.String());
        // A page can name a count that nobody has set; it then gets one copy, numbered 1.
        copies = r == repeats.end() ? 1 : r->second;
      } else {
        repeat.Fail("must be the name of a count, got " + repeat.KindName());
      }
    }
    // Also the way for a "repeat" of the wrong type: it is reported and the object is built once,
    // with its parent's number.
    if (copies < 0) {
      if (GameObject* o = Build(child, parent, path, n, depth)) built.push_back(o);
      continue;
    }
    // Copies count from 1, and the number passes on to their descendants until an inner repeat
    // replaces it. With a count of 3, "Star{n}" gives Star1, Star2 and Star3.
    for (int c = 1; c <= copies; ++c)
      if (GameObject* o = Build(child, parent, path, c, depth)) built.push_back(o);
  }
  return built;
}

// Builds one object and everything beneath it, and returns null only for a value that is not an
// object or lies too deep. The order matters: name and styles first, then the components, then
// registration, children, motions and finally the active flag.
GameObject* PageLayouts::Impl::Build(const DataField& raw, GameObject* parent,
                                     const std::string& parentPath, int n, int depth) {
  const std::string prefix = parentPath.empty() ? "" : parentPath + "/";
  if (!raw.IsObject()) {
    raw.Fail("must be an object, got " + raw.KindName());
    return nullptr;
  }
  if (depth > kMaxDepth) {
    raw.Fail("objects nest deeper than " + std::to_string(kMaxDepth));
    return nullptr;
  }
  // The name is not known yet, so faults in it are reported under the parent's path and "?".
  // Styles are not applied either, so a name cannot come from a style.
  Fields own(raw.Named(prefix + "?"), palette, n);
  std::string name = own.String("name").value_or("");
  if (name.empty()) {
    if (!own.Has("name")) own.Fail("name", "is missing");
    // Also used for an empty name or one of the wrong type, so the object is still built.
    name = "Unnamed";
  }
  const std::string path = prefix + name;
  const DataField named = raw.Named(path);
  // The object's own fields over its styles'.
  std::vector<DataField> under;
  // Read without styles beneath, so a "style" field inside a style is not followed.
  if (auto list = Fields(named, palette, n).Strings("style"))
    for (const std::string& st : *list) {
      auto it = styles.find(st);
      if (it == styles.end())
        named["style"].Fail("no style named " + Quoted(st) + " in " + std::string(kStylesAsset));
      else
        under.push_back(it->second);
    }
  Fields f(named, palette, n, std::move(under));

  // The kind may come from a style. One that is not recognised leaves a plain element, and the
  // fields are then checked against an element's.
  Kind kind = Kind::Element;
  if (f.Has("kind")) {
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
  // The default size, kept locally as well because the button's corner, icon and caption are
  // worked out from it.
  Vec2 size{100, 100};
  if (kind == Kind::CoinBadge) size = {340, 96};
  if (HasRect(kind)) {
    auto& rect = o.AddComponent<UIRect>();
    rect.size = size;
    // Searches what has been built so far, which includes this object's ancestors but not itself.
    // The position copied is the local one, so the two coincide only if their parents place them
    // alike. Own "size", "anchor", "pivot" and "pos" are read afterwards and win over the copy.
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
  // One number scales both axes: 2 gives x 2 and y 2, with z left at 1.
  if (auto v = f.Pair("scale", -100, 100, true)) o.transform().SetLocalScale({v->x, v->y, 1});

  // Reads the fields shared by images, overlays and buttons. Values set on the image beforehand
  // hold unless the page gives the field; the picture alone is always assigned, empty when none is
  // named.
  auto look = [&](Image& img) {
    if (auto v = f.Colour("color")) img.color = *v;
    img.picture = CheckedPicture(f, "picture");
    if (auto v = f.Number("corner", 0, 1e4)) img.cornerRadius = *v;
    if (auto v = f.Flag("raycast")) img.raycastTarget = *v;
    if (auto v = f.Flag("preserveAspect")) img.preserveAspect = *v;
    // The index is cast, so these names must stay in the order of FillMethod.
    if (auto v = f.Choice("fill", {"none", "horizontal", "vertical", "radial360"}))
      img.fillMethod = static_cast<FillMethod>(*v);
    if (auto v = f.Number("fillAmount", 0, 1)) img.fillAmount = *v;
    if (auto v = f.Number("fillOrigin", 0, 1)) img.fillOrigin = static_cast<int>(*v);
    if (auto v = f.Number("alpha", 0, 1)) img.SetCanvasAlpha(*v);
  };
  // Adds a child with a text and records it by name, so a lookup can find it as it would an object
  // written in the page. With several buttons, "Caption" alone is ambiguous; a path such as
  // "Play/Caption" is not.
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
  // For colours the builder itself relies on. If the styles file lacks one, the object is reported
  // and white is used.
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
      // These names must stay in the order of TextAlign, as the index is cast.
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
      // Set before look, so that a "corner" given in the page replaces it.
      img.cornerRadius = round;
      look(img);
      o.AddComponent<Button>();
      const std::string text = f.String("caption").value_or("");
      const float fontSize = f.Number("fontSize", 1, 1000).value_or(56);
      Text* t = nullptr;
      if (kind == Kind::Button && !text.empty()) {
        // Inset from the rounded edge, so a caption shrunk to fit keeps clear of it.
        Vec2 at = f.Pair("captionAt", -1e5, 1e5).value_or(Vec2{0, 0});
        // For a 400 by 120 button the corner is 120 * 0.3 = 36, which leaves a caption box of 364
        // by 108. A button without caption text gets no Text at all.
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
        // The icon lies over the button's own image, so it is kept from being a raycast target
        // itself.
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
    // A fixed arrangement for the default 340 by 96: the coin spans -156 to -84 and the label -70
    // to 150. A different "size" changes the panel's rectangle only. The palette must have "panel"
    // and "gold".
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
      // Half of the coin's 72, which makes the square a circle.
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

  // Either field makes an object of any kind a button. The component is looked for first, as the
  // two button kinds have theirs already.
  const bool clickable = f.Has("onClick") || f.Has("interactable");
  if (clickable || kind == Kind::Button || kind == Kind::IconButton) {
    Button* button = o.GetComponent<Button>();
    if (!button) button = &o.AddComponent<Button>();
    if (auto v = f.Flag("interactable")) button->interactable = *v;
    // Only noted here, since the operations are not known until Bind; before that a click on this
    // button runs nothing from the page.
    if (auto ops = f.Strings("onClick")) pending.push_back({f.Get("onClick"), o.ref(), *ops});
  }

  if (auto id = f.String("id")) {
    // An id held by a live object is not taken over: the newcomer is reported and can still be
    // found by name. "{n}" is filled in, so repeated objects can have an id each.
    if (auto it = ids.find(*id); it != ids.end() && it->second)
      f.Fail("id", Quoted(*id) + " is the id of another object already");
    else
      ids[*id] = o.ref();
  }
  // Registered before the children are built, so a child's "rectOf" can name its parent.
  names[name].push_back(o.ref());

  if (DataField children = f.Get("children"); children.present())
    BuildChildren(children, &o, path, n, depth + 1);
  // After the children, because the motions look up their targets beneath this object.
  if (DataField show = f.Get("show"); show.present()) AddMotions(show, o, f);
  // Only false has an effect; true leaves the object as it was created.
  if (auto v = f.Flag("active"); v && !*v) o.SetActive(false);
  return &o;
}

// Finds one object. The first part of the path is matched as an id, then as a name, over all
// pages; the remaining parts step down through FindChild, one child at a time, unlike Resolve.
// `why` may be null when the caller wants no message.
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
    // Rather than guess between namesakes, the lookup fails. Destroyed objects do not count, so a
    // page that was removed and built again stays findable.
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

// Gives callers an object to work on when the real one is missing, so they need no null check. It
// hangs under an inactive parent and is not registered, so Find does not return it. Each call
// makes a new one.
GameObject& PageLayouts::Impl::StandIn(std::string_view path) {
  if (!standIns) {
    standIns = &engine.CreateObject("LayoutStandIns");
    standIns->SetActive(false);
  }
  return engine.CreateObject(std::string(path), standIns);
}

// Wraps a component's named operation for use in Bind. The component is held by a Ref, so a click
// after it is gone does nothing. The clicked object and the argument are ignored, and an unknown
// operation is logged at the click but not added to Errors.
LayoutOperation CallOperation(Component& target, std::string operation) {
  return [t = target.refAs<Component>(), operation](GameObject&, const std::string&) {
    Component* c = t.get();
    if (c && !c->InvokeOperation(operation))
      c->engine().Get<Log>().Error("button: no operation \"" + operation + "\" on \"" +
                                   c->gameObject().Name() + "\"");
  };
}

PageLayouts::PageLayouts(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}

PageLayouts::~PageLayouts() = default;

// Counts are read while a page is being built, so a change does not touch pages already loaded. A
// negative count becomes 0, which builds no copies.
void PageLayouts::SetRepeat(const std::string& name, int count) {
  impl_->repeats[name] = std::max(0, count);
}

GameObject& PageLayouts::Load(std::string_view asset, GameObject* parent) {
  Asset a = ReadAsset(asset);
  if (!a) {
    impl_->files.emplace_back(asset);
    impl_->Fail(std::string(asset) + ": cannot be read (" + a.error + ")");
    return impl_->StandIn(asset);
  }
  return LoadText(asset, a.Text(), parent);
}

GameObject& PageLayouts::LoadText(std::string_view name, std::string_view text,
                                  GameObject* parent) {
  Impl& m = *impl_;
  m.files.emplace_back(name);
  // Has to come before the build, which takes colours and styles from what this fills.
  m.ReadStyles();
  const DataFile file =
      DataFile::Parse(text, std::string(name), OnFault::KeepFallback, kMaxLayoutBytes);
  m.sources.push_back({file});
  GameObject* first = nullptr;
  if (const DataField top = file.Root(); top.present()) {
    if (top.IsObject()) {
      top.NoteUnknown({"objects"});
      if (DataField objects = top["objects"]; objects.present()) {
        // Starts with no path, copy number 0 (not repeated) and depth 0.
        auto built = m.BuildChildren(objects, parent, "", 0, 0);
        if (!built.empty()) first = built.front();
      } else {
        objects.Fail("is missing");
      }
    } else {
      top.Fail("must be an object with \"objects\", got " + top.KindName());
    }
  }
  // After the build, since fields are checked only as Build reads them.
  m.Collect();
  return first ? *first : m.StandIn(name);
}

// Attaches the waiting clicks of the pages loaded so far. A page loaded later needs another Bind.
void PageLayouts::Bind(const LayoutOperations& operations) {
  Impl& m = *impl_;
  for (Impl::PendingClick& click : m.pending) {
    GameObject* o = click.button.get();
    Button* button = o ? o->GetComponent<Button>() : nullptr;
    // The object may have been destroyed since its page was loaded; its clicks are dropped without
    // an error.
    if (!button) continue;
    for (const std::string& entry : click.operations) {
      // Split at the first colon only: "open:shop:2" calls "open" with "shop:2". Without a colon
      // the argument is empty.
      const size_t colon = entry.find(':');
      const std::string op = entry.substr(0, colon);
      const std::string arg = colon == std::string::npos ? "" : entry.substr(colon + 1);
      auto it = operations.find(op);
      if (it == operations.end()) {
        click.onClick.Fail("unknown operation " + Quoted(op));
        // Only this entry is skipped; the button's other operations are still attached, in the
        // order written.
        continue;
      }
      Ref<GameObject> self = click.button;
      // The operation is copied into the listener, so the caller's table need not outlive this
      // call. The object is held as a Ref and tested at each click.
      button->AddListener([call = it->second, self, arg] {
        if (GameObject* b = self.get()) call(*b, arg);
      });
    }
  }
  // Keeps a second Bind from attaching the same listeners twice.
  m.pending.clear();
  m.Collect();
}

// Asks without reporting: a missing object and an ambiguous name both give false and leave no
// error.
bool PageLayouts::Has(std::string_view path) const { return impl_->Find(path, nullptr) != nullptr; }

GameObject& PageLayouts::Object(std::string_view path) {
  std::string why;
  if (GameObject* o = impl_->Find(path, &why)) return *o;
  impl_->Fail("layouts: " + why);
  return impl_->StandIn(path);
}

Text& PageLayouts::TextAt(std::string_view path) {
  std::string why;
  GameObject* o = impl_->Find(path, &why);
  if (o)
    if (Text* t = o->GetComponent<Text>()) return *t;
  impl_->Fail("layouts: " + (o ? Quoted(path) + " is no text" : why));
  return impl_->StandIn(path).AddComponent<Text>();
}

Image& PageLayouts::ImageAt(std::string_view path) {
  std::string why;
  GameObject* o = impl_->Find(path, &why);
  if (o)
    if (Image* i = o->GetComponent<Image>()) return *i;
  impl_->Fail("layouts: " + (o ? Quoted(path) + " is no image" : why));
  return impl_->StandIn(path).AddComponent<Image>();
}

// Gathered over all loads, binds and failed lookups, and not cleared here. The reference is to the
// live list, which later calls can extend.
const std::vector<std::string>& PageLayouts::Errors() const { return impl_->errors; }

}  // namespace tethered::scenes
