#pragma once
// "Quit the game?": the back action on the main menu asks before the game ends. Yes ends it,
// No (or the back action again) closes the question.
#include "platform/engine.h"
#include "platform/instance.h"
#include "platform/ui.h"

namespace tethered {

class QuitPrompt : public Component {
 public:
  static constexpr Registered<QuitPrompt> _instance{};
  Ref<GameObject> popup;  // hidden until asked

  // Only on the main menu with nothing open over it.
  bool CanAsk() const;
  bool Asking() const;
  void Ask();
  void Yes();
  void No();

  void Awake() override;
  bool WantsUpdate() const override { return false; }
};

// The desktop's Escape and a phone's back button: the way back from the page shown, or on the
// main menu the question whether to quit. Returns what it did (a button's name, "QuitPrompt"),
// empty when nothing.
std::string BackOrAskToQuit(Engine& engine);

}  // namespace tethered
