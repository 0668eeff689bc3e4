#include "runtime/audio/openal_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "runtime/audio/device.h"
#include "runtime/audio/null_device.h"

namespace tethered::audio {
namespace {

// OpenAL Soft reads its driver list once, at its first call in the process: the silent driver
// must be chosen before any test touches OpenAL. Machines without a sound card still open it.
class SilentDriverEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ::setenv("ALSOFT_DRIVERS", "null", 1); }
};
[[maybe_unused]] ::testing::Environment* const kSilentDriver =
    ::testing::AddGlobalTestEnvironment(new SilentDriverEnvironment);

constexpr int kRate = 44100;

ClipData Tone(const std::string& name, double seconds, double hz = 440.0) {
  ClipData c;
  c.name = name;
  c.sampleRate = kRate;
  c.channels = 1;
  auto n = static_cast<size_t>(std::llround(seconds * kRate));
  for (size_t i = 0; i < n; ++i)
    c.samples.push_back(static_cast<int16_t>(16000 * std::sin(2 * M_PI * hz * i / kRate)));
  return c;
}

std::unique_ptr<AudioDevice> OpenSilentPlayback(std::string* error) {
  ::setenv("ALSOFT_DRIVERS", "null", 1);
  return OpenOpenALDevice(error);
}

TEST(OpenALDevice, PlaysOnTheSilentDriver) {
  std::string error;
  auto dev = OpenSilentPlayback(&error);
  if (!dev) GTEST_SKIP() << "no OpenAL device even with the null driver: " << error;
  auto& al = static_cast<OpenALAudioDevice&>(*dev);
  EXPECT_STREQ(dev->Name(), "openal");

  BufferId b = dev->Upload(Tone("tone", 2.0));
  ASSERT_NE(b, kNoBuffer);
  VoiceId v = dev->CreateVoice();
  ASSERT_NE(v, kNoVoice);
  EXPECT_FALSE(dev->IsPlaying(v));
  dev->Play(v, b, false);
  EXPECT_TRUE(dev->IsPlaying(v));
  dev->Pause(v);
  EXPECT_FALSE(dev->IsPlaying(v));
  double held = dev->Offset(v);
  EXPECT_GE(held, 0.0);
  EXPECT_LT(held, 2.0);
  dev->Resume(v);
  EXPECT_TRUE(dev->IsPlaying(v));
  dev->SetLoop(v, true);
  dev->SetGain(v, 0.5f);
  dev->Stop(v);
  EXPECT_FALSE(dev->IsPlaying(v));
  EXPECT_EQ(dev->Offset(v), 0.0);
  dev->Resume(v);  // stopped, not paused: stays silent
  EXPECT_FALSE(dev->IsPlaying(v));

  dev->SetListenerGain(0.25f);
  EXPECT_FLOAT_EQ(dev->ListenerGain(), 0.25f);
  dev->SetListenerGain(3.0f);
  EXPECT_FLOAT_EQ(dev->ListenerGain(), 1.0f);

  ClipData bad = Tone("bad", 0.1);
  bad.channels = 4;
  EXPECT_EQ(dev->Upload(bad), kNoBuffer);

  dev->DestroyVoice(v);
  dev->Play(v, b, false);  // stale id
  EXPECT_FALSE(dev->IsPlaying(v));
  EXPECT_EQ(al.ErrorCount(), 0) << al.LastError();
}

TEST(OpenALDevice, RunsOutOfVoicesWithoutFaulting) {
  std::string error;
  auto dev = OpenSilentPlayback(&error);
  if (!dev) GTEST_SKIP() << error;
  // OpenAL Soft's default limit is 256 sources; asking for more must fail softly.
  int made = 0;
  for (int i = 0; i < 400; ++i)
    if (dev->CreateVoice() != kNoVoice) ++made;
  EXPECT_GT(made, 0);
  EXPECT_LT(made, 400);
}

// --- The same timing rules on the null device and on OpenAL rendering into memory. ----------

