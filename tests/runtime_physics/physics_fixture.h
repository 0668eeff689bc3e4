#pragma once
// A headless world with every service, a ground and boxes to drop on it, and a component that
// writes down the contact moments its object receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "runtime/root/runtime_engine.h"

namespace tethered::testing {

// Writes down every contact moment its object receives.
class Recorder : public Component {
 public:
  std::vector<std::string> collisionTags;  // the other object's tag
  std::vector<std::string> triggerNames;   // the other collider's object name
  std::vector<Collision> collisions;
  void OnCollisionEnter(const Collision& c) override {
    collisionTags.push_back(c.gameObject->Tag());
    collisions.push_back(c);
  }
  void OnTriggerEnter(Collider& other) override {
    triggerNames.push_back(other.gameObject().Name());
  }
  bool WantsUpdate() const override { return false; }
};

class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsTest() { engine.Get<Log>().SetEcho(false); }

  GameObject& Ground(bool mesh = false) {
    GameObject& g = engine.CreateObject("GroundPlane");
    g.SetTag("Ground");
    if (mesh) {
      auto& m = g.AddComponent<MeshCollider>();
      m.vertices = {{-50, 0, -50}, {50, 0, -50}, {-50, 0, 50}, {50, 0, 50}};
      m.indices = {0, 2, 1, 1, 2, 3};
    } else {
      g.transform().SetPosition({0, -1, 0});
      g.AddComponent<BoxCollider>().size = {100, 2, 100};
    }
    return g;
  }

  Rigidbody& Box(const std::string& name, Vec3 at, float mass = 1) {
    GameObject& o = engine.CreateObject(name);
    o.transform().SetPosition(at);
    auto& rb = o.AddComponent<Rigidbody>();
    rb.SetMass(mass);
    o.AddComponent<BoxCollider>();
    return rb;
  }

  void Run(double seconds) { engine.RunFor(seconds); }

  RuntimeEngine engine;
};

}  // namespace tethered::testing
