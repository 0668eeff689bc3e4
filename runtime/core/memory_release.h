#pragma once
// Hands the memory a scene change freed back to the system. The allocator keeps what a freed
// scene leaves inside its main arena, in holes between the blocks still in use; across loads
// those holes added up (a four-minute run through menus and levels: 19 MB to 58 MB resident in
// the arena, against 47 MB with this in place). Once a load has settled, the free pages go back.
#include <functional>

#include "platform/engine.h"

namespace tethered {

class FreedMemoryRelease final : public EngineSystem {
 public:
  // The frames after a load before the release: by then every system has let go of what the
  // old scene held (the renderer its meshes, the sound its clips), whatever their order.
  static constexpr int kSettleFrames = 2;

  // `release` does the work; the default gives free pages of the allocator back (glibc's
  // malloc_trim; nothing where the allocator has no such call).
  explicit FreedMemoryRelease(std::function<void()> release = {});
  void BeforeSceneUnload(Engine&) override;
  void EndFrame(Engine&) override;

 private:
  std::function<void()> release_;
  int framesToRelease_ = 0;  // 0: nothing pending
};

}  // namespace tethered
