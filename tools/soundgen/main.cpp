// Writes the game's synthesised sounds as mono 16-bit WAV files (effects at 44.1 kHz, music
// at 22.05 kHz).
// Usage: tethered_soundgen [output-dir]   (default: the project's assets/sounds)
#include <cstdio>
#include <filesystem>
#include <string>

#include "runtime/audio/wav.h"
#include "tools/soundgen/sounds.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  // A flag is never a folder: "--help" should not become one full of sounds.
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    const bool asked =
        argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help");
    std::fprintf(asked ? stdout : stderr, "usage: %s [output-dir]\n", argv[0]);
    return asked ? 0 : 2;
  }
  fs::path dir = argc == 2 ? fs::path(argv[1]) : fs::path(TETHERED_ASSET_DIR) / "sounds";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "cannot create %s: %s\n", dir.string().c_str(), ec.message().c_str());
    return 1;
  }
  size_t total = 0;
  for (const soundgen::Sound& sound : soundgen::AllSounds()) {
    soundgen::Mix mix = sound.make();
    tethered::audio::ClipData clip;
    clip.name = sound.name;
    clip.sampleRate = sound.rate;
    clip.channels = 1;
    clip.samples = soundgen::ToPcm(mix);
    std::string path = (dir / (std::string(sound.name) + ".wav")).string();
    std::string error;
    if (!tethered::audio::WriteWav(path, clip, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    // Read it back through the game's own loader so a bad file never gets committed.
    auto back = tethered::audio::LoadWav(path, &error);
    if (!back || back->samples != clip.samples) {
      std::fprintf(stderr, "%s: does not read back: %s\n", path.c_str(), error.c_str());
      return 1;
    }
    size_t bytes = static_cast<size_t>(fs::file_size(path));
    total += bytes;
    std::printf("%-14s %6.3f s %8zu bytes\n", sound.name, clip.Length(), bytes);
  }
  std::printf("total %zu bytes in %s\n", total, dir.string().c_str());
  return 0;
}
