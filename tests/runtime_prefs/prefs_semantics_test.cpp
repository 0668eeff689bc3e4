// What the game sees through Prefs, the same on both storages.
#include <climits>
#include <memory>
#include <string>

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

// Both storages run the same tests, so a case that passes for one and fails for the other shows a
// difference the game would notice.
enum class Backend { kMemory, kSqlite };

// Each test gets a fresh instance, and so an empty store of its own; nothing written by one case
// reaches the next.
class PrefsSemanticsTest : public ::testing::TestWithParam<Backend> {
 protected:
  // The memory store is built directly, while the SQLite one goes through OpenPrefsStore, so those
  // cases also cover creating a new file in an empty directory.
  void SetUp() override {
    if (GetParam() == Backend::kMemory) {
      store_ =
          std::make_unique<PrefsStore>(std::make_unique<MemoryPrefsStorage>(), warnings_.sink());
    } else {
      store_ = OpenPrefsStore(dir_.path(), warnings_.sink());
      // A store that is not persistent would let the SQLite cases pass without testing the file,
      // so the test stops here.
      ASSERT_TRUE(store_->Persistent()) << warnings_.joined();
    }
    // Opening must be silent, because later tests count warnings from zero and expect exactly one
    // after a mismatched read.
    ASSERT_THAT(warnings_.lines, IsEmpty());
  }

  // The order of these three matters: members are destroyed last to first, so the store goes
  // before the warnings its sink writes to and before the directory that holds its file.
  ScratchDir dir_;
  Warnings warnings_;
  std::unique_ptr<PrefsStore> store_;
};

// HasKey and Entries come after the two reads, so they also show that reading an absent key does
// not create it.
TEST_P(PrefsSemanticsTest, AbsentKeysReadZeroAndEmptyWithoutWarning) {
  EXPECT_EQ(store_->GetInt("totalCoins"), 0);
  EXPECT_EQ(store_->GetString("vehiclePurchased"), "");
  EXPECT_FALSE(store_->HasKey("totalCoins"));
  EXPECT_FALSE(store_->HasKey(""));
  EXPECT_THAT(store_->Entries(), IsEmpty());
  EXPECT_THAT(warnings_.lines, IsEmpty());
}

// One key and value to write and read back; the name only labels a failure, since some keys are
// unprintable or very long.
struct RoundTrip {
  const char* name;
  std::string key;
  PrefValue value;
};

// The keys must all differ, because the test writes every row into one store and then expects each
// row's own value. Strings with a NUL inside pass their length, 3 and 4 here; built from the bare
// literal they would end at the first NUL.
const RoundTrip kRoundTrips[] = {
    {"zero", "totalCoins", 0},
    {"int_max", "big", INT_MAX},
    {"int_min", "small", INT_MIN},
    {"minus_one", "m", -1},
    {"empty_string", "HELP", std::string()},
    {"ownership", "vehiclePurchased", std::string("100000000000000000000000000000")},
    {"quotes", "it's \"quoted\"", std::string("'); DROP TABLE prefs; --\"")},
    {"percent_and_backslash", "100%\\_", std::string("%s %n \\x00 ?1 :a @b $c")},
    {"unicode", "Fahrzeug \xc3\xbc \xe8\xbb\x8a \xf0\x9f\x9a\x97",
     std::string("\xe2\x9c\x93 d\xc3\xa9j\xc3\xa0 vu \xf0\x9f\x8f\x81")},
    {"invalid_utf8", "\xff\xfe", std::string("\xc3\x28\xa0\xa1\xff")},
    {"embedded_nul", std::string("a\0b", 3), std::string("x\0y\0", 4)},
    {"empty_key", "", 7},
    {"long", "long", std::string(200000, 'q')},
};

