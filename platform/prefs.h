#pragma once
// The preferences store: the only state the game keeps between runs.
#include <string>
#include <string_view>

namespace tethered {

class Prefs {
 public:
  virtual ~Prefs() = default;
  // An absent key, or one stored with the other type, reads 0 / empty.
  virtual int GetInt(std::string_view key) = 0;
  virtual std::string GetString(std::string_view key) = 0;
  // Durable before they return.
  virtual void SetInt(std::string_view key, int value) = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  virtual bool HasKey(std::string_view key) = 0;
};

}  // namespace tethered
