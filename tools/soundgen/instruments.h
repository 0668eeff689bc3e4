#pragma once
// The voices the music and effects are built from. Each writes one note or hit into a mix.
#include "tools/soundgen/synth.h"

namespace soundgen {

inline void Kick(Mix& mix, double at, double gain) {
  Osc osc;
  mix.Render(at, 0.4, [&](double t) {
    double hz = 48.0 + 120.0 * std::exp(-t / 0.028);
    double body = osc.Sine(hz) * std::exp(-t / 0.16) * std::min(1.0, t / 0.0005);
    double click = std::exp(-t / 0.002) * 0.3 * std::min(1.0, t / 0.0005);
    double fade = t > 0.35 ? 0.5 * (1.0 + std::cos(kPi * (t - 0.35) / 0.05)) : 1.0;
    return gain * (body + click) * fade;
  });
}

inline void Snare(Mix& mix, double at, double gain, Noise& noise) {
  Osc osc;
  Svf hp;
  mix.Render(at, 0.25, [&](double t) {
    hp.Run(noise.Next(), 1800.0, 0.7);
    double tone = osc.Sine(185.0 - 30.0 * t) * std::exp(-t / 0.04) * 0.55;
    double rattle = hp.high * std::exp(-t / 0.065);
    double fade = t > 0.2 ? 0.5 * (1.0 + std::cos(kPi * (t - 0.2) / 0.05)) : 1.0;
    return gain * (tone + rattle) * fade;
  });
}

inline void Hat(Mix& mix, double at, double gain, bool open, Noise& noise) {
  Svf hp;
  double decay = open ? 0.08 : 0.018;
  double length = open ? 0.3 : 0.08;
  mix.Render(at, length, [&](double t) {
    hp.Run(noise.Next(), 7500.0, 0.8);
    double fade = 0.5 * (1.0 + std::cos(kPi * t / length));
    return gain * hp.high * std::exp(-t / decay) * fade;
  });
}

// Wooden mallet: a sine with a quickly fading overtone at four times the pitch.
inline void Mallet(Mix& mix, double at, double seconds, double hz, double gain) {
  Osc a, b;
  double length = seconds + 0.25;
  mix.Render(at, length, [&](double t) {
    double env = std::min(1.0, t / 0.002) * std::exp(-t / (0.12 + 0.1 * seconds));
    double tail = t > length - 0.05 ? 0.5 * (1.0 + std::cos(kPi * (t - length + 0.05) / 0.05)) : 1;
    return gain * env * tail * (a.Sine(hz) + 0.35 * b.Sine(hz * 4.0) * std::exp(-t / 0.02));
  });
}

// Rounded bass: triangle with a sine an octave down, or a filtered saw with a plucked filter.
inline void Bass(Mix& mix, double at, double seconds, double hz, double gain, bool saw) {
  Osc a, b;
  Svf f;
  Adsr env{0.004, 0.15, saw ? 0.55 : 0.8, 0.05};
  mix.Render(at, env.Length(seconds), [&](double t) {
    double e = env.At(t, seconds);
    if (!saw) return gain * e * (0.75 * a.Triangle(hz) + 0.45 * b.Sine(hz * 0.5));
    f.Run(a.Saw(hz) + 0.5 * b.Pulse(hz * 0.5, 0.5), 250.0 + 1400.0 * std::exp(-t / 0.06), 1.4);
    return gain * e * f.low;
  });
}

// Lead: pulse or saw through a low-pass that opens with the note, with delayed vibrato.
inline void Lead(Mix& mix, double at, double seconds, double hz, double gain, bool saw) {
  Osc a, b, lfo;
  Svf f;
  Adsr env{0.008, 0.2, 0.65, 0.08};
  mix.Render(at, env.Length(seconds), [&](double t) {
    double vib = 1.0 + 0.006 * std::min(1.0, std::max(0.0, (t - 0.18) / 0.2)) * lfo.Sine(5.5);
    double raw =
        saw ? 0.6 * a.Saw(hz * vib) + 0.4 * b.Saw(hz * vib * 1.004) : a.Pulse(hz * vib, 0.25);
    f.Run(raw, hz * 2.0 + 3500.0 * std::exp(-t / 0.12), 0.9);
    return gain * env.At(t, seconds) * f.low;
  });
}

// Short stab for chords: two detuned saws with a closing filter.
inline void Stab(Mix& mix, double at, double seconds, double hz, double gain) {
  Osc a, b;
  Svf f;
  Adsr env{0.003, 0.08, 0.4, 0.05};
  mix.Render(at, env.Length(seconds), [&](double t) {
    f.Run(a.Saw(hz) + b.Saw(hz * 1.006), 600.0 + 2600.0 * std::exp(-t / 0.05), 1.1);
    return gain * env.At(t, seconds) * f.low;
  });
}

// Bell: inharmonic partials, the higher ones dying sooner.
inline void Bell(Mix& mix, double at, double seconds, double hz, double gain) {
  static constexpr double kRatio[] = {1.0, 2.0, 2.76, 4.07, 5.4};
  static constexpr double kAmp[] = {1.0, 0.5, 0.35, 0.2, 0.12};
  Osc osc[5];
  mix.Render(at, seconds, [&](double t) {
    double v = 0;
    for (int k = 0; k < 5; ++k)
      v += kAmp[k] * osc[k].Sine(hz * kRatio[k]) * std::exp(-t * (2.5 + 3.0 * k) / seconds);
    double attack = std::min(1.0, t / 0.0015);
    double tail =
        t > seconds - 0.04 ? 0.5 * (1.0 + std::cos(kPi * (t - seconds + 0.04) / 0.04)) : 1;
    return gain * v * attack * tail;
  });
}

// Brass-like: saw with a filter that swells in, for fanfares.
inline void Brass(Mix& mix, double at, double seconds, double hz, double gain) {
  Osc a, b, lfo;
  Svf f;
  Adsr env{0.025, 0.15, 0.8, 0.12};
  mix.Render(at, env.Length(seconds), [&](double t) {
    double e = env.At(t, seconds);
    double vib = 1.0 + 0.004 * std::min(1.0, t / 0.3) * lfo.Sine(6.0);
    f.Run(a.Saw(hz * vib) + 0.7 * b.Saw(hz * vib * 0.998), hz * (1.5 + 4.0 * e), 0.8);
    return gain * e * f.low;
  });
}

// A clean beep with its octave above, held for `gate` seconds under `env`, edges faded and
// brought to the effects' peak: the count-down's voice.
inline Mix Beep(double length, const Adsr& env, double gate, double hz, double octaveGain) {
  Mix mix(length, false);
  Osc a, b;
  mix.Render(0.0, env.Length(gate), [&](double t) {
    return env.At(t, gate) * (a.Sine(hz) + octaveGain * b.Sine(2 * hz));
  });
  FadeEdges(mix, 0.0005, 0.01);
  Normalize(mix, 0.7);
  return mix;
}

}  // namespace soundgen
