// The level scene's interface in the menu's look: the HUD, the on-screen driving controls, the
// start sequence's pages, the pre-fail popup, the result and pause pages, the celebration.
#include "scenes/level_pages.h"

#include <string>
#include <utility>

#include "level/hud_gauges.h"
#include "platform/vehicle.h"
#include "scenes/ui_builder.h"
#include "uimotion/cross_fade.h"
#include "uimotion/drive_control_look.h"
#include "uimotion/loop_move_tween.h"
#include "uimotion/move_ui.h"
#include "uimotion/ping_pong.h"
#include "uimotion/scale_ui.h"
#include "uimotion/text_flash.h"

namespace tethered::scenes {

namespace {

using namespace palette;

constexpr Vec2 kTopLeft{0, 1}, kTopRight{1, 1}, kBottomLeft{0, 0}, kBottomRight{1, 0};
constexpr Vec2 kTop{0.5f, 1}, kCentre{0.5f, 0.5f}, kBottom{0.5f, 0};

// Where the driving controls sit, so the first-time help can point at the same places.
struct ControlPlace {
  const char* name;
  Vec2 pos;
  Vec2 size;
  Vec2 anchor;
};
constexpr ControlPlace kSteerLeft{"SteerLeft", {185, 200}, {250, 250}, kBottomLeft};
constexpr ControlPlace kSteerRight{"SteerRight", {470, 200}, {250, 250}, kBottomLeft};
constexpr ControlPlace kGas{"GasPedal", {-175, 235}, {230, 340}, kBottomRight};
constexpr ControlPlace kBrake{"BrakePedal", {-445, 195}, {230, 260}, kBottomRight};
constexpr ControlPlace kGear{"GearSelector", {-445, 450}, {230, 180}, kBottomRight};

constexpr Color kControlFace{0.07f, 0.1f, 0.18f, 0.45f};
constexpr Color kDim{0, 0, 0, 0.6f};

Text& Label(Engine& e, GameObject& parent, std::string name, std::string text, Vec2 pos, Vec2 size,
            float fontSize, Color c = kWhite, Vec2 anchor = kCentre) {
  Text& t = AddText(e, parent, std::move(name), std::move(text), pos, size, fontSize, c, anchor);
  t.outline = {0, 0, 0, 0.5f};
  return t;
}

Image& Picture(Engine& e, GameObject& parent, std::string name, std::string picture, Vec2 pos,
               Vec2 size, Color c = kWhite, Vec2 anchor = kCentre) {
  GameObject& o = Element(e, parent, std::move(name), pos, size, anchor);
  Image& img = AddImage(o, c, std::move(picture));
  img.raycastTarget = false;
  img.preserveAspect = true;
  return img;
}

// Decoration that must never take a finger meant for what lies behind it.
Image& Panel(GameObject& o, Color c, float corner) {
  Image& img = AddImage(o, c, {}, corner);
  img.raycastTarget = false;
  return img;
}

GameObject& Page(Engine& e, GameObject& canvas, const char* name) {
  GameObject& page = e.CreateObject(name, &canvas);
  page.SetActive(false);
  return page;
}

// A popup page: a dimmer that keeps touches from the game behind, and a panel that grows in.
// Its motion runs on unscaled time, as every page's here: the pause page shows with the game
// stopped, and a page already up may be stopped under (the window losing the focus).
GameObject& Popup(Engine& e, GameObject& page, Vec2 size) {
  Overlay(e, page, "Dim", kDim);
  GameObject& panel = Element(e, page, "Panel", {0, 0}, size);
  AddImage(panel, kPanel, {}, 50);
  auto& pop = page.AddComponent<ScaleUI>();
  pop.buttons = {panel.ref()};
  pop.delay = 0;
  pop.time = 0.35f;
  pop.unscaledTime = true;
  return panel;
}

// A result page's buttons rise into place one after the other as the page shows, on unscaled
// time: a stopped clock must never leave one half off the screen.
void SlideUp(GameObject& page, std::initializer_list<GameObject*> buttons) {
  auto& slide = page.AddComponent<MoveUI>();
  slide.unscaledTime = true;
  slide.axis = MoveUI::MoveAxis::Y;
  slide.fromY = -760;
  slide.time = 0.45f;
  slide.easetype = tween::Ease::easeOutBack;
  for (GameObject* b : buttons) slide.button.push_back(b->ref());
}

GameObject& TextButton(Engine& e, GameObject& parent, const char* name, std::string caption,
                       Vec2 pos, Vec2 size, Color color, const std::function<void()>& action,
                       float fontSize = 56, Vec2 anchor = kCentre) {
  return MakeButton(e, parent, name, std::move(caption), pos, size, color, action, anchor,
                    fontSize);
}

// A button with a white icon on its left and the caption beside it.
GameObject& IconButton(Engine& e, GameObject& parent, const char* name, const char* icon,
                       std::string caption, Vec2 pos, Vec2 size, Color color,
                       const std::function<void()>& action, float fontSize) {
  GameObject& b = MakeButton(e, parent, name, {}, pos, size, color, action, kCentre, fontSize);
  const float iconSize = size.y * 0.55f;
  const float iconX = -size.x / 2 + 30 + iconSize / 2;
  Picture(e, b, "Icon", icon, {iconX, 0}, {iconSize, iconSize});
  const float textLeft = iconX + iconSize / 2 + 10;
  const float textWidth = size.x / 2 - 20 - textLeft;
  Text& t = AddText(e, b, "Caption", std::move(caption), {(textLeft + size.x / 2 - 20) / 2, 0},
                    {textWidth, size.y}, fontSize);
  t.bold = true;
  t.outline = {0, 0, 0, 0.45f};
  return b;
}

// A reward row: a name, a coin and the amount.
Text& CoinRow(Engine& e, GameObject& parent, const char* rowName, const char* heading,
              const char* labelName, float y) {
  GameObject& row = Element(e, parent, rowName, {0, y}, {760, 100});
  Text& h = Label(e, row, "Heading", heading, {-200, 0}, {340, 90}, 56, {0.7f, 0.8f, 1});
  h.alignment = TextAlign::Right;
  Picture(e, row, "Coin", "coin", {50, 0}, {84, 84});
  Text& amount = Label(e, row, labelName, "0", {250, 0}, {280, 96}, 72, kGold);
  amount.alignment = TextAlign::Left;
  amount.bold = true;
  return amount;
}

// ---------------------------------------------------------------- the HUD

void BuildHud(Engine& e, GameObject& canvas, const LevelPageActions& a, LevelPages& p) {
  GameObject& hud = e.CreateObject("HUD", &canvas);
  Text& coins = CoinBadge(e, hud, {220, -80}, kTopLeft);
  coins.gameObject().SetName("totalCoins");
  p.totalCoins = &coins;

  GameObject& clock = Element(e, hud, "Clock", {0, -80}, {320, 116}, kTop);
  Panel(clock, kPanel, 50);
  Text& time = Label(e, clock, "timeToReachText", "0:00", {0, 0}, {300, 110}, 80);
  time.bold = true;
  p.timeToReachText = &time;

  GameObject& adviceBack = Element(e, hud, "Advice", {0, -185}, {1120, 68}, kTop);
  Panel(adviceBack, {0.07f, 0.1f, 0.18f, 0.55f}, 34);
  Text& advice = Label(e, adviceBack, "aiSpeedTxtDescription", "", {0, 0}, {1080, 64}, 42, kWhite);
  p.aiSpeedTxtDescription = &advice;

  Text& warning = Label(e, hud, "outOfTimeTxt", "HURRY UP! TIME IS RUNNING OUT!", {0, -265},
                        {1100, 80}, 52, kRed, kTop);
  warning.bold = true;
  warning.outline = {1, 1, 1, 0.7f};
  auto& pulse = warning.gameObject().AddComponent<PingPong>();
  pulse.X = pulse.Y = 1.08f;
  pulse.time = 0.4f;
  auto& blink = warning.gameObject().AddComponent<CrossFade>();
  blink.loop = true;
  blink.delayTime = 0;
  blink.duration = 0.2f;
  blink.waitTime = 0.5f;
  warning.gameObject().SetActive(false);
  p.outOfTimeTxt = &warning;

  GameObject& pause =
      MakeButton(e, hud, "PauseClick", {}, {-110, -80}, {140, 124}, kGrey, a.PauseClick, kTopRight);
  Picture(e, pause, "Icon", "pause", {0, 0}, {70, 70});
  p.pauseButton = &pause;
}

// ---------------------------------------------------------------- the driving controls

GameObject& Control(Engine& e, GameObject& parent, const ControlPlace& place) {
  GameObject& c = Element(e, parent, place.name, place.pos, place.size, place.anchor);
  AddImage(c, kControlFace, {}, 48);
  c.AddComponent<HoldLook>();
  return c;
}

GameObject& Pedal(Engine& e, GameObject& parent, const ControlPlace& place, DriveKind kind,
                  const char* caption, Color tint) {
  GameObject& c = Control(e, parent, place);
  c.AddComponent<DriveButton>().kind = kind;
  const float w = place.size.x;
  const float h = place.size.y;
  Picture(e, c, "Icon", "pedal", {0, 26}, {w * 0.9f, h - 100}, tint);
  Text& t = Label(e, c, "Caption", caption, {0, -h / 2 + 38}, {w - 20, 60}, 40);
  t.bold = true;
  return c;
}

GameObject& Steer(Engine& e, GameObject& parent, const ControlPlace& place, DriveKind kind,
                  const char* arrow) {
  GameObject& c = Control(e, parent, place);
  c.AddComponent<DriveButton>().kind = kind;
  Picture(e, c, "Icon", arrow, {0, 0}, {place.size.x * 0.6f, place.size.y * 0.6f}, {1, 1, 1, 0.9f});
  return c;
}

void BuildControls(Engine& e, GameObject& canvas, LevelPages& p) {
  GameObject& controls = e.CreateObject("controls", &canvas);
  p.controls = &controls;
  Steer(e, controls, kSteerLeft, DriveKind::Left, "arrow_left");
  Steer(e, controls, kSteerRight, DriveKind::Right, "arrow_right");
  Pedal(e, controls, kBrake, DriveKind::Brake, "BRAKE", {1, 0.45f, 0.4f, 0.95f});
  Pedal(e, controls, kGas, DriveKind::Gas, "GAS", {0.45f, 1, 0.5f, 0.95f});

  // One press steps drive, neutral, reverse in turn; the big letter shows where it stands.
  GameObject& gear = Control(e, controls, kGear);
  gear.AddComponent<GearSelector>().cycle = true;
  auto& display = gear.AddComponent<GearDisplay>();
  Text& letter = Label(e, gear, "Gear", "D", {0, 24}, {200, 110}, 90, kGold);
  letter.bold = true;
  display.caption = letter.refAs<Text>();
  static constexpr const char* kLamps[] = {"D", "N", "R"};
  for (int i = 0; i < 3; ++i) {
    GameObject& lamp =
        Element(e, gear, std::string("Lamp") + kLamps[i], {-60.0f + 60.0f * i, -54}, {50, 50});
    Image& img = Panel(lamp, {1, 1, 1, 0.3f}, 25);
    display.lamps.push_back(img.refAs<Image>());
    Text& t = AddText(e, lamp, "Letter", kLamps[i], {0, 0}, {50, 50}, 32, {0.07f, 0.1f, 0.18f, 1});
    t.bold = true;
  }
}

// ---------------------------------------------------------------- speed and chain read-outs

// Side by side at the bottom, between the steering and the pedals: under the player's vehicle,
// clear of the road ahead, where the thumbs already are. They come and go with the controls.
// Low and flat, so that they stay under the computer vehicle as the chase camera frames it.
constexpr Vec2 kReadoutSize{330, 150};
constexpr float kReadoutX = 180, kReadoutY = 85;
constexpr Color kCaption{0.7f, 0.8f, 1, 1};

void BuildSpeedometer(Engine& e, GameObject& controls, LevelPages& p) {
  GameObject& o =
      Element(e, controls, "Speedometer", {-kReadoutX, kReadoutY}, kReadoutSize, kBottom);
  Image& face = Panel(o, kPanel, 40);
  Text& speed = Label(e, o, "speedTxt", "0", {-50, 22}, {210, 84}, 78, kWhite);
  speed.alignment = TextAlign::Right;
  speed.bold = true;
  Text& unit = Label(e, o, "Unit", "km/h", {112, 4}, {100, 44}, 32, kCaption);
  unit.alignment = TextAlign::Left;
  Text& cue = Label(e, o, "speedCueTxt", "SPEED UP", {0, -34}, {310, 36}, 30, kGold);
  cue.bold = true;
  Text& computer = Label(e, o, "computerSpeedTxt", "COMPUTER 0", {0, -60}, {310, 24}, 22, kCaption);
  auto& meter = o.AddComponent<Speedometer>();
  meter.speedTxt = speed.refAs<Text>();
  meter.computerTxt = computer.refAs<Text>();
  meter.cueTxt = cue.refAs<Text>();
  meter.face = face.refAs<Image>();
  p.speedometer = &o;
  p.speedTxt = &speed;
  p.speedCueTxt = &cue;
  p.computerSpeedTxt = &computer;
}

void BuildChainGauge(Engine& e, GameObject& controls, LevelPages& p) {
  GameObject& o = Element(e, controls, "ChainGauge", {kReadoutX, kReadoutY}, kReadoutSize, kBottom);
  Panel(o, kPanel, 40);
  auto& gauge = o.AddComponent<ChainGauge>();
  Label(e, o, "Caption", "CHAIN", {0, 54}, {300, 30}, 26, kCaption).bold = true;
  // The bands under the bar, dimmed; the bar lights over them in the colour of its band.
  constexpr Vec2 kBar{290, 40};
  GameObject& bar = Element(e, o, "ChainBar", {0, 12}, kBar);
  Panel(bar, {0, 0, 0, 0.45f}, 12);
  const float edges[] = {0, gauge.tautAt, gauge.tearingAt, 1};
  const Color bands[] = {gauge.slackColor, gauge.tautColor, gauge.tearingColor};
  for (int i = 0; i < 3; ++i) {
    const float from = edges[i] * kBar.x, to = edges[i + 1] * kBar.x;
    GameObject& band = Element(e, bar, "Band", {-kBar.x / 2 + (from + to) / 2, -kBar.y / 2 + 5},
                               {to - from - 4, 10});
    Color c = bands[i];
    c.a = 0.8f;
    Panel(band, c, 4);
  }
  GameObject& fillObject = Element(e, bar, "chainFill", {0, 4}, {kBar.x - 8, kBar.y - 20});
  Image& fill = Panel(fillObject, gauge.slackColor, 8);
  fill.fillMethod = FillMethod::Horizontal;
  fill.fillAmount = 0;
  Text& word = Label(e, o, "chainWord", "SLACK", {0, -42}, {310, 48}, 42, gauge.slackColor);
  word.bold = true;
  gauge.fill = fill.refAs<Image>();
  gauge.word = word.refAs<Text>();
  p.chainGauge = &o;
  p.chainFill = &fill;
  p.chainWord = &word;
}

// ---------------------------------------------------------------- the start sequence

// A small picture of the idea: two vehicles side by side, a chain between them.
void ChainedPair(Engine& e, GameObject& parent, Vec2 at) {
  GameObject& pair = Element(e, parent, "ChainedPair", at, {760, 130});
  auto car = [&](const char* name, float x, Color paint, const char* caption) {
    GameObject& body = Element(e, pair, name, {x, 10}, {200, 80});
    Panel(body, paint, 26);
    GameObject& cab = Element(e, body, "Cab", {-10, 48}, {110, 40});
    Panel(cab, {paint.r * 0.8f, paint.g * 0.8f, paint.b * 0.8f, 1}, 16);
    for (float wx : {-60.0f, 60.0f}) {
      GameObject& wheel = Element(e, body, "Wheel", {wx, -40}, {52, 52});
      Panel(wheel, {0.1f, 0.1f, 0.12f, 1}, 26);
    }
    Label(e, pair, std::string(name) + "Caption", caption, {x, -80}, {300, 50}, 34, kWhite);
  };
  car("You", -250, kBlue, "YOU");
  car("Computer", 250, kRed, "COMPUTER");
  for (int i = 0; i < 7; ++i) {
    GameObject& link =
        Element(e, pair, "Link", {-120.0f + 40.0f * static_cast<float>(i), 10}, {36, 22});
    Panel(link, {0.8f, 0.8f, 0.84f, 1}, 11);
  }
}

void BuildInstructions(Engine& e, GameObject& canvas, const LevelPageActions& a, LevelPages& p) {
  GameObject& one = Page(e, canvas, "instruction_1");
  GameObject& panel = Popup(e, one, {1400, 800});
  Label(e, panel, "Heading", "HOW TO PLAY", {0, 310}, {1000, 110}, 84, kGold).bold = true;
  ChainedPair(e, panel, {0, 170});
  Label(e, panel, "Goal",
        "Your vehicle is chained to the computer's vehicle.\n"
        "Keep the same speed as the computer's vehicle\n"
        "and reach the finish before the clock runs out.\n"
        "Don't fall off the road and don't break the chain!",
        {0, -60}, {1300, 260}, 46);
  TextButton(e, panel, "HideInstruction_1", "LET'S GO!", {0, -290}, {500, 150}, kGreen,
             a.HideInstruction_1, 64);
  p.instruction_1 = &one;

  GameObject& two = Page(e, canvas, "instruction_2");
  GameObject& panel2 = Popup(e, two, {1300, 720});
  Label(e, panel2, "Heading", "SAVE POINTS", {0, 270}, {1000, 110}, 84, kGold).bold = true;
  Label(e, panel2, "Text",
        "Drive through the save points on the way.\n"
        "After a crash, or when the time runs out,\n"
        "you can go on from the last one you reached.",
        {0, 40}, {1200, 280}, 48);
  TextButton(e, panel2, "HideInstruction_2", "GOT IT!", {0, -250}, {460, 150}, kGreen,
             a.HideInstruction_2, 64);
  p.instruction_2 = &two;
}

// Outlines where each control will appear, with what it does.
void HelpMark(Engine& e, GameObject& help, const ControlPlace& place, const char* text,
              float labelY = 0) {
  GameObject& mark =
      Element(e, help, std::string(place.name) + "Help", place.pos, place.size, place.anchor);
  Panel(mark, {1, 1, 1, 0.18f}, 48);
  Text& t = Label(e, mark, "Text", text, {0, labelY}, {place.size.x - 16, 70}, 44, kGold);
  t.bold = true;
}

void BuildHelp(Engine& e, GameObject& canvas, LevelPages& p) {
  GameObject& help = Page(e, canvas, "help");
  GameObject& banner = Element(e, help, "Banner", {0, 140}, {1300, 300});
  Panel(banner, kPanel, 50);
  Label(e, banner, "Heading", "HOW TO DRIVE", {0, 90}, {1000, 100}, 70, kGold).bold = true;
  Label(e, banner, "Text",
        "Hold GAS to drive and BRAKE to slow down.\n"
        "Steer with the arrows; the gear button picks D, N or R.",
        {0, -40}, {1240, 160}, 44);
  HelpMark(e, help, kSteerLeft, "LEFT");
  HelpMark(e, help, kSteerRight, "RIGHT");
  HelpMark(e, help, kBrake, "BRAKE");
  HelpMark(e, help, kGas, "GAS", 120);  // clear of the hand
  HelpMark(e, help, kGear, "GEAR");
  p.help = &help;

  // The hand presses the gas pedal: its fingertip rests on the pedal's middle and it bobs.
  GameObject& hint = Element(e, canvas, "handHelp", kGas.pos, kGas.size, kGas.anchor);
  hint.SetActive(false);
  GameObject& hand = Element(e, hint, "Hand", {24, -90}, {220, 220});
  Image& img = AddImage(hand, {1, 0.9f, 0.75f, 1}, "hand");
  img.raycastTarget = false;
  hand.AddComponent<LoopMoveTween>().y = -60;
  // On its own dark backing, so it reads over a bright vehicle.
  GameObject& caption = Element(e, hint, "Caption", {0, 228}, {240, 120});
  Panel(caption, kPanel, 30);
  Text& t = Label(e, caption, "Text", "HOLD\nTO DRIVE", {0, 0}, {220, 110}, 40, kWhite);
  t.bold = true;
  p.handHelp = &hint;
}

// ---------------------------------------------------------------- popups and pages

void BuildPreLevelFail(Engine& e, GameObject& canvas, const LevelPageActions& a, LevelPages& p) {
  GameObject& page = Page(e, canvas, "preLevelFailPage");
  GameObject& panel = Popup(e, page, {1200, 720});
  Text& crashed = Label(e, panel, "youCrashed", "YOU CRASHED!", {0, 230}, {1000, 130}, 96, kRed);
  crashed.bold = true;
  Text& up = Label(e, panel, "timeUp", "TIME'S UP!", {0, 230}, {1000, 130}, 96, kOrange);
  up.bold = true;
  up.gameObject().SetActive(false);
  // What a continue gives back, under the message that shows: the clock as it stood at the
  // save point, and after a time-out 40 s more.
  Label(e, crashed.gameObject(), "Offer",
        "Go on from your last save point\nwith the time you had there.", {0, -160}, {1000, 150},
        50);
  Label(e, up.gameObject(), "Offer",
        "Go on from your last save point\nwith 40 s more than you had there.", {0, -160},
        {1000, 150}, 50);
  GameObject& holder = Element(e, panel, "continueBtn", {0, -170}, {820, 170});
  // Continuing costs nothing: no advert plays, so the button promises none.
  IconButton(e, holder, "WatchVideoAndContinue", "play", "CONTINUE", {0, 0}, {820, 170}, kGreen,
             a.WatchVideoAndContinue, 56);
  TextButton(e, panel, "ClosePreLevelPopUp", "X", {-40, -40}, {120, 120}, kRed,
             a.ClosePreLevelPopUp, 64, kTopRight);
  p.preLevelFailPage = &page;
  p.youCrashed = &crashed.gameObject();
  p.timeUp = &up.gameObject();
  p.continueBtn = &holder;
}

void BuildLevelComplete(Engine& e, GameObject& canvas, const LevelPageActions& a, LevelPages& p) {
  GameObject& page = Page(e, canvas, "levelCompletePage");
  GameObject& panel = Popup(e, page, {1300, 860});
  // Solid, so the finish banner that lies beneath does not show through.
  panel.GetComponent<Image>()->color.a = 1;
  Text& total = CoinBadge(e, page, {220, -80}, kTopLeft);
  total.gameObject().SetName("totalCoinsText");
  p.completeTotalCoinsText = &total;

  Label(e, panel, "Heading", "LEVEL COMPLETE!", {0, 330}, {1200, 120}, 96, kGold).bold = true;
  GameObject& stars = Element(e, panel, "Stars", {0, 200}, {600, 140});
  auto& pop = stars.AddComponent<ScaleUI>();
  pop.delay = 1;
  pop.time = 0.4f;
  pop.unscaledTime = true;
  for (int i = 0; i < 3; ++i) {
    const float size = i == 1 ? 140.0f : 110.0f;
    Image& star = Picture(e, stars, "Star", "star", {-170.0f + 170.0f * i, i == 1 ? 10.0f : -8.0f},
                          {size, size}, kGold);
    pop.buttons.push_back(star.gameObject().ref());
  }
  p.levelRewardTxt = &CoinRow(e, panel, "RewardRow", "REWARD", "levelRewardTxt", 60);
  p.totalScoreTxt = &CoinRow(e, panel, "TotalRow", "TOTAL", "totalScoreTxt", -50);

  GameObject& popup = Element(e, panel, "DoubleMyCoinsPopUP", {-250, -270}, {560, 170});
  IconButton(e, popup, "doubleCoins", "video", "x3 COINS", {0, 0}, {560, 170}, kOrange,
             a.doubleCoins, 60);
  p.doubleCoinsPopup = &popup;
  GameObject& next = TextButton(e, panel, "NextBtnClick", "NEXT", {310, -270}, {420, 170}, kGreen,
                                a.NextBtnClick, 72);
  SlideUp(page, {&popup, &next});
  p.levelCompletePage = &page;
}

// Says why the run ended, what to do about it, and offers another go or the way home.
void BuildLevelFail(Engine& e, GameObject& canvas, const LevelPageActions& a, LevelPages& p) {
  GameObject& page = Page(e, canvas, "levelFailPage");
  GameObject& panel = Popup(e, page, {1200, 840});
  Text& heading =
      Label(e, panel, "failHeadingTxt", "LEVEL FAILED", {0, 320}, {1000, 120}, 96, kRed);
  heading.bold = true;
  Text& reason = Label(e, panel, "failReasonTxt", "", {0, 205}, {1100, 90}, 68, kGold);
  reason.bold = true;
  Text& advice = Label(e, panel, "failAdviceTxt", "", {0, 85}, {1100, 130}, 44);
  p.failTotalCoinsText = &CoinRow(e, panel, "TotalRow", "TOTAL", "totalCoinsText", -50);
  GameObject& retry = TextButton(e, panel, "RetryClick", "RETRY", {-250, -280}, {440, 170}, kGreen,
                                 a.RetryClick, 72);
  GameObject& home = IconButton(e, panel, "FailHomeClick", "home", "HOME", {250, -280}, {440, 170},
                                kGrey, a.FailHomeClick, 64);
  SlideUp(page, {&retry, &home});
  p.levelFailPage = &page;
  p.failHeadingTxt = &heading;
  p.failReasonTxt = &reason;
  p.failAdviceTxt = &advice;
}

void BuildPause(Engine& e, GameObject& canvas, const LevelPageActions& a, LevelPages& p) {
  GameObject& page = Page(e, canvas, "pausePage");
  GameObject& panel = Popup(e, page, {900, 800});
  Label(e, panel, "Heading", "PAUSED", {0, 300}, {800, 120}, 96, kGold).bold = true;
  IconButton(e, panel, "ResumeClick", "play", "RESUME", {0, 130}, {600, 160}, kGreen, a.ResumeClick,
             64);
  IconButton(e, panel, "PauseRetryClick", "arrow_left", "RETRY", {0, -60}, {600, 160}, kBlue,
             a.PauseRetryClick, 64);
  IconButton(e, panel, "HomeClick", "home", "HOME", {0, -250}, {600, 160}, kGrey, a.HomeClick, 64);
  p.pausePage = &page;
}

// ---------------------------------------------------------------- celebration, loading, fader

// The finish banner lies under the pages: it has its second alone before the result shows.
GameObject& BuildFinishBanner(Engine& e, GameObject& canvas) {
  GameObject& banner = e.CreateObject("FinishBanner", &canvas);
  auto& grow = banner.AddComponent<ScaleUI>();
  grow.delay = 0;
  grow.time = 0.6f;
  Text& finish = Label(e, banner, "Finish", "FINISH!", {0, 60}, {1400, 260}, 200, kGold);
  finish.bold = true;
  finish.outline = {0.5f, 0.2f, 0, 0.9f};
  grow.buttons = {finish.gameObject().ref()};
  banner.SetActive(false);
  return banner;
}

// Confetti and bursts go over the result page, along its sides, and take no touches.
void BuildCelebration(Engine& e, GameObject& canvas, LevelPages& p) {
  GameObject& confetti = e.CreateObject("Confetti", &canvas);
  auto& drop = confetti.AddComponent<MoveUI>();
  drop.axis = MoveUI::MoveAxis::Y;
  drop.fromY = 900;
  drop.time = 1.2f;
  drop.easetype = tween::Ease::easeOutQuad;
  static constexpr Color kColours[] = {kGold, kRed, kBlue, kGreen, kOrange, {0.8f, 0.4f, 1, 1}};
  for (int i = 0; i < 24; ++i) {
    // Alternating sides, so both fill at the same pace.
    const float side = i % 2 ? 1.0f : -1.0f;
    const float x = side * (700.0f + static_cast<float>((i * 53) % 240));
    const float y = -300.0f + static_cast<float>((i * 137) % 760);
    const Vec2 size{i % 3 ? 26.0f : 40.0f, 40};
    GameObject& piece = Element(e, confetti, "Piece", {x, y}, size);
    GameObject& paper = Element(e, piece, "Paper", {0, 0}, size);
    Panel(paper, kColours[i % 6], 6);
    paper.AddComponent<LoopMoveTween>().y = -40.0f - static_cast<float>(i % 4) * 15;
    drop.button.push_back(piece.ref());
  }
  confetti.SetActive(false);
  p.celebration.push_back(&confetti);

  GameObject& bursts = e.CreateObject("Fireworks", &canvas);
  auto& pop = bursts.AddComponent<ScaleUI>();
  pop.delay = 0;
  pop.time = 0.5f;
  // Clear of the coin badge and the pause button at the top corners.
  constexpr Vec2 kBursts[] = {{-800, 190}, {800, 220}, {-810, -250}, {800, -280}};
  static constexpr Color kBurstColours[] = {kGold, kOrange, kBlue, kGreen};
  for (int i = 0; i < 4; ++i) {
    GameObject& burst = Element(e, bursts, "Burst", kBursts[i], {200, 200});
    Image& ring = Picture(e, burst, "Ring", "ring", {0, 0}, {200, 200}, kBurstColours[i]);
    auto& pulse = ring.gameObject().AddComponent<PingPong>();
    pulse.X = pulse.Y = 1.25f;
    pulse.time = 0.5f + 0.1f * static_cast<float>(i);
    Picture(e, burst, "Star", "star", {0, 0}, {96, 96}, kWhite);
    pop.buttons.push_back(burst.ref());
  }
  bursts.SetActive(false);
  p.celebration.push_back(&bursts);
}

void BuildLoading(Engine& e, GameObject& canvas, LevelPages& p) {
  GameObject& loading = Overlay(e, canvas, "loading", {0.05f, 0.07f, 0.12f, 1});
  Text& text = Label(e, loading, "LoadingText", "Loading...", {0, 0}, {800, 100}, 70);
  auto& blink = text.gameObject().AddComponent<CrossFade>();
  blink.loop = true;
  blink.delayTime = 0;
  loading.SetActive(false);
  p.loading = &loading;
}

}  // namespace

LevelPages BuildLevelPages(Engine& e, const LevelPageActions& actions) {
  LevelPages p;
  GameObject& canvas = MakeCanvas(e, "Canvas");
  p.canvas = &canvas;
  // Later siblings draw on top and take touches first.
  BuildHud(e, canvas, actions, p);
  BuildControls(e, canvas, p);
  BuildSpeedometer(e, *p.controls, p);
  BuildChainGauge(e, *p.controls, p);
  // At rest at three times its size, so the first figure comes in as large as the others: the
  // count-down snaps the label to 3x before each next one and shrinks it away from there.
  Text& count =
      Label(e, canvas, "countDownTxt", "3", {0, 80}, {120, 160.0f / 3}, 110.0f / 3, kGold, kCentre);
  count.gameObject().transform().SetLocalScale({3, 3, 1});
  count.bold = true;
  count.outline = {0.25f, 0.12f, 0, 0.8f};
  auto& flash = count.gameObject().AddComponent<TextFlash>();
  flash.whenText = "GO.!";
  flash.flashColor = kWhite;
  count.gameObject().SetActive(false);
  p.countDownTxt = &count;
  BuildHelp(e, canvas, p);
  GameObject& banner = BuildFinishBanner(e, canvas);
  BuildInstructions(e, canvas, actions, p);
  BuildPause(e, canvas, actions, p);
  BuildPreLevelFail(e, canvas, actions, p);
  BuildLevelComplete(e, canvas, actions, p);
  BuildLevelFail(e, canvas, actions, p);
  BuildCelebration(e, canvas, p);
  p.celebration.push_back(&banner);
  BuildLoading(e, canvas, p);
  GameObject& fader = Overlay(e, canvas, "screenFader", {0, 0, 0, 1});
  p.screenFader = fader.GetComponent<Image>();
  p.screenFader->raycastTarget = false;
  p.screenFader->SetCanvasAlpha(0);
  return p;
}

}  // namespace tethered::scenes
