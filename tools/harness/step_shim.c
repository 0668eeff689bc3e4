/* Preloaded into the game (LD_PRELOAD) by kill_harness.py: kills the process with SIGKILL at one
 * chosen write boundary of SQLite, and logs every write statement before it runs.
 *
 *   TETHERED_KILL=commit:N  right after the Nth write statement that committed
 *   TETHERED_KILL=step:N    right before the Nth write statement runs
 *   TETHERED_KILL=wal:N     half-way through the Nth write to a -wal file
 *   TETHERED_STEP_LOG=FILE  one line per write statement, "step <sql with its values>", written
 *                           before it runs, and "done <rc>" after
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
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
static long commits, steps, wal_writes;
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
