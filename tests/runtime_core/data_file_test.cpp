// The one reader of the game's data files: what each read accepts, and the one wording of what it
// refuses, naming the file and the field.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/data_file.h"

namespace tethered {
namespace {

// One document shared by the read cases, with fields that are right for one kind of read and wrong
// for another. The value of "big" is 2 to the power 32: cut down to 32 bits it would become 0 and
// pass the range 0 to 999999, so its case shows that the range is checked before any narrowing.
constexpr const char* kText = R"({
  "n": 12.5, "whole": 7, "big": 4294967296, "frac": 2.5, "yes": true, "word": "left",
  "long": "abcdefghij", "rgb": [0.1, 0.2, 0.3], "rgba": [1, 0, 0, 0.5], "bright": [2, 0, 0],
  "xyz": [1, -2, 3], "pair": [1, 2], "null": null,
  "list": [{"a": 1}, {"b": [10, {"c": "deep"}]}], "obj": {"k": 1}
})";

// One read and its expected outcome. A read that falls back has both a value and a fault, for
// example "4" together with a message ending in "using 4", while a plain read that fails has an
// empty value and a fault.
struct Case {
  const char* what;
  // Reads one field of kText and says what it got ("" for nothing).
  std::function<std::string(const DataField&)> read;
  const char* got;
  const char* fault;  // the whole message, or "" for none
};

// The Show overloads turn each kind of result into text, so that one table can compare them all.
// An absent value becomes an empty string, and numbers go through DataNumber, the same formatter
// that the messages are checked against further down.
std::string Show(std::optional<double> v) { return v ? DataNumber(*v) : ""; }
std::string Show(std::optional<int64_t> v) { return v ? std::to_string(*v) : ""; }
std::string Show(std::optional<bool> v) { return v ? (*v ? "true" : "false") : ""; }
// An absent string and an empty one look the same here, so a case has to tell them apart by its
// fault.
std::string Show(std::optional<std::string> v) { return v.value_or(""); }
// Serves choices, which are answered by position counted from zero: "left" among "right" and
// "left" shows as 1.
std::string Show(std::optional<size_t> v) { return v ? std::to_string(*v) : ""; }
// Prints all four parts, so a color given as three numbers reveals the alpha that was filled in:
// [0.1, 0.2, 0.3] shows as "0.1 0.2 0.3 1".
std::string Show(Color c) {
  return DataNumber(c.r) + " " + DataNumber(c.g) + " " + DataNumber(c.b) + " " + DataNumber(c.a);
}
std::string Show(std::optional<Color> c) { return c ? Show(*c) : ""; }
std::string Show(std::optional<Vec3> v) {
  return v ? DataNumber(v->x) + " " + DataNumber(v->y) + " " + DataNumber(v->z) : "";
}

class Reads : public ::testing::TestWithParam<Case> {};

