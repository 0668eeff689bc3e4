#include "runtime/root/runtime_engine.h"

#include "runtime/audio/null_device.h"
#include "runtime/core/memory_release.h"
#include "runtime/prefs/prefs_store.h"
#include "runtime/tween/tween_manager.h"
#include "runtime/ui/ui_system_impl.h"

namespace tethered {

void InstallRuntime(Engine& engine, Engine::Services services) {
  if (!services.prefs) {
    // A store that lives only as long as the engine, for tests and tools.
    services.prefs = std::make_unique<PrefsStore>(
        std::make_unique<MemoryPrefsStorage>(),
        [&engine](std::string_view m) { engine.Get<Log>().Warning(m); });
  }
  engine.SetPrefs(std::move(services.prefs));
  engine.SetEvents(std::move(services.events));
  // Registration order is the order within each phase: tweens animate before cross-fades, the
  // interface reads touches before any other input, the sound clock moves before rendering.
  auto tweens = std::make_unique<TweenManager>(engine);
  engine.Provide<TweenManager>(tweens.get());
  engine.AdoptSystem(std::move(tweens));
  auto ui = std::make_unique<UISystemImpl>(engine);
  engine.Provide<UISystem>(ui.get());
  engine.AdoptSystem(std::move(ui));
  if (!services.audio)
    services.audio = std::make_unique<AudioSystem>(std::make_unique<audio::NullAudioDevice>());
  engine.Provide<AudioSystem>(services.audio.get());
  engine.AdoptSystem(std::move(services.audio));
  engine.AdoptSystem(std::make_unique<FreedMemoryRelease>());
}

}  // namespace tethered