class Rig {
 public:
  virtual ~Rig() = default;
  virtual AudioDevice& Device() = 0;
  virtual void Run(double seconds) = 0;
};

class NullRig : public Rig {
 public:
  AudioDevice& Device() override { return dev_; }
  void Run(double seconds) override {
    // In game-sized steps, the way the frame loop drives it.
    int frames = static_cast<int>(std::lround(seconds * 60));
    for (int i = 0; i < frames; ++i) dev_.Advance(1.0 / 60);
  }

 private:
  NullAudioDevice dev_;
};

class LoopbackRig : public Rig {
 public:
  explicit LoopbackRig(std::unique_ptr<OpenALAudioDevice> dev) : dev_(std::move(dev)) {}
  AudioDevice& Device() override { return *dev_; }
  void Run(double seconds) override {
    std::vector<float> out(2 * 735);
    int frames = static_cast<int>(std::lround(seconds * dev_->SampleRate()));
    while (frames > 0) {
      int n = std::min(frames, 735);
      ASSERT_TRUE(dev_->Render(out.data(), n)) << dev_->LastError();
      frames -= n;
    }
  }
  OpenALAudioDevice& Al() { return *dev_; }

 private:
  std::unique_ptr<OpenALAudioDevice> dev_;
};

class DeviceRules : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (std::string(GetParam()) == "null") {
      rig = std::make_unique<NullRig>();
    } else {
      std::string error;
      auto dev = OpenOpenALLoopbackDevice(kRate, &error);
      if (!dev) GTEST_SKIP() << "no OpenAL loopback: " << error;
      loopback = new LoopbackRig(std::move(dev));
      rig.reset(loopback);
    }
    dev = &rig->Device();
    voice = dev->CreateVoice();
    half = dev->Upload(Tone("half", 0.5));
    quarter = dev->Upload(Tone("quarter", 0.25, 660.0));
  }
  void TearDown() override {
    if (loopback) {
      EXPECT_EQ(loopback->Al().ErrorCount(), 0) << loopback->Al().LastError();
    }
  }

  // Offsets from OpenAL are whole samples and a mix step may separate a request from its
  // effect; a few milliseconds covers both.
  static constexpr double kSlack = 0.005;
  std::unique_ptr<Rig> rig;
  LoopbackRig* loopback = nullptr;
  AudioDevice* dev = nullptr;
  VoiceId voice = kNoVoice;
  BufferId half = kNoBuffer, quarter = kNoBuffer;
};

TEST_P(DeviceRules, NonLoopingClipEndsAfterItsLength) {
  dev->Play(voice, half, false);
  rig->Run(0.25);
  EXPECT_TRUE(dev->IsPlaying(voice));
  EXPECT_NEAR(dev->Offset(voice), 0.25, kSlack);
  rig->Run(0.2);
  EXPECT_TRUE(dev->IsPlaying(voice));
  rig->Run(0.1);
  EXPECT_FALSE(dev->IsPlaying(voice));
  EXPECT_EQ(dev->Offset(voice), 0.0);
}

TEST_P(DeviceRules, LoopingClipWrapsAndContinues) {
  dev->Play(voice, quarter, true);
  rig->Run(1.1);
  EXPECT_TRUE(dev->IsPlaying(voice));
  EXPECT_NEAR(dev->Offset(voice), 0.1, kSlack);
  dev->SetLoop(voice, false);
  rig->Run(0.1);
  EXPECT_TRUE(dev->IsPlaying(voice));
  rig->Run(0.1);
  EXPECT_FALSE(dev->IsPlaying(voice));
}

TEST_P(DeviceRules, PauseHoldsTheOffsetUntilResumed) {
  dev->Play(voice, half, false);
  rig->Run(0.2);
  dev->Pause(voice);
  rig->Run(1.0);
  EXPECT_FALSE(dev->IsPlaying(voice));
  EXPECT_NEAR(dev->Offset(voice), 0.2, kSlack);
  dev->Resume(voice);
  rig->Run(0.25);
  EXPECT_TRUE(dev->IsPlaying(voice));
  EXPECT_NEAR(dev->Offset(voice), 0.45, kSlack);
  rig->Run(0.1);
  EXPECT_FALSE(dev->IsPlaying(voice));
}

