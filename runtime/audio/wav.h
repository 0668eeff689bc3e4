#pragma once
// 16-bit PCM WAV files: the clips the game ships, and the generator that makes them.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/audio/device.h"

namespace tethered::audio {

// Reads a 16-bit PCM WAV (mono or stereo, any rate); the clip is named after the file's stem.
// A missing, truncated or unsupported file gives nullopt and a one-line reason in *error.
std::optional<ClipData> LoadWav(const std::string& path, std::string* error);
// The same from bytes in memory.
std::optional<ClipData> ParseWav(std::span<const uint8_t> bytes, std::string name,
                                 std::string* error);

// The canonical 44-byte-header form; empty when the clip has no valid format.
std::vector<uint8_t> EncodeWav(const ClipData& clip);
bool WriteWav(const std::string& path, const ClipData& clip, std::string* error);

}  // namespace tethered::audio
