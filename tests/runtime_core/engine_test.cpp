// Moments, their order, and changes to the object set made from inside them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace tethered {
namespace {

// Where the probes write, or null when nobody is listening. It is global so that probes made
// anywhere, also inside other callbacks, add to one list in the order in which things happen.
std::vector<std::string>* g_trace = nullptr;

// A component that records each moment it is given and can then run a hook supplied by the test.
// The entry is written before the hook runs, so whatever the hook causes appears after the moment
// that caused it.
class Probe : public Component {
 public:
  std::string id;
  std::function<void(Probe&)> onAwake, onStart, onUpdate, onLate, onEnable;
  void Say(const char* m) {
    // Uses the name of the object rather than id, because Make sets id only after AddComponent has
    // returned, and a moment that ran earlier would find it empty.
    if (g_trace) g_trace->push_back(gameObject().Name() + ":" + m);
  }
  void Awake() override {
    Say("awake");
    if (onAwake) onAwake(*this);
  }
  void OnEnable() override {
    Say("enable");
    if (onEnable) onEnable(*this);
  }
  void OnDisable() override { Say("disable"); }
  void Start() override {
    Say("start");
    if (onStart) onStart(*this);
  }
  void Update() override {
    Say("update");
    if (onUpdate) onUpdate(*this);
  }
  void LateUpdate() override {
    Say("late");
    if (onLate) onLate(*this);
  }
  void OnDestroy() override { Say("destroy"); }
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_trace = &trace;
    // Keeps messages logged on purpose, such as the errors for unknown scenes, out of the test
    // output; they are still counted.
    engine.Get<Log>().SetEcho(false);
  }
  // The engine is a member and is destroyed after TearDown, so clearing the pointer first keeps
  // the moments of that final cleanup out of the trace.
  void TearDown() override { g_trace = nullptr; }
  // The engine owns the probe. The returned reference is good only while the object lives, so
  // tests that destroy objects hold a Ref instead.
  Probe& Make(const std::string& id, GameObject* parent = nullptr) {
    auto& p = engine.CreateObject(id, parent).AddComponent<Probe>();
    p.id = id;
    return p;
  }
  std::vector<std::string> trace;
  Engine engine;
};

// Awake, enable and start come once, while update and late come in each step, so two steps give
// seven entries.
TEST_F(EngineTest, MomentsRunInEngineOrder) {
  Make("a");
  engine.Step();
  engine.Step();
  std::vector<std::string> want = {"a:awake", "a:enable", "a:start", "a:update",
                                   "a:late",  "a:update", "a:late"};
  EXPECT_EQ(trace, want);
}

TEST_F(EngineTest, InactiveObjectAwakesWhenFirstShown) {
  GameObject& o = engine.CreateObject("h");
  o.SetActive(false);
  auto& p = o.AddComponent<Probe>();
  p.id = "h";
  engine.Step();
  EXPECT_TRUE(trace.empty());
  // Shown, hidden and shown again before the next step: Awake runs only the first time, enable and
  // disable follow each switch at once, and Start waits for the step.
  o.SetActive(true);
  o.SetActive(false);
  o.SetActive(true);
  engine.Step();
  std::vector<std::string> want = {"h:awake", "h:enable", "h:disable", "h:enable",
                                   "h:start", "h:update", "h:late"};
  EXPECT_EQ(trace, want);
}

// Hiding the parent switches off the child first and then the parent, and the step that follows
// must add nothing for either.
TEST_F(EngineTest, HidingParentDisablesChildren) {
  Probe& parent = Make("p");
  Make("c", &parent.gameObject());
  engine.Step();
  trace.clear();
  parent.gameObject().SetActive(false);
  engine.Step();
  std::vector<std::string> want = {"c:disable", "p:disable"};
  EXPECT_EQ(trace, want);
  EXPECT_FALSE(engine.FindIncludingInactive("c")->ActiveInHierarchy());
}

