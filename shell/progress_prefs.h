#pragma once
// The game's own writes of its progress, kept sound whatever the store held before: a hand edit,
// a repair tool or another build may leave odd values, which are read as they stand, but the next
// write never stores an ownership string without vehicle 0 or of another length, a negative
// balance, a level outside 1 to LevelCount(), a chosen vehicle outside 0 to 29 or stars outside 0
// to 3. Two reads are brought into range: "levelUnlocked", since below 1 no level could ever be
// played again, and a level's stars, which are added up for the main menu's total. What is
// stored stays as it is until the game next writes the key.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/prefs.h"

namespace tethered {

class ProgressPrefs final : public Prefs {
 public:
  using Warn = std::function<void(std::string_view message)>;
  explicit ProgressPrefs(std::unique_ptr<Prefs> inner, Warn warn = nullptr)
      : inner_(std::move(inner)), warn_(std::move(warn)) {}

  int GetInt(std::string_view key) override;
  std::string GetString(std::string_view key) override { return inner_->GetString(key); }
  void SetInt(std::string_view key, int value) override;
  void SetString(std::string_view key, std::string_view value) override;
  bool SetAll(const PrefWrites& writes) override;
  bool HasKey(std::string_view key) override { return inner_->HasKey(key); }

 private:
  std::unique_ptr<Prefs> inner_;
  Warn warn_;
  bool levelWarned_ = false;
  std::set<std::string, std::less<>> starsWarned_;  // stars keys already warned of
};

// The value the game stores for a write of this key: unchanged unless it breaks a rule above.
PrefValue SoundProgressValue(std::string_view key, PrefValue value);

}  // namespace tethered
