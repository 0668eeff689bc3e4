// The click mask on a button's picture, and reading pictures' pixels.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/assets.h"
#include "platform/pictures.h"
#include "runtime/render/image.h"
#include "tests/uimotion/uimotion_test_util.h"
#include "uimotion/alpha_button_click_mask.h"

namespace tethered::testing {
namespace {

namespace fs = std::filesystem;

// Checks that a masked button takes a touch only where its picture is opaque enough, and that
// pictures are found and read with the expected size, rows and errors. A global environment writes
// small test pictures into a temporary folder and makes it the asset source before the tests run.
// MakeButton then sets a masked button over a backdrop, At turns a share of its rectangle into a
// screen point, and the tests ask both the mask and the UI system's hit test about that point.
// TestAssets keeps the folder's path for set-up and removal alike.
fs::path& TestAssets() {
  static fs::path dir;
  return dir;
}

// Pictures are read through ReadAsset, so this program reads from a stand-in folder holding the
// test's own pictures, over the real assets.
class PictureFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    fs::path& dir = TestAssets();
    // The process id keeps test programs running side by side out of each other's folders; a
    // leftover under the same id is removed before the new one is filled.
    dir = fs::temp_directory_path() / ("uimotion-assets-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "textures");

    // 4x4, written top row first: the upper half opaque; below it two clear columns on the
    // left and two of alpha 51 (0.2) on the right.
    std::vector<uint8_t> steps;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        // Here y counts from the top, as the PNG is written, while ReadPicture hands rows back
        // from the bottom: the pixel x = 3, y = 3 with alpha 51 is read later as (3, 0).
        const uint8_t a = y < 2 ? 255 : (x < 2 ? 0 : 51);
        steps.insert(steps.end(), {255, 255, 255, a});
      }
    std::string err;
    ASSERT_TRUE(render::WritePng((dir / "textures/uimotion_steps.png").string(), 4, 4, steps, &err))
        << err;
    // Both files exist but cannot be decoded. They differ in what lies behind them: "star" is also
    // a built-in picture, "uimotion_corrupt" is not.
    for (const char* broken : {"uimotion_corrupt.png", "star.png"})
      std::ofstream(dir / "textures" / broken) << "not a picture at all";
    SetAssetSource(AssetFolder(dir, AssetFolder(AssetDir())));
  }
  void TearDown() override {
    // The source is dropped before the folder goes, so no read is directed at deleted files.
    SetAssetSource(nullptr);
    fs::remove_all(TestAssets());
  }
};

// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment and deletes it, so nothing here may; the variable exists just to make the call
// happen.
[[maybe_unused]] ::testing::Environment* const kPictureFolder =
    ::testing::AddGlobalTestEnvironment(new PictureFolder);

class ClickMaskTest : public MotionTest {
 protected:
  // A 400x400 button at the middle of the canvas, on a backdrop that catches what it refuses.
  GameObject& MakeButton(const std::string& picture, Vec2 pivot = {1, 1}, float scale = 1) {
    // Created first so that it lies under the button. It fills the canvas, so a refused point
    // still hits an object, and callers can use HitTest's result without a null check.
    Element("Backdrop", canvas, {}, {1920, 1080});
    GameObject& b = Element("Round", canvas, {}, {400, 400});
    b.GetComponent<UIRect>()->pivot = pivot;
    b.GetComponent<Image>()->picture = picture;
    b.transform().SetLocalScale({scale, scale, 1});
    b.AddComponent<Button>().AddListener([this] { ++clicks; });
    mask = &b.AddComponent<AlphaButtonClickMask>();
    Frames(1);  // the mask takes its picture before the first frame
    return b;
  }
  // A point at a share of the element's screen rectangle, from its bottom-left.
  Vec2 At(const GameObject& o, float fu, float fv) {
    // The rectangle is read as laid out at this moment, with pivot, scale and screen size already
    // in it, so the same share means the same spot on the element in every case.
    const Rect r = e.Get<UISystem>().ScreenRect(o);
    return {r.x + fu * r.w, r.y + fv * r.h};
  }
  int LinesWith(std::string_view fragment) {
    int n = 0;
    for (const auto& line : e.Get<Log>().Recent()) n += line.find(fragment) != std::string::npos;
    return n;
  }

  AlphaButtonClickMask* mask = nullptr;
  int clicks = 0;
};

struct MaskCase {
  const char* name;
  const char* picture;
  Vec2 pivot;
  Vec2 screen;
  float scale;
  float fu, fv;  // where on the element, as shares of its width and height
  bool hits;
};

class ClickMaskPoint : public ClickMaskTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(ClickMaskPoint, HitsOnlyWhereAlphaIsAboveOneTenth) {
  const MaskCase& c = GetParam();
  e.Get<UISystem>().SetScreenSize(c.screen);
  GameObject& button = MakeButton(c.picture, c.pivot, c.scale);
  const Vec2 p = At(button, c.fu, c.fv);
  // The mask is asked on its own first, then through the hit test, which shows that the UI system
  // heeds its answer.
  EXPECT_EQ(mask->IsRaycastLocationValid(p), c.hits);
  EXPECT_EQ(e.Get<UISystem>().HitTest(p)->Name(), c.hits ? "Round" : "Backdrop");
  EXPECT_EQ(e.Get<Log>().Count(LogLevel::Error), 0);
}

