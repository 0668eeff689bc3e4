/*
 * Reads and writes 16-bit PCM WAV data, in memory or on disk. ParseWav walks the chunks, checks
 * the format against the few forms supported and copies the samples out; LoadWav puts a size check
 * and a whole-file read in front of it. EncodeWav builds a complete file in memory and WriteWav
 * stores it. All numbers pass through small little-endian helpers, so the result does not depend
 * on the host's byte order.
 */
#include "runtime/audio/wav.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tethered::audio {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// Far beyond any clip we ship; stops a bogus file from being read whole into memory.
constexpr uintmax_t kMaxFileBytes = 64u << 20;
constexpr uint32_t kMaxSampleRate = 768000;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Reads byte by byte, so p needs no alignment. The casts come before the shifts because a top byte
// of 0x80 or more would overflow a signed int.
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
// Needs four readable bytes at p; the callers check the length first.
bool Tag(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

std::optional<ClipData> Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return std::nullopt;
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

std::optional<ClipData> ParseWav(std::span<const uint8_t> bytes, std::string name,
                                 std::string* error) {
  // Twelve bytes hold "RIFF", a size and "WAVE". That size is not read: the span's own length
  // bounds the walk.
  if (bytes.size() < 12) return Fail(error, "too short for a WAV header");
  if (!Tag(bytes.data(), "RIFF") || !Tag(bytes.data() + 8, "WAVE"))
    return Fail(error, "not a RIFF/WAVE file");

  std::span<const uint8_t> fmt, data;
  bool haveFmt = false, haveData = false;
  size_t pos = 12;
  // Each chunk starts with a 4-byte tag and a 4-byte size. Fewer than eight bytes left over at the
  // end are ignored.
  while (pos + 8 <= bytes.size()) {
    const uint8_t* header = bytes.data() + pos;
    uint32_t size = U32(header + 4);
    pos += 8;
    // Written as a subtraction because pos + size could wrap where size_t has 32 bits; the loop
    // condition keeps pos within bytes.
    if (size > bytes.size() - pos) {
      return Fail(error, Tag(header, "data") ? "data chunk is truncated" : "a chunk is truncated");
    }
    std::span<const uint8_t> body = bytes.subspan(pos, size);
    // The first fmt and the first data chunk count, in either order; repeats and other chunks are
    // skipped.
    if (Tag(header, "fmt ") && !haveFmt) {
      fmt = body;
      haveFmt = true;
    } else if (Tag(header, "data") && !haveData) {
      data = body;
      haveData = true;
    }
    // Chunks are word-aligned; a missing pad byte at the very end is tolerated.
    pos += size + (size & 1u);
  }
  if (!haveFmt) return Fail(error, "no fmt chunk");
  if (!haveData) return Fail(error, "no data chunk");
  // The last field needed, the bits per sample, ends at byte 16.
  if (fmt.size() < 16) return Fail(error, "fmt chunk is too short");

  uint16_t format = U16(fmt.data());
  uint16_t channels = U16(fmt.data() + 2);
  uint32_t rate = U32(fmt.data() + 4);
  uint16_t blockAlign = U16(fmt.data() + 12);
  uint16_t bits = U16(fmt.data() + 14);
  if (format == kFormatExtensible) {
    // The sub-format GUID begins with the plain format tag.
    if (fmt.size() < 40) return Fail(error, "extensible fmt chunk is too short");
    format = U16(fmt.data() + 24);
  }
  if (format != kFormatPcm)
    return Fail(error, "not integer PCM (format " + std::to_string(format) + ")");
  if (bits != 16)
    return Fail(error, "only 16-bit samples are supported, not " + std::to_string(bits) + "-bit");
  if (channels != 1 && channels != 2)
    return Fail(error,
                "only mono or stereo is supported, not " + std::to_string(channels) + " channels");
  if (rate == 0 || rate > kMaxSampleRate)
    return Fail(error, "implausible sample rate " + std::to_string(rate));
  // Two bytes per sample give 2 for mono and 4 for stereo. Passing this also rules out zero, which
  // the remainder below could not divide by.
  if (blockAlign != channels * 2) return Fail(error, "block size does not match the format");
  // Ten bytes of stereo data fail, being two and a half frames. An empty data chunk passes and
  // gives a clip without samples.
  if (data.size() % blockAlign != 0)
    return Fail(error, "data chunk does not hold a whole number of frames");

  ClipData clip;
  clip.name = std::move(name);
  clip.sampleRate = static_cast<int>(rate);
  clip.channels = channels;
  clip.samples.resize(data.size() / 2);
  for (size_t i = 0; i < clip.samples.size(); ++i)
    clip.samples[i] = static_cast<int16_t>(U16(data.data() + 2 * i));
  return clip;
}

std::optional<ClipData> LoadWav(const std::string& path, std::string* error) {
  auto fail = [&](std::string why) { return Fail(error, path + ": " + why); };
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return fail("no such sound file");
  uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return fail(ec.message());
  // Tested before the buffer is allocated at the file's size.
  if (size > kMaxFileBytes) return fail("file is too large for a sound clip");
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(std::strerror(errno));
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Catches a file that became shorter after its size was taken.
  if (in.gcount() != static_cast<std::streamsize>(bytes.size())) return fail("read failed");
  std::string why;
  // ParseWav gives a reason without the path; fail puts the path in front.
  auto clip = ParseWav(bytes, std::filesystem::path(path).stem().string(), &why);
  if (!clip) return fail(why);
  return clip;
}

// Refuses clips with a format that ParseWav would not accept. The cap on the sample data also
// keeps the 32-bit size fields from overflowing.
std::vector<uint8_t> EncodeWav(const ClipData& clip) {
  if ((clip.channels != 1 && clip.channels != 2) || clip.sampleRate <= 0 ||
      static_cast<uint32_t>(clip.sampleRate) > kMaxSampleRate ||
      clip.samples.size() % static_cast<size_t>(clip.channels) != 0 ||
      clip.samples.size() * 2 > kMaxFileBytes)
    return {};
  uint32_t dataBytes = static_cast<uint32_t>(clip.samples.size() * 2);
  uint16_t blockAlign = static_cast<uint16_t>(clip.channels * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  // Everything after this field: the 44-byte header less its first 8 bytes, plus the data. For 100
  // stereo frames, dataBytes is 400, this is 436 and the file has 444 bytes.
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, kFormatPcm);
  Put16(out, static_cast<uint16_t>(clip.channels));
  Put32(out, static_cast<uint32_t>(clip.sampleRate));
  // Bytes per second: 44100 Hz in stereo gives 44100 * 4 = 176400.
  Put32(out, static_cast<uint32_t>(clip.sampleRate) * blockAlign);
  Put16(out, blockAlign);
  Put16(out, 16);
  PutTag(out, "data");
  // Always even, so the chunk needs no pad byte.
  Put32(out, dataBytes);
  for (int16_t s : clip.samples) Put16(out, static_cast<uint16_t>(s));
  return out;
}

bool WriteWav(const std::string& path, const ClipData& clip, std::string* error) {
  std::vector<uint8_t> bytes = EncodeWav(clip);
  // Even a clip without samples encodes to 44 bytes, so an empty result can only mean a refusal.
  // Nothing has been opened yet, so an existing file stays as it was.
  if (bytes.empty()) {
    if (error) *error = path + ": clip has no valid format";
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the last bytes, so the test comes after it. A failed open or write leaves the
  // stream in a failed state and is caught there too.
  out.close();
  if (!out) {
    if (error) *error = path + ": could not write: " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace tethered::audio
