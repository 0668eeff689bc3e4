/*
 * Shows one text at a time on a panel, with `left_` as the countdown that drives the fades and
 * hides the panel at zero. Failed links arrive through a subscription made in `Awake` and dropped
 * in `OnDestroy`.
 */
#include "frontend/notice.h"

#include <algorithm>

#include "platform/links.h"

namespace tethered {

void Notice::Say(const std::string& text) {
  if (Notice* n = _instance.get()) n->Show(text);
}

void Notice::Awake() {
  engine().Provide(refAs<Notice>());
  Ref<Notice> self = refAs<Notice>();
  linkFailed_ = LinkFailed(engine()).Subscribe([self](const std::string&) {
    if (Notice* n = self.get()) n->Show(kLinkFailed);
  });
  if (GameObject* p = panel.get()) p->SetActive(false);
}

void Notice::OnDestroy() { LinkFailed(engine()).Unsubscribe(linkFailed_); }

void Notice::Show(const std::string& text) {
  current_ = text;
  if (Text* t = label.get()) t->text = text;
  left_ = showFor;
  if (GameObject* p = panel.get()) p->SetActive(true);
  // Starts clear, so a note that replaces another fades in anew.
  SetAlpha(0);
}

void Notice::Update() {
  if (left_ <= 0) return;
  left_ -= static_cast<float>(engine().time().unscaledDeltaTime);
  if (left_ <= 0) {
    left_ = 0;
    if (GameObject* p = panel.get()) p->SetActive(false);
    return;
  }
  const float shown = showFor - left_;
  // The smaller of time shown and time left sets the alpha: 0.1 seconds in, min(0.1, 2.1) / 0.2 =
  // 0.5.
  SetAlpha(std::clamp(std::min(shown, left_) / kFade, 0.0f, 1.0f));
}

void Notice::SetAlpha(float a) {
  GameObject* p = panel.get();
  if (!p) return;
  if (auto* g = p->GetComponent<Image>()) g->SetCanvasAlpha(a);
  for (GameObject* c : p->Children())
    if (auto* g = c->GetComponent<Text>()) g->SetCanvasAlpha(a);
}

}  // namespace tethered
