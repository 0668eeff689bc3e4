/*
 * Plays clips through OpenAL, or mixes them into memory through a loopback device. Open builds the
 * device and its context; Upload then turns a clip into an OpenAL buffer, CreateVoice makes a
 * source, and Play joins the two. Callers hold only ids, which the maps in Impl translate to
 * OpenAL names, and an unknown id makes a call do nothing or return a neutral value. The context
 * is claimed before OpenAL is used, and AL errors are gathered by Check into a count and a last
 * message.
 */
#include "runtime/audio/openal_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#else
// The browser's OpenAL (emscripten's, on WebAudio) ships no extension header and no loopback
// device; these names from the ALC_SOFT_loopback extension let the check for it compile.
#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_STEREO_SOFT 0x1501
#define ALC_FLOAT_SOFT 0x1406
typedef ALCdevice* (*LPALCLOOPBACKOPENDEVICESOFT)(const ALCchar*);
typedef ALCboolean (*LPALCISRENDERFORMATSUPPORTEDSOFT)(ALCdevice*, ALCsizei, ALCenum, ALCenum);
typedef void (*LPALCRENDERSAMPLESSOFT)(ALCdevice*, ALCvoid*, ALCsizei);
#endif

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>

namespace tethered::audio {
namespace {

// Limits a gain to 0..1, so 1.5 becomes 1. NaN and infinity give the fallback instead, since
// clamping NaN would let it through.
float ClampGain(float gain, float fallback) {
  if (!std::isfinite(gain)) return fallback;
  return std::clamp(gain, 0.0f, 1.0f);
}

// Takes a code that was already read, because reading it with alcGetError also clears it.
std::string AlcErrorText(ALCdevice* device, ALCenum e) {
  if (e == ALC_NO_ERROR) return "no error reported";
  const ALCchar* text = alcGetString(device, e);
  return text ? text : "unknown ALC error";
}

// Whether the kernel knows any sound card (a sound server needs one too, unless it is remote,
// in which case OpenAL would have opened it).
bool HasSoundCard() {
  // The error_code overload keeps a failed lookup from throwing. A system without this file counts
  // as having no card, and only the first line is needed to tell an empty list.
  std::error_code ec;
  if (!std::filesystem::exists("/proc/asound/cards", ec)) return false;
  std::ifstream cards("/proc/asound/cards");
  std::string first;
  std::getline(cards, first);
  return !first.empty() && first.find("no soundcards") == std::string::npos;
}

std::string AlcErrorText(ALCdevice* device) { return AlcErrorText(device, alcGetError(device)); }

}  // namespace

// Owns the OpenAL objects but has no destructor of its own: the device's destructor frees them,
// and Open does so by hand when it fails halfway. Ids count up from 1, apart from OpenAL's own
// names, so a stale id finds nothing even if OpenAL uses a name again.
struct OpenALAudioDevice::Impl {
  struct Buffer {
    ALuint name = 0;
    // Kept so that Offset can turn a position in frames into seconds.
    int sampleRate = 0;
  };
  struct Voice {
    ALuint source = 0;
    // The buffer of the last Play that went through, or kNoBuffer. Release resets it, so a buffer
    // named here is still in the buffers map.
    BufferId buffer = kNoBuffer;
  };

  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  // Set for loopback devices only; Render tests loopback_ before calling it.
  LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
  uint32_t nextBuffer = 1;
  uint32_t nextVoice = 1;
  std::unordered_map<BufferId, Buffer> buffers;
  std::unordered_map<VoiceId, Voice> voices;

