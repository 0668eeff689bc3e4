#include "level/thunder_storm.h"

#include "level/game_manager.h"
#include "platform/render_settings.h"

namespace tethered {

namespace {

constexpr Color kFlash{1, 1, 1, 1};
constexpr Color kDark{0, 0, 0, 1};
constexpr float kFlashSeconds = 0.2f;  // each flash, and the dark between the two
constexpr float kCalmSeconds = 15;     // from the end of a double flash to the next

}  // namespace

void ThunderStorm::Update() {
  GameManager* gm = GameManager::_instance.get();
  if (!gm || !gm->startAiController) return;
  ThunderLightning();
}

void ThunderStorm::ThunderLightning() {
  SetEnabled(false);  // the cycle keeps itself going from here: no more waiting for the start
  engine().Get<RenderSettings>().ambientLight = kFlash;
  Invoke("ResetLight", kFlashSeconds);
}

void ThunderStorm::ResetLight() {
  engine().Get<RenderSettings>().ambientLight = kDark;
  Invoke("ThunderLightning1", kFlashSeconds);
}

void ThunderStorm::ThunderLightning1() {
  engine().Get<RenderSettings>().ambientLight = kFlash;
  Invoke("ResetLightFinal", kFlashSeconds);
}

void ThunderStorm::ResetLightFinal() {
  engine().Get<RenderSettings>().ambientLight = kDark;
  Invoke("ThunderLightning", kCalmSeconds);
}

}  // namespace tethered
