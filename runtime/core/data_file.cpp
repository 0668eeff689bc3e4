/*
 * Parses JSON assets and gives checked access to their values, gathering everything wrong with a
 * file as readable messages instead of throwing. Text is parsed into a shared document, and
 * lookups walk from its root through light field handles that carry a path for the messages. A
 * typed read runs a check on the value and, if it fails, appends a fault to the document; unknown
 * keys go to a separate list of notes. Handles hold plain pointers into the document, so it must
 * outlive them. Reporting to a log comes last and can be repeated as more fields are read.
 */
#include "platform/data_file.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "platform/assets.h"

namespace tethered {

namespace {

using Json = nlohmann::json;

const Json* J(const void* v) { return static_cast<const Json*>(v); }

std::string Quoted(std::string_view s) {
  // Long or odd values are cut short: a message is one line.
  std::string out = "\"";
  for (char c : s.substr(0, 60)) out += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
  if (s.size() > 60) out += "...";
  return out + "\"";
}

std::string ChoiceList(const std::vector<std::string_view>& choices) {
  std::string list;
  for (std::string_view c : choices) list += (list.empty() ? "" : ", ") + Quoted(c);
  return list;
}

// Numbers as a list: "[0.2, 0.45, 0.86, 1]".
std::string ListText(std::initializer_list<float> values) {
  std::string text = "[";
  for (float v : values) {
    // Anything longer than the opening bracket means a value is already there and needs a
    // separator.
    if (text.size() > 1) text += ", ";
    text += DataNumber(v);
  }
  return text += "]";
}

std::string ColorText(Color c) { return ListText({c.r, c.g, c.b, c.a}); }
std::string VectorText(Vec3 v) { return ListText({v.x, v.y, v.z}); }

}  // namespace

std::string DataNumber(double v) {
  char buf[40];
  // Whole numbers exactly, so a price of 4294967296 reads as written.
  if (std::fabs(v) < 1e15 && v == std::floor(v)) {
    // Negative zero equals zero, so it is replaced here and does not print as "-0".
    std::snprintf(buf, sizeof buf, "%.0f", v == 0 ? 0.0 : v);
    return buf;
  }
  // A faulty file's huge values are shown short, not as hundreds of digits.
  if (!(std::fabs(v) < 1e9)) {
    // The negated comparison above also lets NaN in here, since every comparison with NaN is
    // false.
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
  }
  // Three decimals hide the noise of a float widened to double: 0.45f gives "0.450", and trimming
  // leaves "0.45".
  std::snprintf(buf, sizeof buf, "%.3f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A tiny negative such as -0.0004 prints as "-0.000" and is trimmed to "-0" by now.
  if (s == "-0") s = "0";
  return s;
}

// The state behind a DataFile and the fields taken from it. The root is not changed after parsing,
// which keeps the fields' pointers into it valid.
struct DataFile::Doc {
  std::string name;
  OnFault onFault = OnFault::KeepFallback;
  bool missing = false;
  // Tells a failed parse from a file whose whole content is null, since the root is a null value
  // in both cases.
  bool parsed = false;
  Json root;
  // Reads are const: what they find wrong is the file's, not the field's.
  mutable std::vector<std::string> faults, notes;
  // How many entries of each list have already been logged, so that ReportTo can continue where it
  // stopped.
  mutable size_t faultsReported = 0, notesReported = 0;
};

DataFile::DataFile() : doc_(std::make_shared<Doc>()) {}

// Returns a file in every case handled here: on failure it has one fault, and parsed stays false.
// The caller learns of the trouble from those, not from an exception.
DataFile DataFile::Parse(std::string_view text, std::string name, OnFault onFault,
                         size_t maxBytes) {
  DataFile f;
  Doc& d = *f.doc_;
  d.name = std::move(name);
  d.onFault = onFault;
  auto fail = [&](const std::string& why) { d.faults.push_back(d.name + ": " + why); };
  // Checked before parsing, so an oversized text costs no parse. A text of exactly maxBytes is
  // accepted.
  if (text.size() > maxBytes) {
    fail("is " + std::to_string(text.size()) + " bytes, more than a file of its kind can be (" +
         std::to_string(maxBytes) + ")");
    return f;
  }
  try {
    d.root = Json::parse(text.begin(), text.end());
    d.parsed = true;
  } catch (const Json::parse_error& e) {
    // The library's message carries the line and column; its own prefix says nothing.
    std::string what = e.what();
    // Cuts the bracketed identifier at the front of the message, up to the first "] ", and keeps
    // the text after it.
    if (auto k = what.find("] "); k != std::string::npos) what = what.substr(k + 2);
    fail("is not valid JSON (" + what + ")");
  } catch (const std::exception& e) {
    // Takes errors that are not syntax errors, such as a number too large for a double or a failed
    // allocation.
    fail(std::string("cannot be read: ") + e.what());
  }
  return f;
}

// An asset that cannot be read still yields a named file with one fault, so callers handle it like
// a file that failed to parse. Only a missing asset sets the missing flag; other failures put the
// asset's own error in the message.
DataFile DataFile::Read(std::string_view name, OnFault onFault, size_t maxBytes) {
  const Asset asset = ReadAsset(name);
  if (!asset) {
    DataFile f;
    f.doc_->name = std::string(name);
    f.doc_->onFault = onFault;
    f.doc_->missing = asset.missing;
    f.doc_->faults.push_back(asset.missing
                                 ? std::string(name) + ": cannot be read (missing from the assets)"
                                 : std::string(name) + ": cannot be read (" + asset.error + ")");
    return f;
  }
  return Parse(asset.Text(), std::string(name), onFault, maxBytes);
}

const std::string& DataFile::name() const { return doc_->name; }
void DataFile::SetOnFault(OnFault onFault) { doc_->onFault = onFault; }
bool DataFile::missing() const { return doc_->missing; }
bool DataFile::parsed() const { return doc_->parsed; }
const std::vector<std::string>& DataFile::Faults() const { return doc_->faults; }
const std::vector<std::string>& DataFile::Notes() const { return doc_->notes; }

// Logs only what was added since the last call, so it can be called after each round of reads
// without repeating lines. The lists themselves are kept, and Faults and Notes still return
// everything.
void DataFile::ReportTo(Log& log) const {
  Doc& d = *doc_;
  for (; d.faultsReported < d.faults.size(); ++d.faultsReported)
    log.Warning(d.faults[d.faultsReported]);
  for (; d.notesReported < d.notes.size(); ++d.notesReported) log.Warning(d.notes[d.notesReported]);
}

DataField DataFile::Root() const {
  // An unparsed file gives a root without a value. Reads with a fallback then return it silently,
  // while required reads add "is missing" to the fault already recorded.
  return DataField(doc_.get(), doc_->parsed ? &doc_->root : nullptr, "");
}

// ---------------------------------------------------------------- fields

bool DataField::IsNull() const { return value_ && J(value_)->is_null(); }
// A field without a value fails all these kind tests, including IsNull: a null written in the file
// is a value, and the typed reads report it as a wrong one instead of treating it as absent.
bool DataField::IsObject() const { return value_ && J(value_)->is_object(); }
bool DataField::IsList() const { return value_ && J(value_)->is_array(); }
bool DataField::IsString() const { return value_ && J(value_)->is_string(); }
bool DataField::IsNumber() const { return value_ && J(value_)->is_number(); }
bool DataField::IsBool() const { return value_ && J(value_)->is_boolean(); }

namespace {
std::string KindOf(const Json& j);
}  // namespace

std::string DataField::KindName() const { return value_ ? KindOf(*J(value_)) : "nothing"; }

// Looking up a key that is not there, or in something that is not an object, gives a field without
// a value that still knows its path. Lookups can therefore be chained without checks:
// ["hull"]["mass"] on a file without "hull" is reported as "hull.mass".
DataField DataField::operator[](std::string_view key) const {
  std::string path = path_.empty() ? std::string(key) : path_ + "." + std::string(key);
  const void* found = nullptr;
  if (IsObject()) {
    const Json& j = *J(value_);
    if (auto it = j.find(key); it != j.end()) found = &*it;
  }
  return DataField(doc_, found, std::move(path));
}

// As with keys, a bad index or a value that is not a list gives an absent field. The path grows to
// a form like "waves[2]".
DataField DataField::operator[](size_t index) const {
  std::string path = path_ + "[" + std::to_string(index) + "]";
  const void* found = IsList() && index < J(value_)->size() ? &(*J(value_))[index] : nullptr;
  return DataField(doc_, found, std::move(path));
}

// Counts the entries of a list or the keys of an object. It is 0 for everything else, strings
// included.
size_t DataField::size() const { return IsList() || IsObject() ? J(value_)->size() : 0; }

// The keys come in sorted order, not in the order of the file, because the library's default
// object is a sorted map.
std::vector<std::string> DataField::Keys() const {
  std::vector<std::string> keys;
  if (IsObject())
    for (const auto& item : J(value_)->items()) keys.push_back(item.key());
  return keys;
}

// Builds messages like "ship.json: hull.mass: must be a number from 1 to 10, got 0; using 5". A
// fallback text takes precedence over otherwise, which is then ignored.
void DataField::Fault(std::string_view what, std::string_view fallback,
                      std::string_view otherwise) const {
  // A field that belongs to no document has nowhere to record the message, so it is dropped.
  if (!doc_) return;
  std::string m = doc_->name + ": " + (path_.empty() ? "" : path_ + ": ") + std::string(what);
  if (!fallback.empty()) {
    // The promise to use the fallback is made only in the mode that keeps it; in other modes the
    // message ends after the complaint.
    if (doc_->onFault == OnFault::KeepFallback) m += "; using " + std::string(fallback);
  } else if (!otherwise.empty()) {
    m += "; " + std::string(otherwise);
  }
  doc_->faults.push_back(std::move(m));
}

// Lets a caller report a rule of its own, such as two fields that disagree, with the same file
// name and path as the built-in checks.
void DataField::Fail(std::string_view what, std::string_view fallback) const {
  Fault(what, fallback, {});
}

// Looks at this object's own keys only; nested objects need a call of their own. What it finds
// goes to the notes, so an unknown key does not count as a fault.
void DataField::NoteUnknown(const std::vector<std::string_view>& known) const {
  if (!IsObject() || !doc_) return;
  for (const auto& item : J(value_)->items()) {
    const std::string& key = item.key();
    // A key that starts with an underscore is skipped, which leaves room in a file for remarks.
    if (!key.empty() && key[0] == '_') continue;
    if (std::find(known.begin(), known.end(), key) != known.end()) continue;
    doc_->notes.push_back(doc_->name + ": " + (path_.empty() ? "" : path_ + ".") + key +
                          ": unknown field, ignored");
  }
}

// Each kind of value is checked once, by a Check below that gives the value or says what is
// wrong; the public reads differ only in what an absent field means and what a fault adds.
struct DataReads {
  // For reads where absence is a fault: the result is empty both for a missing value and for a
  // wrong one, and each adds one message. The value type T is taken from the optional that the
  // check returns.
  template <class Check>
  static auto Required(const DataField& f, std::string_view otherwise, Check check,
                       std::string_view missing = "is missing") {
    using T = typename decltype(check(std::declval<const Json&>(),
                                      std::declval<std::string&>()))::value_type;
    if (!f.value_) {
      f.Fault(missing, {}, otherwise);
      return std::optional<T>{};
    }
    std::string why;
    std::optional<T> v = check(*J(f.value_), why);
    if (!v) f.Fault(why, {}, otherwise);
    return v;
  }
  // For reads with a default: an absent field is normal and gives the fallback without a message,
  // while a wrong value gives it with a fault. The fallback is not put through the check, so a
  // caller may pass one outside the allowed range as a marker.
  template <class T, class Check, class Show>
  static T Or(const DataField& f, T fallback, Check check, Show show) {
    if (!f.value_) return fallback;
    std::string why;
    std::optional<T> v = check(*J(f.value_), why);
    if (v) return *v;
    f.Fault(why, show(fallback), {});
    return fallback;
  }
};

namespace {

std::string KindOf(const Json& j) {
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
      // The library keeps signed, unsigned and floating numbers as separate types; all three end
      // here.
      return "a number";
  }
}

// A short picture of a wrong value: a number or a short list as written, else its kind.
std::string Shown(const Json& j) {
  if (j.is_number()) return DataNumber(j.get<double>());
  if (j.is_array()) {
    const std::string text = j.dump();
    // A short list is shown in compact form, such as [1,2,3]; a longer one becomes just "a list",
    // to keep the message on one line.
    if (text.size() <= 40) return text;
  }
  return KindOf(j);
}

std::string Range(const char* kind, double lo, double hi) {
  return std::string("must be ") + kind + " from " + DataNumber(lo) + " to " + DataNumber(hi);
}

// The bounds are inclusive and are copied into the returned check. On failure a check fills why
// and returns nothing; adding the file name and path is left to Fault.
auto CheckNumber(double lo, double hi) {
  return [lo, hi](const Json& j, std::string& why) -> std::optional<double> {
    // A value that is not a number becomes NaN; the library's conversion would throw for a string
    // or a list.
    const double d = j.is_number() ? j.get<double>() : NAN;
    if (j.is_number() && std::isfinite(d) && d >= lo && d <= hi) return d;
    why = Range("a number", lo, hi) + ", got " + Shown(j);
    return std::nullopt;
  };
}

auto CheckInteger(int64_t lo, int64_t hi) {
  return [lo, hi](const Json& j, std::string& why) -> std::optional<int64_t> {
    // Read as a double, so 4294967296 is out of range rather than narrowed to 0.
    const double d = j.is_number() ? j.get<double>() : NAN;
    // Whether the number is whole is judged by its value, not its spelling: 3.0 and 1e3 are
    // accepted, 2.5 is not.
    if (std::isfinite(d) && d == std::floor(d) && d >= static_cast<double>(lo) &&
        d <= static_cast<double>(hi))
      return static_cast<int64_t>(d);
    why = Range("a whole number", static_cast<double>(lo), static_cast<double>(hi)) + ", got " +
          Shown(j);
    return std::nullopt;
  };
}

std::optional<bool> CheckBool(const Json& j, std::string& why) {
  if (j.is_boolean()) return j.get<bool>();
  why = "must be true or false, got " + KindOf(j);
  return std::nullopt;
}

// Lengths are counted in bytes, so a character outside ASCII uses up more than one.
auto CheckString(size_t lo, size_t hi) {
  return [lo, hi](const Json& j, std::string& why) -> std::optional<std::string> {
    // Limits this wide are left out of the message, which then only asks for a string. They still
    // apply to the value.
    const bool any = lo == 0 && hi >= 100000;
    if (j.is_string()) {
      const std::string& s = j.get_ref<const std::string&>();
      if (s.size() >= lo && s.size() <= hi) return s;
    }
    why = any ? std::string("must be a string")
              : "must be a string of " + std::to_string(lo) + " to " + std::to_string(hi) +
                    " characters";
    why += ", got " + (j.is_string() ? Quoted(j.get_ref<const std::string&>()) : KindOf(j));
    return std::nullopt;
  };
}

auto CheckChoice(const std::vector<std::string_view>& choices) {
  // Holds the list by reference, so the check must not outlive it. Choice and ChoiceOr use it up
  // within a single call.
  return [&choices](const Json& j, std::string& why) -> std::optional<size_t> {
    if (j.is_string()) {
      const std::string& s = j.get_ref<const std::string&>();
      // The match is exact, including case, and a name listed twice gives its first index.
      for (size_t i = 0; i < choices.size(); ++i)
        if (s == choices[i]) return i;
    }
    why = "must be one of " + ChoiceList(choices) + ", got " +
          (j.is_string() ? Quoted(j.get_ref<const std::string&>()) : KindOf(j));
    return std::nullopt;
  };
}

std::optional<Color> CheckColor(const Json& j, std::string& why) {
  // Alpha starts at 1, so [1, 0, 0] reads as opaque red {1, 0, 0, 1}.
  float c[4] = {0, 0, 0, 1};
  bool good = j.is_array() && (j.size() == 3 || j.size() == 4);
  // Stops at the first bad component. The size test above keeps the index within the four slots.
  for (size_t i = 0; good && i < j.size(); ++i) {
    const double v = j[i].is_number() ? j[i].get<double>() : NAN;
    good = std::isfinite(v) && v >= 0 && v <= 1;
    c[i] = static_cast<float>(v);
  }
  if (good) return Color{c[0], c[1], c[2], c[3]};
  why = "must be [r, g, b] or [r, g, b, a], each from 0 to 1, got " + Shown(j);
  return std::nullopt;
}

auto CheckVector(double lo, double hi) {
  return [lo, hi](const Json& j, std::string& why) -> std::optional<Vec3> {
    float c[3] = {};
    bool good = j.is_array() && j.size() == 3;
    for (size_t i = 0; good && i < 3; ++i) {
      const double v = j[i].is_number() ? j[i].get<double>() : NAN;
      // The range is tested on the double, before the value is narrowed to a float.
      good = std::isfinite(v) && v >= lo && v <= hi;
      c[i] = static_cast<float>(v);
    }
    if (good) return Vec3{c[0], c[1], c[2]};
    why = "must be [x, y, z], each from " + DataNumber(lo) + " to " + DataNumber(hi) + ", got " +
          Shown(j);
    return std::nullopt;
  };
}

}  // namespace

// The typed reads from here on come in pairs built on DataReads: the plain one reports an absent
// field and returns nothing, the Or one quietly takes the fallback.
std::optional<double> DataField::Number(double lo, double hi, std::string_view otherwise) const {
  return DataReads::Required(*this, otherwise, CheckNumber(lo, hi));
}
double DataField::NumberOr(double lo, double hi, double fallback) const {
  return DataReads::Or(*this, fallback, CheckNumber(lo, hi), DataNumber);
}

std::optional<int64_t> DataField::Integer(int64_t lo, int64_t hi,
                                          std::string_view otherwise) const {
  return DataReads::Required(*this, otherwise, CheckInteger(lo, hi));
}
int64_t DataField::IntegerOr(int64_t lo, int64_t hi, int64_t fallback) const {
  return DataReads::Or(*this, fallback, CheckInteger(lo, hi),
                       [](int64_t v) { return std::to_string(v); });
}

std::optional<bool> DataField::Bool(std::string_view otherwise) const {
  return DataReads::Required(*this, otherwise, CheckBool);
}
bool DataField::BoolOr(bool fallback) const {
  return DataReads::Or(*this, fallback, CheckBool,
                       [](bool v) { return std::string(v ? "true" : "false"); });
}

std::optional<std::string> DataField::String(size_t minLength, size_t maxLength,
                                             std::string_view otherwise) const {
  return DataReads::Required(*this, otherwise, CheckString(minLength, maxLength));
}
std::string DataField::StringOr(size_t minLength, size_t maxLength, std::string fallback) const {
  return DataReads::Or(*this, std::move(fallback), CheckString(minLength, maxLength),
                       [](const std::string& v) { return Quoted(v); });
}

std::optional<size_t> DataField::Choice(const std::vector<std::string_view>& choices,
                                        std::string_view otherwise) const {
  return DataReads::Required(*this, otherwise, CheckChoice(choices),
                             "is missing (one of " + ChoiceList(choices) + ")");
}
size_t DataField::ChoiceOr(const std::vector<std::string_view>& choices, size_t fallback) const {
  return DataReads::Or(*this, fallback, CheckChoice(choices), [&](size_t i) {
    // The fallback may be an index past the end, for example choices.size() to mean no choice; it
    // is then shown as "nothing" instead of being looked up.
    return i < choices.size() ? Quoted(choices[i]) : std::string("nothing");
  });
}

std::optional<Color> DataField::ColorValue(std::string_view otherwise) const {
  return DataReads::Required(*this, otherwise, CheckColor);
}
Color DataField::ColorOr(Color fallback) const {
  return DataReads::Or(*this, fallback, CheckColor, ColorText);
}

std::optional<Vec3> DataField::Vector(double lo, double hi, std::string_view otherwise) const {
  return DataReads::Required(*this, otherwise, CheckVector(lo, hi));
}
Vec3 DataField::VectorOr(double lo, double hi, Vec3 fallback) const {
  return DataReads::Or(*this, fallback, CheckVector(lo, hi), VectorText);
}

// Checks only that there is an object here, before its fields are read. Its contents are left to
// the reads that follow.
bool DataField::Object(std::string_view otherwise) const {
  if (IsObject()) return true;
  Fault(value_ ? "must be an object, got " + KindOf(*J(value_)) : "is missing", {}, otherwise);
  return false;
}

// Checks the kind and length of a list, not its entries; both limits are inclusive. True means
// that every index below size() gives a present field.
bool DataField::List(size_t minEntries, size_t maxEntries, std::string_view entries,
                     std::string_view otherwise) const {
  const std::string noun = entries.empty() ? "entries" : std::string(entries);
  std::string want = "must be a list";
  // The wording follows the limits: 3 and 3 give "a list of 3 entries", 1 and SIZE_MAX give "at
  // least 1 entries", 2 and 5 give "2 to 5 entries". With 0 and SIZE_MAX any length will do and
  // none is mentioned.
  if (minEntries == maxEntries)
    want += " of " + std::to_string(minEntries) + " " + noun;
  else if (maxEntries == SIZE_MAX && minEntries > 0)
    want += " of at least " + std::to_string(minEntries) + " " + noun;
  else if (maxEntries < SIZE_MAX)
    want += " of " + std::to_string(minEntries) + " to " + std::to_string(maxEntries) + " " + noun;
  if (!value_) {
    Fault("is missing", {}, otherwise);
    return false;
  }
  if (!IsList()) {
    Fault(want + ", got " + KindOf(*J(value_)), {}, otherwise);
    return false;
  }
  const size_t n = J(value_)->size();
  if (n < minEntries || n > maxEntries) {
    Fault(want + ", got " + std::to_string(n), {}, otherwise);
    return false;
  }
  return true;
}

}  // namespace tethered
