#pragma once
// Owns every delayed call and timed routine, keyed by their owner. An owner's destruction
// cancels its entries; an entry cancelled during the pass that would run it does not run.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace tethered {

class Scheduler {
 public:
  explicit Scheduler(Engine& engine) : engine_(engine) {}
  ~Scheduler();

  void Invoke(Component& owner, std::string_view operation, double seconds);
  void Cancel(const Component& owner, std::string_view operation);
  void CancelAll(const Component& owner);
  bool IsPending(const Component& owner, std::string_view operation) const;
  size_t PendingCalls() const { return heap_.size() - cancelled_; }

  RoutineId Start(Component& owner, Routine routine);
  void Stop(RoutineId id);
  void StopAll(const Component& owner);
  size_t RunningRoutines() const;

  // Runs the delayed calls and routine steps that are due at the current frame time.
  void Run(const Time& time);
  void Clear();

 private:
  struct Call {
    double due;
    uint64_t seq;
    std::weak_ptr<Component> owner;
    const Component* key;
    std::string operation;
    bool cancelled = false;
  };
  struct Later {
    bool operator()(const std::unique_ptr<Call>& a, const std::unique_ptr<Call>& b) const {
      return a->due != b->due ? a->due > b->due : a->seq > b->seq;
    }
  };
  struct RoutineEntry {
    RoutineId id;
    std::weak_ptr<Component> owner;
    const Component* key;
    Routine routine;
    double resumeScaled = 0;
    double resumeUnscaled = 0;
    uint64_t startedFrame = 0;
    bool dead = false;
  };
  void Resume(RoutineEntry& r, const Time& time);
  void Arm(RoutineEntry& r, const Time& time);

  Engine& engine_;
  std::vector<std::unique_ptr<Call>> heap_;     // min-heap on (due, seq)
  size_t cancelled_ = 0;                        // cancelled entries still in the heap
  std::vector<std::unique_ptr<Call>> running_;  // the calls of the pass under way
  uint64_t seq_ = 0;
  std::vector<std::unique_ptr<RoutineEntry>> routines_;
  RoutineId nextRoutine_ = 1;
};

}  // namespace tethered
