#include "runtime/audio/ogg.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "runtime/audio/wav.h"

// The implementation comes from libstb on the desktop and from the browser build's own copy.
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace tethered::audio {
namespace {

// Far beyond any clip we ship; stops a bogus file from being decoded into a huge buffer.
constexpr uintmax_t kMaxFileBytes = 16u << 20;
constexpr int kMaxSampleRate = 192000;

std::optional<ClipData> Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return std::nullopt;
}

bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

}  // namespace

std::optional<ClipData> ParseOgg(std::span<const uint8_t> bytes, std::string name,
                                 std::string* error) {
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0)
    return Fail(error, "not an Ogg stream");
  if (bytes.size() > kMaxFileBytes) return Fail(error, "file is too large for a sound clip");
  int channels = 0, rate = 0;
  short* pcm = nullptr;
  const int frames = stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()),
                                              &channels, &rate, &pcm);
  if (frames <= 0 || !pcm) {
    std::free(pcm);
    return Fail(error, "the Vorbis stream does not decode");
  }
  if ((channels != 1 && channels != 2) || rate <= 0 || rate > kMaxSampleRate) {
    std::free(pcm);
    return Fail(error, "only mono or stereo Vorbis at a usual rate is supported");
  }
  ClipData clip;
  clip.name = std::move(name);
  clip.sampleRate = rate;
  clip.channels = channels;
  clip.samples.assign(pcm, pcm + static_cast<size_t>(frames) * static_cast<size_t>(channels));
  std::free(pcm);
  return clip;
}

std::optional<ClipData> ParseSound(std::span<const uint8_t> bytes, std::string_view file,
                                   std::string* error) {
  std::string stem = std::filesystem::path(file).stem().string();
  if (EndsWith(file, ".ogg")) return ParseOgg(bytes, std::move(stem), error);
  return ParseWav(bytes, std::move(stem), error);
}

std::optional<ClipData> LoadSound(const std::string& path, std::string* error) {
  if (!EndsWith(path, ".ogg")) return LoadWav(path, error);
  auto fail = [&](std::string why) { return Fail(error, path + ": " + why); };
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return fail("no such sound file");
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return fail(ec.message());
  if (size > kMaxFileBytes) return fail("file is too large for a sound clip");
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in || in.gcount() != static_cast<std::streamsize>(bytes.size())) return fail("read failed");
  std::string why;
  auto clip = ParseOgg(bytes, std::filesystem::path(path).stem().string(), &why);
  if (!clip) return fail(why);
  return clip;
}

}  // namespace tethered::audio