TEST_P(DeviceRules, StopRewindsAndOnlyPlayRestarts) {
  dev->Play(voice, half, true);
  rig->Run(0.1);
  dev->Stop(voice);
  EXPECT_FALSE(dev->IsPlaying(voice));
  EXPECT_EQ(dev->Offset(voice), 0.0);
  rig->Run(0.5);
  dev->Resume(voice);
  EXPECT_FALSE(dev->IsPlaying(voice));
  dev->Play(voice, half, false);
  EXPECT_TRUE(dev->IsPlaying(voice));
}

TEST_P(DeviceRules, PlayReplacesFromTheBeginning) {
  dev->Play(voice, half, false);
  rig->Run(0.3);
  dev->Play(voice, quarter, false);
  rig->Run(0.1);
  EXPECT_TRUE(dev->IsPlaying(voice));
  EXPECT_NEAR(dev->Offset(voice), 0.1, kSlack);
  // The replaced half-second clip would still be sounding here; the quarter has ended.
  rig->Run(0.2);
  EXPECT_FALSE(dev->IsPlaying(voice));
}

TEST_P(DeviceRules, UnknownIdsAreIgnored) {
  dev->Play(voice, 9999, false);
  EXPECT_FALSE(dev->IsPlaying(voice));
  dev->Play(4242, half, false);
  dev->Pause(4242);
  dev->SetGain(4242, 0.5f);
  EXPECT_FALSE(dev->IsPlaying(4242));
  EXPECT_EQ(dev->Offset(4242), 0.0);
  dev->DestroyVoice(voice);
  dev->DestroyVoice(voice);
  EXPECT_FALSE(dev->IsPlaying(voice));
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceRules, ::testing::Values("null", "loopback"),
                         [](const auto& info) { return std::string(info.param); });

// --- What reaches the output, through loopback rendering. -----------------------------------

class LoopbackOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    dev = OpenOpenALLoopbackDevice(kRate, &error);
    if (!dev) GTEST_SKIP() << "no OpenAL loopback: " << error;
    voice = dev->CreateVoice();
    tone = dev->Upload(Tone("tone", 1.0));
    ASSERT_NE(tone, kNoBuffer);
  }
  void TearDown() override {
    if (dev) {
      EXPECT_EQ(dev->ErrorCount(), 0) << dev->LastError();
    }
  }
  // Gain changes ramp in over a short stretch; render past it, then measure.
  struct Level {
    double rms = 0, peak = 0;
  };
  Level Measure() {
    std::vector<float> out(2 * 2048);
    EXPECT_TRUE(dev->Render(out.data(), 2048));
    EXPECT_TRUE(dev->Render(out.data(), 2048));
    Level l;
    for (float s : out) {
      l.rms += double(s) * s;
      l.peak = std::max(l.peak, double(std::abs(s)));
    }
    l.rms = std::sqrt(l.rms / out.size());
    return l;
  }
  std::unique_ptr<OpenALAudioDevice> dev;
  VoiceId voice = kNoVoice;
  BufferId tone = kNoBuffer;
};

TEST_F(LoopbackOutput, ListenerGainScalesEverythingAndZeroIsSilence) {
  dev->Play(voice, tone, true);
  Level full = Measure();
  EXPECT_GT(full.rms, 0.05) << "the tone should be heard at full volume";
  dev->SetListenerGain(0.0f);
  Level off = Measure();
  EXPECT_EQ(off.peak, 0.0);
  EXPECT_TRUE(dev->IsPlaying(voice)) << "muting the listener does not stop voices";
  dev->SetListenerGain(0.5f);
  Level halfGain = Measure();
  EXPECT_NEAR(halfGain.rms / full.rms, 0.5, 0.02);
  dev->SetListenerGain(1.0f);
  EXPECT_NEAR(Measure().rms / full.rms, 1.0, 0.02);
}

