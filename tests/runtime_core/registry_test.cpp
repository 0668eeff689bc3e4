// The engine's one registry: services by their own type, systems made on first use, and the
// scenes' managers, which the design's class-wide names only look up.
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine.h"
#include "platform/instance.h"

namespace tethered {
namespace {

class Counted : public EngineSystem {
 public:
  explicit Counted(Engine&) { ++made; }
  static inline int made = 0;
};

class Manager : public Component {
 public:
  static constexpr Registered<Manager> _instance{};
  void Awake() override { engine().Provide(refAs<Manager>()); }
};

class Remembered : public Component {
 public:
  static constexpr KeptRegistered<Remembered> _instance{};
  int value = 0;
  void Awake() override { engine().Keep(std::static_pointer_cast<Remembered>(shared_from_this())); }
};

struct Clock {
  int ticks = 0;
};

TEST(Registry, ASystemIsMadeOnceOnItsFirstUseAndFoundAfter) {
  Counted::made = 0;
  Engine e;
  EXPECT_EQ(e.Find<Counted>(), nullptr);  // Find never makes one
  Counted& first = e.Get<Counted>();
  EXPECT_EQ(&e.Get<Counted>(), &first);
  EXPECT_EQ(e.Find<Counted>(), &first);
  EXPECT_EQ(Counted::made, 1);
}

TEST(Registry, AServiceIsFoundByTheTypeItWasProvidedAsUntilWithdrawn) {
  Engine e;
  Clock clock;
  e.Provide(&clock);
  EXPECT_EQ(&e.Get<Clock>(), &clock);
  e.Withdraw<Clock>();
  EXPECT_EQ(e.Find<Clock>(), nullptr);
  // The core's own services stand in a bare engine.
  EXPECT_NE(e.Find<Log>(), nullptr);
  EXPECT_NE(e.Find<EventLog>(), nullptr);
}

TEST(Registry, AManagerIsGoneWithItsObjectAndItsClassWideNameSaysSo) {
  Engine e;
  GameObject& o = e.CreateObject("m");
  Manager& m = o.AddComponent<Manager>();
  EXPECT_EQ(Manager::_instance.get(), &m);
  EXPECT_EQ(e.Find<Manager>(), &m);
  e.Destroy(o);
  EXPECT_FALSE(Manager::_instance);
  EXPECT_EQ(e.Find<Manager>(), nullptr);
  // The next scene's manager takes the place.
  Manager& next = e.CreateObject("m2").AddComponent<Manager>();
  EXPECT_EQ(Manager::_instance.get(), &next);
}

TEST(Registry, AKeptManagerIsReadableAfterItsObjectIsGoneButNoLongerLive) {
  Engine e;
  Remembered& r = e.CreateObject("r").AddComponent<Remembered>();
  r.value = 5;
  EXPECT_EQ(Remembered::_instance.live(), &r);
  e.Destroy(r.gameObject());
  ASSERT_NE(Remembered::_instance.get(), nullptr);
  EXPECT_EQ(Remembered::_instance.get()->value, 5);
  EXPECT_EQ(Remembered::_instance.live(), nullptr);
}

TEST(Registry, ANewEngineSeesNoneOfTheLastEnginesManagers) {
  auto first = std::make_unique<Engine>();
  first->CreateObject("m").AddComponent<Manager>();
  first->CreateObject("r").AddComponent<Remembered>().value = 3;
  first.reset();
  Engine second;
  EXPECT_FALSE(Manager::_instance);
  EXPECT_FALSE(Remembered::_instance);
  EXPECT_EQ(second.Find<Manager>(), nullptr);
}

TEST(Registry, AClassWideNameLooksInTheCurrentEngineFirstThenInAnotherLiveOne) {
  Engine game;
  Manager& m = game.CreateObject("m").AddComponent<Manager>();
  Engine other;  // current from now on, and without a manager
  EXPECT_EQ(Manager::_instance.get(), &m);
  Manager& own = other.CreateObject("m").AddComponent<Manager>();
  EXPECT_EQ(Manager::_instance.get(), &own);
}

}  // namespace
}  // namespace tethered
