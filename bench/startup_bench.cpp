// Start-up of the windowed game, run by hand under an X server (not in CI):
//
//   xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/startup_bench [RUNS]
//
// Each run starts the real game afresh (a new process, a fresh data directory) and times, from
// just before the process is started: the first frame shown; the first frame in which the main
// menu takes touches (Play active and interactable, and what a touch at its middle reaches);
// and the first in which Play also has a size on screen (the menu's buttons pop in from nothing).
// The game's 1 s loading image comes before the menu and is included. Prints each run with the
// load average, then the min and median of each figure.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/application.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace {

using namespace tethered;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct MenuState {
  bool takesTouches = false;
  bool hasSize = false;
};

MenuState Menu(Engine& e) {
  MenuState m;
  GameObject* play = e.Find("Play");
  if (!play) return m;
  auto* button = play->GetComponent<Button>();
  if (!button || !button->interactable) return m;
  Rect r = e.Get<UISystem>().ScreenRect(*play);
  for (GameObject* o = e.Get<UISystem>().HitTest({r.x + r.w / 2, r.y + r.h / 2}); o;
       o = o->Parent())
    if (o == play) m.takesTouches = true;
  m.hasSize = m.takesTouches && r.w >= 1 && r.h >= 1;
  return m;
}

// Watches the frames from the input phase, which comes after the window has shown the one
// before.
class Watch : public EngineSystem {
 public:
  Watch(int64_t startNs, std::string out) : startNs_(startNs), out_(std::move(out)) {}
  void BeginFrame(Engine& e) override {
    ++frames_;
    const double ms = (NowNs() - startNs_) / 1e6;
    if (frames_ == 2) firstFrameMs_ = ms;
    if (frames_ < 2) return;
    const MenuState m = Menu(e);
    if (m.takesTouches && touchesMs_ < 0) touchesMs_ = ms;
    if (m.hasSize) {
      std::ofstream(out_) << firstFrameMs_ << ' ' << touchesMs_ << ' ' << ms << '\n';
      RequestQuit(e);
    }
  }

 private:
  int64_t startNs_;
  std::string out_;
  int frames_ = 0;
  double firstFrameMs_ = -1, touchesMs_ = -1;
};

int Child(int64_t startNs, const std::string& dataDir, const std::string& out) {
  app::SetEngineHook([&](Engine& e) { e.AdoptSystem(std::make_unique<Watch>(startNs, out)); });
  return app::Run({"--data-dir", dataDir, "--seconds", "20"});
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--child")
    return Child(std::atoll(argv[2]), argv[3], argv[4]);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "startup_bench: no DISPLAY; run it under xvfb-run\n");
    return 1;
  }
  namespace fs = std::filesystem;
  const fs::path scratch =
      fs::temp_directory_path() / ("startup_bench." + std::to_string(getpid()));
  std::vector<double> first, touches, sized;
  for (int r = 1; r <= runs; ++r) {
    const fs::path data = scratch / ("data" + std::to_string(r));
    const fs::path out = scratch / ("run" + std::to_string(r));
    fs::create_directories(data);
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
      if (std::fscanf(f, "%lf", &load) != 1) load = 0;
      std::fclose(f);
    }
    const std::string start = std::to_string(NowNs());
    const pid_t pid = fork();
    if (pid == 0) {
      const int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) dup2(devnull, STDERR_FILENO);  // the sound driver's chatter
      execl("/proc/self/exe", argv[0], "--child", start.c_str(), data.c_str(), out.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    double f = -1, t = -1, s = -1;
    std::ifstream(out) >> f >> t >> s;
    if (f < 0 || t < 0 || s < 0) {
      std::fprintf(stderr, "run %d: the menu never took touches (status %d)\n", r, status);
      continue;
    }
    std::printf(
        "run %d  load %5.2f  first frame %4.0f ms  menu takes touches %4.0f ms  "
        "with Play at a size %4.0f ms\n",
        r, load, f, t, s);
    first.push_back(f);
    touches.push_back(t);
    sized.push_back(s);
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
  if (first.empty()) return 1;
  auto both = [](const std::vector<double>& v) {
    return std::to_string(static_cast<int>(*std::min_element(v.begin(), v.end()) + 0.5)) + " / " +
           std::to_string(static_cast<int>(Median(v) + 0.5)) + " ms";
  };
  std::printf(
      "over %zu runs, min / median: first frame %s, menu takes touches %s, with Play at a "
      "size %s\n",
      first.size(), both(first).c_str(), both(touches).c_str(), both(sized).c_str());
  return 0;
}
