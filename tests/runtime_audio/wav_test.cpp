/*
 * Checks the WAV encoder, the parser and the file functions built on them, mostly on byte vectors
 * in memory. The Put helpers write little-endian fields, FmtBody and Pcm build chunk bodies from
 * them, and Riff wraps those bodies into a whole file, so that a test can break a single field and
 * leave the rest valid. Round trips cover good clips, a table of broken files pins down the error
 * messages, and seeded random damage to the header looks for crashes. Only the fixture at the end
 * touches the disk, in a temporary folder of its own.
 */
#include "runtime/audio/wav.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tethered::audio {
namespace {

namespace fs = std::filesystem;

// Writes the low byte first, as RIFF requires, and drops everything above 16 bits: 0xFFFE becomes
// FE FF.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}
// Reads exactly four characters, so a shorter tag has to be padded by the caller, as "fmt " is
// with its trailing space.
void PutTag(std::vector<uint8_t>& b, const char* t) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
}

// The defaults describe valid 16-bit mono PCM, so FmtBody({}) gives a good chunk. The tests fill
// this by position, which makes the field order matter: {1, 2, 44100, 16, 3} is a stereo format
// with a forced block size of 3.
struct Fmt {
  uint16_t format = 1;
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  int blockAlign = -1;  // -1: derived
};

std::vector<uint8_t> FmtBody(const Fmt& f) {
  std::vector<uint8_t> b;
  // The block size is the bytes in one frame: 2 channels of 16 bits give 4. A value of zero or
  // more in blockAlign replaces the derived one, which is how a contradictory header is made.
  uint16_t align = f.blockAlign >= 0 ? f.blockAlign : f.channels * f.bits / 8;
  Put16(b, f.format);
  Put16(b, f.channels);
  Put32(b, f.rate);
  // Bytes per second. For the largest rate in the bad cases this product wraps around in 32 bits,
  // which is well defined for unsigned values.
  Put32(b, f.rate * align);
  Put16(b, align);
  Put16(b, f.bits);
  return b;
}

