/*
 * Runs the release callback once, a set number of frames after a scene unload.
 */
#include "runtime/core/memory_release.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tethered {

namespace {
void ReleaseFreePages() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}
}  // namespace

FreedMemoryRelease::FreedMemoryRelease(std::function<void()> release)
    : release_(release ? std::move(release) : ReleaseFreePages) {}

// Another unload during the countdown starts it again.
void FreedMemoryRelease::BeforeSceneUnload(Engine&) { framesToRelease_ = kSettleFrames; }

void FreedMemoryRelease::EndFrame(Engine&) {
  // From 2, the first EndFrame leaves 1 and the second releases.
  if (framesToRelease_ == 0 || --framesToRelease_ > 0) return;
  release_();
}

}  // namespace tethered