TEST_F(LoopbackOutput, VoiceGainZeroAndPauseAreSilentStopIsSilent) {
  dev->Play(voice, tone, true);
  Level full = Measure();
  ASSERT_GT(full.rms, 0.05);
  dev->SetGain(voice, 0.0f);
  EXPECT_EQ(Measure().peak, 0.0);
  dev->SetGain(voice, 1.0f);
  EXPECT_NEAR(Measure().rms / full.rms, 1.0, 0.02);
  dev->Pause(voice);
  EXPECT_EQ(Measure().peak, 0.0);
  dev->Resume(voice);
  EXPECT_GT(Measure().rms, 0.05);
  dev->Stop(voice);
  EXPECT_EQ(Measure().peak, 0.0);
}

TEST_F(LoopbackOutput, TwoDevicesInOneProcessKeepTheirOwnState) {
  std::string error;
  auto other = OpenOpenALLoopbackDevice(kRate, &error);
  ASSERT_TRUE(other) << error;
  other->SetListenerGain(0.0f);
  BufferId b = other->Upload(Tone("o", 0.5));
  VoiceId v = other->CreateVoice();
  other->Play(v, b, false);
  // Work on the first device after the second has claimed the current context.
  dev->Play(voice, tone, true);
  EXPECT_FLOAT_EQ(dev->ListenerGain(), 1.0f);
  EXPECT_FLOAT_EQ(other->ListenerGain(), 0.0f);
  EXPECT_GT(Measure().rms, 0.05);
  EXPECT_TRUE(other->IsPlaying(v));
  EXPECT_EQ(other->ErrorCount(), 0) << other->LastError();
}

TEST_F(LoopbackOutput, AClipLeavesItsSamplesToTheDeviceThatKeepsACopy) {
  // Music is the largest thing in memory: held by OpenAL, it is not held a second time.
  auto data = std::make_shared<ClipData>(Tone("music", 1.0));
  AudioClip clip("music", data);
  data.reset();
  ASSERT_NE(clip.Data(), nullptr);
  BufferId b = clip.BufferFor(*dev);
  ASSERT_NE(b, kNoBuffer);
  EXPECT_EQ(clip.Data(), nullptr);
  EXPECT_DOUBLE_EQ(clip.Length(), 1.0);
  EXPECT_EQ(clip.BufferFor(*dev), b);
  dev->Play(voice, b, true);
  EXPECT_GT(Measure().rms, 0.05) << "the device's copy still sounds";

  // Without a sound card nothing needs the samples: the null device keeps a name and a length.
  AudioClip silent("music", std::make_shared<ClipData>(Tone("music", 1.0)));
  NullAudioDevice null;
  const BufferId nb = silent.BufferFor(null);
  ASSERT_NE(nb, kNoBuffer);
  EXPECT_EQ(silent.Data(), nullptr);
  const VoiceId v = null.CreateVoice();
  null.Play(v, nb, false);
  null.Advance(0.5);
  EXPECT_TRUE(null.IsPlaying(v));
  EXPECT_NEAR(null.Offset(v), 0.5, 1e-9);
  null.Advance(0.6);
  EXPECT_FALSE(null.IsPlaying(v)) << "the clip's length still ends the play";
}

TEST_F(LoopbackOutput, ReleasingABufferStopsTheVoicesOnItAndFreesIt) {
  BufferId b = dev->Upload(Tone("track", 1.0));
  ASSERT_NE(b, kNoBuffer);
  dev->Play(voice, b, true);
  ASSERT_GT(Measure().rms, 0.05);
  dev->Release(b);  // OpenAL refuses to delete a buffer a source holds: it must be let go first
  EXPECT_EQ(dev->ErrorCount(), 0) << dev->LastError();
  EXPECT_FALSE(dev->IsPlaying(voice));
  EXPECT_LT(Measure().rms, 0.001);
  dev->Play(voice, b, false);  // a stale id is nothing
  EXPECT_FALSE(dev->IsPlaying(voice));
  BufferId other = dev->Upload(Tone("next", 0.5));
  dev->Play(voice, other, false);
  EXPECT_TRUE(dev->IsPlaying(voice)) << "the voice plays on after its buffer went";
  dev->Release(b);  // twice is harmless
  EXPECT_EQ(dev->ErrorCount(), 0) << dev->LastError();
}

