#include "runtime/tween/tween_manager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/render.h"
#include "platform/ui.h"
#include "runtime/tween/curves.h"
#include "runtime/tween/sine.h"

namespace tethered {

namespace {

using Op = TweenManager::Op;
enum class Prop : uint8_t { Position, Rotation, Scale, Alpha };
constexpr uint8_t kX = 1, kY = 2, kZ = 4;
// Slack for clocks summed from 1/60 s steps, so 60 frames make exactly one second.
constexpr double kTimeSlack = 1e-9;
constexpr size_t kPrefetchAhead = 8;  // tweens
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

// The axis a set of axes names when it names just one, 3 otherwise.
constexpr int kOnlyAxis[8] = {3, 0, 1, 3, 2, 3, 3, 3};

// `base` with the named axes taken from `v`; selects rather than branches.
Vec3 Mix(Vec3 base, Vec3 v, uint8_t axes) {
  return {axes & kX ? v.x : base.x, axes & kY ? v.y : base.y, axes & kZ ? v.z : base.z};
}

Graphic* FadeGraphic(GameObject& o) {
  if (auto* t = o.GetComponent<Text>()) return t;
  return o.GetComponent<Graphic>();
}

// A reference the frame loop reads without taking a strong hold: everything runs on one thread,
// and an unexpired weak pointer means the target is still owned, so `raw` stays valid until
// something runs that could destroy it.
template <class T>
struct Watched {
  T* raw = nullptr;
  std::weak_ptr<T> life;
  Watched() = default;
  explicit Watched(T& t) : raw(&t), life(t.template refAs<T>().weak()) {}
  T* get() const { return raw && !life.expired() && !raw->IsDestroyed() ? raw : nullptr; }
};

struct Parsed {
  Vec3 given{};
  uint8_t axes = 0;
  double time = 1;
  double delay = 0;
  tween::Ease ease = tween::Ease::easeOutExpo;
  tween::LoopType loop = tween::LoopType::none;
  bool local = false;
  bool ignoreTimeScale = false;
  bool unscaledDelay = false;
  std::string onComplete;
  GameObject* completeTarget = nullptr;
  bool completeTargetGiven = false;
};

}  // namespace

struct TweenManager::Impl {
  enum Flag : uint8_t {
    kRunning = 1,
    kDead = 2,
    kLocal = 4,
    kIgnoreTimeScale = 8,
    kWritten = 16,  // `rotationWritten` holds what this tween last set
    kUnscaledDelay = 32,
  };

  // What every frame reads and writes, kept small and together; the rest is in `Detail`, at
  // the same index.
  struct Run {
    GameObject* object = nullptr;
    std::weak_ptr<GameObject> life;  // `object` is valid while this has not expired
    double elapsed = 0;              // within one period for looping tweens
    double duration = 0;
    double rate = 0;  // 1 / duration
    double delayLeft = 0;
    Vec3 from{}, to{};
    Prop prop = Prop::Position;
    uint8_t axes = 0;
    uint8_t flags = 0;
    tween::Ease ease = tween::Ease::linear;
    tween::LoopType loop = tween::LoopType::none;

    GameObject* Target() const {
      return !life.expired() && !object->IsDestroyed() ? object : nullptr;
    }
  };

  struct Detail {
    // What a turn keeps from frame to frame, first. While nobody else turns the object the
    // angles of the axes the tween does not name are not read back from the rotation (Euler
    // angles do not survive that round trip: a pitch past 90 comes back as yaw and roll of 180).
    Quat rotationWritten{};  // what this tween last set
    // A turn of one axis: the rotation is cos * `alongCos` + sin * `alongSin` of that axis's
    // half angle, the others' held within them (the rotation is linear in each axis's pair).
    Quat alongCos{}, alongSin{};
    // Turns of more axes: the half-angle sines and cosines of all three, unnamed ones kept.
    float halfSin[3] = {}, halfCos[3] = {};
    uint64_t serial = 0;
    Op op = Op::MoveTo;
    Vec3 given{};
    Watched<Graphic> graphic;        // fades of interface elements
    Watched<MeshRenderer> renderer;  // fades of 3D objects: their material's alpha
    std::string onComplete;
    Ref<GameObject> completeTarget;
  };

