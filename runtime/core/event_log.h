#pragma once
// The event trace kept in memory and, when a file is given, written as JSON lines.
#include <cstdio>
#include <functional>
#include <string>

#include "platform/events.h"

namespace tethered {

class JsonEventLog : public EventLog {
 public:
  // `clock` gives the unscaled seconds since start stamped on each record.
  explicit JsonEventLog(std::function<double()> clock = {});
  ~JsonEventLog() override;
  // Opens (truncates) the file; false with a reason on failure.
  bool OpenFile(const std::string& path, std::string* error);
  // Told once, of the first line that could not be written (full disk, I/O error); later lines
  // are still tried.
  void SetWriteErrorHandler(std::function<void(const std::string&)> handler) {
    onWriteError_ = std::move(handler);
  }
  void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }
  void Emit(std::string_view kind, std::initializer_list<EventField> fields) override;
  const std::vector<EventRecord>& Records() const override { return records_; }
  static std::string ToJson(const EventRecord& r);

 private:
  std::function<double()> clock_;
  void WriteFailed(int err);

  std::FILE* file_ = nullptr;
  std::string path_;
  bool writeFailed_ = false;
  std::function<void(const std::string&)> onWriteError_;
  std::vector<EventRecord> records_;
};

}  // namespace tethered
