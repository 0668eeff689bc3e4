// Stores that tools/harness/broken_stores.py made and the game once mishandled, kept as the
// harness wrote them (seed 1): the store's number and recipe name the file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "prefs_test_util.h"
#include "runtime/prefs/prefs_store.h"

namespace tethered::testing {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::SizeIs;

// The fixture, copied into a scratch data directory as its store.
std::string PlaceFixture(const ScratchDir& dir, const char* name) {
  const std::string bytes = ReadBytes(fs::path(PREFS_FIXTURE_DIR) / name);
  EXPECT_FALSE(bytes.empty()) << name;
  WriteBytes(dir.file(), bytes);
  return bytes;
}

std::vector<std::string> NamesStarting(const ScratchDir& dir, std::string_view prefix) {
  std::vector<std::string> found;
  for (const std::string& name : dir.Names())
    if (name.rfind(prefix, 0) == 0) found.push_back(name);
  return found;
}

// Store 1195 (blob_flip): a blob-schema store whose ownership string has a byte that is not
// UTF-8 (0xb0), and a schema a flipped bit has made fail its CHECK. The conversion to text keys
// keeps every value's bytes as they were.
TEST(PrefsHarnessStoresTest, BlobStoreWithABadByteKeepsItsBytesThroughTheConversion) {
  ScratchDir dir;
  PlaceFixture(dir, "blob_flip_1195.sqlite3");
  const std::string owned = std::string("110000000000000000000000") + "\xb0" + "00000";
  ASSERT_EQ(owned.size(), 30u);
  const auto expected =
      ElementsAre(Pair("isShareDone", PrefValue("true")), Pair("levelUnlocked", PrefValue(25)),
                  Pair("totalCoins", PrefValue(8839)), Pair("vehiclePurchased", PrefValue(owned)));
  for (int start = 0; start < 2; ++start) {
    Warnings warnings;
    auto store = OpenPrefsStore(dir.path(), warnings.sink());
    ASSERT_TRUE(store->Persistent()) << warnings.joined();
    EXPECT_THAT(store->Entries(), expected) << "start " << start;
    EXPECT_THAT(warnings.lines, IsEmpty());
  }
  EXPECT_THAT(NamesStarting(dir, "prefs.sqlite3."), IsEmpty());
  RawDb raw(dir.file());
  EXPECT_EQ(raw.Text("PRAGMA user_version"), "1");
  EXPECT_EQ(raw.Text("SELECT hex(value) FROM prefs WHERE key = 'vehiclePurchased'"),
            "313130303030303030303030303030303030303030303030B03030303030");
}

// Store 2192 (flip): a flipped bit has turned Rateclick's 0 into NULL, which the schema forbids.
// Before the game removes the cell, the file as it was is kept aside, and no other key changes.
TEST(PrefsHarnessStoresTest, StoreWithANullCellIsCopiedAsideBeforeTheCellIsRemoved) {
  ScratchDir dir;
  const std::string original = PlaceFixture(dir, "flip_2192.sqlite3");
  {
    RawDb raw(dir.file());
    ASSERT_EQ(raw.Text("PRAGMA integrity_check"), "NULL value in prefs.value");
  }
  ASSERT_EQ(ReadBytes(dir.file()), original);  // looking did not change it

  Warnings warnings;
  auto store = OpenPrefsStore(dir.path(), warnings.sink());
  ASSERT_TRUE(store->Persistent()) << warnings.joined();
  const std::vector<std::string> copies = NamesStarting(dir, "prefs.sqlite3.damaged-");
  ASSERT_THAT(copies, SizeIs(1)) << warnings.joined();
  EXPECT_EQ(ReadBytes(dir.path() / copies[0]), original);
  ASSERT_THAT(warnings.lines, SizeIs(1));
  EXPECT_THAT(warnings.lines[0], AllOf(HasSubstr("\"Rateclick\""), HasSubstr(copies[0])));
  EXPECT_THAT(NamesStarting(dir, "prefs.sqlite3.unreadable-"), IsEmpty());

  EXPECT_FALSE(store->HasKey("Rateclick"));
  EXPECT_EQ(store->GetInt("totalCoins"), 31385);
  EXPECT_EQ(store->GetInt("levelUnlocked"), 20);
  EXPECT_EQ(store->GetString("vehiclePurchased"), "101011111110100110011110110011");
  EXPECT_EQ(store->GetInt("sessioncount"), 357);
  EXPECT_THAT(store->Entries(), SizeIs(25));  // 26 cells less the empty one
  store->SetInt("Rateclick", 0);
  store.reset();
  {
    RawDb raw(dir.file());
    EXPECT_EQ(raw.Text("PRAGMA integrity_check"), "ok");
  }

  // Mended: the next start finds nothing to copy.
  Warnings again;
  OpenPrefsStore(dir.path(), again.sink());
  EXPECT_THAT(again.lines, IsEmpty());
  EXPECT_THAT(NamesStarting(dir, "prefs.sqlite3.damaged-"), SizeIs(1));
}

// Store 6764 (blob_flip): a blob-schema store whose user_version a flipped bit made 64. Taken
// for a store of text keys, it showed none of its blob keys, and the first-run defaults wrote a
// balance of 0 beside the 7798 it held; its key column still says BLOB, and it is converted.
TEST(PrefsHarnessStoresTest, BlobStoreWithADamagedVersionIsStillConverted) {
  ScratchDir dir;
  PlaceFixture(dir, "blob_flip_6764.sqlite3");
  Warnings warnings;
  auto store = OpenPrefsStore(dir.path(), warnings.sink());
  ASSERT_TRUE(store->Persistent()) << warnings.joined();
  EXPECT_THAT(store->Entries(),
              ElementsAre(Pair("isShareDone", PrefValue("true")),
                          Pair("levelUnlocked", PrefValue(25)), Pair("totalCoins", PrefValue(7798)),
                          Pair("vehiclePurchased", PrefValue("11" + std::string(28, '0')))));
  EXPECT_TRUE(store->HasKey("totalCoins"));
  EXPECT_THAT(warnings.lines, IsEmpty());
  store.reset();
  RawDb raw(dir.file());
  EXPECT_EQ(raw.Text("SELECT group_concat(DISTINCT typeof(key)) FROM prefs"), "text");
}

// Store 8368 (flip): a flipped bit in the first page's cell count hides the schema, so the file
// looked like a blank database and the game started its store in it, over the old one. Only a
// blank file is taken for a fresh one; this one is set aside as it is.
TEST(PrefsHarnessStoresTest, StoreThatLostItsSchemaIsSetAsideNotWrittenOver) {
  ScratchDir dir;
  const std::string original = PlaceFixture(dir, "flip_8368.sqlite3");
  Warnings warnings;
  auto store = OpenPrefsStore(dir.path(), warnings.sink());
  ASSERT_TRUE(store->Persistent()) << warnings.joined();
  const std::vector<std::string> backups = NamesStarting(dir, "prefs.sqlite3.unreadable-");
  ASSERT_THAT(backups, SizeIs(1)) << warnings.joined();
  EXPECT_TRUE(ReadBytes(dir.path() / backups[0]) == original);
  EXPECT_THAT(warnings.lines, ElementsAre(HasSubstr("not a usable preferences file")));
  EXPECT_THAT(store->Entries(), IsEmpty());
}

}  // namespace
}  // namespace tethered::testing
