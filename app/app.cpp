#include "app/app.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "ads/ad_service_bridge.h"
#include "app/autoplay.h"
#include "app/check_levels.h"
#include "app/monkey.h"
#include "app/options.h"
#include "app/player_input.h"
#include "frontend/quit_prompt.h"
#include "level/game_manager.h"
#include "platform/application.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/links.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "runtime/ads/settings_file.h"
#include "runtime/audio/device.h"
#include "runtime/core/event_log.h"
#include "runtime/prefs/prefs_store.h"
#include "runtime/root/runtime_engine.h"
#include "runtime/window/browser.h"
#include "runtime/window/window.h"
#include "scenes/level_scene.h"
#include "scenes/scenes.h"
#include "shell/game_enum.h"
#include "shell/progress_prefs.h"

namespace tethered::app {

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
std::function<void(Engine&)> g_engineHook;         // SetEngineHook
std::function<void(WindowOptions&)> g_windowHook;  // SetWindowHook

void Warn(std::string_view message) {
  std::fprintf(stderr, "tethered: warning: %.*s\n", static_cast<int>(message.size()),
               message.data());
}

}  // namespace

std::vector<std::string> PressableButtons(Engine& engine) {
  std::vector<std::string> names;
  for (auto& o : engine.Objects()) {
    if (o->IsDestroyed() || !o->ActiveInHierarchy()) continue;
    const Button* b = o->GetComponent<Button>();
    if (!b || !b->Enabled() || !b->interactable) continue;
    if (std::find(names.begin(), names.end(), o->Name()) == names.end()) names.push_back(o->Name());
  }
  return names;
}

namespace {

// Presses scheduled on the command line, each once its game time has come; before them, the
// lists of what could be pressed, and after them the back key.
class PressScript : public EngineSystem {
 public:
  explicit PressScript(const std::vector<TimedName>& presses, std::vector<double> lists = {},
                       std::vector<double> backs = {})
      : lists_(std::move(lists)), backs_(std::move(backs)) {
    for (auto& p : presses) presses_.push_back({p, false});
  }
  void BeginFrame(Engine& engine) override {
    std::erase_if(lists_, [&](double t) {
      if (engine.time().unscaledTime + 1e-9 < t) return false;
      std::printf("buttons at %.2f s:", engine.time().unscaledTime);
      for (const auto& name : PressableButtons(engine)) std::printf(" %s", name.c_str());
      std::printf("\n");
      std::fflush(stdout);
      return true;
    });
    for (auto& p : presses_) {
      if (p.done || engine.time().unscaledTime + 1e-9 < p.at.t) continue;
      p.done = true;
      GameObject* target = nullptr;
      for (auto& o : engine.Objects())
        if (!o->IsDestroyed() && o->Name() == p.at.name && o->ActiveInHierarchy() &&
            o->GetComponent<Button>())
          target = o.get();
      if (!target || !engine.Get<UISystem>().Tap(*target))
        engine.Get<Log>().Warning("--press " + p.at.name + ": no active button of that name at " +
                                  std::to_string(p.at.t) + " s");
    }
    std::erase_if(backs_, [&](double t) {
      if (engine.time().unscaledTime + 1e-9 < t) return false;
      if (BackOrAskToQuit(engine).empty())
        engine.Get<Log>().Warning("--back at " + std::to_string(t) + " s: nothing to go back from");
      return true;
    });
  }

