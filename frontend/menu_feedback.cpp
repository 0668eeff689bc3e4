/*
 * Gives the menu's feedback: locked-level notes, dimmed buttons, a rolling coin label, the fader's
 * colour and the answer to a garage purchase. Several components work by polling in `LateUpdate`:
 * they compare a label's text, an image's alpha or the stored ownership with what they last knew,
 * so the code that changes these need not call them. `BuyPressed` has to run before the purchase
 * is stored, or it takes the vehicle for one already owned.
 */
#include "frontend/menu_feedback.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "audio/audio_clip_manager.h"
#include "frontend/labels.h"
#include "frontend/notice.h"
#include "frontend/upgrade.h"
#include "platform/tween.h"
#include "shell/game_enum.h"

namespace tethered {

bool FaderLook::arrivedOnce = false;

namespace {

constexpr int kLockedSound = 3;  // the failing sound: not this way
constexpr int kCelebrateSound = 6;

void Pop(GameObject* o, float size) {
  if (!o) return;
  // The tween runs from `size` back to the scale the object has now. A pop that interrupts another
  // must therefore stop it and restore 1 first, or the object would settle at an in-between size.
  tween::Stop(*o);
  o->transform().SetLocalScale({1, 1, 1});
  tween::ScaleFrom(*o, {{"x", size},
                        {"y", size},
                        {"time", 0.35},
                        {"easetype", tween::Ease::easeOutBack},
                        {"ignoretimescale", true}});
}

bool Owned(Engine& e, int index) {
  // One character per vehicle, '1' meaning owned; an index outside the string counts as not owned.
  const std::string s = e.Get<Prefs>().GetString(GameEnum::vehiclePurchased);
  return index >= 0 && index < static_cast<int>(s.size()) && s[index] == '1';
}

}  // namespace

std::string LevelLockedText(int level) {
  if (level <= 1) return "Level 1 is always open";
  return "Finish level " + std::to_string(level - 1) + " to unlock level " + std::to_string(level);
}

void SayLevelLocked(int level) {
  AudioClipManager::PlaySlot(kLockedSound);
  Notice::Say(LevelLockedText(level));
}

void LockedLevelHint::OnPointerUp(const PointerEvent& e) {
  const Button* b = gameObject().GetComponent<Button>();
  if (!b || b->interactable || !e.target) return;
  // Speaks only when the event's target is this picture or something inside it.
  for (GameObject* o = e.target; o; o = o->Parent())
    if (o == &gameObject()) {
      SayLevelLocked(level);
      return;
    }
}

void SetButtonOpen(GameObject* button, bool open) {
  if (!button) return;
  if (auto* b = button->GetComponent<Button>()) b->interactable = open;
  const float a = open ? 1.0f : BrowseArrows::kDimmed;
  if (auto* img = button->GetComponent<Image>()) img->SetCanvasAlpha(a);
  // Only texts directly under the button are dimmed; deeper ones and the children's images keep
  // their alpha.
  for (GameObject* c : button->Children())
    if (auto* t = c->GetComponent<Text>()) t->SetCanvasAlpha(a);
}

void DimWhenShut::LateUpdate() {
  if (open) SetButtonOpen(button.get(), open());
}

void BrowseArrows::LateUpdate() {
  if (!index || !count) return;
  const int i = index(), n = count();
  // With 5 items, index 0 shuts the previous arrow and index 4 the next one; with a single item
  // both are shut.
  SetButtonOpen(previous.get(), i > 0);
  SetButtonOpen(next.get(), i < n - 1);
}

void CoinRoll::LateUpdate() {
  Text* t = label.get();
  if (!t) return;
  // A text that differs from the one last written here came from other code and holds a new
  // target.
  if (t->text != written_) {
    long long target = 0;
    const char* begin = t->text.data();
    const auto [end, err] = std::from_chars(begin, begin + t->text.size(), target);
    if (err != std::errc() || end != begin + t->text.size()) {
      written_ = t->text;  // not a number: leave it as it is
      return;
    }
    if (!started_ || target <= shown_) {
      shown_ = from_ = to_ = target;  // the first balance, and spending, show at once
      elapsed_ = time;
    } else {
      // The roll starts from the number now showing, so a gain that arrives during a roll goes on
      // without a jump.
      from_ = shown_, to_ = target, elapsed_ = 0;
      Pop(badge.get(), 1.25f);
    }
    started_ = true;
  }
  if (elapsed_ < time) {
    elapsed_ += static_cast<float>(engine().time().unscaledDeltaTime);
    const float k = std::min(elapsed_ / std::max(time, 1e-3f), 1.0f);
    // Fast at first, then slowing: at half the time k = 0.5 gives 0.75, so a roll from 100 to 200
    // shows 175. At k = 1 it lands exactly on the target.
    const float eased = 1 - (1 - k) * (1 - k);
    shown_ = from_ + static_cast<long long>(std::llround((to_ - from_) * eased));
  } else {
    shown_ = to_;
  }
  // Remembering this text keeps the next frame from reading the rolled number as a new target.
  written_ = std::to_string(shown_);
  t->text = written_;
}

void FaderLook::LateUpdate() {
  Image* f = fader.get();
  if (!f || arrivedOnce) return;
  // The first fade has cleared the screen: from now on the menu only dims.
  if (f->CanvasAlpha() <= 0.001f) {
    arrivedOnce = true;
    // The colour is swapped while the picture is clear, so the change itself is not seen.
    f->color = kReturn;
  }
}

void GarageFeedback::BuyPressed() {
  Upgrade* up = Upgrade::_instance.live();
  if (!up) return;
  const int i = up->carIndex;
  if (Owned(engine(), i)) return;
  if (StoredCoins(engine()) < up->vehicleCost) {
    Notice::Say(kShortOfCoins);
    Pop(shopButton.get(), 1.35f);
    return;
  }
  // The index is kept because `carIndex` may change before the purchase is stored.
  watching_ = i;
  waitLeft_ = 1.5f;
}

void GarageFeedback::LateUpdate() {
  if (watching_ < 0) return;
  // Ownership is tested before the time is counted down, so a purchase stored just before the wait
  // ends is still celebrated.
  if (Owned(engine(), watching_)) {
    const Upgrade* up = Upgrade::_instance.live();
    std::string name = "New vehicle";
    if (up && watching_ < static_cast<int>(up->vehicleName.size()))
      name = up->vehicleName[watching_];
    Notice::Say(name + " is yours!");
    AudioClipManager::PlaySlot(kCelebrateSound);
    if (Text* t = vehicleName.get()) Pop(&t->gameObject(), 1.4f);
    watching_ = -1;
    return;
  }
  waitLeft_ -= static_cast<float>(engine().time().unscaledDeltaTime);
  if (waitLeft_ <= 0) watching_ = -1;  // it did not go through
}

}  // namespace tethered
