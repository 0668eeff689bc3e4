// Settings of the advert service and the links: files, environment overrides, bad files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ads.h"
#include "platform/assets.h"
#include "platform/engine.h"
#include "platform/links.h"
#include "runtime/ads/settings_file.h"

namespace tethered {
namespace {

// Checks that a string setting comes from a non-empty environment variable first, then from a
// field of a JSON file, and is otherwise empty. Get reads through the global asset source, which
// the fixture points at a temporary folder and later restores. The environment is shared by the
// process too, so variables are unset around their use.
constexpr const char* kEnv = "TETHERED_TEST_SETTING";

class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() {
    log.SetEcho(false);
    ::unsetenv(kEnv);
    // A stand-in asset folder holding only this test's settings.
    dir = std::filesystem::temp_directory_path() /
          ("tethered-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "settings");
    file = dir / "settings/test.json";
    // Returns the source in use until now, and saved owns it until the destructor puts it back.
    saved = SetAssetSource(AssetFolder(dir));
  }
  ~SettingsTest() override {
    ::unsetenv(kEnv);
    SetAssetSource(std::move(saved));
    std::filesystem::remove_all(dir);
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before Get
  // reads it.
  void Write(const std::string& text) { std::ofstream(file) << text; }
  std::string Get() { return StringSetting(kEnv, "settings/test.json", "appKey", &log); }
  Log log;
  std::filesystem::path dir, file;
  std::unique_ptr<AssetSource> saved;
};

TEST_F(SettingsTest, FileFieldThenEnvironmentWins) {
  Write(R"({"appKey": "from-file", "other": 3})");
  EXPECT_EQ(Get(), "from-file");
  ::setenv(kEnv, "from-env", 1);
  EXPECT_EQ(Get(), "from-env");
  ::setenv(kEnv, "", 1);  // set but empty: the file still counts
  EXPECT_EQ(Get(), "from-file");
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST_F(SettingsTest, AbsentIsEmptyWithoutFuss) {
  EXPECT_EQ(Get(), "");
  Write(R"({"other": "x"})");
  EXPECT_EQ(Get(), "");
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST_F(SettingsTest, BadFilesAreWarningsAndCountAsAbsent) {
  // Broken JSON, an array at the top, a number for the field, and an empty file: each gives an
  // empty setting and exactly one warning.
  for (const char* text : {"{not json", "[\"appKey\"]", R"({"appKey": 42})", ""}) {
    Write(text);
    int before = log.Count(LogLevel::Warning);
    EXPECT_EQ(Get(), "") << text;
    EXPECT_EQ(log.Count(LogLevel::Warning), before + 1) << text;
  }
  // A directory where the file should be, and a file too large to be settings.
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  EXPECT_EQ(Get(), "");
  EXPECT_TRUE(log.Contains("is a directory"));
  std::filesystem::remove(file);
  // Well-formed with a proper string field, so its size is the one reason to refuse it.
  Write("{\"appKey\": \"" + std::string(100 * 1024, 'k') + "\"}");
  int before = log.Count(LogLevel::Warning);
  EXPECT_EQ(Get(), "");
  EXPECT_EQ(log.Count(LogLevel::Warning), before + 1);
}

// The shipped settings must make a working game.
TEST(ShippedSettings, AreUsable) {
  // Without this a variable set on the machine would hide a bad value in the shipped files.
  for (const char* v : {"TETHERED_AD_APP_KEY", "TETHERED_PACKAGE_NAME", "TETHERED_STORE_URL"})
    ::unsetenv(v);
  Log log;
  log.SetEcho(false);
  EXPECT_FALSE(AdAppKeySetting(&log).empty());
  EXPECT_TRUE(IsValidPackageName(PackageNameSetting(&log)));
  EXPECT_TRUE(IsAcceptableLink(MakerStoreUrl(&log))) << MakerStoreUrl(&log);
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
  ::setenv("TETHERED_STORE_URL", "https://example.com/maker", 1);
  // The override takes effect though the setting was read before, so the value is not cached.
  EXPECT_EQ(MakerStoreUrl(&log), "https://example.com/maker");
  ::unsetenv("TETHERED_STORE_URL");
}

}  // namespace
}  // namespace tethered
