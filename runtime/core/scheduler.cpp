/*
 * Runs delayed calls and coroutine routines on behalf of components. Calls wait in a heap ordered
 * by due time; Run moves the due ones to running_, runs them, then steps the routines that are
 * ready. Cancelling and stopping only mark an entry, and Run removes it later, so both may be used
 * from inside a call or routine. Owners are held weakly, and an entry whose owner is gone or
 * destroyed is dropped without running.
 */
#include "runtime/core/scheduler.h"

#include <algorithm>

namespace tethered {

namespace {
// Frame times are sums of 1/60: compare with a little slack so 24 frames make 0.4 s.
constexpr double kSlack = 1e-7;
}  // namespace

Scheduler::~Scheduler() { Clear(); }

void Scheduler::Clear() {
  heap_.clear();
  // Reset together with the heap, because PendingCalls subtracts it from the heap's size.
  cancelled_ = 0;
  running_.clear();
  routines_.clear();
}

void Scheduler::Invoke(Component& owner, std::string_view operation, double seconds) {
  auto call = std::make_unique<Call>();
  // A negative delay counts as none.
  call->due = engine_.time().time + std::max(0.0, seconds);
  // Breaks ties: calls due at the same time run in the order they were queued.
  call->seq = seq_++;
  call->owner = owner.weak_from_this();
  call->key = &owner;
  call->operation = std::string(operation);
  heap_.push_back(std::move(call));
  std::push_heap(heap_.begin(), heap_.end(), Later{});
}

void Scheduler::Cancel(const Component& owner, std::string_view operation) {
  for (auto& c : heap_)
    if (!c->cancelled && c->key == &owner && c->operation == operation) {
      // Marked in place, since erasing from the middle would break the heap order. Each entry is
      // counted once: three queued and one cancelled give PendingCalls 2.
      c->cancelled = true;
      ++cancelled_;
    }
  // Calls already taken out of the heap for this pass; they are not part of cancelled_.
  for (auto& c : running_)
    if (c->key == &owner && c->operation == operation) c->cancelled = true;
}

void Scheduler::CancelAll(const Component& owner) {
  for (auto& c : heap_)
    if (!c->cancelled && c->key == &owner) {
      c->cancelled = true;
      ++cancelled_;
    }
  for (auto& c : running_)
    if (c->key == &owner) c->cancelled = true;
}

bool Scheduler::IsPending(const Component& owner, std::string_view operation) const {
  for (auto& c : heap_)
    if (!c->cancelled && c->key == &owner && c->operation == operation) return true;
  for (auto& c : running_)
    if (!c->cancelled && c->key == &owner && c->operation == operation) return true;
  return false;
}

RoutineId Scheduler::Start(Component& owner, Routine routine) {
  if (routine.Done()) return 0;
  auto e = std::make_unique<RoutineEntry>();
  e->id = nextRoutine_++;
  e->owner = owner.weak_from_this();
  e->key = &owner;
  e->routine = std::move(routine);
  // The entry lives on the heap, so this reference holds even if the routine starts others and
  // routines_ grows.
  RoutineEntry& ref = *e;
  routines_.push_back(std::move(e));
  // Runs at once up to its first wait, as callers expect.
  Resume(ref, engine_.time());
  return ref.id;
}

void Scheduler::Stop(RoutineId id) {
  // Only marked: a routine may stop itself, and its coroutine must not be destroyed while it runs.
  for (auto& r : routines_)
    if (r->id == id) r->dead = true;
}

void Scheduler::StopAll(const Component& owner) {
  for (auto& r : routines_)
    if (r->key == &owner) r->dead = true;
}

size_t Scheduler::RunningRoutines() const {
  return std::count_if(routines_.begin(), routines_.end(), [](auto& r) { return !r->dead; });
}

void Scheduler::Arm(RoutineEntry& r, const Time& time) {
  auto& p = r.routine.handle().promise();
  // Set at each wait, so a routine takes at most one step per frame, even with a wait of zero.
  r.startedFrame = time.frameCount;
  // -1 means the clock is not used; with both at -1 the routine is ready on the next frame. A
  // scaled wait of 0.5 begun at 2.0 resumes at 2.5.
  if (p.nextFrame) {
    r.resumeScaled = -1;
    r.resumeUnscaled = -1;
  } else if (p.scaled) {
    r.resumeScaled = time.time + p.waitSeconds;
    r.resumeUnscaled = -1;
  } else {
    r.resumeScaled = -1;
    r.resumeUnscaled = time.unscaledTime + p.waitSeconds;
  }
}

void Scheduler::Resume(RoutineEntry& r, const Time& time) {
  r.routine.handle().resume();
  if (r.routine.Done()) {
    r.dead = true;
    return;
  }
  Arm(r, time);
}

void Scheduler::Run(const Time& time) {
  // Take every call due now; calls queued while they run wait for the next frame.
  running_.clear();
  // The earliest call is in front, so the loop can stop at the first one not yet due. With the
  // slack, a call due at 0.4 is taken at 0.39999999.
  while (!heap_.empty() && heap_.front()->due <= time.time + kSlack) {
    std::pop_heap(heap_.begin(), heap_.end(), Later{});
    if (heap_.back()->cancelled)
      --cancelled_;
    else
      running_.push_back(std::move(heap_.back()));
    heap_.pop_back();
  }
  for (size_t i = 0; i < running_.size(); ++i) {
    Call& c = *running_[i];
    if (c.cancelled) continue;  // cancelled by an earlier call of this pass
    // Marked before it runs, so IsPending no longer reports it and the operation may queue itself
    // again.
    c.cancelled = true;
    // The locked pointer keeps the owner alive until the call returns.
    auto owner = c.owner.lock();
    if (!owner || owner->IsDestroyed()) continue;
    if (!owner->InvokeOperation(c.operation)) {
      engine_.Get<Log>().Error("delayed call of unknown operation \"" + c.operation + "\" on \"" +
                               owner->gameObject().Name() + "\"");
    }
  }
  running_.clear();

  // Routines: fix the end of the list; those started during the pass run next frame.
  const size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    // Reached by index, because a resumed routine may start another and make the vector
    // reallocate.
    RoutineEntry& r = *routines_[i];
    if (r.dead) continue;
    auto owner = r.owner.lock();
    if (!owner || owner->IsDestroyed()) {
      r.dead = true;
      continue;
    }
    if (r.startedFrame == time.frameCount) continue;
    bool ready = (r.resumeScaled < 0 && r.resumeUnscaled < 0) ||
                 (r.resumeScaled >= 0 && time.time + kSlack >= r.resumeScaled) ||
                 (r.resumeUnscaled >= 0 && time.unscaledTime + kSlack >= r.resumeUnscaled);
    if (ready) Resume(r, time);
  }
  // Dead entries go after the loop, so the indexes above stay valid.
  routines_.erase(
      std::remove_if(routines_.begin(), routines_.end(), [](auto& r) { return r->dead; }),
      routines_.end());
}

}  // namespace tethered
