#include "runtime/audio/device.h"

#include "runtime/audio/null_device.h"
#include "runtime/audio/openal_device.h"

namespace tethered::audio {

std::unique_ptr<AudioDevice> CreateAudioDevice(bool headless, const Warn& warn) {
  if (headless) return std::make_unique<NullAudioDevice>();
  std::string error;
  if (auto device = OpenOpenALDevice(&error)) return device;
  if (warn) warn("no sound device: " + error + ", continuing without sound");
  return std::make_unique<NullAudioDevice>();
}

}  // namespace tethered::audio
