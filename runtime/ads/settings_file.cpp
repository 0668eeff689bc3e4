/*
 * Looks up one string setting: an environment variable that is set and not empty wins, and
 * otherwise a field of a JSON asset is read.
 */
#include "runtime/ads/settings_file.h"

#include <cstdio>
#include <cstdlib>

#include "platform/data_file.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace tethered {

namespace {

// Settings are a few lines; anything larger is not one of ours.
constexpr size_t kMaxSettingsBytes = 64 * 1024;

void Warn(Log* log, const std::string& text) {
  // Falls back from the caller's log to the current engine's, and to stderr when no engine exists
  // yet.
  if (!log && Engine::HasCurrent()) log = &Engine::Current().Get<Log>();
  if (log)
    log->Warning(text);
  else
    std::fprintf(stderr, "tethered: warning: %s\n", text.c_str());
}

}  // namespace

std::string StringSetting(const char* envName, std::string_view asset, std::string_view field,
                          Log* log) {
  if (const char* env = std::getenv(envName); env && *env) return env;
  const DataFile file = DataFile::Read(asset, OnFault::KeepFallback, kMaxSettingsBytes);
  if (file.missing()) return {};
  const DataField root = file.Root();
  std::string value;
  if (file.parsed() && root.Object("ignored")) {
    const DataField f = root[field];
    if (f.present() && !f.IsNull()) value = f.String(0, 100000, "ignored").value_or("");
  }
  // Comes after the field is read, so that a fault found by that read is reported too.
  for (const std::string& fault : file.Faults()) Warn(log, fault);
  return value;
}

}  // namespace tethered
