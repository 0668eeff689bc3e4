#include "level/chain_link.h"

#include <algorithm>
#include <cmath>

#include "level/course_info.h"
#include "level/game_manager.h"
#include "level/level_events.h"
#include "level/player_manager.h"
#include "platform/vehicle.h"

namespace tethered {

bool ChainLink::isLevelFail = false;

void ChainLink::Start() {
  isLevelFail = false;
  if (auto* page = LevelFail.get()) page->SetActive(false);
  AllChild.clear();
  joints_.clear();
  for (GameObject* child : gameObject().Children()) {
    AllChild.push_back(child->ref());
    joints_.push_back(child->GetComponents<Joint>().size());
  }
  islinkedCount = static_cast<int>(AllChild.size());
  tension_ = 0;
  torn_ = false;
  restLie_ = Lie();
}

bool ChainLink::Whole(size_t index) const {
  GameObject* link = AllChild[index].get();
  if (!link || joints_[index] == 0) return false;
  return link->GetComponents<Joint>().size() >= joints_[index];
}

bool ChainLink::OffTheDeck(GameObject& body, const GameObject* level) {
  auto* car = body.GetComponent<VehicleController>();
  auto* course = level ? level->GetComponent<CourseInfo>() : nullptr;
  if (!car || !course || course->centreLine.size() < 2) return false;
  for (int i = 0; i < car->WheelCount(); ++i)
    if (car->WheelGrounded(i)) return false;
  // Below the surface: a body on the road rides with its origin above it, even on a crest.
  Vec3 p = body.transform().Position();
  return p.y < course->NearestTo(p).point.y - 0.3f;
}

void ChainLink::Update() {
  FollowTension();
  bool allWhole = true;
  for (size_t i = 0; i < AllChild.size(); ++i) {
    if (!Whole(i)) {
      allWhole = false;
      continue;
    }
    if (checklinkCount >= islinkedCount) checklinkCount = 0;
    ++checklinkCount;
  }
  // The running count alone can read full with links missing: it stands still when a yank has
  // broken a joint on every link at once, and comes round to full every few frames with one
  // link gone. So the links themselves say whether the chain is whole.
  GameManager* gm = GameManager::_instance.get();
  GameObject* body = gm ? gm->PlayerBody() : nullptr;
  const bool off = body && OffTheDeck(*body, gm->myLevel.get());
  if (off) fellOff_ = true;
  // The partner pushed or dragged off the edge is as much a fall as the player's own.
  GameObject* partner = gm ? gm->aiVehicle.get() : nullptr;
  const bool partnerOff = partner && OffTheDeck(*partner, gm->myLevel.get());
  if (partnerOff) partnerFellOff_ = true;
  if (allWhole) {
    tornAt_ = -1;
    if (!off) fellOff_ = false;
    if (!partnerOff) partnerFellOff_ = false;
    return;
  }
  if (isLevelFail || !gm || gm->isLevelComplete) return;
  const double now = engine().time().time;
  if (tornAt_ < 0) {
    tornAt_ = now;
    ShowBreak();
  }
  // A fall tore it: the ground contact that follows decides, and a continue mends the chain.
  // The player's vehicle may stay on the road when the partner fell: that is the crash.
  if (partnerFellOff_ && !fellOff_) {
    PlayerManager::RegisterCrash(engine());
    return;
  }
  if (fellOff_ || now - tornAt_ < kFallGraceSeconds) return;
  EmitOutcome(engine(), "chain");
  gm->Invoke("ShowLevelFailPopUp", static_cast<float>(std::max(0.0, tornAt_ + 2 - now)));
  isLevelFail = true;
}

void ChainLink::Relay() {
  tornAt_ = -1;
  fellOff_ = partnerFellOff_ = false;
}

float ChainLink::Lie() const {
  // Each joint's anchor in chain order: the hook on the player's side, the links' meeting
  // points, the hook on the computer's side.
  std::vector<Vec3> points;
  for (const Ref<GameObject>& ref : AllChild)
    if (GameObject* link = ref.get())
      for (Joint* j : link->GetComponents<Joint>())
        points.push_back(link->transform().TransformPoint(j->anchor));
  if (points.size() < 2) return 1;
  float along = 0;
  for (size_t i = 1; i < points.size(); ++i) along += (points[i] - points[i - 1]).Length();
  if (along <= 1e-4f) return 1;
  return std::min(1.0f, (points.back() - points.front()).Length() / along);
}

float ChainLink::Load() const {
  float most = 0;
  for (const Ref<GameObject>& ref : AllChild)
    if (GameObject* link = ref.get())
      for (Joint* j : link->GetComponents<Joint>())
        if (std::isfinite(j->breakForce) && j->breakForce > 0)
          most = std::max(most, j->CurrentForce() / j->breakForce);
  return std::min(most, 1.0f);
}

float ChainLink::Straightness() const {
  float room = 1 - restLie_;
  if (room <= 1e-4f) return 0;
  return std::clamp((Lie() - restLie_) / room, 0.0f, 1.0f);
}

void ChainLink::FollowTension() {
  for (size_t i = 0; i < AllChild.size(); ++i)
    if (!Whole(i)) {
      torn_ = true;
      tension_ = 1;
      return;
    }
  // Whole again after a continue mended it: the gauge reads the new chain from slack.
  if (torn_) {
    torn_ = false;
    tension_ = 0;
  }
  const float dt = static_cast<float>(engine().time().deltaTime);
  if (dt <= 0) return;
  const float target = std::max(Load(), straightShare * Straightness());
  const float time = target > tension_ ? riseTime : fallTime;
  tension_ += (target - tension_) * (time > 0 ? 1 - std::exp(-dt / time) : 1.0f);
}

void ChainLink::ShowBreak() {
  GameObject* effect = breakEffect.get();
  if (!effect) return;
  for (size_t i = 0; i < AllChild.size(); ++i) {
    if (Whole(i)) continue;
    if (GameObject* link = AllChild[i].get())
      effect->transform().SetPosition(link->transform().Position());
    break;
  }
  effect->SetActive(true);
}

void ChainLayout::Start() {
  poses_.clear();
  if (GameManager* gm = GameManager::_instance.get()) {
    if (!playerBody)
      if (GameObject* b = gm->PlayerBody()) playerBody = b->ref();
    if (!aiBody) aiBody = gm->aiVehicle;
  }
  GameObject* player = playerBody.get();
  if (!player) return;
  float mass = 0;
  for (GameObject* b : {player, aiBody.get()})
    if (auto* rb = b ? b->GetComponent<Rigidbody>() : nullptr) mass += rb->Mass();
  float force = breakForce * std::max(1.0f, mass / referenceMass);
  for (GameObject* link : gameObject().Children())
    for (Joint* j : link->GetComponents<Joint>()) j->breakForce = force;
  Quat inv = player->transform().Rotation().Inverse();
  Vec3 origin = player->transform().Position();
  auto keep = [&](GameObject& o) {
    poses_.push_back(
        {o.ref(), inv.Rotate(o.transform().Position() - origin), inv * o.transform().Rotation()});
  };
  if (auto* ai = aiBody.get()) keep(*ai);
  for (GameObject* link : gameObject().Children()) keep(*link);
  joints_.clear();
  for (GameObject* link : gameObject().Children())
    for (Joint* j : link->GetComponents<Joint>())
      joints_.push_back({link->ref(), j->refAs<Joint>(), j->connectedBody, j->anchor, j->axis,
                         j->angularLowerLimit, j->angularUpperLimit, j->breakForce});
}

void ChainLayout::LayAround(Vec3 position, Quat rotation) {
  if (auto* link = gameObject().GetComponent<ChainLink>()) link->Relay();
  for (auto& p : poses_) {
    GameObject* o = p.object.get();
    if (!o) continue;
    if (auto* rb = o->GetComponent<Rigidbody>()) {
      rb->SetVelocity({});
      rb->SetAngularVelocity({});
      rb->SetKinematic(true);
    }
    o->transform().SetPosition(position + rotation.Rotate(p.position));
    o->transform().SetRotation(rotation * p.rotation);
    if (auto* car = o->GetComponent<VehicleController>()) {
      car->RepairNow();
      car->SetCurrentSpeedKmh(0);
    }
  }
}

void ChainLayout::Release() {
  for (auto& p : poses_)
    if (GameObject* o = p.object.get())
      if (auto* rb = o->GetComponent<Rigidbody>()) rb->SetKinematic(false);
  Rejoin();
}

void ChainLayout::Rejoin() {
  // Called once the links lie still where they lay at the start, so each new joint takes up the
  // same hold as the one it replaces.
  for (auto& s : joints_) {
    GameObject* link = s.link.get();
    if (!link || s.joint || !s.connectedBody) continue;
    auto& j = link->AddComponent<Joint>();
    j.connectedBody = s.connectedBody;
    j.anchor = s.anchor;
    j.axis = s.axis;
    j.angularLowerLimit = s.lower;
    j.angularUpperLimit = s.upper;
    j.breakForce = s.breakForce;
    s.joint = j.refAs<Joint>();
  }
}

void ChainEnd::Fasten(Rigidbody& body) {
  GameObject* l = link.get();
  if (!l) return;
  auto& j = l->AddComponent<Joint>();
  j.connectedBody = body.refAs<Rigidbody>();
  j.anchor = linkAnchor;
  j.breakForce = breakForce;
  j.angularLowerLimit = -angularLimit;
  j.angularUpperLimit = angularLimit;
}

}  // namespace tethered
