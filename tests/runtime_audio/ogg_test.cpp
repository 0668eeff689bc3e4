/*
 * Runs the sound parsers on shipped Ogg files, on small WAV streams built in memory and on damaged
 * copies, and checks the clip or the reason for refusing it. ParseOgg gets the bytes directly,
 * while ParseSound goes by the file name to tell the format. Full decodes are compared with
 * stb_vorbis's own decoder, and a parse without samples with a full one. The music is read from
 * TETHERED_ASSET_DIR, so the tests need those files on disk.
 */
#include "runtime/audio/ogg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/audio/wav.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace tethered::audio {
namespace {

std::vector<uint8_t> ShippedMusic() {
  const auto path = std::filesystem::path(TETHERED_ASSET_DIR) / "sounds" / "menu_music.ogg";
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, not an error; callers notice by the size
  // or by the failed parse.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Ogg, BadStreamsGiveAReasonAndNoClip) {
  const std::vector<uint8_t> music = ShippedMusic();
  ASSERT_GT(music.size(), 4096u);
  std::vector<uint8_t> garbage = {'O', 'g', 'g', 'S'};
  // Keeps the four magic bytes and fills up to 600, so the stream gets past the magic check and is
  // refused later, at decoding.
  garbage.resize(600, 0x5a);
  std::vector<uint8_t> headerOnly(music.begin(), music.begin() + 200);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not an Ogg stream"},
      {"a WAV file", EncodeWav({"w", 22050, 1, {0, 100, -100, 0}}), "not an Ogg stream"},
      {"the magic and noise", garbage, "does not decode"},
      {"the first page only", headerOnly, "does not decode"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseOgg(c.bytes, "bad", &error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": got \"" << error << '"';
  }
}

// Decoding into a buffer of the stream's length gives every sample the library's own one-call
// decoder gives, and holds no more than the clip.
TEST(Ogg, DecodesTheWholeStreamAsTheLibraryDoesIntoABufferOfItsLength) {
  for (const char* file : {"menu_music.ogg", "level_music_sky.ogg"}) {
    SCOPED_TRACE(file);
    const auto path = std::filesystem::path(TETHERED_ASSET_DIR) / "sounds" / file;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    std::string error;
    auto clip = ParseOgg(bytes, "music", &error);
    ASSERT_TRUE(clip) << error;
    int channels = 0, rate = 0;
    short* pcm = nullptr;
    const int frames = stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()),
                                                &channels, &rate, &pcm);
    ASSERT_GT(frames, 0);
    // stb_vorbis returns a count of frames, so the buffer holds frames * channels values. The
    // caller owns that buffer, so the samples are copied out before it is freed.
    const std::vector<int16_t> reference(pcm, pcm + static_cast<size_t>(frames) * channels);
    std::free(pcm);
    EXPECT_EQ(clip->channels, channels);
    EXPECT_EQ(clip->sampleRate, rate);
    EXPECT_EQ(clip->samples.size(), reference.size());
    EXPECT_TRUE(clip->samples == reference) << "the samples differ from the library's decoding";
    // A vector grown step by step would usually keep spare room, which for a whole track is a lot
    // of memory.
    EXPECT_EQ(clip->samples.capacity(), clip->samples.size());
  }
}

// For a device that needs no samples a track is only checked: the same format and length as
// decoding it gives, no samples held, and a stream that does not decode still refused.
TEST(Ogg, UndecodedTheClipHasTheFormatAndLengthOfTheDecodedOne) {
  const std::vector<uint8_t> music = ShippedMusic();
  std::string error;
  auto whole = ParseOgg(music, "whole", &error);
  ASSERT_TRUE(whole) << error;
  auto probed = ParseSound(music, "menu_music.ogg", &error, false);
  ASSERT_TRUE(probed) << error;
  EXPECT_TRUE(probed->samples.empty());
  EXPECT_EQ(probed->channels, whole->channels);
  EXPECT_EQ(probed->sampleRate, whole->sampleRate);
  // With no samples held, the frame count cannot come from the vector's size; the clip has to
  // carry it separately.
  EXPECT_EQ(probed->Frames(), whole->Frames());
  EXPECT_DOUBLE_EQ(probed->Length(), whole->Length());
  std::vector<uint8_t> broken = music;
  // Leaves the first 200 bytes whole and changes every seventh byte from there on, so the damage
  // lies past the stream's opening.
  for (size_t i = 200; i < broken.size(); i += 7) broken[i] ^= 0x5a;
  EXPECT_FALSE(ParseOgg(broken, "broken", &error, false)) << "a stream that does not decode";
}

// A download cut short keeps what arrived whole: fewer samples, never a crash.
TEST(Ogg, ATruncatedStreamDecodesWhatItHolds) {
  const std::vector<uint8_t> music = ShippedMusic();
  std::string error;
  auto whole = ParseOgg(music, "whole", &error);
  ASSERT_TRUE(whole) << error;
  std::vector<uint8_t> half(music.begin(), music.begin() + static_cast<long>(music.size() / 2));
  auto cut = ParseOgg(half, "cut", &error);
  // Refusing the half stream is accepted too; the limits apply when a clip comes back.
  if (cut) {
    EXPECT_LT(cut->samples.size(), whole->samples.size());
    EXPECT_EQ(cut->sampleRate, whole->sampleRate);
  }
}

TEST(Ogg, TheNameTellsTheFormat) {
  const std::vector<uint8_t> wav = EncodeWav({"w", 8000, 1, {0, 10, -10, 0}});
  std::string error;
  auto asWav = ParseSound(wav, "click.wav", &error);
  ASSERT_TRUE(asWav) << error;
  // The clip is named after the file without its extension, not after the "w" given to EncodeWav.
  EXPECT_EQ(asWav->name, "click");
  EXPECT_FALSE(ParseSound(wav, "click.ogg", &error)) << "a WAV named .ogg is refused";
  auto music = ParseSound(ShippedMusic(), "menu_music.ogg", &error);
  ASSERT_TRUE(music) << error;
  EXPECT_EQ(music->name, "menu_music");
}

}  // namespace
}  // namespace tethered::audio
