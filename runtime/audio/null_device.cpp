/*
 * Simulates playback without output, on a clock that moves only when Advance is called. Buffers
 * hold just a name and a length; voices hold their state and an index to their open entry in the
 * play history. Play opens an entry, and each way a sound can end goes through Close, which
 * completes the entry and resets the voice.
 */
#include "runtime/audio/null_device.h"

#include <algorithm>
#include <cmath>

namespace tethered::audio {
namespace {

// Frame steps of 1/60 s do not sum exactly to a clip's length; a nanosecond is far below one
// sample, so treating "this close" as reached cannot end a clip audibly early.
constexpr double kTimeEpsilon = 1e-9;

// A gain that is not finite keeps the previous value, given as the fallback.
float ClampGain(float gain, float fallback) {
  if (!std::isfinite(gain)) return fallback;
  return std::clamp(gain, 0.0f, 1.0f);
}

// The channel test comes first and guards the remainder against division by zero. A clip with no
// decoded samples passes, as this device needs only its format and length.
bool ValidFormat(const ClipData& clip) {
  return (clip.channels == 1 || clip.channels == 2) && clip.sampleRate > 0 &&
         clip.samples.size() % static_cast<size_t>(clip.channels) == 0;
}

}  // namespace

const char* ToString(PlayEnd end) {
  switch (end) {
    case PlayEnd::kOpen:
      return "open";
    case PlayEnd::kFinished:
      return "finished";
    case PlayEnd::kStopped:
      return "stopped";
    case PlayEnd::kReplaced:
      return "replaced";
  }
  return "?";
}

BufferId NullAudioDevice::Upload(const ClipData& clip) {
  if (!ValidFormat(clip)) return kNoBuffer;
  BufferId id = nextBuffer_++;
  buffers_[id] = Buffer{clip.name, clip.Length()};
  return id;
}

// Voices on the buffer, paused ones included, are closed and unassigned. Advance looks up a
// playing voice's buffer with at(), which would throw if it were gone.
void NullAudioDevice::Release(BufferId buffer) {
  if (!buffers_.erase(buffer)) return;
  for (auto& [id, v] : voices_) {
    if (v.state.buffer != buffer) continue;
    Close(v, now_, PlayEnd::kStopped);
    v.state.buffer = kNoBuffer;
    v.state.clip.clear();
  }
}

// Ids count up, so appending keeps voices_ sorted, as the binary search in FindEntry requires.
VoiceId NullAudioDevice::CreateVoice() {
  VoiceId id = nextVoice_++;
  voices_.emplace_back(id, Voice{});
  return id;
}

NullAudioDevice::VoiceList::iterator NullAudioDevice::FindEntry(VoiceId voice) {
  auto it = std::lower_bound(voices_.begin(), voices_.end(), voice,
                             [](const auto& entry, VoiceId id) { return entry.first < id; });
  return it != voices_.end() && it->first == voice ? it : voices_.end();
}

NullAudioDevice::Voice* NullAudioDevice::Find(VoiceId voice) {
  auto it = FindEntry(voice);
  return it == voices_.end() ? nullptr : &it->second;
}

// The pointer leads into voices_, so creating or destroying a voice can invalidate it.
const VoiceState* NullAudioDevice::State(VoiceId voice) const {
  auto* v = const_cast<NullAudioDevice*>(this)->Find(voice);
  return v ? &v->state : nullptr;
}

int NullAudioDevice::PlayingCount() const {
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(),
                                        [](const auto& e) { return e.second.state.playing; }));
}

// Open plays move to the front, and each voice's index must follow. With entries finished, open,
// finished, open, the open ones go from 1 and 3 to 0 and 1.
void NullAudioDevice::ClearHistory() {
  std::vector<PlayRecord> kept;
  for (PlayRecord& r : history_) {
    if (r.end != PlayEnd::kOpen) continue;
    // An open play always belongs to a live voice: destroying one closes its play.
    if (Voice* v = Find(r.voice)) v->record = kept.size();
    kept.push_back(std::move(r));
  }
  history_ = std::move(kept);
}

// A voice whose play has already ended has no record, so its history entry keeps its first ending;
// the state is reset either way.
void NullAudioDevice::Close(Voice& v, double at, PlayEnd how) {
  if (v.record) {
    PlayRecord& r = history_[*v.record];
    r.endedAt = at;
    r.end = how;
    r.loop = v.state.loop;
    v.record.reset();
  }
  v.state.playing = false;
  v.state.paused = false;
  v.state.offset = 0;
}

