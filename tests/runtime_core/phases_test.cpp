// The frame's phases, the fixed step and which components the frame visits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"

namespace tethered {
namespace {

// Points at the running fixture's trace vector. SetUp sets it and TearDown clears it, so nothing
// writes to a vector that is gone; while it is null, Say drops its text.
std::vector<std::string>* g_trace = nullptr;
void Say(const std::string& m) {
  if (g_trace) g_trace->push_back(m);
}

// Every moment of a frame, each written down.
class Everything : public Component {
 public:
  void Start() override { Say("start"); }
  void FixedUpdate(double) override { Say("fixed"); }
  // Update queues Timer once, with a delay of zero. The call still waits for the delayed-call pass
  // of the same frame, so "timer" lands after "sys:update" rather than inside "update". The flag
  // keeps the second frame free of it.
  void Update() override {
    Say("update");
    if (!invoked) {
      invoked = true;
      Invoke("Timer", 0);
    }
  }
  void LateUpdate() override { Say("late"); }
  void Timer() { Say("timer"); }
  bool invoked = false;
  TETHERED_OPERATIONS(Everything, {"Timer", &Everything::Timer})
};

class PhaseRecorder : public EngineSystem {
 public:
  void BeginFrame(Engine&) override { Say("sys:input"); }
  // Each step's length is kept as well as its label, so the clock cases can compare the number of
  // system steps with the component's own count.
  void FixedStep(Engine&, double dt) override {
    Say("sys:step");
    steps.push_back(dt);
  }
  void Update(Engine&) override { Say("sys:update"); }
  void Animate(Engine&) override { Say("sys:animate"); }
  void LateUpdate(Engine&) override { Say("sys:late"); }
  void EndFrame(Engine&) override { Say("sys:output"); }
  std::vector<double> steps;
};

class FixedCounter : public Component {
 public:
  int fixed = 0;
  double last = 0;
  void FixedUpdate(double dt) override {
    ++fixed;
    last = dt;
  }
};

// Overrides kept out of reach still run.
class PrivateFixed : public Component {
 public:
  int fixed = 0;

 private:
  // Access is checked against the type a call is made through, so a call through Component reaches
  // this private override.
  void FixedUpdate(double) override { ++fixed; }
};

class OnlyUpdate : public Component {
 public:
  void Update() override {}
};
class OnlyLate : public Component {
 public:
  void LateUpdate() override {}
};
class Derived : public FixedCounter {};

static_assert(MomentsOf<OnlyUpdate>() == kMomentUpdate);
static_assert(MomentsOf<OnlyLate>() == kMomentLateUpdate);
// Derived declares no override of its own, so the mask has to take in moments inherited from a
// base between it and Component.
static_assert(MomentsOf<Derived>() == kMomentFixedUpdate);
static_assert(MomentsOf<Everything>() == (kMomentUpdate | kMomentLateUpdate | kMomentFixedUpdate));
// Masks with & instead of comparing, so this asks just that the fixed-update bit is set for a
// private override.
static_assert(MomentsOf<PrivateFixed>() & kMomentFixedUpdate);

class PhasesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_trace = &trace;
    engine.Get<Log>().SetEcho(false);
    engine.AddSystem(&recorder);
  }
  void TearDown() override {
    // The engine is declared before the recorder and so is destroyed after it. Taking the recorder
    // out here keeps the engine from holding a pointer to a dead system.
    engine.RemoveSystem(&recorder);
    g_trace = nullptr;
  }
  std::vector<std::string> trace;
  Engine engine;
  PhaseRecorder recorder;
};

TEST_F(PhasesTest, FrameRunsThePhasesInOrder) {
  engine.CreateObject("a").AddComponent<Everything>();
  engine.Step();  // Start is due: no fixed update before it
  engine.Step();
  // The first frame has "sys:step" but no "fixed": the step itself runs, and the component is
  // passed over because its Start comes later in that frame.
  std::vector<std::string> want = {// first frame
                                   "sys:input", "sys:step", "start", "update", "sys:update",
                                   "timer", "sys:animate", "late", "sys:late", "sys:output",
                                   // second frame
                                   "sys:input", "fixed", "sys:step", "update", "sys:update",
                                   "sys:animate", "late", "sys:late", "sys:output"};
  EXPECT_EQ(trace, want);
}

