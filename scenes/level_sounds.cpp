#include "scenes/level_sounds.h"

#include "audio/driving_sounds.h"
#include "scenes/sound_bank.h"

namespace tethered::scenes {

namespace {

template <class T>
T& AddSound(GameObject& object, const ClipRef& clip) {
  auto& source = object.AddComponent<AudioSource>();
  source.SetPausesWithTime(true);
  auto& sound = object.AddComponent<T>();
  sound.source = source.refAs<AudioSource>();
  sound.clip = clip;
  return sound;
}

}  // namespace

void AddPlayerSounds(Engine& e, GameObject& body) {
  AddSound<EngineSound>(body, LoadSound(e, "engine_loop.wav"));
  AddSound<TyreSound>(body, LoadSound(e, "tyre_squeal.wav"));
  AddSound<WindSound>(body, LoadSound(e, "wind.wav"));
  AddSound<ImpactSound>(body, LoadSound(e, "impact_body.wav")).rumbles = true;
}

void AddComputerSounds(Engine& e, GameObject& body, GameObject* listener) {
  auto& engine = AddSound<EngineSound>(body, LoadSound(e, "engine_loop.wav"));
  engine.volumeScale = 0.55f;
  // A different engine note from the player's, so the two are told apart.
  engine.idlePitch = 0.7f;
  engine.topPitch = 1.8f;
  if (listener) engine.listener = listener->ref();
  AddSound<ImpactSound>(body, LoadSound(e, "impact_body.wav"));
}

void AddChainSounds(Engine& e, GameObject& root) {
  ClipRef clank = LoadSound(e, "impact_link.wav");
  for (GameObject* link : root.Children()) {
    auto& impact = AddSound<ImpactSound>(*link, clank);
    // The links are light and bounce on the road: only a real knock is heard.
    impact.minSpeed = 1.0f;
    impact.fullSpeed = 10;
  }
  auto& chain = AddSound<ChainSound>(root, LoadSound(e, "chain_creak.wav"));
  chain.snapClip = LoadSound(e, "chain_snap.wav");
}

}  // namespace tethered::scenes
