#pragma once
// Every ease's curve in one switch, inline, so the per-frame pass makes no call for its ease.
// tweeny's curves, except the sine ones, which use the pass's own sine and cosine.
#include <cstdint>  // before tweeny, whose headers use uint16_t without it

#include <tweeny/tweeny.h>

#include "platform/tween.h"
#include "runtime/tween/sine.h"

namespace tethered::tween {

// The curve of `ease` at t; Evaluate pins the ends.
inline float CurveAt(Ease ease, float t) {
  using tweeny::easing;
  auto run = [t]<class E>(E) { return E::template run<float>(t, 0.0f, 1.0f); };
  float s, c;
  switch (ease) {
    case Ease::linear:
      return t;
    case Ease::easeInQuad:
      return run(easing::quadraticIn);
    case Ease::easeOutQuad:
      return run(easing::quadraticOut);
    case Ease::easeInOutQuad:
      return run(easing::quadraticInOut);
    case Ease::easeInCubic:
      return run(easing::cubicIn);
    case Ease::easeOutCubic:
      return run(easing::cubicOut);
    case Ease::easeInOutCubic:
      return run(easing::cubicInOut);
    case Ease::easeInQuart:
      return run(easing::quarticIn);
    case Ease::easeOutQuart:
      return run(easing::quarticOut);
    case Ease::easeInOutQuart:
      return run(easing::quarticInOut);
    case Ease::easeInQuint:
      return run(easing::quinticIn);
    case Ease::easeOutQuint:
      return run(easing::quinticOut);
    case Ease::easeInOutQuint:
      return run(easing::quinticInOut);
    case Ease::easeInSine:  // 1 - cos(t pi/2)
      SinCosQuarters(t, s, c);
      return 1 - c;
    case Ease::easeOutSine:  // sin(t pi/2)
      SinCosQuarters(t, s, c);
      return s;
    case Ease::easeInOutSine:  // (1 - cos(t pi)) / 2
      SinCosQuarters(2 * t, s, c);
      return 0.5f * (1 - c);
    case Ease::easeInExpo:
      return run(easing::exponentialIn);
    case Ease::easeOutExpo:
      return run(easing::exponentialOut);
    case Ease::easeInOutExpo:
      return run(easing::exponentialInOut);
    case Ease::easeInCirc:
      return run(easing::circularIn);
    case Ease::easeOutCirc:
      return run(easing::circularOut);
    case Ease::easeInOutCirc:
      return run(easing::circularInOut);
    case Ease::easeInBounce:
      return run(easing::bounceIn);
    case Ease::easeOutBounce:
      return run(easing::bounceOut);
    case Ease::easeInOutBounce:
      return run(easing::bounceInOut);
    case Ease::easeInBack:
      return run(easing::backIn);
    case Ease::easeOutBack:
      return run(easing::backOut);
    case Ease::easeInOutBack:
      return run(easing::backInOut);
    case Ease::easeInElastic:
      return run(easing::elasticIn);
    case Ease::easeOutElastic:
      return run(easing::elasticOut);
    case Ease::easeInOutElastic:
      return run(easing::elasticInOut);
  }
  return t;  // not an ease: linear, as a name that is none gets
}

// Evaluate's value: the curve with its ends pinned, as a finished tween must land exactly on its
// target although some curves (the exponential ones) miss their ends by a hair.
inline float EaseAt(Ease ease, float t) {
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  return CurveAt(ease, t);
}

}  // namespace tethered::tween
