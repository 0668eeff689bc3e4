/* Preloaded into the game (LD_PRELOAD) by power_cut.py: logs every change the game makes to the
 * files and directories under one tree, with the bytes written and when each call began and
 * ended, so that the harness can rebuild what a disk would hold if the power went at any moment.
 *
 *   TETHERED_POWERCUT_ROOT=DIR     the tree to watch (an absolute path without symbolic links)
 *   TETHERED_POWERCUT_LOG=FILE     where the records go
 *   TETHERED_POWERCUT_EVENTS=FILE  the game's --events file: each fflush of it is logged with
 *                                  the file's size, which dates what the game had reported
 *
 * A record is a fixed header (struct record) followed by `n1` bytes of a path relative to the
 * root (for a write, the name the file was opened by) and `n2` bytes of a second path or of the
 * data written. Only calls that succeeded are
 * logged. Calls the model cannot replay (hard and symbolic links, exchanges, shared writable
 * maps of a file other than SQLite's -shm) are logged as kUnsupported, and the harness stops.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

enum kind {
  kStart = 1,       /* the shim was loaded */
  kCreate = 2,      /* a new name for a new file or directory (n1: path; flags 1 for a directory) */
  kWrite = 3,       /* bytes at offset (n2: the data) */
  kTruncate = 4,    /* the file's size set to length */
  kSync = 5,        /* fsync or fdatasync of the file or directory `ino` returned */
  kRename = 6,      /* n1: from, n2: to (replacing what was at to) */
  kUnlink = 7,      /* n1: path (a file or an empty directory) */
  kEvents = 8,      /* the events file was flushed; length: its size */
  kUnsupported = 9, /* n1: what */
  kSyncAll = 10,    /* sync() or syncfs(): everything so far is on the disk */
  kEnd = 11         /* the process is exiting */
};

struct record {
  uint32_t kind;
  uint32_t flags;
  uint32_t pid; /* each process that loads the shim logs; the harness expects one */
  uint32_t reserved;
  uint64_t ino;
  int64_t offset;
  int64_t length;
  uint64_t began_ns;
  uint64_t ended_ns;
  uint32_t n1;
  uint32_t n2;
};

struct tracked {
  int used;
  int is_dir;
  uint64_t ino;
  char path[PATH_MAX]; /* relative to the root, "" for the root itself */
};

#define MAX_FDS 1024
static struct tracked fds[MAX_FDS];
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static char root[PATH_MAX];
static size_t root_len;
static char events_path[PATH_MAX];
static int log_fd = -1;

static uint64_t now_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000000000u + (uint64_t)ts.tv_nsec;
}

