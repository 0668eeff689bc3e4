#pragma once
// Frame times of the window's loop: each frame's length, reported to the renderer's quality
// watch, and the percentiles and peak memory that --stats prints at exit.
#include <cstddef>
#include <string>
#include <vector>

namespace tethered {

class RenderSystem;

struct FrameTimeStats {
  size_t frames = 0;
  double p50 = 0, p90 = 0, p99 = 0;  // milliseconds
  long peakRssKb = 0;
};

// Percentiles by nearest rank over the frame times given in milliseconds.
FrameTimeStats SummariseFrameTimes(std::vector<double> frameMs);
long PeakRssKb();  // the process's peak resident memory so far
std::string FormatFrameStats(const FrameTimeStats& stats);

// The frames of one window: started and ended around each frame's work.
class FrameClock {
 public:
  // The display's refresh interval, the budget a frame is held against (60 Hz when unknown).
  void SetBudgetMs(double ms) { budgetMs_ = ms; }
  void Begin();
  // A paused game's frames are not held against the budget: they draw a still picture.
  void End(RenderSystem& render, bool paused);
  FrameTimeStats Summary() const { return SummariseFrameTimes(frameMs_); }

 private:
  double budgetMs_ = 1000.0 / 60.0;
  double start_ = 0;
  std::vector<double> frameMs_;
};

// Seconds on a steady clock, for frame lengths.
double WallSeconds();

}  // namespace tethered
