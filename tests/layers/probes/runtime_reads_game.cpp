// A runtime file that declares a game class itself (level/game_manager.h, out of its include
// root) and reads its flag: it compiles, and layers.module_links must refuse it.
namespace tethered {
struct GameManager {
  static bool cameFromMenu;
};
}  // namespace tethered

bool LayerProbeReadsTheGame() { return tethered::GameManager::cameFromMenu; }
