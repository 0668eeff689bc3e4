// A game controller in the real game, through SDL's virtual joystick: plugged in while the game
// runs, pressed through the menus to level 1 on the focus ring, driving with the trigger part
// way and the stick, pulled out mid-level (the level pauses) and plugged back in (start
// resumes).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/novice.h"
#include "frontend/key_focus.h"
#include "level/game_manager.h"
#include "level/pad_hints.h"
#include "platform/gamepad.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "shell/page_handler.h"
#include "tests/app/app_run.h"
#include "tests/fixture/gl_context.h"

namespace tethered {
namespace {

bool Shown(const Ref<GameObject>& o) { return o && o->ActiveInHierarchy(); }

GameObject* ShownButton(Engine& e, const std::string& name) {
  for (auto& o : e.Objects())
    if (!o->IsDestroyed() && o->Name() == name && o->ActiveInHierarchy() &&
        o->GetComponent<Button>())
      return o.get();
  return nullptr;
}

// A pad in the player's hands: the virtual joystick's buttons and axes, set between frames as
// a person's fingers would, and read by the game at its next frame's events.
class PadPlayer : public EngineSystem {
 public:
  enum class Stage { Menus, WaitForControls, Trigger, Unplugged, Replugged, Done };

  ~PadPlayer() override { Detach(); }

  void BeginFrame(Engine& e) override {
    now_ = e.time().unscaledTime;
    if (release_) {
      SDL_JoystickSetVirtualButton(stick_, *release_, 0);
      release_.reset();
      return;
    }
    if (plugs == 0) {  // plugged in while the start-up scene shows
      Attach();
      return;
    }
    GameManager* gm = GameManager::_instance.get();
    switch (stage) {
      case Stage::Menus:
        if (gm && Shown(gm->instruction_1)) {
          // B is the page's way on, as Escape is.
          reachedLevel = true;
          if (now_ >= next_) Press(SDL_CONTROLLER_BUTTON_B);
        } else if (gm && !Shown(gm->instruction_1) && reachedLevel) {
          stage = Stage::WaitForControls;
        } else if (auto* pages = PageHandler::_instance.get()) {
          if (Shown(pages->levelSelectionPage))
            Walk(e, "SelectLevel1");
          else if (Shown(pages->upgradePage))
            Walk(e, ShownButton(e, "CarSelect") ? "CarSelect" : "SelectClick");
          else if (Shown(pages->menuPage))
            Walk(e, "Play");
        }
        break;
      case Stage::WaitForControls:
        if (gm && Shown(gm->controls)) {
          stage = Stage::Trigger;
          since_ = controlsAt = now_;
        }
        break;
      case Stage::Trigger:
        Drive(e, *gm, 0.4f);
        if (now_ - since_ >= 8 && now_ - since_ < 12) speeds.push_back(Speed(*gm));
        inUseWhileDriving = GamepadSystem::Of(e).InUse();
        if (auto* hints = gm->controls->GetComponent<PadHints>())
          for (const auto& h : hints->hints)
            if (h.badge && h.badge->ActiveInHierarchy() && h.label)
              shownHints.insert(h.label->text);
        if (now_ - since_ >= 12) {
          Detach();  // pulled out mid-level
          stage = Stage::Unplugged;
          since_ = now_;
        }
        break;
      case Stage::Unplugged:
        if (now_ - since_ < 1) break;
        pausedByUnplug = Shown(gm->pausePage) && e.time().timeScale == 0 &&
                         GamepadSystem::Of(e).Connected() == 0;
        Attach();
        stage = Stage::Replugged;
        since_ = now_;
        break;
      case Stage::Replugged:
        if (Shown(gm->pausePage)) {
          if (now_ >= next_) Press(SDL_CONTROLLER_BUTTON_START);  // start resumes what it paused
          since_ = now_;
          break;
        }
        Drive(e, *gm, 0.4f);
        if (now_ - since_ > 3) {
          resumedSpeed = Speed(*gm);
          stage = Stage::Done;
        }
        break;
      case Stage::Done:
        break;
    }
  }

  Stage stage = Stage::Menus;
  bool reachedLevel = false, pausedByUnplug = false;
  int presses = 0, plugs = 0;
  std::vector<float> speeds;  // while the trigger held at 0.4, after it had settled
  float resumedSpeed = 0;
  float mostSteer = 0;  // the stick's largest turn of the wheels, degrees
  bool inUseWhileDriving = false;
  std::set<std::string> shownHints;  // beside the controls while the trigger drove
  double controlsAt = 0;