 private:
  struct Entry {
    TimedName at;
    bool done = false;
  };
  std::vector<Entry> presses_;
  std::vector<double> lists_;
  std::vector<double> backs_;
};

// Fingers drawn across the screen from the command line, through the same touch input a
// player's finger gives, so a drag reaches whatever it lands on.
class DragScript : public EngineSystem {
 public:
  explicit DragScript(const std::vector<TimedDrag>& drags) {
    for (const auto& d : drags) drags_.push_back({d});
  }
  void BeginFrame(Engine& engine) override {
    const double now = engine.time().unscaledTime + 1e-9;
    const Vec2 screen = engine.Get<UISystem>().ScreenSize();
    for (size_t i = 0; i < drags_.size(); ++i) {
      Drag& d = drags_[i];
      if (d.phase == Phase::Done || now < d.at.t) continue;
      const int finger = 20 + static_cast<int>(i);
      const double f = std::clamp((now - d.at.t) / std::max(d.at.seconds, 1e-6), 0.0, 1.0);
      const Vec2 p{(d.at.fromX + (d.at.toX - d.at.fromX) * static_cast<float>(f)) * screen.x,
                   (d.at.fromY + (d.at.toY - d.at.fromY) * static_cast<float>(f)) * screen.y};
      if (d.phase == Phase::Waiting) {
        engine.Get<UISystem>().InjectTouch(finger, p, TouchPhase::Began);
        d.phase = Phase::Moving;
      } else if (f < 1) {
        engine.Get<UISystem>().InjectTouch(finger, p, TouchPhase::Moved);
      } else {
        engine.Get<UISystem>().InjectTouch(finger, p, TouchPhase::Ended);
        d.phase = Phase::Done;
      }
    }
  }

 private:
  enum class Phase { Waiting, Moving, Done };
  struct Drag {
    TimedDrag at;
    Phase phase = Phase::Waiting;
  };
  std::vector<Drag> drags_;
};

// Driving controls held from the command line, each by a finger of its own on the control's
// middle, so a script drives through the same touches a player's thumbs give.
class HoldScript : public EngineSystem {
 public:
  explicit HoldScript(const std::vector<TimedHold>& holds) {
    for (const auto& h : holds) holds_.push_back({h});
  }
  void BeginFrame(Engine& engine) override {
    const double now = engine.time().unscaledTime + 1e-9;
    for (size_t i = 0; i < holds_.size(); ++i) {
      Hold& h = holds_[i];
      if (h.phase == Phase::Done || now < h.at.from) continue;
      const int finger = 40 + static_cast<int>(i);
      if (h.phase == Phase::Down) {
        if (now < h.at.to) continue;
        engine.Get<UISystem>().InjectTouch(finger, h.point, TouchPhase::Ended);
        h.phase = Phase::Done;
        continue;
      }
      if (now >= h.at.to) {
        h.phase = Phase::Done;  // never on show in its time
        continue;
      }
      GameObject* control = engine.FindIncludingInactive(h.at.name);
      if (!control || !control->ActiveInHierarchy()) {
        // Held once it shows, as a thumb waiting over the place the pedal appears.
        if (!h.warned) {
          char at[32];
          std::snprintf(at, sizeof at, "%g", h.at.from);
          engine.Get<Log>().Warning("--hold " + h.at.name + ": not on show at " + at +
                                    " s; held once it shows");
        }
        h.warned = true;
        continue;
      }
      const Rect r = engine.Get<UISystem>().ScreenRect(*control);
      h.point = {r.x + r.w / 2, r.y + r.h / 2};
      engine.Get<UISystem>().InjectTouch(finger, h.point, TouchPhase::Began);
      h.phase = Phase::Down;
    }
  }

 private:
  enum class Phase { Waiting, Down, Done };
  struct Hold {
    TimedHold at;
    Phase phase = Phase::Waiting;
    bool warned = false;
    Vec2 point{};
  };
  std::vector<Hold> holds_;
};

// Keeps a system registered exactly as long as it lives, so the engine never reaches a dead one.
class Registration {
 public:
  Registration(Engine& engine, EngineSystem& system) : engine_(engine), system_(system) {
    engine_.AddSystem(&system_);
  }
  ~Registration() { engine_.RemoveSystem(&system_); }
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

 private:
  Engine& engine_;
  EngineSystem& system_;
};

}  // namespace

#ifdef __EMSCRIPTEN__
namespace {
Engine* g_pageEngine = nullptr;  // the engine the page runs, once the loop is handed over
}  // namespace

