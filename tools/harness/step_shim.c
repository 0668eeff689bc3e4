/* Preloaded into the game (LD_PRELOAD) by kill_harness.py: kills the process with SIGKILL at one
 * chosen write boundary of SQLite, and logs every write statement before it runs.
 *
 *   TETHERED_KILL=commit:N  right after the Nth write statement that committed
 *   TETHERED_KILL=step:N    right before the Nth write statement runs
 *   TETHERED_KILL=wal:N     half-way through the Nth write to a -wal file
 *   TETHERED_KILL=fs:N      right after the Nth change to a name with "prefs.sqlite3" in it: a
 *                           file opened with O_CREAT, renamed, linked or removed (the steps of
 *                           setting a store aside or copying it)
 *   TETHERED_STEP_LOG=FILE  one line per write statement, "step <sql with its values>", written
 *                           before it runs, and "done <rc>" after; one line per change to a
 *                           name, "fs <call> <path> [<path>] <rc>", after it
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/types.h>
#include <unistd.h>

typedef int (*step_fn)(sqlite3_stmt*);
typedef ssize_t (*pwrite_fn)(int, const void*, size_t, off_t);

static char kill_kind[16];
static long kill_at = -1;
static long commits, steps, wal_writes, fs_changes;
static int log_fd = -2;

static void setup(void) {
  static int ready;
  if (ready) return;
  ready = 1;
  const char* plan = getenv("TETHERED_KILL");
  if (plan) {
    const char* colon = strchr(plan, ':');
    if (colon && (size_t)(colon - plan) < sizeof kill_kind) {
      memcpy(kill_kind, plan, (size_t)(colon - plan));
      kill_at = atol(colon + 1);
    }
  }
  const char* log = getenv("TETHERED_STEP_LOG");
  log_fd = log ? open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
}

static void say(const char* text) {
  if (log_fd < 0) return;
  size_t n = strlen(text);
  while (n > 0) {
    ssize_t w = write(log_fd, text, n);
    if (w <= 0) return;
    text += w;
    n -= (size_t)w;
  }
}

static void die(void) { raise(SIGKILL); }

int sqlite3_step(sqlite3_stmt* stmt) {
  static step_fn real;
  if (!real) real = (step_fn)dlsym(RTLD_NEXT, "sqlite3_step");
  setup();
  /* COMMIT counts as read-only to SQLite, but it is where a group of writes lands. */
  const char* text = sqlite3_sql(stmt);
  const int writes = !sqlite3_stmt_readonly(stmt) || (text && strncasecmp(text, "COMMIT", 6) == 0);
  if (writes) {
    char* sql = sqlite3_expanded_sql(stmt);
    say("step ");
    say(sql ? sql : "?");
    say("\n");
    sqlite3_free(sql);
    ++steps;
    if (strcmp(kill_kind, "step") == 0 && steps == kill_at) die();
  }
  int rc = real(stmt);
  if (writes) {
    char done[32];
    snprintf(done, sizeof done, "done %d\n", rc);
    say(done);
    /* A statement that ends in autocommit mode has committed (or rolled back) by now. */
    if ((rc & 0xff) == SQLITE_DONE && sqlite3_get_autocommit(sqlite3_db_handle(stmt))) {
      ++commits;
      if (strcmp(kill_kind, "commit") == 0 && commits == kill_at) die();
    }
  }
  return rc;
}

/* File-system changes: logged, counted and maybe killed after, for names of the store only. */
static int is_store_name(const char* path) { return path && strstr(path, "prefs.sqlite3") != NULL; }

static void fs_change(const char* call, const char* a, const char* b, int rc) {
  if (!is_store_name(a) && !is_store_name(b)) return;
  const int saved = errno; /* the caller reads the call's errno after us */
  setup();
  char line[64];
  say("fs ");
  say(call);
  say(" ");
  say(a ? a : "?");
  if (b) {
    say(" ");
    say(b);
  }
  snprintf(line, sizeof line, " %d\n", rc);
  say(line);
  if (strcmp(kill_kind, "fs") == 0 && ++fs_changes == kill_at) die();
  errno = saved;
}

