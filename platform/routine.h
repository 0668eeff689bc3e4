#pragma once
// Timed routines as C++20 coroutines:
//   Routine Blink() { for (;;) { Show(); co_await WaitForSeconds{0.5f}; Hide(); co_await
//   NextFrame{}; } } StartRoutine(Blink());
// A routine runs at once up to its first wait; the engine resumes it when the wait is over.
#include <cstdint>
#include <exception>
#include <utility>
#if __has_include(<coroutine>)
#include <coroutine>
namespace tethered::coro {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace tethered::coro
#else
// libc++ 13 (the browser build's) still keeps coroutines under std::experimental.
#include <experimental/coroutine>
namespace tethered::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace tethered::coro
#endif

namespace tethered {

using RoutineId = uint64_t;

class Routine {
 public:
  struct promise_type {
    double waitSeconds = 0;  // left to wait
    bool scaled = true;      // waits on scaled time
    bool nextFrame = false;  // waits for the next frame only
    Routine get_return_object() {
      return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
    }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle handle() const { return h_; }
  bool Done() const { return !h_ || h_.done(); }

 private:
  Handle h_{};
};

// Waits this many seconds of scaled time (or unscaled when `realtime`).
struct WaitForSeconds {
  float seconds = 0;
  bool realtime = false;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().waitSeconds = seconds;
    h.promise().scaled = !realtime;
    h.promise().nextFrame = false;
  }
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().waitSeconds = 0;
    h.promise().nextFrame = true;
  }
  void await_resume() const noexcept {}
};

}  // namespace tethered
