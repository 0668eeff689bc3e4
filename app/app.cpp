#include "app/app.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "app/options.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "runtime/audio/device.h"
#include "runtime/core/event_log.h"
#include "runtime/prefs/prefs_store.h"
#include "scenes/scenes.h"

namespace tethered::app {

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

void Warn(std::string_view message) {
  std::fprintf(stderr, "tethered: warning: %.*s\n", static_cast<int>(message.size()),
               message.data());
}

std::string PrintValue(const PrefValue& v) {
  if (auto* i = std::get_if<int>(&v)) return std::to_string(*i);
  return std::get<std::string>(v);
}

// Presses scheduled on the command line, each once its game time has come.
class PressScript : public EngineSystem {
 public:
  explicit PressScript(const std::vector<TimedName>& presses) {
    for (auto& p : presses) presses_.push_back({p, false});
  }
  void BeginFrame(Engine& engine) override {
    for (auto& p : presses_) {
      if (p.done || engine.time().unscaledTime + 1e-9 < p.at.t) continue;
      p.done = true;
      GameObject* target = nullptr;
      for (auto& o : engine.Objects())
        if (!o->IsDestroyed() && o->Name() == p.at.name && o->ActiveInHierarchy() &&
            o->GetComponent<Button>())
          target = o.get();
      if (!target || !engine.ui().Tap(*target))
        engine.log().Warning("--press " + p.at.name + ": no active button of that name at " +
                             std::to_string(p.at.t) + " s");
    }
  }

 private:
  struct Entry {
    TimedName at;
    bool done = false;
  };
  std::vector<Entry> presses_;
};

}  // namespace

int Run(const std::vector<std::string>& args) {
  std::string error;
  auto parsed = ParseOptions(args, &error);
  if (!parsed) {
    std::fprintf(stderr, "tethered: %s\n%s", error.c_str(), Usage().c_str());
    return 2;
  }
  Options opt = *parsed;
  if (opt.help) {
    std::fputs(Usage().c_str(), stdout);
    return 0;
  }
  std::string dataDir = opt.dataDir.empty() ? DefaultDataDir() : opt.dataDir;
  auto store = OpenPrefsStore(dataDir, Warn);
  if (opt.printPrefs) {
    for (auto& [k, v] : store->Entries()) std::cout << k << '=' << PrintValue(v) << '\n';
    return 0;
  }

  auto events = std::make_unique<JsonEventLog>();
  if (!opt.eventsFile.empty() && !events->OpenFile(opt.eventsFile, &error)) {
    std::fprintf(stderr, "tethered: %s\n", error.c_str());
    return 2;
  }
  JsonEventLog* eventLog = events.get();
  store->SetWriteObserver([eventLog](std::string_view key, const PrefValue& value) {
    if (auto* i = std::get_if<int>(&value))
      eventLog->Emit("pref", {{"key", key}, {"value", *i}});
    else
      eventLog->Emit("pref", {{"key", key}, {"value", std::get<std::string>(value)}});
  });

  Engine::Services services;
  services.prefs = std::move(store);
  services.events = std::move(events);
  services.audio = std::make_unique<AudioSystem>(
      audio::CreateAudioDevice(opt.headless, [](const std::string& m) { Warn(m); }));
  Engine engine(std::move(services));
  engine.log().SetVerbose(opt.verbose);
  scenes::RegisterScenes(engine);
  PressScript presses(opt.presses);
  engine.AddSystem(&presses);

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  if (!opt.headless) {
    std::fprintf(stderr, "tethered: this build has no window yet; run with --headless\n");
    return 1;
  }
  engine.LoadSceneNow(scenes::kStartupScene);
  while (!g_stop) {
    if (opt.seconds && engine.time().unscaledTime + 1e-9 >= *opt.seconds) break;
    engine.Step(1.0 / 60.0);
  }
  engine.RemoveSystem(&presses);
  return 0;
}

}  // namespace tethered::app