  // The running tween (by serial) that drives each property of each object. Open addressing
  // with linear probing, so starting and stopping tweens allocates nothing once it has grown.
  class Drivers {
   public:
    // Makes `serial` the driver and returns the one it replaces, 0 when there was none.
    uint64_t Exchange(const GameObject* o, Prop p, uint64_t serial) {
      if ((used_ + 1) * 2 > slots_.size()) Grow();
      size_t i = Home(o, p);
      for (;; i = Next(i)) {
        Slot& s = slots_[i];
        if (!s.object) {
          s = {o, serial, p};
          ++used_;
          return 0;
        }
        if (s.object == o && s.prop == p) return std::exchange(s.serial, serial);
      }
    }
    // Forgets the driver of (o, p) if it is still `serial`.
    void Release(const GameObject* o, Prop p, uint64_t serial) {
      if (slots_.empty()) return;
      size_t i = Home(o, p);
      for (;; i = Next(i)) {
        Slot& s = slots_[i];
        if (!s.object) return;
        if (s.object == o && s.prop == p) break;
      }
      if (slots_[i].serial != serial) return;
      // Shift later members of the probe run back, so lookups need no tombstones.
      size_t hole = i;
      for (size_t j = Next(i); slots_[j].object; j = Next(j)) {
        size_t home = Home(slots_[j].object, slots_[j].prop);
        bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (stays) continue;
        slots_[hole] = slots_[j];
        hole = j;
      }
      slots_[hole] = {};
      --used_;
    }

   private:
    struct Slot {
      const GameObject* object = nullptr;
      uint64_t serial = 0;
      Prop prop = Prop::Position;
    };
    size_t Home(const GameObject* o, Prop p) const {
      uint64_t h = (reinterpret_cast<uintptr_t>(o) >> 4) * 4 + static_cast<uint64_t>(p);
      h *= 0x9E3779B97F4A7C15ull;
      return static_cast<size_t>(h >> 32) & (slots_.size() - 1);
    }
    size_t Next(size_t i) const { return (i + 1) & (slots_.size() - 1); }
    void Grow() {
      std::vector<Slot> old = std::move(slots_);
      slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
      used_ = 0;
      for (const Slot& s : old)
        if (s.object) Exchange(s.object, s.prop, s.serial);
    }
    std::vector<Slot> slots_;  // a power of two long
    size_t used_ = 0;
  };

  explicit Impl(Engine& e) : engine(e) {}

  Engine& engine;
  // Request order, which is also serial order: sweeping keeps it, so serials can be searched.
  std::vector<Run> runs;
  std::vector<Detail> details;
  Drivers drivers;
  uint64_t nextSerial = 1;
  size_t live = 0;
  size_t deadCount = 0;
  int completionDepth = 0;

  void Warn(Op op, const GameObject& o, const std::string& text) {
    engine.Get<Log>().Warning(std::string("tween ") + OpName(op) + " on \"" + o.Name() +
                              "\": " + text);
  }

  void Parse(Op op, const GameObject& target, const tween::Args& args, Parsed& r);
  void Add(Op op, GameObject& target, const tween::Args& args);
  void Start(size_t i);
  void Apply(size_t i, GameObject& o, Vec3 v);
  void Turn(size_t i, GameObject& o, Vec3 v);
  void Finish(size_t i);
  void Kill(size_t i);
  bool FadeLost(size_t i) const;
  size_t FindBySerial(uint64_t serial) const;  // runs.size() when gone
  void Update(const Time& time);
  void Sweep();

