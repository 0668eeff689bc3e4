#pragma once
// The coin store page, and the game's one operation for adding coins.
#include "platform/engine.h"
#include "platform/instance.h"
#include "platform/ui.h"

namespace tethered {

class Store : public Component {
 public:
  static constexpr Registered<Store> _instance{};
  Ref<Text> coinsText;

  // Credits the stored balance, then refreshes every live screen's coin label in a fixed order.
  static void AddCoins(int coins);

  void Start() override { engine().Provide(refAs<Store>()); }
  void OnEnable() override { UpdateCoinText(); }
  bool WantsUpdate() const override { return false; }
  void UpdateCoinText();

  TETHERED_OPERATIONS(Store, {"UpdateCoinText", &Store::UpdateCoinText})
};

}  // namespace tethered
