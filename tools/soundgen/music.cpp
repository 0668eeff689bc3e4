#include "tools/soundgen/music.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "tools/soundgen/instruments.h"

namespace soundgen {
namespace {

// --- Voices only the music uses ---------------------------------------------------------------

// Warm pad: two detuned saws and a sub triangle behind a slowly breathing low-pass.
void Pad(Mix& mix, double at, double seconds, double hz, double gain) {
  Osc a, b, c, lfo;
  Svf f;
  Adsr env{0.4, 0.6, 0.8, 0.7};
  mix.Render(at, env.Length(seconds), [&](double t) {
    double raw = a.Saw(hz * 0.996) + b.Saw(hz * 1.004) + 0.6 * c.Triangle(hz * 0.5);
    f.Run(raw, 700.0 + 350.0 * (1.0 + lfo.Sine(0.23)), 0.7);
    return gain * env.At(t, seconds) * f.low;
  });
}

// Crash cymbal: bright noise with a long tail.
void Crash(Mix& mix, double at, double gain, Noise& noise) {
  Svf hp, bp;
  const double length = 1.8;
  mix.Render(at, length, [&](double t) {
    double n = noise.Next();
    hp.Run(n, 4200.0, 0.7);
    bp.Run(n, 6500.0, 2.0);
    double env = std::min(1.0, t / 0.002) * std::exp(-t / 0.5);
    double fade = 0.5 * (1.0 + std::cos(kPi * t / length));
    return gain * (hp.high + 0.4 * bp.band) * env * fade;
  });
}

// Noise swell into the next section: the band rises and the level grows.
void Riser(Mix& mix, double at, double seconds, double gain, Noise& noise) {
  Svf bp;
  mix.Render(at, seconds, [&](double t) {
    double u = t / seconds;
    bp.Run(noise.Next(), 300.0 * std::pow(25.0, u), 1.6);
    double tail = u > 0.97 ? 0.5 * (1.0 + std::cos(kPi * (u - 0.97) / 0.03)) : 1.0;
    return gain * u * u * bp.band * tail;
  });
}

// --- Arrangement ------------------------------------------------------------------------------

struct Note {
  double beat, beats;
  int midi;
};

struct Chord {
  int root;  // the bass note, around the second octave
  bool minor;
  // The triad within [low, low + 12): close voicing that moves little from chord to chord.
  std::vector<int> Triad(int low) const {
    int pc[3] = {root, root + (minor ? 3 : 4), root + 7};
    std::vector<int> notes;
    for (int p : pc) {
      int n = low + ((p - low) % 12 + 12) % 12;
      notes.push_back(n);
    }
    std::sort(notes.begin(), notes.end());
    return notes;
  }
};

// What plays in a section. Each layer is one instrument's part.
enum Layer : unsigned {
  kKickHalf = 1u << 0,    // beats 1 and 3
  kKickFour = 1u << 1,    // every beat
  kSnare = 1u << 2,       // beats 2 and 4
  kHats = 1u << 3,        // eighths
  kHatsBusy = 1u << 4,    // sixteenths and an open hat on the off-beat
  kBassLong = 1u << 5,    // one long note a bar
  kBassBounce = 1u << 6,  // root, fifth, octave
  kBassPump = 1u << 7,    // driving eighths
  kPad = 1u << 8,         // held chords
  kArp = 1u << 9,         // mallet arpeggio in eighths
  kStabs = 1u << 10,      // off-beat chord stabs
  kLead = 1u << 11,       // the section's melody on the lead
  kBells = 1u << 12,      // the section's melody on bells
  kFill = 1u << 13,       // snare roll over the last bar
  kRiser = 1u << 14,      // noise swell over the last two bars
  kCrash = 1u << 15,      // cymbal on the first beat
  kBrass = 1u << 16,      // held brass chords on every other bar
};

struct Section {
  const char* name;
  int bars;
  unsigned layers;
  std::vector<Chord> chords;  // one per bar, repeating
  std::vector<Note> melody;   // beats from the section's start, repeating every `melodyBars`
  int melodyBars = 8;
};

struct Style {
  double bpm;
  bool sawLead, sawBass;
  double lead, bass, kick, snare, hats, pad, arp, stabs, bells, brass;
  uint32_t seed;
  double targetRms;  // of the whole track after mastering
};

double Hz(int midi) { return MidiToHz(midi); }

// Anti-aliased halving of the rate: a windowed-sinc low-pass below the new Nyquist frequency,
// run around the loop so the loop point stays seamless.
Mix HalfRate(Mix& in) {
  const auto& s = in.Samples();
  const int64_t n = static_cast<int64_t>(s.size());
  constexpr int kHalf = 48;
  const double cutoff = 0.45 * kMusicRate / kRate;  // cycles per input sample
  double taps[2 * kHalf + 1];
  double sum = 0;
  for (int k = -kHalf; k <= kHalf; ++k) {
    double x = kTwoPi * cutoff * k;
    double sinc = k == 0 ? 1.0 : std::sin(x) / x;
    double w =
        0.42 + 0.5 * std::cos(kPi * k / (kHalf + 1)) + 0.08 * std::cos(kTwoPi * k / (kHalf + 1));
    taps[k + kHalf] = sinc * w;
    sum += taps[k + kHalf];
  }
  for (double& t : taps) t /= sum;
  Mix out(static_cast<size_t>(n / 2), true);
  auto& o = out.Samples();
  for (int64_t i = 0; i < n / 2; ++i) {
    double acc = 0;
    for (int k = -kHalf; k <= kHalf; ++k) {
      int64_t j = ((2 * i + k) % n + n) % n;
      acc += taps[k + kHalf] * s[static_cast<size_t>(j)];
    }
    o[static_cast<size_t>(i)] = acc;
  }
  return out;
}

double Rms(const std::vector<double>& s, size_t from, size_t to) {
  double sq = 0;
  for (size_t i = from; i < to; ++i) sq += s[i] * s[i];
  return to > from ? std::sqrt(sq / static_cast<double>(to - from)) : 0.0;
}

double Db(double v) { return v > 0 ? 20.0 * std::log10(v) : -120.0; }

// Brings the track to its loudness, then holds the peaks under the ceiling with a gain curve
// that never rises above what any sample near it allows (a minimum then a mean over the same
// reach), so nothing clips and nothing audibly pumps.
void Master(Mix& mix, double targetRms, double ceiling) {
  auto& s = mix.Samples();
  const size_t n = s.size();
  // No DC and no rumble below hearing: a 15 Hz high-pass run twice around the loop, the first
  // pass only to settle its state at the seam.
  {
    const double a = std::exp(-kTwoPi * 15.0 / kMusicRate);
    double x1 = s[n - 1], y = 0;
    std::vector<double> out(n);
    for (int pass = 0; pass < 2; ++pass)
      for (size_t i = 0; i < n; ++i) {
        y = a * (y + s[i] - x1);
        x1 = s[i];
        out[i] = y;
      }
    s = std::move(out);
  }
  for (int pass = 0; pass < 3; ++pass) {
    double rms = Rms(s, 0, n);
    if (rms <= 0) return;
    double k = targetRms / rms;
    for (double& v : s) v *= k;
    std::vector<double> need(n);
    bool over = false;
    for (size_t i = 0; i < n; ++i) {
      double a = std::abs(s[i]);
      need[i] = a > ceiling ? ceiling / a : 1.0;
      over = over || a > ceiling;
    }
    if (!over) return;
    const int64_t reach = kMusicRate / 250;  // 4 ms either side
    const int64_t nn = static_cast<int64_t>(n);
    std::vector<double> low(n, 1.0);
    for (size_t i = 0; i < n; ++i) {
      if (need[i] >= 1.0) continue;
      for (int64_t d = -reach; d <= reach; ++d) {
        size_t j = static_cast<size_t>(((static_cast<int64_t>(i) + d) % nn + nn) % nn);
        low[j] = std::min(low[j], need[i]);
      }
    }
    for (size_t i = 0; i < n; ++i) {
      double acc = 0;
      for (int64_t d = -reach / 2; d <= reach / 2; ++d)
        acc += low[static_cast<size_t>(((static_cast<int64_t>(i) + d) % nn + nn) % nn)];
      s[i] *= acc / static_cast<double>(reach + 1);
    }
  }
  double peak = 0;
  for (double v : s) peak = std::max(peak, std::abs(v));
  if (peak > ceiling)
    for (double& v : s) v *= ceiling / peak;
}

Mix Arrange(const char* title, const Style& st, const std::vector<Section>& sections) {
  const double beat = 60.0 / st.bpm;
  int totalBars = 0;
  for (const Section& sec : sections) totalBars += sec.bars;
  // An even number of samples so the halved loop keeps its length exactly.
  size_t frames = static_cast<size_t>(std::llround(totalBars * 4 * beat * kRate));
  frames += frames % 2;
  Mix mix(frames, true);
  Mix lead(frames, true);
  Noise noise(st.seed);

  int barAt = 0;
  for (const Section& sec : sections) {
    const unsigned L = sec.layers;
    for (int bar = 0; bar < sec.bars; ++bar) {
      const Chord& ch = sec.chords[static_cast<size_t>(bar) % sec.chords.size()];
      const double b0 = (barAt + bar) * 4.0;  // beat of the bar's start
      auto at = [&](double beats) { return (b0 + beats) * beat; };
      const bool lastBar = bar == sec.bars - 1;
      const bool fillBar = lastBar && (L & kFill);

      // Drums.
      for (int q = 0; q < 4; ++q) {
        if ((L & kKickFour) || ((L & kKickHalf) && q % 2 == 0)) Kick(mix, at(q), st.kick);
        if ((L & kSnare) && q % 2 == 1 && !(fillBar && q == 3)) Snare(mix, at(q), st.snare, noise);
        if (L & kHatsBusy) {
          for (double s16 : {0.0, 0.25, 0.75}) Hat(mix, at(q + s16), st.hats * 0.6, false, noise);
          Hat(mix, at(q + 0.5), st.hats, true, noise);
        } else if (L & kHats) {
          Hat(mix, at(q), st.hats * 0.7, false, noise);
          Hat(mix, at(q + 0.5), st.hats, false, noise);
        }
      }
      if (fillBar)
        for (int k = 0; k < 8; ++k)
          Snare(mix, at(2.0 + k * 0.25), st.snare * (0.35 + 0.09 * k), noise);
      if ((L & kCrash) && bar == 0) Crash(mix, at(0), st.hats * 2.2, noise);
      if ((L & kRiser) && bar == sec.bars - 2) Riser(mix, at(0), 8 * beat, st.hats * 2.5, noise);

      // Bass.
      if (L & kBassLong) Bass(mix, at(0), 3.6 * beat, Hz(ch.root), st.bass, st.sawBass);
      if (L & kBassBounce) {
        Bass(mix, at(0), 0.9 * beat, Hz(ch.root), st.bass, st.sawBass);
        Bass(mix, at(1.5), 0.4 * beat, Hz(ch.root + 7), st.bass * 0.8, st.sawBass);
        Bass(mix, at(2), 0.9 * beat, Hz(ch.root), st.bass, st.sawBass);
        Bass(mix, at(3), 0.4 * beat, Hz(ch.root + 12), st.bass * 0.7, st.sawBass);
        Bass(mix, at(3.5), 0.4 * beat, Hz(ch.root + 7), st.bass * 0.75, st.sawBass);
      }
      if (L & kBassPump)
        for (int e = 0; e < 8; ++e)
          Bass(mix, at(e * 0.5), 0.42 * beat, Hz(ch.root + (e % 2 ? 12 : 0)), st.bass * 0.85,
               st.sawBass);

      // Harmony.
      std::vector<int> triad = ch.Triad(55);
      if (L & kPad)
        for (int note : triad) Pad(mix, at(0), 3.7 * beat, Hz(note), st.pad);
      if (L & kArp) {
        const int pattern[8] = {0, 1, 2, 3, 2, 1, 0, 1};
        for (int e = 0; e < 8; ++e) {
          int idx = pattern[e];
          int note = idx < 3 ? triad[static_cast<size_t>(idx)] + 12 : triad[0] + 24;
          Mallet(mix, at(e * 0.5), 0.3 * beat, Hz(note), st.arp * (e % 2 ? 0.75 : 1.0));
        }
      }
      if (L & kStabs)
        for (double off : {1.5, 3.5})
          for (int note : triad) Stab(mix, at(off), 0.3 * beat, Hz(note), st.stabs);
      if ((L & kBrass) && bar % 2 == 0)
        for (int note : triad) Brass(mix, at(0), 7.0 * beat, Hz(note), st.brass);
    }

    // Melody, repeating over the section.
    if ((L & (kLead | kBells)) && !sec.melody.empty()) {
      const double span = sec.melodyBars * 4.0;
      for (double rep = 0; rep < sec.bars * 4.0; rep += span)
        for (const Note& nt : sec.melody) {
          double b = barAt * 4.0 + rep + nt.beat;
          if (b >= (barAt + sec.bars) * 4.0) continue;
          double hz = Hz(nt.midi);
          if (L & kLead) Lead(lead, b * beat, nt.beats * beat * 0.88, hz, st.lead, st.sawLead);
          if (L & kBells) Bell(mix, b * beat, std::max(0.6, nt.beats * beat * 1.4), hz, st.bells);
        }
    }
    barAt += sec.bars;
  }
  Echo(lead, beat * 0.75, 0.3, 0.22);
  for (size_t i = 0; i < mix.Size(); ++i) mix.Samples()[i] += lead.Samples()[i];

  Mix out = HalfRate(mix);
  Master(out, st.targetRms, 0.85);

  // The figures of what was made, section by section, for the sound notes.
  const auto& s = out.Samples();
  double peak = 0, sum = 0;
  for (double v : s) peak = std::max(peak, std::abs(v)), sum += v;
  std::printf("%s: %.1f s, %d bars at %.0f bpm, peak %.1f dBFS, RMS %.1f dBFS, mean %.5f\n", title,
              static_cast<double>(s.size()) / kMusicRate, totalBars, st.bpm, Db(peak),
              Db(Rms(s, 0, s.size())), sum / static_cast<double>(s.size()));
  barAt = 0;
  const double samplesPerBar = 4 * beat * kMusicRate;
  for (const Section& sec : sections) {
    auto from = static_cast<size_t>(std::llround(barAt * samplesPerBar));
    auto to =
        std::min(s.size(), static_cast<size_t>(std::llround((barAt + sec.bars) * samplesPerBar)));
    std::printf("  %-10s %5.1f-%5.1f s  RMS %6.1f dBFS\n", sec.name,
                static_cast<double>(from) / kMusicRate, static_cast<double>(to) / kMusicRate,
                Db(Rms(s, from, to)));
    barAt += sec.bars;
  }
  return out;
}

// -17.7 dBFS, where the first short loops sat beside the effects (which peak at -3 to -1.4).
constexpr double kMusicRms = 0.13;

// --- The tracks -------------------------------------------------------------------------------

// Menu: relaxed C major, mallets and a soft pulse lead, room to breathe.
Mix MenuMusic() {
  const Style st{120,  false, false, 0.26, 0.4, 0.5, 0.2,      0.06,
                 0.05, 0.09,  0.1,   0.16, 0.1, 71,  kMusicRms};
  const Chord C{48, false}, Am{45, true}, F{41, false}, G{43, false}, Em{40, true}, Dm{38, true};
  const std::vector<Chord> verse{C, Am, F, G}, chorus{F, G, Em, Am}, calm{F, C, Dm, G};
  const std::vector<Note> a{
      {0, 1, 76},      {1, 0.5, 79},    {1.5, 0.5, 76}, {2, 1, 72},    {3, 1, 74},
      {4, 1.5, 76},    {5.5, 0.5, 74},  {6, 1, 72},     {7, 1, 69},    {8, 1, 77},
      {9, 0.5, 81},    {9.5, 0.5, 79},  {10, 1, 77},    {11, 1, 76},   {12, 2, 74},
      {14, 0.5, 71},   {14.5, 0.5, 72}, {15, 1, 74},    {16, 1, 76},   {17, 0.5, 79},
      {17.5, 0.5, 76}, {18, 1, 72},     {19, 1, 74},    {20, 1.5, 76}, {21.5, 0.5, 74},
      {22, 1, 72},     {23, 1, 69},     {24, 1, 77},    {25, 0.5, 81}, {25.5, 0.5, 79},
      {26, 1, 77},     {27, 1, 76},     {28, 1, 79},    {29, 1, 77},   {30, 0.5, 76},
      {30.5, 0.5, 74}, {31, 1, 72}};
  const std::vector<Note> b{
      {0, 1.5, 81},    {1.5, 0.5, 79}, {2, 1, 77},   {3, 1, 72},     {4, 1, 74},      {5, 1, 79},
      {6, 1.5, 83},    {7.5, 0.5, 81}, {8, 1.5, 79}, {9.5, 0.5, 76}, {10, 1, 71},     {11, 1, 76},
      {12, 2, 84},     {14, 1, 83},    {15, 1, 81},  {16, 1.5, 81},  {17.5, 0.5, 79}, {18, 1, 77},
      {19, 1, 72},     {20, 1, 74},    {21, 1, 79},  {22, 1.5, 83},  {23.5, 0.5, 84}, {24, 1.5, 83},
      {25.5, 0.5, 79}, {26, 1, 76},    {27, 1, 79},  {28, 3, 81},    {31, 1, 76}};
  const std::vector<Note> bells{{0, 4, 81},  {4, 4, 79},  {8, 4, 77},  {12, 4, 74},
                                {16, 4, 81}, {20, 4, 84}, {24, 4, 77}, {28, 4, 79}};
  std::vector<Section> song{
      {"intro", 8, kPad | kArp | kHats | kBassLong | kCrash, verse, {}},
      {"A", 8, kKickHalf | kSnare | kHats | kBassBounce | kArp | kLead, verse, a},
      {"B", 8, kKickHalf | kSnare | kHatsBusy | kBassBounce | kPad | kLead | kCrash, chorus, b},
      {"A2", 8, kKickHalf | kSnare | kHats | kBassBounce | kArp | kLead | kBells, verse, a},
      {"breakdown", 8, kPad | kBassLong | kBells | kRiser | kFill, calm, bells},
      {"B2", 8, kKickFour | kSnare | kHatsBusy | kBassBounce | kArp | kLead | kCrash | kFill,
       chorus, b},
  };
  song[3].layers &= ~kLead;  // the tune on bells the second time, for a change of colour
  return Arrange("menu_music", st, song);
}

// Open roads (sunny and mountain levels): bright D major, pumping bass, saw lead and brass.
Mix SkyMusic() {
  const Style st{150,   true, true, 0.22, 0.36, 0.58, 0.28,     0.07,
                 0.045, 0.1,  0.08, 0.14, 0.07, 83,   kMusicRms};
  const Chord D{38, false}, A{45, false}, Bm{47, true}, G{43, false}, Fsm{42, true}, Em{40, true};
  const std::vector<Chord> verse{D, A, Bm, G}, chorus{G, A, Fsm, Bm}, calm{Bm, G, D, A},
      turn{Em, G, A, A};
  const std::vector<Note> a{
      {0, 1, 78},      {1, 1, 81},     {2, 1.5, 86},    {3.5, 0.5, 85}, {4, 1, 85},  {5, 1, 81},
      {6, 1.5, 76},    {7.5, 0.5, 76}, {8, 1, 78},      {9, 1, 83},     {10, 1, 86}, {11, 0.5, 85},
      {11.5, 0.5, 83}, {12, 1.5, 81},  {13.5, 0.5, 79}, {14, 1, 78},    {15, 1, 76}, {16, 1, 78},
      {17, 1, 81},     {18, 1.5, 86},  {19.5, 0.5, 88}, {20, 1, 85},    {21, 1, 81}, {22, 1.5, 76},
      {23.5, 0.5, 78}, {24, 1, 79},    {25, 1, 83},     {26, 1, 86},    {27, 1, 83}, {28, 1, 83},
      {29, 1, 81},     {30, 0.5, 79},  {30.5, 0.5, 78}, {31, 1, 76}};
  const std::vector<Note> b{
      {0, 2, 83},    {2, 1, 86},      {3, 1, 83},  {4, 2, 85},  {6, 1, 88},  {7, 1, 85},
      {8, 1.5, 81},  {9.5, 0.5, 78},  {10, 1, 85}, {11, 1, 81}, {12, 3, 83}, {15, 1, 78},
      {16, 2, 83},   {18, 1, 86},     {19, 1, 88}, {20, 2, 88}, {22, 1, 90}, {23, 1, 88},
      {24, 1.5, 85}, {25.5, 0.5, 81}, {26, 1, 85}, {27, 1, 88}, {28, 4, 86}};
  const std::vector<Note> bells{{0, 2, 78}, {2, 2, 83},  {4, 2, 79}, {6, 2, 74},
                                {8, 2, 78}, {10, 2, 81}, {12, 4, 76}};
  std::vector<Section> song{
      {"intro", 8, kKickFour | kHats | kBassLong | kStabs | kRiser, verse, {}},
      {"A", 16, kKickFour | kSnare | kHats | kBassPump | kStabs | kLead | kCrash, verse, a},
      {"B", 8, kKickFour | kSnare | kHatsBusy | kBassPump | kBrass | kLead | kCrash | kFill, chorus,
       b},
      {"breakdown", 8, kPad | kBassLong | kBells | kArp | kRiser | kFill, calm, bells, 4},
      {"A2", 8, kKickFour | kSnare | kHatsBusy | kBassPump | kStabs | kArp | kLead | kCrash, verse,
       a},
      {"B2", 8, kKickFour | kSnare | kHatsBusy | kBassPump | kBrass | kLead | kCrash, chorus, b},
      {"turnaround", 4, kKickFour | kSnare | kHats | kBassPump | kStabs | kFill, turn, {}},
  };
  return Arrange("level_music_sky", st, song);
}

// Heat (desert and city levels): A harmonic minor, four on the floor, stabs and a biting lead.
Mix HeatMusic() {
  const Style st{164,  true, true, 0.2, 0.38, 0.62, 0.3,      0.08,
                 0.05, 0.11, 0.1,  0.2, 0.06, 97,   kMusicRms};
  const Chord Am{45, true}, G{43, false}, F{41, false}, E{40, false}, Dm{38, true};
  const std::vector<Chord> verse{Am, G, F, E}, chorus{Dm, Am, E, Am}, calm{F, E, Dm, E};
  const std::vector<Note> a{
      {0, 0.5, 81},  {0.5, 0.5, 84},  {1, 1, 88},     {2, 0.5, 86},    {2.5, 0.5, 84},
      {3, 1, 83},    {4, 1, 83},      {5, 0.5, 86},   {5.5, 0.5, 83},  {6, 2, 79},
      {8, 1, 81},    {9, 0.5, 84},    {9.5, 0.5, 81}, {10, 1, 77},     {11, 1, 81},
      {12, 1.5, 80}, {13.5, 0.5, 83}, {14, 1, 88},    {15, 0.5, 86},   {15.5, 0.5, 83},
      {16, 0.5, 81}, {16.5, 0.5, 84}, {17, 1, 88},    {18, 0.5, 89},   {18.5, 0.5, 88},
      {19, 1, 86},   {20, 1, 83},     {21, 0.5, 86},  {21.5, 0.5, 83}, {22, 2, 79},
      {24, 1, 77},   {25, 1, 81},     {26, 1, 84},    {27, 1, 81},     {28, 2, 80},
      {30, 1, 83},   {31, 1, 76}};
  const std::vector<Note> b{
      {0, 1, 77},    {1, 1, 81},      {2, 2, 86},  {4, 1, 84},    {5, 0.5, 83},    {5.5, 0.5, 81},
      {6, 2, 76},    {8, 1, 80},      {9, 1, 83},  {10, 1, 86},   {11, 1, 83},     {12, 3, 81},
      {15, 1, 76},   {16, 1, 77},     {17, 1, 81}, {18, 1.5, 86}, {19.5, 0.5, 88}, {20, 1, 88},
      {21, 0.5, 86}, {21.5, 0.5, 84}, {22, 2, 81}, {24, 1, 80},   {25, 1, 83},     {26, 1, 88},
      {27, 1, 86},   {28, 4, 81}};
  const std::vector<Note> bells{{0, 2, 77}, {2, 2, 81},  {4, 2, 80}, {6, 2, 76},
                                {8, 2, 74}, {10, 2, 77}, {12, 4, 80}};
  std::vector<Section> song{
      {"intro", 8, kKickFour | kHats | kBassLong | kStabs | kRiser, verse, {}},
      {"A", 16, kKickFour | kSnare | kHatsBusy | kBassPump | kStabs | kLead | kCrash, verse, a},
      {"B", 16, kKickFour | kSnare | kHatsBusy | kBassPump | kArp | kLead | kCrash | kFill, chorus,
       b},
      {"breakdown", 8, kPad | kBassLong | kBells | kHats | kRiser | kFill, calm, bells, 4},
      {"A2", 8, kKickFour | kSnare | kHatsBusy | kBassPump | kStabs | kArp | kLead | kCrash, verse,
       a},
      {"B2", 8, kKickFour | kSnare | kHatsBusy | kBassPump | kStabs | kPad | kLead | kCrash | kFill,
       chorus, b},
  };
  return Arrange("level_music_heat", st, song);
}

// The count-down's last beep, an octave over the others and held: the start.
Mix CountdownGo() { return Beep(0.6, {0.004, 0.08, 0.75, 0.12}, 0.45, 1760.0, 0.2); }

}  // namespace

std::vector<Sound> MusicSounds() {
  return {
      {"menu_music", MenuMusic, kMusicRate},
      {"level_music_sky", SkyMusic, kMusicRate},
      {"level_music_heat", HeatMusic, kMusicRate},
      {"countdown_go", CountdownGo},
  };
}

}  // namespace soundgen
