#pragma once
// The engine's link opener: keeps every accepted request and, on the desktop, starts the
// desktop's opener for it as a child process that is reaped at frame ends. What the opener
// prints goes to the log (information lines), never to our terminal.
#include <sys/types.h>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/signal.h"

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
  // Raised with the address when the opener cannot start or reports failure.
  Signal<const std::string&>& Failed() { return failed_; }
  // Collects the children that have exited, without waiting for the others.
  void Reap();

  void EndFrame(Engine&) override { Reap(); }

 private:
  struct Child {
    pid_t pid = 0;
    int output = -1;  // read end of the opener's stdout and stderr
    std::string url;
    std::string pending;  // a line not finished yet
    int lines = 0;
  };
  bool Spawn(const std::string& url);
  // Moves what the child printed into the log; `all` takes the unfinished line too.
  void Drain(Child& child, bool all);
  void Fail(const std::string& url, const std::string& why);

  Engine& engine_;
  bool desktop_ = false;
  std::string program_ = "xdg-open";
  std::vector<std::string> requests_;
  std::vector<Child> children_;
  Signal<const std::string&> failed_;
};

}  // namespace tethered
