// Clocks, loops, completions, take-overs and the end of a tween's object.
#include "tests/runtime_tween/tween_test_util.h"

namespace tethered::testing {
namespace {

// Follows tweens through time on a real engine: delays and runs under a scaled or stopped clock,
// loops, completions, and what ends a tween early. Most tests step whole frames through TweenTest
// and read the transform or the manager's count at chosen moments. CallLog and Garage receive
// completions by name, and their handlers may start, stop or destroy things while the tweens are
// still being advanced. A later tween on the same property stops the earlier one without
// completing it, a rule many of these tests rest on.
float X(GameObject& o) { return o.transform().LocalPosition().x; }

TEST_F(TweenTest, DelayAndRunFollowTheScaledClock) {
  GameObject& o = Make("o");
  e.SetTimeScale(0.5);
  tween::MoveTo(o, {{"x", 10}, {"delay", 0.5}, {"time", 1}, {"easetype", "linear"}});
  Seconds(1);  // 0.5 s of game time: the delay is just over
  EXPECT_NEAR(X(o), 0, 1e-4f);
  Seconds(1);
  // One more real second is 0.5 s of game time, half of the run.
  EXPECT_NEAR(X(o), 5, 1e-3f);
  Seconds(1);
  EXPECT_FLOAT_EQ(X(o), 10);
}

TEST_F(TweenTest, TimeScaleZeroFreezesAllButTheRunOfIgnoringTweens) {
  GameObject& normal = Make("normal");
  GameObject& ignoring = Make("ignoring");
  GameObject& delayed = Make("delayed");
  const tween::Args base{{"x", 1}, {"time", 1}, {"easetype", "linear"}};
  e.SetTimeScale(0);
  tween::MoveTo(normal, base);
  // The two scale tweens differ only in their delay. "ignoretimescale" frees the run from the
  // scaled clock but not the delay, so the one with a delay stays put while time is stopped.
  tween::ScaleTo(ignoring,
                 {{"x", 0}, {"time", 1}, {"ignoretimescale", true}, {"easetype", "linear"}});
  tween::ScaleTo(
      delayed,
      {{"x", 0}, {"time", 1}, {"delay", 0.2}, {"ignoretimescale", true}, {"easetype", "linear"}});
  Seconds(0.5);
  EXPECT_NEAR(ignoring.transform().LocalScale().x, 0.5f, 1e-4f);
  Seconds(2);
  EXPECT_FLOAT_EQ(X(normal), 0);
  EXPECT_FLOAT_EQ(ignoring.transform().LocalScale().x, 0);
  EXPECT_FLOAT_EQ(delayed.transform().LocalScale().x, 1);  // its delay is scaled time
  e.SetTimeScale(1);
  Seconds(0.2 + 0.5);
  EXPECT_NEAR(delayed.transform().LocalScale().x, 0.5f, 1e-3f);
  // The normal tween gained nothing during the pause, so its whole progress is the 0.7 s since the
  // clock restarted. The delayed one spent the first 0.2 s of that waiting.
  EXPECT_NEAR(X(normal), 0.7f, 1e-3f);
}

TEST_F(TweenTest, PopInOpenedWhilePausedWaitsForTheClock) {
  GameObject& o = Make("o");
  e.SetTimeScale(0);
  tween::ScaleFrom(o, {{"x", 0},
                       {"y", 0},
                       {"time", 0.5},
                       {"ignoretimescale", true},
                       {"islocal", true},
                       {"delay", 0.2},
                       {"easetype", "easeOutBack"}});
  // The call itself sets the start scale, although the clock stands still. The object therefore
  // stays hidden through the pause instead of showing at full size until the delay ends.
  ExpectVec(o.transform().LocalScale(), {0, 0, 1});
  Seconds(3);
  ExpectVec(o.transform().LocalScale(), {0, 0, 1});
  e.SetTimeScale(1);
  // 0.2 s of delay and 0.5 s of run.
  Seconds(0.7);
  ExpectVec(o.transform().LocalScale(), {1, 1, 1});
}

// A page shown with the game stopped: its pop waits its delay on unscaled time when asked to.
TEST_F(TweenTest, UnscaledDelayRunsOutWhilePaused) {
  GameObject& o = Make("o");
  e.SetTimeScale(0);
  tween::ScaleFrom(o, {{"x", 0},
                       {"y", 0},
                       {"time", 0.5},
                       {"ignoretimescale", true},
                       {"unscaleddelay", true},
                       {"islocal", true},
                       {"delay", 0.4},
                       {"easetype", "linear"}});
  Seconds(0.4);
  // The delay is just over but the run has made no progress, so the scale is still the start
  // value.
  ExpectVec(o.transform().LocalScale(), {0, 0, 1});
  Seconds(0.25);
  // Half of the run. The tolerance leaves room for one frame, which moves the scale by 1/30.
  EXPECT_NEAR(o.transform().LocalScale().x, 0.5f, 0.04f);
  Seconds(0.3);
  ExpectVec(o.transform().LocalScale(), {1, 1, 1});
}

TEST_F(TweenTest, PingPongGoesThereAndBackForever) {
  GameObject& o = Make("o");
  auto& log = o.AddComponent<CallLog>();
  // One way takes the full "time", so there and back is 2 s. The completion is named to show that
  // a tween that loops has no end at which to call it.
  tween::MoveTo(o, {{"y", 2},
                    {"time", 1},
                    {"islocal", true},
                    {"looptype", "pingPong"},
                    {"easetype", "linear"},
                    {"oncomplete", "Done"}});
  // Sampled every half second: out to 2, back to 0, and out again.
  const float want[] = {1, 2, 1, 0, 1, 2};
  for (float w : want) {
    Seconds(0.5);
    EXPECT_NEAR(o.transform().LocalPosition().y, w, 1e-3f) << e.time().time;
  }
  Seconds(20);
  EXPECT_EQ(tween::Count(o), 1);
  EXPECT_TRUE(log.calls.empty());
}

TEST_F(TweenTest, LoopRestartsFromTheStart) {
  GameObject& o = Make("o");
  // Loop type and ease can be given as enum values as well as by name.
  tween::MoveTo(o, {{"x", 4},
                    {"time", 1},
                    {"looptype", tween::LoopType::loop},
                    {"easetype", tween::Ease::linear}});
  Seconds(1.25);
  // 1.25 s is a quarter into the second run, so x is back at 1 instead of 5.
  EXPECT_NEAR(X(o), 1, 1e-3f);
  Seconds(0.5);
  EXPECT_NEAR(X(o), 3, 1e-3f);
}

// A stall makes one frame longer than a whole period; the loops land where the clock says.
TEST_F(TweenTest, FrameLongerThanAPeriod) {
  GameObject& ping = Make("ping");
  GameObject& loop = Make("loop");
  tween::MoveTo(ping, {{"x", 2}, {"time", 0.1}, {"looptype", "pingPong"}, {"easetype", "linear"}});
  tween::MoveTo(loop, {{"x", 2}, {"time", 0.1}, {"looptype", "loop"}, {"easetype", "linear"}});
  // The time is made by hand and given straight to the manager, since Frames can only step 1/60 s
  // at a time.
  Time t;
  t.deltaTime = t.unscaledDeltaTime = 0.35;  // 3.5 runs: half way back, half a loop
  e.Get<TweenManager>().Advance(t);
  // After 3.5 runs the ping-pong is halfway through its fourth, which leads back. Starting over
  // from the end of the long frame would lose both the half and the direction.
  EXPECT_NEAR(X(ping), 1, 1e-4f);
  EXPECT_NEAR(X(loop), 1, 1e-4f);
  t.deltaTime = t.unscaledDeltaTime = 0.025;
  e.Get<TweenManager>().Advance(t);
  // A quarter of a run more: 3.75 runs put it at 2 * 0.25 = 0.5.
  EXPECT_NEAR(X(ping), 0.5f, 1e-4f);  // still on the way back
  EXPECT_NEAR(X(loop), 1.5f, 1e-4f);
  // 150 s is 1500 runs of 0.1 s. That is a whole and even number, so both objects must be back at
  // the same place and the ping-pong must still be heading the same way.
  for (int i = 0; i < 6000; ++i) e.Get<TweenManager>().Advance(t);  // 150 s of short frames
  EXPECT_NEAR(X(ping), 0.5f, 1e-3f);
  EXPECT_NEAR(X(loop), 1.5f, 1e-3f);
}

// Take-overs and stops across many objects at once, so the record of which tween drives which
// property grows and shrinks many times over.
TEST_F(TweenTest, TakeOversAcrossManyObjects) {
  std::vector<GameObject*> objs;
  for (int i = 0; i < 600; ++i) objs.push_back(&Make("o"));
  for (GameObject* o : objs) {
    tween::MoveTo(*o, {{"x", 10}, {"time", 1}, {"easetype", "linear"}});
    tween::ScaleTo(*o, {{"x", 3}, {"time", 1}, {"easetype", "linear"}});
  }
  Seconds(0.5);
  for (size_t i = 0; i < objs.size(); ++i) {
    // A new move takes the place of the running one even though it names another axis, so x stays
    // at 5. The scale is another property and runs on.
    if (i % 3 == 0) tween::MoveTo(*objs[i], {{"y", 4}, {"time", 0.5}, {"easetype", "linear"}});
    if (i % 3 == 1) tween::Stop(*objs[i]);
  }
  EXPECT_EQ(e.Get<TweenManager>().Size(), 800u);  // two on each of the 400 not stopped
  Seconds(0.5);
  for (size_t i = 0; i < objs.size(); ++i) {
    Vec3 p = objs[i]->transform().LocalPosition();
    float sx = objs[i]->transform().LocalScale().x;
    switch (i % 3) {
      case 0:  // the move was taken over half way; the scale ran on
        ExpectVec(p, {5, 4, 0});
        EXPECT_NEAR(sx, 3, 1e-3f);
        break;
      // Stop leaves the values as they are: 5 on the way to 10, and 2 on the way from 1 to 3.
      case 1:  // both stopped half way
        ExpectVec(p, {5, 0, 0});
        EXPECT_NEAR(sx, 2, 1e-3f);
        break;
      default:
        ExpectVec(p, {10, 0, 0});
        EXPECT_NEAR(sx, 3, 1e-3f);
        break;
    }
  }
  EXPECT_EQ(e.Get<TweenManager>().Size(), 0u);
  // A new round on the same objects starts from a clean record.
  for (GameObject* o : objs) tween::MoveTo(*o, {{"z", 1}, {"time", 0.1}});
  for (GameObject* o : objs) tween::MoveTo(*o, {{"z", 2}, {"time", 0.1}});
  // The second move replaced the first at once, inside the call, so there is one tween for each
  // object and not two.
  EXPECT_EQ(e.Get<TweenManager>().Size(), objs.size());
  Seconds(0.1);
  for (GameObject* o : objs) EXPECT_NEAR(o->transform().LocalPosition().z, 2, 1e-3f);
}

TEST_F(TweenTest, TimeZeroFinishesInsideTheCall) {
  GameObject& o = Make("o");
  auto& log = o.AddComponent<CallLog>();
  o.transform().SetLocalScale({0.8f, 0.8f, 1});
  // With the clock stopped and no frame stepped, what is checked below can only have happened
  // inside ScaleTo.
  e.SetTimeScale(0);
  tween::ScaleTo(o, {{"x", 1},
                     {"y", 1},
                     {"time", 0},
                     {"easetype", "easeInQuad"},
                     {"IgnoreTimeScale", true},
                     {"oncomplete", "Done"}});
  // A tolerance of 0, because a finished tween must land on its target itself and not on the last
  // value of a curve.
  ExpectVec(o.transform().LocalScale(), {1, 1, 1}, 0);
  EXPECT_EQ(log.calls.size(), 1u);
  EXPECT_EQ(tween::Count(o), 0);
}

TEST_F(TweenTest, TimeZeroAfterADelayFinishesWhenTheDelayEnds) {
  GameObject& o = Make("o");
  tween::ScaleTo(o, {{"x", 3}, {"y", 3}, {"time", 0}, {"delay", 0.8}});
  // 45 of the 48 frames that make up the delay. A time of zero does not shorten the wait.
  Seconds(0.75);
  EXPECT_FLOAT_EQ(o.transform().LocalScale().x, 1);
  Seconds(0.05);
  EXPECT_FLOAT_EQ(o.transform().LocalScale().x, 3);
}

// The garage's dip: the completion, sent to another object, starts the way back up.
class Garage : public Component {
 public:
  // Must be set before MoveBaseDown, which dereferences it, and must outlive the tweens started on
  // it.
  GameObject* base = nullptr;
  int ups = 0;
  bool WantsUpdate() const override { return false; }
  void MoveBaseDown() {
    // The tween runs on the base, but the completion is sent to the object that holds this
    // component. The base has no MoveBaseUp to answer it.
    tween::MoveTo(*base, {{"y", -500},
                          {"time", 0.4},
                          {"islocal", true},
                          {"oncomplete", "MoveBaseUp"},
                          {"onCompleteTarget", &gameObject()},
                          {"easetype", "easeOutSine"}});
  }
  // Called from the completion of the move down, and starts a new move on the same object and
  // property. That must work while the old tween is being finished.
  void MoveBaseUp() {
    ++ups;
    tween::MoveTo(*base,
                  {{"y", -463}, {"time", 0.4}, {"islocal", true}, {"easetype", "easeOutSine"}});
  }
  // Makes the method reachable by its name, which is how "oncomplete" finds it.
  TETHERED_OPERATIONS(Garage, {"MoveBaseUp", &Garage::MoveBaseUp})
};

TEST_F(TweenTest, CompletionGoesToItsTargetAndMayTweenTheSameObject) {
  GameObject& base = Make("base", {0, -463, 0});
  GameObject& garageObj = Make("garage");
  auto& garage = garageObj.AddComponent<Garage>();
  garage.base = &base;
  garage.MoveBaseDown();
  Seconds(0.4);
  // The target is reached before the completion runs, and the new move starts from there without a
  // step of its own in the same frame.
  EXPECT_FLOAT_EQ(base.transform().LocalPosition().y, -500);
  EXPECT_EQ(garage.ups, 1);
  EXPECT_EQ(tween::Count(base), 1);
  Seconds(0.45);
  EXPECT_FLOAT_EQ(base.transform().LocalPosition().y, -463);
  // The move up names no completion, so the dip happens once and does not repeat.
  EXPECT_EQ(garage.ups, 1);
  EXPECT_EQ(e.Get<Log>().Count(LogLevel::Error), 0);
}

TEST_F(TweenTest, CompletionDefaultsToTheTweenedObject) {
  GameObject& o = Make("o");
  auto& log = o.AddComponent<CallLog>();
  tween::MoveTo(o, {{"x", 1}, {"time", 0.5}, {"oncomplete", "Done"}});
  Seconds(0.45);
  EXPECT_TRUE(log.calls.empty());
  Seconds(0.05);
  // Exactly one call, in the frame in which the 0.5 s are full.
  EXPECT_EQ(log.calls, std::vector<std::string>{"Done"});
}

TEST_F(TweenTest, UnknownCompletionIsLoggedNotFatal) {
  GameObject& o = Make("o");
  tween::MoveTo(o, {{"x", 1}, {"time", 0.1}, {"oncomplete", "NoSuchThing"}});
  Seconds(0.2);
  EXPECT_TRUE(e.Get<Log>().Contains("NoSuchThing"));
  // The move has already landed when the name turns out to be unknown, so it costs a log entry and
  // nothing else.
  EXPECT_FLOAT_EQ(X(o), 1);
}

TEST_F(TweenTest, NewerTweenTakesOverTheProperty) {
  GameObject& o = Make("o");
  auto& log = o.AddComponent<CallLog>();
  tween::MoveTo(o, {{"x", 10}, {"time", 1}, {"easetype", "linear"}, {"oncomplete", "Done"}});
  Seconds(0.5);
  tween::MoveTo(o, {{"y", 4}, {"time", 1}, {"easetype", "linear"}});
  // The old move is gone as soon as the new one is made, since the new one has no delay.
  EXPECT_EQ(tween::Count(o), 1);
  Seconds(1);
  ExpectVec(o.transform().LocalPosition(), {5, 4, 0});  // x stopped where it was
  EXPECT_TRUE(log.calls.empty());                       // stopped, not completed
}

TEST_F(TweenTest, DelayedTweenTakesOverOnlyWhenItStarts) {
  GameObject& o = Make("o");
  tween::MoveTo(o, {{"x", 10}, {"time", 1}, {"easetype", "linear"}});
  tween::MoveTo(o, {{"z", 2}, {"time", 1}, {"delay", 0.5}, {"easetype", "linear"}});
  // The second tween is counted while it waits, but it does not yet hold the position, so the
  // first keeps running.
  EXPECT_EQ(tween::Count(o), 2);
  Seconds(0.25);
  EXPECT_NEAR(X(o), 2.5f, 1e-3f);  // the first still runs
  Seconds(0.25);
  EXPECT_NEAR(X(o), 5, 1e-3f);
  Seconds(1);
  // x stays at 5, where it was when the delay ran out, because the second move names only z.
  ExpectVec(o.transform().LocalPosition(), {5, 0, 2});
}

TEST_F(TweenTest, CountDownShrinkThenSnapToThree) {
  GameObject& label = Make("label");
  label.transform().SetLocalScale({3, 3, 3});
  tween::ScaleTo(label, {{"x", 0}, {"y", 0}, {"time", 0.9}, {"easetype", "easeOutQuad"}});
  // This tween begins 0.1 s before the shrink would end. With a time of 0 it takes over the scale
  // and finishes in the same frame.
  tween::ScaleTo(label,
                 {{"x", 3}, {"y", 3}, {"time", 0}, {"delay", 0.8}, {"easetype", "easeOutQuad"}});
  Seconds(0.8);
  ExpectVec(label.transform().LocalScale(), {3, 3, 3});
  Seconds(0.5);  // the shrink was stopped, so it cannot pull the label back down
  ExpectVec(label.transform().LocalScale(), {3, 3, 3});
}

TEST_F(TweenTest, DifferentPropertiesRunSideBySide) {
  GameObject& o = Make("o");
  tween::MoveTo(o, {{"position", Vec3{1, 2, 3}}, {"time", 0.8}});
  tween::RotateTo(o, {{"rotation", Vec3{0, 90, 0}}, {"time", 0.8}});
  tween::ScaleTo(o, {{"x", 2}, {"time", 0.8}});
  tween::FadeTo(o, {{"a", 0}, {"time", 0.8}});  // no graphic: not a tween
  // Move, rotate and scale drive three different properties, so none of them stops another.
  EXPECT_EQ(tween::Count(o), 3);
  Seconds(0.8);
  ExpectVec(o.transform().LocalPosition(), {1, 2, 3});
  ExpectAngle(o.transform().LocalEulerAngles().y, 90);
  EXPECT_FLOAT_EQ(o.transform().LocalScale().x, 2);
}

TEST_F(TweenTest, SavePointFlyAwayReplacesTheBobbing) {
  GameObject& marker = Make("marker");
  auto& img = marker.AddComponent<Image>();
  tween::MoveTo(marker, {{"z", 1.5},
                         {"time", 1},
                         {"islocal", true},
                         {"looptype", "pingPong"},
                         {"easetype", "linear"}});
  Seconds(0.5);
  // A loop does not end by itself, so the newer move on the same property is what stops the
  // bobbing.
  tween::MoveTo(marker, {{"z", 7}, {"time", 0.5}, {"islocal", true}, {"easetype", "linear"}});
  tween::FadeTo(marker, {{"a", 0}, {"time", 0.5}, {"islocal", true}, {"easetype", "linear"}});
  Seconds(0.5);
  EXPECT_FLOAT_EQ(marker.transform().LocalPosition().z, 7);
  EXPECT_FLOAT_EQ(img.color.a, 0);
  EXPECT_EQ(tween::Count(marker), 0);
  // Extra time to show that the loop does not resume once the move that replaced it is done.
  Seconds(1);
  EXPECT_FLOAT_EQ(marker.transform().LocalPosition().z, 7);
}

TEST_F(TweenTest, DestroyedObjectTakesItsTweensAlong) {
  GameObject& o = Make("o");
  GameObject& listener = Make("listener");
  auto& log = listener.AddComponent<CallLog>();
  // The completion target is given as a reference here and as a pointer in other tests; both forms
  // are accepted.
  tween::MoveTo(o, {{"x", 1}, {"time", 1}, {"oncomplete", "Done"}, {"onCompleteTarget", listener}});
  tween::ScaleTo(o, {{"x", 2}, {"time", 1}, {"delay", 0.5}});
  Seconds(0.3);
  // At 0.3 s the move is running and the scale still waits out its delay, so both kinds have to go
  // with the object. The listener lives on, yet hears nothing, because the move did not complete.
  e.Destroy(o);
  Seconds(1.5);
  EXPECT_EQ(e.Get<TweenManager>().Size(), 0u);
  EXPECT_TRUE(log.calls.empty());
  EXPECT_EQ(e.Get<Log>().Count(LogLevel::Error), 0);
}

TEST_F(TweenTest, DestroyedCompletionTargetIsSkippedQuietly) {
  GameObject& o = Make("o");
  GameObject& listener = Make("listener");
  listener.AddComponent<CallLog>();
  tween::MoveTo(o,
                {{"x", 1}, {"time", 0.5}, {"oncomplete", "Done"}, {"onCompleteTarget", &listener}});
  // Destroyed before the completion is due. The tween itself belongs to another object and must
  // still reach its target.
  e.Destroy(listener);
  Seconds(1);
  EXPECT_FLOAT_EQ(X(o), 1);
  EXPECT_EQ(e.Get<Log>().Count(LogLevel::Error), 0);
}

TEST_F(TweenTest, DestroyedByItsOwnCompletion) {
  GameObject& o = Make("o");
  auto& log = o.AddComponent<CallLog>();
  // The handler first starts a new tween on the object and then destroys that object, all while
  // its move is being completed. The new scale, the rotation still running and the finished move
  // must all be gone afterwards.
  log.onDone = [&] {
    tween::ScaleTo(o, {{"x", 2}, {"time", 1}});
    e.Destroy(o);
  };
  tween::MoveTo(o, {{"x", 1}, {"time", 0.2}, {"oncomplete", "Done"}});
  tween::RotateTo(o, {{"y", 30}, {"time", 1}});
  Seconds(1);
  EXPECT_EQ(e.Get<TweenManager>().Size(), 0u);
}

TEST_F(TweenTest, HiddenObjectsTweensWaitUntilShown) {
  GameObject& page = Make("page");
  GameObject& o = e.CreateObject("o", &page);
  tween::MoveTo(o, {{"x", 1}, {"time", 1}, {"islocal", true}, {"easetype", "linear"}});
  Seconds(0.5);
  // Hides the parent, which is enough to hold back the tweens of its child.
  page.SetActive(false);
  Seconds(2);
  // The 2 s spent hidden do not count. Once shown, the tween goes on from 0.5 and does not jump
  // ahead.
  EXPECT_NEAR(X(o), 0.5f, 1e-3f);
  page.SetActive(true);
  Seconds(0.5);
  EXPECT_FLOAT_EQ(X(o), 1);
}

TEST_F(TweenTest, StopEndsEveryTweenWithoutCompleting) {
  GameObject& o = Make("o");
  auto& log = o.AddComponent<CallLog>();
  tween::MoveTo(o, {{"x", 1}, {"time", 1}, {"oncomplete", "Done"}});
  // Still in its delay when Stop is called. If Stop missed tweens that wait, the scale would begin
  // to change at 1 s.
  tween::ScaleTo(o, {{"x", 2}, {"time", 1}, {"delay", 1}, {"oncomplete", "Done"}});
  Seconds(0.5);
  float x = X(o);
  tween::Stop(o);
  EXPECT_EQ(tween::Count(o), 0);
  Seconds(2);
  EXPECT_FLOAT_EQ(X(o), x);
  EXPECT_FLOAT_EQ(o.transform().LocalScale().x, 1);
  EXPECT_TRUE(log.calls.empty());
}

// Many chains whose completions start new tweens and stop others while the pass runs.
TEST_F(TweenTest, CompletionsThatChangeTheListDuringAPass) {
  std::vector<GameObject*> objs;
  std::vector<CallLog*> logs;
  for (int i = 0; i < 200; ++i) {
    GameObject& o = Make("o");
    auto& log = o.AddComponent<CallLog>();
    objs.push_back(&o);
    logs.push_back(&log);
  }
  for (int i = 0; i < 200; ++i) {
    GameObject* o = objs[i];
    // The objects form a ring, the last followed by the first. The neighbour is kept as a Ref
    // because it may be gone when the handler runs, and get() then gives null.
    Ref<GameObject> next = objs[(i + 1) % 200]->ref();
    CallLog* log = logs[i];
    log->onDone = [this, o, next, log] {
      // The call in progress is already on record, so the first one sees a size of 1. From five on
      // the handler starts nothing new; without that limit the nested calls would not end.
      if (log->calls.size() < 5) {
        tween::MoveTo(*o, {{"x", float(log->calls.size())}, {"time", 0.1}, {"oncomplete", "Done"}});
        // Finishes at once and calls back into this handler, nested.
        tween::ScaleTo(*o, {{"x", 2}, {"time", 0}, {"oncomplete", "Again"}});
      }
      if (GameObject* n = next.get()) {
        // May remove tweens of the neighbour that the same pass has yet to reach, which is the
        // case this test is after.
        tween::Stop(*n);
        if (log->calls.size() == 3) e.Destroy(*n);
      }
    };
    // The times run from 0.05 to 0.249 s, about 16 to a frame. Several completions therefore fall
    // into one pass while later tweens are still running.
    tween::MoveTo(*o, {{"x", 1}, {"time", 0.05 + 0.001 * i}, {"oncomplete", "Done"}});
  }
  Seconds(3);
  // After 3 s the chains have run out, so a tween left over here would be one the manager lost
  // track of.
  EXPECT_EQ(e.Get<TweenManager>().Size(), 0u);
}

}  // namespace
}  // namespace tethered::testing
