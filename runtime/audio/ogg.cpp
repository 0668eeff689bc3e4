/*
 * Turns Ogg Vorbis bytes into a ClipData of interleaved 16-bit samples, and routes a sound to the
 * Ogg or the WAV reader by the end of its name. A file on disk is checked and read whole first,
 * then takes the same ParseOgg path as bytes in memory. Nothing is kept between calls: the decoder
 * lives inside one ParseOgg call, and a failure comes back as nullopt with a reason.
 */
#include "runtime/audio/ogg.h"

#include <algorithm>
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

// The length test comes first because the subtraction would wrap for a name shorter than the
// ending. The match is case-sensitive.
bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

}  // namespace

std::optional<ClipData> ParseOgg(std::span<const uint8_t> bytes, std::string name,
                                 std::string* error, bool decode) {
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0)
    return Fail(error, "not an Ogg stream");
  // The 16 MiB cap also keeps the size within int for the cast below.
  if (bytes.size() > kMaxFileBytes) return Fail(error, "file is too large for a sound clip");
  int status = 0;
  // The decoder reads the caller's bytes in place and nothing owns v, so each return from here on
  // must close it first.
  stb_vorbis* v =
      stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &status, nullptr);
  if (!v) return Fail(error, "the Vorbis stream does not decode");
  const stb_vorbis_info info = stb_vorbis_get_info(v);
  const int channels = info.channels;
  const int rate = static_cast<int>(info.sample_rate);
  if ((channels != 1 && channels != 2) || rate <= 0 || rate > kMaxSampleRate) {
    stb_vorbis_close(v);
    return Fail(error, "only mono or stereo Vorbis at a usual rate is supported");
  }
  ClipData clip;
  clip.name = std::move(name);
  clip.sampleRate = rate;
  clip.channels = channels;
  // Decoded into one buffer of the stream's own length: growing it as decoding goes (and copying
  // it out at the end) held up to three times the clip at once, and left the freed blocks in
  // the main arena after each scene load.
  const size_t frames = stb_vorbis_stream_length_in_samples(v);
  // Counted in int16 values, not frames: 4096 for mono, 8192 for stereo.
  const size_t kChunk = static_cast<size_t>(4096) * channels;
  if (!decode) {
    std::vector<int16_t> start(kChunk);
    const int got = stb_vorbis_get_samples_short_interleaved(v, channels, start.data(),
                                                             static_cast<int>(kChunk));
    stb_vorbis_close(v);
    if (got <= 0 || frames == 0) return Fail(error, "the Vorbis stream does not decode");
    clip.undecodedFrames = static_cast<int64_t>(frames);
    return clip;
  }
  // A length of 0 means the decoder could not tell it; the buffer then starts at one chunk and
  // grows in the loop.
  clip.samples.resize(frames > 0 ? frames * channels : kChunk);
  size_t done = 0;
  for (;;) {
    // Runs only for an unknown length. In stereo, a full first chunk of 8192 values grows the
    // buffer to 8192 * 2 + 8192 = 24576.
    if (done + kChunk > clip.samples.size() && frames == 0) clip.samples.resize(done * 2 + kChunk);
    const size_t room = clip.samples.size() - done;
    if (room == 0) break;
    const int got = stb_vorbis_get_samples_short_interleaved(
        v, channels, clip.samples.data() + done, static_cast<int>(std::min(room, kChunk)));
    if (got <= 0) break;
    // The decoder is given room in values but answers in frames, so 4096 stereo frames move done
    // on by 8192.
    done += static_cast<size_t>(got) * channels;
  }
  stb_vorbis_close(v);
  if (done == 0) return Fail(error, "the Vorbis stream does not decode");
  // The stream ended before its stated length, or growing left spare room; the unused tail would
  // otherwise play as silence.
  if (done < clip.samples.size()) {
    clip.samples.resize(done);
    clip.samples.shrink_to_fit();
  }
  return clip;
}

std::optional<ClipData> ParseSound(std::span<const uint8_t> bytes, std::string_view file,
                                   std::string* error, bool decode) {
  std::string stem = std::filesystem::path(file).stem().string();
  if (EndsWith(file, ".ogg")) return ParseOgg(bytes, std::move(stem), error, decode);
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
  // An empty file passes this test with zero bytes read and is then refused by ParseOgg for its
  // missing "OggS" mark.
  if (!in || in.gcount() != static_cast<std::streamsize>(bytes.size())) return fail("read failed");
  std::string why;
  auto clip = ParseOgg(bytes, std::filesystem::path(path).stem().string(), &why);
  if (!clip) return fail(why);
  return clip;
}

}  // namespace tethered::audio
