/*
 * Measures frames on a steady clock and turns the kept lengths into percentiles. Begin stores the
 * start that End subtracts, so the two must be called in pairs around a frame. Summary sorts a
 * copy, leaving the record in order.
 */
#include "runtime/window/frame_stats.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "runtime/render/render_system.h"

namespace tethered {

FrameTimeStats SummariseFrameTimes(std::vector<double> ms) {
  FrameTimeStats s;
  s.frames = ms.size();
  s.peakRssKb = PeakRssKb();
  // Must come before rank, whose clamp needs at least one frame; peak memory is already filled in.
  if (ms.empty()) return s;
  std::sort(ms.begin(), ms.end());
  // For 5 frames, p50 gives ceil(2.5) = 3, so ms[2], the middle one.
  auto rank = [&](double p) {
    const size_t n = ms.size();
    size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(n)));
    i = std::clamp<size_t>(i, 1, n);
    return ms[i - 1];
  };
  s.p50 = rank(0.50);
  s.p90 = rank(0.90);
  s.p99 = rank(0.99);
  return s;
}

long PeakRssKb() {
  rusage u{};
  if (getrusage(RUSAGE_SELF, &u) != 0) return 0;
  return u.ru_maxrss;  // kilobytes on Linux
}

std::string FormatFrameStats(const FrameTimeStats& s) {
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "frame time over %zu frames: p50 %.2f ms, p90 %.2f ms, p99 %.2f ms; peak resident "
                "memory %.1f MB",
                s.frames, s.p50, s.p90, s.p99, static_cast<double>(s.peakRssKb) / 1024.0);
  return buf;
}

double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void FrameClock::Begin() {
  if (frameMs_.capacity() == 0) frameMs_.reserve(4096);
  start_ = WallSeconds();
}

void FrameClock::End(RenderSystem& render, bool paused) {
  frameMs_.push_back((WallSeconds() - start_) * 1000.0);
  // A paused frame is still recorded above and counts in the percentiles.
  if (!paused) render.ReportFrameTime(frameMs_.back(), budgetMs_);
}

}  // namespace tethered
