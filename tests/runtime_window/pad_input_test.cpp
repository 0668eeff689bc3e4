// Game controllers through the window's loop, on SDL's virtual joystick: plugging in and out,
// the dead zones, the triggers as buttons, which input puts the pad down, and rumble reaching
// the pad's motors.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/gamepad.h"
#include "runtime/root/runtime_engine.h"
#include "runtime/window/pad_input.h"
#include "runtime/window/window.h"
#include "tests/fixture/gl_context.h"

namespace tethered {
namespace {

// Checks the dead zone arithmetic alone, then takes one virtual pad through its whole life in a
// hidden window. Input is set on the SDL joystick, the next loop frame picks it up, and the result
// is read from the recorded events, the latest axes and the engine's gamepad state. Rumble goes
// the other way, from the gamepad system to a callback that records the motor values. The steps
// share one pad and one event list, so their order matters.
TEST(PadInput, DeadZonesReadFromZeroAtTheirEdgeAndKeepTheWholeTravel) {
  struct Case {
    float raw, want;
  };
  // Past the 0.2 edge the rest is stretched to the full range: (0.6 - 0.2) / 0.8 = 0.5. Finite
  // values over 1 are held at 1, while NaN and infinity read as 0.
  const Case cases[] = {{0, 0}, {0.19f, 0}, {0.2f, 0}, {0.6f, 0.5f}, {-0.6f, -0.5f},
                        {1, 1}, {-1, -1},   {1.5f, 1}, {NAN, 0},     {INFINITY, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_NEAR(DeadZoned(c.raw, 0.2f), c.want, 1e-6f);
  }
}

// SDL holds a pointer to this as the pad's user data, so it has to live until the pad is detached.
struct Motors {
  int calls = 0;
  Uint16 low = 0, high = 0;
};

// Returning 0 tells SDL that the rumble worked.
int RecordRumble(void* data, Uint16 low, Uint16 high) {
  auto* m = static_cast<Motors*>(data);
  ++m->calls;
  m->low = low, m->high = high;
  return 0;
}

Sint16 Raw(float unit) { return static_cast<Sint16>(unit * 32767); }
// A trigger's whole travel from rest (0) to fully in (1), as the virtual joystick takes it.
Sint16 TriggerRaw(float unit) { return static_cast<Sint16>(-32768 + unit * 65535); }

TEST(PadInput, APadPluggedInDrivesRumblesAndGoesDownWhenAKeyIsUsed) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ::setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
  testing::CoreContext();
  RuntimeEngine engine;
  engine.Get<Log>().SetEcho(false);
  WindowOptions o;
  o.width = 160, o.height = 90, o.hidden = true, o.vsync = false, o.msaa = 0;
  o.fixedStep = 1.0 / 60;
  // Declared before the loop because its callbacks write to these by reference.
  std::vector<PadEvent> events;
  PadAxes axes;
  int axesCalls = 0;
  o.onPad = [&](const PadEvent& e) { events.push_back(e); };
  o.onPadAxes = [&](const PadAxes& a) { axes = a, ++axesCalls; };
  WindowLoop loop(engine, o);
  if (loop.Open() != 0) GTEST_SKIP() << "no window could be opened here";
  ASSERT_TRUE(loop.Frame());
  EXPECT_EQ(axesCalls, 0) << "no pad, no axes";

  Motors motors;
  SDL_VirtualJoystickDesc d;
  SDL_zero(d);
  d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  d.naxes = SDL_CONTROLLER_AXIS_MAX;
  d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  d.name = "Test Pad";
  d.userdata = &motors;
  d.Rumble = RecordRumble;
  const int index = SDL_JoystickAttachVirtualEx(&d);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* pad = SDL_JoystickOpen(index);
  ASSERT_NE(pad, nullptr);
  // A trigger's rest is -32768, not 0: a raw 0 would read as about half pressed. Both are set
  // before the first frame that sees the pad.
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, TriggerRaw(0));
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, TriggerRaw(0));
  ASSERT_TRUE(loop.Frame());
  GamepadSystem& pads = GamepadSystem::Of(engine);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].kind, PadEvent::Kind::Plugged);
  EXPECT_EQ(events[0].name, "Test Pad");
  EXPECT_EQ(pads.Connected(), 1);
  EXPECT_FALSE(pads.InUse()) << "plugged in is not picked up";
  EXPECT_EQ(axesCalls, 1);

  // The stick inside its dead zone, then past it; the trigger part way, then past half.
  struct Step {
    float stick, trigger;
    float wantX, wantTrigger;
    int triggerEvents;  // RightTrigger presses and releases so far
  };
  // The trigger has a smaller dead zone, 0.05, so 0.4 reads as 0.35 / 0.95, about 0.37. As a
  // button it goes down by 0.6 but is still down at 0.45 and up by 0.2, so a trigger hovering near
  // half does not flicker.
  const Step steps[] = {{0.1f, 0.02f, 0, 0, 0},
                        {0.6f, 0.4f, 0.5f, (0.4f - 0.05f) / 0.95f, 0},
                        {-1, 0.6f, -1, (0.6f - 0.05f) / 0.95f, 1},
                        {0, 0.45f, 0, (0.45f - 0.05f) / 0.95f, 1},  // not yet let go
                        {0, 0.2f, 0, (0.2f - 0.05f) / 0.95f, 2}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.trigger);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, Raw(s.stick));
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, TriggerRaw(s.trigger));
    ASSERT_TRUE(loop.Frame());
    EXPECT_NEAR(axes.leftX, s.wantX, 0.01f);
    EXPECT_NEAR(axes.rightTrigger, s.wantTrigger, 0.01f);
    // Counted over the whole list, which is not cleared between steps, so the expected numbers are
    // running totals.
    int triggerEvents = 0;
    for (const PadEvent& e : events)
      triggerEvents += e.kind == PadEvent::Kind::Button && e.button == PadButton::RightTrigger;
    EXPECT_EQ(triggerEvents, s.triggerEvents);
  }
  EXPECT_TRUE(pads.InUse()) << "the stick moved: the pad is in the player's hands";

  events.clear();
  // Press and release get a frame each.
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, 1);
  ASSERT_TRUE(loop.Frame());
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, 0);
  ASSERT_TRUE(loop.Frame());
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].button, PadButton::Start);
  EXPECT_TRUE(events[0].down);
  EXPECT_FALSE(events[1].down);
  EXPECT_EQ(pads.Label(PadButton::Start), "Menu");

  // The first strength drives the low motor: 0.5 of 0xFFFF is about 0x7FFF. The call reaches the
  // motors at once, without a frame.
  pads.Rumble(0.5f, 1, 0.2);
  ASSERT_EQ(motors.calls, 1);
  EXPECT_NEAR(motors.low, 0x7FFF, 2);
  EXPECT_EQ(motors.high, 0xFFFF);
  // No frame has run since the first rumble, so its 0.2 s are not over.
  pads.Rumble(0.2f, 0.2f, 0.1);
  EXPECT_EQ(motors.calls, 1) << "a weaker rumble does not cut a stronger one short";

  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_UP;
  key.key.keysym.sym = SDLK_UP;
  SDL_PushEvent(&key);
  ASSERT_TRUE(loop.Frame());
  EXPECT_FALSE(pads.InUse()) << "a key put the pad down";
  // Stronger than the first rumble, so only the pad being out of use can hold it back.
  pads.Rumble(1, 1, 0.5);
  EXPECT_EQ(motors.calls, 1) << "a pad put down does not rumble";

  events.clear();
  SDL_JoystickClose(pad);
  SDL_JoystickDetachVirtual(index);
  ASSERT_TRUE(loop.Frame());
  // Unplugging gives this one event and no button releases, as nothing was held.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, PadEvent::Kind::Unplugged);
  EXPECT_EQ(pads.Connected(), 0);
  loop.Close();
}

}  // namespace
}  // namespace tethered
