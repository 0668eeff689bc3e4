#pragma once
// A silent device that keeps exact account of what each voice plays, on a clock of its own.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/audio/device.h"

namespace tethered::audio {

enum class PlayEnd {
  kOpen,      // still playing or paused
  kFinished,  // a non-looping clip ran to its end
  kStopped,   // Stop(), or the voice was destroyed
  kReplaced,  // Play() started another (or the same) buffer on the voice
};

const char* ToString(PlayEnd end);

// One Play() of one voice, from its start to however it ended.
struct PlayRecord {
  VoiceId voice = kNoVoice;
  std::string clip;
  double startedAt = 0;
  std::optional<double> endedAt;  // empty while open
  PlayEnd end = PlayEnd::kOpen;
  bool loop = false;  // the loop flag when the play ended (or now, while open)
  float gain = 1.0f;  // the voice's gain when the play started
};

struct VoiceState {
  BufferId buffer = kNoBuffer;
  std::string clip;  // the assigned buffer's clip name, empty without one
  bool playing = false;
  bool paused = false;
  bool loop = false;
  float gain = 1.0f;
  float pitch = 1.0f;
  float pan = 0.0f;
  double offset = 0;  // seconds into the clip
};

class NullAudioDevice final : public AudioDevice {
 public:
  BufferId Upload(const ClipData& clip) override;
  // Only a clip's name and length are kept: a session without a sound card (tests, benchmarks,
  // a phone with its sound off) holds no decoded music.
  bool KeepsSamples() const override { return true; }
  bool NeedsSamples() const override { return false; }
  void Release(BufferId buffer) override;
  size_t BufferCount() const { return buffers_.size(); }
  VoiceId CreateVoice() override;
  void DestroyVoice(VoiceId voice) override;
  void Play(VoiceId voice, BufferId buffer, bool loop) override;
  void Pause(VoiceId voice) override;
  void Resume(VoiceId voice) override;
  void Stop(VoiceId voice) override;
  void SetGain(VoiceId voice, float gain) override;
  void SetLoop(VoiceId voice, bool loop) override;
  void SetPitch(VoiceId voice, float pitch) override;
  void SetPan(VoiceId voice, float pan) override;
  bool IsPlaying(VoiceId voice) override;
  bool IsPaused(VoiceId voice) override;
  double Offset(VoiceId voice) override;
  void SetListenerGain(float gain) override;
  float ListenerGain() override { return listenerGain_; }
  // Negative or non-finite steps are ignored.
  void Advance(double seconds) override;
  const char* Name() const override { return "null"; }

  // Seconds advanced since the device was made.
  double Now() const { return now_; }
  // Every play in the order they started.
  const std::vector<PlayRecord>& History() const { return history_; }
  // Drops ended plays, keeping open ones, so long headless runs do not grow without bound.
  void ClearHistory();
  // Null for an unknown or destroyed voice.
  const VoiceState* State(VoiceId voice) const;
  // Voices currently playing (not paused).
  int PlayingCount() const;

 private:
  struct Buffer {
    std::string name;
    double length = 0;
  };
  struct Voice {
    VoiceState state;
    std::optional<size_t> record;  // index into history_ of the open play
  };

  using VoiceList = std::vector<std::pair<VoiceId, Voice>>;
  VoiceList::iterator FindEntry(VoiceId voice);
  Voice* Find(VoiceId voice);
  void Close(Voice& v, double at, PlayEnd how);

  double now_ = 0;
  float listenerGain_ = 1.0f;
  uint32_t nextBuffer_ = 1;
  uint32_t nextVoice_ = 1;
  std::unordered_map<BufferId, Buffer> buffers_;
  // Ordered by id so Advance() closes plays in a fixed order.
  VoiceList voices_;
  std::vector<PlayRecord> history_;
};

}  // namespace tethered::audio
