#pragma once
// Small JSON settings files in assets/settings, each value overridable from the environment.
#include <string>
#include <string_view>

namespace tethered {

class Log;

// The string `field` of the JSON object in the asset `asset` ("settings/ads.json"), unless the
// environment variable `envName` is set and not empty. Empty when neither gives one. A file that
// cannot be read (a directory, say), is not a JSON object, or a field that is not a string, is a
// warning on `log` (or the current engine's) and counts as absent; a missing file is not a fault.
std::string StringSetting(const char* envName, std::string_view asset, std::string_view field,
                          Log* log);

}  // namespace tethered
