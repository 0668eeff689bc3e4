#pragma once
// The game's JSON data files (levels, themes, the vehicle record, settings, page layouts), read
// field by field through one reader. Each read says what its field must be; a field that is
// missing, of the wrong type or out of range becomes one message naming the file and the field,
// always in the same words:
//
//   levels/level02.json: pieces[3].radius: must be a number from 8 to 500, got -4
//   data/vehicles.json: vehicles[8].design.mass: must be a number from 50 to 50000, got 60000;
//   using 1200
//
// Nothing here throws, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"
#include "platform/math.h"

namespace tethered {

class DataField;

// What a refused field costs.
enum class OnFault {
  // The whole file is refused (a level): the messages say only what is wrong.
  RefuseFile,
  // Each refused field keeps its fallback (the vehicle record, themes, settings, pages): a read
  // with a fallback adds "; using <fallback>" to its message.
  KeepFallback,
};

// One JSON file, parsed once; its fields are read through Root(). Copies share the file, its
// faults and notes.
class DataFile {
 public:
  // An empty file with no name: every field absent.
  DataFile();
  // Parses `text`. `name` ("levels/level02.json") heads every message. Text over `maxBytes`, or
  // that is not JSON, is a fault of the file's own and leaves every field absent.
  static DataFile Parse(std::string_view text, std::string name,
                        OnFault onFault = OnFault::KeepFallback, size_t maxBytes = 1 << 20);
  // The asset `name` through ReadAsset, then as Parse. A missing or unreadable asset is a fault.
  static DataFile Read(std::string_view name, OnFault onFault = OnFault::KeepFallback,
                       size_t maxBytes = 1 << 20);

  const std::string& name() const;
  // What reads from now on do with a fault: for a file whose parts differ, as a level (refused
  // whole) and its props (each left out or given its default).
  void SetOnFault(OnFault onFault);
  // There was no asset of that name (Read only).
  bool missing() const;
  // The bytes were read and are JSON (any fields may still be refused).
  bool parsed() const;
  DataField Root() const;

  // Every refused read and the file's own faults, in the order met, each a whole message.
  const std::vector<std::string>& Faults() const;
  bool ok() const { return Faults().empty(); }
  // Fields the readers do not know, ignored: "<file>: <path>: unknown field, ignored".
  const std::vector<std::string>& Notes() const;
  // Writes the faults and notes not written before as warnings on `log`.
  void ReportTo(Log& log) const;

 private:
  friend class DataField;
  struct Doc;
  std::shared_ptr<Doc> doc_;
};

// A place in a data file: a member or list entry, present or not. Cheap to copy; valid while its
// DataFile (or any copy of it) lives.
class DataField {
 public:
  // "pieces[3].radius"; empty for the whole file.
  const std::string& path() const { return path_; }
  // The same value, its messages saying `path` instead: a file whose parts have names (a page's
  // "menuPage/PlayBtn") is clearer by name than by place.
  DataField Named(std::string path) const { return DataField(doc_, value_, std::move(path)); }
  bool present() const { return value_ != nullptr; }
  bool IsNull() const;
  bool IsObject() const;
  bool IsList() const;
  bool IsString() const;
  bool IsNumber() const;
  bool IsBool() const;
  // "a number", "a list", "true or false", ... (what messages say was found).
  std::string KindName() const;

  // A member of an object, an entry of a list; absent when there is none.
  DataField operator[](std::string_view key) const;
  DataField operator[](size_t index) const;
  // Entries of a list or members of an object; 0 otherwise.
  size_t size() const;
  std::vector<std::string> Keys() const;

  // Checked reads. Without a fallback, an absent field is the fault "is missing" and the read
  // gives nothing; with one (the ...Or reads), an absent field quietly gives the fallback. A
  // present value of the wrong type or out of range is always a fault and gives nothing (or the
  // fallback).
  // `otherwise`, when given, ends the message of a read without a fallback ("left out").
  std::optional<double> Number(double lo, double hi, std::string_view otherwise = {}) const;
  double NumberOr(double lo, double hi, double fallback) const;
  // A number with no fraction.
  std::optional<int64_t> Integer(int64_t lo, int64_t hi, std::string_view otherwise = {}) const;
  int64_t IntegerOr(int64_t lo, int64_t hi, int64_t fallback) const;
  std::optional<bool> Bool(std::string_view otherwise = {}) const;
  bool BoolOr(bool fallback) const;
  // Length in bytes, from `minLength` to `maxLength`.
  std::optional<std::string> String(size_t minLength = 0, size_t maxLength = 100000,
                                    std::string_view otherwise = {}) const;
  std::string StringOr(size_t minLength, size_t maxLength, std::string fallback) const;
  // One of `choices`: its index.
  std::optional<size_t> Choice(const std::vector<std::string_view>& choices,
                               std::string_view otherwise = {}) const;
  size_t ChoiceOr(const std::vector<std::string_view>& choices, size_t fallback) const;
  // [r, g, b] or [r, g, b, a], each from 0 to 1 (alpha 1 when left out).
  std::optional<Color> ColorValue(std::string_view otherwise = {}) const;
  Color ColorOr(Color fallback) const;
  // [x, y, z], each from lo to hi.
  std::optional<Vec3> Vector(double lo, double hi, std::string_view otherwise = {}) const;
  Vec3 VectorOr(double lo, double hi, Vec3 fallback) const;

  // Shape checks: true when the field is an object (a list of minEntries to maxEntries entries);
  // otherwise a fault, "is missing" when absent.
  bool Object(std::string_view otherwise = {}) const;
  bool List(size_t minEntries = 0, size_t maxEntries = SIZE_MAX, std::string_view entries = {},
            std::string_view otherwise = {}) const;

  // A fault of the caller's own check on this field: "<file>: <path>: <what>", and, when the
  // field keeps a fallback, "; using <fallback>" (shown as given).
  void Fail(std::string_view what, std::string_view fallback = {}) const;
  // Notes each member of this object whose name is not in `known` (names starting with "_"
  // are the writers' notes and pass silently).
  void NoteUnknown(const std::vector<std::string_view>& known) const;

 private:
  friend class DataFile;
  friend struct DataReads;
  DataField(const DataFile::Doc* doc, const void* value, std::string path)
      : doc_(doc), value_(value), path_(std::move(path)) {}
  void Fault(std::string_view what, std::string_view fallback, std::string_view otherwise) const;

  const DataFile::Doc* doc_ = nullptr;
  const void* value_ = nullptr;  // the JSON value, null when absent
  std::string path_;
};

// The shortest plain form of a number in messages: 12 for 12.0, 2.5, 0.333, 4294967296; very large
// ones short (1e+300).
std::string DataNumber(double value);

}  // namespace tethered
