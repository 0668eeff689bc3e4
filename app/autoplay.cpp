#include "app/autoplay.h"

#include <algorithm>
#include <cmath>

#include "frontend/level_selection.h"
#include "level/course_info.h"
#include "level/game_manager.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "props/road_hazards.h"
#include "shell/game_enum.h"
#include "shell/page_handler.h"

namespace tethered::app {

namespace {

constexpr double kPressInterval = 0.8;  // seconds between presses on menus and pages
constexpr int kTapFinger = 9;
constexpr double kAdvertWatch = 6;  // seconds an advert runs before its reward
enum Fingers { kGas, kBrake, kLeft, kRight };
const char* const kControls[] = {"GasPedal", "BrakePedal", "SteerLeft", "SteerRight"};

GameObject* ActiveButton(Engine& e, const std::string& name) {
  GameObject* found = nullptr;
  for (auto& o : e.Objects())
    if (!o->IsDestroyed() && o->Name() == name && o->ActiveInHierarchy() &&
        o->GetComponent<Button>())
      found = o.get();
  return found;
}

bool Active(const Ref<GameObject>& o) { return o && o->ActiveInHierarchy(); }

Vec2 Centre(Engine& e, GameObject& o) {
  Rect r = e.Get<UISystem>().ScreenRect(o);
  return {r.x + r.w / 2, r.y + r.h / 2};
}

}  // namespace

bool Autoplay::Advert(Engine& e) {
  if (!e.Find("AdvertCard")) {
    advertSince_ = -1;
    return false;
  }
  if (advertSince_ < 0) advertSince_ = e.time().unscaledTime;
  // Watched to its end, as a person wanting the reward does, then closed.
  if (e.time().unscaledTime >= advertSince_ + kAdvertWatch && e.time().unscaledTime >= nextPress_)
    Press(e, "AdvertClose");
  return true;
}

bool Autoplay::Press(Engine& e, const std::string& name) {
  GameObject* b = ActiveButton(e, name);
  if (!b) return false;
  // A finger on the button's middle, lifted the next frame: whatever covers it takes the touch.
  Vec2 at = Centre(e, *b);
  e.Get<UISystem>().InjectTouch(kTapFinger, at, TouchPhase::Began);
  tapRelease_ = true;
  tapAt_ = at;
  nextPress_ = e.time().unscaledTime + kPressInterval;
  return true;
}

void Autoplay::Hold(Engine& e, int finger, bool down) {
  Finger& f = fingers_[finger];
  if (f.down == down) return;
  GameObject* control = e.FindIncludingInactive(kControls[finger]);
  if (down && (!control || !control->ActiveInHierarchy())) return;
  Vec2 at = control ? Centre(e, *control) : f.at;
  e.Get<UISystem>().InjectTouch(100 + finger, down ? at : f.at,
                                down ? TouchPhase::Began : TouchPhase::Ended);
  f.down = down;
  f.at = at;
}

void Autoplay::ReleaseAll(Engine& e) {
  for (int i = 0; i < 4; ++i) Hold(e, i, false);
  if (novice_) novice_->Forget();
  if (padHeld_) {
    VehicleSystem::Of(e).SetAnalogInput({});
    padHeld_ = false;
  }
}

void Autoplay::BeginFrame(Engine& e) {
  if (tapRelease_) {
    e.Get<UISystem>().InjectTouch(kTapFinger, tapAt_, TouchPhase::Ended);
    tapRelease_ = false;
  }
  GameManager* gm = GameManager::_instance.get();
  if (gm && !inLevel_) {
    inLevel_ = true;
    doubled_ = false;
    retriedDouble_ = false;
    lastPage_ = nullptr;
  } else if (!gm && inLevel_) {
    inLevel_ = false;
    for (auto& f : fingers_) f.down = false;
    if (novice_) novice_->Forget();
    padHeld_ = false;  // the scene's unload let go of every control
  }
  if (gm)
    Level(e);
  else
    Menus(e);
}

void Autoplay::Menus(Engine& e) {
  if (Advert(e) || e.time().unscaledTime < nextPress_) return;
  PageHandler* pages = PageHandler::_instance.get();
  if (!pages) return;
  if (Active(pages->levelSelectionPage)) {
    int target = std::clamp(e.Get<Prefs>().GetInt(GameEnum::levelUnlocked), 1, LevelCount());
    for (int n = 1; n <= LevelCount(); ++n) {
      GameObject* pic = ActiveButton(e, "SelectLevel" + std::to_string(n));
      if (!pic) continue;
      if (n == target)
        Press(e, pic->Name());
      else
        Press(e, n < target ? "LevelNextClick" : "LevelPreviousClick");
      return;
    }
    return;
  }
  if (Active(pages->upgradePage)) {
    if (!Press(e, "CarSelect")) Press(e, "SelectClick");
    return;
  }
  if (Active(pages->menuPage)) Press(e, "Play");
}

void Autoplay::Level(Engine& e) {
  GameManager& gm = *GameManager::_instance.get();
  bool pagePress = e.time().unscaledTime >= nextPress_;
  if (Advert(e)) {
    ReleaseAll(e);
    return;
  }
  bool pageUp = Active(gm.levelCompletePage) || Active(gm.levelFailPage) ||
                Active(gm.preLevelFailPage) || Active(gm.pausePage) || Active(gm.instruction_1);
  GameObject* page = Active(gm.levelCompletePage)  ? gm.levelCompletePage.get()
                     : Active(gm.levelFailPage)    ? gm.levelFailPage.get()
                     : Active(gm.preLevelFailPage) ? gm.preLevelFailPage.get()
                     : Active(gm.pausePage)        ? gm.pausePage.get()
                     : Active(gm.instruction_1)    ? gm.instruction_1.get()
                                                   : nullptr;
  if (page != lastPage_) {
    lastPage_ = page;
    pageSince_ = e.time().unscaledTime;
  }
  if (pageUp) {
    ReleaseAll(e);
    // A person reads the page before pressing, and its buttons have grown in by then.
    if (!pagePress || e.time().unscaledTime < pageSince_ + 1.2) return;
    if (Active(gm.levelCompletePage)) {
      int coins = e.Get<Prefs>().GetInt(GameEnum::totalCoins);
      if (!doubled_) {
        if (Press(e, "doubleCoins")) {
          doubled_ = true;
          coinsBefore_ = coins;
        }
      } else if (coins == coinsBefore_ && !retriedDouble_) {
        // The press did not take (the page was still moving): once more.
        retriedDouble_ = true;
        Press(e, "doubleCoins");
      } else if (Press(e, "NextBtnClick")) {
        ++completed_;
      }
    } else if (Active(gm.preLevelFailPage)) {
      Press(e, "WatchVideoAndContinue");
    } else if (Active(gm.levelFailPage)) {
      Press(e, "RetryClick");
    } else if (Active(gm.pausePage)) {
      Press(e, "ResumeClick");
    } else if (Active(gm.instruction_1)) {
      Press(e, "HideInstruction_1");
    }
    return;
  }
  if (Active(gm.controls) && !gm.isLevelComplete) {
    if (novice_)
      DriveNovice(e);
    else
      Drive(e);
  } else
    ReleaseAll(e);
}

void Autoplay::DriveNovice(Engine& e) {
  std::optional<NoviceView> view = NoviceDriver::Look(e, *GameManager::_instance.get());
  if (!view) {
    ReleaseAll(e);
    return;
  }
  if (noviceInput_ == NoviceInput::Pad) {
    const NovicePad pad = novice_->StepPad(e.time().unscaledTime, *view);
    VehicleSystem::Of(e).SetAnalogInput({.gas = pad.gas, .brake = pad.brake, .steer = pad.steer});
    padHeld_ = true;
    return;
  }
  NoviceKeys keys = novice_->Step(e.time().unscaledTime, *view);
  Hold(e, kGas, keys.gas);
  Hold(e, kBrake, keys.brake);
  Hold(e, kLeft, keys.left);
  Hold(e, kRight, keys.right);
}

void Autoplay::Drive(Engine& e) {
  GameManager& gm = *GameManager::_instance.get();
  GameObject* body = gm.PlayerBody();
  GameObject* ai = gm.aiVehicle.get();
  CourseInfo* course = gm.myLevel ? gm.myLevel->GetComponent<CourseInfo>() : nullptr;
  VehicleController* car = body ? body->GetComponent<VehicleController>() : nullptr;
  VehicleController* aiCar = ai ? ai->GetComponentInChildren<VehicleController>() : nullptr;
  if (!car || !aiCar || !course || course->centreLine.size() < 2) {
    ReleaseAll(e);
    return;
  }
  CourseInfo::Nearest me = course->NearestTo(body->transform().Position());
  CourseInfo::Nearest them = course->NearestTo(ai->transform().Position());
  float speed = car->CurrentSpeedKmh();

  // Speed: the computer's, a little more or less to stay level with it, so the chain hangs.
  bool gas = false, brake = false;
  if (!gm.startAiController) {
    gas = true;  // the computer waits for the player's first gas
  } else {
    float gap = them.distance - me.distance;
    float desired = aiCar->CurrentSpeedKmh() + std::clamp(gap * 4.0f, -10.0f, 10.0f);
    // A hazard ahead: the pair stops for it together, or goes through together.
    bool hazard = false;
    if (heedHazards) {
      const float cap = hazardCalls_.Cap(LitHazardsInSight(e, std::min(me.distance, them.distance),
                                                           std::max(me.distance, them.distance)));
      if (cap * 3.6f < desired) {
        desired = cap * 3.6f;
        hazard = true;
      }
    }
    gas = speed < desired - 0.3f;
    // The brake pedal is all or nothing: taps, more often the faster it runs ahead, brake
    // gently enough for the chain (a held brake against the pull tears it). Stopping for a
    // hazard it taps harder, the partner braking beside it.
    float over = speed - desired;
    if ((over > 1.5f || (hazard && over > 0.5f)) && speed > 3) {
      brakeDuty_ += std::clamp(over / (hazard ? 5.0f : 12.0f), 0.08f, hazard ? 0.8f : 0.5f);
      if (brakeDuty_ >= 1 && !fingers_[kBrake].down) {
        brakeDuty_ -= 1;
        brake = true;
      }
    } else {
      brakeDuty_ = 0;
    }
    // Running on past a partner that has stopped for a hazard (a heavy vehicle, or one going
    // downhill, that taps do not hold): the brake held, which the chain, pulled from behind,
    // allows.
    if (hazard && over > 3 && speed > 1 && gap < 0.5f) brake = true;
  }

  // Steering: pursue a point ahead on the left lane.
  float lookAhead = std::max(6.0f, std::fabs(speed) / 3.6f * 0.8f);
  float d = me.distance + lookAhead;
  Vec3 p = course->PointAt(d);
  Vec3 dir = (course->PointAt(d + 1) - p).Normalized();
  Vec3 right = Vec3{dir.z, 0, -dir.x}.Normalized();
  Vec3 target = p - right * course->laneOffset;
  Vec3 local = body->transform().InverseTransformPoint(target);
  float alpha = std::atan2(local.x, std::max(local.z, 0.1f));
  float wheelBase = 2.6f;
  float desiredSteer =
      std::atan(2 * wheelBase * std::sin(alpha) / std::max(lookAhead, 1.0f)) * kRadToDeg;
  float current = car->SteerAngle();
  // A frame's press turns the wheels steerRate x dt: aim within half of that, or a slow frame
  // rate swings the car from side to side and the chain with it.
  float dt = static_cast<float>(e.time().deltaTime);
  float deadband = std::max(0.4f, car->design.steerRate * dt * 0.5f);
  bool left = desiredSteer < current - deadband;
  bool rightKey = desiredSteer > current + deadband;

  Hold(e, kGas, gas);
  Hold(e, kBrake, brake);
  Hold(e, kLeft, left);
  Hold(e, kRight, rightKey);
}

}  // namespace tethered::app
