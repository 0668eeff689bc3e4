// The sounds of driving in the real level scene: engines, tyres, wind, impacts and the chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "audio/bg_sound_manager.h"
#include "audio/driving_sounds.h"
#include "audio/sound_manager.h"
#include "platform/gamepad.h"
#include "tests/level/level_fixture.h"

namespace tethered {
namespace {

using testing::LevelRun;

// Level 1 entered through Retry, so the controls show and the clock runs from the first frame.
void EnterLevel(LevelRun& run) {
  GameManager::isRetryClick = true;
  run.EnterFromMenu(1);
  run.game.Frames(2);
}

VehicleController& Car(GameObject& body) { return *body.GetComponent<VehicleController>(); }

// Every source of the level that plays a driving sound.
std::vector<AudioSource*> DrivingSources(LevelRun& run) {
  std::vector<AudioSource*> out;
  std::vector<GameObject*> objects = {&run.body(), run.gm().aiVehicle.get()};
  GameObject* chain = run.game.FindAny("Chain");
  objects.push_back(chain);
  for (GameObject* link : chain->Children()) objects.push_back(link);
  for (GameObject* o : objects)
    for (AudioSource* s : o->GetComponents<AudioSource>()) out.push_back(s);
  return out;
}

std::vector<EventRecord> SoundsOf(LevelRun& run, const std::string& clip) {
  std::vector<EventRecord> out;
  for (auto& e : run.game.Events("sound"))
    if (e.String("clip") == clip) out.push_back(e);
  return out;
}

TEST(DrivingSounds, EnginePitchRisesWithSpeedAndReturnsAtRest) {
  LevelRun run;
  EnterLevel(run);
  EngineSound* engine = run.body().GetComponent<EngineSound>();
  ASSERT_NE(engine, nullptr);
  AudioSource& source = *engine->source;
  ASSERT_TRUE(source.IsPlaying());
  EXPECT_TRUE(source.Loop());
  const float idlePitch = source.Pitch(), idleVolume = source.Volume();
  EXPECT_NEAR(idlePitch, engine->idlePitch, 0.02f);

  VehicleController& car = Car(run.body());
  car.SetInput({.gas = 1});
  float slowPitch = 0;
  run.RunUntil([&] { return car.CurrentSpeedKmh() > 8 && (slowPitch = source.Pitch()); }, 5);
  ASSERT_GT(car.CurrentSpeedKmh(), 8);
  ASSERT_TRUE(run.RunUntil([&] { return car.CurrentSpeedKmh() > 20; }, 10));
  run.game.Run(0.5);
  // Faster is higher, and louder than at idle.
  EXPECT_GT(slowPitch, idlePitch + 0.1f);
  EXPECT_GT(source.Pitch(), slowPitch + 0.1f);
  EXPECT_GT(source.Volume(), idleVolume + 0.1f);

  // Both stop: the computer vehicle would otherwise tow the player's along.
  run.gm().startAiController = false;
  car.SetInput({.brake = 1});
  ASSERT_TRUE(run.RunUntil([&] { return std::abs(car.CurrentSpeedKmh()) < 0.3f; }, 10));
  run.game.Run(1.5);
  ASSERT_LT(std::abs(car.CurrentSpeedKmh()), 0.3f);
  EXPECT_NEAR(source.Pitch(), idlePitch, 0.05f);
  EXPECT_NEAR(source.Volume(), idleVolume, 0.05f);
}

TEST(DrivingSounds, ComputerEngineIsQuieterAndPannedToItsSide) {
  LevelRun run;
  EnterLevel(run);
  run.game.Run(0.5);
  GameObject& ai = *run.gm().aiVehicle;
  AudioSource& mine = *run.body().GetComponent<EngineSound>()->source;
  AudioSource& theirs = *ai.GetComponent<EngineSound>()->source;
  ASSERT_TRUE(theirs.IsPlaying());
  EXPECT_LT(theirs.Volume(), 0.75f * mine.Volume());
  EXPECT_FLOAT_EQ(mine.Pan(), 0);
  // The listener is the camera: the pan leans the way the computer vehicle lies from it.
  GameObject& camera = *run.gm().myCamera;
  Vec3 to = ai.transform().Position() - camera.transform().Position();
  float side = to.Dot(camera.transform().Right()) / to.Length();
  ASSERT_GT(std::abs(side), 0.05f);
  EXPECT_NEAR(theirs.Pan(), side, 0.02f);
}

TEST(DrivingSounds, TyresAndWindFollowTheDriving) {
  LevelRun run;
  EnterLevel(run);
  VehicleController& car = Car(run.body());
  TyreSound& tyres = *run.body().GetComponent<TyreSound>();
  WindSound& wind = *run.body().GetComponent<WindSound>();
  run.game.Run(1);
  EXPECT_FALSE(tyres.source->IsPlaying());
  EXPECT_FALSE(wind.source->IsPlaying());
  car.SetInput({.gas = 1});
  ASSERT_TRUE(run.RunUntil([&] { return car.CurrentSpeedKmh() > 25; }, 12));
  run.game.Run(0.5);
  EXPECT_TRUE(wind.source->IsPlaying());
  EXPECT_GT(wind.source->Volume(), 0.02f);
  EXPECT_FALSE(tyres.source->IsPlaying()) << "straight ahead on gas: no squeal";
  car.SetInput({.brake = 1});
  run.game.Frames(20);
  EXPECT_TRUE(tyres.source->IsPlaying());
  EXPECT_GT(tyres.source->Volume(), 0.1f);
  ASSERT_EQ(SoundsOf(run, "tyre_squeal").size(), 1u);
  EXPECT_EQ(SoundsOf(run, "tyre_squeal")[0].String("source"), "Body");
  ASSERT_TRUE(run.RunUntil([&] { return std::abs(car.CurrentSpeedKmh()) < 0.5f; }, 10));
  run.game.Run(2);
  EXPECT_FALSE(tyres.source->IsPlaying()) << "standing still: the squeal ends";
  EXPECT_FALSE(wind.source->IsPlaying());
}

// A box dropped onto the road from growing heights meets it harder each time.
TEST(DrivingSounds, ImpactVolumeFollowsTheContactStrength) {
  LevelRun run;
  EnterLevel(run);
  Engine& e = run.game.engine();
  ClipRef knock = e.Get<AudioSystem>().LoadClip("impact_body.wav");
  ASSERT_TRUE(knock);
  GameObject& ground = e.CreateObject("TestGround");
  ground.transform().SetPosition({0, -500, 0});
  ground.AddComponent<BoxCollider>().size = {40, 1, 40};
  struct Case {
    float height;  // of the box's underside above the ground
    bool heard;
  };
  const Case cases[] = {{0.005f, false}, {0.4f, true}, {1.2f, true}, {4.0f, true}};
  float previous = 0;
  for (const Case& c : cases) {
    GameObject& box = e.CreateObject("TestBox");
    box.transform().SetPosition({0, -499.5f + 0.5f + c.height, 0});
    box.AddComponent<Rigidbody>().SetMass(50);
    box.AddComponent<BoxCollider>();
    auto& source = box.AddComponent<AudioSource>();
    auto& impact = box.AddComponent<ImpactSound>();
    impact.source = source.refAs<AudioSource>();
    impact.clip = knock;
    size_t before = SoundsOf(run, "impact_body").size();
    run.game.Run(1.2);
    size_t heard = SoundsOf(run, "impact_body").size() - before;
    if (!c.heard) {
      EXPECT_EQ(heard, 0u) << c.height;
    } else {
      ASSERT_GE(heard, 1u) << c.height;
      EXPECT_GT(impact.lastVolume, previous + 0.05f) << c.height;
      previous = impact.lastVolume;
      EXPECT_EQ(SoundsOf(run, "impact_body").back().String("source"), "TestBox");
    }
    e.Destroy(box);
    run.game.Frames(1);
  }
  // The closing speed of a fall from 4 m is past what sounds at full volume.
  EXPECT_FLOAT_EQ(previous, 1.0f);
  struct Speed {
    float closing, volume;
  } speeds[] = {{0.3f, 0}, {0.6f, 0}, {4.3f, 0.5f}, {8, 1}, {30, 1}};
  for (Speed s : speeds) EXPECT_NEAR(ImpactSound::VolumeFor(s.closing, 0.6f, 8), s.volume, 1e-5);
}

// Hard yanks on both vehicles tear the chain for real, through the physics, more than once.
TEST(DrivingSounds, ABrokenChainSnapsOnce) {
  LevelRun run;
  EnterLevel(run);
  run.game.Run(1);  // past the steps in which the joints cannot break
  Engine& e = run.game.engine();
  Rigidbody& body = *run.body().GetComponent<Rigidbody>();
  Rigidbody& ai = *run.gm().aiVehicle->GetComponent<Rigidbody>();
  const Vec3 right = run.body().transform().Right();
  const int before = Physics::BrokenJointCount(e);
  for (int yank = 0; yank < 4 && Physics::BrokenJointCount(e) - before < 2; ++yank) {
    body.SetVelocity(right * -40.0f);
    ai.SetVelocity(right * 40.0f);
    run.game.Run(0.5);
  }
  ASSERT_GE(Physics::BrokenJointCount(e) - before, 2) << "the test needs more than one break";
  run.game.Run(2);
  auto snaps = SoundsOf(run, "chain_snap");
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_EQ(run.game.FindAny("Chain")->GetComponent<ChainSound>()->snaps, 1);
  // At the link that gave way.
  EXPECT_EQ(snaps[0].String("source").rfind("Link", 0), 0u) << snaps[0].String("source");
}

// A pad in use feels what the player's own car takes (a knock on it, the harder the stronger)
// and the chain's snap, once however many links give way; not the computer's knocks, and
// nothing while the pad lies unused.
TEST(DrivingSounds, ThePadRumblesForThePlayersKnocksAndTheSnapOnly) {
  LevelRun run;
  EnterLevel(run);
  Engine& e = run.game.engine();
  struct Rumble {
    float low, high;
    double seconds;
  };
  std::vector<Rumble> felt;
  GamepadSystem& pads = GamepadSystem::Of(e);
  pads.SetConnected(1, PadStyle::Xbox);
  pads.SetRumbleMeans([&](float low, float high, double s) { felt.push_back({low, high, s}); });
  // A box dropped on a roof from `height` metres.
  auto drop = [&](GameObject& on, float height) {
    GameObject& box = e.CreateObject("TestBox");
    box.transform().SetPosition(on.transform().Position() + Vec3{0, 1.5f + height, 0});
    box.AddComponent<Rigidbody>().SetMass(40);
    box.AddComponent<BoxCollider>().size = {0.5f, 0.5f, 0.5f};
    run.game.Run(1.2);
    e.Destroy(box);
    run.game.Frames(1);
  };
  pads.SetInUse(false);
  drop(run.body(), 2);
  EXPECT_TRUE(felt.empty()) << "a pad put down feels nothing";
  pads.SetInUse(true);
  drop(*run.gm().aiVehicle, 2);
  EXPECT_TRUE(felt.empty()) << "the computer's knocks are not the player's";
  drop(run.body(), 0.3f);
  drop(run.body(), 3);
  ASSERT_GE(felt.size(), 2u);
  EXPECT_GT(felt.back().low, felt.front().low + 0.1f) << "a harder knock rumbles harder";
  EXPECT_GT(felt.back().seconds, felt.front().seconds);

  felt.clear();
  Rigidbody& body = *run.body().GetComponent<Rigidbody>();
  Rigidbody& ai = *run.gm().aiVehicle->GetComponent<Rigidbody>();
  const Vec3 right = run.body().transform().Right();
  const int before = Physics::BrokenJointCount(e);
  for (int yank = 0; yank < 4 && Physics::BrokenJointCount(e) - before < 2; ++yank) {
    body.SetVelocity(right * -40.0f);
    ai.SetVelocity(right * 40.0f);
    run.game.Run(0.5);
  }
  ASSERT_GE(Physics::BrokenJointCount(e) - before, 2);
  const auto snaps = std::count_if(felt.begin(), felt.end(), [](const Rumble& r) {
    return r.low == 1 && r.high == 1 && r.seconds > 0.5;
  });
  EXPECT_EQ(snaps, 1) << "one snap is felt, at full strength";
}

TEST(DrivingSounds, TimeScaleZeroSilencesEveryDrivingSoundAndOneBringsThemBack) {
  LevelRun run;
  EnterLevel(run);
  VehicleController& car = Car(run.body());
  car.SetInput({.gas = 1});
  ASSERT_TRUE(run.RunUntil([&] { return car.CurrentSpeedKmh() > 25; }, 12));
  car.SetInput({.brake = 1});
  run.game.Frames(10);
  // Knocks still ringing on every link.
  GameObject* chain = run.game.FindAny("Chain");
  for (GameObject* link : chain->Children()) {
    auto* impact = link->GetComponent<ImpactSound>();
    run.game.Frames(1);  // one a frame, so the voice limit takes none
    StartDrivingSound(*impact->source, impact->clip, 0.5f);
  }
  std::vector<AudioSource*> sounding;
  for (AudioSource* s : DrivingSources(run))
    if (s->IsPlaying()) sounding.push_back(s);
  // Engines, wind, tyres and the last knocks.
  ASSERT_GE(sounding.size(), 6u);

  run.game.engine().SetTimeScale(0);
  run.game.Frames(1);
  for (AudioSource* s : DrivingSources(run)) EXPECT_FALSE(s->IsPlaying()) << s->gameObject().Name();
  run.game.Frames(30);
  for (AudioSource* s : DrivingSources(run)) EXPECT_FALSE(s->IsPlaying()) << s->gameObject().Name();
  // The music is not a driving sound; it goes on.
  EXPECT_TRUE(BGSoundManager::Instance().source()->IsPlaying());

  run.game.engine().SetTimeScale(1);
  run.game.Frames(1);
  for (AudioSource* s : sounding) EXPECT_TRUE(s->IsPlaying()) << s->gameObject().Name();

  // The effect pool's mute switch reaches them too.
  SoundManager::Instance().SetIsMute(true);
  for (AudioSource* s : DrivingSources(run)) EXPECT_TRUE(s->Mute()) << s->gameObject().Name();
  SoundManager::Instance().SetIsMute(false);
  for (AudioSource* s : DrivingSources(run)) EXPECT_FALSE(s->Mute()) << s->gameObject().Name();
}

TEST(DrivingSounds, TenLinkImpactsInOneFrameDoNotAddUpPastOne) {
  LevelRun run;
  EnterLevel(run);
  run.game.Frames(1);
  Engine& e = run.game.engine();
  GameObject* chain = run.game.FindAny("Chain");
  ClipRef clank = chain->Child(0)->GetComponent<ImpactSound>()->clip;
  ASSERT_EQ(e.Get<AudioSystem>().VoicesOf(*clank), 0);
  const size_t history = run.game.device().History().size();
  int started = 0;
  for (int i = 0; i < 10; ++i) {
    auto* impact = chain->Child(static_cast<size_t>(i))->GetComponent<ImpactSound>();
    started += StartDrivingSound(*impact->source, impact->clip, 1.0f);
  }
  EXPECT_EQ(started, 1) << "a full-volume start leaves nothing of the frame's share";
  EXPECT_EQ(SoundsOf(run, "impact_link").size(), 1u) << "only what started is in the trace";
  float sum = 0;
  const auto& h = run.game.device().History();
  for (size_t i = history; i < h.size(); ++i)
    if (h[i].clip == "impact_link") sum += h[i].gain;
  EXPECT_LE(sum, 1.0f + 1e-5f);
  // Softer knocks share the frame, up to the clip's voices.
  run.game.Frames(1);
  started = 0;
  for (int i = 0; i < 10; ++i) {
    auto* impact = chain->Child(static_cast<size_t>(i))->GetComponent<ImpactSound>();
    started += StartDrivingSound(*impact->source, impact->clip, 0.2f);
  }
  EXPECT_EQ(e.Get<AudioSystem>().VoicesOf(*clank), e.Get<AudioSystem>().VoicesPerClip());
  EXPECT_LE(started, e.Get<AudioSystem>().VoicesPerClip() - 1);
}

}  // namespace
}  // namespace tethered