// Where the interface element named `name` is, so that the page's test can touch it as a
// player's finger would: "x y w h" in drawing-buffer pixels from the bottom-left, or "" when no
// active element has that name.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tethered_element_rect(const char* name) {
  static std::string answer;
  answer.clear();
  if (!g_pageEngine || !name) return answer.c_str();
  const GameObject* found = nullptr;
  for (auto& o : g_pageEngine->Objects())
    if (!o->IsDestroyed() && o->ActiveInHierarchy() && o->Name() == name) found = o.get();
  if (!found) return answer.c_str();
  const Rect r = g_pageEngine->Get<UISystem>().ScreenRect(*found);
  char text[96];
  std::snprintf(text, sizeof text, "%.1f %.1f %.1f %.1f", r.x, r.y, r.w, r.h);
  answer = text;
  return answer.c_str();
}
#endif

QualityChoice ChooseQuality(const std::string& flag, Log* log) {
  auto warn = [&](const std::string& m) {
    if (log)
      log->Warning(m);
    else
      Warn(m);
  };
  if (!flag.empty()) {
    if (auto q = ParseQualityChoice(flag)) return *q;
    warn("--quality wants lowest, low, high or auto, not \"" + flag +
         "\"; choosing by the renderer (auto)");
    return QualityChoice::Auto;
  }
  const std::string setting =
      StringSetting("TETHERED_QUALITY", "settings/graphics.json", "quality", log);
  if (setting.empty()) return QualityChoice::Auto;
  if (auto q = ParseQualityChoice(setting)) return *q;
  warn(
      "the quality setting (TETHERED_QUALITY or \"quality\" in assets/settings/graphics.json) "
      "wants lowest, low, high or auto, not \"" +
      setting + "\"; choosing by the renderer (auto)");
  return QualityChoice::Auto;
}

namespace {

// What the window's callbacks refer to, kept together so that it can outlive the call that
// made it: in a browser the page owns the loop and this stack is gone before the first frame.
struct WindowSession {
  explicit WindowSession(Engine& e) : engine(e), input(e), inputting(e, input) {}
  Engine& engine;
  PlayerInput input;
  Registration inputting;
  double scaleBeforePause = 1;
  float listenerBeforePause = 1;
  std::unique_ptr<WindowLoop> loop;
};

// The status RunInWindow gives when the browser goes on running the game after it returns.
constexpr int kLoopHandedOver = -1;

int RunInWindow(Engine& engine, const Options& opt, Monkey* monkey) {
  auto session = std::make_unique<WindowSession>(engine);
  WindowSession& ws = *session;
  UseDesktopLinkOpener(engine, true);
  WindowOptions w;
  w.seconds = opt.seconds;
  w.stats = opt.stats;
  w.passTimes = opt.passTimes;
  w.standInTilt = opt.standInTilt;
  w.quality = ChooseQuality(opt.quality, &engine.Get<Log>());
  for (auto& s : opt.screenshots) w.screenshots.push_back({s.name, s.t});
  w.onStart = [](Engine& e) { e.LoadSceneNow(scenes::kStartupScene); };
  w.onKey = [&ws](const KeyEvent& k) { ws.input.Key(k); };
  w.onPad = [&ws](const PadEvent& p) { ws.input.Pad(p); };
  w.onPadAxes = [&ws](const PadAxes& a) { ws.input.Axes(a); };
  // In the background the game stands still and is silent, as on a phone.
  w.onPause = [&ws, monkey] {
    Engine& engine = ws.engine;
    ws.scaleBeforePause = engine.time().timeScale;
    ws.listenerBeforePause = engine.Get<AudioSystem>().ListenerVolume();
    engine.SetTimeScale(0);
    if (monkey) monkey->SetInBackground(true);
    engine.Get<AudioSystem>().SetListenerVolume(0);
    if (auto* bridge = AdServiceBridge::_instance.get()) bridge->OnApplicationPause(true);
  };
  w.onResume = [&ws, monkey] {
    Engine& engine = ws.engine;
    engine.SetTimeScale(ws.scaleBeforePause);
    if (monkey) monkey->SetInBackground(false);
    engine.Get<AudioSystem>().SetListenerVolume(ws.listenerBeforePause);
    if (auto* bridge = AdServiceBridge::_instance.get()) bridge->OnApplicationPause(false);
  };
  w.shouldStop = [&engine] { return g_stop != 0 || QuitRequested(engine); };
  if (g_windowHook) g_windowHook(w);
#ifdef __EMSCRIPTEN__
  // The browser owns the loop and calls one frame per animation frame; the session is the
  // page's from here on, and is never torn down while the page lives.
  w.share = ShareInBrowser;
  w.rendererName = BrowserRendererName;
  ws.loop = std::make_unique<WindowLoop>(engine, w);
  if (const int status = ws.loop->Open(); status != 0) return status;
  SetPageLoop(ws.loop.get());
  UseBrowserTilt(engine);
  g_pageEngine = &engine;
  emscripten_set_main_loop_arg(
      [](void* p) {
        WindowLoop& loop = *static_cast<WindowSession*>(p)->loop;
        if (loop.Frame()) return;
        SetPageLoop(nullptr);
        loop.Close();
        emscripten_cancel_main_loop();
      },
      session.release(), 0, false);
  return kLoopHandedOver;
#else
  return RunWindowed(engine, w);
#endif
}

// Prints the store as it is on disk, without creating, writing or moving anything.
int PrintPrefs(const std::string& dataDir) {
  std::string error;
  auto cells = ReadStoredPrefs(dataDir, &error);
  if (!cells) {
    std::fprintf(stderr, "tethered: %s\n", error.c_str());
    return 1;
  }
  for (const StoredPref& c : *cells) {
    std::cout << c.key << '=' << c.text;
    std::optional<PrefKind> kind = KeyKind(c.key);
    const bool expected = kind ? c.type == (*kind == PrefKind::kInt ? "integer" : "text")
                               : c.type == "integer" || c.type == "text";
    if (!expected) std::cout << " (" << c.type << ')';
    std::cout << '\n';
  }
  return 0;
}

}  // namespace

