// The shipped sound files: loadable by the game, in the house format, with headroom, no DC, and
// music that loops without a seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "runtime/audio/ogg.h"
#include "runtime/audio/wav.h"

namespace tethered::audio {
namespace {

namespace fs = std::filesystem;

struct Expected {
  const char* file;
  double minSeconds, maxSeconds;
  bool loop;
  int rate = 44100;
  int bars = 0;  // music: bars in the loop, for the checks at its bar lines
};

constexpr int kMusicRate = 22050;

const Expected kSounds[] = {
    {"menu_music", 90.0, 120.0, true, kMusicRate, 48},
    {"level_music_sky", 90.0, 120.0, true, kMusicRate, 60},
    {"level_music_heat", 90.0, 120.0, true, kMusicRate, 64},
    {"engine_loop", 0.8, 1.2, true},
    {"click", 0.02, 1.5, false},
    {"step", 0.02, 1.5, false},
    {"fail", 0.02, 1.5, false},
    {"savepoint", 0.02, 1.5, false},
    {"complete", 0.02, 1.5, false},
    {"door_open", 0.02, 1.5, false},
    {"door_close", 0.02, 1.5, false},
    {"control_press", 0.02, 1.5, false},
    {"countdown", 0.02, 1.5, false},
    {"countdown_go", 0.02, 1.5, false},
    {"tyre_squeal", 0.8, 1.2, true},
    {"wind", 1.5, 2.5, true},
    {"impact_link", 0.02, 1.5, false},
    {"impact_body", 0.02, 1.5, false},
    {"chain_creak", 0.02, 1.5, false},
    {"chain_snap", 0.02, 1.5, false},
    {"crossing_bell", 0.3, 1.0, true},
    {"gate_alarm", 0.3, 1.0, true},
    {"swing_horn", 0.3, 1.0, true},
};

void PrintTo(const Expected& e, std::ostream* os) { *os << e.file; }

fs::path SoundDir() { return fs::path(TETHERED_ASSET_DIR) / "sounds"; }
// Music ships as Ogg Vorbis, effects as WAV.
fs::path PathOf(const Expected& e) {
  return SoundDir() / (std::string(e.file) + (e.bars ? ".ogg" : ".wav"));
}

double Rms(const std::vector<int16_t>& s, size_t from, size_t to) {
  double sq = 0;
  for (size_t i = from; i < to; ++i) sq += double(s[i]) * s[i];
  return std::sqrt(sq / double(to - from));
}
double Db(double rms) { return 20.0 * std::log10(std::max(rms, 1.0) / 32768.0); }

class ShippedSound : public ::testing::TestWithParam<Expected> {};
class LoopingSound : public ::testing::TestWithParam<Expected> {};

std::vector<Expected> Loops() {
  std::vector<Expected> loops;
  for (const Expected& e : kSounds)
    if (e.loop) loops.push_back(e);
  return loops;
}

TEST_P(ShippedSound, HasItsFormatAndLength) {
  const Expected& e = GetParam();
  std::string error;
  auto clip = LoadSound(PathOf(e).string(), &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->name, e.file);
  EXPECT_EQ(clip->sampleRate, e.rate);
  EXPECT_EQ(clip->channels, 1);
  EXPECT_GE(clip->Length(), e.minSeconds);
  EXPECT_LE(clip->Length(), e.maxSeconds);
  const auto& s = clip->samples;
  ASSERT_GT(s.size(), 2u);
  EXPECT_GT(Rms(s, 0, s.size()), 500.0) << "audible";
  if (!e.loop) {
    // One-shots start and end at silence (within 0.1 % of full scale).
    EXPECT_LE(std::abs(int(s.front())), 33);
    EXPECT_LE(std::abs(int(s.back())), 33);
  }
}

TEST_P(LoopingSound, LoopsWithoutAClick) {
  const Expected& e = GetParam();
  std::string error;
  auto clip = LoadSound(PathOf(e).string(), &error);
  ASSERT_TRUE(clip) << error;
  const auto& s = clip->samples;
  const size_t n = s.size();
  ASSERT_GT(n, 200u);
  auto at = [&](int64_t i) { return int(s[size_t((i % int64_t(n) + int64_t(n)) % int64_t(n))]); };
  // The step from the last sample back to the first looks like the steps around it; a cut
  // waveform jumps far more.
  int wrap = std::abs(at(0) - at(-1));
  int around = 0;
  for (int64_t i = -3; i <= 3; ++i)
    if (i != 0) around = std::max(around, std::abs(at(i) - at(i - 1)));
  EXPECT_LE(wrap, 2 * around + 100) << "loop point is not seamless";
  // Against the steps of the 10 ms either side, in their own spread: a cut shows as an outlier
  // even under noisy content such as hats and cymbals.
  const int64_t reach = clip->sampleRate / 100;
  double squares = 0;
  for (int64_t i = -reach; i <= reach; ++i)
    if (i != 0) squares += double(at(i) - at(i - 1)) * (at(i) - at(i - 1));
  double spread = std::sqrt(squares / double(2 * reach));
  EXPECT_LE(wrap, 3 * spread + 1) << "the loop point's step stands out from the steps around it";
  // So does the slope: the change of step at the seam is no sharper than nearby, where a wave
  // folded back on itself would turn abruptly.
  auto bend = [&](int64_t i) { return std::abs((at(i + 1) - at(i)) - (at(i) - at(i - 1))); };
  int seamBend = std::max(bend(-1), bend(0));
  int nearBend = 0;
  for (int64_t i = -64; i <= 64; ++i)
    if (i < -2 || i > 1) nearBend = std::max(nearBend, bend(i));
  EXPECT_LE(seamBend, 2 * nearBend + 100) << "the waveform turns at the loop point";

  if (e.bars == 0) return;
  // The music at the seam changes no more than at its own bar lines: a track that faded out or
  // trailed off into silence before its loop point would jump here.
  const size_t w = size_t(clip->sampleRate / 100);  // 10 ms
  auto jumpAt = [&](size_t i) {
    std::vector<int16_t> before(w), after(w);
    for (size_t k = 0; k < w; ++k) {
      before[k] = int16_t(at(int64_t(i) - int64_t(w) + int64_t(k)));
      after[k] = int16_t(at(int64_t(i + k)));
    }
    return std::abs(Db(Rms(before, 0, w)) - Db(Rms(after, 0, w)));
  };
  double largestAtBars = 0;
  for (int b = 1; b < e.bars; ++b)
    largestAtBars = std::max(largestAtBars, jumpAt(size_t(std::llround(double(n) * b / e.bars))));
  EXPECT_LE(jumpAt(0), largestAtBars + 1.0) << "the loop point stands out from the bar lines";
}

INSTANTIATE_TEST_SUITE_P(Sounds, ShippedSound, ::testing::ValuesIn(kSounds),
                         [](const auto& info) { return std::string(info.param.file); });
INSTANTIATE_TEST_SUITE_P(Sounds, LoopingSound, ::testing::ValuesIn(Loops()),
                         [](const auto& info) { return std::string(info.param.file); });

// Every file in the folder, listed or not: headroom and no DC.
TEST(ShippedSounds, EveryFileHasHeadroomAndNoDcOffset) {
  std::set<std::string> listed;
  for (const Expected& e : kSounds) listed.insert(e.file);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(SoundDir())) {
    if (entry.path().extension() != ".wav" && entry.path().extension() != ".ogg") continue;
    ++files;
    const std::string stem = entry.path().stem().string();
    EXPECT_TRUE(listed.count(stem)) << stem << " is shipped but not listed in this test";
    std::string error;
    auto clip = LoadSound(entry.path().string(), &error);
    ASSERT_TRUE(clip) << stem << ": " << error;
    const auto& s = clip->samples;
    ASSERT_FALSE(s.empty()) << stem;
    int peak = 0, atFull = 0;
    double sum = 0;
    for (int16_t v : s) {
      peak = std::max(peak, std::abs(int(v)));
      atFull += std::abs(int(v)) >= 32767;
      sum += v;
    }
    EXPECT_EQ(atFull, 0) << stem << ": clipped samples";
    EXPECT_LE(peak, int(0.9 * 32768)) << stem << ": peak above -0.9 dBFS leaves no headroom";
    EXPECT_LE(std::abs(sum / double(s.size())), 0.005 * 32768) << stem << ": DC offset";
  }
  EXPECT_EQ(files, int(std::size(kSounds)));
}

TEST(ShippedSounds, MusicTracksShareOneLoudnessAndVaryBySection) {
  std::vector<double> levels;
  for (const Expected& e : kSounds) {
    if (e.bars == 0) continue;
    std::string error;
    auto clip = LoadSound(PathOf(e).string(), &error);
    ASSERT_TRUE(clip) << error;
    const auto& s = clip->samples;
    levels.push_back(Db(Rms(s, 0, s.size())));
    // Eight-second stretches: the quiet sections (intro, breakdown) against the full ones.
    const size_t w = size_t(8 * clip->sampleRate);
    double lo = 0, hi = -200;
    for (size_t from = 0; from + w <= s.size(); from += w) {
      double db = Db(Rms(s, from, from + w));
      lo = std::min(lo, db);
      hi = std::max(hi, db);
    }
    EXPECT_GE(hi - lo, 2.0) << e.file << ": the same level throughout, as one repeated section";
  }
  ASSERT_EQ(levels.size(), 3u);
  auto [lo, hi] = std::minmax_element(levels.begin(), levels.end());
  EXPECT_LE(*hi - *lo, 1.0) << "music tracks at different loudness";
}

TEST(ShippedSounds, StaySmall) {
  // Music is compressed, so a phone's download stays within its budget; the effects stay small.
  uintmax_t effects = 0;
  for (const Expected& e : kSounds) {
    uintmax_t size = fs::file_size(PathOf(e));
    if (e.bars)
      EXPECT_LT(size, 3u << 18) << e.file;  // 768 KiB
    else
      effects += size;
  }
  EXPECT_LT(effects, 4u << 20);
}

}  // namespace
}  // namespace tethered::audio
