#include "tools/soundgen/sounds.h"

#include "tools/soundgen/instruments.h"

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
Mix Countdown() {
  Mix mix(0.28, false);
  Osc a, b;
  Adsr env{0.004, 0.05, 0.8, 0.06};
  mix.Render(0.0, env.Length(0.2),
             [&](double t) { return env.At(t, 0.2) * (a.Sine(880.0) + 0.25 * b.Sine(1760.0)); });
  FadeEdges(mix, 0.0005, 0.01);
  Normalize(mix, 0.7);
  return mix;
}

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

// --- Music ------------------------------------------------------------------------------------

struct Note {
  double beat, beats, midi;
};

struct Song {
  double bpm;
  int bars;
  double Beat() const { return 60.0 / bpm; }
  double Seconds() const { return bars * 4 * Beat(); }
};

// Cheerful: C major, bouncy bass, mallet off-beats, a pulse lead, light drums.
Mix MenuMusic() {
  const Song song{150.0, 8};
  const double beat = song.Beat();
  Mix mix(song.Seconds(), true);
  // Chord per half bar: root (bass octave) and triad (middle octave).
  struct Chord {
    double root;
    double triad[3];
  };
  const Chord C{48, {60, 64, 67}}, G{43, {59, 62, 67}}, Am{45, {60, 64, 69}}, F{41, {60, 65, 69}};
  const Chord halves[16] = {C, C, G, G, Am, Am, F, F, C, C, G, G, F, G, C, C};
  for (int h = 0; h < 16; ++h) {
    const Chord& ch = halves[h];
    double b0 = h * 2.0;
    // Bass: root, fifth on the half-bar's second beat.
    Bass(mix, b0 * beat, 0.8 * beat, MidiToHz(ch.root), 0.42, false);
    Bass(mix, (b0 + 1) * beat, 0.45 * beat, MidiToHz(ch.root + 7), 0.34, false);
    Bass(mix, (b0 + 1.5) * beat, 0.4 * beat, MidiToHz(ch.root + 12), 0.26, false);
    // Mallet chords on the off-beats.
    for (double off : {0.5, 1.5})
      for (double note : ch.triad) Mallet(mix, (b0 + off) * beat, 0.2 * beat, MidiToHz(note), 0.13);
  }
  const Note melody[] = {
      {0, 0.5, 79},    {0.5, 0.5, 76},  {1, 0.5, 79},    {1.5, 1, 84},    {2.5, 0.5, 83},
      {3, 0.5, 81},    {3.5, 0.5, 79},  {4, 0.5, 83},    {4.5, 0.5, 79},  {5, 0.5, 74},
      {5.5, 1, 79},    {6.5, 0.5, 81},  {7, 1, 83},      {8, 0.5, 84},    {8.5, 0.5, 81},
      {9, 0.5, 76},    {9.5, 1, 81},    {10.5, 0.5, 79}, {11, 0.5, 81},   {11.5, 0.5, 83},
      {12, 1, 84},     {13, 0.5, 81},   {13.5, 0.5, 77}, {14, 1, 81},     {15, 1, 79},
      {16, 0.5, 76},   {16.5, 0.5, 79}, {17, 0.5, 84},   {17.5, 1, 88},   {18.5, 0.5, 86},
      {19, 0.5, 84},   {19.5, 0.5, 79}, {20, 0.5, 86},   {20.5, 0.5, 83}, {21, 0.5, 79},
      {21.5, 0.5, 83}, {22, 1, 86},     {23, 1, 83},     {24, 0.5, 81},   {24.5, 0.5, 84},
      {25, 0.5, 81},   {25.5, 0.5, 77}, {26, 0.5, 79},   {26.5, 0.5, 83}, {27, 1, 86},
      {28, 1.5, 84},   {29.5, 0.5, 83}, {30, 0.5, 79},   {30.5, 0.5, 76}, {31, 1, 74},
  };
  Mix lead(mix.Size(), true);
  for (const Note& n : melody)
    Lead(lead, n.beat * beat, n.beats * beat * 0.85, MidiToHz(n.midi), 0.3, false);
  Echo(lead, beat * 0.75, 0.3, 0.22);
  for (size_t i = 0; i < mix.Size(); ++i) mix.Samples()[i] += lead.Samples()[i];
  Noise noise(61);
  for (int b = 0; b < song.bars * 4; ++b) {
    if (b % 2 == 0) Kick(mix, b * beat, 0.55);
    if (b % 2 == 1) Snare(mix, b * beat, 0.22, noise);
    Hat(mix, b * beat, 0.05, false, noise);
    Hat(mix, (b + 0.5) * beat, 0.08, false, noise);
  }
  Normalize(mix, 0.7);
  return mix;
}

