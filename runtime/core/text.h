#pragma once
// Small text helpers shared by the engine's modules.
#include <cctype>
#include <string_view>

namespace tethered {

// ASCII letters compared without regard to case; other bytes exactly.
inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace tethered
