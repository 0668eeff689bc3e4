#pragma once
// Small deterministic synthesis kit: oscillators, envelopes, filters and a mix buffer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace soundgen {

inline constexpr int kRate = 44100;
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;

inline double MidiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Our own generator: std distributions differ between standard libraries.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  // Uniform in [-1, 1).
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  uint32_t state_;
};

// Band-limiting correction for a step at phase 0 (phase and dt in cycles).
inline double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// Phase-accumulating oscillator; frequency may change every sample.
struct Osc {
  double phase = 0;  // cycles, [0, 1)
  double Step(double hz) {
    double dt = hz / kRate;
    double p = phase;
    phase += dt;
    phase -= std::floor(phase);
    return p;
  }
  double Sine(double hz) { return std::sin(kTwoPi * Step(hz)); }
  double Triangle(double hz) {
    double p = Step(hz);
    return 1.0 - 4.0 * std::abs(p - 0.5);
  }
  double Saw(double hz) {
    double dt = hz / kRate;
    double p = Step(hz);
    return 2.0 * p - 1.0 - PolyBlep(p, dt);
  }
  double Pulse(double hz, double duty) {
    double dt = hz / kRate;
    double p = Step(hz);
    double v = p < duty ? 1.0 : -1.0;
    double q = p + (1.0 - duty);
    v += PolyBlep(p, dt) - PolyBlep(q - std::floor(q), dt);
    return v - (2.0 * duty - 1.0);  // centred: an uneven duty cycle carries DC
  }
};

// Linear attack, exponential-feeling decay to sustain, smooth release after the gate.
struct Adsr {
  double attack = 0.005, decay = 0.1, sustain = 0.7, release = 0.1;
  double At(double t, double gate) const {
    auto held = [&](double u) {
      if (u < attack) return u / attack;
      double d = (u - attack) / std::max(decay, 1e-6);
      return sustain + (1.0 - sustain) * std::exp(-3.0 * d);
    };
    if (t < gate) return held(t);
    double r = (t - gate) / std::max(release, 1e-6);
    if (r >= 1.0) return 0.0;
    // Cosine release ends with zero slope: no click when the note is cut.
    return held(gate) * 0.5 * (1.0 + std::cos(kPi * r));
  }
  double Length(double gate) const { return gate + release; }
};

// Topology-preserving state-variable filter; cutoff may move every sample.
struct Svf {
  double ic1 = 0, ic2 = 0;
  double low = 0, band = 0, high = 0;
  void Run(double x, double cutoffHz, double q) {
    double fc = std::clamp(cutoffHz, 10.0, kRate * 0.45);
    double g = std::tan(kPi * fc / kRate);
    double k = 1.0 / std::max(q, 0.1);
    double a1 = 1.0 / (1.0 + g * (g + k));
    double a2 = g * a1;
    double a3 = g * a2;
    double v3 = x - ic2;
    double v1 = a1 * ic1 + a2 * v3;
    double v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2.0 * v1 - ic1;
    ic2 = 2.0 * v2 - ic2;
    low = v2;
    band = v1;
    high = x - k * v1 - v2;
  }
};

struct OnePole {
  double y = 0;
  double Low(double x, double cutoffHz) {
    double a = 1.0 - std::exp(-kTwoPi * cutoffHz / kRate);
    y += a * (x - y);
    return y;
  }
};

// A mono mix. A loop buffer wraps writes past its end to its start, so tails of the last
// notes sound at the top of the next pass and the loop point is seamless.
class Mix {
 public:
  Mix(double seconds, bool loop)
      : samples_(static_cast<size_t>(std::llround(seconds * kRate)), 0.0), loop_(loop) {}
  explicit Mix(size_t frames, bool loop) : samples_(frames, 0.0), loop_(loop) {}

  size_t Size() const { return samples_.size(); }
  double Seconds() const { return static_cast<double>(samples_.size()) / kRate; }
  void Add(int64_t i, double v) {
    int64_t n = static_cast<int64_t>(samples_.size());
    if (loop_) {
      i %= n;
      if (i < 0) i += n;
    } else if (i < 0 || i >= n) {
      return;
    }
    samples_[static_cast<size_t>(i)] += v;
  }
  // Writes `render(t)` for t in [0, seconds) starting at `start` seconds.
  template <class F>
  void Render(double start, double seconds, F&& render) {
    int64_t first = std::llround(start * kRate);
    int64_t count = std::llround(seconds * kRate);
    for (int64_t j = 0; j < count; ++j) Add(first + j, render(static_cast<double>(j) / kRate));
  }
  std::vector<double>& Samples() { return samples_; }
  bool Loop() const { return loop_; }

 private:
  std::vector<double> samples_;
  bool loop_;
};

// Feedback echo; on a loop buffer it runs over the buffer twice so the echo wraps too.
inline void Echo(Mix& mix, double delaySeconds, double feedback, double wet) {
  auto& s = mix.Samples();
  size_t n = s.size();
  size_t d = static_cast<size_t>(std::llround(delaySeconds * kRate));
  if (d == 0 || d >= n) return;
  std::vector<double> line(n, 0.0);
  int passes = mix.Loop() ? 3 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (size_t i = 0; i < n; ++i) {
      double delayed = i >= d ? line[i - d] : (mix.Loop() ? line[n - d + i] : 0.0);
      line[i] = s[i] + delayed * feedback;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    double delayed = i >= d ? line[i - d] : (mix.Loop() ? line[n - d + i] : 0.0);
    s[i] += wet * delayed;
  }
}

// Raised-cosine fades so one-shots begin and end at silence.
inline void FadeEdges(Mix& mix, double inSeconds, double outSeconds) {
  auto& s = mix.Samples();
  size_t n = s.size();
  size_t in = std::min(n, static_cast<size_t>(inSeconds * kRate));
  size_t out = std::min(n, static_cast<size_t>(outSeconds * kRate));
  for (size_t i = 0; i < in; ++i) s[i] *= 0.5 * (1.0 - std::cos(kPi * i / in));
  for (size_t i = 0; i < out; ++i) s[n - 1 - i] *= 0.5 * (1.0 - std::cos(kPi * i / out));
}

inline void Normalize(Mix& mix, double peak) {
  auto& s = mix.Samples();
  double m = 0;
  for (double v : s) m = std::max(m, std::abs(v));
  if (m <= 0) return;
  double k = peak / m;
  for (double& v : s) v *= k;
}

inline std::vector<int16_t> ToPcm(Mix& mix) {
  std::vector<int16_t> out;
  out.reserve(mix.Size());
  for (double v : mix.Samples()) {
    double c = std::clamp(v, -1.0, 1.0) * 32767.0;
    out.push_back(static_cast<int16_t>(std::lround(c)));
  }
  return out;
}

}  // namespace soundgen