// Driving: A minor, pumping eighth-note saw bass, four-on-the-floor, saw lead, stabs.
Mix LevelMusic() {
  const Song song{168.0, 8};
  const double beat = song.Beat();
  Mix mix(song.Seconds(), true);
  struct Chord {
    double root;
    double triad[3];
  };
  const Chord Am{45, {57, 60, 64}}, F{41, {57, 60, 65}}, C{48, {55, 60, 64}}, G{43, {55, 59, 62}},
      E{40, {56, 59, 64}};
  const Chord bars[8] = {Am, F, C, G, Am, F, G, E};
  for (int bar = 0; bar < 8; ++bar) {
    const Chord& ch = bars[bar];
    for (int e = 0; e < 8; ++e) {
      double b = bar * 4 + e * 0.5;
      double note = ch.root + (e % 2 == 1 ? 12 : 0);
      Bass(mix, b * beat, 0.42 * beat, MidiToHz(note), 0.36, true);
    }
    // Off-beat stabs on beats 2-and and 4-and, the push of the groove.
    for (double off : {1.5, 3.5})
      for (double note : ch.triad)
        Stab(mix, (bar * 4 + off) * beat, 0.3 * beat, MidiToHz(note), 0.1);
  }
  const Note melody[] = {
      {0, 1.5, 76},    {1.5, 0.5, 74}, {2, 1, 72},     {3, 1, 71},  {4, 2, 69},  {6, 1, 72},
      {7, 1, 74},      {8, 1.5, 76},   {9.5, 0.5, 79}, {10, 1, 76}, {11, 1, 72}, {12, 2, 74},
      {14, 2, 71},     {16, 1, 76},    {17, 1, 81},    {18, 1, 79}, {19, 1, 76}, {20, 1.5, 77},
      {21.5, 0.5, 76}, {22, 1, 72},    {23, 1, 69},    {24, 1, 71}, {25, 1, 74}, {26, 1, 79},
      {27, 1, 77},     {28, 2, 76},    {30, 1, 80},    {31, 1, 83},
  };
  Mix lead(mix.Size(), true);
  for (const Note& n : melody)
    Lead(lead, n.beat * beat, n.beats * beat * 0.9, MidiToHz(n.midi), 0.26, true);
  Echo(lead, beat * 0.5, 0.25, 0.18);
  for (size_t i = 0; i < mix.Size(); ++i) mix.Samples()[i] += lead.Samples()[i];
  Noise noise(67);
  for (int b = 0; b < song.bars * 4; ++b) {
    Kick(mix, b * beat, 0.6);
    if (b % 2 == 1) Snare(mix, b * beat, 0.3, noise);
    Hat(mix, (b + 0.5) * beat, 0.1, true, noise);
    for (double q : {0.25, 0.75}) Hat(mix, (b + q) * beat, 0.04, false, noise);
  }
  Normalize(mix, 0.72);
  return mix;
}

}  // namespace

std::vector<Sound> AllSounds() {
  return {
      {"menu_music", MenuMusic},
      {"level_music", LevelMusic},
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
  };
}

}  // namespace soundgen
