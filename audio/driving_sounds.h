#pragma once
// The sounds of driving, each from a source on the object that makes it: the engines, the
// tyres, the wind, impacts and the chain. Their sources pause while the game's time stands
// still, and they follow the effect pool's mute switch as well as the listener volume.
#include <string>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/vehicle.h"

namespace tethered {

// Readies a source for a driving sound: held while time stands still, muted with the pool.
void PrepareDrivingSource(AudioSource& source);
// Starts `clip` once on top of what `source` plays, or (`loop`) as its own looping clip, and
// writes a "sound" event naming the clip and the source's object. False when the voice limit
// dropped it or the source is switched off.
bool StartDrivingSound(AudioSource& source, const ClipRef& clip, float volume, bool loop = false);

// What the driving sounds share: one source and its clip, and the pool's mute switch.
class DrivingSound : public Component {
 public:
  Ref<AudioSource> source;
  ClipRef clip;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  AudioSource* Source() const { return source.get(); }
  // Scaled seconds since the last frame, so a stopped game holds every level where it is.
  float Dt() const;

 private:
  void Unsubscribe();
  int muteSub_ = 0;
};

// A vehicle's engine: a loop whose pitch and loudness follow the speed and the gas. With a
// listener it is also panned to where it is and softened by distance (the computer's).
class EngineSound : public DrivingSound {
 public:
  float idlePitch = 0.8f;
  float topPitch = 2.0f;
  float topSpeedKmh = 90;
  float idleVolume = 0.3f;
  float fullVolume = 0.75f;
  float volumeScale = 1;     // the computer's engine sits under the player's
  Ref<GameObject> listener;  // when set: pan and distance from it
  float fullDistance = 6;    // metres within which distance takes nothing off

  void Start() override;
  void Update() override;
  // Where pitch and loudness are heading for the vehicle as it is now.
  float TargetPitch() const;
  float TargetVolume() const;

 private:
  VehicleController* Car() const;
  float pitch_ = 0;
  float volume_ = 0;
  bool started_ = false;
};

// The tyres squealing on hard steering, hard braking or a sideways slide.
class TyreSound : public DrivingSound {
 public:
  float startAt = 0.12f;    // intensity that starts the squeal
  float Intensity() const;  // 0..1 for the vehicle as it is now
  void Update() override;

 private:
  float level_ = 0;
};

// Air rushing past, rising with speed.
class WindSound : public DrivingSound {
 public:
  float fromKmh = 12;
  float fullKmh = 80;
  float maxVolume = 0.5f;
  float TargetVolume() const;
  void Update() override;

 private:
  float level_ = 0;
};

// A knock whose loudness follows how hard the object met the other collider.
class ImpactSound : public DrivingSound {
 public:
  float minSpeed = 0.6f;  // m/s of closing speed below which a touch is silent
  float fullSpeed = 8;    // m/s that sounds at full volume
  float lastVolume = 0;   // of the last impact heard
  bool rumbles = false;   // the player's own body: a knock is felt in the pad's motors too
  static float VolumeFor(float closingSpeed, float minSpeed, float fullSpeed);
  void OnCollisionEnter(const Collision& collision) override;
  bool WantsUpdate() const override { return false; }
};

// The chain: a creak each time it pulls tight, and one snap when it breaks, at the link that
// gave way. Its links are the object's children. How tight is read from how straight the links
// lie (1 a straight line) against how they lay when the chain was made, hanging in its slack.
class ChainSound : public DrivingSound {
 public:
  ClipRef snapClip;
  float creakMargin = 0.02f;  // creaks once it lies within this of its first lie, or straighter
  float rearmMargin = 0.05f;  // and must sag this far below it before it creaks again
  float minGap = 1.0f;        // seconds between creaks
  int snaps = 0;              // snaps heard: at most one

  // The distance between the end links over the length along the links.
  float Straightness() const;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Snap(GameObject* link);
  int breakListener_ = 0;
  bool rumbled_ = false;
  float rest_ = 1;
  bool armed_ = false;
  float sinceCreak_ = 1e9f;
};

}  // namespace tethered
