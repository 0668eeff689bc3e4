/*
 * Drives the silent audio device through uploads, plays, pauses and stops, and checks the outcome
 * against times worked out by hand. A test calls Play, moves the clock with Advance, then reads
 * IsPlaying, Offset and History. The history tells when a play started, when it ended and why, so
 * a finished play can be told from a stopped or replaced one. The clips hold zeros, since their
 * format and length decide the outcome here.
 */
#include "runtime/audio/null_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace tethered::audio {
namespace {

// 1/60 has no exact binary form, so a sum of frames can miss a round time by a rounding error;
// expected times are therefore compared with a small tolerance.
constexpr double kFrame = 1.0 / 60.0;

ClipData Clip(const std::string& name, double seconds, int rate = 44100, int channels = 1) {
  ClipData c;
  c.name = name;
  c.sampleRate = rate;
  c.channels = channels;
  // Rounds to whole frames before multiplying by the channels, so a stereo clip cannot end in half
  // a frame: 1.0 s at 44100 Hz gives 44100 frames and 88200 samples.
  c.samples.assign(static_cast<size_t>(std::llround(seconds * rate)) * channels, 0);
  return c;
}

class NullDeviceTest : public ::testing::Test {
 protected:
  void Frames(int n) {
    for (int i = 0; i < n; ++i) dev.Advance(kFrame);
  }
  // Must stay declared before the buffers and the voice: members are initialised in declaration
  // order, and their initialisers call it.
  NullAudioDevice dev;
  BufferId half = dev.Upload(Clip("half", 0.5));
  BufferId other = dev.Upload(Clip("other", 2.0));
  VoiceId voice = dev.CreateVoice();
};

// One clip format with the last frame count at which it still sounds. For 1.37 s that is 82,
// because 1.37 * 60 = 82.2; for exactly 30 frames it is 29, because landing on the end counts as
// ended.
struct LengthCase {
  double seconds;
  int rate;
  int channels;
  int lastPlayingFrame;  // the clip still sounds after this many 1/60 s frames, not after one more
};

void PrintTo(const LengthCase& c, std::ostream* os) {
  *os << c.seconds << " s at " << c.rate << " Hz, " << c.channels << " channel(s)";
}

class NonLoopLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(NonLoopLength, StopsByItselfOnceItsLengthHasPassed) {
  const LengthCase& c = GetParam();
  NullAudioDevice dev;
  BufferId b = dev.Upload(Clip("c", c.seconds, c.rate, c.channels));
  VoiceId v = dev.CreateVoice();
  dev.Play(v, b, false);
  for (int i = 0; i < c.lastPlayingFrame; ++i) dev.Advance(kFrame);
  EXPECT_TRUE(dev.IsPlaying(v));
  EXPECT_NEAR(dev.Offset(v), c.lastPlayingFrame * kFrame, 1e-9);
  dev.Advance(kFrame);
  EXPECT_FALSE(dev.IsPlaying(v));
  EXPECT_EQ(dev.Offset(v), 0.0);
  ASSERT_EQ(dev.History().size(), 1u);
  const PlayRecord& r = dev.History()[0];
  EXPECT_EQ(r.end, PlayEnd::kFinished);
  ASSERT_TRUE(r.endedAt.has_value());
  // The end is the clip's own length, not the frame boundary after it.
  EXPECT_NEAR(*r.endedAt, c.seconds, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, NonLoopLength,
    ::testing::Values(LengthCase{0.5, 44100, 1, 29},  // exactly 30 frames: ends on frame 30
                      LengthCase{1.0, 44100, 2, 59},  // stereo length counts frames, not samples
                      LengthCase{0.1, 22050, 1, 5},   // 6 frames = 0.1 s
                      LengthCase{0.09, 48000, 1, 5}, LengthCase{1.37, 44100, 1, 82}),
    [](const auto& info) {
      const LengthCase& c = info.param;
      // Test names may hold letters, digits and underscores, so the length is written in whole
      // milliseconds: 0.09 s at 48000 Hz mono becomes Ms90_48000Hz_1ch.
      return "Ms" + std::to_string(std::lround(c.seconds * 1000)) + "_" + std::to_string(c.rate) +
             "Hz_" + std::to_string(c.channels) + "ch";
    });

TEST_F(NullDeviceTest, OneLongStepEndsThePlayAtTheClipsEndNotAtTheStep) {
  // Starting at 3 s shows that history times are on the device's clock, not counted from the play:
  // the half-second clip ends at 3.0 + 0.5 = 3.5 although the step runs on to 13.
  dev.Advance(3.0);
  dev.Play(voice, half, false);
  dev.Advance(10.0);
  ASSERT_EQ(dev.History().size(), 1u);
  EXPECT_NEAR(*dev.History()[0].endedAt, 3.5, 1e-9);
  EXPECT_NEAR(dev.Now(), 13.0, 1e-9);
}

TEST_F(NullDeviceTest, LoopWrapsAndKeepsPlaying) {
  dev.Play(voice, half, true);
  Frames(100);  // 1.6667 s: three wraps and 1/6 s into the fourth pass
  EXPECT_TRUE(dev.IsPlaying(voice));
  EXPECT_NEAR(dev.Offset(voice), 100 * kFrame - 1.5, 1e-9);
  ASSERT_EQ(dev.History().size(), 1u);
  EXPECT_EQ(dev.History()[0].end, PlayEnd::kOpen);
  EXPECT_FALSE(dev.History()[0].endedAt.has_value());
}

TEST_F(NullDeviceTest, LoopLandingExactlyOnItsEndWrapsToZero) {
  dev.Play(voice, half, true);
  Frames(60);
  EXPECT_TRUE(dev.IsPlaying(voice));
  // 60 frames are two full passes. If a rounding error left the sum just short of the end without
  // wrapping, the offset would read about 0.5 and fail here.
  EXPECT_NEAR(dev.Offset(voice), 0.0, 1e-9);
}

TEST_F(NullDeviceTest, ClearingLoopLetsTheCurrentPassFinish) {
  dev.Play(voice, half, true);
  Frames(40);  // 0.1667 s into the second pass
  dev.SetLoop(voice, false);
  // 40 + 19 = 59 frames, one short of the second pass's end at frame 60, so the voice still sounds
  // until the next step.
  Frames(19);
  EXPECT_TRUE(dev.IsPlaying(voice));
  Frames(1);
  EXPECT_FALSE(dev.IsPlaying(voice));
  EXPECT_NEAR(*dev.History()[0].endedAt, 1.0, 1e-9);
  // The record follows SetLoop; it does not keep the true that Play was given.
  EXPECT_FALSE(dev.History()[0].loop);
}

TEST_F(NullDeviceTest, PauseHoldsTheOffsetAndResumeContinues) {
  dev.Play(voice, half, false);
  Frames(12);  // 0.2 s
  dev.Pause(voice);
  EXPECT_FALSE(dev.IsPlaying(voice));
  Frames(600);
  EXPECT_NEAR(dev.Offset(voice), 0.2, 1e-9);
  EXPECT_TRUE(dev.State(voice)->paused);
  EXPECT_EQ(dev.History()[0].end, PlayEnd::kOpen);

  dev.Resume(voice);
  EXPECT_TRUE(dev.IsPlaying(voice));
  // 12 + 17 = 29 frames actually played; the 600 paused ones do not count, and the next frame
  // completes the clip's 30.
  Frames(17);
  EXPECT_TRUE(dev.IsPlaying(voice));
  Frames(1);
  EXPECT_FALSE(dev.IsPlaying(voice));
  // 0.2 s, then 10 s paused, then the remaining 0.3 s.
  EXPECT_NEAR(*dev.History()[0].endedAt, 10.5, 1e-9);
  EXPECT_EQ(dev.History()[0].end, PlayEnd::kFinished);
}

TEST_F(NullDeviceTest, PauseAndResumeOnlyActInTheirOwnState) {
  dev.Pause(voice);  // nothing playing
  EXPECT_FALSE(dev.State(voice)->paused);
  dev.Play(voice, half, false);
  Frames(6);
  dev.Resume(voice);  // not paused: no restart
  EXPECT_NEAR(dev.Offset(voice), 0.1, 1e-9);
  dev.Stop(voice);
  dev.Resume(voice);  // stopped, not paused: stays silent
  EXPECT_FALSE(dev.IsPlaying(voice));
  dev.Pause(voice);
  EXPECT_FALSE(dev.State(voice)->paused);
}

TEST_F(NullDeviceTest, StopEndsThePlayAndRewinds) {
  dev.Play(voice, half, true);
  Frames(9);
  dev.Stop(voice);
  EXPECT_FALSE(dev.IsPlaying(voice));
  EXPECT_EQ(dev.Offset(voice), 0.0);
  ASSERT_EQ(dev.History().size(), 1u);
  EXPECT_EQ(dev.History()[0].end, PlayEnd::kStopped);
  EXPECT_NEAR(*dev.History()[0].endedAt, 0.15, 1e-9);
  EXPECT_EQ(dev.State(voice)->clip, "half");  // the buffer stays assigned
  Frames(60);
  EXPECT_FALSE(dev.IsPlaying(voice));
  dev.Stop(voice);  // a second stop adds nothing
  EXPECT_EQ(dev.History().size(), 1u);
}

TEST_F(NullDeviceTest, StoppingAPausedPlayEndsIt) {
  dev.Play(voice, half, false);
  Frames(3);
  dev.Pause(voice);
  Frames(3);
  dev.Stop(voice);
  EXPECT_EQ(dev.History()[0].end, PlayEnd::kStopped);
  // The end is the moment of Stop, 6 frames in, not the moment of Pause at 0.05 s.
  EXPECT_NEAR(*dev.History()[0].endedAt, 0.1, 1e-9);
  EXPECT_FALSE(dev.State(voice)->paused);
  dev.Resume(voice);
  EXPECT_FALSE(dev.IsPlaying(voice));
}

TEST_F(NullDeviceTest, PlayReplacesWhatTheVoiceWasDoingAndRestartsFromZero) {
  dev.Play(voice, other, true);
  Frames(30);
  dev.Play(voice, half, false);
  EXPECT_EQ(dev.Offset(voice), 0.0);
  Frames(12);
  dev.Pause(voice);
  dev.Play(voice, half, false);  // same clip, paused: starts over
  EXPECT_TRUE(dev.IsPlaying(voice));
  EXPECT_EQ(dev.Offset(voice), 0.0);
  Frames(30);

  // The clock has run 30 + 12 + 30 = 72 frames, so the three plays end at 0.5, 0.7 and 1.2 s, and
  // a replaced play ends at the moment its successor starts.
  const auto& h = dev.History();
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(h[0].clip, "other");
  EXPECT_EQ(h[0].end, PlayEnd::kReplaced);
  EXPECT_NEAR(*h[0].endedAt, 0.5, 1e-9);
  EXPECT_EQ(h[1].clip, "half");
  EXPECT_EQ(h[1].end, PlayEnd::kReplaced);
  EXPECT_NEAR(h[1].startedAt, 0.5, 1e-9);
  EXPECT_NEAR(*h[1].endedAt, 0.7, 1e-9);
  EXPECT_EQ(h[2].end, PlayEnd::kFinished);
  EXPECT_NEAR(*h[2].endedAt, 1.2, 1e-9);
}

TEST_F(NullDeviceTest, VoicesKeepTheirOwnTime) {
  VoiceId second = dev.CreateVoice();
  dev.Play(voice, half, false);
  Frames(15);
  // Starts 15 frames after the first, at 0.25 s, so it is half way when the first ends at 0.5 s
  // and ends itself at 0.75 s.
  dev.Play(second, half, false);
  EXPECT_EQ(dev.PlayingCount(), 2);
  Frames(15);
  EXPECT_FALSE(dev.IsPlaying(voice));
  EXPECT_TRUE(dev.IsPlaying(second));
  EXPECT_NEAR(dev.Offset(second), 0.25, 1e-9);
  Frames(15);
  EXPECT_EQ(dev.PlayingCount(), 0);
  EXPECT_NEAR(*dev.History()[1].endedAt, 0.75, 1e-9);
}

TEST_F(NullDeviceTest, DestroyingAPlayingVoiceStopsItAndItsIdGoesStale) {
  dev.Play(voice, half, true);
  Frames(3);
  dev.DestroyVoice(voice);
  EXPECT_EQ(dev.History()[0].end, PlayEnd::kStopped);
  EXPECT_EQ(dev.State(voice), nullptr);
  // Every operation on the stale id is a no-op.
  dev.Play(voice, half, false);
  dev.SetGain(voice, 0.5f);
  dev.Resume(voice);
  EXPECT_FALSE(dev.IsPlaying(voice));
  EXPECT_EQ(dev.Offset(voice), 0.0);
  EXPECT_EQ(dev.History().size(), 1u);
  EXPECT_NE(dev.CreateVoice(), voice);  // ids are not reused
}

TEST_F(NullDeviceTest, UnknownBufferLeavesTheVoiceAlone) {
  dev.Play(voice, half, false);
  Frames(6);
  dev.Play(voice, kNoBuffer, false);
  dev.Play(voice, 9999, true);
  EXPECT_TRUE(dev.IsPlaying(voice));
  EXPECT_NEAR(dev.Offset(voice), 0.1, 1e-9);
  EXPECT_EQ(dev.History().size(), 1u);
}

TEST_F(NullDeviceTest, ClearingHistoryKeepsOpenPlaysTrackable) {
  VoiceId second = dev.CreateVoice();
  dev.Play(voice, half, false);
  Frames(60);  // finished
  dev.Play(second, other, false);
  dev.Play(voice, half, true);
  // Drops the finished record and keeps the two open ones, which move from places 1 and 2 to 0 and
  // 1; a voice must still find its own record after that move.
  dev.ClearHistory();
  ASSERT_EQ(dev.History().size(), 2u);
  EXPECT_EQ(dev.History()[0].voice, second);
  EXPECT_EQ(dev.History()[1].voice, voice);
  // The kept plays still close when their voices end.
  dev.Stop(voice);
  Frames(120);
  EXPECT_EQ(dev.History()[0].end, PlayEnd::kFinished);
  EXPECT_NEAR(*dev.History()[0].endedAt, 3.0, 1e-9);
  EXPECT_EQ(dev.History()[1].end, PlayEnd::kStopped);
}

TEST(NullDevice, UploadRejectsClipsWithoutAValidFormat) {
  NullAudioDevice dev;
  ClipData c = Clip("c", 0.1);
  EXPECT_NE(dev.Upload(c), kNoBuffer);
  ClipData bad = c;
  bad.channels = 3;
  EXPECT_EQ(dev.Upload(bad), kNoBuffer);
  bad = c;
  bad.sampleRate = 0;
  EXPECT_EQ(dev.Upload(bad), kNoBuffer);
  bad = c;
  bad.channels = 2;
  bad.samples.push_back(0);  // an odd sample count is half a stereo frame
  EXPECT_EQ(dev.Upload(bad), kNoBuffer);
}

TEST(NullDevice, EmptyClipFinishesAtOnceEvenLooping) {
  NullAudioDevice dev;
  BufferId empty = dev.Upload(Clip("empty", 0.0));
  ASSERT_NE(empty, kNoBuffer);
  VoiceId v = dev.CreateVoice();
  dev.Play(v, empty, true);
  // Checked before any Advance: a zero-length loop has no pass to play, so it must already be
  // finished when Play returns.
  EXPECT_FALSE(dev.IsPlaying(v));
  ASSERT_EQ(dev.History().size(), 1u);
  EXPECT_EQ(dev.History()[0].end, PlayEnd::kFinished);
  dev.Advance(1.0);  // nothing to divide by zero
  EXPECT_FALSE(dev.IsPlaying(v));
}

TEST(NullDevice, GainsAreClampedAndNonFiniteValuesIgnored) {
  NullAudioDevice dev;
  VoiceId v = dev.CreateVoice();
  EXPECT_EQ(dev.State(v)->gain, 1.0f);
  dev.SetGain(v, 0.25f);
  EXPECT_EQ(dev.State(v)->gain, 0.25f);
  // NaN fails every ordered comparison, so a plain clamp could let it through; the last good value
  // has to stay.
  dev.SetGain(v, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(dev.State(v)->gain, 0.25f);
  dev.SetGain(v, 7.0f);
  EXPECT_EQ(dev.State(v)->gain, 1.0f);
  dev.SetGain(v, -1.0f);
  EXPECT_EQ(dev.State(v)->gain, 0.0f);

  EXPECT_EQ(dev.ListenerGain(), 1.0f);
  dev.SetListenerGain(0.0f);
  EXPECT_EQ(dev.ListenerGain(), 0.0f);
  // The gain is 0 at this point, so an infinity that was clamped instead of ignored would show as
  // 1.
  dev.SetListenerGain(std::numeric_limits<float>::infinity());
  EXPECT_EQ(dev.ListenerGain(), 0.0f);
  dev.SetListenerGain(2.0f);
  EXPECT_EQ(dev.ListenerGain(), 1.0f);
}

TEST_F(NullDeviceTest, BackwardOrNonFiniteStepsDoNotMoveTheClock) {
  dev.Play(voice, half, false);
  dev.Advance(0.1);
  dev.Advance(-5.0);
  // One NaN added to the clock would make all later times NaN, and an infinite step would end the
  // half-second clip.
  dev.Advance(std::numeric_limits<double>::quiet_NaN());
  dev.Advance(std::numeric_limits<double>::infinity());
  EXPECT_NEAR(dev.Now(), 0.1, 1e-12);
  EXPECT_NEAR(dev.Offset(voice), 0.1, 1e-12);
  EXPECT_TRUE(dev.IsPlaying(voice));
}

}  // namespace
}  // namespace tethered::audio
