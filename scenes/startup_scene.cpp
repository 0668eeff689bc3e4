/*
 * Builds the first scene: a canvas with a loading overlay, an object that carries AdManager, and a
 * second object for the ad service bridge. AdManager is given the overlay, the package name and,
 * in test mode, a different next scene; the bridge gets its app key and is marked to stay when
 * scenes change.
 */
#include "ads/ad_service_bridge.h"
#include "platform/ads.h"
#include "platform/links.h"
#include "scenes/level_scene.h"
#include "scenes/scenes.h"
#include "scenes/ui_builder.h"
#include "shell/ad_manager.h"
#include "shell/keep_across_scenes.h"
#include "uimotion/cross_fade.h"

namespace tethered::scenes {

void BuildStartupScene(Engine& e) {
  GameObject& canvas = MakeCanvas(e, "Canvas");
  GameObject& loading = Overlay(e, canvas, "LoadingImage", {0.08f, 0.11f, 0.2f, 1});
  AddText(e, loading, "Title", "TETHERED", {0, 120}, {1400, 220}, 160, {1, 0.85f, 0.25f, 1}).bold =
      true;
  auto& blink = AddText(e, loading, "LoadingText", "Loading...", {0, -140}, {800, 90}, 60)
                    .gameObject()
                    .AddComponent<CrossFade>();
  blink.loop = true;
  blink.delayTime = 0;
  // The overlay starts inactive; AdManager receives a reference to it below.
  loading.SetActive(false);

  GameObject& manager = e.CreateObject("AdManager");
  auto& ads = manager.AddComponent<AdManager>();
  ads.loadingimage = loading.ref();
  ads.PackageName = PackageNameSetting(&e.Get<Log>());
  // The developers' test mode goes straight to the level.
  if (LevelSceneTestMode().enabled) ads.nextScene = kLevelScene;

  // The bridge serves every scene for the rest of the run.
  GameObject& bridge = e.CreateObject("AdServiceBridge");
  bridge.AddComponent<KeepAcrossScenes>();
  bridge.AddComponent<AdServiceBridge>().appKey = AdAppKeySetting(&e.Get<Log>());
}

}  // namespace tethered::scenes
