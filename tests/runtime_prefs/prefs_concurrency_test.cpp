// Several stores on one data directory: in one process, across threads and across processes.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "prefs_test_util.h"
#include "runtime/prefs/prefs_store.h"

namespace tethered::testing {
namespace {

using ::testing::IsEmpty;

// Opens several stores on one directory and checks that they share every write without a warning.
// The first test alternates two stores in one thread; the other two run three writers at once, as
// threads and then as processes, through WriteMany. Each writer has its own keys and also fights
// over one shared key. Once all writers have finished, ExpectAllWrites reopens the store, looks
// for every key and has SQLite check the file.
TEST(PrefsConcurrencyTest, TwoStoresOnOneFileSeeEachOthersWrites) {
  ScratchDir dir;
  Warnings warnings;
  auto a = OpenPrefsStore(dir.path(), warnings.sink());
  auto b = OpenPrefsStore(dir.path(), warnings.sink());
  ASSERT_TRUE(a->Persistent() && b->Persistent());

  a->SetInt("totalCoins", 10);
  EXPECT_EQ(b->GetInt("totalCoins"), 10);
  b->SetInt("totalCoins", b->GetInt("totalCoins") + 5);
  EXPECT_EQ(a->GetInt("totalCoins"), 15);
  b->SetString("totalCoins", "now a string");
  EXPECT_EQ(a->GetString("totalCoins"), "now a string");
  // The miss is read before b writes the key, so a store that remembered misses would fail two
  // lines below.
  EXPECT_FALSE(a->HasKey("handhelp"));
  b->SetInt("handhelp", 1);
  EXPECT_TRUE(a->HasKey("handhelp"));
  EXPECT_EQ(a->Entries(), b->Entries());
  EXPECT_THAT(warnings.lines, IsEmpty());
}

constexpr int kWritesPerWriter = 300;

std::string WriterKey(int writer, int i) {
  char key[32];
  std::snprintf(key, sizeof key, "w%d-%d", writer, i);
  return key;
}

// Writes kWritesPerWriter keys of its own plus a shared key, returning how many warnings it saw.
int WriteMany(const fs::path& dataDir, int writer) {
  int warnings = 0;
  auto store = OpenPrefsStore(dataDir, [&warnings](std::string_view) { ++warnings; });
  // The 1000 makes a memory-only store count as a failure even if it gave no warning.
  if (!store->Persistent()) return warnings + 1000;
  for (int i = 0; i < kWritesPerWriter; ++i) {
    store->SetInt(WriterKey(writer, i), i);
    store->SetString("shared", "writer " + std::to_string(writer));
  }
  return warnings;
}

void ExpectAllWrites(const fs::path& dataDir, int writers) {
  Warnings warnings;
  auto store = OpenPrefsStore(dataDir, warnings.sink());
  for (int w = 0; w < writers; ++w) {
    for (int i = 0; i < kWritesPerWriter; ++i) {
      const std::string key = WriterKey(w, i);
      ASSERT_EQ(store->GetInt(key), i) << key;
    }
  }
  EXPECT_THAT(store->GetString("shared"), ::testing::StartsWith("writer "));
  // Three writers give 3 * 300 = 900 keys of their own, plus the shared one: 901.
  EXPECT_EQ(store->Entries().size(), static_cast<size_t>(writers * kWritesPerWriter + 1));
  EXPECT_THAT(warnings.lines, IsEmpty());
  store.reset();
  RawDb raw(dataDir / kPrefsFileName);
  EXPECT_EQ(raw.Text("PRAGMA integrity_check"), "ok");
}

TEST(PrefsConcurrencyTest, ThreadsWithTheirOwnStoresNeverLoseAWrite) {
  ScratchDir dir;
  constexpr int kThreads = 3;
  int warnings[kThreads] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it; each thread writes its own slot of
    // warnings, which is read after the joins.
    threads.emplace_back([&, t] { warnings[t] = WriteMany(dir.path(), t); });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(warnings[t], 0) << "thread " << t;
  ExpectAllWrites(dir.path(), kThreads);
}

// Processes start together on a directory with no file yet, so they also race to create it.
TEST(PrefsConcurrencyTest, ProcessesSharingADirectoryNeverLoseAWrite) {
  ScratchDir dir;
  constexpr int kProcesses = 3;
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      // A pipe reports EOF once every write end is closed. A child that kept its inherited copy
      // would wait on itself forever.
      close(gate[1]);
      char c;
      (void)!read(gate[0], &c, 1);  // returns at EOF, when the parent lets everyone go
      // An exit status keeps 8 bits, so 256 warnings would otherwise read as 0. _exit also keeps
      // the child from running on into the parent's tests.
      _exit(std::min(WriteMany(dir.path(), p), 100));
    }
    children.push_back(child);
  }
  close(gate[0]);
  // Closing the parent's write end, after all the forks, opens the gate.
  close(gate[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "warnings in a writer process";
  }
  ExpectAllWrites(dir.path(), kProcesses);
}

}  // namespace
}  // namespace tethered::testing