TEST_P(PrefsSemanticsTest, ValuesRoundTripByteExact) {
  for (const RoundTrip& rt : kRoundTrips) {
    SCOPED_TRACE(rt.name);
    // The variant's held type picks the setter and getter, so ints and strings share one table.
    if (const int* i = std::get_if<int>(&rt.value)) {
      store_->SetInt(rt.key, *i);
      EXPECT_EQ(store_->GetInt(rt.key), *i);
    } else {
      const std::string& s = std::get<std::string>(rt.value);
      store_->SetString(rt.key, s);
      EXPECT_EQ(store_->GetString(rt.key), s);
    }
    EXPECT_TRUE(store_->HasKey(rt.key));
  }
  EXPECT_THAT(warnings_.lines, IsEmpty());
  // Each key kept its own value: no write clobbered another.
  for (const RoundTrip& rt : kRoundTrips) {
    SCOPED_TRACE(rt.name);
    // Stays empty if the key is missing from Entries, so a lost entry fails the comparison instead
    // of passing as a zero or an empty string.
    std::optional<PrefValue> found;
    for (const auto& [key, value] : store_->Entries()) {
      if (key == rt.key) found = value;
    }
    EXPECT_EQ(found, std::optional<PrefValue>(rt.value));
  }
}

TEST_P(PrefsSemanticsTest, EmptyValuesAndEmptyViewsArePresentNotAbsent) {
  // A default string_view has no data pointer; it must still mean "" and not NULL.
  store_->SetString("isShareDone", std::string_view());
  // The same kind of null view serves as a key here, and the value must then be found under "".
  store_->SetInt(std::string_view(), 3);
  EXPECT_TRUE(store_->HasKey("isShareDone"));
  EXPECT_EQ(store_->GetString("isShareDone"), "");
  EXPECT_EQ(store_->GetInt(""), 3);
  EXPECT_TRUE(store_->HasKey(""));
  EXPECT_THAT(warnings_.lines, IsEmpty());
}

TEST_P(PrefsSemanticsTest, KeysAreCaseAndByteExact) {
  const std::string keys[] = {
      "HELP", "help", "Help", "HELP ", " HELP", std::string("HELP\0", 5), "H\xc3\x89LP"};
  int n = 1;
  // Distinct values expose merged keys: if case were ignored, "HELP" would read back 3, the number
  // written last for "Help", instead of 1.
  for (const std::string& key : keys) store_->SetInt(key, n++);
  n = 1;
  for (const std::string& key : keys) EXPECT_EQ(store_->GetInt(key), n++) << QuotePrefKey(key);
  EXPECT_FALSE(store_->HasKey("hELP"));
  EXPECT_EQ(store_->Entries().size(), std::size(keys));
}

// ElementsAre demands exactly one entry, so a change of type has to replace the old value and not
// leave an int and a string side by side under one key.
TEST_P(PrefsSemanticsTest, OverwriteKeepsLastValueAndTypeFollowsLastWrite) {
  store_->SetInt("levelUnlocked", 1);
  store_->SetInt("levelUnlocked", 25);
  EXPECT_EQ(store_->GetInt("levelUnlocked"), 25);

  store_->SetString("levelUnlocked", "three");
  EXPECT_EQ(store_->GetString("levelUnlocked"), "three");
  EXPECT_THAT(store_->Entries(), ElementsAre(Pair("levelUnlocked", PrefValue("three"))));

  store_->SetInt("levelUnlocked", 4);
  EXPECT_EQ(store_->GetInt("levelUnlocked"), 4);
  EXPECT_THAT(store_->Entries(), ElementsAre(Pair("levelUnlocked", PrefValue(4))));
  EXPECT_THAT(warnings_.lines, IsEmpty());
}

// A read of the wrong type returns that type's default and warns once, without converting or
// erasing what is stored.
TEST_P(PrefsSemanticsTest, IntReadAsStringWarnsAndKeepsValue) {
  store_->SetInt("totalCoins", 42);
  EXPECT_EQ(store_->GetString("totalCoins"), "");
  ASSERT_EQ(warnings_.lines.size(), 1u);
  EXPECT_THAT(warnings_.lines[0], AllOf(HasSubstr("\"totalCoins\""), HasSubstr("stored as an int"),
                                        HasSubstr("read as a string")));
  EXPECT_EQ(store_->GetInt("totalCoins"), 42);
  EXPECT_TRUE(store_->HasKey("totalCoins"));
  EXPECT_THAT(store_->Entries(), ElementsAre(Pair("totalCoins", PrefValue(42))));
  // Still one: the matching read, HasKey and Entries after the mismatch added no warnings.
  EXPECT_EQ(warnings_.lines.size(), 1u);
}