TEST(OpenALDevice, LoopbackRejectsABadRate) {
  std::string error;
  EXPECT_FALSE(OpenOpenALLoopbackDevice(0, &error));
  EXPECT_FALSE(error.empty());
}

// --- Choosing a device. ---------------------------------------------------------------------

TEST(CreateAudioDevice, HeadlessIsTheNullDeviceWithoutWarning) {
  int warnings = 0;
  auto dev = CreateAudioDevice(true, [&](const std::string&) { ++warnings; });
  ASSERT_TRUE(dev);
  EXPECT_STREQ(dev->Name(), "null");
  EXPECT_EQ(warnings, 0);
}

TEST(CreateAudioDevice, WindowedOpensOpenALWhenADeviceExists) {
  ::setenv("ALSOFT_DRIVERS", "null", 1);
  std::vector<std::string> warnings;
  auto dev = CreateAudioDevice(false, [&](const std::string& m) { warnings.push_back(m); });
  ASSERT_TRUE(dev);
  if (std::string(dev->Name()) == "null") GTEST_SKIP() << warnings.at(0);
  EXPECT_STREQ(dev->Name(), "openal");
  EXPECT_TRUE(warnings.empty());
}

// Without any usable output (a driver list naming nothing that exists), the game still gets a
// device and one warning. Runs in a fresh process: OpenAL has already read the driver list here.
void OpenWithNoDriver() {
  ::setenv("ALSOFT_DRIVERS", "tethered-no-such-driver", 1);
  int warnings = 0;
  auto dev = CreateAudioDevice(false, [&](const std::string& m) {
    ++warnings;
    std::fprintf(stderr, "%s\n", m.c_str());
  });
  bool ok = dev && std::string(dev->Name()) == "null" && warnings == 1;
  if (ok) {
    // And it works as a device.
    VoiceId v = dev->CreateVoice();
    ClipData c = Tone("t", 0.1);
    dev->Play(v, dev->Upload(c), false);
    ok = dev->IsPlaying(v);
  }
  std::exit(ok ? 0 : 1);
}

TEST(CreateAudioDeviceDeathTest, FallsBackToTheNullDeviceWithOneWarning) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(OpenWithNoDriver(), ::testing::ExitedWithCode(0),
              "no sound device: (no sound card or sound server was found|the default sound output "
              "did not open), continuing without sound");
}

// In a fresh process (OpenAL Soft reads its settings once), with a driver that cannot open: the
// drivers' and OpenAL's own lines stay off the terminal and the one warning gives the reason.
void OpenWithBrokenDriver(bool verbose) {
  ::setenv("ALSOFT_DRIVERS", "alsa", 1);
  ::setenv("ALSA_CONFIG_PATH", "/nonexistent/tethered-alsa.conf", 1);
  ::unsetenv("ALSOFT_LOGLEVEL");
  std::vector<std::string> warnings;
  auto dev = CreateAudioDevice(
      false, [&](const std::string& m) { warnings.push_back(m); }, verbose);
  if (std::string(dev->Name()) != "null") std::_Exit(3);  // it opened after all
  if (warnings.size() != 1) std::_Exit(4);
  std::fprintf(stderr, "[%s]", warnings[0].c_str());
  std::_Exit(0);
}

TEST(AudioDeviceDeathTest, NoSoundDeviceIsOnePlainLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(OpenWithBrokenDriver(false), ::testing::ExitedWithCode(0),
              "^\\[no sound device: [^]]+, continuing without sound\\]$");
  // Verbose lets the libraries speak: more than the warning reaches the terminal.
  EXPECT_EXIT(OpenWithBrokenDriver(true), ::testing::ExitedWithCode(0), ".+\n.*\\[no sound");
}

}  // namespace
}  // namespace tethered::audio