// A RIFF file from (id, body) chunks, with word padding after odd bodies.
std::vector<uint8_t> Riff(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks) {
  std::vector<uint8_t> body;
  PutTag(body, "WAVE");
  for (const auto& [id, bytes] : chunks) {
    PutTag(body, id.c_str());
    // The size leaves out the padding byte: a body of 3 bytes is recorded as 3 although 4 bytes
    // follow. A parser has to skip the extra byte itself to find the next chunk.
    Put32(body, static_cast<uint32_t>(bytes.size()));
    body.insert(body.end(), bytes.begin(), bytes.end());
    if (bytes.size() % 2) body.push_back(0);
  }
  std::vector<uint8_t> out;
  PutTag(out, "RIFF");
  // The outer size counts the WAVE tag and all chunks, but not the RIFF tag or this field, so it
  // is the file length minus 8.
  Put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> Pcm(std::initializer_list<int16_t> samples) {
  std::vector<uint8_t> b;
  // The cast keeps the two's complement bits, so -5 is stored as 0xFFFB and written as FB FF.
  for (int16_t s : samples) Put16(b, static_cast<uint16_t>(s));
  return b;
}

TEST(Wav, EncodeThenParseGivesTheSameClip) {
  for (int channels : {1, 2}) {
    ClipData clip;
    clip.name = "x";
    clip.sampleRate = 48000;
    clip.channels = channels;
    // Eight samples divide evenly into mono and stereo frames, and both ends of the 16-bit range
    // are among them, so a sign or clamping mistake would show.
    clip.samples = {0, 1, -1, 32767, -32768, 1234, -4321, 7};
    if (channels == 1) clip.samples.push_back(9);  // an odd count is fine in mono
    std::vector<uint8_t> bytes = EncodeWav(clip);
    // The header takes 44 bytes: 12 for RIFF, its size and WAVE, 24 for the fmt chunk with its own
    // header, and 8 for the data chunk header. The corruption test below relies on the same 44.
    EXPECT_EQ(bytes.size(), 44u + clip.samples.size() * 2);
    std::string error;
    auto back = ParseWav(bytes, "back", &error);
    ASSERT_TRUE(back) << error;
    // The name comes from the argument of ParseWav, not from the bytes, so the "x" of the encoded
    // clip does not come back.
    EXPECT_EQ(back->name, "back");
    EXPECT_EQ(back->sampleRate, 48000);
    EXPECT_EQ(back->channels, channels);
    EXPECT_EQ(back->samples, clip.samples);
  }
}

TEST(Wav, EncodeRefusesAnInvalidClip) {
  ClipData clip;
  clip.sampleRate = 44100;
  clip.channels = 0;
  EXPECT_TRUE(EncodeWav(clip).empty());
  clip.channels = 2;
  // Three samples cannot be split into stereo frames.
  clip.samples = {1, 2, 3};
  EXPECT_TRUE(EncodeWav(clip).empty());
  std::string error;
  EXPECT_FALSE(WriteWav("/nonexistent-dir/x.wav", clip, &error));
  EXPECT_FALSE(error.empty());
}

TEST(Wav, SkipsUnknownChunksAndAcceptsExtensiblePcm) {
  // Starts with the usual 16-byte body and appends the 24 bytes of the extensible form. The format
  // code 0xFFFE says that the real format is found in the sub-format further on.
  std::vector<uint8_t> ext = FmtBody({0xFFFE, 2, 32000, 16});
  // Counts the bytes that follow this field: 2 for the valid bits, 4 for the channel mask and 16
  // for the GUID.
  Put16(ext, 22);  // cbSize
  Put16(ext, 16);  // valid bits
  Put32(ext, 3);   // channel mask
  Put16(ext, 1);   // sub-format: PCM, then the rest of the GUID
  ext.insert(ext.end(),
             {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
  // The LIST body is odd, so the fmt chunk is found only if the padding byte is skipped, and the
  // empty junk chunk checks that a size of zero still moves the parser on.
  auto bytes =
      Riff({{"LIST", {1, 2, 3}}, {"fmt ", ext}, {"junk", {}}, {"data", Pcm({5, -5, 6, -6})}});
  std::string error;
  auto clip = ParseWav(bytes, "e", &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->channels, 2);
  EXPECT_EQ(clip->sampleRate, 32000);
  EXPECT_EQ(clip->samples, (std::vector<int16_t>{5, -5, 6, -6}));
  // Length counts frames, not samples: four samples in stereo are two frames.
  EXPECT_DOUBLE_EQ(clip->Length(), 2.0 / 32000);
}

// The parser cannot rely on knowing the format when it meets the samples, so checks that need both
// chunks have to wait until both have been seen.
TEST(Wav, DataBeforeFmtIsAccepted) {
  auto bytes = Riff({{"data", Pcm({1, 2, 3})}, {"fmt ", FmtBody({})}});
  std::string error;
  auto clip = ParseWav(bytes, "d", &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->samples.size(), 3u);
}

struct BadCase {
  const char* what;
  std::vector<uint8_t> bytes;
  const char* message;  // expected part of the error
};

// Builds each broken file from parts that are otherwise valid, so that the expected message points
// at the one thing that was changed.
std::vector<BadCase> BadCases() {
  auto data = Pcm({1, 2, 3, 4});
  std::vector<BadCase> cases = {
      {"empty", {}, "too short"},
      {"not riff", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a RIFF/WAVE"},
      {"no chunks", Riff({}), "no fmt"},
      {"no data", Riff({{"fmt ", FmtBody({})}}), "no data chunk"},
      {"no fmt", Riff({{"data", data}}), "no fmt chunk"},
      {"short fmt", Riff({{"fmt ", {1, 0, 1, 0}}, {"data", data}}), "fmt chunk is too short"},
      {"float", Riff({{"fmt ", FmtBody({3, 1, 44100, 32})}, {"data", data}}), "not integer PCM"},
      {"8-bit", Riff({{"fmt ", FmtBody({1, 1, 44100, 8})}, {"data", data}}), "16-bit"},
      {"24-bit", Riff({{"fmt ", FmtBody({1, 1, 44100, 24})}, {"data", data}}), "16-bit"},
      {"3 channels", Riff({{"fmt ", FmtBody({1, 3, 44100, 16})}, {"data", data}}),
       "mono or stereo"},
      {"0 channels", Riff({{"fmt ", FmtBody({1, 0, 44100, 16})}, {"data", data}}),
       "mono or stereo"},
      {"rate 0", Riff({{"fmt ", FmtBody({1, 1, 0, 16})}, {"data", data}}), "sample rate"},
      {"huge rate", Riff({{"fmt ", FmtBody({1, 1, 0xFFFFFFFF, 16})}, {"data", data}}),
       "sample rate"},
      {"bad align", Riff({{"fmt ", FmtBody({1, 2, 44100, 16, 3})}, {"data", data}}), "block size"},
      {"half frame", Riff({{"fmt ", FmtBody({1, 2, 44100, 16})}, {"data", Pcm({1, 2, 3})}}),
       "whole number of frames"},
      {"short extensible", Riff({{"fmt ", FmtBody({0xFFFE, 1, 44100, 16})}, {"data", data}}),
       "extensible"},
  };
  // A data chunk that claims more bytes than the file holds.
  auto lying = Riff({{"fmt ", FmtBody({})}, {"data", data}});
  // The file ends with the 4-byte data size and then the samples, so stepping back over both lands
  // on the low byte of the size. The claimed length goes from 8 to 255 while only 8 bytes follow.
  lying[lying.size() - data.size() - 4] = 0xFF;
  cases.push_back({"data size beyond the file", lying, "truncated"});
  auto lyingFmt = Riff({{"fmt ", FmtBody({})}, {"data", data}});
  // Offset 16 lies after the 12-byte RIFF header and the 4-byte chunk tag. The size grows from 16
  // to 240 in a file of 52 bytes.
  lyingFmt[16] = 0xF0;  // fmt size byte
  cases.push_back({"fmt size beyond the file", lyingFmt, "truncated"});
  return cases;
}

TEST(Wav, MalformedInputGivesAClearReason) {
  for (const BadCase& c : BadCases()) {
    std::string error;
    auto clip = ParseWav(c.bytes, "bad", &error);
    EXPECT_FALSE(clip) << c.what;
    // Only a part of the message has to match, so its wording may grow around the expected words
    // without breaking the table.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": got \"" << error << '"';
  }
}

// Every cut of a valid file, and many single-byte corruptions of its header: none may crash
// (the sanitizer build checks reads), and whatever parses must be self-consistent.
TEST(Wav, TruncatedAndCorruptedHeadersNeverCrash) {
  ClipData clip;
  clip.sampleRate = 8000;
  clip.channels = 2;
  for (int i = 0; i < 40; ++i) clip.samples.push_back(static_cast<int16_t>(i * 300 - 6000));
  std::vector<uint8_t> good = EncodeWav(clip);

  int parsed = 0;
  // Stops one byte short of the full length, so the intact file is not among the cuts; the first
  // round passes an empty vector.
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + n);
    std::string error;
    auto c = ParseWav(cut, "cut", &error);
    if (c) {
      ++parsed;
    } else {
      EXPECT_FALSE(error.empty()) << n;
    }
  }
  EXPECT_EQ(parsed, 0) << "a cut inside the data chunk must be reported as truncated";

  uint32_t seed = 12345;
  // A small generator with a fixed seed, so a failing round can be repeated exactly. The
  // arithmetic wraps at 32 bits by design, and the low 8 bits are dropped because in such
  // generators they repeat after very few steps.
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int round = 0; round < 4000; ++round) {
    std::vector<uint8_t> bad = good;
    int flips = 1 + next() % 3;
    // Damages only the 44 header bytes, one to three per round. A new byte may equal the old one
    // or hit a harmless field, so some of these files still parse, and the checks below are for
    // them.
    for (int f = 0; f < flips; ++f) bad[next() % 44] = static_cast<uint8_t>(next());
    std::string error;
    auto c = ParseWav(bad, "fuzz", &error);
    if (c) {
      EXPECT_TRUE(c->channels == 1 || c->channels == 2);
      EXPECT_GT(c->sampleRate, 0);
      EXPECT_EQ(c->samples.size() % c->channels, 0u);
      // Two bytes per sample must fit within the input, so a clip cannot claim more sound than the
      // file could hold.
      EXPECT_LE(c->samples.size() * 2, bad.size());
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

// Gives each test an empty folder and removes it afterwards. The process id in its name keeps test
// programs that run at the same time out of each other's files.
class WavFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tethered_wav_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(WavFileTest, WriteThenLoadNamesTheClipAfterTheFile) {
  ClipData clip;
  // Must not appear after loading: the name is taken from the file name without its extension.
  clip.name = "ignored";
  clip.sampleRate = 44100;
  clip.channels = 1;
  clip.samples = {100, -200, 300};
  std::string path = (dir / "door_open.wav").string();
  std::string error;
  ASSERT_TRUE(WriteWav(path, clip, &error)) << error;
  auto back = LoadWav(path, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->name, "door_open");
  EXPECT_EQ(back->samples, clip.samples);
}

TEST_F(WavFileTest, MissingOrBadFilesNameThePathInTheError) {
  std::string error;
  std::string missing = (dir / "missing.wav").string();
  EXPECT_FALSE(LoadWav(missing, &error));
  EXPECT_NE(error.find(missing), std::string::npos) << error;

  EXPECT_FALSE(LoadWav(dir.string(), &error));  // a directory is not a sound

  std::string garbage = (dir / "garbage.wav").string();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before LoadWav opens it.
  std::ofstream(garbage, std::ios::binary) << "this is not a wave file at all";
  EXPECT_FALSE(LoadWav(garbage, &error));
  EXPECT_NE(error.find("not a RIFF/WAVE"), std::string::npos) << error;

  // No error sink: still no crash.
  EXPECT_FALSE(LoadWav(missing, nullptr));
  EXPECT_FALSE(ParseWav({}, "x", nullptr));
}

}  // namespace
}  // namespace tethered::audio