  // The pointer leads into the map and holds until that voice is erased; adding other voices does
  // not move it.
  Voice* Find(VoiceId id) {
    auto it = voices.find(id);
    return it == voices.end() ? nullptr : &it->second;
  }
};

// Expects an Impl whose device and context are both open, as the destructor and MakeCurrent use
// them without a test.
OpenALAudioDevice::OpenALAudioDevice(std::unique_ptr<Impl> impl, bool loopback, int sampleRate)
    : impl_(std::move(impl)), loopback_(loopback), sampleRate_(sampleRate) {}

// The order matters: sources go before the buffers they hold, then the context is released and
// destroyed, and the device that carried it closes last.
OpenALAudioDevice::~OpenALAudioDevice() {
  MakeCurrent();
  for (auto& [id, v] : impl_->voices) {
    alSourceStop(v.source);
    alDeleteSources(1, &v.source);
  }
  for (auto& [id, b] : impl_->buffers) alDeleteBuffers(1, &b.name);
  alGetError();
  // Lets go of the context only if it is this device's, so another device's current context is
  // left alone.
  if (alcGetCurrentContext() == impl_->context) alcMakeContextCurrent(nullptr);
  alcDestroyContext(impl_->context);
  alcCloseDevice(impl_->device);
}

// Opens either kind of device and leaves its context current. Until the final return, each failure
// has to close what was opened before it, since dropping impl frees no OpenAL object.
std::unique_ptr<OpenALAudioDevice> OpenALAudioDevice::Open(bool loopback, int sampleRate,
                                                           std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return nullptr;
  };
  auto impl = std::make_unique<Impl>();
  // Left all zero for playback, which OpenAL reads as an empty list, so the device picks its own
  // format. The seven places fit the three pairs and the closing zero of the loopback list.
  ALCint attributes[] = {0, 0, 0, 0, 0, 0, 0};
  if (loopback) {
    if (sampleRate <= 0) return fail("invalid loopback sample rate");
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
      return fail("OpenAL has no ALC_SOFT_loopback extension");
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    impl->renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !supported || !impl->renderSamples)
      return fail("OpenAL loopback functions are missing");
    impl->device = open(nullptr);
    if (!impl->device) return fail("could not open a loopback device: " + AlcErrorText(nullptr));
    // Float output: integer output is dithered, which would hide exact silence.
    if (!supported(impl->device, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
      alcCloseDevice(impl->device);
      return fail("loopback device cannot render stereo float at this rate");
    }
    ALCint wanted[] = {ALC_FORMAT_CHANNELS_SOFT,
                       ALC_STEREO_SOFT,
                       ALC_FORMAT_TYPE_SOFT,
                       ALC_FLOAT_SOFT,
                       ALC_FREQUENCY,
                       sampleRate,
                       0};
    std::copy(std::begin(wanted), std::end(wanted), attributes);
  } else {
    impl->device = alcOpenDevice(nullptr);
    // OpenAL Soft's error code for a failed open says nothing useful (often "Out of Memory");
    // whether it found any output to try does.
    if (!impl->device) {
      // Reads the error only to clear it, so that it is not reported against a later call.
      alcGetError(nullptr);
      if (!HasSoundCard()) return fail("no sound card or sound server was found");
      return fail("the default sound output did not open");
    }
  }
  impl->context = alcCreateContext(impl->device, attributes);
  if (!impl->context) {
    // The text is built before the device closes, because it is read from that device.
    std::string why = "could not create an OpenAL context (" + AlcErrorText(impl->device) + ")";
    alcCloseDevice(impl->device);
    return fail(why);
  }
  if (!alcMakeContextCurrent(impl->context)) {
    std::string why =
        "could not make the OpenAL context current (" + AlcErrorText(impl->device) + ")";
    alcDestroyContext(impl->context);
    alcCloseDevice(impl->device);
    return fail(why);
  }
  // A playback device runs at a rate of its own choosing, so ask for it; a loopback device keeps
  // the rate requested.
  if (!loopback) {
    ALCint rate = 0;
    alcGetIntegerv(impl->device, ALC_FREQUENCY, 1, &rate);
    sampleRate = rate;
  }
  alGetError();
  return std::unique_ptr<OpenALAudioDevice>(
      new OpenALAudioDevice(std::move(impl), loopback, sampleRate));
}

// The rate of 0 is a placeholder that Open replaces with the device's own.
std::unique_ptr<AudioDevice> OpenOpenALDevice(std::string* error) {
  return OpenALAudioDevice::Open(false, 0, error);
}

std::unique_ptr<OpenALAudioDevice> OpenOpenALLoopbackDevice(int sampleRate, std::string* error) {
  return OpenALAudioDevice::Open(true, sampleRate, error);
}

// The current context is process-wide; more than one device (tests) must each claim it.
void OpenALAudioDevice::MakeCurrent() {
  if (alcGetCurrentContext() != impl_->context) alcMakeContextCurrent(impl_->context);
}

// OpenAL keeps the first error until it is read, and reading clears it. One Check can therefore
// cover a run of calls, but an error left unread would be blamed on the next one checked.
bool OpenALAudioDevice::Check(const char* what) {
  ALenum e = alGetError();
  if (e == AL_NO_ERROR) return true;
  ++errorCount_;
  const ALchar* text = alGetString(e);
  lastError_ = std::string(what) + ": " + (text ? text : "unknown AL error");
  return false;
}