constexpr Vec2 kFull{1920, 1080}, kHalf{960, 540}, kTopRight{1, 1}, kCentre{0.5f, 0.5f};

// The steps picture is 4 texels wide, so share u samples at 4u - 0.5. At u = 0.5 that is 1.5,
// midway between alpha 0 and 51: 25.5 of 255 is exactly 0.1, which is not above the limit. At
// 0.5625 it is 1.75, giving 0.15 and a hit; at 0.4375 it is 1.25, giving 0.05. A middle pivot adds
// a half: 0.03 samples 0.53, inside the circle, and 0.97 samples 1.47, past the edge; wrapped
// round to 0.47 it would hit.
INSTANTIATE_TEST_SUITE_P(
    Points, ClickMaskPoint,
    ::testing::Values(
        MaskCase{"RoundCorner", "circle", kTopRight, kFull, 1, 0.03f, 0.03f, false},
        MaskCase{"RoundTopLeft", "circle", kTopRight, kFull, 1, 0.05f, 0.95f, false},
        MaskCase{"RoundCentre", "circle", kTopRight, kFull, 1, 0.5f, 0.5f, true},
        // Samples land between texel centres: 0.5 of 0 and 51 is exactly a tenth.
        MaskCase{"AlphaExactlyATenth", "uimotion_steps", kTopRight, kFull, 1, 0.5f, 0.25f, false},
        MaskCase{"AlphaJustAbove", "uimotion_steps", kTopRight, kFull, 1, 0.5625f, 0.25f, true},
        MaskCase{"AlphaJustBelow", "uimotion_steps", kTopRight, kFull, 1, 0.4375f, 0.25f, false},
        MaskCase{"FaintButAbove", "uimotion_steps", kTopRight, kFull, 1, 0.875f, 0.125f, true},
        MaskCase{"ClearBottomLeft", "uimotion_steps", kTopRight, kFull, 1, 0.125f, 0.125f, false},
        MaskCase{"OpaqueTop", "uimotion_steps", kTopRight, kFull, 1, 0.125f, 0.875f, true},
        MaskCase{"ScaledOnSmallScreenTenth", "uimotion_steps", kTopRight, kHalf, 0.5f, 0.5f, 0.25f,
                 false},
        MaskCase{"ScaledOnSmallScreenTop", "uimotion_steps", kTopRight, kHalf, 0.5f, 0.125f, 0.875f,
                 true},
        // With the pivot in the middle the picture sits shifted by half: the element's
        // bottom-left corner samples the picture's middle, its middle the picture's corner.
        MaskCase{"MiddlePivotCorner", "circle", kCentre, kFull, 1, 0.03f, 0.03f, true},
        MaskCase{"MiddlePivotMiddle", "circle", kCentre, kFull, 1, 0.5f, 0.5f, false},
        MaskCase{"MiddlePivotTopRight", "circle", kCentre, kFull, 1, 0.97f, 0.97f, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClickMaskTest, PressOnATransparentCornerDoesNotReachTheButton) {
  GameObject& button = MakeButton("circle");
  auto tap = [&](Vec2 p) {
    e.Get<UISystem>().InjectTouch(0, p, TouchPhase::Began);
    Frames(1);
    // Read while the touch is still down, since the press sets the selection; the click is counted
    // on the lift.
    GameObject* selected = e.Get<UISystem>().CurrentSelected();
    e.Get<UISystem>().InjectTouch(0, p, TouchPhase::Ended);
    Frames(1);
    return selected;
  };
  EXPECT_NE(tap(At(button, 0.04f, 0.96f)), &button);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(tap(At(button, 0.5f, 0.5f)), &button);
  EXPECT_EQ(clicks, 1);
}

struct BrokenCase {
  const char* name;
  const char* picture;
  bool withImage;
  const char* failure;  // the reader's own message, logged first; null when none
};

class ClickMaskUnusable : public ClickMaskTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(ClickMaskUnusable, SaysSoOnceAndLetsEveryPointThrough) {
  const BrokenCase& c = GetParam();
  GameObject* target;
  if (c.withImage) {
    target = &MakeButton(c.picture);
  } else {
    Element("Backdrop", canvas, {}, {1920, 1080});
    target = &e.CreateObject("Label", &canvas);
    target->AddComponent<UIRect>().size = {400, 400};
    // Text takes the Image's place as the thing to hit; without raycastTarget the points below
    // could fall through to the backdrop.
    target->AddComponent<Text>().raycastTarget = true;
    mask = &target->AddComponent<AlphaButtonClickMask>();
    Frames(1);
  }
  const std::string needs = "needs an Image with a readable texture";
  EXPECT_EQ(LinesWith(needs), 1);
  if (c.failure) {
    ASSERT_EQ(LinesWith(c.failure), 1);
    const auto& lines = e.Get<Log>().Recent();
    auto index = [&](std::string_view s) {
      // Gives the first line holding the text, or the line count when there is none, so a missing
      // message would sort last.
      for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(s) != std::string::npos) return i;
      return lines.size();
    };
    EXPECT_LT(index(c.failure), index(needs));  // the failure first, then what it means
  }
  // Two corners and the middle: a working round mask would refuse the corners, while an unusable
  // one leaves the whole rectangle clickable.
  for (Vec2 share : {Vec2{0.02f, 0.02f}, Vec2{0.5f, 0.5f}, Vec2{0.98f, 0.02f}}) {
    const Vec2 p = At(*target, share.x, share.y);
    EXPECT_TRUE(mask->IsRaycastLocationValid(p));
    EXPECT_EQ(e.Get<UISystem>().HitTest(p), target);
  }
  Frames(5);
  EXPECT_EQ(LinesWith(needs), 1);
}

INSTANTIATE_TEST_SUITE_P(Pictures, ClickMaskUnusable,
                         ::testing::Values(BrokenCase{"NoPicture", "", true, nullptr},
                                           BrokenCase{"UnknownName", "uimotion_no_such_picture",
                                                      true, nullptr},
                                           BrokenCase{"UndecodableFile", "uimotion_corrupt", true,
                                                      "uimotion_corrupt.png"},
                                           BrokenCase{"NoImage", "", false, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClickMaskTest, APictureChangedLaterIsTheOneSampled) {
  GameObject& button = MakeButton("uimotion_steps");
  const Vec2 bottomLeft = At(button, 0.125f, 0.125f);
  EXPECT_FALSE(mask->IsRaycastLocationValid(bottomLeft));
  // No frame runs between the two checks, so the mask has to look at the Image's current picture
  // when asked, not at the one it took at the start.
  button.GetComponent<Image>()->picture = "checker";  // opaque everywhere
  EXPECT_TRUE(mask->IsRaycastLocationValid(bottomLeft));
}

// ---------------------------------------------------------------- reading pictures

struct PictureCase {
  const char* name;
  const char* picture;
  // Kept apart because a file can be there and still not decode: "uimotion_corrupt" exists but
  // does not read.
  bool exists, reads;
  int size;  // width and height when read
  // Part of the expected message. It must be set wherever reads is false, because it is searched
  // for there; a null would be undefined behaviour.
  const char* error;
};

class ReadPictureCase : public ::testing::TestWithParam<PictureCase> {};

TEST_P(ReadPictureCase, FindsPicturesAsDrawingDoes) {
  const PictureCase& c = GetParam();
  EXPECT_EQ(HasPicture(c.picture), c.exists);
  std::vector<uint8_t> rgba;
  PictureInfo info;
  std::string error;
  ASSERT_EQ(ReadPicture(c.picture, &rgba, &info, &error), c.reads) << error;
  if (c.reads) {
    EXPECT_EQ(info.width, c.size);
    EXPECT_EQ(info.height, c.size);
    EXPECT_EQ(rgba.size(), static_cast<size_t>(c.size * c.size * 4));
    EXPECT_EQ(info.spriteRect.w, c.size);
    EXPECT_EQ(info.spriteRect.x, 0);
    int w = 0, h = 0;
    // Asking for the size alone: this form accepts null for both the pixels and the error.
    EXPECT_TRUE(ReadPicture(c.picture, nullptr, &w, &h, nullptr));
    EXPECT_EQ(w, c.size);
    EXPECT_EQ(h, c.size);
  } else {
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, ReadPictureCase,
    ::testing::Values(PictureCase{"File", "uimotion_steps", true, true, 4, nullptr},
                      PictureCase{"BuiltIn", "circle", true, true, 128, nullptr},
                      PictureCase{"Pattern", "checker", true, true, 256, nullptr},
                      // A broken file gives way to the built-in picture of its name.
                      PictureCase{"BrokenFileOverBuiltIn", "star", true, true, 128, nullptr},
                      PictureCase{"BrokenFile", "uimotion_corrupt", true, false, 0,
                                  "uimotion_corrupt.png"},
                      PictureCase{"Unknown", "uimotion_nothing", false, false, 0,
                                  "no picture named \"uimotion_nothing\""},
                      PictureCase{"Empty", "", false, false, 0, "no picture named"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadPicture, RowsRunFromTheBottomUp) {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPicture("uimotion_steps", &rgba, &w, &h, nullptr));
  // Four bytes a pixel, alpha last: (3, 0) is byte 3 * 4 + 3 = 15.
  auto alpha = [&](int x, int y) { return rgba[(static_cast<size_t>(y) * w + x) * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);  // written last, as the bottom row
  EXPECT_EQ(alpha(3, 0), 51);
  EXPECT_EQ(alpha(0, 3), 255);
}

}  // namespace
}  // namespace tethered::testing
