#include "runtime/tween/tween_manager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render.h"
#include "platform/ui.h"

namespace tethered {

namespace {

using Op = TweenManager::Op;
enum class Prop : uint8_t { Position, Rotation, Scale, Alpha };
constexpr uint8_t kX = 1, kY = 2, kZ = 4;
// Slack for clocks summed from 1/60 s steps, so 60 frames make exactly one second.
constexpr double kTimeSlack = 1e-9;
// Completions that start finished tweens that complete again nest; a cycle of them is a bug.
constexpr int kMaxCompletionDepth = 32;

const char* OpName(Op op) {
  switch (op) {
    case Op::MoveTo:
      return "MoveTo";
    case Op::MoveFrom:
      return "MoveFrom";
    case Op::RotateTo:
      return "RotateTo";
    case Op::ScaleTo:
      return "ScaleTo";
    case Op::ScaleFrom:
      return "ScaleFrom";
    case Op::ScaleBy:
      return "ScaleBy";
    case Op::FadeTo:
      return "FadeTo";
  }
  return "?";
}

Prop PropOf(Op op) {
  switch (op) {
    case Op::MoveTo:
    case Op::MoveFrom:
      return Prop::Position;
    case Op::RotateTo:
      return Prop::Rotation;
    case Op::ScaleTo:
    case Op::ScaleFrom:
    case Op::ScaleBy:
      return Prop::Scale;
    case Op::FadeTo:
      return Prop::Alpha;
  }
  return Prop::Position;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

float Axis(const Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
void SetAxis(Vec3& v, int i, float f) { (i == 0 ? v.x : i == 1 ? v.y : v.z) = f; }

// Signed turn from `from` to `to` in degrees, in [-180, 180].
float ShortestTurn(float from, float to) {
  float d = std::fmod(to - from, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  return d;
}

Graphic* FadeGraphic(GameObject& o) {
  if (auto* t = o.GetComponent<Text>()) return t;
  return o.GetComponent<Graphic>();
}

template <class Tw>
float AlphaOf(const Tw& t) {
  if (Graphic* g = t.graphic.get()) return g->color.a;
  if (MeshRenderer* r = t.renderer.get()) return r->material.color.a;
  return 1;
}

template <class Tw>
void SetAlpha(Tw& t, float a) {
  if (Graphic* g = t.graphic.get()) g->color.a = a;
  if (MeshRenderer* r = t.renderer.get()) r->material.color.a = a;
}

struct Parsed {
  Vec3 given{};
  uint8_t axes = 0;
  double time = 1;
  double delay = 0;
  tween::Ease ease = tween::Ease::easeOutExpo;
  tween::LoopType loop = tween::LoopType::none;
  bool local = false;
  bool ignoreTimeScale = false;
  std::string onComplete;
  GameObject* completeTarget = nullptr;
  bool completeTargetGiven = false;
};

}  // namespace

struct TweenManager::Impl {
  struct Tween {
    uint64_t serial = 0;
    Ref<GameObject> target;
    const GameObject* raw = nullptr;
    Ref<Graphic> graphic;        // fades of interface elements
    Ref<MeshRenderer> renderer;  // fades of 3D objects: their material's alpha
    Op op = Op::MoveTo;
    Prop prop = Prop::Position;
    uint8_t axes = 0;
    bool local = false;
    bool ignoreTimeScale = false;
    bool running = false;
    bool dead = false;
    bool haveWritten = false;
    tween::Ease ease = tween::Ease::linear;
    tween::LoopType loop = tween::LoopType::none;
    Vec3 given{};
    Vec3 from{}, to{};
    // Euler angles do not survive a round trip through a rotation unchanged (a pitch past 90
    // comes back as yaw and roll of 180); while nobody else turns the object we keep ours.
    Vec3 eulerWritten{};
    Quat rotationWritten{};
    double duration = 0;
    double delayLeft = 0;
    double elapsed = 0;
    std::string onComplete;
    Ref<GameObject> completeTarget;
  };

  struct Key {
    const GameObject* object;
    Prop prop;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return std::hash<const void*>()(k.object) * 31 + static_cast<size_t>(k.prop);
    }
  };

  explicit Impl(Engine& e) : engine(e) {}

  Engine& engine;
  // Request order, which is also serial order: sweeping keeps it, so serials can be searched.
  std::vector<Tween> tweens;
  // The running tween that drives each property of each object.
  std::unordered_map<Key, uint64_t, KeyHash> drivers;
  uint64_t nextSerial = 1;
  size_t live = 0;
  size_t deadCount = 0;
  int completionDepth = 0;

  void Warn(Op op, const GameObject& o, const std::string& text) {
    engine.log().Warning(std::string("tween ") + OpName(op) + " on \"" + o.Name() + "\": " + text);
  }

  void Parse(Op op, const GameObject& target, const tween::Args& args, Parsed& r);
  void Add(Op op, GameObject& target, const tween::Args& args);
  void Start(size_t i);
  void Advance(size_t i, double dt);
  void Apply(Tween& t, GameObject& o, float e, bool end);
  void Finish(size_t i);
  void Kill(Tween& t);
  Tween* FindBySerial(uint64_t serial);
  void Update(const Time& time);
  void Sweep();
};

void TweenManager::Impl::Parse(Op op, const GameObject& target, const tween::Args& args,
                               Parsed& r) {
  const Prop prop = PropOf(op);
  auto number = [&](const tween::Param& p, double& out) {
    if (auto* d = std::get_if<double>(&p.value)) {
      if (std::isfinite(*d)) {
        out = *d;
        return true;
      }
    }
    Warn(op, target, "parameter \"" + p.name + "\" wants a finite number; ignored");
    return false;
  };
  auto flag = [&](const tween::Param& p, bool& out) {
    if (auto* b = std::get_if<bool>(&p.value))
      out = *b;
    else if (auto* d = std::get_if<double>(&p.value))
      out = *d != 0;
    else
      Warn(op, target, "parameter \"" + p.name + "\" wants true or false; ignored");
  };
  auto notHere = [&](const tween::Param& p) {
    Warn(op, target, "parameter \"" + p.name + "\" does not apply here; ignored");
  };

  // A whole vector first, so single axes named alongside it win whatever their order.
  for (const auto& p : args) {
    std::string n = Lower(p.name);
    if (n != "position" && n != "rotation") continue;
    bool fits =
        (n == "position" && prop == Prop::Position) || (n == "rotation" && prop == Prop::Rotation);
    if (!fits) {
      notHere(p);
      continue;
    }
    if (auto* v = std::get_if<Vec3>(&p.value)) {
      r.given = *v;
      r.axes = kX | kY | kZ;
    } else {
      Warn(op, target, "parameter \"" + p.name + "\" wants a Vec3; ignored");
    }
  }
  for (const auto& p : args) {
    std::string n = Lower(p.name);
    if (n == "position" || n == "rotation") continue;
    if (n == "x" || n == "y" || n == "z") {
      if (prop == Prop::Alpha) {
        notHere(p);
        continue;
      }
      double d;
      if (!number(p, d)) continue;
      int i = n[0] - 'x';
      SetAxis(r.given, i, static_cast<float>(d));
      r.axes |= static_cast<uint8_t>(1 << i);
    } else if (n == "alpha" || n == "a") {
      if (prop != Prop::Alpha) {
        notHere(p);
        continue;
      }
      double d;
      if (!number(p, d)) continue;
      r.given.x = static_cast<float>(d);
      r.axes = kX;
    } else if (n == "time" || n == "delay") {
      double d;
      if (!number(p, d)) continue;
      if (d < 0) {
        Warn(op, target, "parameter \"" + p.name + "\" is negative; 0 used");
        d = 0;
      }
      (n == "time" ? r.time : r.delay) = d;
    } else if (n == "easetype") {
      if (auto* e = std::get_if<tween::Ease>(&p.value)) {
        r.ease = *e;
      } else if (auto* s = std::get_if<std::string>(&p.value)) {
        if (auto e = tween::EaseFromName(*s)) {
          r.ease = *e;
        } else {
          Warn(op, target, "unknown ease \"" + *s + "\"; linear used");
          r.ease = tween::Ease::linear;
        }
      } else {
        Warn(op, target, "parameter \"" + p.name + "\" wants an ease name; ignored");
      }
    } else if (n == "looptype") {
      if (auto* l = std::get_if<tween::LoopType>(&p.value)) {
        r.loop = *l;
      } else if (auto* s = std::get_if<std::string>(&p.value)) {
        std::string ls = Lower(*s);
        if (ls == "none")
          r.loop = tween::LoopType::none;
        else if (ls == "loop")
          r.loop = tween::LoopType::loop;
        else if (ls == "pingpong")
          r.loop = tween::LoopType::pingPong;
        else
          Warn(op, target, "unknown loop type \"" + *s + "\"; none used");
      } else {
        Warn(op, target, "parameter \"" + p.name + "\" wants a loop type; ignored");
      }
    } else if (n == "islocal") {
      flag(p, r.local);
    } else if (n == "ignoretimescale") {
      flag(p, r.ignoreTimeScale);
    } else if (n == "oncomplete") {
      if (auto* s = std::get_if<std::string>(&p.value))
        r.onComplete = *s;
      else
        Warn(op, target, "parameter \"" + p.name + "\" wants an operation name; ignored");
    } else if (n == "oncompletetarget") {
      if (auto* o = std::get_if<GameObject*>(&p.value)) {
        r.completeTarget = *o;
        r.completeTargetGiven = true;
      } else {
        Warn(op, target, "parameter \"" + p.name + "\" wants a scene object; ignored");
      }
    } else {
      Warn(op, target, "unknown parameter \"" + p.name + "\" ignored");
    }
  }
  if (r.completeTargetGiven && !r.completeTarget)
    Warn(op, target, "onCompleteTarget is null; the tweened object is told instead");
  if (r.loop != tween::LoopType::none && r.time <= 0) {
    Warn(op, target, "a looping tween needs a time above 0; it is set at once instead");
    r.loop = tween::LoopType::none;
    r.onComplete.clear();  // looping tweens never complete
  }
}

void TweenManager::Impl::Add(Op op, GameObject& target, const tween::Args& args) {
  if (target.IsDestroyed()) return;
  Parsed r;
  Parse(op, target, args, r);

  Tween t;
  t.serial = nextSerial++;
  t.target = target.ref();
  t.raw = &target;
  t.op = op;
  t.prop = PropOf(op);
  t.axes = r.axes;
  t.local = r.local;
  t.ignoreTimeScale = r.ignoreTimeScale;
  t.ease = r.ease;
  t.loop = r.loop;
  t.given = r.given;
  t.duration = r.time;
  t.delayLeft = r.delay;
  t.onComplete = std::move(r.onComplete);
  t.completeTarget = r.completeTarget ? r.completeTarget->ref() : target.ref();

  Transform& tr = target.transform();
  if (op == Op::FadeTo) {
    if (Graphic* g = FadeGraphic(target)) {
      t.graphic = g->refAs<Graphic>();
    } else if (auto* mr = target.GetComponent<MeshRenderer>()) {
      t.renderer = mr->refAs<MeshRenderer>();
    } else {
      Warn(op, target, "the object has nothing to fade (no image, text or mesh); nothing done");
      return;
    }
  } else if (op == Op::MoveFrom || op == Op::ScaleFrom) {
    // Jump to the given value now, before any delay, and come back to where it was.
    bool scale = op == Op::ScaleFrom;
    Vec3 cur = scale ? tr.LocalScale() : (t.local ? tr.LocalPosition() : tr.Position());
    t.to = cur;
    Vec3 placed = cur;
    for (int i = 0; i < 3; ++i)
      if (t.axes & (1 << i)) SetAxis(placed, i, Axis(t.given, i));
    if (t.axes) {
      if (scale)
        tr.SetLocalScale(placed);
      else if (t.local)
        tr.SetLocalPosition(placed);
      else
        tr.SetPosition(placed);
    }
  }

  tweens.push_back(std::move(t));
  ++live;
  if (r.delay <= 0) Start(tweens.size() - 1);
}

TweenManager::Impl::Tween* TweenManager::Impl::FindBySerial(uint64_t serial) {
  auto it = std::lower_bound(tweens.begin(), tweens.end(), serial,
                             [](const Tween& t, uint64_t s) { return t.serial < s; });
  return it != tweens.end() && it->serial == serial ? &*it : nullptr;
}

void TweenManager::Impl::Kill(Tween& t) {
  if (t.dead) return;
  t.dead = true;
  --live;
  ++deadCount;
  if (t.running) {
    auto it = drivers.find({t.raw, t.prop});
    if (it != drivers.end() && it->second == t.serial) drivers.erase(it);
  }
}

void TweenManager::Impl::Start(size_t i) {
  Tween& t = tweens[i];
  GameObject* o = t.target.get();
  if (!o || (t.op == Op::FadeTo && !t.graphic.alive() && !t.renderer.alive())) {
    Kill(t);
    return;
  }
  // The newest tween to start on a property takes it over.
  auto [it, inserted] = drivers.try_emplace(Key{t.raw, t.prop}, t.serial);
  if (!inserted) {
    if (Tween* old = FindBySerial(it->second); old && old != &t) Kill(*old);
    drivers[{t.raw, t.prop}] = t.serial;
  }
  t.running = true;

  Transform& tr = o->transform();
  Vec3 cur;
  switch (t.prop) {
    case Prop::Position:
      cur = t.local ? tr.LocalPosition() : tr.Position();
      break;
    case Prop::Scale:
      cur = tr.LocalScale();
      break;
    case Prop::Rotation:
      cur = t.local ? tr.LocalEulerAngles() : tr.EulerAngles();
      break;
    case Prop::Alpha:
      cur = {AlphaOf(t), 0, 0};
      break;
  }
  t.from = cur;
  switch (t.op) {
    case Op::MoveFrom:
    case Op::ScaleFrom:
      break;  // `to` was taken when requested
    case Op::ScaleBy:
      t.to = cur;
      for (int a = 0; a < 3; ++a)
        if (t.axes & (1 << a)) SetAxis(t.to, a, Axis(cur, a) * Axis(t.given, a));
      break;
    case Op::RotateTo:
      t.to = cur;
      for (int a = 0; a < 3; ++a)
        if (t.axes & (1 << a))
          SetAxis(t.to, a, Axis(cur, a) + ShortestTurn(Axis(cur, a), Axis(t.given, a)));
      break;
    default:
      t.to = cur;
      for (int a = 0; a < 3; ++a)
        if (t.axes & (1 << a)) SetAxis(t.to, a, Axis(t.given, a));
      break;
  }
  if (t.duration <= 0) Finish(i);
}

void TweenManager::Impl::Apply(Tween& t, GameObject& o, float e, bool end) {
  if (!t.axes) return;
  auto mix = [&](Vec3 base) {
    for (int a = 0; a < 3; ++a)
      if (t.axes & (1 << a)) {
        float f = Axis(t.from, a), to = Axis(t.to, a);
        SetAxis(base, a, end ? to : f + (to - f) * e);
      }
    return base;
  };
  Transform& tr = o.transform();
  switch (t.prop) {
    case Prop::Position:
      if (t.local)
        tr.SetLocalPosition(mix(tr.LocalPosition()));
      else
        tr.SetPosition(mix(tr.Position()));
      break;
    case Prop::Scale:
      tr.SetLocalScale(mix(tr.LocalScale()));
      break;
    case Prop::Rotation: {
      Quat q = t.local ? tr.LocalRotation() : tr.Rotation();
      Vec3 base;
      float dot = q.w * t.rotationWritten.w + q.x * t.rotationWritten.x +
                  q.y * t.rotationWritten.y + q.z * t.rotationWritten.z;
      if (t.haveWritten && std::fabs(dot) > 1 - 1e-5f)
        base = t.eulerWritten;
      else
        base = q.ToEuler();
      Vec3 euler = mix(base);
      if (t.local)
        tr.SetLocalEulerAngles(euler);
      else
        tr.SetEulerAngles(euler);
      t.eulerWritten = euler;
      t.rotationWritten = t.local ? tr.LocalRotation() : tr.Rotation();
      t.haveWritten = true;
      break;
    }
    case Prop::Alpha:
      SetAlpha(t, mix({AlphaOf(t), 0, 0}).x);
      break;
  }
}

void TweenManager::Impl::Finish(size_t i) {
  Tween& t = tweens[i];
  if (GameObject* o = t.target.get()) Apply(t, *o, 1, true);
  std::string name = std::move(t.onComplete);
  Ref<GameObject> to = t.completeTarget;
  Kill(t);  // `t` may move once the completion adds tweens
  if (name.empty()) return;
  GameObject* receiver = to.get();
  if (!receiver) return;
  if (completionDepth >= kMaxCompletionDepth) {
    engine.log().Error("tween completion \"" + name + "\" on \"" + receiver->Name() +
                       "\" nests too deeply; dropped");
    return;
  }
  ++completionDepth;
  receiver->SendMessage(name);
  --completionDepth;
}

void TweenManager::Impl::Advance(size_t i, double dt) {
  Tween& t = tweens[i];
  t.elapsed += dt;
  double c = t.elapsed / t.duration;
  double u;
  switch (t.loop) {
    case tween::LoopType::none:
      if (t.elapsed >= t.duration - kTimeSlack) {
        Finish(i);
        return;
      }
      u = c;
      break;
    case tween::LoopType::loop:
      u = c - std::floor(c);
      break;
    case tween::LoopType::pingPong: {
      double p = std::fmod(c, 2.0);
      u = p <= 1 ? p : 2 - p;  // the way back retraces the way there
      break;
    }
    default:
      u = c;
      break;
  }
  if (GameObject* o = t.target.get()) Apply(t, *o, tween::Evaluate(t.ease, float(u)), false);
}

void TweenManager::Impl::Update(const Time& time) {
  // Tweens added by completions wait for the next frame; the end is fixed here.
  const size_t n = tweens.size();
  for (size_t i = 0; i < n; ++i) {
    Tween& t = tweens[i];
    if (t.dead) continue;
    GameObject* o = t.target.get();
    if (!o || (t.op == Op::FadeTo && !t.graphic.alive() && !t.renderer.alive())) {
      Kill(t);
      continue;
    }
    // Like any behaviour of a hidden object, its tweens wait until it shows again.
    if (!o->ActiveInHierarchy()) continue;
    const double runStep = t.ignoreTimeScale ? time.unscaledDeltaTime : time.deltaTime;
    double step = runStep;
    if (!t.running) {
      t.delayLeft -= time.deltaTime;
      if (t.delayLeft > kTimeSlack) continue;
      // The part of this frame after the delay ran out already counts.
      double over = std::max(0.0, -t.delayLeft);
      step = time.deltaTime > 0 ? runStep * std::min(1.0, over / time.deltaTime) : 0;
      Start(i);
      if (tweens[i].dead) continue;
    }
    Advance(i, step);
  }
  Sweep();
}

void TweenManager::Impl::Sweep() {
  if (!deadCount) return;
  tweens.erase(std::remove_if(tweens.begin(), tweens.end(), [](const Tween& t) { return t.dead; }),
               tweens.end());
  deadCount = 0;
}

// ---------------------------------------------------------------- TweenManager

TweenManager::TweenManager(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}
TweenManager::~TweenManager() = default;

void TweenManager::Advance(const Time& time) { impl_->Update(time); }

void TweenManager::Request(Op op, GameObject& target, const tween::Args& args) {
  impl_->Add(op, target, args);
}

void TweenManager::StopAll(GameObject& target) {
  for (auto& t : impl_->tweens)
    if (!t.dead && t.raw == &target) impl_->Kill(t);
}

int TweenManager::Count(const GameObject& target) const {
  int n = 0;
  for (auto& t : impl_->tweens)
    if (!t.dead && t.raw == &target && t.target.get() == &target) ++n;
  return n;
}

size_t TweenManager::Size() const { return impl_->live; }

// ---------------------------------------------------------------- requests

namespace tween {

void MoveTo(GameObject& t, const Args& a) { t.engine().tweens().Request(Op::MoveTo, t, a); }
void MoveFrom(GameObject& t, const Args& a) { t.engine().tweens().Request(Op::MoveFrom, t, a); }
void RotateTo(GameObject& t, const Args& a) { t.engine().tweens().Request(Op::RotateTo, t, a); }
void ScaleTo(GameObject& t, const Args& a) { t.engine().tweens().Request(Op::ScaleTo, t, a); }
void ScaleFrom(GameObject& t, const Args& a) { t.engine().tweens().Request(Op::ScaleFrom, t, a); }
void ScaleBy(GameObject& t, const Args& a) { t.engine().tweens().Request(Op::ScaleBy, t, a); }
void FadeTo(GameObject& t, const Args& a) { t.engine().tweens().Request(Op::FadeTo, t, a); }
void Stop(GameObject& target) { target.engine().tweens().StopAll(target); }
int Count(const GameObject& target) { return target.engine().tweens().Count(target); }

}  // namespace tween
}  // namespace tethered
