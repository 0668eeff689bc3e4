// Captions in the real menu drawn at their element's scale: popping in, breathing, growing in.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "frontend/upgrade.h"
#include "platform/assets.h"
#include "runtime/render/font.h"
#include "runtime/ui/ui_system_impl.h"
#include "shell/page_handler.h"
#include "tests/fixture/game_harness.h"

namespace tethered {
namespace {

// Measures menu text at the size it is really drawn, on the running scene. The fixture's tests
// sample an element's pixel scale over several frames and compare it with the canvas scale, which
// is the size at rest. The garage test instead lays out each vehicle name and price with the real
// font and checks the resulting ink rectangles against the coin pictures beside them.
class MenuText : public ::testing::Test {
 protected:
  // The pixel scale of the element at a path of names from a named object; -1 when missing.
  float ScaleOf(const char* root, std::initializer_list<const char*> path) {
    GameObject* o = game.FindAny(root);
    // Once a name is missing, o stays null for the rest of the path and the result is -1, which
    // the callers' lower bounds reject.
    for (const char* name : path) o = o ? o->FindChild(name) : nullptr;
    return o ? static_cast<UISystemImpl&>(game.engine().Get<UISystem>()).PixelScale(*o) : -1;
  }
  testing::GameHarness game;
};

TEST_F(MenuText, PlayCaptionPopsInWithItsButtonThenBreathes) {
  game.BootToMenu();
  const float canvas = game.engine().Get<UISystem>().Scale();
  float first = ScaleOf("Play", {"Caption"});
  ASSERT_GE(first, 0);
  EXPECT_LT(first, 0.5f * canvas);  // the button starts popping in from nothing
  game.Run(1.5);
  float lo = 1e9f, hi = 0;
  // 90 frames are 1.5 s at 60 Hz, sampled one by one to catch both ends of the breathing. The peak
  // may fall between two frames, so hi only has to pass 1.06.
  for (int i = 0; i < 90; ++i) {
    game.Frames(1);
    const float s = ScaleOf("Play", {"Caption"});
    lo = std::min(lo, s), hi = std::max(hi, s);
  }
  EXPECT_GE(lo, 0.99f * canvas);
  EXPECT_GT(hi, 1.06f * canvas);  // breathing up to 1.08
  EXPECT_LT(hi, 1.09f * canvas);
}

TEST_F(MenuText, PopupTextGrowsInWithItsPanel) {
  game.BootToMenu();
  game.Run(1.5);
  ASSERT_TRUE(game.Press("Store"));
  GameObject* store = game.FindAny("storePage");
  ASSERT_NE(store, nullptr);
  // The page opens some time after the press. Stopping at the first active frame, within 120 at
  // most, makes the early sample fall at the start of the growth.
  for (int i = 0; i < 120 && !store->ActiveInHierarchy(); ++i) game.Frames(1);
  ASSERT_TRUE(store->ActiveInHierarchy());
  const float canvas = game.engine().Get<UISystem>().Scale();
  // Two frames on, the panel has left zero but is still well short of full size.
  game.Frames(2);
  const float early = ScaleOf("storePage", {"Panel", "Heading"});
  EXPECT_GT(early, 0.01f * canvas);
  EXPECT_LT(early, 0.6f * canvas);
  game.Run(1);
  EXPECT_NEAR(ScaleOf("storePage", {"Panel", "Heading"}), canvas, 1e-4f);
}

}  // namespace
}  // namespace tethered

namespace tethered {
namespace {

// Where the glyphs of a label land as drawn: its text fitted to its box at its scale.
Rect InkOf(GameObject& o, const std::string& text, render::Font& font) {
  auto& ui = static_cast<UISystemImpl&>(o.engine().Get<UISystem>());
  const Text* t = o.GetComponent<Text>();
  const Rect box = ui.ScreenRect(o);
  const float px = render::FitTextSize(font, text, t->fontSize * ui.PixelScale(o), box);
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  // Glyph quads carry a see-through margin for the outline; count the ink only.
  const float margin = render::Font::kPadding * px / render::Font::kBakeSize;
  // The smallest box around all glyphs. The margin is taken off each side, scaled from the baked
  // size to the drawn one: at half the bake size it is half the padding.
  for (const auto& g : render::LayoutText(font, text, px, box, t->alignment)) {
    x0 = std::min(x0, g.x0 + margin), x1 = std::max(x1, g.x1 - margin);
    y0 = std::min(y0, g.y0 + margin), y1 = std::max(y1, g.y1 - margin);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// Strict comparisons, so rectangles that only touch do not overlap: 0 to 10 and 10 to 20 gives 10
// < 10, which is false.
bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST(GarageText, EveryNameAndPriceKeepsClearOfTheCoins) {
  render::Font font;
  std::string err;
  ASSERT_TRUE(font.Load(AssetPath("fonts/DejaVuSans-Bold.ttf").string(), &err)) << err;
  for (Vec2 screen : {Vec2{1280, 720}, Vec2{800, 600}}) {
    SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
    testing::GameHarness game;
    game.engine().Get<UISystem>().SetScreenSize(screen);
    game.BootToMenu();
    // Opens the garage directly, without the Play button and its delay.
    PageHandler::_instance->Open_Upgrade();
    game.Run(1);
    Upgrade* up = Upgrade::_instance.live();
    ASSERT_NE(up, nullptr);
    GameObject* page = game.FindAny("upgradePage");
    GameObject* name = page->FindChild("VehicleName");
    GameObject* badge = page->FindChild("CoinBadge");
    GameObject* buy = page->FindChild("CarBuy");
    ASSERT_TRUE(name && badge && buy);
    // The buy button is hidden while an owned vehicle is on show, so it is switched on here to be
    // measured.
    buy->SetActive(true);
    GameObject* price = buy->FindChild("Price");
    GameObject* coin = buy->FindChild("PriceCoin");
    ASSERT_TRUE(price && coin);
    const Rect badgeRect = game.engine().Get<UISystem>().ScreenRect(*badge);
    const Rect coinRect = game.engine().Get<UISystem>().ScreenRect(*coin);
    const Rect buyRect = game.engine().Get<UISystem>().ScreenRect(*buy);
    // One index reads both arrays below, so they must be equally long.
    ASSERT_EQ(up->vehicleName.size(), up->vehicleCostArray.size());
    for (size_t i = 0; i < up->vehicleName.size(); ++i) {
      SCOPED_TRACE(up->vehicleName[i]);
      const Rect ink = InkOf(*name, up->vehicleName[i], font);
      // With no glyphs InkOf would return its start values, a width of about -2e9, which overlaps
      // nothing; this check keeps such a result from passing.
      EXPECT_GT(ink.w, 0);
      EXPECT_FALSE(Overlap(ink, badgeRect));
      const Rect digits = InkOf(*price, std::to_string(up->vehicleCostArray[i]), font);
      EXPECT_FALSE(Overlap(digits, coinRect));
      EXPECT_LE(digits.x + digits.w, buyRect.x + buyRect.w);
    }
  }
}

}  // namespace
}  // namespace tethered