// Parses the text again for each case, so the faults counted below come from this single read.
// Reading is possible on a const file, yet it adds to the list of faults, so the read must come
// before the checks.
TEST_P(Reads, GiveTheValueOrOneMessageNamingFileAndField) {
  const DataFile file = DataFile::Parse(kText, "data/test.json");
  ASSERT_TRUE(file.parsed());
  EXPECT_EQ(GetParam().read(file.Root()), GetParam().got);
  // Looks at the first character of the expected message; an empty message means that no fault may
  // be recorded.
  if (*GetParam().fault) {
    ASSERT_EQ(file.Faults().size(), 1u);
    EXPECT_EQ(file.Faults()[0], GetParam().fault);
  } else {
    // The streamed part is evaluated only when the check fails, and then there is a fault to
    // index, so an empty list is not read here.
    EXPECT_TRUE(file.ok()) << file.Faults()[0];
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Kinds, Reads, ::testing::Values(
    Case{"Number", [](auto& r) { return Show(r["n"].Number(0, 20)); }, "12.5", ""},
    Case{"NumberRange", [](auto& r) { return Show(r["n"].Number(0, 10)); }, "",
         "data/test.json: n: must be a number from 0 to 10, got 12.5"},
    Case{"NumberType", [](auto& r) { return Show(r["word"].Number(0, 10)); }, "",
         "data/test.json: word: must be a number from 0 to 10, got a string"},
    Case{"NumberMissing", [](auto& r) { return Show(r["none"].Number(0, 10)); }, "",
         "data/test.json: none: is missing"},
    Case{"NumberMissingOtherwise", [](auto& r) { return Show(r["none"].Number(0, 10, "left out")); },
         "", "data/test.json: none: is missing; left out"},
    Case{"NumberOrAbsent", [](auto& r) { return DataNumber(r["none"].NumberOr(0, 10, 4)); }, "4",
         ""},
    Case{"NumberOrBad", [](auto& r) { return DataNumber(r["n"].NumberOr(0, 10, 4)); }, "4",
         "data/test.json: n: must be a number from 0 to 10, got 12.5; using 4"},
    Case{"Integer", [](auto& r) { return Show(r["whole"].Integer(1, 9)); }, "7", ""},
    Case{"IntegerFraction", [](auto& r) { return Show(r["frac"].Integer(1, 9)); }, "",
         "data/test.json: frac: must be a whole number from 1 to 9, got 2.5"},
    Case{"IntegerNotNarrowed", [](auto& r) { return Show(r["big"].Integer(0, 999999)); }, "",
         "data/test.json: big: must be a whole number from 0 to 999999, got 4294967296"},
    Case{"Bool", [](auto& r) { return Show(r["yes"].Bool()); }, "true", ""},
    Case{"BoolType", [](auto& r) { return Show(r["whole"].Bool()); }, "",
         "data/test.json: whole: must be true or false, got a number"},
    Case{"BoolOr", [](auto& r) { return std::string(r["n"].BoolOr(true) ? "true" : "false"); },
         "true", "data/test.json: n: must be true or false, got a number; using true"},
    Case{"String", [](auto& r) { return Show(r["word"].String()); }, "left", ""},
    Case{"StringLength", [](auto& r) { return Show(r["long"].String(1, 4)); }, "",
         "data/test.json: long: must be a string of 1 to 4 characters, got \"abcdefghij\""},
    Case{"StringOr", [](auto& r) { return r["null"].StringOr(1, 4, "x"); }, "x",
         "data/test.json: null: must be a string of 1 to 4 characters, got null; using \"x\""},
    Case{"Choice", [](auto& r) { return Show(r["word"].Choice({"right", "left"})); }, "1", ""},
    Case{"ChoiceUnknown", [](auto& r) { return Show(r["long"].Choice({"right", "left"})); }, "",
         "data/test.json: long: must be one of \"right\", \"left\", got \"abcdefghij\""},
    Case{"ChoiceMissing", [](auto& r) { return Show(r["side"].Choice({"right", "left"})); }, "",
         "data/test.json: side: is missing (one of \"right\", \"left\")"},
    Case{"ChoiceOr", [](auto& r) { return std::to_string(r["n"].ChoiceOr({"a", "b"}, 1)); }, "1",
         "data/test.json: n: must be one of \"a\", \"b\", got a number; using \"b\""},
    Case{"ColorThree", [](auto& r) { return Show(r["rgb"].ColorValue()); }, "0.1 0.2 0.3 1", ""},
    Case{"ColorFour", [](auto& r) { return Show(r["rgba"].ColorValue()); }, "1 0 0 0.5", ""},
    Case{"ColorRange", [](auto& r) { return Show(r["bright"].ColorOr({0, 0, 1, 1})); },
         "0 0 1 1",
         "data/test.json: bright: must be [r, g, b] or [r, g, b, a], each from 0 to 1, got "
         "[2,0,0]; using [0, 0, 1, 1]"},
    Case{"Vector", [](auto& r) { return Show(r["xyz"].Vector(-5, 5)); }, "1 -2 3", ""},
    Case{"VectorShort", [](auto& r) { return Show(r["pair"].Vector(-5, 5)); }, "",
         "data/test.json: pair: must be [x, y, z], each from -5 to 5, got [1,2]"},
    Case{"Deep", [](auto& r) { return Show(r["list"][1]["b"][1]["c"].String()); }, "deep", ""},
    Case{"DeepMissing", [](auto& r) { return Show(r["list"][5]["b"].Number(0, 1)); }, "",
         "data/test.json: list[5].b: is missing"},
    Case{"InsideAScalar", [](auto& r) { return Show(r["n"]["x"].Bool()); }, "",
         "data/test.json: n.x: is missing"},
    Case{"Object", [](auto& r) { return std::string(r["list"].Object() ? "yes" : ""); }, "",
         "data/test.json: list: must be an object, got a list"},
    Case{"ListSize", [](auto& r) { return std::string(r["list"].List(3, 5, "pieces") ? "yes" : ""); },
         "", "data/test.json: list: must be a list of 3 to 5 pieces, got 2"},
    Case{"ListExact", [](auto& r) { return std::string(r["pair"].List(3, 3, "numbers") ? "y" : ""); },
         "", "data/test.json: pair: must be a list of 3 numbers, got 2"},
    Case{"ListType", [](auto& r) { return std::string(r["obj"].List() ? "yes" : ""); }, "",
         "data/test.json: obj: must be a list, got an object"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });
// clang-format on

TEST(DataFile, ARefusedFileSaysWhatIsWrongButNotWhatIsUsedInstead) {
  // With RefuseFile the message leaves out the fallback, because a file that is rejected as a
  // whole does not go on to use it. The read itself still returns 12, so the caller needs no
  // special path while it collects the faults.
  const DataFile file = DataFile::Parse(R"({"w": 50})", "levels/level02.json", OnFault::RefuseFile);
  EXPECT_EQ(file.Root()["w"].NumberOr(8, 30, 12), 12);
  ASSERT_EQ(file.Faults().size(), 1u);
  EXPECT_EQ(file.Faults()[0], "levels/level02.json: w: must be a number from 8 to 30, got 50");
  // A part of the file read the other way (a level's props) says what it uses.
  DataFile props = file;
  // The mode is set through the copy, yet the next read goes through the original and is expected
  // to name its fallback. Copies therefore share one state, including the mode and the list of
  // faults, and changing the mode on one changes it for all.
  props.SetOnFault(OnFault::KeepFallback);
  EXPECT_EQ(file.Root()["w"].NumberOr(8, 30, 12), 12);
  // The first fault is still in the list, so the new one is looked for at the end.
  EXPECT_EQ(file.Faults().back(),
            "levels/level02.json: w: must be a number from 8 to 30, got 50; using 12");
}

TEST(DataFile, TextThatCannotBeReadIsAFaultOfTheFileAndEveryFieldIsAbsent) {
  // A text that cannot be used and the beginning of the message it must give.
  struct Bad {
    std::string text;
    const char* says;
  };
  // Covers three texts: an empty one, one with a trailing comma, and one that is valid JSON but
  // too long. The last has 100 spaces and 2 braces, 102 bytes against the limit of 64 passed
  // below, so only the size check can refuse it.
  for (const Bad& b : {Bad{"", "x.json: is not valid JSON (parse error at line 1, column 1"},
                       Bad{"{\"a\": 1,}", "x.json: is not valid JSON ("},
                       Bad{std::string(100, ' ') + "{}",
                           "x.json: is 102 bytes, more than a file "
                           "of its kind can be (64)"}}) {
    const DataFile file = DataFile::Parse(b.text, "x.json", OnFault::KeepFallback, 64);
    EXPECT_FALSE(file.parsed());
    ASSERT_EQ(file.Faults().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // message begins with the expected words. The rest is free, since it carries the parser's own
    // details.
    EXPECT_EQ(file.Faults()[0].rfind(b.says, 0), 0u) << file.Faults()[0];
    EXPECT_FALSE(file.Root().present());
    EXPECT_EQ(file.Root()["a"].NumberOr(0, 9, 3), 3);  // quietly: the file has said it
    // The count has not moved, so a file that failed as a whole does not add one more fault for
    // each field read from it.
    EXPECT_EQ(file.Faults().size(), 1u);
  }
  // Unlike Parse, Read fetches the text by asset name, and a file that is not there becomes a
  // fault of the returned object instead of an exception.
  const DataFile gone = DataFile::Read("data/no-such-file.json");
  EXPECT_TRUE(gone.missing());
  ASSERT_EQ(gone.Faults().size(), 1u);
  EXPECT_EQ(gone.Faults()[0], "data/no-such-file.json: cannot be read (missing from the assets)");
}

TEST(DataFile, UnknownFieldsAreNotedOnceAndReportedOnce) {
  const DataFile file =
      DataFile::Parse(R"({"a": 1, "b": {"x": 1, "y": 2}, "_note": "mine"})", "x.json");
  // The argument lists the names that are known at this level only, so nested objects need a call
  // of their own, as the next line makes for "b". The field "_note" is not listed either but gives
  // no note, so a leading underscore marks a remark left for human readers.
  file.Root().NoteUnknown({"b"});
  file.Root()["b"].NoteUnknown({"x"});
  ASSERT_EQ(file.Notes().size(), 2u);
  EXPECT_EQ(file.Notes()[0], "x.json: a: unknown field, ignored");
  EXPECT_EQ(file.Notes()[1], "x.json: b.y: unknown field, ignored");
  Log log;
  log.SetEcho(false);
  file.ReportTo(log);
  // Asks for a boolean where there is a number, which adds a fault after the first report has
  // already gone out.
  file.Root()["a"].Bool();
  // Reports only what is new since the last call. The first call logged 2 notes and this one logs
  // 1 fault, which gives 3 warnings; repeating the notes would give 5.
  file.ReportTo(log);
  EXPECT_EQ(log.Count(LogLevel::Warning), 3);  // the two notes, then the new fault alone
  EXPECT_TRUE(log.Contains("x.json: a: must be true or false, got a number"));
}

// Fixes the number format that the messages of the other tests depend on: whole numbers have no
// decimal point, fractions keep at most three decimals, and very large values use an exponent.
TEST(DataFile, NumbersInMessagesAreShortAndPlain) {
  EXPECT_EQ(DataNumber(12), "12");
  EXPECT_EQ(DataNumber(2.5), "2.5");
  EXPECT_EQ(DataNumber(1.0 / 3), "0.333");
  // Rounding a small negative number could leave "-0"; the sign must go as well.
  EXPECT_EQ(DataNumber(-0.0001), "0");
  EXPECT_EQ(DataNumber(1e300), "1e+300");
}

}  // namespace
}  // namespace tethered
