// A game file that declares a runtime helper itself (runtime/ads/settings_file.h, which platform/
// does not offer) and calls it: it compiles, and layers.module_links must refuse it.
#include <string>
#include <string_view>

namespace tethered {
class Log;
std::string StringSetting(const char* envName, std::string_view asset, std::string_view field,
                          Log* log);
}  // namespace tethered

std::string LayerProbeReadsASettingBehindThePlatform() {
  return tethered::StringSetting("TETHERED_AD_APP_KEY", "settings/ads.json", "appKey", nullptr);
}
