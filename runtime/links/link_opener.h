#pragma once
// The engine's link opener: keeps every accepted request and, on the desktop, starts the
// desktop's opener for it as a child process that is reaped at frame ends.
#include <sys/types.h>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"

namespace tethered {

class LinkOpener : public EngineSystem {
 public:
  explicit LinkOpener(Engine& engine);
  ~LinkOpener() override;

  // Checks, records and (on the desktop) opens the address.
  bool Open(std::string_view url);
  const std::vector<std::string>& Requests() const { return requests_; }

  void SetDesktop(bool on) { desktop_ = on; }
  bool Desktop() const { return desktop_; }
  // The program started with the address as its only argument, looked up on PATH.
  void SetOpenerProgram(std::string program) { program_ = std::move(program); }
  // Children started and not yet reaped.
  size_t Running() const { return children_.size(); }
  // Collects the children that have exited, without waiting for the others.
  void Reap();

  void EndFrame(Engine&) override { Reap(); }

 private:
  bool Spawn(const std::string& url);

  Engine& engine_;
  bool desktop_ = false;
  std::string program_ = "xdg-open";
  std::vector<std::string> requests_;
  std::vector<pid_t> children_;
};

}  // namespace tethered