// A new object wakes at once, in the middle of the update round, but its Start and its updates
// wait. In the next frame its Start comes before the update of any object, even the older one.
TEST_F(EngineTest, ObjectsCreatedDuringUpdateStartNextFrame) {
  Probe& a = Make("a");
  a.onUpdate = [&](Probe&) {
    // Limits the creation to the first frame; otherwise each step would add another "b".
    if (engine.time().frameCount == 1) Make("b");
  };
  engine.Step();
  std::vector<std::string> frame1 = {"a:awake", "a:enable", "a:start", "a:update",
                                     "b:awake", "b:enable", "a:late"};
  EXPECT_EQ(trace, frame1);
  trace.clear();
  engine.Step();
  std::vector<std::string> frame2 = {"b:start", "a:update", "b:update", "a:late", "b:late"};
  EXPECT_EQ(trace, frame2);
}

TEST_F(EngineTest, DestructionWaitsForTheEndOfTheFrame) {
  Probe& a = Make("a");
  Probe& b = Make("b");
  // A reference that can outlive its target and report that it is gone, which a plain C++
  // reference could not do in the checks at the end.
  Ref<Probe> bref = b.refAs<Probe>();
  a.onUpdate = [&](Probe&) {
    if (bref) engine.Destroy(bref->gameObject());
  };
  engine.Step();
  // b still runs its moments in the frame it was destroyed, then is gone.
  std::vector<std::string> want = {"a:awake", "a:enable", "b:awake",   "b:enable",
                                   "a:start", "b:start",  "a:update",  "b:update",
                                   "a:late",  "b:late",   "b:disable", "b:destroy"};
  EXPECT_EQ(trace, want);
  EXPECT_FALSE(bref.alive());
  EXPECT_EQ(engine.FindIncludingInactive("b"), nullptr);
}

// The sixth probe destroys all twenty, itself included, from inside its own hook, and then adds
// five more. The engine must neither free the component whose code is running nor lose its place
// while the set of objects changes.
TEST_F(EngineTest, DestroyingEveryoneFromOneUpdateIsSafe) {
  std::vector<Ref<Probe>> all;
  for (int i = 0; i < 20; ++i) {
    std::string name = "p";  // appended: GCC 12's -Wrestrict misfires on "p" + to_string
    name += std::to_string(i);
    all.push_back(Make(name).refAs<Probe>());
  }
  all[5]->onUpdate = [&](Probe&) {
    for (auto& r : all)
      if (r) engine.Destroy(r->gameObject());
    for (int i = 0; i < 5; ++i) Make("new" + std::to_string(i));
  };
  engine.Step();
  engine.Step();
  for (auto& r : all) EXPECT_FALSE(r.alive());
  // All twenty are gone and the five added ones remain. The hook went with its probe, so the
  // second step adds no more.
  EXPECT_EQ(engine.Objects().size(), 5u);
}

TEST_F(EngineTest, DestroyedWithParentAndReferencesGoStale) {
  Probe& p = Make("p");
  Probe& c = Make("c", &p.gameObject());
  Ref<GameObject> child = c.gameObject().ref();
  engine.Destroy(p.gameObject());  // outside a frame: at once
  EXPECT_FALSE(child.alive());
  engine.Step();  // memory goes at the frame boundary
  EXPECT_EQ(engine.Objects().size(), 0u);
}

// LoadSceneNow switches at once, while LoadScene only asks for a switch that happens at the end of
// the step. The old scene must stay intact until then, since its objects may still have moments to
// run.
TEST_F(EngineTest, ScenesReplaceEverythingButPersistentObjects) {
  int builds = 0;
  engine.RegisterScene(0, "First", [&](Engine& e) {
    ++builds;
    auto& keep = e.CreateObject("keeper");
    e.DontDestroyOnLoad(keep);
    e.CreateObject("first-only");
  });
  engine.RegisterScene(1, "Second", [&](Engine& e) { e.CreateObject("second-only"); });
  engine.LoadSceneNow(0);
  engine.LoadScene("Second");
  EXPECT_NE(engine.Find("first-only"), nullptr);  // only at the end of the frame
  engine.Step();
  EXPECT_EQ(engine.Find("first-only"), nullptr);
  EXPECT_NE(engine.Find("keeper"), nullptr);
  EXPECT_NE(engine.Find("second-only"), nullptr);
  EXPECT_EQ(engine.ActiveScene().name, "Second");
  EXPECT_EQ(engine.ActiveScene().buildIndex, 1);
  // A scene loaded again makes its persistent object again.
  engine.LoadScene(0);
  engine.Step();
  int keepers = 0;
  for (auto& o : engine.Objects()) keepers += o->Name() == "keeper";
  // One keeper survived from the first load and the builder made another, because the engine does
  // not look for an existing one.
  EXPECT_EQ(keepers, 2);
  EXPECT_EQ(builds, 2);
}