void NullAudioDevice::DestroyVoice(VoiceId voice) {
  auto it = FindEntry(voice);
  if (it == voices_.end()) return;
  Close(it->second, now_, PlayEnd::kStopped);
  voices_.erase(it);
}

void NullAudioDevice::Play(VoiceId voice, BufferId buffer, bool loop) {
  Voice* v = Find(voice);
  auto b = buffers_.find(buffer);
  // An unknown buffer leaves the voice's present sound running.
  if (!v || b == buffers_.end()) return;
  // Closing first completes the old entry and sets the offset to 0, so the new sound starts at its
  // beginning.
  Close(*v, now_, PlayEnd::kReplaced);
  v->state.buffer = buffer;
  v->state.clip = b->second.name;
  v->state.loop = loop;
  v->state.playing = true;
  history_.push_back(
      PlayRecord{voice, b->second.name, now_, std::nullopt, PlayEnd::kOpen, loop, v->state.gain});
  v->record = history_.size() - 1;
  // An empty clip has nothing to play, looping or not.
  if (b->second.length <= kTimeEpsilon) Close(*v, now_, PlayEnd::kFinished);
}

// The history entry stays open, because a paused play has not ended.
void NullAudioDevice::Pause(VoiceId voice) {
  Voice* v = Find(voice);
  if (!v || !v->state.playing) return;
  v->state.playing = false;
  v->state.paused = true;
}

void NullAudioDevice::Resume(VoiceId voice) {
  Voice* v = Find(voice);
  if (!v || !v->state.paused) return;
  v->state.paused = false;
  v->state.playing = true;
}

void NullAudioDevice::Stop(VoiceId voice) {
  Voice* v = Find(voice);
  // An open record means playing or paused; without one there is nothing to stop.
  if (!v || !v->record) return;
  Close(*v, now_, PlayEnd::kStopped);
}

void NullAudioDevice::SetGain(VoiceId voice, float gain) {
  if (Voice* v = Find(voice)) v->state.gain = ClampGain(gain, v->state.gain);
}

void NullAudioDevice::SetLoop(VoiceId voice, bool loop) {
  if (Voice* v = Find(voice)) v->state.loop = loop;
}

void NullAudioDevice::SetPitch(VoiceId voice, float pitch) {
  if (Voice* v = Find(voice); v && std::isfinite(pitch))
    v->state.pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
}

void NullAudioDevice::SetPan(VoiceId voice, float pan) {
  if (Voice* v = Find(voice); v && std::isfinite(pan)) v->state.pan = std::clamp(pan, -1.0f, 1.0f);
}

bool NullAudioDevice::IsPaused(VoiceId voice) {
  Voice* v = Find(voice);
  return v && v->state.paused;
}

bool NullAudioDevice::IsPlaying(VoiceId voice) {
  Voice* v = Find(voice);
  return v && v->state.playing;
}

double NullAudioDevice::Offset(VoiceId voice) {
  Voice* v = Find(voice);
  return v ? v->state.offset : 0.0;
}

void NullAudioDevice::SetListenerGain(float gain) {
  listenerGain_ = ClampGain(gain, listenerGain_);
}

// Paused voices are skipped and keep their offset.
void NullAudioDevice::Advance(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) return;
  for (auto& [id, v] : voices_) {
    if (!v.state.playing) continue;
    double length = buffers_.at(v.state.buffer).length;
    double remaining = length - v.state.offset;
    // A raised pitch plays the clip faster, as a real output does.
    double step = seconds * v.state.pitch;
    if (v.state.loop) {
      // Play closes clips of practically no length at once, so the divisor is above zero. At
      // offset 1.5 of a 2 s loop, a step of 1 s gives 2.5 and wraps to 0.5.
      v.state.offset = std::fmod(v.state.offset + step, length);
      if (length - v.state.offset <= kTimeEpsilon) v.state.offset = 0;
    } else if (step >= remaining - kTimeEpsilon) {
      // Records the moment the clip ran out, not the end of the step. With 0.5 s left at pitch 2,
      // it ends 0.25 s after now_. The max covers an offset that is already past the end.
      Close(v, now_ + std::max(remaining, 0.0) / v.state.pitch, PlayEnd::kFinished);
    } else {
      v.state.offset += step;
    }
  }
  // Moves last, since the end times above are counted from the start of the step.
  now_ += seconds;
}

}  // namespace tethered::audio