// Copies a clip into a new OpenAL buffer and returns its id, or kNoBuffer if the clip is malformed
// or OpenAL refuses it. A stereo clip needs an even number of samples. A clip without samples
// passes these tests.
BufferId OpenALAudioDevice::Upload(const ClipData& clip) {
  if ((clip.channels != 1 && clip.channels != 2) || clip.sampleRate <= 0 ||
      clip.samples.size() % static_cast<size_t>(clip.channels) != 0)
    return kNoBuffer;
  size_t bytes = clip.samples.size() * sizeof(int16_t);
  // The size is handed over as a 32-bit signed ALsizei, so anything larger would be cut by the
  // cast.
  if (bytes > static_cast<size_t>(INT32_MAX)) return kNoBuffer;
  MakeCurrent();
  ALuint name = 0;
  alGenBuffers(1, &name);
  if (!Check("alGenBuffers")) return kNoBuffer;
  alBufferData(name, clip.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
               clip.samples.data(), static_cast<ALsizei>(bytes), clip.sampleRate);
  if (!Check("alBufferData")) {
    alDeleteBuffers(1, &name);
    // Clears an error from the delete, so the next Check does not report it as its own.
    alGetError();
    return kNoBuffer;
  }
  BufferId id = impl_->nextBuffer++;
  impl_->buffers[id] = Impl::Buffer{name, clip.sampleRate};
  return id;
}

// Silences each voice that holds the buffer, then deletes it. The voices themselves survive and
// can Play another buffer.
void OpenALAudioDevice::Release(BufferId buffer) {
  auto b = impl_->buffers.find(buffer);
  if (b == impl_->buffers.end()) return;
  MakeCurrent();
  // OpenAL will not delete a buffer a source still holds, playing or not.
  for (auto& [id, v] : impl_->voices) {
    if (v.buffer != buffer) continue;
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    v.buffer = kNoBuffer;
  }
  alDeleteBuffers(1, &b->second.name);
  Check("alDeleteBuffers");
  impl_->buffers.erase(b);
}

// A failed setup call is counted as an error, but the voice is still handed out; only a failure to
// make the source gives kNoVoice.
VoiceId OpenALAudioDevice::CreateVoice() {
  MakeCurrent();
  ALuint source = 0;
  alGenSources(1, &source);
  if (!Check("alGenSources")) return kNoVoice;
  // Game sounds are not attenuated by distance: every voice rides with the listener, one unit
  // away, and a pan only turns it round the listener's head (SetPan).
  alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(source, AL_POSITION, 0.0f, 0.0f, -1.0f);
  alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
  Check("alSource setup");
  VoiceId id = impl_->nextVoice++;
  impl_->voices[id] = Impl::Voice{source, kNoBuffer};
  return id;
}

void OpenALAudioDevice::DestroyVoice(VoiceId voice) {
  auto it = impl_->voices.find(voice);
  if (it == impl_->voices.end()) return;
  MakeCurrent();
  alSourceStop(it->second.source);
  alDeleteSources(1, &it->second.source);
  Check("alDeleteSources");
  impl_->voices.erase(it);
}

