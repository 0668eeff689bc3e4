#include "runtime/ads/settings_file.h"

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/assets.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace tethered {

namespace {

// Settings are a few lines; anything larger is not one of ours.
constexpr size_t kMaxSettingsBytes = 64 * 1024;

void Warn(Log* log, const std::string& text) {
  if (!log && Engine::HasCurrent()) log = &Engine::Current().log();
  if (log)
    log->Warning(text);
  else
    std::fprintf(stderr, "tethered: warning: %s\n", text.c_str());
}

}  // namespace

std::string StringSetting(const char* envName, std::string_view asset, std::string_view field,
                          Log* log) {
  if (const char* env = std::getenv(envName); env && *env) return env;
  const std::string where(asset);
  Asset file = ReadAsset(asset);
  if (file.missing) return {};
  if (!file) {
    Warn(log, "settings " + file.error + "; ignored");
    return {};
  }
  if (file.bytes.size() > kMaxSettingsBytes) {
    Warn(log, "settings file " + where + " is too large; ignored");
    return {};
  }
  std::string_view text = file.Text();
  auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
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