/* The next definition of `name` (libc's, or a sanitizer's in front of it), looked up once. */
#define REAL(name)                      \
  static __typeof__(&name) real_##name; \
  if (!real_##name) real_##name = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

static void emit(struct record* r, const void* a, size_t na, const void* b, size_t nb) {
  if (log_fd < 0) return;
  r->pid = (uint32_t)getpid();
  r->n1 = (uint32_t)na;
  r->n2 = (uint32_t)nb;
  size_t total = sizeof *r + na + nb;
  char* buf = malloc(total);
  if (!buf) abort(); /* a record missing would make the model lie */
  memcpy(buf, r, sizeof *r);
  if (na) memcpy(buf + sizeof *r, a, na);
  if (nb) memcpy(buf + sizeof *r + na, b, nb);
  /* One write per record on an O_APPEND descriptor, past our own hooks. */
  size_t done = 0;
  while (done < total) {
    ssize_t w = syscall(SYS_write, log_fd, buf + done, total - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) abort();
    done += (size_t)w;
  }
  free(buf);
}

static void log_simple(uint32_t kind, uint32_t flags, uint64_t ino, int64_t offset, int64_t length,
                       uint64_t began, const char* p1, const char* p2) {
  struct record r = {kind, flags, 0, 0, ino, offset, length, began, now_ns(), 0, 0};
  emit(&r, p1, p1 ? strlen(p1) : 0, p2, p2 ? strlen(p2) : 0);
}

__attribute__((constructor)) static void setup(void) {
  const char* r = getenv("TETHERED_POWERCUT_ROOT");
  const char* l = getenv("TETHERED_POWERCUT_LOG");
  const char* e = getenv("TETHERED_POWERCUT_EVENTS");
  if (!r || !l || r[0] != '/' || strlen(r) >= sizeof root) return;
  strcpy(root, r);
  root_len = strlen(root);
  while (root_len > 1 && root[root_len - 1] == '/') root[--root_len] = '\0';
  if (e && strlen(e) < sizeof events_path) strcpy(events_path, e);
  log_fd = (int)syscall(SYS_openat, AT_FDCWD, l, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  uint64_t t = now_ns();
  log_simple(kStart, 0, 0, 0, 0, t, NULL, NULL);
}

__attribute__((destructor)) static void finish(void) {
  pthread_mutex_lock(&lock);
  log_simple(kEnd, 0, 0, 0, 0, now_ns(), NULL, NULL);
  pthread_mutex_unlock(&lock);
}

/* The path relative to the root when `path` (relative to dirfd) lies in the tree. */
static int relative(int dirfd, const char* path, char* out) {
  if (log_fd < 0 || !path) return 0;
  char full[PATH_MAX * 2];
  if (path[0] == '/') {
    snprintf(full, sizeof full, "%s", path);
  } else {
    char base[PATH_MAX];
    if (dirfd == AT_FDCWD) {
      if (!getcwd(base, sizeof base)) return 0;
    } else {
      char link[64];
      snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
      ssize_t n = readlink(link, base, sizeof base - 1);
      if (n <= 0) return 0;
      base[n] = '\0';
    }
    snprintf(full, sizeof full, "%s/%s", base, path);
  }
  /* Collapse "//", "/./" and a trailing "/"; ".." is not expected from the game. */
  char clean[PATH_MAX * 2];
  size_t k = 0;
  for (const char* s = full; *s;) {
    if (s[0] == '/' && (s[1] == '/' || s[1] == '\0')) {
      s++;
      continue;
    }
    if (s[0] == '/' && s[1] == '.' && (s[2] == '/' || s[2] == '\0')) {
      s += 2;
      continue;
    }
    clean[k++] = *s++;
  }
  clean[k] = '\0';
  if (strncmp(clean, root, root_len) != 0) return 0;
  if (clean[root_len] == '\0') {
    out[0] = '\0';
    return 1;
  }
  if (clean[root_len] != '/' || strlen(clean + root_len + 1) >= PATH_MAX) return 0;
  strcpy(out, clean + root_len + 1);
  return 1;
}

static struct tracked* tracked_fd(int fd) {
  if (fd < 0 || fd >= MAX_FDS || !fds[fd].used) return NULL;
  return &fds[fd];
}

static int do_open(int dirfd, const char* path, int flags, mode_t mode) {
  REAL(openat);
  char rel[PATH_MAX];
  struct stat before;
  int in_tree = relative(dirfd, path, rel);
  int existed = in_tree && fstatat(dirfd, path, &before, AT_SYMLINK_NOFOLLOW) == 0;
  uint64_t began = now_ns();
  int fd = real_openat(dirfd, path, flags, mode);
  if (fd < 0 || !in_tree) return fd;
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    pthread_mutex_lock(&lock);
    log_simple(kUnsupported, 0, 0, 0, 0, began, "an unnamed file", NULL);
    pthread_mutex_unlock(&lock);
    return fd;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) return fd;
  pthread_mutex_lock(&lock);
  if (!existed) log_simple(kCreate, 0, st.st_ino, 0, 0, began, rel, NULL);
  if (existed && (flags & O_TRUNC) && (flags & O_ACCMODE) != O_RDONLY)
    log_simple(kTruncate, 0, st.st_ino, 0, 0, began, rel, NULL);
  if (fd < MAX_FDS) {
    fds[fd].used = 1;
    fds[fd].is_dir = S_ISDIR(st.st_mode);
    fds[fd].ino = st.st_ino;
    strcpy(fds[fd].path, rel);
  } else {
    log_simple(kUnsupported, 0, 0, 0, 0, began, "descriptor past the shim's table", NULL);
  }
  pthread_mutex_unlock(&lock);
  return fd;
}

static mode_t mode_arg(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(ap, int) : 0;
}

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = mode_arg(flags, ap);
  va_end(ap);
  return do_open(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = mode_arg(flags, ap);
  va_end(ap);
  return do_open(AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = mode_arg(flags, ap);
  va_end(ap);
  return do_open(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = mode_arg(flags, ap);
  va_end(ap);
  return do_open(dirfd, path, flags, mode);
}

int creat(const char* path, mode_t mode) {
  return do_open(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

int creat64(const char* path, mode_t mode) {
  return do_open(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

int close(int fd) {
  REAL(close);
  pthread_mutex_lock(&lock);
  if (fd >= 0 && fd < MAX_FDS) fds[fd].used = 0;
  pthread_mutex_unlock(&lock);
  return real_close(fd);
}

static void log_write(int fd, const void* buf, ssize_t n, off_t offset, uint64_t began) {
  if (n <= 0) return;
  pthread_mutex_lock(&lock);
  struct tracked* t = tracked_fd(fd);
  if (t) {
    struct record r = {kWrite, 0, 0, 0, t->ino, offset, n, began, now_ns(), 0, 0};
    emit(&r, t->path, strlen(t->path), buf, (size_t)n);
  }
  pthread_mutex_unlock(&lock);
}

/* Where a plain write lands: the end for O_APPEND, else the file position. */
static off_t write_position(int fd) {
  int fl = fcntl(fd, F_GETFL);
  if (fl >= 0 && (fl & O_APPEND)) {
    struct stat st;
    return fstat(fd, &st) == 0 ? st.st_size : -1;
  }
  return lseek(fd, 0, SEEK_CUR);
}

ssize_t write(int fd, const void* buf, size_t count) {
  REAL(write);
  if (!tracked_fd(fd)) return real_write(fd, buf, count);
  off_t at = write_position(fd);
  uint64_t began = now_ns();
  ssize_t n = real_write(fd, buf, count);
  log_write(fd, buf, n, at, began);
  return n;
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
  REAL(pwrite);
  uint64_t began = now_ns();
  ssize_t n = real_pwrite(fd, buf, count, offset);
  log_write(fd, buf, n, offset, began);
  return n;
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off_t offset) {
  REAL(pwrite64);
  uint64_t began = now_ns();
  ssize_t n = real_pwrite64(fd, buf, count, offset);
  log_write(fd, buf, n, offset, began);
  return n;
}

static void log_vector(int fd, const struct iovec* iov, int cnt, ssize_t n, off_t at,
                       uint64_t began) {
  if (n <= 0 || !tracked_fd(fd)) return;
  char* flat = malloc((size_t)n);
  if (!flat) abort();
  size_t k = 0;
  for (int i = 0; i < cnt && k < (size_t)n; ++i) {
    size_t take = iov[i].iov_len < (size_t)n - k ? iov[i].iov_len : (size_t)n - k;
    memcpy(flat + k, iov[i].iov_base, take);
    k += take;
  }
  log_write(fd, flat, n, at, began);
  free(flat);
}

ssize_t writev(int fd, const struct iovec* iov, int cnt) {
  REAL(writev);
  off_t at = tracked_fd(fd) ? write_position(fd) : 0;
  uint64_t began = now_ns();
  ssize_t n = real_writev(fd, iov, cnt);
  log_vector(fd, iov, cnt, n, at, began);
  return n;
}

ssize_t pwritev(int fd, const struct iovec* iov, int cnt, off_t offset) {
  REAL(pwritev);
  uint64_t began = now_ns();
  ssize_t n = real_pwritev(fd, iov, cnt, offset);
  log_vector(fd, iov, cnt, n, offset, began);
  return n;
}

ssize_t pwritev64(int fd, const struct iovec* iov, int cnt, off_t offset) {
  REAL(pwritev64);
  uint64_t began = now_ns();
  ssize_t n = real_pwritev64(fd, iov, cnt, offset);
  log_vector(fd, iov, cnt, n, offset, began);
  return n;
}

static void log_size(int fd, uint64_t began) {
  pthread_mutex_lock(&lock);
  struct tracked* t = tracked_fd(fd);
  struct stat st;
  if (t && fstat(fd, &st) == 0)
    log_simple(kTruncate, 0, t->ino, 0, st.st_size, began, t->path, NULL);
  pthread_mutex_unlock(&lock);
}

int ftruncate(int fd, off_t length) {
  REAL(ftruncate);
  uint64_t began = now_ns();
  int rc = real_ftruncate(fd, length);
  if (rc == 0) log_size(fd, began);
  return rc;
}

int ftruncate64(int fd, off_t length) {
  REAL(ftruncate64);
  uint64_t began = now_ns();
  int rc = real_ftruncate64(fd, length);
  if (rc == 0) log_size(fd, began);
  return rc;
}

/* Space reserved past the end reads as zeros: logged as the new size. */
int fallocate(int fd, int mode, off_t offset, off_t len) {
  REAL(fallocate);
  uint64_t began = now_ns();
  int rc = real_fallocate(fd, mode, offset, len);
  if (rc == 0 && tracked_fd(fd)) {
    if (mode & ~FALLOC_FL_KEEP_SIZE) {
      log_simple(kUnsupported, 0, 0, 0, 0, began, "fallocate with a mode", NULL);
    } else if (!(mode & FALLOC_FL_KEEP_SIZE)) {
      log_size(fd, began);
    }
  }
  return rc;
}

int fallocate64(int fd, int mode, off_t offset, off_t len) {
  return fallocate(fd, mode, offset, len);
}

int posix_fallocate(int fd, off_t offset, off_t len) {
  REAL(posix_fallocate);
  uint64_t began = now_ns();
  int rc = real_posix_fallocate(fd, offset, len);
  if (rc == 0) log_size(fd, began);
  return rc;
}

int posix_fallocate64(int fd, off_t offset, off_t len) {
  REAL(posix_fallocate64);
  uint64_t began = now_ns();
  int rc = real_posix_fallocate64(fd, offset, len);
  if (rc == 0) log_size(fd, began);
  return rc;
}

static int path_size(const char* path, off_t length, int (*real)(const char*, off_t)) {
  char rel[PATH_MAX];
  uint64_t began = now_ns();
  int rc = real(path, length);
  struct stat st;
  if (rc == 0 && relative(AT_FDCWD, path, rel) && stat(path, &st) == 0) {
    pthread_mutex_lock(&lock);
    log_simple(kTruncate, 0, st.st_ino, 0, st.st_size, began, rel, NULL);
    pthread_mutex_unlock(&lock);
  }
  return rc;
}

int truncate(const char* path, off_t length) {
  REAL(truncate);
  return path_size(path, length, real_truncate);
}

int truncate64(const char* path, off_t length) {
  REAL(truncate64);
  return path_size(path, length, real_truncate64);
}

static void log_sync(int fd, uint64_t began) {
  pthread_mutex_lock(&lock);
  struct tracked* t = tracked_fd(fd);
  if (t) log_simple(kSync, (uint32_t)t->is_dir, t->ino, 0, 0, began, t->path, NULL);
  pthread_mutex_unlock(&lock);
}

int fsync(int fd) {
  REAL(fsync);
  uint64_t began = now_ns();
  int rc = real_fsync(fd);
  if (rc == 0) log_sync(fd, began);
  return rc;
}

int fdatasync(int fd) {
  REAL(fdatasync);
  uint64_t began = now_ns();
  int rc = real_fdatasync(fd);
  if (rc == 0) log_sync(fd, began);
  return rc;
}

void sync(void) {
  REAL(sync);
  uint64_t began = now_ns();
  real_sync();
  pthread_mutex_lock(&lock);
  log_simple(kSyncAll, 0, 0, 0, 0, began, NULL, NULL);
  pthread_mutex_unlock(&lock);
}

int syncfs(int fd) {
  REAL(syncfs);
  uint64_t began = now_ns();
  int rc = real_syncfs(fd);
  if (rc == 0) {
    pthread_mutex_lock(&lock);
    log_simple(kSyncAll, 0, 0, 0, 0, began, NULL, NULL);
    pthread_mutex_unlock(&lock);
  }
  return rc;
}

static int do_rename(int olddir, const char* from, int newdir, const char* to, unsigned flags) {
  REAL(renameat2);
  char a[PATH_MAX], b[PATH_MAX];
  int ina = relative(olddir, from, a), inb = relative(newdir, to, b);
  uint64_t began = now_ns();
  int rc = real_renameat2(olddir, from, newdir, to, flags);
  if (rc != 0 || (!ina && !inb)) return rc;
  pthread_mutex_lock(&lock);
  if (!ina || !inb || (flags & RENAME_EXCHANGE) || (flags & RENAME_WHITEOUT))
    log_simple(kUnsupported, 0, 0, 0, 0, began, "rename into or out of the tree, or an exchange",
               NULL);
  else
    log_simple(kRename, 0, 0, 0, 0, began, a, b);
  pthread_mutex_unlock(&lock);
  return rc;
}

int rename(const char* from, const char* to) { return do_rename(AT_FDCWD, from, AT_FDCWD, to, 0); }

int renameat(int olddir, const char* from, int newdir, const char* to) {
  return do_rename(olddir, from, newdir, to, 0);
}

int renameat2(int olddir, const char* from, int newdir, const char* to, unsigned flags) {
  return do_rename(olddir, from, newdir, to, flags);
}

static int do_unlink(int dirfd, const char* path, int flags) {
  REAL(unlinkat);
  char rel[PATH_MAX];
  int in_tree = relative(dirfd, path, rel);
  uint64_t began = now_ns();
  int rc = real_unlinkat(dirfd, path, flags);
  if (rc == 0 && in_tree) {
    pthread_mutex_lock(&lock);
    log_simple(kUnlink, 0, 0, 0, 0, began, rel, NULL);
    pthread_mutex_unlock(&lock);
  }
  return rc;
}

int unlink(const char* path) { return do_unlink(AT_FDCWD, path, 0); }
int unlinkat(int dirfd, const char* path, int flags) { return do_unlink(dirfd, path, flags); }
int rmdir(const char* path) { return do_unlink(AT_FDCWD, path, AT_REMOVEDIR); }

/* std::filesystem::remove goes through remove(3), whose own unlink is out of reach. */
int remove(const char* path) {
  REAL(remove);
  char rel[PATH_MAX];
  int in_tree = relative(AT_FDCWD, path, rel);
  uint64_t began = now_ns();
  int rc = real_remove(path);
  if (rc == 0 && in_tree) {
    pthread_mutex_lock(&lock);
    log_simple(kUnlink, 0, 0, 0, 0, began, rel, NULL);
    pthread_mutex_unlock(&lock);
  }
  return rc;
}

static int do_mkdir(int dirfd, const char* path, mode_t mode) {
  REAL(mkdirat);
  char rel[PATH_MAX];
  int in_tree = relative(dirfd, path, rel);
  uint64_t began = now_ns();
  int rc = real_mkdirat(dirfd, path, mode);
  struct stat st;
  if (rc == 0 && in_tree && fstatat(dirfd, path, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    pthread_mutex_lock(&lock);
    log_simple(kCreate, 1, st.st_ino, 0, 0, began, rel, NULL);
    pthread_mutex_unlock(&lock);
  }
  return rc;
}

int mkdir(const char* path, mode_t mode) { return do_mkdir(AT_FDCWD, path, mode); }
int mkdirat(int dirfd, const char* path, mode_t mode) { return do_mkdir(dirfd, path, mode); }

static void refuse_link(int dirfd, const char* path, const char* what) {
  char rel[PATH_MAX];
  if (!relative(dirfd, path, rel)) return;
  pthread_mutex_lock(&lock);
  log_simple(kUnsupported, 0, 0, 0, 0, now_ns(), what, NULL);
  pthread_mutex_unlock(&lock);
}

int link(const char* from, const char* to) {
  REAL(link);
  int rc = real_link(from, to);
  if (rc == 0) refuse_link(AT_FDCWD, to, "a hard link");
  return rc;
}

int linkat(int olddir, const char* from, int newdir, const char* to, int flags) {
  REAL(linkat);
  int rc = real_linkat(olddir, from, newdir, to, flags);
  if (rc == 0) refuse_link(newdir, to, "a hard link");
  return rc;
}

int symlink(const char* target, const char* path) {
  REAL(symlink);
  int rc = real_symlink(target, path);
  if (rc == 0) refuse_link(AT_FDCWD, path, "a symbolic link");
  return rc;
}

int symlinkat(const char* target, int dirfd, const char* path) {
  REAL(symlinkat);
  int rc = real_symlinkat(target, dirfd, path);
  if (rc == 0) refuse_link(dirfd, path, "a symbolic link");
  return rc;
}

/* Writes through a shared map bypass the log. SQLite's -shm is rebuilt by the first connection
 * after a restart, so what it holds never matters; any other such map makes the model wrong. */
static void check_map(int prot, int flags, int fd) {
  if (!(prot & PROT_WRITE) || !(flags & MAP_SHARED)) return;
  pthread_mutex_lock(&lock);
  struct tracked* t = tracked_fd(fd);
  size_t n = t ? strlen(t->path) : 0;
  if (t && (n < 4 || strcmp(t->path + n - 4, "-shm") != 0))
    log_simple(kUnsupported, 0, 0, 0, 0, now_ns(), "a shared writable map", t->path);
  pthread_mutex_unlock(&lock);
}

void* mmap(void* addr, size_t len, int prot, int flags, int fd, off_t offset) {
  REAL(mmap);
  check_map(prot, flags, fd);
  return real_mmap(addr, len, prot, flags, fd, offset);
}

void* mmap64(void* addr, size_t len, int prot, int flags, int fd, off_t offset) {
  REAL(mmap64);
  check_map(prot, flags, fd);
  return real_mmap64(addr, len, prot, flags, fd, offset);
}

/* The events file is written through stdio, whose own write calls are out of reach: its flushes
 * date the lines instead. */
int fflush(FILE* stream) {
  REAL(fflush);
  int rc = real_fflush(stream);
  if (rc != 0 || !stream || log_fd < 0 || !events_path[0]) return rc;
  int fd = fileno(stream);
  char link[64], path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return rc;
  path[n] = '\0';
  struct stat st;
  if (strcmp(path, events_path) == 0 && fstat(fd, &st) == 0) {
    pthread_mutex_lock(&lock);
    log_simple(kEvents, 0, 0, 0, st.st_size, now_ns(), NULL, NULL);
    pthread_mutex_unlock(&lock);
  }
  return rc;
}
