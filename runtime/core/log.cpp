/*
 * Counts messages by level, keeps the latest 200 lines for Contains to search, and echoes some of
 * them to stderr.
 */
#include "platform/log.h"

#include <cstdio>

namespace tethered {

namespace {
constexpr size_t kRecentLines = 200;
const char* LevelName(LogLevel l) {
  switch (l) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text, bool game) {
  // The level is the index, so counts_ needs a slot for each LogLevel value.
  ++counts_[static_cast<int>(level)];
  std::string line = std::string(LevelName(level)) + ": " + std::string(text);
  recent_.push_back(line);
  if (recent_.size() > kRecentLines) recent_.pop_front();
  // Without verbose_, game messages and Info lines are stored but not shown.
  bool show = verbose_ || (!game && level != LogLevel::Info);
  if (echo_ && show) std::fprintf(stderr, "tethered: %s\n", line.c_str());
}

bool Log::Contains(std::string_view fragment) const {
  for (auto& l : recent_)
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace tethered