// Starts the buffer from its beginning, cutting off what the voice was playing. An unknown voice
// or buffer changes nothing, so the old sound goes on. Gain, pitch and pan stay as they were,
// being settings of the source.
void OpenALAudioDevice::Play(VoiceId voice, BufferId buffer, bool loop) {
  Impl::Voice* v = impl_->Find(voice);
  auto b = impl_->buffers.find(buffer);
  if (!v || b == impl_->buffers.end()) return;
  MakeCurrent();
  // A buffer can only be swapped on a stopped source.
  alSourceStop(v->source);
  alSourcei(v->source, AL_BUFFER, static_cast<ALint>(b->second.name));
  alSourcei(v->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  alSourcePlay(v->source);
  if (Check("Play")) v->buffer = buffer;
}

// IsPlaying has already found the voice and claimed the context, so Find cannot return null here.
void OpenALAudioDevice::Pause(VoiceId voice) {
  if (!IsPlaying(voice)) return;
  alSourcePause(impl_->Find(voice)->source);
  Check("alSourcePause");
}

void OpenALAudioDevice::Resume(VoiceId voice) {
  Impl::Voice* v = impl_->Find(voice);
  if (!v) return;
  MakeCurrent();
  ALint state = 0;
  alGetSourcei(v->source, AL_SOURCE_STATE, &state);
  // Playing a stopped source would restart it; only a paused one continues.
  if (Check("AL_SOURCE_STATE") && state == AL_PAUSED) {
    alSourcePlay(v->source);
    Check("alSourcePlay");
  }
}

// The buffer stays attached, but Offset then gives 0 and Resume does nothing; only Play starts the
// voice again.
void OpenALAudioDevice::Stop(VoiceId voice) {
  Impl::Voice* v = impl_->Find(voice);
  if (!v) return;
  MakeCurrent();
  alSourceStop(v->source);
  Check("alSourceStop");
}

void OpenALAudioDevice::SetGain(VoiceId voice, float gain) {
  Impl::Voice* v = impl_->Find(voice);
  if (!v) return;
  MakeCurrent();
  ALfloat current = 1.0f;
  // Read first so that a NaN or infinite gain leaves the present one in place.
  alGetSourcef(v->source, AL_GAIN, &current);
  alSourcef(v->source, AL_GAIN, ClampGain(gain, current));
  Check("AL_GAIN");
}

void OpenALAudioDevice::SetLoop(VoiceId voice, bool loop) {
  Impl::Voice* v = impl_->Find(voice);
  if (!v) return;
  MakeCurrent();
  alSourcei(v->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  Check("AL_LOOPING");
}

// A pitch outside kMinPitch..kMaxPitch is clamped, while NaN or infinity is ignored.
void OpenALAudioDevice::SetPitch(VoiceId voice, float pitch) {
  Impl::Voice* v = impl_->Find(voice);
  if (!v || !std::isfinite(pitch)) return;
  MakeCurrent();
  alSourcef(v->source, AL_PITCH, std::clamp(pitch, kMinPitch, kMaxPitch));
  Check("AL_PITCH");
}

void OpenALAudioDevice::SetPan(VoiceId voice, float pan) {
  Impl::Voice* v = impl_->Find(voice);
  if (!v || !std::isfinite(pan)) return;
  MakeCurrent();
  // On the unit circle in front of the listener, so the pan never changes loudness. OpenAL
  // places mono buffers only; a stereo clip keeps its own image.
  float angle = std::clamp(pan, -1.0f, 1.0f) * 1.5707964f;
  alSource3f(v->source, AL_POSITION, std::sin(angle), 0.0f, -std::cos(angle));
  Check("AL_POSITION");
}

bool OpenALAudioDevice::IsPaused(VoiceId voice) {
  Impl::Voice* v = impl_->Find(voice);
  if (!v) return false;
  MakeCurrent();
  ALint state = 0;
  alGetSourcei(v->source, AL_SOURCE_STATE, &state);
  return Check("AL_SOURCE_STATE") && state == AL_PAUSED;
}

bool OpenALAudioDevice::IsPlaying(VoiceId voice) {
  Impl::Voice* v = impl_->Find(voice);
  if (!v) return false;
  MakeCurrent();
  ALint state = 0;
  alGetSourcei(v->source, AL_SOURCE_STATE, &state);
  return Check("AL_SOURCE_STATE") && state == AL_PLAYING;
}

// Position within the clip in seconds, at the clip's own rate: frame 22050 of a 44100 Hz clip is
// 0.5. Pitch changes how fast it moves, not its scale, so it is not elapsed time.
double OpenALAudioDevice::Offset(VoiceId voice) {
  Impl::Voice* v = impl_->Find(voice);
  if (!v || v->buffer == kNoBuffer) return 0.0;
  MakeCurrent();
  ALint state = 0, frames = 0;
  alGetSourcei(v->source, AL_SOURCE_STATE, &state);
  alGetSourcei(v->source, AL_SAMPLE_OFFSET, &frames);
  if (!Check("AL_SAMPLE_OFFSET")) return 0.0;
  // A stopped or never started voice has no position.
  if (state != AL_PLAYING && state != AL_PAUSED) return 0.0;
  return static_cast<double>(frames) / impl_->buffers.at(v->buffer).sampleRate;
}

void OpenALAudioDevice::SetListenerGain(float gain) {
  MakeCurrent();
  // ListenerGain supplies the fallback, so a non-finite gain keeps the present one.
  alListenerf(AL_GAIN, ClampGain(gain, ListenerGain()));
  Check("listener AL_GAIN");
}

float OpenALAudioDevice::ListenerGain() {
  MakeCurrent();
  ALfloat gain = 1.0f;
  alGetListenerf(AL_GAIN, &gain);
  Check("listener AL_GAIN");
  return gain;
}

// Mixes interleaved stereo floats, the format fixed in Open.
bool OpenALAudioDevice::Render(float* out, int frames) {
  if (!loopback_ || !out || frames < 0) return false;
  MakeCurrent();
  impl_->renderSamples(impl_->device, out, frames);
  // This is a device (ALC) error, which Check does not see, so it is counted here. The code is
  // read once and passed on, as a second read would find it cleared.
  ALCenum e = alcGetError(impl_->device);
  if (e != ALC_NO_ERROR) {
    ++errorCount_;
    lastError_ = "alcRenderSamplesSOFT: " + AlcErrorText(impl_->device, e);
    return false;
  }
  return true;
}

}  // namespace tethered::audio
