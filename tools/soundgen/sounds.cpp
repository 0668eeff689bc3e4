#include "tools/soundgen/sounds.h"

#include "tools/soundgen/drive_sounds.h"
#include "tools/soundgen/instruments.h"
#include "tools/soundgen/music.h"

namespace soundgen {
namespace {

// --- Effects ----------------------------------------------------------------------------------

// A soft, rounded pop: a short sine falling in pitch over a tiny noise tick.
Mix Click() {
  Mix mix(0.09, false);
  Osc osc;
  Noise noise(11);
  Svf bp;
  mix.Render(0, 0.09, [&](double t) {
    double hz = 900.0 + 700.0 * std::exp(-t / 0.012);
    bp.Run(noise.Next(), 3200.0, 1.5);
    double tick = bp.band * std::exp(-t / 0.003) * 0.4;
    return (osc.Sine(hz) * std::exp(-t / 0.022) + tick) * std::min(1.0, t / 0.001);
  });
  FadeEdges(mix, 0.0005, 0.015);
  Normalize(mix, 0.7);
  return mix;
}

// Two rising blips, a cheerful "next".
Mix Step() {
  Mix mix(0.22, false);
  Mallet(mix, 0.0, 0.05, MidiToHz(88), 0.8);    // E6
  Mallet(mix, 0.065, 0.08, MidiToHz(95), 0.7);  // B6
  FadeEdges(mix, 0.0005, 0.03);
  Normalize(mix, 0.7);
  return mix;
}

// Descending "wah-wah-wah-waah" on a muted trumpet-like saw.
Mix Fail() {
  Mix mix(1.3, false);
  const double notes[] = {67, 66, 65, 64};  // G4 F#4 F4 E4
  const double starts[] = {0.0, 0.24, 0.48, 0.72};
  for (int i = 0; i < 4; ++i) {
    bool last = i == 3;
    double len = last ? 0.45 : 0.2;
    double hz = MidiToHz(notes[i]);
    Osc a, lfo;
    Svf f;
    Adsr env{0.02, 0.1, 0.85, last ? 0.12 : 0.04};
    mix.Render(starts[i], env.Length(len), [&, len, hz, last](double t) {
      double vib = last ? 1.0 + 0.012 * std::min(1.0, t / 0.15) * lfo.Sine(6.0) : 1.0;
      double wah = 0.5 - 0.5 * std::cos(kTwoPi * std::min(t / (len + 0.05), 1.0));
      f.Run(a.Saw(hz * vib), 350.0 + 1500.0 * wah, 2.5);
      return 0.8 * env.At(t, len) * f.low;
    });
  }
  FadeEdges(mix, 0.001, 0.05);
  Normalize(mix, 0.75);
  return mix;
}

// A bright arpeggiated bell chime.
Mix Savepoint() {
  Mix mix(1.0, false);
  const double notes[] = {84, 88, 91, 96};  // C6 E6 G6 C7
  for (int i = 0; i < 4; ++i) Bell(mix, 0.06 * i, 0.94 - 0.06 * i, MidiToHz(notes[i]), 0.6);
  Echo(mix, 0.11, 0.3, 0.25);
  FadeEdges(mix, 0.0005, 0.06);
  Normalize(mix, 0.75);
  return mix;
}

// Short brass fanfare over a major chord and a timpani-like boom.
Mix Complete() {
  Mix mix(1.45, false);
  struct N {
    double at, len, note;
  };
  const N melody[] = {{0.0, 0.09, 67}, {0.1, 0.09, 72}, {0.2, 0.09, 76},
                      {0.3, 0.28, 79}, {0.6, 0.1, 76},  {0.72, 0.55, 79}};
  for (const N& n : melody) Brass(mix, n.at, n.len, MidiToHz(n.note), 0.55);
  for (double note : {60.0, 64.0, 67.0}) Brass(mix, 0.72, 0.55, MidiToHz(note), 0.28);
  Kick(mix, 0.0, 0.5);
  Kick(mix, 0.72, 0.6);
  Noise noise(23);
  Hat(mix, 0.72, 0.25, true, noise);
  FadeEdges(mix, 0.001, 0.08);
  Normalize(mix, 0.85);
  return mix;
}

// A latch click then a creaking hinge: a jittery, slow pulse train through a resonant band.
Mix DoorOpen() {
  Mix mix(0.7, false);
  Noise noise(31);
  Svf latch;
  mix.Render(0.0, 0.04, [&](double t) {
    latch.Run(noise.Next(), 2500.0, 2.0);
    return 0.8 * latch.band * std::exp(-t / 0.006);
  });
  Svf body, air;
  double phase = 0;
  mix.Render(0.05, 0.6, [&](double t) {
    double rate = 55.0 + 35.0 * std::sin(kPi * t / 0.6) + 12.0 * noise.Next();
    phase += rate / kRate;
    double pulse = 0;
    if (phase >= 1.0) {
      phase -= 1.0;
      pulse = 0.6 + 0.4 * std::abs(noise.Next());  // uneven grabs of the hinge
    }
    body.Run(pulse, 900.0 + 500.0 * t, 9.0);
    air.Run(noise.Next(), 1400.0, 1.0);
    double env = std::sin(kPi * t / 0.6);
    return env * (4.0 * body.band + 0.04 * air.band);
  });
  FadeEdges(mix, 0.0005, 0.05);
  Normalize(mix, 0.7);
  return mix;
}

// A heavy thud and a latch.
Mix DoorClose() {
  Mix mix(0.42, false);
  Osc osc;
  Noise noise(37);
  OnePole lp;
  mix.Render(0.0, 0.4, [&](double t) {
    double hz = 60.0 + 90.0 * std::exp(-t / 0.03);
    double thud = osc.Sine(hz) * std::exp(-t / 0.09);
    double knock = lp.Low(noise.Next(), 700.0) * std::exp(-t / 0.03) * 2.0;
    return thud + knock;
  });
  Svf latch;
  mix.Render(0.03, 0.05, [&](double t) {
    latch.Run(noise.Next(), 3000.0, 2.5);
    return 0.5 * latch.band * std::exp(-t / 0.008);
  });
  FadeEdges(mix, 0.0005, 0.06);
  Normalize(mix, 0.8);
  return mix;
}

// A firm, mechanical press: low knock plus a short bright tick.
Mix ControlPress() {
  Mix mix(0.12, false);
  Osc osc;
  Noise noise(41);
  Svf bp;
  mix.Render(0.0, 0.12, [&](double t) {
    bp.Run(noise.Next(), 2600.0, 1.8);
    double knock = osc.Sine(220.0 - 80.0 * t / 0.12) * std::exp(-t / 0.02);
    double tick = bp.band * std::exp(-t / 0.004) * 1.5;
    return knock + tick;
  });
  FadeEdges(mix, 0.0005, 0.02);
  Normalize(mix, 0.7);
  return mix;
}

// Race-start beep.
Mix Countdown() { return Beep(0.28, {0.004, 0.05, 0.8, 0.06}, 0.2, 880.0, 0.25); }

// One second of engine hum. Every component repeats a whole number of times per second, and
// the noise is filtered around the buffer, so the end meets the start exactly.
Mix EngineLoop() {
  Mix mix(static_cast<size_t>(kRate), true);
  auto& s = mix.Samples();
  const size_t n = s.size();
  constexpr int kFundamental = 36;  // Hz: firing rate of an idling four-cylinder
  Noise noise(53);
  double phases[48];
  for (double& p : phases) p = (noise.Next() + 1.0) * kPi;
  for (size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kRate;
    double v = 0;
    for (int k = 1; k <= 48; ++k) {
      double amp = std::exp(-k / 10.0) / std::sqrt(k);
      if (k % 2 == 0) amp *= 1.6;  // the firing pulse
      v += amp * std::sin(kTwoPi * kFundamental * k * t + phases[k - 1]);
    }
    // Slow unevenness so it does not sound like a pure tone.
    double wobble = 1.0 + 0.07 * std::sin(kTwoPi * 3 * t) + 0.04 * std::sin(kTwoPi * 7 * t + 1.0);
    s[i] = v * wobble;
  }
  // Band-limited rumble: two passes of a circular low-pass, the first only settles the state.
  std::vector<double> white(n);
  for (double& w : white) w = noise.Next();
  OnePole lp1, lp2;
  std::vector<double> rumble(n);
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < n; ++i) rumble[i] = lp2.Low(lp1.Low(white[i], 400.0), 400.0);
  for (size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kRate;
    double pulse = 0.6 + 0.4 * std::sin(kTwoPi * kFundamental * 2 * t);
    s[i] += 2.2 * rumble[i] * pulse;
  }
  Normalize(mix, 0.6);
  return mix;
}

// --- Hazard warnings: each a loop the hazard repeats while its lamps flash ----------------------

// A level crossing's bell: one strike every half second, its tail dying before the next.
Mix CrossingBell() {
  Mix mix(0.5, true);
  Bell(mix, 0.04, 0.44, 1180.0, 0.8);
  Bell(mix, 0.04, 0.3, 2360.0 * 1.003, 0.15);
  Normalize(mix, 0.7);
  return mix;
}

// A crossing gate's alarm: a two-tone electronic pulse, high then low.
Mix GateAlarm() {
  Mix mix(0.6, true);
  const double tones[] = {988.0, 740.0};
  for (int i = 0; i < 2; ++i) {
    Osc a, b;
    Adsr env{0.006, 0.05, 0.8, 0.03};
    const double hz = tones[i];
    mix.Render(0.03 + 0.28 * i, env.Length(0.2), [&, hz](double t) {
      return env.At(t, 0.2) * (a.Triangle(hz) + 0.25 * b.Sine(3 * hz));
    });
  }
  Normalize(mix, 0.65);
  return mix;
}

// A swinging arm's klaxon: a rasping two-note horn through a resonant band.
Mix SwingHorn() {
  Mix mix(0.8, true);
  Osc a, b;
  Svf f;
  Adsr env{0.02, 0.1, 0.85, 0.06};
  mix.Render(0.05, env.Length(0.42), [&](double t) {
    f.Run(a.Saw(233.0) + 0.8 * b.Saw(294.0), 1400.0, 2.2);
    return env.At(t, 0.42) * f.band;
  });
  Normalize(mix, 0.7);
  return mix;
}

}  // namespace

std::vector<Sound> AllSounds() {
  std::vector<Sound> all = MusicSounds();
  std::vector<Sound> effects{
      {"click", Click},
      {"step", Step},
      {"fail", Fail},
      {"savepoint", Savepoint},
      {"complete", Complete},
      {"door_open", DoorOpen},
      {"door_close", DoorClose},
      {"control_press", ControlPress},
      {"countdown", Countdown},
      {"engine_loop", EngineLoop},
      {"crossing_bell", CrossingBell},
      {"gate_alarm", GateAlarm},
      {"swing_horn", SwingHorn},
  };
  all.insert(all.end(), effects.begin(), effects.end());
  for (const Sound& s : DriveSounds()) all.push_back(s);
  return all;
}

}  // namespace soundgen
