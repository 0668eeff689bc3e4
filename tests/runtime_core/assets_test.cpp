// Reading assets by name: folders, stand-ins over the real assets, and every way a read fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/assets.h"

namespace tethered {
namespace {

namespace fs = std::filesystem;

// Points the global asset source at a small temporary folder for the length of one test.
// SetAssetSource hands back the source it replaces, and that one is kept here so that TearDown can
// restore it for later tests.
class AssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tethered-assets-" + std::to_string(::getpid()));
    // A process id can be reused, so a folder left by an earlier run that was cut short is cleared
    // first.
    fs::remove_all(dir);
    // Creates the data folder that the next lines write into, and a directory with a file-like
    // name for the case of reading a directory.
    fs::create_directories(dir / "data/folder.json");
    std::ofstream(dir / "data/one.json") << "{\"a\": 1}";
    std::ofstream(dir / "data/empty.json");
    saved = SetAssetSource(AssetFolder(dir));
  }
  void TearDown() override {
    // The old source goes back before the folder is deleted, so no source is left pointing at a
    // folder that is gone.
    SetAssetSource(std::move(saved));
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir);
  }
  fs::path dir;
  std::unique_ptr<AssetSource> saved;
};

TEST_F(AssetsTest, ReadsBytesOfANamedFile) {
  Asset a = ReadAsset("data/one.json");
  ASSERT_TRUE(a) << a.error;
  EXPECT_EQ(a.Text(), "{\"a\": 1}");
  // An empty file is a successful read with no bytes, not a failure.
  Asset empty = ReadAsset("data/empty.json");
  EXPECT_TRUE(empty);
  EXPECT_TRUE(empty.bytes.empty());
}

// One failing read. The missing flag is true only for a name that is valid but has no file; the
// other failures must leave it false, so callers can tell an absent asset from a broken one.
struct FailCase {
  const char* name;
  const char* asset;
  bool missing;
  const char* says;
};

// Joins the temporary folder of AssetsTest with a parameter, so the folder is made anew for each
// case.
class AssetFailCase : public AssetsTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(AssetFailCase, GivesAnErrorNamingTheAssetAndNeverThrows) {
  const FailCase& c = GetParam();
  Asset a;
  ASSERT_NO_THROW(a = ReadAsset(c.asset));
  EXPECT_FALSE(a);
  EXPECT_TRUE(a.bytes.empty());
  EXPECT_EQ(a.missing, c.missing);
  // The name is looked for inside its quotes, so the case with the empty name still checks
  // something: the message must contain a pair of quotes.
  EXPECT_NE(a.error.find(std::string("\"") + c.asset + "\""), std::string::npos) << a.error;
  EXPECT_NE(a.error.find(c.says), std::string::npos) << a.error;
}

INSTANTIATE_TEST_SUITE_P(
    Reads, AssetFailCase,
    ::testing::Values(FailCase{"Missing", "data/none.json", true, "no such file"},
                      FailCase{"Directory", "data/folder.json", false, "is a directory"},
                      FailCase{"Empty", "", false, "not a name inside"},
                      FailCase{"Absolute", "/etc/hostname", false, "not a name inside"},
                      FailCase{"ClimbsOut", "../etc/hostname", false, "not a name inside"},
                      FailCase{"ClimbsOutLater", "data/../../x", false, "not a name inside"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AssetsTest, UnreadableFileIsAnError) {
  // Permission bits do not stop root, so the read would succeed there.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  fs::permissions(dir / "data/one.json", fs::perms::none);
  Asset a = ReadAsset("data/one.json");
  EXPECT_FALSE(a);
  EXPECT_FALSE(a.missing);
}

TEST_F(AssetsTest, StandInFolderFallsBackToTheOneBelow) {
  const fs::path top = dir / "top";
  fs::create_directories(top / "data");
  std::ofstream(top / "data/one.json") << "over";
  std::ofstream(top / "data/two.json") << "only on top";
  // The second argument is the source to ask when the first folder lacks the file. The returned
  // source is dropped on purpose, since the fixture already holds the original.
  SetAssetSource(AssetFolder(top, AssetFolder(dir)));
  EXPECT_EQ(ReadAsset("data/one.json").Text(), "over");
  EXPECT_EQ(ReadAsset("data/two.json").Text(), "only on top");
  EXPECT_EQ(ReadAsset("data/empty.json").Text(), "");  // from below
  EXPECT_TRUE(ReadAsset("data/none.json").missing);
  // A directory on top hides nothing below: it is an error of its own.
  fs::create_directories(top / "data/empty.json");
  EXPECT_FALSE(ReadAsset("data/empty.json"));
}

// A null source selects the default one. The checks are EXPECT rather than ASSERT because a failed
// ASSERT would return before the last line puts the old source back.
TEST(ShippedAssets, AreReadFromTheAssetsFolderByDefault) {
  auto saved = SetAssetSource(nullptr);
  Asset a = ReadAsset("data/vehicles.json");
  EXPECT_TRUE(a) << a.error;
  EXPECT_FALSE(a.bytes.empty());
  SetAssetSource(std::move(saved));
}

}  // namespace
}  // namespace tethered
