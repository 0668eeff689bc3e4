#include "runtime/ads/settings_file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "platform/engine.h"
#include "platform/log.h"

namespace tethered {

namespace {

// Settings are a few lines; anything larger is not one of ours.
constexpr std::uintmax_t kMaxSettingsBytes = 64 * 1024;

void Warn(Log* log, const std::string& text) {
  if (!log && Engine::HasCurrent()) log = &Engine::Current().log();
  if (log)
    log->Warning(text);
  else
    std::fprintf(stderr, "tethered: warning: %s\n", text.c_str());
}

}  // namespace

std::string StringSetting(const char* envName, const std::filesystem::path& file,
                          std::string_view field, Log* log) {
  if (const char* env = std::getenv(envName); env && *env) return env;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return {};
  const std::string where = file.string();
  auto size = std::filesystem::file_size(file, ec);
  if (ec || size > kMaxSettingsBytes) {
    Warn(log, "settings file " + where + " cannot be read or is too large; ignored");
    return {};
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) {
    Warn(log, "settings file " + where + " cannot be read; ignored");
    return {};
  }
  auto json = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) {
    Warn(log, "settings file " + where + " is not a JSON object; ignored");
    return {};
  }
  auto it = json.find(std::string(field));
  if (it == json.end() || it->is_null()) return {};
  if (!it->is_string()) {
    Warn(log,
         "settings file " + where + ": \"" + std::string(field) + "\" is not a string; ignored");
    return {};
  }
  return it->get<std::string>();
}

}  // namespace tethered
