#pragma once
// The engine's clocks.
#include <cstdint>

namespace tethered {

// Scaled and unscaled clocks of the current frame.
struct Time {
  // Fixed steps (components' FixedUpdate, then the physics step) advance in steps of this much
  // scaled time, at most kMaxFixedStepsPerFrame a frame; time scale 0 takes none.
  static constexpr double kFixedStep = 1.0 / 60.0;
  static constexpr int kMaxFixedStepsPerFrame = 5;

  double deltaTime = 0;          // scaled duration of this frame
  double unscaledDeltaTime = 0;  // wall duration of this frame (1/60 headless)
  double time = 0;               // scaled seconds since start, at the start of this frame
  double unscaledTime = 0;       // unscaled seconds since start
  double timeScale = 1;
  uint64_t frameCount = 0;
  uint64_t fixedStepCount = 0;  // fixed steps taken since start
};

}  // namespace tethered