  float AlphaOf(const Detail& d) const {
    if (Graphic* g = d.graphic.get()) return g->color.a;
    if (MeshRenderer* r = d.renderer.get()) return r->material.color.a;
    return 1;
  }
  void SetAlpha(const Detail& d, float a) {
    if (Graphic* g = d.graphic.get()) g->color.a = a;
    if (MeshRenderer* r = d.renderer.get()) r->material.color.a = a;
  }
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
    } else if (n == "unscaleddelay") {
      flag(p, r.unscaledDelay);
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

  Run t;
  t.object = &target;
  t.life = target.ref().weak();
  t.prop = PropOf(op);
  t.axes = r.axes;
  if (r.local) t.flags |= kLocal;
  if (r.ignoreTimeScale) t.flags |= kIgnoreTimeScale;
  if (r.unscaledDelay) t.flags |= kUnscaledDelay;
  t.ease = r.ease;
  t.loop = r.loop;
  t.duration = r.time;
  t.rate = r.time > 0 ? 1 / r.time : 0;
  t.delayLeft = r.delay;

  Detail d;
  d.serial = nextSerial++;
  d.op = op;
  d.given = r.given;
  d.onComplete = std::move(r.onComplete);
  d.completeTarget = r.completeTarget ? r.completeTarget->ref() : target.ref();

  Transform& tr = target.transform();
  if (op == Op::FadeTo) {
    if (Graphic* g = FadeGraphic(target)) {
      d.graphic = Watched<Graphic>(*g);
    } else if (auto* mr = target.GetComponent<MeshRenderer>()) {
      d.renderer = Watched<MeshRenderer>(*mr);
    } else {
      Warn(op, target, "the object has nothing to fade (no image, text or mesh); nothing done");
      return;
    }
  } else if (op == Op::MoveFrom || op == Op::ScaleFrom) {
    // Jump to the given value now, before any delay, and come back to where it was.
    bool scale = op == Op::ScaleFrom;
    Vec3 cur = scale ? tr.LocalScale() : (r.local ? tr.LocalPosition() : tr.Position());
    t.to = cur;
    Vec3 placed = cur;
    for (int i = 0; i < 3; ++i)
      if (t.axes & (1 << i)) SetAxis(placed, i, Axis(d.given, i));
    if (t.axes) {
      if (scale)
        tr.SetLocalScale(placed);
      else if (r.local)
        tr.SetLocalPosition(placed);
      else
        tr.SetPosition(placed);
    }
  }

  runs.push_back(std::move(t));
  details.push_back(std::move(d));
  ++live;
  if (r.delay <= 0) Start(runs.size() - 1);
}

size_t TweenManager::Impl::FindBySerial(uint64_t serial) const {
  auto it = std::lower_bound(details.begin(), details.end(), serial,
                             [](const Detail& d, uint64_t s) { return d.serial < s; });
  return it != details.end() && it->serial == serial ? static_cast<size_t>(it - details.begin())
                                                     : runs.size();
}

void TweenManager::Impl::Kill(size_t i) {
  Run& t = runs[i];
  if (t.flags & kDead) return;
  t.flags |= kDead;
  --live;
  ++deadCount;
  if (t.flags & kRunning) drivers.Release(t.object, t.prop, details[i].serial);
}

// A fade whose graphic (or renderer) is gone has nothing left to act on.
bool TweenManager::Impl::FadeLost(size_t i) const {
  const Detail& d = details[i];
  return !d.graphic.get() && !d.renderer.get();
}

void TweenManager::Impl::Start(size_t i) {
  GameObject* o = runs[i].Target();
  if (!o || (runs[i].prop == Prop::Alpha && FadeLost(i))) {
    Kill(i);
    return;
  }
  Run& t = runs[i];
  Detail& d = details[i];
  // The newest tween to start on a property takes it over.
  if (uint64_t old = drivers.Exchange(t.object, t.prop, d.serial); old && old != d.serial) {
    size_t j = FindBySerial(old);
    if (j < runs.size()) Kill(j);
  }
  t.flags |= kRunning;

  const bool local = t.flags & kLocal;
  Transform& tr = o->transform();
  Vec3 cur;
  switch (t.prop) {
    case Prop::Position:
      cur = local ? tr.LocalPosition() : tr.Position();
      break;
    case Prop::Scale:
      cur = tr.LocalScale();
      break;
    case Prop::Rotation:
      cur = local ? tr.LocalEulerAngles() : tr.EulerAngles();
      break;
    case Prop::Alpha:
      cur = {AlphaOf(d), 0, 0};
      break;
  }
  t.from = cur;
  switch (d.op) {
    case Op::MoveFrom:
    case Op::ScaleFrom:
      break;  // `to` was taken when requested
    case Op::ScaleBy:
      t.to = cur;
      for (int a = 0; a < 3; ++a)
        if (t.axes & (1 << a)) SetAxis(t.to, a, Axis(cur, a) * Axis(d.given, a));
      break;
    case Op::RotateTo:
      t.to = cur;
      for (int a = 0; a < 3; ++a)
        if (t.axes & (1 << a))
          SetAxis(t.to, a, Axis(cur, a) + ShortestTurn(Axis(cur, a), Axis(d.given, a)));
      break;
    default:
      t.to = cur;
      for (int a = 0; a < 3; ++a)
        if (t.axes & (1 << a)) SetAxis(t.to, a, Axis(d.given, a));
      break;
  }
  if (t.duration <= 0) Finish(i);
}

// Sets the named axes of the tween's property to those of `v`. Placement inline, turns and
// fades (which need more) out of line.
inline void TweenManager::Impl::Apply(size_t i, GameObject& o, Vec3 v) {
  Run& t = runs[i];
  const uint8_t axes = t.axes;
  if (!axes) return;
  Transform& tr = o.transform();
  switch (t.prop) {
    case Prop::Position:
      // A root object's world position is its local one: no trip through the parent chain.
      if ((t.flags & kLocal) || !o.Parent())
        tr.SetLocalPosition(Mix(tr.LocalPosition(), v, axes));
      else
        tr.SetPosition(Mix(tr.Position(), v, axes));
      break;
    case Prop::Scale:
      tr.SetLocalScale(Mix(tr.LocalScale(), v, axes));
      break;
    case Prop::Rotation:
      Turn(i, o, v);
      break;
    case Prop::Alpha:
      SetAlpha(details[i], Mix({AlphaOf(details[i]), 0, 0}, v, axes).x);
      break;
  }
}

void TweenManager::Impl::Turn(size_t i, GameObject& o, Vec3 v) {
  Run& t = runs[i];
  Detail& d = details[i];
  const bool direct = (t.flags & kLocal) || !o.Parent();
  Transform& tr = o.transform();
  const Quat q = direct ? tr.LocalRotation() : tr.Rotation();
  const Quat& w = d.rotationWritten;
  const float dot = q.w * w.w + q.x * w.x + q.y * w.y + q.z * w.z;
  const bool ours = (t.flags & kWritten) && std::fabs(dot) > 1 - 1e-5f;
  const int one = kOnlyAxis[t.axes];
  const float angle[3] = {v.x, v.y, v.z};
  if (!ours) {
    const Vec3 e = Mix(q.ToEuler(), v, t.axes);
    const float all[3] = {e.x, e.y, e.z};
    for (int a = 0; a < 3; ++a) tween::SinCosDegrees(0.5f * all[a], d.halfSin[a], d.halfCos[a]);
    if (one < 3) {
      Vec3 s{d.halfSin[0], d.halfSin[1], d.halfSin[2]}, c{d.halfCos[0], d.halfCos[1], d.halfCos[2]};
      SetAxis(s, one, 0);
      SetAxis(c, one, 1);
      d.alongCos = Quat::EulerFromHalves(s, c);
      SetAxis(s, one, 1);
      SetAxis(c, one, 0);
      d.alongSin = Quat::EulerFromHalves(s, c);
    }
  }
  Quat turned;
  if (one < 3) {
    float s, c;
    tween::SinCosDegrees(0.5f * angle[one], s, c);
    const Quat& p = d.alongCos;
    const Quat& r = d.alongSin;
    turned = {c * p.w + s * r.w, c * p.x + s * r.x, c * p.y + s * r.y, c * p.z + s * r.z};
  } else {
    if (ours)
      for (int a = 0; a < 3; ++a)
        if (t.axes & (1 << a)) tween::SinCosDegrees(0.5f * angle[a], d.halfSin[a], d.halfCos[a]);
    turned = Quat::EulerFromHalves({d.halfSin[0], d.halfSin[1], d.halfSin[2]},
                                   {d.halfCos[0], d.halfCos[1], d.halfCos[2]});
  }
  if (direct) {
    tr.SetLocalRotationUnit(turned);
    d.rotationWritten = turned;
  } else {
    tr.SetRotation(turned);
    d.rotationWritten = tr.Rotation();
  }
  t.flags |= kWritten;
}

void TweenManager::Impl::Finish(size_t i) {
  if (GameObject* o = runs[i].Target()) Apply(i, *o, runs[i].to);
  std::string name = std::move(details[i].onComplete);
  Ref<GameObject> to = details[i].completeTarget;
  Kill(i);  // the records may move once the completion adds tweens
  if (name.empty()) return;
  GameObject* receiver = to.get();
  if (!receiver) return;
  if (completionDepth >= kMaxCompletionDepth) {
    engine.Get<Log>().Error("tween completion \"" + name + "\" on \"" + receiver->Name() +
                            "\" nests too deeply; dropped");
    return;
  }
  ++completionDepth;
  receiver->SendMessage(name);
  --completionDepth;
}

void TweenManager::Impl::Update(const Time& time) {
  // Tweens added by completions wait for the next frame; the end is fixed here.
  const size_t n = runs.size();
  const double scaled = time.deltaTime, unscaled = time.unscaledDeltaTime;
  for (size_t i = 0; i < n; ++i) {
    // The objects are scattered over the heap and each is read and written here: ask for one
    // a few tweens ahead, so it is on its way while this one is worked out. Only its address is
    // used: the object may be gone, which the loop finds out when it gets there.
    if (i + kPrefetchAhead < n) {
      const Run& ahead = runs[i + kPrefetchAhead];
      __builtin_prefetch(ahead.object);
      if (ahead.prop == Prop::Rotation) __builtin_prefetch(&details[i + kPrefetchAhead], 1);
    }
    // Records are reached by index again after anything that may run a completion, which may
    // add tweens and so move them.
    Run* t = &runs[i];
    if (t->flags & kDead) continue;
    GameObject* o = t->Target();
    if (!o || (t->prop == Prop::Alpha && FadeLost(i))) {
      Kill(i);
      continue;
    }
    // Like any behaviour of a hidden object, its tweens wait until it shows again.
    if (!o->ActiveSelf() || (o->Parent() && !o->ActiveInHierarchy())) continue;
    double step = (t->flags & kIgnoreTimeScale) ? unscaled : scaled;
    if (!(t->flags & kRunning)) {
      const double waited = (t->flags & kUnscaledDelay) ? unscaled : scaled;
      t->delayLeft -= waited;
      if (t->delayLeft > kTimeSlack) continue;
      // The part of this frame after the delay ran out already counts.
      double over = std::max(0.0, -t->delayLeft);
      step = waited > 0 ? step * std::min(1.0, over / waited) : 0;
      Start(i);
      t = &runs[i];
      if (t->flags & kDead) continue;
    }

    t->elapsed += step;
    double u;
    switch (t->loop) {
      case tween::LoopType::none:
      default:
        if (t->elapsed >= t->duration - kTimeSlack) {
          Finish(i);
          continue;
        }
        u = t->elapsed * t->rate;
        break;
      case tween::LoopType::loop:
        // Kept within one period by subtraction; only a step longer than a period divides.
        if (t->elapsed >= t->duration) {
          t->elapsed -= t->duration;
          if (t->elapsed >= t->duration) t->elapsed = std::fmod(t->elapsed, t->duration);
        }
        u = t->elapsed * t->rate;
        break;
      case tween::LoopType::pingPong: {
        const double period = 2 * t->duration;
        if (t->elapsed >= period) {
          t->elapsed -= period;
          if (t->elapsed >= period) t->elapsed = std::fmod(t->elapsed, period);
        }
        u = t->elapsed * t->rate;
        if (u > 1) u = 2 - u;  // the way back retraces the way there
        break;
      }
    }
    // Linear needs no curve call; its ends are those of every ease.
    const float f = float(u);
    const float e = t->ease != tween::Ease::linear ? tween::EaseAt(t->ease, f)
                    : !(f > 0)                     ? 0
                    : f >= 1                       ? 1
                                                   : f;
    Apply(i, *o, t->from + (t->to - t->from) * e);
  }
  Sweep();
}

void TweenManager::Impl::Sweep() {
  if (!deadCount) return;
  size_t kept = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].flags & kDead) continue;
    if (kept != i) {
      runs[kept] = std::move(runs[i]);
      details[kept] = std::move(details[i]);
    }
    ++kept;
  }
  runs.resize(kept);
  details.resize(kept);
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
  for (size_t i = 0; i < impl_->runs.size(); ++i)
    if (!(impl_->runs[i].flags & Impl::kDead) && impl_->runs[i].object == &target) impl_->Kill(i);
}