void SetEngineHook(std::function<void(Engine&)> hook) { g_engineHook = std::move(hook); }
void SetWindowHook(std::function<void(WindowOptions&)> hook) { g_windowHook = std::move(hook); }

namespace {

// Everything one run of the game holds, built in this order and torn down in reverse.
struct GameSession {
  GameSession(const Options& opt, Engine::Services services)
      : engine(std::move(services)),
        presses(opt.presses, opt.buttonLists, opt.backs),
        pressing(engine, presses),
        drags(opt.drags),
        dragging(engine, drags),
        holds(opt.holds),
        holding(engine, holds) {}
  RuntimeEngine engine;
  PressScript presses;
  Registration pressing;
  DragScript drags;
  Registration dragging;
  HoldScript holds;
  Registration holding;
  std::optional<Registration> monkeying;
  Autoplay autoplay;
  std::optional<Registration> playing;
};

// What outlives the session: its result, read once the engine is gone.
struct RunState {
  std::string eventsError;  // the first lost event
  std::unique_ptr<Monkey> monkey;
  std::unique_ptr<GameSession> game;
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
  for (const std::string& w : opt.warnings) Warn(w);
  if (opt.checkLevels) return CheckLevels(std::cout).empty() ? 0 : 1;
  // A player meets a different computer vehicle from run to run; a scripted run repeats
  // exactly unless --seed says otherwise. Either way each run starts its draws afresh, also when
  // one process runs the game twice.
  if (opt.seed) {
    GameManager::SeedDraws(*opt.seed);
  } else if (Scripted(opt)) {
    GameManager::ResetDraws();
  } else {
    std::random_device entropy;
    GameManager::SeedDraws(uint64_t{entropy()} << 32 | entropy());
  }
  std::string dataDir = opt.dataDir.empty() ? DefaultDataDir() : opt.dataDir;
  if (opt.printPrefs) return PrintPrefs(dataDir);

