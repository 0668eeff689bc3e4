#include "tools/soundgen/drive_sounds.h"

#include <numeric>

namespace soundgen {
namespace {

// A loop's mean is taken out whole, which keeps the loop point where it was.
void CentreLoop(Mix& mix) {
  auto& s = mix.Samples();
  if (s.empty()) return;
  double mean = std::accumulate(s.begin(), s.end(), 0.0) / static_cast<double>(s.size());
  for (double& v : s) v -= mean;
}

// One-shots lose their DC through a gentle high-pass, then fade to silence at both ends.
void CentreOneShot(Mix& mix, double fadeIn, double fadeOut) {
  OnePole lp;
  for (double& v : mix.Samples()) v -= lp.Low(v, 25.0);
  FadeEdges(mix, fadeIn, fadeOut);
  CentreLoop(mix);
  FadeEdges(mix, fadeIn, fadeOut);
}

// Renders a loop twice through the same filters and keeps the second pass, so the filters'
// state at the end meets their state at the start.
template <class F>
Mix SettledLoop(double seconds, F&& sample) {
  Mix mix(seconds, true);
  auto& s = mix.Samples();
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < s.size(); ++i) s[i] = sample(i, static_cast<double>(i) / kRate);
  CentreLoop(mix);
  return mix;
}

// Rubber sliding on tarmac: a wavering squeal over a hiss. Frequencies are whole hertz and the
// wavering whole cycles per second, so the one-second loop closes on itself.
Mix TyreSqueal() {
  Noise noise(71);
  Osc tone, over, wob;
  Svf hiss, body;
  std::vector<double> white(kRate);
  for (double& w : white) w = noise.Next();
  Mix mix = SettledLoop(1.0, [&](size_t i, double t) {
    double wander = std::sin(kTwoPi * 3 * t) + 0.5 * std::sin(kTwoPi * 7 * t + 0.8);
    double hz = 1900.0 + 90.0 * wander;
    double squeal = tone.Sine(hz) + 0.35 * over.Sine(2 * hz) + 0.15 * wob.Triangle(3 * hz);
    double rough = 0.75 + 0.25 * std::sin(kTwoPi * 11 * t);
    hiss.Run(white[i], 3200.0, 0.8);
    body.Run(white[i], 1900.0 + 90.0 * wander, 6.0);
    return squeal * rough * 0.5 + hiss.band * 0.5 + body.band * 0.9;
  });
  Normalize(mix, 0.7);
  return mix;
}

// Air rushing past the body: noise whose band breathes slowly, with a low roar under it.
Mix Wind() {
  Noise noise(73);
  const size_t n = static_cast<size_t>(2 * kRate);
  std::vector<double> white(n);
  for (double& w : white) w = noise.Next();
  Svf band, roar;
  Mix mix = SettledLoop(2.0, [&](size_t i, double t) {
    double gust = 0.5 + 0.3 * std::sin(kTwoPi * 0.5 * t) + 0.2 * std::sin(kTwoPi * 1.5 * t + 2);
    band.Run(white[i], 500.0 + 700.0 * gust, 1.2);
    roar.Run(white[i], 160.0, 0.7);
    return band.band * (0.6 + 0.4 * gust) + roar.low * 0.9;
  });
  Normalize(mix, 0.65);
  return mix;
}

// A struck steel link: a few inharmonic partials that die fast, over a short tick.
Mix ImpactLink() {
  Mix mix(0.4, false);
  Noise noise(79);
  Svf tick;
  const double partials[][3] = {{620, 1.0, 0.09},
                                {1483, 0.7, 0.06},
                                {2712, 0.5, 0.04},
                                {3905, 0.35, 0.025},
                                {5230, 0.2, 0.015}};
  Osc osc[5];
  mix.Render(0, 0.4, [&](double t) {
    double v = 0;
    for (int k = 0; k < 5; ++k)
      v += partials[k][1] * std::exp(-t / partials[k][2]) * osc[k].Sine(partials[k][0]);
    tick.Run(noise.Next(), 4500.0, 1.0);
    return v + 1.6 * tick.band * std::exp(-t / 0.004);
  });
  CentreOneShot(mix, 0.0005, 0.05);
  Normalize(mix, 0.75);
  return mix;
}

// The body hitting a barrier: a low thump that drops in pitch, a crunch, and a panel's rattle.
Mix ImpactBody() {
  Mix mix(0.6, false);
  Noise noise(83);
  Osc thump;
  Svf crunch, panel;
  Osc ring1, ring2;
  mix.Render(0, 0.6, [&](double t) {
    double hz = 55.0 + 70.0 * std::exp(-t / 0.03);
    double low = thump.Sine(hz) * std::exp(-t / 0.12);
    double n = noise.Next();
    crunch.Run(n, 900.0 + 2500.0 * std::exp(-t / 0.02), 0.9);
    double grit = crunch.band * std::exp(-t / 0.05);
    panel.Run(n, 430.0, 8.0);
    double rattle = panel.band * std::exp(-t / 0.15) * (0.6 + 0.4 * std::sin(kTwoPi * 23 * t));
    double metal = (0.3 * ring1.Sine(317) + 0.2 * ring2.Sine(743)) * std::exp(-t / 0.1);
    return 1.2 * low + 0.9 * grit + 0.8 * rattle + metal;
  });
  CentreOneShot(mix, 0.0005, 0.08);
  Normalize(mix, 0.78);
  return mix;
}

// Steel links grinding as the chain takes the strain: stick-slip pulses that speed up, rung
// through the links' resonances.
Mix ChainCreak() {
  Mix mix(0.7, false);
  Noise noise(89);
  Svf r1, r2, r3;
  double next = 0.0;
  mix.Render(0, 0.7, [&](double t) {
    double pulse = 0;
    if (t >= next) {
      pulse = 1.0 + 0.3 * noise.Next();
      double rate = 28.0 + 40.0 * std::sin(kPi * std::min(t / 0.6, 1.0));  // pulses per second
      next = t + (1.0 + 0.25 * noise.Next()) / rate;
    }
    double x = pulse + 0.03 * noise.Next();
    r1.Run(x, 780.0, 18.0);
    r2.Run(x, 1630.0, 14.0);
    r3.Run(x, 2950.0, 10.0);
    double env = std::sin(kPi * std::min(t / 0.68, 1.0));
    return env * (r1.band + 0.7 * r2.band + 0.4 * r3.band);
  });
  CentreOneShot(mix, 0.002, 0.06);
  Normalize(mix, 0.72);
  return mix;
}

// The chain giving way: a sharp crack, a ringing bang, and the loose links clattering after.
Mix ChainSnap() {
  Mix mix(1.0, false);
  Noise noise(97);
  Svf crack;
  Osc ring[4];
  const double hz[] = {412, 1097, 2240, 3630};
  mix.Render(0, 1.0, [&](double t) {
    crack.Run(noise.Next(), 5000.0, 0.7);
    double v = 2.2 * crack.high * std::exp(-t / 0.006);
    for (int k = 0; k < 4; ++k)
      v += (0.8 - 0.15 * k) * std::exp(-t / (0.25 - 0.05 * k)) * ring[k].Sine(hz[k]);
    return v;
  });
  // Clatter: small clinks, closer together and quieter as the links settle.
  const double clinks[][2] = {{0.12, 0.5},  {0.2, 0.42}, {0.27, 0.35}, {0.36, 0.3},
                              {0.43, 0.24}, {0.52, 0.2}, {0.6, 0.14},  {0.7, 0.1}};
  for (const auto& c : clinks) {
    double f = 1800.0 + 900.0 * noise.Next();
    Osc o1, o2;
    mix.Render(c[0], 0.12, [&, f, g = c[1]](double t) {
      return g * std::exp(-t / 0.025) * (o1.Sine(f) + 0.5 * o2.Sine(f * 2.37));
    });
  }
  CentreOneShot(mix, 0.0003, 0.1);
  Normalize(mix, 0.78);
  return mix;
}

}  // namespace

std::vector<Sound> DriveSounds() {
  return {
      {"tyre_squeal", TyreSqueal}, {"wind", Wind},
      {"impact_link", ImpactLink}, {"impact_body", ImpactBody},
      {"chain_creak", ChainCreak}, {"chain_snap", ChainSnap},
  };
}

}  // namespace soundgen