 private:
  void Attach() {
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.name = "Test Pad";
    index_ = SDL_JoystickAttachVirtualEx(&d);
    ASSERT_GE(index_, 0) << SDL_GetError();
    stick_ = SDL_JoystickOpen(index_);
    ASSERT_NE(stick_, nullptr) << SDL_GetError();
    // The triggers rest at the bottom of their travel.
    SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    ++plugs;
  }
  void Detach() {
    if (!stick_) return;
    SDL_JoystickClose(stick_);
    SDL_JoystickDetachVirtual(index_);
    stick_ = nullptr;
    release_.reset();
  }
  void Press(SDL_GameControllerButton b) {
    SDL_JoystickSetVirtualButton(stick_, b, 1);
    release_ = b;
    next_ = now_ + 0.25;
    ++presses;
  }
  // Along the focus ring to the button of that name, then A: the d-pad towards it from the
  // focused one, as a player's eye guides the thumb.
  void Walk(Engine& e, const std::string& name) {
    if (now_ < next_) return;
    GameObject* target = ShownButton(e, name);
    KeyFocus* ring = KeyFocus::_instance.get();
    if (!target || !ring) return;
    GameObject* at = ring->Focused();
    if (at == target) return Press(SDL_CONTROLLER_BUTTON_A);
    if (!at) return Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // the ring shows itself
    const Rect a = e.Get<UISystem>().ScreenRect(*at), t = e.Get<UISystem>().ScreenRect(*target);
    const float dx = (t.x + t.w / 2) - (a.x + a.w / 2), dy = (t.y + t.h / 2) - (a.y + a.h / 2);
    if (std::fabs(dx) > std::fabs(dy))
      Press(dx > 0 ? SDL_CONTROLLER_BUTTON_DPAD_RIGHT : SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    else
      Press(dy > 0 ? SDL_CONTROLLER_BUTTON_DPAD_UP : SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  }
  // The trigger held at `gas`; the stick towards the lane ahead, as the screen shows it.
  void Drive(Engine& e, GameManager& gm, float gas) {
    SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
                               static_cast<Sint16>(-32768 + gas * 65535));
    float steer = 0;
    if (auto view = app::NoviceDriver::Look(e, gm))
      steer = std::clamp(view->roadBearing * 4.f, -1.f, 1.f);
    // Past the dead zone, so the game reads what is meant.
    const float raw =
        steer == 0 ? 0 : std::copysign(0.2f + 0.8f * std::fabs(steer), steer) * 32767.f;
    SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(raw));
    if (GameObject* body = gm.PlayerBody())
      if (auto* car = body->GetComponent<VehicleController>())
        mostSteer = std::max(mostSteer, std::fabs(car->SteerAngle()));
  }
  float Speed(GameManager& gm) {
    GameObject* body = gm.PlayerBody();
    auto* car = body ? body->GetComponent<VehicleController>() : nullptr;
    return car ? car->CurrentSpeedKmh() : 0;
  }

  SDL_Joystick* stick_ = nullptr;
  int index_ = -1;
  std::optional<SDL_GameControllerButton> release_;
  double now_ = 0, next_ = 0, since_ = 0;
};

class PadRun : public testing::AppRunTest {};

TEST_F(PadRun, APadPlaysFromTheMenuToLevelOneDrivesAndPausesWhenPulledOut) {
  // Without a display SDL draws offscreen; pads are heard without the window's focus either way.
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ::setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
  // Keeps SDL's video driver (and with it D-Bus) loaded past the window's close, as the window
  // tests do: the leak checker cannot name what an unloaded driver allocated.
  testing::CoreContext();
  PadPlayer pad;
  app::SetEngineHook([&](Engine& e) { e.AddSystem(&pad); });
  // TETHERED_PAD_PICTURE=FILE: a 1280x720 picture of the pad driving, with its hints, for the
  // docs (the run is the same at any 16:9 size).
  const char* picture = std::getenv("TETHERED_PAD_PICTURE");
  app::SetWindowHook([picture](WindowOptions& w) {
    w.width = picture ? 1280 : 480;
    w.height = picture ? 720 : 270;
    if (picture) w.screenshots.push_back({picture, 26});
    w.hidden = true;
    w.vsync = false;
    w.fixedStep = 1.0 / 60;
    w.quality = QualityChoice::Low;
  });
  int status = Run({"--data-dir", (dir / "data").string(), "--seconds", "55"});
  app::SetEngineHook({});
  app::SetWindowHook({});
  if (status == 1) GTEST_SKIP() << "no window could be opened here";
  RecordProperty("controlsAt", std::to_string(pad.controlsAt));
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(pad.reachedLevel) << "pressed " << pad.presses << " times without reaching level 1";
  ASSERT_EQ(pad.stage, PadPlayer::Stage::Done);
  ASSERT_GT(pad.speeds.size(), 100u);
  const auto [lo, hi] = std::minmax_element(pad.speeds.begin(), pad.speeds.end());
  EXPECT_GT(*lo, 20) << "the trigger part way drives";
  EXPECT_LT(*hi - *lo, 2.0f) << "and holds its speed: from " << *lo << " to " << *hi << " km/h";
  EXPECT_GT(pad.mostSteer, 1) << "the stick turned the wheels";
  EXPECT_TRUE(pad.inUseWhileDriving) << "the game knew a pad was in use";
  EXPECT_EQ(pad.shownHints, (std::set<std::string>{"RT", "LT", "< LS", "LS >", "LB RB"}))
      << "the pad's own names for the controls showed beside them";
  EXPECT_TRUE(pad.pausedByUnplug) << "the level waits on its pause page while the pad is out";
  EXPECT_EQ(pad.plugs, 2);
  EXPECT_GT(pad.resumedSpeed, 15) << "plugged back in, resumed with start and driving again";
}

}  // namespace
}  // namespace tethered
