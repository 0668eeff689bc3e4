#pragma once
// Tweens of position, rotation, scale and alpha, requested with named parameters:
//   tween::MoveTo(obj, {{"y", -500}, {"time", 0.4}, {"islocal", true}, {"easetype",
//   "easeOutSine"}});
// Parameter names match without regard to case; an unknown name or a value of the wrong kind is
// a warning in the log and is ignored. Numbers may be int, float or double alike. Axes a request
// does not name are not written at all, so whatever else moves them keeps doing so.
// "delay" counts scaled time unless "unscaleddelay" is true (interface motion on a page that
// shows while the game is stopped); "ignoretimescale" lets the running tween go on at time
// scale 0. When a tween starts running on a property (position, rotation, scale or alpha) of an
// object that another running tween drives, the older one stops there without completing.
// A tween with no delay starts within the request; with "time" 0 as well it lands (and sends
// "oncomplete") before the request returns. "oncomplete" names an operation sent with
// SendMessage to "onCompleteTarget" once a tween without a loop finishes; looping tweens never
// finish. Tweens of a hidden object wait until it shows again; a destroyed object's tweens end
// quietly.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/math.h"

namespace tethered {

class GameObject;

namespace tween {

enum class Ease {
  linear,
  easeInQuad,
  easeOutQuad,
  easeInOutQuad,
  easeInCubic,
  easeOutCubic,
  easeInOutCubic,
  easeInQuart,
  easeOutQuart,
  easeInOutQuart,
  easeInQuint,
  easeOutQuint,
  easeInOutQuint,
  easeInSine,
  easeOutSine,
  easeInOutSine,
  easeInExpo,
  easeOutExpo,
  easeInOutExpo,
  easeInCirc,
  easeOutCirc,
  easeInOutCirc,
  easeInBounce,
  easeOutBounce,
  easeInOutBounce,
  easeInBack,
  easeOutBack,
  easeInOutBack,
  easeInElastic,
  easeOutElastic,
  easeInOutElastic,
};
enum class LoopType { none, loop, pingPong };

std::optional<Ease> EaseFromName(std::string_view name);  // case-insensitive
std::string_view EaseName(Ease ease);
float Evaluate(Ease ease, float t);  // t in 0..1

using Value = std::variant<double, Vec3, std::string, bool, GameObject*, Ease, LoopType>;

struct Param {
  std::string name;
  Value value;
  Param(std::string_view n, int v) : name(n), value(double(v)) {}
  Param(std::string_view n, float v) : name(n), value(double(v)) {}
  Param(std::string_view n, double v) : name(n), value(v) {}
  Param(std::string_view n, Vec3 v) : name(n), value(v) {}
  Param(std::string_view n, const char* v) : name(n), value(std::string(v)) {}
  Param(std::string_view n, std::string v) : name(n), value(std::move(v)) {}
  Param(std::string_view n, bool v) : name(n), value(v) {}
  Param(std::string_view n, GameObject* v) : name(n), value(v) {}
  Param(std::string_view n, GameObject& v) : name(n), value(&v) {}
  Param(std::string_view n, Ease v) : name(n), value(v) {}
  Param(std::string_view n, LoopType v) : name(n), value(v) {}
};
using Args = std::vector<Param>;

// Defaults: "time" 1, "delay" 0, "easetype" easeOutExpo, "looptype" none, "islocal" false
// (move and rotate; scale is always local), "ignoretimescale" false, "onCompleteTarget" the
// tweened object.
void MoveTo(GameObject& target, const Args& args);
void MoveFrom(GameObject& target, const Args& args);  // jumps to the value, tweens back
// Euler degrees ("rotation" or "x", "y", "z"), the shortest way round on each axis.
void RotateTo(GameObject& target, const Args& args);
void ScaleTo(GameObject& target, const Args& args);
void ScaleFrom(GameObject& target, const Args& args);
void ScaleBy(GameObject& target, const Args& args);  // to the current scale times the factors
// "alpha" or "a": the colour alpha of the object's Text, else of its other Graphic (an Image).
void FadeTo(GameObject& target, const Args& args);
void Stop(GameObject& target);        // every tween of the object, no completion
int Count(const GameObject& target);  // tweens (running or delayed) on the object

}  // namespace tween
}  // namespace tethered
