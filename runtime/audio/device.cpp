#include "runtime/audio/device.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/audio/null_device.h"
#include "runtime/audio/openal_device.h"

namespace tethered::audio {

namespace {

// Sends what is written to stderr meanwhile into a scratch file that is then dropped: ALSA and
// the sound servers' clients print from inside the library, where no setting reaches them.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    sink_ = std::tmpfile();
    if (!sink_) return;
    saved_ = ::dup(STDERR_FILENO);
    if (saved_ < 0 || ::dup2(::fileno(sink_), STDERR_FILENO) < 0) Restore();
  }
  ~QuietStderr() { Restore(); }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  void Restore() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
      saved_ = -1;
    }
    if (sink_) std::fclose(sink_), sink_ = nullptr;
  }
  std::FILE* sink_ = nullptr;
  int saved_ = -1;
};

}  // namespace

std::unique_ptr<AudioDevice> CreateAudioDevice(bool headless, const Warn& warn, bool verbose) {
  if (headless) return std::make_unique<NullAudioDevice>();
  std::string error;
  std::unique_ptr<AudioDevice> device;
  if (verbose) {
    device = OpenOpenALDevice(&error);
  } else {
    ::setenv("ALSOFT_LOGLEVEL", "0", 0);  // read at OpenAL Soft's first call
    QuietStderr quiet;
    device = OpenOpenALDevice(&error);
  }
  if (device) return device;
  if (warn) warn("no sound device: " + error + ", continuing without sound");
  return std::make_unique<NullAudioDevice>();
}

}  // namespace tethered::audio