#define NEXT(type, name)   \
  static type real_##name; \
  if (!real_##name) real_##name = (type)dlsym(RTLD_NEXT, #name)

typedef int (*rename_fn)(const char*, const char*);
typedef int (*renameat_fn)(int, const char*, int, const char*);
typedef int (*renameat2_fn)(int, const char*, int, const char*, unsigned);
typedef int (*unlink_fn)(const char*);
typedef int (*unlinkat_fn)(int, const char*, int);
typedef int (*link_fn)(const char*, const char*);
typedef int (*open_fn)(const char*, int, ...);
typedef int (*openat_fn)(int, const char*, int, ...);

int rename(const char* from, const char* to) {
  NEXT(rename_fn, rename);
  int rc = real_rename(from, to);
  fs_change("rename", from, to, rc);
  return rc;
}

int renameat(int fromdir, const char* from, int todir, const char* to) {
  NEXT(renameat_fn, renameat);
  int rc = real_renameat(fromdir, from, todir, to);
  fs_change("renameat", from, to, rc);
  return rc;
}

int renameat2(int fromdir, const char* from, int todir, const char* to, unsigned flags) {
  NEXT(renameat2_fn, renameat2);
  int rc = real_renameat2(fromdir, from, todir, to, flags);
  fs_change("renameat2", from, to, rc);
  return rc;
}

int unlink(const char* path) {
  NEXT(unlink_fn, unlink);
  int rc = real_unlink(path);
  fs_change("unlink", path, NULL, rc);
  return rc;
}

int unlinkat(int dir, const char* path, int flags) {
  NEXT(unlinkat_fn, unlinkat);
  int rc = real_unlinkat(dir, path, flags);
  fs_change("unlinkat", path, NULL, rc);
  return rc;
}

/* glibc's remove() calls its own unlink, out of reach of the one above. */
int remove(const char* path) {
  NEXT(unlink_fn, remove);
  int rc = real_remove(path);
  fs_change("remove", path, NULL, rc);
  return rc;
}

int link(const char* from, const char* to) {
  NEXT(link_fn, link);
  int rc = real_link(from, to);
  fs_change("link", from, to, rc);
  return rc;
}

static int opened(const char* call, const char* path, int flags, int rc) {
  if (flags & O_CREAT) fs_change(call, path, NULL, rc < 0 ? -1 : 0);
  return rc;
}

#define OPEN_WRAPPER(name)                                             \
  int name(const char* path, int flags, ...) {                         \
    NEXT(open_fn, name);                                               \
    mode_t mode = 0;                                                   \
    if (flags & (O_CREAT | O_TMPFILE)) {                               \
      va_list args;                                                    \
      va_start(args, flags);                                           \
      mode = (mode_t)va_arg(args, int);                                \
      va_end(args);                                                    \
    }                                                                  \
    return opened(#name, path, flags, real_##name(path, flags, mode)); \
  }
OPEN_WRAPPER(open)
OPEN_WRAPPER(open64)

#define OPENAT_WRAPPER(name)                                                \
  int name(int dir, const char* path, int flags, ...) {                     \
    NEXT(openat_fn, name);                                                  \
    mode_t mode = 0;                                                        \
    if (flags & (O_CREAT | O_TMPFILE)) {                                    \
      va_list args;                                                         \
      va_start(args, flags);                                                \
      mode = (mode_t)va_arg(args, int);                                     \
      va_end(args);                                                         \
    }                                                                       \
    return opened(#name, path, flags, real_##name(dir, path, flags, mode)); \
  }
OPENAT_WRAPPER(openat)
OPENAT_WRAPPER(openat64)

static int is_wal(int fd) {
  char link[64], path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n < 4) return 0;
  path[n] = '\0';
  return strcmp(path + n - 4, "-wal") == 0;
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off_t offset) {
  static pwrite_fn real;
  if (!real) real = (pwrite_fn)dlsym(RTLD_NEXT, "pwrite64");
  setup();
  if (strcmp(kill_kind, "wal") == 0 && is_wal(fd) && ++wal_writes == kill_at) {
    real(fd, buf, count / 2, offset); /* a torn write, as a crash mid-way leaves it */
    die();
  }
  return real(fd, buf, count, offset);
}
