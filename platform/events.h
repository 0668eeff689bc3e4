#pragma once
// The event trace: one JSON object per line, each stamped with `t`, seconds of unscaled game
// time since start. Tools and tests read it.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tethered {

using EventValue = std::variant<int64_t, double, std::string, bool>;
struct EventField {
  std::string_view key;
  EventValue value;
  EventField(std::string_view k, int v) : key(k), value(int64_t{v}) {}
  EventField(std::string_view k, int64_t v) : key(k), value(v) {}
  EventField(std::string_view k, double v) : key(k), value(v) {}
  EventField(std::string_view k, float v) : key(k), value(double{v}) {}
  EventField(std::string_view k, bool v) : key(k), value(v) {}
  EventField(std::string_view k, std::string_view v) : key(k), value(std::string(v)) {}
  EventField(std::string_view k, const char* v) : key(k), value(std::string(v)) {}
  EventField(std::string_view k, const std::string& v) : key(k), value(v) {}
};

struct EventRecord {
  double t = 0;
  std::string kind;
  std::vector<std::pair<std::string, EventValue>> fields;
  const EventValue* Find(std::string_view key) const;
  std::string String(std::string_view key) const;  // empty when absent or not a string
};

class EventLog {
 public:
  virtual ~EventLog() = default;
  virtual void Emit(std::string_view kind, std::initializer_list<EventField> fields) = 0;
  // Everything emitted so far in this run.
  virtual const std::vector<EventRecord>& Records() const = 0;
};

}  // namespace tethered
