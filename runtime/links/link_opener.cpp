/*
 * Checks addresses, records them and, in desktop mode, hands them to an opener: a new browser
 * window under Emscripten, a child process elsewhere. Open refuses an unacceptable address before
 * anything is recorded. A child's output comes back through a pipe, which Drain copies to the log.
 * Its result is known only when Reap collects it, so Reap has to be called repeatedly while
 * openers run. Failures to open go through Fail, which logs them and signals the listeners.
 */
#include "runtime/links/link_opener.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <spawn.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/assets.h"
#include "platform/links.h"
#include "runtime/ads/settings_file.h"

extern char** environ;

namespace tethered {

namespace {

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// The caller must have checked the character with IsHex; anything else gives a meaningless number.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Characters an address may carry as they are (RFC 3986); everything else must be
// percent-encoded, which keeps quotes, angle brackets and the like out of the opener.
bool IsAddressChar(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // strchr also matches the string's closing zero, so a zero byte has to be excluded by hand.
  return std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr && c != '\0';
}

// The prefix must be given in lower case, since only s is folded.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = s[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != prefix[i]) return false;
  }
  return true;
}

bool Fail(std::string* reason, const char* why) {
  if (reason) *reason = why;
  return false;
}

// A refused address goes to the log without anything that could garble a terminal.
std::string Printable(std::string_view url, size_t kShown = 80) {
  std::string out;
  for (size_t i = 0; i < url.size() && i < kShown; ++i) {
    // Unsigned, so that bytes from 0x80 up compare as large values and not as negative ones.
    unsigned char c = static_cast<unsigned char>(url[i]);
    out += (c < 0x20 || c >= 0x7f) ? '?' : static_cast<char>(c);
  }
  if (url.size() > kShown) out += "...";
  return out;
}

constexpr std::string_view kSettingsFile = "settings/links.json";

}  // namespace

// The reason is written only on refusal, and reason may be null.
bool IsAcceptableLink(std::string_view url, std::string* reason) {
  if (url.empty()) return Fail(reason, "the address is empty");
  if (url.size() > kMaxLinkLength) return Fail(reason, "the address is too long");
  for (size_t i = 0; i < url.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    // IsAddressChar would refuse control characters and spaces as well; testing them first gives a
    // more exact reason.
    if (c < 0x20 || c == 0x7f) return Fail(reason, "the address has a control character");
    if (c == ' ') return Fail(reason, "the address has a space");
    if (!IsAddressChar(c)) return Fail(reason, "the address has a character it must encode");
    if (c == '%') {
      // The length test comes first, so an escape cut short at the end, such as "%4", is refused
      // without reading past the address.
      if (i + 2 >= url.size() || !IsHex(url[i + 1]) || !IsHex(url[i + 2]))
        return Fail(reason, "the address has a broken percent escape");
      // "%0A" gives 0 * 16 + 10 = 10, a line feed, which is refused like a bare one.
      int value = HexValue(url[i + 1]) * 16 + HexValue(url[i + 2]);
      if (value < 0x20 || value == 0x7f)
        return Fail(reason, "the address has an encoded control character");
    }
  }
  std::string_view rest;
  if (StartsWithNoCase(url, "market://")) {
    rest = url.substr(9);
    if (rest.empty()) return Fail(reason, "the store address names nothing");
  } else if (StartsWithNoCase(url, "https://")) {
    rest = url.substr(8);
    size_t end = rest.find_first_of("/?#");
    if (rest.substr(0, end).empty()) return Fail(reason, "the web address has no host");
  } else {
    return Fail(reason, "only market:// and https:// addresses are opened");
  }
  return true;
}

bool IsValidPackageName(std::string_view name) {
  constexpr size_t kMaxPackageName = 255;
  if (name.empty() || name.size() > kMaxPackageName) return false;
  if (name.front() == '.' || name.back() == '.') return false;
  char previous = 0;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '.';
    // Together with the test of both ends, this rules out empty parts between dots.
    if (!ok || (c == '.' && previous == '.')) return false;
    previous = c;
  }
  return true;
}

std::string StoreDetailsUrl(std::string_view packageName) {
  if (!IsValidPackageName(packageName)) return {};
  // Every character a valid name may hold can stand in an address as it is, so no encoding is
  // needed.
  return "market://details?id=" + std::string(packageName);
}

std::string PackageNameSetting(Log* log) {
  return StringSetting("TETHERED_PACKAGE_NAME", kSettingsFile, "packageName", log);
}

std::string MakerStoreUrl(Log* log) {
  return StringSetting("TETHERED_STORE_URL", kSettingsFile, "storePageUrl", log);
}

LinkOpener::LinkOpener(Engine& engine) : engine_(engine) {}

LinkOpener::~LinkOpener() {
  // Nobody is left to tell. Openers still running when the engine goes are collected by the
  // system once we exit.
  failed_.Clear();
  Reap();
  // Reap closed the pipes of the openers it collected; these belong to the ones still running.
  for (Child& c : children_) ::close(c.output);
}

// True means the request was recorded or an opener was started, not that a page was shown; a later
// failure arrives through the LinkFailed signal.
bool LinkOpener::Open(std::string_view url) {
  std::string reason;
  if (!IsAcceptableLink(url, &reason)) {
    engine_.Get<Log>().Warning("link refused: " + reason + " (\"" + Printable(url) + "\")");
    return false;
  }
  std::string address(url);
  // Recorded before the launch, so a request whose opener fails to start is still listed.
  requests_.push_back(address);
  engine_.Get<EventLog>().Emit("link", {{"url", address}});
  if (!desktop_) {
    engine_.Get<Log>().Info("link recorded: " + address);
    return true;
  }
  return Spawn(address);
}

