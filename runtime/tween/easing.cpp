// Ease curves by enumeration and by their usual names.
#include <cstddef>

#include "platform/tween.h"
#include "runtime/core/text.h"
#include "runtime/tween/curves.h"

namespace tethered::tween {

namespace {

// One row of the table that serves both directions: EaseFromName searches it by name, EntryOf
// indexes it by value.
struct Entry {
  Ease ease;
  std::string_view name;
};

// In the order of the enumeration, so an ease indexes its own entry.
constexpr Entry kEases[] = {
    {Ease::linear, "linear"},
    {Ease::easeInQuad, "easeInQuad"},
    {Ease::easeOutQuad, "easeOutQuad"},
    {Ease::easeInOutQuad, "easeInOutQuad"},
    {Ease::easeInCubic, "easeInCubic"},
    {Ease::easeOutCubic, "easeOutCubic"},
    {Ease::easeInOutCubic, "easeInOutCubic"},
    {Ease::easeInQuart, "easeInQuart"},
    {Ease::easeOutQuart, "easeOutQuart"},
    {Ease::easeInOutQuart, "easeInOutQuart"},
    {Ease::easeInQuint, "easeInQuint"},
    {Ease::easeOutQuint, "easeOutQuint"},
    {Ease::easeInOutQuint, "easeInOutQuint"},
    {Ease::easeInSine, "easeInSine"},
    {Ease::easeOutSine, "easeOutSine"},
    {Ease::easeInOutSine, "easeInOutSine"},
    {Ease::easeInExpo, "easeInExpo"},
    {Ease::easeOutExpo, "easeOutExpo"},
    {Ease::easeInOutExpo, "easeInOutExpo"},
    {Ease::easeInCirc, "easeInCirc"},
    {Ease::easeOutCirc, "easeOutCirc"},
    {Ease::easeInOutCirc, "easeInOutCirc"},
    {Ease::easeInBounce, "easeInBounce"},
    {Ease::easeOutBounce, "easeOutBounce"},
    {Ease::easeInOutBounce, "easeInOutBounce"},
    {Ease::easeInBack, "easeInBack"},
    {Ease::easeOutBack, "easeOutBack"},
    {Ease::easeInOutBack, "easeInOutBack"},
    {Ease::easeInElastic, "easeInElastic"},
    {Ease::easeOutElastic, "easeOutElastic"},
    {Ease::easeInOutElastic, "easeInOutElastic"},
};
constexpr size_t kEaseCount = sizeof(kEases) / sizeof(kEases[0]);
// Catches a missing or extra row, but not two rows swapped: that would still compile and give both
// eases the wrong name.
static_assert(kEaseCount == static_cast<size_t>(Ease::easeInOutElastic) + 1);

// A value outside the enumeration gets the linear entry; a negative one turns into a huge index
// and fails the same test.
const Entry& EntryOf(Ease ease) {
  auto i = static_cast<size_t>(ease);
  return i < kEaseCount ? kEases[i] : kEases[0];
}

}  // namespace

// Tries the names in table order ignoring case, so "EASEINQUAD" finds easeInQuad. An unknown name
// gives nullopt rather than linear, which lets the tween manager warn before it falls back.
std::optional<Ease> EaseFromName(std::string_view name) {
  for (const auto& e : kEases)
    if (EqualsIgnoringCase(e.name, name)) return e.ease;
  return std::nullopt;
}

// The view points at a string literal, so it stays valid for the whole run.
std::string_view EaseName(Ease ease) { return EntryOf(ease).name; }

// Zero, negative and NaN t give 0, and t from 1 up gives 1.
float Evaluate(Ease ease, float t) { return EaseAt(ease, t); }

}  // namespace tethered::tween
