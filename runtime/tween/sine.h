#pragma once
// Sine and cosine for the per-frame pass, inline so the pass keeps its values in registers
// instead of spilling them around a library call. The angle is reduced by whole quarter turns in
// its own unit (degrees or quarter turns) without rounding, then a polynomial on the eighth turn
// either side gives both values to about one float rounding (within 1e-7).
#include <cmath>
#include <cstdint>

namespace tethered::tween {

namespace sine_detail {

inline constexpr double kPi = 3.14159265358979323846;

// sin and cos of x for |x| <= pi/4 (a little beyond is fine): minimax polynomials of degree 7
// and 8.
inline void Near(float x, float& s, float& c) {
  const float z = x * x;
  s = x + x * z * (-1.6666654611e-1f + z * (8.3321608736e-3f + z * -1.9515295891e-4f));
  c = 1.0f - 0.5f * z +
      z * z * (4.166664568298827e-2f + z * (-1.388731625493765e-3f + z * 2.443315711809948e-5f));
}

// The integer nearest to a (ties to even), for |a| < 2^22. Adding and taking away 1.5 * 2^23
// leaves no fraction bits; the usual rounding instruction is not in baseline x86-64.
inline float Nearest(float a) {
#ifdef __FAST_MATH__
  return std::nearbyint(a);  // the sum below would be folded away
#else
  constexpr float kShift = 12582912.0f;
  return (a + kShift) - kShift;
#endif
}

// std::bit_cast where the standard library has it (libc++ 13 does not); the builtin is its body.
template <class To, class From>
constexpr To BitCast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From));
  return __builtin_bit_cast(To, from);
}

// sin and cos of (quadrant quarter turns + the angle whose are s and c).
inline void Place(int32_t quadrant, float s, float c, float& sine, float& cosine) {
  const auto q = static_cast<uint32_t>(quadrant);
  const bool odd = q & 1u;
  const float so = odd ? c : s, co = odd ? s : c;
  sine = BitCast<float>(BitCast<uint32_t>(so) ^ ((q & 2u) << 30));
  cosine = BitCast<float>(BitCast<uint32_t>(co) ^ (((q + 1u) & 2u) << 30));
}

}  // namespace sine_detail

// sin and cos of `quarters` quarter turns (pi/2 each).
inline void SinCosQuarters(float quarters, float& sine, float& cosine) {
  using namespace sine_detail;
  if (!(std::fabs(quarters) < 4194304.0f)) {  // beyond the rounding trick, or not a number
    const double r = static_cast<double>(quarters) * (kPi / 2);
    sine = static_cast<float>(std::sin(r));
    cosine = static_cast<float>(std::cos(r));
    return;
  }
  const float k = Nearest(quarters);
  float s, c;
  Near((quarters - k) * static_cast<float>(kPi / 2), s, c);
  Place(static_cast<int32_t>(k), s, c, sine, cosine);
}

// sin and cos of an angle in degrees.
inline void SinCosDegrees(float degrees, float& sine, float& cosine) {
  using namespace sine_detail;
  // Below 1.5e7 every multiple of 90 up to the angle is a float, so the reduction is exact.
  if (!(std::fabs(degrees) < 1.5e7f)) {
    const double r = static_cast<double>(degrees) * (kPi / 180);
    sine = static_cast<float>(std::sin(r));
    cosine = static_cast<float>(std::cos(r));
    return;
  }
  const float k = Nearest(degrees * (1.0f / 90));
  float s, c;
  Near((degrees - k * 90.0f) * static_cast<float>(kPi / 180), s, c);
  Place(static_cast<int32_t>(k), s, c, sine, cosine);
}

}  // namespace tethered::tween
