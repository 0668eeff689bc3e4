#include <algorithm>
#include <cmath>

#include "platform/render.h"
#include "platform/vehicle.h"

namespace tethered {
namespace {

constexpr float kPi = 3.14159265358979f;
// A focus that moves this far in one frame was put somewhere (a continue), not driven there.
constexpr float kJump = 20;
// How fast a partner that comes or goes is taken into, or out of, the framing (1/s).
constexpr float kPartnerBlend = 2;
// A partner this much higher or lower than the target has left the road, or the target has.
constexpr float kPartnerDrop = 3;
// Segments of the path searched behind and ahead of last frame's, so a pair on a deck that passes
// over another never jumps to the other.
constexpr size_t kSearchBack = 10, kSearchAhead = 40;

float WrapAngle(float a) {
  a = std::fmod(a + kPi, 2 * kPi);
  if (a < 0) a += 2 * kPi;
  return a - kPi;
}

Quat LookRotation(Vec3 dir) {
  Vec3 d = dir.Normalized();
  if (d.Length() == 0) return {};
  float yaw = std::atan2(d.x, d.z) * kRadToDeg;
  float pitch = std::asin(std::clamp(-d.y, -1.0f, 1.0f)) * kRadToDeg;
  return Quat::Euler({pitch, yaw, 0});
}

float Approach(float dt, float rate) { return 1 - std::exp(-rate * dt); }

}  // namespace

void ChaseCamera::SetTarget(GameObject* body) {
  target = body ? body->ref() : Ref<GameObject>();
  placed_ = false;
}

void ChaseCamera::SetPartner(GameObject* body) {
  partner = body ? body->ref() : Ref<GameObject>();
  placed_ = false;
}

void ChaseCamera::SetPath(std::vector<Vec3> points) {
  path_ = std::move(points);
  pathDistance_.assign(path_.size(), 0);
  for (size_t i = 1; i < path_.size(); ++i)
    pathDistance_[i] = pathDistance_[i - 1] + (path_[i] - path_[i - 1]).Length();
  pathIndex_ = 0;
  placed_ = false;
}

void ChaseCamera::Snap() { placed_ = false; }

Vec3 ChaseCamera::Focus(float dt, bool snap) {
  Vec3 tp = target.get()->transform().Position();
  GameObject* p = partner.get();
  bool near = false;
  if (p && p->ActiveInHierarchy()) {
    Vec3 off = p->transform().Position() - tp;
    near = off.Length() < partnerReach && std::abs(off.y) < kPartnerDrop;
    // A partner that is let go leaves from where it was last seen beside the target, so the
    // framing glides back to the target instead of following it down.
    if (near) partnerOffset_ = off;
  }
  float want = near ? 1.0f : 0.0f;
  partnerWeight_ =
      snap ? want : partnerWeight_ + (want - partnerWeight_) * Approach(dt, kPartnerBlend);
  Vec3 raw = tp + partnerOffset_ * (partnerShare * partnerWeight_);
  if (snap) {
    focus_ = raw;
  } else {
    // Horizontally the bodies glide; vertically their springs bob, which the view should not.
    focus_.x = raw.x;
    focus_.z = raw.z;
    focus_.y += (raw.y - focus_.y) * Approach(dt, positionSmoothing);
  }
  return focus_;
}

bool ChaseCamera::PathHeading(Vec3 focus, bool snap, float* heading) {
  if (path_.size() < 2) return false;
  const size_t segments = path_.size() - 1;
  size_t from = 0, to = segments;
  if (!snap) {
    from = pathIndex_ > kSearchBack ? pathIndex_ - kSearchBack : 0;
    to = std::min(segments, pathIndex_ + kSearchAhead);
  }
  float best = 1e30f, bestT = 0;
  size_t bestI = pathIndex_;
  for (size_t i = from; i < to; ++i) {
    Vec3 a = path_[i], ab = path_[i + 1] - a;
    float len2 = ab.Dot(ab);
    float t = len2 > 1e-6f ? std::clamp((focus - a).Dot(ab) / len2, 0.0f, 1.0f) : 0;
    float d = (a + ab * t - focus).Length();
    if (d < best) {
      best = d;
      bestI = i;
      bestT = t;
    }
  }
  if (best > pathReach) return false;
  pathIndex_ = bestI;
  auto pointAt = [&](float s) {
    s = std::clamp(s, 0.0f, pathDistance_.back());
    auto it = std::upper_bound(pathDistance_.begin(), pathDistance_.end(), s);
    size_t i =
        std::min<size_t>(std::max<ptrdiff_t>(it - pathDistance_.begin(), 1) - 1, segments - 1);
    float span = pathDistance_[i + 1] - pathDistance_[i];
    float t = span > 1e-6f ? (s - pathDistance_[i]) / span : 0;
    return Vec3::Lerp(path_[i], path_[i + 1], t);
  };
  float s = pathDistance_[bestI] + (pathDistance_[bestI + 1] - pathDistance_[bestI]) * bestT;
  // The chord from the pair's place on the road to a point ahead: in a bend it already turns,
  // by half the angle the road turns over the lead, whatever the bodies' heading.
  Vec3 chord = pointAt(s + pathLead) - pointAt(s);
  if (std::hypot(chord.x, chord.z) < 0.5f) chord = path_[segments] - path_[segments - 1];
  if (std::hypot(chord.x, chord.z) < 1e-3f) return false;
  *heading = std::atan2(chord.x, chord.z);
  return true;
}

float ChaseCamera::FitDistance() const {
  const Camera* cam = gameObject().GetComponentInChildren<Camera>();
  if (!cam || partnerWeight_ <= 0 || pairFill <= 0) return distance;
  float across = std::tan(cam->fieldOfView * 0.5f / kRadToDeg) * cam->Aspect() * pairFill;
  if (across <= 1e-3f) return distance;
  float fit = std::max(distance, pairWidth * 0.5f / across);
  return distance + (fit - distance) * partnerWeight_;
}

ChaseCamera::Aim ChaseCamera::Desired(float dt, bool snap) {
  GameObject* t = target.get();
  Vec3 focus = focus_;
  float want = heading_;
  if (!PathHeading(focus, snap, &want)) {
    Vec3 f = t->transform().Forward();
    if (std::hypot(f.x, f.z) > 1e-3f) want = std::atan2(f.x, f.z);
  }
  if (snap)
    heading_ = want;
  else
    heading_ = WrapAngle(heading_ + WrapAngle(want - heading_) * Approach(dt, rotationSmoothing));

  // Farther back for a pair on a narrow screen; higher by as much, so the view keeps its angle.
  float back = FitDistance();
  float up = distance > 1e-3f ? height * back / distance : height;
  Vec3 ahead{std::sin(heading_), 0, std::cos(heading_)};
  Aim aim;
  Vec3 eye = focus + Vec3{0, lookHeight, 0};
  aim.look = eye + ahead * lookAhead;
  aim.want = focus - ahead * back + Vec3{0, up, 0};

  RaycastQuery course;
  course.layerMask = courseLayers;
  course.staticOnly = true;
  // Something of the course between the pair and the camera: come in front of it.
  Vec3 toWant = aim.want - eye;
  RaycastHit hit;
  if (toWant.Length() > 1e-3f &&
      Physics::Raycast(engine(), eye, toWant, toWant.Length(), &hit, course))
    aim.want = hit.point + hit.normal * 0.3f;
  return aim;
}

void ChaseCamera::LateUpdate() {
  GameObject* t = target.get();
  if (!t) return;
  float dt = static_cast<float>(engine().time().deltaTime);
  Vec3 before = focus_;
  bool snap = !placed_;
  Vec3 focus = Focus(dt, snap);
  if (!snap && (focus - before).Length() > kJump) {
    snap = true;
    focus = Focus(dt, true);
  }
  Aim aim = Desired(dt, snap);
  // Carried along with the pair, so speed brings no lag; only changes of heading and height
  // are eased.
  Vec3 carried = transform().Position() + (focus - before);
  Vec3 pos = snap ? aim.want : Vec3::Lerp(carried, aim.want, Approach(dt, positionSmoothing));
  placed_ = true;

  // Keep clear of the surface below, measured from above the pair so a camera that has dipped
  // into a course piece still finds its top.
  RaycastQuery course;
  course.layerMask = courseLayers;
  course.staticOnly = true;
  float top = std::max(pos.y, focus.y + height) + 2;
  RaycastHit hit;
  Vec3 from{pos.x, top, pos.z};
  if (Physics::Raycast(engine(), from, {0, -1, 0}, top - pos.y + clearance, &hit, course) &&
      pos.y < hit.point.y + clearance)
    pos.y = hit.point.y + clearance;

  transform().SetPosition(pos);
  transform().SetRotation(LookRotation(aim.look - pos));
}

}  // namespace tethered
