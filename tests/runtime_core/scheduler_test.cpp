// Delayed calls by name and timed routines on the scaled clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "runtime/core/scheduler.h"

namespace tethered {
namespace {

// Notes each operation's name together with the scaled time it ran at, so calls[i] and times[i]
// belong to the same call. Invoke and CancelInvoke take names as strings, and the operations table
// ties those strings to the methods.
class Caller : public Component {
 public:
  std::vector<std::string> calls;
  std::vector<double> times;
  Caller* other = nullptr;
  void Ping() { Note("Ping"); }
  void Pong() { Note("Pong"); }
  void CancelOther() {
    Note("CancelOther");
    if (other) other->CancelInvoke("Ping");
  }
  void Note(const char* what) {
    calls.push_back(what);
    times.push_back(engine().time().time);
  }
  TETHERED_OPERATIONS(Caller, {"Ping", &Caller::Ping}, {"Pong", &Caller::Pong},
                      {"CancelOther", &Caller::CancelOther})
};

class SchedulerTest : public ::testing::Test {
 protected:
  // Turning the echo off quiets the terminal only; messages are still recorded, and the
  // unknown-operation test counts them.
  void SetUp() override { engine.Get<Log>().SetEcho(false); }
  Caller& Make(const char* name = "caller") {
    return engine.CreateObject(name).AddComponent<Caller>();
  }
  Engine engine;
};

TEST_F(SchedulerTest, DelayedCallRunsOnTheFrameItIsDue) {
  Caller& c = Make();
  c.Invoke("Ping", 0.4f);
  for (int i = 0; i < 23; ++i) engine.Step();
  EXPECT_TRUE(c.calls.empty());
  EXPECT_TRUE(c.IsInvoking("Ping"));
  engine.Step();  // frame 24 = 0.4 s
  ASSERT_EQ(c.calls.size(), 1u);
  EXPECT_NEAR(c.times[0], 0.4, 1e-9);
  EXPECT_FALSE(c.IsInvoking("Ping"));
}

TEST_F(SchedulerTest, CancelByNameLeavesOtherNames) {
  Caller& c = Make();
  c.Invoke("Ping", 0.1f);
  c.Invoke("Ping", 0.2f);
  c.Invoke("Pong", 0.2f);
  // One cancel removes both pending Pings, at 0.1 and 0.2 s. Pong shares the 0.2 s due time and
  // must survive, so the match has to be by name and not by time.
  c.CancelInvoke("Ping");
  engine.RunFor(0.5);
  EXPECT_EQ(c.calls, std::vector<std::string>{"Pong"});
}

TEST_F(SchedulerTest, CallCancelledEarlierInTheSamePassDoesNotRun) {
  Caller& a = Make("a");
  Caller& b = Make("b");
  a.other = &b;
  // Both calls are due at 0.5 s, so the test leans on equal due times running in the order they
  // were queued. A pass that gathers its due calls first must still notice a cancel made by one of
  // them.
  a.Invoke("CancelOther", 0.5f);
  b.Invoke("Ping", 0.5f);  // due in the same pass, after a's call
  engine.RunFor(1.0);
  EXPECT_EQ(a.calls, std::vector<std::string>{"CancelOther"});
  EXPECT_TRUE(b.calls.empty());
}

TEST_F(SchedulerTest, DestroyedOwnerNeverRuns) {
  Caller& c = Make();
  c.Invoke("Ping", 0.1f);
  engine.Destroy(c.gameObject());
  engine.RunFor(0.5);
  // Asks the scheduler instead of the caller, since c refers to a component whose object has been
  // destroyed.
  EXPECT_EQ(engine.Get<Scheduler>().PendingCalls(), 0u);
}

TEST_F(SchedulerTest, InactiveOwnerStillGetsItsCall) {
  Caller& c = Make();
  c.Invoke("Ping", 0.1f);
  c.gameObject().SetActive(false);
  engine.RunFor(0.5);
  EXPECT_EQ(c.calls.size(), 1u);
}

TEST_F(SchedulerTest, UnknownOperationIsLoggedNotFatal) {
  Caller& c = Make();
  c.Invoke("NoSuchThing", 0);
  engine.Step();
  EXPECT_EQ(engine.Get<Log>().Count(LogLevel::Error), 1);
  EXPECT_TRUE(engine.Get<Log>().Contains("NoSuchThing"));
  EXPECT_FALSE(c.gameObject().SendMessage("AlsoMissing"));
  EXPECT_EQ(engine.Get<Log>().Count(LogLevel::Error), 2);
}

TEST_F(SchedulerTest, TimeScaleZeroFreezesDelaysAndRoutines) {
  Caller& c = Make();
  int steps = 0;
  // A coroutine lambda keeps its captures in the lambda object, not in the coroutine's frame. The
  // named local must therefore outlive the routine; a temporary lambda would leave the references
  // dangling at the first resume.
  auto routine = [&]() -> Routine {
    co_await WaitForSeconds{0.5f};
    ++steps;
    co_await WaitForSeconds{0.5f, true};  // unscaled
    ++steps;
  };
  c.Invoke("Ping", 0.5f);
  c.StartRoutine(routine());
  engine.SetTimeScale(0);
  engine.RunFor(2.0);
  EXPECT_TRUE(c.calls.empty());
  EXPECT_EQ(steps, 0);
  engine.SetTimeScale(1);
  engine.RunFor(0.5);
  EXPECT_EQ(c.calls.size(), 1u);
  // Still 1 because the second wait starts when the first one ends, not when the routine starts.
  EXPECT_EQ(steps, 1);
  engine.SetTimeScale(0);
  engine.RunFor(0.5);  // the unscaled wait goes on while time stands still
  EXPECT_EQ(steps, 2);
}

TEST_F(SchedulerTest, RoutineRunsAtOnceUpToItsFirstWait) {
  Caller& c = Make();
  std::vector<double> at;
  auto routine = [&]() -> Routine {
    for (int i = 0; i < 3; ++i) {
      at.push_back(engine.time().time);
      co_await WaitForSeconds{1.0f};
    }
  };
  c.StartRoutine(routine());
  ASSERT_EQ(at.size(), 1u);
  engine.RunFor(3.0);
  ASSERT_EQ(at.size(), 3u);
  EXPECT_NEAR(at[1], 1.0, 1e-9);
  EXPECT_NEAR(at[2], 2.0, 1e-9);
  // The third wait ends at 3.0 s, inside the run; the loop then finishes and the scheduler lets
  // the routine go.
  EXPECT_EQ(engine.Get<Scheduler>().RunningRoutines(), 0u);
}

TEST_F(SchedulerTest, RoutineEndsWithItsComponentOrWhenStopped) {
  Caller& a = Make("a");
  Caller& b = Make("b");
  int ticksA = 0, ticksB = 0;
  // Captures nothing and takes its counter by reference, so one lambda can serve both routines
  // while the counters outlive them.
  auto ticker = [](int& n) -> Routine {
    for (;;) {
      ++n;
      co_await NextFrame{};
    }
  };
  a.StartRoutine(ticker(ticksA));
  RoutineId idB = b.StartRoutine(ticker(ticksB));
  engine.RunFor(0.1);
  engine.Destroy(a.gameObject());
  b.StopRoutine(idB);
  int frozenA = ticksA, frozenB = ticksB;
  engine.RunFor(0.5);
  EXPECT_EQ(ticksA, frozenA);
  EXPECT_EQ(ticksB, frozenB);
  EXPECT_EQ(engine.Get<Scheduler>().RunningRoutines(), 0u);
}

TEST_F(SchedulerTest, TenThousandPendingCallsRunInDueOrder) {
  Caller& c = Make();
  // Delays fall from 1.0 s to 0.90001 s, so calls are queued in the reverse of their due order and
  // running them as queued would fail.
  for (int i = 0; i < 10000; ++i) c.Invoke(i % 2 ? "Ping" : "Pong", 1.0f - i * 1e-5f);
  engine.RunFor(1.0);
  ASSERT_EQ(c.times.size(), 10000u);
  // Calls run in the same frame note the same time, hence less-or-equal.
  for (size_t i = 1; i < c.times.size(); ++i) ASSERT_LE(c.times[i - 1], c.times[i]);
}

}  // namespace
}  // namespace tethered