// A scene left while the clock was stopped (the pause page) or slowed (slow motion) must not
// start frozen: nothing of it would ever run.
TEST_F(EngineTest, EverySceneStartsAtTimeScaleOne) {
  engine.RegisterScene(0, "First", [](Engine&) {});
  engine.RegisterScene(1, "Second", [](Engine& e) { e.CreateObject("second"); });
  engine.LoadSceneNow(0);
  // Tries a stopped, a slowed and a doubled clock. After the first round the scene being left is
  // "Second" itself, so loading a scene again resets the scale too.
  for (double left : {0.0, 0.3, 2.0}) {
    engine.SetTimeScale(left);
    engine.LoadScene("Second");
    engine.Step();
    ASSERT_NE(engine.Find("second"), nullptr);
    EXPECT_EQ(engine.time().timeScale, 1) << "left at " << left;
    const double before = engine.time().time;
    engine.Step();
    // One step at normal speed moves the clock by a sixtieth of a second. Had the scale of 0.3
    // been carried over, it would move by only 0.005.
    EXPECT_NEAR(engine.time().time - before, 1.0 / 60, 1e-9) << "left at " << left;
  }
}

TEST_F(EngineTest, SceneBuildWiresBeforeAnyAwake) {
  // A builder sets fields after creating components; Awake must see them.
  struct Reader : Component {
    Ref<GameObject> target;
    bool sawTarget = false;
    // Records what Awake could see, since the field may look correct later even if it was set too
    // late.
    void Awake() override { sawTarget = target.alive(); }
  };
  Reader* reader = nullptr;
  engine.RegisterScene(0, "S", [&](Engine& e) {
    // The builder fills in target only after AddComponent has returned. If Awake ran inside that
    // call, as it may for objects made outside a builder, it would find no target, so it has to
    // wait until the builder is done.
    reader = &e.CreateObject("r").AddComponent<Reader>();
    reader->target = e.CreateObject("t").ref();
  });
  engine.LoadSceneNow(0);
  ASSERT_NE(reader, nullptr);
  EXPECT_TRUE(reader->sawTarget);
}

// One load by name and one by index, each of which must log its own error and leave the engine
// able to go on.
TEST_F(EngineTest, UnknownSceneIsAnErrorNotACrash) {
  engine.LoadScene("Nowhere");
  engine.LoadScene(7);
  engine.Step();
  EXPECT_EQ(engine.Get<Log>().Count(LogLevel::Error), 2);
}

TEST_F(EngineTest, LoadEventsCarryNameAndIndex) {
  // Index 3 is registered alone, which shows that a scene is found by its given index and not by
  // its place in the list.
  engine.RegisterScene(3, "Third", [](Engine&) {});
  engine.LoadScene(3);
  engine.Step();
  auto& r = engine.Get<EventLog>().Records();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].kind, "load");
  EXPECT_EQ(r[1].kind, "scene");
  EXPECT_EQ(r[1].String("name"), "Third");
  // The scene record carries the time after the first step, so the switch is logged at the end of
  // the frame and not when it was asked for.
  EXPECT_DOUBLE_EQ(r[1].t, 1.0 / 60);
}

// Switching a component off and on gives disable and enable, but neither Awake nor Start again.
// The step in between adds nothing to the trace.
TEST_F(EngineTest, DisabledComponentSkipsUpdateButKeepsObject) {
  Probe& a = Make("a");
  engine.Step();
  trace.clear();
  a.SetEnabled(false);
  engine.Step();
  a.SetEnabled(true);
  engine.Step();
  std::vector<std::string> want = {"a:disable", "a:enable", "a:update", "a:late"};
  EXPECT_EQ(trace, want);
}

}  // namespace
}  // namespace tethered
