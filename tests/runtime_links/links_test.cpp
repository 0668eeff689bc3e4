// The link opener: which addresses pass, what headless keeps, and how the desktop opener starts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/links.h"
#include "runtime/links/link_opener.h"
#include "runtime/root/runtime_engine.h"

namespace tethered {
namespace {

// The address is a std::string because one case holds a zero byte, where a C string would end.
struct LinkCase {
  const char* name;
  std::string url;
  bool accepted;
};

std::string WithLength(std::string prefix, size_t length) {
  // Pads with 'a' up to the exact length, which puts AtTheLimit on the last accepted length and
  // Overlong one character past it.
  prefix.resize(length, 'a');
  return prefix;
}

class LinkCheckTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkCheckTest, Check) {
  std::string reason;
  EXPECT_EQ(IsAcceptableLink(GetParam().url, &reason), GetParam().accepted) << reason;
  if (!GetParam().accepted) {
    // A refusal must also say why, so an empty reason fails the case.
    EXPECT_FALSE(reason.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, LinkCheckTest,
    ::testing::Values(
        LinkCase{"StoreDetails", "market://details?id=com.tethered.game", true},
        LinkCase{"StoreSearch", "market://search?q=pub:Tethered+Games", true},
        LinkCase{"Https", "https://example.com", true},
        LinkCase{"HttpsFull", "https://example.com/a/b?q=1&x=%20y;z=(1)#top", true},
        LinkCase{"SchemeAnyCase", "HTTPS://example.com/", true},
        LinkCase{"AtTheLimit", WithLength("https://example.com/", kMaxLinkLength), true},
        LinkCase{"Empty", "", false}, LinkCase{"Javascript", "javascript:alert(1)", false},
        LinkCase{"File", "file:///etc/passwd", false},
        LinkCase{"PlainHttp", "http://example.com", false},
        LinkCase{"Data", "data:text/html,hi", false}, LinkCase{"NoScheme", "example.com", false},
        LinkCase{"MarketWithoutSlashes", "market:details?id=x", false},
        LinkCase{"MarketNothing", "market://", false}, LinkCase{"HttpsNoHost", "https://", false},
        LinkCase{"HttpsEmptyHost", "https:///etc/passwd", false},
        LinkCase{"LeadingSpace", " https://example.com", false},
        LinkCase{"Space", "https://exa mple.com", false},
        LinkCase{"Newline", "https://example.com/\nrm", false},
        LinkCase{"Tab", "https://example.com/\tx", false},
        LinkCase{"Nul", std::string("https://example.com/\0x", 21), false},
        LinkCase{"Delete", "https://example.com/\x7f", false},
        LinkCase{"EncodedNewline", "https://example.com/%0a", false},
        LinkCase{"EncodedNul", "https://example.com/%00", false},
        LinkCase{"BrokenEscape", "https://example.com/%zz", false},
        LinkCase{"ShortEscape", "https://example.com/%4", false},
        LinkCase{"Quote", "https://example.com/\"onload", false},
        LinkCase{"AngleBrackets", "https://example.com/<script>", false},
        LinkCase{"Backslash", "https://example.com\\@evil", false},
        LinkCase{"Backtick", "https://example.com/`id`", false},
        LinkCase{"NonAscii", "https://ex\xc3\xa4mple.com", false},
        LinkCase{"Overlong", WithLength("https://example.com/", kMaxLinkLength + 1), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PackageName, Rules) {
  for (const char* good : {"com.tethered.game", "a", "com.x_y.z9", "A.B"})
    EXPECT_TRUE(IsValidPackageName(good)) << good;
  for (const char* bad : {"", ".com", "com.", "com..x", "com/x", "com x", "com;rm", "com-x",
                          "c\xc3\xa4m", "com.x&y=1"})
    EXPECT_FALSE(IsValidPackageName(bad)) << bad;
  // 255 characters is the longest name accepted.
  EXPECT_TRUE(IsValidPackageName(std::string(255, 'a')));
  EXPECT_FALSE(IsValidPackageName(std::string(256, 'a')));
}

TEST(PackageName, StoreDetailsUrl) {
  EXPECT_EQ(StoreDetailsUrl("com.tethered.game"), "market://details?id=com.tethered.game");
  EXPECT_TRUE(IsAcceptableLink(StoreDetailsUrl("com.tethered.game")));
  // An invalid name yields an empty string instead of an address, so a name containing & cannot
  // add a parameter of its own to the query.
  EXPECT_EQ(StoreDetailsUrl("com.x&referrer=evil"), "");
  EXPECT_EQ(StoreDetailsUrl(""), "");
}

class OpenLinkTest : public ::testing::Test {
 protected:
  OpenLinkTest() { e.Get<Log>().SetEcho(false); }
  // Collects the addresses from the event log in recorded order, to be set against the list
  // LinkRequests returns.
  std::vector<std::string> LinkEvents() {
    std::vector<std::string> out;
    for (auto& r : e.Get<EventLog>().Records())
      if (r.kind == "link") out.push_back(r.String("url"));
    return out;
  }
  RuntimeEngine e;
};

TEST_F(OpenLinkTest, HeadlessRecordsAcceptedRequestsAndRefusesTheRest) {
  EXPECT_TRUE(OpenLink(e, "market://details?id=com.tethered.game"));
  // Counting from here keeps the check independent of warnings logged earlier.
  int warnings = e.Get<Log>().Count(LogLevel::Warning);
  EXPECT_FALSE(OpenLink(e, "javascript:alert(1)"));
  EXPECT_FALSE(OpenLink(e, "https://example.com/\x1b[2J"));
  EXPECT_EQ(e.Get<Log>().Count(LogLevel::Warning), warnings + 2);
  EXPECT_TRUE(e.Get<Log>().Contains("link refused"));
  EXPECT_FALSE(e.Get<Log>().Contains("\x1b"));  // the log shows no raw control characters
  EXPECT_TRUE(OpenLink(e, "https://example.com/more"));
  const std::vector<std::string> expected = {"market://details?id=com.tethered.game",
                                             "https://example.com/more"};
  EXPECT_EQ(LinkRequests(e), expected);
  EXPECT_EQ(LinkEvents(), expected);
  EXPECT_EQ(e.Get<LinkOpener>().Running(), 0u);
}

// The desktop path with a stand-in opener that writes down the arguments it was given.
class DesktopOpenerTest : public OpenLinkTest {
 protected:
  DesktopOpenerTest() {
    // The process id and test name keep tests running side by side out of each other's directory.
    // The test name is available because a fixture is constructed while its test is current.
    dir = std::filesystem::temp_directory_path() /
          ("tethered-links-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    script = dir / "opener.sh";
    // The script writes the argument count, then each argument in brackets, so split or joined
    // arguments would show. It fills a temporary file and renames it, so "args" appears only when
    // complete. The stream is a temporary that closes at the end of the statement, leaving the
    // script fully written before it is used.
    std::ofstream(script) << "#!/bin/sh\n"
                             "out=\"$(dirname \"$0\")/args\"\n"
                             "printf '%s\\n' \"$#\" > \"$out.tmp\"\n"
                             "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$out.tmp\"; done\n"
                             "mv \"$out.tmp\" \"$out\"\n";
    // The script is started as a program, so it needs the execute bit.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    opener().SetDesktop(true);
    opener().SetOpenerProgram(script.string());
  }
  ~DesktopOpenerTest() override { std::filesystem::remove_all(dir); }
  LinkOpener& opener() { return e.Get<LinkOpener>(); }
  // The child runs on the wall clock; frames reap it. Bounded, so a hang fails the test.
  bool WaitReaped() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (opener().Running() > 0 && std::chrono::steady_clock::now() < until) {
      e.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // False means the ten seconds ran out with an opener still running.
    return opener().Running() == 0;
  }
  // A file that cannot be opened reads as an empty string, so a missing "args" shows up as a
  // failed comparison.
  std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path dir, script;
};

TEST_F(DesktopOpenerTest, AddressIsOneArgumentNeverShellText) {
  // Packed with characters a shell would act on, such as $( ), ;, quotes, * and #, yet acceptable
  // as a link. The opener must receive it unchanged as its one argument, so "args" reads 1 and
  // then the whole address in brackets.
  const std::string url = "https://example.com/?a=1&b=$(touch%20pwned);c='x'*#$HOME";
  ASSERT_TRUE(IsAcceptableLink(url));
  ASSERT_TRUE(OpenLink(e, url));
  EXPECT_EQ(opener().Running(), 1u);
  ASSERT_TRUE(WaitReaped());
  EXPECT_EQ(Read(dir / "args"), "1\n[" + url + "]\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_EQ(LinkEvents(), std::vector<std::string>{url});
  // Nothing left to collect: no zombie of ours remains.
  errno = 0;
  // With no children at all, waitpid returns -1 and sets ECHILD. A child still running would give
  // 0, and an uncollected one its process id. WNOHANG keeps the call from blocking.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(DesktopOpenerTest, RefusedAddressStartsNothing) {
  EXPECT_FALSE(OpenLink(e, "file:///etc/passwd"));
  // The desktop opener is switched on here, so the address check has to come before any start.
  EXPECT_EQ(opener().Running(), 0u);
  EXPECT_TRUE(LinkRequests(e).empty());
}

TEST_F(DesktopOpenerTest, MissingOpenerIsAWarningNotACrash) {
  opener().SetOpenerProgram("tethered-no-such-opener");
  int warnings = e.Get<Log>().Count(LogLevel::Warning);
  // A program that cannot be started is reported by the call itself, with no frames needed in
  // between.
  EXPECT_FALSE(OpenLink(e, "https://example.com"));
  EXPECT_EQ(e.Get<Log>().Count(LogLevel::Warning), warnings + 1);
  EXPECT_EQ(opener().Running(), 0u);
  EXPECT_EQ(LinkRequests(e).size(), 1u);  // it was a valid request
}

TEST_F(DesktopOpenerTest, OpenerOutputGoesToTheLogAndFailureIsAnnounced) {
  // An opener that finds no browser: chatter on both streams, then a failing status.
  std::ofstream(script) << "#!/bin/sh\n"
                           "i=0\n"
                           "while [ $i -lt 60 ]; do echo \"browser $i: not found\" >&2; "
                           "i=$((i+1)); done\n"
                           "exit 3\n";
  std::vector<std::string> failed;
  LinkFailed(e).Subscribe([&](const std::string& url) { failed.push_back(url); });
  // Capturing starts before the launch because a child inherits the output streams as they are
  // when it starts.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  ASSERT_TRUE(OpenLink(e, "https://example.com/more"));
  // The result is kept and asserted after both captures are read. ASSERT_TRUE returns from the
  // test on failure, which would leave the streams captured.
  const bool reaped = WaitReaped();
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(reaped);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");  // the log does not echo here; the opener must not reach the terminal
  EXPECT_TRUE(e.Get<Log>().Contains("link opener: browser 0: not found"));
  // Of the 60 lines the first is logged and the last is not; this marker stands in for those
  // dropped.
  EXPECT_TRUE(e.Get<Log>().Contains("link opener: (more lines left out)"));
  EXPECT_FALSE(e.Get<Log>().Contains("browser 59"));
  EXPECT_TRUE(e.Get<Log>().Contains("exited with status 3"));
  // OpenLink returned true because the opener did start. The failure is known only once a later
  // frame collects the exit status, so it arrives through the event.
  EXPECT_EQ(failed, std::vector<std::string>{"https://example.com/more"});
}

TEST_F(DesktopOpenerTest, OpenerThatSucceedsIsNoFailure) {
  // The output ends without a newline, so the last partial line has to be logged when the stream
  // closes.
  std::ofstream(script) << "#!/bin/sh\nprintf 'opened, no newline at the end'\n";
  std::vector<std::string> failed;
  LinkFailed(e).Subscribe([&](const std::string& url) { failed.push_back(url); });
  ASSERT_TRUE(OpenLink(e, "https://example.com"));
  ASSERT_TRUE(WaitReaped());
  EXPECT_TRUE(e.Get<Log>().Contains("link opener: opened, no newline at the end"));
  EXPECT_TRUE(failed.empty());
  opener().SetOpenerProgram("tethered-no-such-opener");
  EXPECT_FALSE(OpenLink(e, "https://example.com/two"));
  // Holds just the second address: a clean exit announces nothing, while a failed start is
  // announced without waiting for a frame.
  EXPECT_EQ(failed, std::vector<std::string>{"https://example.com/two"});
}

}  // namespace
}  // namespace tethered
