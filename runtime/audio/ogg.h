#pragma once
// Ogg Vorbis clips: the music ships compressed, so a phone's download stays small; effects stay
// WAV. Decoded whole at load (stb_vorbis), as WAV clips are read whole.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/audio/device.h"

namespace tethered::audio {

// Decodes an Ogg Vorbis stream (mono or stereo) to 16-bit samples. Anything else, or a stream
// that does not decode, gives nullopt and a one-line reason in *error. Without `decode`, only
// the start is decoded, to check the stream: the clip has its format and undecodedFrames, no
// samples (for a device that needs none; a track decoded is some 4 MB).
std::optional<ClipData> ParseOgg(std::span<const uint8_t> bytes, std::string name,
                                 std::string* error, bool decode = true);

// A sound file of either kind, told by its name: ".ogg" is Ogg Vorbis, anything else WAV (WAV
// effects are small, and always read whole).
std::optional<ClipData> ParseSound(std::span<const uint8_t> bytes, std::string_view file,
                                   std::string* error, bool decode = true);
// The same from a file on disk (tools and tests); the clip is named after the file's stem.
std::optional<ClipData> LoadSound(const std::string& path, std::string* error);

}  // namespace tethered::audio