  auto state = std::make_unique<RunState>();
  RunState& st = *state;
  // Before the store: a bad --events must not have moved a store aside.
  auto events = std::make_unique<JsonEventLog>();
  if (!opt.eventsFile.empty()) {
    if (!events->OpenFile(opt.eventsFile, &error)) {
      std::fprintf(stderr, "tethered: %s\n", error.c_str());
      return 2;
    }
    events->SetWriteErrorHandler([&st](const std::string& message) {
      st.eventsError = message;
      Warn(message + "; the run goes on, and ends with status 3");
    });
  }
  auto store = OpenPrefsStore(dataDir, Warn);
  JsonEventLog* eventLog = events.get();
  if (opt.monkey) {
    st.monkey = std::make_unique<Monkey>(*opt.monkey);
    st.monkey->Begin(*store);
  }
  store->SetWriteObserver(
      [eventLog, m = st.monkey.get()](std::string_view key, const PrefValue& value) {
        if (m) m->Written(key, value);
        if (auto* i = std::get_if<int>(&value))
          eventLog->Emit("pref", {{"key", key}, {"value", *i}});
        else
          eventLog->Emit("pref", {{"key", key}, {"value", std::get<std::string>(value)}});
        // The browser may drop the page at any moment: each committed write goes to its storage.
        SyncStoreToBrowser();
      });

  // Said before any device is opened, so the line is not lost among a sound driver's own.
  if (!opt.headless && !HasDisplay()) {
    NoWindow(kNoDisplay);
    return 1;
  }
  int status = 0;
  {
    Engine::Services services;
    services.prefs = std::make_unique<ProgressPrefs>(std::move(store), Warn);
    services.events = std::move(events);
    services.audio = std::make_unique<AudioSystem>(audio::CreateAudioDevice(
        opt.headless, [](const std::string& m) { Warn(m); }, opt.verbose));
    st.game = std::make_unique<GameSession>(opt, std::move(services));
    GameSession& game = *st.game;
    RuntimeEngine& engine = game.engine;
    engine.Get<Log>().SetVerbose(opt.verbose);
    scenes::RegisterScenes(engine);
    if (opt.level > LevelCount()) {
      std::fprintf(stderr, "tethered: --level %d: there are %d levels\n", opt.level, LevelCount());
      return 2;
    }
    if (g_engineHook) g_engineHook(engine);
    if (st.monkey) game.monkeying.emplace(engine, *st.monkey);
    if (opt.novice)
      game.autoplay.DriveAsNovice(opt.seed.value_or(NoviceDriver::kDefaultSeed),
                                  opt.novicePad ? NoviceInput::Pad : NoviceInput::Keys);
    if (opt.autoplay) game.playing.emplace(engine, game.autoplay);
    if (opt.level) {
      auto& test = scenes::LevelSceneTestMode();
      test.enabled = true;
      test.level = opt.level;
      test.vehicle = opt.vehicle;
    }

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    if (!opt.headless) {
      status = RunInWindow(engine, opt, st.monkey.get());
      if (status == kLoopHandedOver) {
        // The browser runs the game from here on; what it refers to stays for the page's life.
        state.release();
        return 0;
      }
    } else {
      if (!opt.screenshots.empty() || opt.stats)
        Warn("--screenshot and --stats need the window; ignored with --headless");
      engine.LoadSceneNow(scenes::kStartupScene);
      Monkey* monkey = st.monkey.get();
      while (!g_stop && !QuitRequested(engine) && !(monkey && !monkey->failure().empty())) {
        if (opt.seconds && engine.time().unscaledTime + 1e-9 >= *opt.seconds) break;
        engine.Step(1.0 / 60.0);
      }
    }
    st.game.reset();
  }
  if (Monkey* monkey = st.monkey.get()) {
    if (!monkey->failure().empty()) {
      std::fprintf(stderr, "tethered: --monkey %llu: %s\n",
                   static_cast<unsigned long long>(*opt.monkey), monkey->failure().c_str());
      return 4;
    }
    std::printf("monkey %llu: %llu frames, %llu presses, every check held\n",
                static_cast<unsigned long long>(*opt.monkey),
                static_cast<unsigned long long>(monkey->frames()),
                static_cast<unsigned long long>(monkey->presses()));
  }
  if (!st.eventsError.empty() && status == 0) status = 3;
  return status;
}

}  // namespace tethered::app
