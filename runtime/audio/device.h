#pragma once
// The low-level sound output: decoded clips uploaded as buffers, voices that play them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tethered::audio {

// Decoded 16-bit PCM, interleaved when stereo.
struct ClipData {
  std::string name;
  int sampleRate = 0;
  int channels = 0;
  std::vector<int16_t> samples;
  // For a clip read for a device that needs no samples (ParseSound's `decode` false): how many
  // frames the file holds, none of them decoded.
  int64_t undecodedFrames = 0;

  int64_t Frames() const {
    if (samples.empty() && undecodedFrames > 0) return undecodedFrames;
    return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0;
  }
  // Seconds; 0 for a clip without a valid format.
  double Length() const {
    return sampleRate > 0 ? static_cast<double>(Frames()) / sampleRate : 0.0;
  }
};

// 0 is never handed out, so it can stand for "none".
using BufferId = uint32_t;
using VoiceId = uint32_t;
inline constexpr BufferId kNoBuffer = 0;
inline constexpr VoiceId kNoVoice = 0;
inline constexpr float kMinPitch = 0.25f;
inline constexpr float kMaxPitch = 4.0f;

// Unknown voice or buffer ids are ignored by every operation (queries answer false / 0), so a
// stale id held by a destroyed source cannot fault the device.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // kNoBuffer when the clip has no valid format (1 or 2 channels, positive rate, whole frames).
  virtual BufferId Upload(const ClipData& clip) = 0;
  // True when, once uploaded, the device needs the caller's samples no more (it holds its own
  // copy, or needs none), so the caller's can go.
  virtual bool KeepsSamples() const { return false; }
  // False when a clip's format and length are all the device plays (the null device): its
  // clips need not be decoded at all.
  virtual bool NeedsSamples() const { return true; }
  // Frees an uploaded buffer; a voice playing it stops and is left without one.
  virtual void Release(BufferId buffer) = 0;
  // kNoVoice when the device has run out of voices.
  virtual VoiceId CreateVoice() = 0;
  virtual void DestroyVoice(VoiceId voice) = 0;

  // Starts the buffer from its beginning, replacing whatever the voice was playing or pausing.
  virtual void Play(VoiceId voice, BufferId buffer, bool loop) = 0;
  // Only a playing voice pauses; the offset is held.
  virtual void Pause(VoiceId voice) = 0;
  // Only a paused voice resumes, from where it was paused.
  virtual void Resume(VoiceId voice) = 0;
  // Back to the beginning, silent; the buffer stays assigned.
  virtual void Stop(VoiceId voice) = 0;
  // Clamped to 0..1.
  virtual void SetGain(VoiceId voice, float gain) = 0;
  // Takes effect on the sound already playing.
  virtual void SetLoop(VoiceId voice, bool loop) = 0;
  // 1 plays the clip at its own speed and pitch; clamped to kMinPitch..kMaxPitch.
  virtual void SetPitch(VoiceId voice, float pitch) = 0;
  // Where the voice sits between the ears: -1 left, 0 centre, 1 right; clamped.
  virtual void SetPan(VoiceId voice, float pan) = 0;
  // A paused voice is not playing.
  virtual bool IsPlaying(VoiceId voice) = 0;
  virtual bool IsPaused(VoiceId voice) = 0;
  // Seconds into the clip; 0 once stopped or finished.
  virtual double Offset(VoiceId voice) = 0;

  // The master volume over every voice, clamped to 0..1.
  virtual void SetListenerGain(float gain) = 0;
  virtual float ListenerGain() = 0;

  // Moves the device's own clock; real devices run on the sound card's clock and ignore it.
  virtual void Advance(double seconds) = 0;
  virtual const char* Name() const = 0;
};

using Warn = std::function<void(const std::string& message)>;

// Headless gives the null device. Otherwise the default OpenAL output; when none opens, warns
// once, in one line, and falls back to the null device, so the game always has a device.
// Unless `verbose`, the sound libraries' own logging is off: OpenAL Soft's (ALSOFT_LOGLEVEL, if
// the user has not set it) and whatever the drivers print while the device opens.
std::unique_ptr<AudioDevice> CreateAudioDevice(bool headless, const Warn& warn,
                                               bool verbose = false);

}  // namespace tethered::audio
