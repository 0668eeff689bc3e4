// The floor under the game's window figures: an SDL2 window of the same size with a GL 3.3 core
// context that only clears and swaps, timed like the game's frames and printed in the same form
// as `tethered --stats`, so the two can be set side by side (bench/window_bench.sh).
#include <SDL2/SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Nearest rank, as the game's own statistics.
double Rank(const std::vector<double>& sorted, double p) {
  const size_t n = sorted.size();
  size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(n)));
  return sorted[std::clamp<size_t>(i, 1, n) - 1];
}

}  // namespace

int main(int argc, char** argv) {
  int width = 1280, height = 720;
  double seconds = 10;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--seconds")
      seconds = std::atof(argv[i + 1]);
    else if (a == "--width")
      width = std::atoi(argv[i + 1]);
    else if (a == "--height")
      height = std::atoi(argv[i + 1]);
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "empty_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_Window* window =
      SDL_CreateWindow("empty", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                       SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) {
    std::fprintf(stderr, "empty_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetSwapInterval(1);
  using ClearColor = void (*)(float, float, float, float);
  using Clear = void (*)(unsigned);
  auto clearColor = reinterpret_cast<ClearColor>(SDL_GL_GetProcAddress("glClearColor"));
  auto clear = reinterpret_cast<Clear>(SDL_GL_GetProcAddress("glClear"));
  std::vector<double> frames;
  const double start = Now();
  int n = 0;
  while (Now() - start < seconds) {
    const double t0 = Now();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    clearColor(0.1f * (n++ % 2), 0.2f, 0.3f, 1);
    clear(0x00004000 | 0x00000100);  // colour and depth
    SDL_GL_SwapWindow(window);
    frames.push_back((Now() - t0) * 1000.0);
  }
  std::sort(frames.begin(), frames.end());
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  std::printf(
      "frame time over %zu frames: p50 %.2f ms, p90 %.2f ms, p99 %.2f ms; peak resident memory "
      "%.1f MB\n",
      frames.size(), Rank(frames, 0.5), Rank(frames, 0.9), Rank(frames, 0.99),
      static_cast<double>(u.ru_maxrss) / 1024.0);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