int TweenManager::Count(const GameObject& target) const {
  int n = 0;
  for (const auto& t : impl_->runs)
    if (!(t.flags & Impl::kDead) && t.object == &target && t.Target() == &target) ++n;
  return n;
}

size_t TweenManager::Size() const { return impl_->live; }

// ---------------------------------------------------------------- requests

namespace tween {

void MoveTo(GameObject& t, const Args& a) {
  t.engine().Get<TweenManager>().Request(Op::MoveTo, t, a);
}
void MoveFrom(GameObject& t, const Args& a) {
  t.engine().Get<TweenManager>().Request(Op::MoveFrom, t, a);
}
void RotateTo(GameObject& t, const Args& a) {
  t.engine().Get<TweenManager>().Request(Op::RotateTo, t, a);
}
void ScaleTo(GameObject& t, const Args& a) {
  t.engine().Get<TweenManager>().Request(Op::ScaleTo, t, a);
}
void ScaleFrom(GameObject& t, const Args& a) {
  t.engine().Get<TweenManager>().Request(Op::ScaleFrom, t, a);
}
void ScaleBy(GameObject& t, const Args& a) {
  t.engine().Get<TweenManager>().Request(Op::ScaleBy, t, a);
}
void FadeTo(GameObject& t, const Args& a) {
  t.engine().Get<TweenManager>().Request(Op::FadeTo, t, a);
}
void Stop(GameObject& target) { target.engine().Get<TweenManager>().StopAll(target); }
int Count(const GameObject& target) { return target.engine().Get<TweenManager>().Count(target); }

}  // namespace tween
}  // namespace tethered
