#pragma once
// Sound output through OpenAL Soft. The OpenAL headers stay inside the .cpp.
#include <memory>
#include <string>

#include "runtime/audio/device.h"

namespace tethered::audio {

class OpenALAudioDevice final : public AudioDevice {
 public:
  ~OpenALAudioDevice() override;
  OpenALAudioDevice(const OpenALAudioDevice&) = delete;
  OpenALAudioDevice& operator=(const OpenALAudioDevice&) = delete;

  BufferId Upload(const ClipData& clip) override;
  void Release(BufferId buffer) override;
  bool KeepsSamples() const override { return true; }  // alBufferData copies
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
  float ListenerGain() override;
  void Advance(double) override {}
  const char* Name() const override { return loopback_ ? "openal-loopback" : "openal"; }

  // OpenAL errors seen so far (each call is checked); the last one described.
  int ErrorCount() const { return errorCount_; }
  const std::string& LastError() const { return lastError_; }

  // Loopback devices only: mixes the next `frames` stereo float frames into `out`
  // (2 * frames values), which is what moves their voices on. False on a playback device.
  bool Render(float* out, int frames);
  int SampleRate() const { return sampleRate_; }

 private:
  struct Impl;
  OpenALAudioDevice(std::unique_ptr<Impl> impl, bool loopback, int sampleRate);
  static std::unique_ptr<OpenALAudioDevice> Open(bool loopback, int sampleRate, std::string* error);
  friend std::unique_ptr<AudioDevice> OpenOpenALDevice(std::string* error);
  friend std::unique_ptr<OpenALAudioDevice> OpenOpenALLoopbackDevice(int sampleRate,
                                                                     std::string* error);

  void MakeCurrent();
  bool Check(const char* what);

  std::unique_ptr<Impl> impl_;
  bool loopback_;
  int sampleRate_;
  int errorCount_ = 0;
  std::string lastError_;
};

// The default output device; null (with the reason in *error) when none opens, e.g. on a
// machine without a sound card.
std::unique_ptr<AudioDevice> OpenOpenALDevice(std::string* error);

// A device that renders into memory on demand (ALC_SOFT_loopback); null when the extension is
// missing. For tests and offline checks.
std::unique_ptr<OpenALAudioDevice> OpenOpenALLoopbackDevice(int sampleRate, std::string* error);

}  // namespace tethered::audio
