/*
 * Wraps POSIX file calls so that moving or copying a store file leaves an existing name alone. A
 * copy goes through a scratch file and ends in the same no-replace rename that plain moves use.
 * Failures come back as errno values; syncing the directory is a separate step for the caller.
 */
#include "runtime/prefs/store_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>

namespace tethered::prefs {

namespace fs = std::filesystem;

bool PathExists(const fs::path& path) {
  std::error_code ec;
  // A lookup that fails for another reason than absence, such as denied access, yields a different
  // type and so counts as existing.
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

int RenameNoReplace(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int err = errno;
  // Only these two mean the flag or call is unsupported; other errors, EEXIST included, are the
  // real answer.
  if (err != EINVAL && err != ENOSYS) return err;
#endif
  // The file system cannot refuse atomically; a check first is the best left.
  if (PathExists(to)) return EEXIST;
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now, so an error of the close is seen.
  int Close() {
    int rc = ::close(fd_);
    // Cleared even when close fails, so the destructor cannot close a number that may since belong
    // to another file.
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

int WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes becomes EIO, since retrying it could loop forever.
    if (n <= 0) return n < 0 ? errno : EIO;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

int CopyContents(int in, int out) {
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    if (int err = WriteAll(out, buffer, static_cast<size_t>(n))) return err;
  }
}

}  // namespace

int CopyNoReplace(const fs::path& from, const fs::path& to, const fs::path& scratch) {
  if (PathExists(to)) return EEXIST;
  Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return errno;
  // A scratch file left by a copy that was killed half-way holds nothing anyone needs.
  ::unlink(scratch.c_str());
  Fd out(::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (out.get() < 0) return errno;
  int err = CopyContents(in.get(), out.get());
  // Contents must reach the disk before the rename publishes them; the first error is kept through
  // the later steps.
  if (err == 0 && ::fsync(out.get()) != 0) err = errno;
  if (out.Close() != 0 && err == 0) err = errno;
  if (err == 0) err = RenameNoReplace(scratch, to);
  if (err != 0) ::unlink(scratch.c_str());
  return err;
}

int CreateExclusive(const fs::path& path) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (fd.get() < 0) return errno;
  return fd.Close() == 0 ? 0 : errno;
}

void SyncDirectory(const fs::path& dir) {
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  if (std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local) == 0) return "unknown";
  return text;
}

bool NameHas(std::string_view name, std::string_view prefix, std::string_view suffix) {
  // The strict comparison demands at least one character between the two and keeps the substr
  // offset from wrapping: with "a-" and ".db", "a-.db" fails (5 > 5) and "a-1.db" passes.
  return name.size() > prefix.size() + suffix.size() && name.substr(0, prefix.size()) == prefix &&
         name.substr(name.size() - suffix.size()) == suffix;
}

}  // namespace tethered::prefs
