/*
 * Stamps each event with the clock, writes it as one JSON line when a file is open, and keeps the
 * record in memory either way. Emit builds the record, ToJson renders it, and WriteFailed passes
 * on the first write error. A failed write does not drop the record from memory, nor stop later
 * events from being tried.
 */
#include "runtime/core/event_log.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

namespace tethered {

const EventValue* EventRecord::Find(std::string_view key) const {
  // A linear scan, so the first of two fields with the same key is the one found.
  for (auto& [k, v] : fields)
    if (k == key) return &v;
  return nullptr;
}

// A missing key and a value that is not a string both give an empty string.
std::string EventRecord::String(std::string_view key) const {
  auto* v = Find(key);
  if (!v) return {};
  if (auto* s = std::get_if<std::string>(v)) return *s;
  return {};
}

JsonEventLog::JsonEventLog(std::function<double()> clock) : clock_(std::move(clock)) {}

JsonEventLog::~JsonEventLog() {
  if (file_ && std::fclose(file_) != 0) WriteFailed(errno);
}

void JsonEventLog::WriteFailed(int err) {
  if (writeFailed_) return;
  writeFailed_ = true;
  if (onWriteError_)
    onWriteError_("cannot write the event file " + path_ + ": " + std::strerror(err));
}

bool JsonEventLog::OpenFile(const std::string& path, std::string* error) {
  // Opened before the old file is closed, so a failed open leaves the current file in use.
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    if (error) *error = "cannot write the event file " + path;
    return false;
  }
  if (file_) std::fclose(file_);
  file_ = f;
  path_ = path;
  return true;
}

std::string JsonEventLog::ToJson(const EventRecord& r) {
  nlohmann::ordered_json j;
  // Rounded to the microsecond so frame times (multiples of 1/60) stay readable.
  j["t"] = std::round(r.t * 1e6) / 1e6;
  j["kind"] = r.kind;
  for (auto& field : r.fields) {
    // A lambda may not capture a structured binding before C++20's fix (clang 14 refuses).
    const auto& k = field.first;
    // A field named t or kind replaces the value set above.
    std::visit([&](auto&& x) { j[k] = x; }, field.second);
  }
  // Invalid UTF-8 is replaced; the library's default handler would throw.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void JsonEventLog::Emit(std::string_view kind, std::initializer_list<EventField> fields) {
  EventRecord r;
  r.t = clock_ ? clock_() : 0.0;
  r.kind = std::string(kind);
  for (auto& f : fields) r.fields.emplace_back(std::string(f.key), f.value);
  if (file_) {
    std::string line = ToJson(r);
    line += '\n';
    // Cleared so that a stale error is not blamed; EIO stands in when the failed write sets none.
    errno = 0;
    // Flushed per line, so a kill loses no event that was reported written.
    if (std::fputs(line.c_str(), file_) == EOF || std::fflush(file_) != 0)
      WriteFailed(errno ? errno : EIO);
  }
  // Moved last, because ToJson still reads the record.
  records_.push_back(std::move(r));
}

}  // namespace tethered
