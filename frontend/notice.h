#pragma once
// A short note near the bottom of the screen ("Link copied", "Not enough coins"): it fades in,
// stays a moment on unscaled time and fades out. A new note replaces the one showing. It also
// tells the player when a link could not be opened.
#include <string>

#include "platform/engine.h"
#include "platform/instance.h"
#include "platform/signal.h"
#include "platform/ui.h"

namespace tethered {

class Notice : public Component {
 public:
  static constexpr Registered<Notice> _instance{};
  Ref<GameObject> panel;  // shown while a note is up; its graphics fade together
  Ref<Text> label;
  float showFor = 2.2f;  // seconds, fades included
  static constexpr float kFade = 0.2f;
  static constexpr const char* kLinkFailed = "Could not open the link";

  // Shows the note on the live notice, if there is one.
  static void Say(const std::string& text);
  void Show(const std::string& text);
  bool Showing() const { return left_ > 0; }
  const std::string& Current() const { return current_; }

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void SetAlpha(float a);
  float left_ = 0;
  std::string current_;
  Signal<const std::string&>::Id linkFailed_ = 0;
};

}  // namespace tethered