struct StepCase {
  const char* name;
  double frame;      // unscaled frame length
  double timeScale;  //
  int frames;
  int wantSteps;
};

// PhasesTest already derives from ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class FixedStepCase : public PhasesTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(FixedStepCase, OneFixedUpdatePerStepBeforeTheSystems) {
  const StepCase& c = GetParam();
  auto& counter = engine.CreateObject("c").AddComponent<FixedCounter>();
  engine.Step();  // Start
  // The warm-up frame took a fixed step of its own. Reading the count here and clearing the
  // recorder leaves just the steps of the frames under test.
  const uint64_t stepsBefore = engine.time().fixedStepCount;
  recorder.steps.clear();
  engine.SetTimeScale(c.timeScale);
  for (int i = 0; i < c.frames; ++i) engine.Step(c.frame);
  EXPECT_EQ(counter.fixed, c.wantSteps);
  EXPECT_EQ(static_cast<int>(recorder.steps.size()), c.wantSteps);
  EXPECT_EQ(engine.time().fixedStepCount - stepsBefore, static_cast<uint64_t>(c.wantSteps));
  // The Frozen case takes no steps, and back() on an empty vector is undefined.
  if (c.wantSteps > 0) {
    EXPECT_DOUBLE_EQ(counter.last, Time::kFixedStep);
    EXPECT_DOUBLE_EQ(recorder.steps.back(), Time::kFixedStep);
  }
}

// Expected steps are frames x frame length x time scale, divided by a fixed step of 1/60 s.
// HalfSpeed gives 30 x 1/60 x 0.5 = 0.25 s, which is 15 steps. In Stall each 2 s frame would be
// worth 120 steps but yields 5, so three frames give 15 and no backlog carries over.
INSTANTIATE_TEST_SUITE_P(Clock, FixedStepCase,
                         ::testing::Values(StepCase{"Sixty", 1.0 / 60, 1, 30, 30},
                                           StepCase{"Thirty", 1.0 / 30, 1, 30, 60},
                                           StepCase{"OneTwenty", 1.0 / 120, 1, 30, 15},
                                           StepCase{"HalfSpeed", 1.0 / 60, 0.5, 30, 15},
                                           StepCase{"Frozen", 1.0 / 60, 0, 30, 0},
                                           // A stall takes at most five steps and drops the rest.
                                           StepCase{"Stall", 2.0, 1, 3,
                                                    3 * Time::kMaxFixedStepsPerFrame}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhasesTest, DisabledOrHiddenComponentsGetNoFixedUpdate) {
  GameObject& o = engine.CreateObject("c");
  auto& counter = o.AddComponent<FixedCounter>();
  auto& hidden = engine.CreateObject("h").AddComponent<FixedCounter>();
  engine.Step();
  engine.Step();
  EXPECT_EQ(counter.fixed, 1);
  counter.SetEnabled(false);
  hidden.gameObject().SetActive(false);
  const int hiddenBefore = hidden.fixed;
  engine.RunFor(0.5);
  EXPECT_EQ(counter.fixed, 1);
  EXPECT_EQ(hidden.fixed, hiddenBefore);
  counter.SetEnabled(true);
  engine.Step();
  // One more step adds exactly one fixed update: the half second spent disabled is not made up.
  EXPECT_EQ(counter.fixed, 2);
}

TEST_F(PhasesTest, OverrideOutOfReachStillRuns) {
  auto& p = engine.CreateObject("p").AddComponent<PrivateFixed>();
  engine.RunFor(0.5);
  EXPECT_EQ(p.fixed, 29);  // every step after the first frame's Start
}

TEST(BareEngine, HasNoServicesAndSaysWhereTheyComeFrom) {
  // The engine is built inside the statement because EXPECT_DEATH runs it in a child process. The
  // second argument is a pattern matched against what that process writes to stderr.
  EXPECT_DEATH(
      {
        Engine engine;
        engine.Get<UISystem>();
      },
      "no interface system.*RuntimeEngine");
  EXPECT_DEATH(
      {
        Engine engine;
        engine.Get<TweenManager>();
      },
      "no tween manager");
}

}  // namespace
}  // namespace tethered
