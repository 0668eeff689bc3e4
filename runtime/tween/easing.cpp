// Ease curves by enumeration and by their usual names.
#include <array>
#include <cctype>
#include <cstdint>

#include <tweeny/tweeny.h>

#include "platform/tween.h"
#include "runtime/core/text.h"

namespace tethered::tween {

namespace {

using Curve = float (*)(float);

template <class E>
float Run(float t) {
  return E::template run<float>(t, 0.0f, 1.0f);
}

using tweeny::easing;

struct Entry {
  Ease ease;
  std::string_view name;
  Curve curve;
};

// In the order of the enumeration, so an ease indexes its own entry.
constexpr Entry kEases[] = {
    {Ease::linear, "linear", &Run<easing::linearEasing>},
    {Ease::easeInQuad, "easeInQuad", &Run<easing::quadraticInEasing>},
    {Ease::easeOutQuad, "easeOutQuad", &Run<easing::quadraticOutEasing>},
    {Ease::easeInOutQuad, "easeInOutQuad", &Run<easing::quadraticInOutEasing>},
    {Ease::easeInCubic, "easeInCubic", &Run<easing::cubicInEasing>},
    {Ease::easeOutCubic, "easeOutCubic", &Run<easing::cubicOutEasing>},
    {Ease::easeInOutCubic, "easeInOutCubic", &Run<easing::cubicInOutEasing>},
    {Ease::easeInQuart, "easeInQuart", &Run<easing::quarticInEasing>},
    {Ease::easeOutQuart, "easeOutQuart", &Run<easing::quarticOutEasing>},
    {Ease::easeInOutQuart, "easeInOutQuart", &Run<easing::quarticInOutEasing>},
    {Ease::easeInQuint, "easeInQuint", &Run<easing::quinticInEasing>},
    {Ease::easeOutQuint, "easeOutQuint", &Run<easing::quinticOutEasing>},
    {Ease::easeInOutQuint, "easeInOutQuint", &Run<easing::quinticInOutEasing>},
    {Ease::easeInSine, "easeInSine", &Run<easing::sinusoidalInEasing>},
    {Ease::easeOutSine, "easeOutSine", &Run<easing::sinusoidalOutEasing>},
    {Ease::easeInOutSine, "easeInOutSine", &Run<easing::sinusoidalInOutEasing>},
    {Ease::easeInExpo, "easeInExpo", &Run<easing::exponentialInEasing>},
    {Ease::easeOutExpo, "easeOutExpo", &Run<easing::exponentialOutEasing>},
    {Ease::easeInOutExpo, "easeInOutExpo", &Run<easing::exponentialInOutEasing>},
    {Ease::easeInCirc, "easeInCirc", &Run<easing::circularInEasing>},
    {Ease::easeOutCirc, "easeOutCirc", &Run<easing::circularOutEasing>},
    {Ease::easeInOutCirc, "easeInOutCirc", &Run<easing::circularInOutEasing>},
    {Ease::easeInBounce, "easeInBounce", &Run<easing::bounceInEasing>},
    {Ease::easeOutBounce, "easeOutBounce", &Run<easing::bounceOutEasing>},
    {Ease::easeInOutBounce, "easeInOutBounce", &Run<easing::bounceInOutEasing>},
    {Ease::easeInBack, "easeInBack", &Run<easing::backInEasing>},
    {Ease::easeOutBack, "easeOutBack", &Run<easing::backOutEasing>},
    {Ease::easeInOutBack, "easeInOutBack", &Run<easing::backInOutEasing>},
    {Ease::easeInElastic, "easeInElastic", &Run<easing::elasticInEasing>},
    {Ease::easeOutElastic, "easeOutElastic", &Run<easing::elasticOutEasing>},
    {Ease::easeInOutElastic, "easeInOutElastic", &Run<easing::elasticInOutEasing>},
};
constexpr size_t kEaseCount = sizeof(kEases) / sizeof(kEases[0]);
static_assert(kEaseCount == static_cast<size_t>(Ease::easeInOutElastic) + 1);

const Entry& EntryOf(Ease ease) {
  auto i = static_cast<size_t>(ease);
  return i < kEaseCount ? kEases[i] : kEases[0];
}

}  // namespace

std::optional<Ease> EaseFromName(std::string_view name) {
  for (const auto& e : kEases)
    if (EqualsIgnoringCase(e.name, name)) return e.ease;
  return std::nullopt;
}

std::string_view EaseName(Ease ease) { return EntryOf(ease).name; }

float Evaluate(Ease ease, float t) {
  // Some curves (the exponential ones) miss their ends by a hair; a finished tween must land
  // exactly on its target.
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  return EntryOf(ease).curve(t);
}

}  // namespace tethered::tween
