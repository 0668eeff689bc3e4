// The shipped sound files: loadable by the game, in the house format, and free of clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "runtime/audio/wav.h"

namespace tethered::audio {
namespace {

namespace fs = std::filesystem;

// One row of the table. The file field is the bare name without ".wav", and it also serves as the
// clip name that is checked after loading and as the suffix of the generated test name, so it must
// be unique and hold only letters, digits and underscores.
struct Expected {
  const char* file;
  double minSeconds, maxSeconds;
  bool loop;
};

const Expected kSounds[] = {
    {"menu_music", 8.0, 16.0, true},     {"level_music", 8.0, 16.0, true},
    {"engine_loop", 0.8, 1.2, true},     {"click", 0.02, 1.5, false},
    {"step", 0.02, 1.5, false},          {"fail", 0.02, 1.5, false},
    {"savepoint", 0.02, 1.5, false},     {"complete", 0.02, 1.5, false},
    {"door_open", 0.02, 1.5, false},     {"door_close", 0.02, 1.5, false},
    {"control_press", 0.02, 1.5, false}, {"countdown", 0.02, 1.5, false},
};

// GoogleTest finds this overload through the namespace of the argument; without it a failing
// parameter would be printed as raw bytes.
void PrintTo(const Expected& e, std::ostream* os) { *os << e.file; }

fs::path SoundDir() { return fs::path(TETHERED_ASSET_DIR) / "sounds"; }

class ShippedSound : public ::testing::TestWithParam<Expected> {};

TEST_P(ShippedSound, IsAWellFormedClickFreeClip) {
  const Expected& e = GetParam();
  std::string error;
  auto clip = LoadWav((SoundDir() / (std::string(e.file) + ".wav")).string(), &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->name, e.file);
  EXPECT_EQ(clip->sampleRate, 44100);
  EXPECT_EQ(clip->channels, 1);
  EXPECT_GE(clip->Length(), e.minSeconds);
  EXPECT_LE(clip->Length(), e.maxSeconds);

  const auto& s = clip->samples;
  // The seam check below reads s[2] and s[n - 3], so it needs at least three samples; with fewer,
  // the unsigned index would wrap around.
  ASSERT_GT(s.size(), 2u);
  int peak = 0, maxStep = 0;
  double sum = 0, squares = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // Widening to int first matters for -32768, whose absolute value does not fit in 16 bits.
    peak = std::max(peak, std::abs(int(s[i])));
    sum += s[i];
    squares += double(s[i]) * s[i];
    if (i > 0) maxStep = std::max(maxStep, std::abs(int(s[i]) - int(s[i - 1])));
  }
  double rms = std::sqrt(squares / s.size());
  EXPECT_GT(rms, 500.0) << "audible";
  EXPECT_LT(peak, 32767) << "headroom: nothing clipped";
  // The mean may stray by at most 327.68 sample units to either side.
  EXPECT_LT(std::abs(sum / s.size()), 0.01 * 32768) << "no DC offset";
  if (e.loop) {
    // The jump from the last sample back to the first looks like the steps around it; a cut
    // waveform would jump far more.
    size_t n = s.size();
    int wrap = std::abs(int(s[0]) - int(s[n - 1]));
    int around = std::max({std::abs(s[1] - s[0]), std::abs(s[2] - s[1]),
                           std::abs(s[n - 1] - s[n - 2]), std::abs(s[n - 2] - s[n - 3])});
    // If the largest neighbouring step is 300, the seam may jump by up to 700. The added 100
    // leaves some room where the wave is nearly flat around the seam.
    EXPECT_LE(wrap, 2 * around + 100) << "loop point is not seamless";
    EXPECT_LE(wrap, maxStep);
  } else {
    // One-shots start and end at silence (within 0.1 % of full scale).
    EXPECT_LE(std::abs(int(s.front())), 33);
    EXPECT_LE(std::abs(int(s.back())), 33);
  }
}

INSTANTIATE_TEST_SUITE_P(Sounds, ShippedSound, ::testing::ValuesIn(kSounds),
                         [](const auto& info) { return std::string(info.param.file); });

TEST(ShippedSounds, StaySmall) {
  uintmax_t total = 0;
  for (const Expected& e : kSounds)
    total += fs::file_size(SoundDir() / (std::string(e.file) + ".wav"));
  // The limit is 4 MiB, or 4194304 bytes, and counts only the files listed in the table. At 88200
  // bytes per second that is about 47.5 seconds of sound in total.
  EXPECT_LT(total, 4u << 20);
}

}  // namespace
}  // namespace tethered::audio