// The other direction: the text is not parsed as a number, so "true" reads as 0 and stays intact.
TEST_P(PrefsSemanticsTest, StringReadAsIntWarnsAndKeepsValue) {
  store_->SetString("HELP", "true");
  EXPECT_EQ(store_->GetInt("HELP"), 0);
  ASSERT_EQ(warnings_.lines.size(), 1u);
  EXPECT_THAT(warnings_.lines[0], AllOf(HasSubstr("\"HELP\""), HasSubstr("stored as a string"),
                                        HasSubstr("read as an int")));
  EXPECT_EQ(store_->GetString("HELP"), "true");
  EXPECT_THAT(store_->Entries(), ElementsAre(Pair("HELP", PrefValue("true"))));
}

// The key is six bytes: a, a quote, b, a newline, a NUL and c. The quote gains a backslash and the
// two control bytes become \x0a and \x00, so the message stays on one line and is not cut short at
// the NUL.
TEST_P(PrefsSemanticsTest, WarningEscapesAwkwardKeys) {
  store_->SetInt(std::string("a\"b\n\0c", 6), 1);
  store_->GetString(std::string("a\"b\n\0c", 6));
  ASSERT_EQ(warnings_.lines.size(), 1u);
  EXPECT_THAT(warnings_.lines[0], HasSubstr("\"a\\\"b\\x0a\\x00c\""));
}

// The last key starts with byte 0xc3. Compared as signed chars that is -61 and would sort before
// "B" (66); unsigned it is 195 and comes after "z". A prefix sorts before the longer key, as "a"
// before "aa".
TEST_P(PrefsSemanticsTest, EntriesAreSortedByUnsignedKeyBytes) {
  for (const char* key : {"z", "\xc3\xa9", "b", "B", "", "a", "aa", "Rateclick"})
    store_->SetInt(key, 1);
  std::vector<std::string> keys;
  for (const auto& [key, value] : store_->Entries()) keys.push_back(key);
  EXPECT_THAT(keys, ElementsAre("", "B", "Rateclick", "a", "aa", "b", "z", "\xc3\xa9"));
}

TEST_P(PrefsSemanticsTest, ObserverHearsEachWriteAndNoRead) {
  std::vector<std::pair<std::string, PrefValue>> heard;
  // The lambda stores its own copy of each key and value, so the list stays valid after the call
  // that reported them.
  store_->SetWriteObserver(
      [&](std::string_view key, const PrefValue& value) { heard.emplace_back(key, value); });
  store_->SetInt("sessioncount", 1);
  // Writing the value already stored still counts as a write, so the observer must hear it twice.
  store_->SetInt("sessioncount", 1);
  store_->SetString("isShareDone", "false");
  store_->GetInt("sessioncount");
  store_->HasKey("isShareDone");
  store_->GetInt("isShareDone");  // a mismatch is still only a read
  EXPECT_THAT(heard,
              ElementsAre(Pair("sessioncount", PrefValue(1)), Pair("sessioncount", PrefValue(1)),
                          Pair("isShareDone", PrefValue("false"))));
}

// The observer hears a batch in the order it is listed, as separate writes, after the single write
// that came before it.
TEST_P(PrefsSemanticsTest, SetAllStoresEveryWriteAndTellsTheObserverOfEach) {
  std::vector<std::pair<std::string, PrefValue>> heard;
  store_->SetWriteObserver(
      [&](std::string_view key, const PrefValue& value) { heard.emplace_back(key, value); });
  store_->SetInt("totalCoins", 400);
  const PrefWrites purchase = {{"vehiclePurchased", std::string("101")}, {"totalCoins", 200}};
  EXPECT_TRUE(store_->SetAll(purchase));
  // An empty batch succeeds and reports nothing: the list below holds just the three real writes.
  EXPECT_TRUE(store_->SetAll({}));
  EXPECT_EQ(store_->GetString("vehiclePurchased"), "101");
  EXPECT_EQ(store_->GetInt("totalCoins"), 200);
  EXPECT_THAT(heard, ElementsAre(Pair("totalCoins", PrefValue(400)),
                                 Pair("vehiclePurchased", PrefValue("101")),
                                 Pair("totalCoins", PrefValue(200))));
  EXPECT_THAT(warnings_.lines, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, PrefsSemanticsTest,
                         ::testing::Values(Backend::kMemory, Backend::kSqlite),
                         [](const auto& info) {
                           // These become the suffixes of the test names, where GoogleTest accepts
                           // no spaces or punctuation.
                           return info.param == Backend::kMemory ? "Memory" : "Sqlite";
                         });

}  // namespace
}  // namespace tethered::testing