#ifdef __EMSCRIPTEN__

// The browser is the opener: a new tab, cut off from the game's page. A null window means a
// pop-up blocker said no.
EM_JS(int, tethered_open_in_browser, (const char* url), {
  const w = window.open(UTF8ToString(url), "_blank");
  if (!w) return 0;
  try {
    w.opener = null;
  } catch (e) {
  }
  return 1;
});

bool LinkOpener::Spawn(const std::string& url) {
  if (tethered_open_in_browser(url.c_str())) return true;
  Fail(url, "the browser did not open a window for it");
  return false;
}

#else

// Starts the opener without waiting for it. The read end of the pipe is non-blocking so that Drain
// can return while the opener is silent. Our copy of the write end is closed after the spawn, as
// end of file would not show while we held it.
bool LinkOpener::Spawn(const std::string& url) {
  int pipeEnds[2];
  // O_CLOEXEC keeps both ends out of other children. The copies made by dup2 below do not carry
  // the flag, so the opener keeps its output.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
    Fail(url, std::string("cannot make a pipe for the link opener: ") + std::strerror(errno));
    return false;
  }
  ::fcntl(pipeEnds[0], F_SETFL, ::fcntl(pipeEnds[0], F_GETFL) | O_NONBLOCK);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  // The opener reads nothing from us; its chatter goes to our log, not to the terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
  sigset_t none, defaults;
  // Blocked and ignored signals are inherited across exec. An empty mask and default actions let
  // the opener be interrupted as usual, whatever this process has set.
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // argv takes writable strings, hence the copies. No shell is involved, so the address reaches
  // the program as one argument with its & and ; untouched.
  std::string program = program_;
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  // Returns the error code itself and does not report through errno.
  int err = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (err != 0) {
    ::close(pipeEnds[0]);
    Fail(url, "cannot start the link opener " + program + ": " + std::strerror(err));
    return false;
  }
  // From here Reap collects the process and closes the read end.
  children_.push_back({pid, pipeEnds[0], url, {}, 0});
  return true;
}

#endif

// Reads what is available and logs it by lines. With all set, a last line without a newline is
// logged too.
void LinkOpener::Drain(Child& child, bool all) {
  // A chatty opener still says enough to diagnose it without flooding the log.
  constexpr int kMaxLines = 40;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(child.output, buffer, sizeof buffer);
    if (n > 0) {
      child.pending.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // nothing more for now (EAGAIN), or the child closed its end
  }
  auto emit = [&](std::string_view line) {
    if (line.empty()) return;
    if (++child.lines <= kMaxLines)
      engine_.Get<Log>().Info("link opener: " + Printable(line, 200));
    else if (child.lines == kMaxLines + 1)
      engine_.Get<Log>().Info("link opener: (more lines left out)");
  };
  size_t at;
  // A read can end in mid-line: "ab\ncd" logs "ab" and keeps "cd" for the next read.
  while ((at = child.pending.find('\n')) != std::string::npos) {
    emit(std::string_view(child.pending).substr(0, at));
    // Erased after emit, because the view passed to it points into pending.
    child.pending.erase(0, at + 1);
  }
  if (all) {
    emit(child.pending);
    child.pending.clear();
  }
}

void LinkOpener::Fail(const std::string& url, const std::string& why) {
  engine_.Get<Log>().Warning("could not open " + Printable(url) + ": " + why);
  failed_.Emit(url);
}

void LinkOpener::Reap() {
  // Gathered first, because a listener that opens a link adds to children_, which must not happen
  // while erase_if walks it.
  std::vector<std::pair<std::string, std::string>> failures;
  std::erase_if(children_, [&](Child& child) {
    // Emptied while the opener still runs too, as a full pipe would block it.
    Drain(child, false);
    int status = 0;
    pid_t r;
    do {
      // WNOHANG returns 0 at once for a running child, so the caller does not wait.
      r = waitpid(child.pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return false;  // still running
    // Picks up what the child wrote between the first read and its exit.
    Drain(child, true);
    ::close(child.output);
    // status is meaningful only when waitpid returned this child. An exit status of 0 reports
    // nothing.
    if (r == child.pid && WIFEXITED(status) && WEXITSTATUS(status) != 0)
      failures.emplace_back(
          child.url, "the link opener exited with status " + std::to_string(WEXITSTATUS(status)));
    else if (r == child.pid && WIFSIGNALED(status))
      failures.emplace_back(
          child.url, "the link opener was stopped by signal " + std::to_string(WTERMSIG(status)));
    return true;  // collected, or already collected elsewhere
  });
  // Listeners may open links again; the list is settled by now.
  for (auto& [url, why] : failures) Fail(url, why);
}

bool OpenLink(Engine& engine, std::string_view url) { return engine.Get<LinkOpener>().Open(url); }

const std::vector<std::string>& LinkRequests(Engine& engine) {
  return engine.Get<LinkOpener>().Requests();
}

Signal<const std::string&>& LinkFailed(Engine& engine) { return engine.Get<LinkOpener>().Failed(); }

void UseDesktopLinkOpener(Engine& engine, bool on) { engine.Get<LinkOpener>().SetDesktop(on); }

}  // namespace tethered
