// Measures WAV and Ogg Vorbis files: length, peak and RMS in dBFS, DC offset, and how the last
// sample meets the first (what a loop hears at its seam). With --window S, the RMS of each S-second
// stretch too. Usage: tethered_soundstat [--window S] [FILE.wav | FILE.ogg | DIR]...   (default:
// the project's sounds)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/audio/ogg.h"

namespace {

namespace fs = std::filesystem;

// Full scale, 1.0, reads 0 dB and 0.5 about -6.0. Zero has no logarithm, so silence reads -120,
// below the -90.3 of a peak of one sample unit.
double Db(double v) { return v > 0 ? 20.0 * std::log10(v) : -120.0; }

struct Measure {
  double seconds = 0, peak = 0, rms = 0, mean = 0;
  int wrapStep = 0;   // |first - last|, in sample units
  int localStep = 0;  // largest step among the two samples either side of the seam
  int maxStep = 0;    // largest step anywhere
};

// Runs over the samples as one sequence, whatever the channel count. An empty clip returns early
// with zero levels, which keeps the divisions by the sample count below valid.
Measure Take(const tethered::audio::ClipData& clip) {
  Measure m;
  const auto& s = clip.samples;
  m.seconds = clip.Length();
  if (s.empty()) return m;
  double sq = 0, sum = 0;
  int peak = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    peak = std::max(peak, std::abs(int(s[i])));
    sum += s[i];
    sq += double(s[i]) * s[i];
    if (i > 0) m.maxStep = std::max(m.maxStep, std::abs(int(s[i]) - int(s[i - 1])));
  }
  const double n = static_cast<double>(s.size());
  m.peak = peak / 32768.0;
  m.rms = std::sqrt(sq / n) / 32768.0;
  m.mean = sum / n / 32768.0;
  size_t k = s.size();
  // The local step reads three samples in from each end, so a shorter clip leaves both seam
  // figures at 0.
  if (k >= 3) {
    m.wrapStep = std::abs(int(s[0]) - int(s[k - 1]));
    // A seam step well above the local one stands out as a click. For 0, 10, 15, 20, 12 the seam
    // step is 12 and the local one 10.
    m.localStep =
        std::max({std::abs(int(s[1]) - int(s[0])), std::abs(int(s[k - 1]) - int(s[k - 2])),
                  std::abs(int(s[2]) - int(s[1])), std::abs(int(s[k - 2]) - int(s[k - 3]))});
  }
  return m;
}

bool IsSound(const fs::path& p) { return p.extension() == ".wav" || p.extension() == ".ogg"; }

}  // namespace

int main(int argc, char** argv) {
  double window = 0;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // As the last argument, with no value after it, --window falls through to the usage message.
    if (a == "--window" && i + 1 < argc) {
      window = std::atof(argv[++i]);
      // atof gives 0 for text that is not a number, and the negated test turns away NaN as well.
      if (!(window > 0)) {
        std::fprintf(stderr, "--window needs a positive number of seconds\n");
        return 2;
      }
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "usage: %s [--window S] [FILE.wav | FILE.ogg | DIR]...\n", argv[0]);
      return 2;
    } else if (fs::is_directory(a)) {
      for (const auto& entry : fs::directory_iterator(a))
        if (IsSound(entry.path())) files.push_back(entry.path());
    } else {
      // A path that does not exist is kept here and reported when loading it fails.
      files.emplace_back(a);
    }
  }
  // Also reached when only --window was given or the named directories held no sounds.
  if (argc == 1 || files.empty()) {
    for (const auto& entry : fs::directory_iterator(fs::path(TETHERED_ASSET_DIR) / "sounds"))
      if (IsSound(entry.path())) files.push_back(entry.path());
  }
  // Directory iteration has no set order; sorting keeps reports comparable between runs.
  std::sort(files.begin(), files.end());
  std::printf("| file | bytes | rate | length | peak | RMS | DC | seam step / local / max |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
  int failed = 0;
  for (const fs::path& f : files) {
    std::string error;
    auto clip = tethered::audio::LoadSound(f.string(), &error);
    if (!clip) {
      std::fprintf(stderr, "%s: %s\n", f.string().c_str(), error.c_str());
      ++failed;
      continue;
    }
    Measure m = Take(*clip);
    // With an error code, a failed size query prints 0 bytes instead of throwing.
    std::error_code ec;
    uintmax_t bytes = fs::file_size(f, ec);
    std::printf("| %s | %ju | %d Hz | %.3f s | %.1f dBFS | %.1f dBFS | %+.5f | %d / %d / %d |\n",
                f.filename().string().c_str(), ec ? uintmax_t(0) : bytes, clip->sampleRate,
                m.seconds, Db(m.peak), Db(m.rms), m.mean, m.wrapStep, m.localStep, m.maxStep);
    if (window > 0 && clip->sampleRate > 0 && clip->channels == 1) {
      const auto& s = clip->samples;
      // Half a second at 22,050 Hz is 11,025 samples. A window shorter than one sample truncates
      // to 0, and the loop's step test then prevents an endless loop.
      size_t step = static_cast<size_t>(window * clip->sampleRate);
      for (size_t from = 0; step > 0 && from < s.size(); from += step) {
        size_t to = std::min(s.size(), from + step);
        double sq = 0;
        for (size_t i = from; i < to; ++i) sq += double(s[i]) * s[i];
        // The last stretch may be short, so it is averaged over its own length.
        std::printf("|   %.1f-%.1f s | | | | | %.1f dBFS | | |\n", double(from) / clip->sampleRate,
                    double(to) / clip->sampleRate, Db(std::sqrt(sq / double(to - from)) / 32768.0));
      }
    }
  }
  return failed ? 1 : 0;
}
