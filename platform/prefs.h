#pragma once
// The preferences store: the only state the game keeps between runs.
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tethered {

// A stored value: a 32-bit int or a string.
using PrefValue = std::variant<int, std::string>;
// Writes that belong together, such as the ownership string and the balance of one purchase.
using PrefWrites = std::vector<std::pair<std::string, PrefValue>>;

class Prefs {
 public:
  virtual ~Prefs() = default;
  // An absent key, or one stored with the other type, reads 0 / empty.
  virtual int GetInt(std::string_view key) = 0;
  virtual std::string GetString(std::string_view key) = 0;
  // Durable before they return.
  virtual void SetInt(std::string_view key, int value) = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  // Stores every write or none of them, whatever is killed or cut off on the way; durable
  // before it returns. False when nothing was stored.
  virtual bool SetAll(const PrefWrites& writes) = 0;
  virtual bool HasKey(std::string_view key) = 0;
};

}  // namespace tethered
