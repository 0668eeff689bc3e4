#pragma once
// The debug log. Engine warnings and errors always reach stderr; the game's own debug lines
// (and information lines) only when verbose.
#include <deque>
#include <string>
#include <string_view>

namespace tethered {

enum class LogLevel { Info, Warning, Error };

class Log {
 public:
  void Info(std::string_view text) { Write(LogLevel::Info, text, false); }
  void Warning(std::string_view text) { Write(LogLevel::Warning, text, false); }
  void Error(std::string_view text) { Write(LogLevel::Error, text, false); }
  // The game's free-text debug lines; they carry no behaviour.
  void Game(LogLevel level, std::string_view text) { Write(level, text, true); }

  void SetVerbose(bool v) { verbose_ = v; }
  bool Verbose() const { return verbose_; }
  void SetEcho(bool echo) { echo_ = echo; }  // tests switch stderr output off
  int Count(LogLevel level) const { return counts_[static_cast<int>(level)]; }
  // The most recent lines, for tests and diagnostics.
  const std::deque<std::string>& Recent() const { return recent_; }
  bool Contains(std::string_view fragment) const;

 private:
  void Write(LogLevel level, std::string_view text, bool game);
  bool verbose_ = false;
  bool echo_ = true;
  int counts_[3] = {0, 0, 0};
  std::deque<std::string> recent_;
};

}  // namespace tethered
