/*
 * Simulates rewarded adverts on the device. Once Init accepts a key, a timer makes an advert
 * available, ShowRewarded spends it on an on-screen card, and the end of that show starts the next
 * load. BeginFrame drives both the load and the watch timers through Advance. Listeners are told
 * through a queue that Deliver empties at the start and end of a frame, so their handlers run
 * outside the state changes they report.
 */
#include "runtime/ads/local_advert_service.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/assets.h"
#include "platform/ui.h"
#include "runtime/ads/settings_file.h"

namespace tethered {

namespace {

constexpr int kNoAdvertLoaded = 1;

// The key is a secret of the real service: say what is wrong with it, never what it is.
const char* KeyProblem(std::string_view key, size_t maxLength) {
  if (key.empty()) return "no application key is set";
  if (key.size() > maxLength) return "the application key is too long";
  // Only bytes 0x21 to 0x7e pass, so a space, a trailing newline or a non-ASCII letter rejects the
  // key. A null result means the key is accepted.
  for (unsigned char c : key)
    if (c <= 0x20 || c >= 0x7f) return "the application key has characters it may not have";
  return nullptr;
}

GameObject& Element(Engine& e, GameObject& parent, const char* name, Vec2 position, Vec2 size) {
  GameObject& o = e.CreateObject(name, &parent);
  auto& rect = o.AddComponent<UIRect>();
  rect.size = size;
  o.transform().SetLocalPosition({position.x, position.y, 0});
  return o;
}

Text& Label(GameObject& o, const char* text, float fontSize) {
  auto& t = o.AddComponent<Text>();
  t.text = text;
  t.fontSize = fontSize;
  t.color = {1, 1, 1, 1};
  return t;
}

}  // namespace

LocalAdvertService::LocalAdvertService(Engine& engine) : engine_(engine) {}

// The card's objects belong to the engine, which takes them down before its systems.
LocalAdvertService::~LocalAdvertService() = default;

// Both the rewarded and the clicked notices carry this placement.
AdPlacement LocalAdvertService::DefaultPlacement() { return {"DefaultRewarded", "Reward", 1}; }

void LocalAdvertService::ValidateIntegration() {
  char line[200];
  std::snprintf(line, sizeof line,
                "advert service: local rewarded adverts, no network; integration ok (%s, %zu "
                "listener(s), load %g s, video %g s)",
                initialized_ ? "initialised" : "not initialised yet", listeners_.size(),
                kLoadSeconds, kVideoSeconds);
  engine_.Get<Log>().Info(line);
}

void LocalAdvertService::Init(std::string_view appKey) {
  if (initialized_) {
    engine_.Get<Log>().Warning("advert service: already initialised; the second start is ignored");
    return;
  }
  // A rejected key leaves initialized_ false, so a later call with a good key can still succeed.
  if (const char* problem = KeyProblem(appKey, kMaxKeyLength)) {
    engine_.Get<Log>().Warning(std::string("advert service: ") + problem +
                               " (TETHERED_AD_APP_KEY or \"appKey\" in assets/settings/ads.json); "
                               "rewarded adverts stay unavailable");
    return;
  }
  initialized_ = true;
  engine_.Get<Log>().Info("advert service: initialised; loading a rewarded advert");
  // Queued rather than called here, so a listener that subscribes after Init but before the next
  // Deliver still hears it.
  Queue([](const AdvertListener& l) {
    if (l.initCompleted) l.initCompleted();
  });
  StartLoading();
}

int LocalAdvertService::Subscribe(AdvertListener listener) {
  // Ids count upwards and are not handed out again after Unsubscribe, so an old id cannot remove a
  // newer listener.
  listeners_.emplace_back(++nextId_, std::move(listener));
  return nextId_;
}

void LocalAdvertService::Unsubscribe(int id) {
  std::erase_if(listeners_, [id](const auto& p) { return p.first == id; });
}

bool LocalAdvertService::IsRewardedAvailable() const {
  return initialized_ && available_ && !showing_;
}

void LocalAdvertService::ShowRewarded() {
  engine_.Get<EventLog>().Emit("advert", {{"what", "requested"}});
  // Also taken while a card is already up, so a second request fails without disturbing the first.
  if (!IsRewardedAvailable()) {
    engine_.Get<EventLog>().Emit("advert", {{"what", "unavailable"}});
    engine_.Get<Log>().Info("advert service: no rewarded advert to show");
    Queue([](const AdvertListener& l) {
      if (l.showFailed) l.showFailed({kNoAdvertLoaded, "no rewarded advert is loaded"});
    });
    return;
  }
  available_ = false;
  showing_ = true;
  // Both values must be reset before BuildCard, which ends by drawing them through RefreshCard;
  // otherwise the new card would open with the last one's progress.
  rewardEarned_ = false;
  watched_ = 0;
  BuildCard();
  engine_.Get<EventLog>().Emit("advert", {{"what", "shown"}});
  Queue([](const AdvertListener& l) {
    if (l.opened) l.opened();
  });
  Queue([](const AdvertListener& l) {
    if (l.started) l.started();
  });
  Queue([](const AdvertListener& l) {
    if (l.availabilityChanged) l.availabilityChanged(false);
  });
}

void LocalAdvertService::OnApplicationPause(bool paused) {
  // Repeated reports of the same state are dropped. While paused, Advance stops both timers, but
  // Deliver still hands out queued notices.
  if (paused == paused_) return;
  paused_ = paused;
  engine_.Get<Log>().Info(paused ? "advert service: application paused"
                                 : "advert service: application resumed");
}

void LocalAdvertService::BeginFrame(Engine& engine) {
  // Unscaled time keeps the advert running when the game's time scale is zero. Advancing first
  // lets notices raised here go out in the same frame.
  Advance(engine.time().unscaledDeltaTime);
  Deliver();
}

void LocalAdvertService::EndFrame(Engine&) { Deliver(); }

void LocalAdvertService::Deliver() {
  // Taking the queue away first means a notice raised by a handler waits for the next Deliver, so
  // handlers that keep raising notices cannot trap this loop.
  auto pending = std::move(queue_);
  queue_.clear();
  for (auto& notify : pending) {
    // The copy keeps the loop valid when a handler subscribes or unsubscribes. A listener added
    // during one notice misses it but hears the next one pending.
    auto listeners = listeners_;
    for (auto& [id, listener] : listeners) {
      // A handler may unsubscribe another listener; it hears nothing more.
      bool subscribed = std::any_of(listeners_.begin(), listeners_.end(),
                                    [id = id](const auto& p) { return p.first == id; });
      if (subscribed) notify(listener);
    }
  }
}

void LocalAdvertService::Advance(double dt) {
  // Written as a negation so that a NaN step is refused along with zero and negative ones.
  if (paused_ || !(dt > 0)) return;
  if (showing_) {
    if (!card_.root.alive()) {
      // Taken down from outside (the engine clearing everything): ends like an early close.
      engine_.Get<Log>().Warning("advert service: the advert card went away while shown");
      FinishShow();
      return;
    }
    watched_ += dt;
    // The small tolerance absorbs rounding in the summed frame times. The flag makes ended and
    // rewarded go out once per show, in that order, while the card stays up until it is closed.
    if (!rewardEarned_ && watched_ >= kVideoSeconds - 1e-9) {
      rewardEarned_ = true;
      engine_.Get<EventLog>().Emit("advert", {{"what", "rewarded"}});
      Queue([](const AdvertListener& l) {
        if (l.ended) l.ended();
      });
      Queue([p = DefaultPlacement()](const AdvertListener& l) {
        if (l.rewarded) l.rewarded(p);
      });
    }
    RefreshCard();
    return;
  }
  if (loading_) {
    loadLeft_ -= dt;
    if (loadLeft_ <= 1e-9) {
      loading_ = false;
      available_ = true;
      Queue([](const AdvertListener& l) {
        if (l.availabilityChanged) l.availabilityChanged(true);
      });
    }
  }
}

void LocalAdvertService::StartLoading() {
  loading_ = true;
  loadLeft_ = kLoadSeconds;
}

void LocalAdvertService::BuildCard() {
  Engine& e = engine_;
  GameObject& root = e.CreateObject("AdvertCard");
  root.AddComponent<Canvas>().sortOrder = kCardSortOrder;
  // Scene loads must not take the card from under a player watching it.
  e.DontDestroyOnLoad(root);

  // Covers the screen and takes every touch, so nothing of the game behind reacts.
  GameObject& overlay = e.CreateObject("AdvertOverlay", &root);
  overlay.AddComponent<Image>().color = {0, 0, 0, 0.85f};

  // The panel takes the taps through a see-through image; its face is a plain child, so it is
  // not drawn as a button (whose bevel would cut across a card this size).
  GameObject& panel = Element(e, root, "AdvertPanel", {0, 0}, {1100, 620});
  panel.AddComponent<Image>().color = {0, 0, 0, 0};
  GameObject& face = e.CreateObject("AdvertFace", &panel);
  auto& panelImage = face.AddComponent<Image>();
  panelImage.color = {0.13f, 0.15f, 0.2f, 1};
  panelImage.cornerRadius = 24;
  panelImage.raycastTarget = false;
  panel.AddComponent<Button>().AddListener([this] {
    if (!showing_) return;
    Queue([p = DefaultPlacement()](const AdvertListener& l) {
      if (l.clicked) l.clicked(p);
    });
  });

  GameObject& title = Element(e, panel, "AdvertTitle", {0, 190}, {1000, 120});
  Label(title, "Rewarded video", 72).bold = true;

  GameObject& barBack = Element(e, panel, "AdvertBarBack", {0, 10}, {900, 36});
  auto& back = barBack.AddComponent<Image>();
  back.color = {0.3f, 0.32f, 0.38f, 1};
  back.raycastTarget = false;
  GameObject& bar = e.CreateObject("AdvertBar", &barBack);
  auto& barImage = bar.AddComponent<Image>();
  barImage.color = {1, 0.8f, 0.2f, 1};
  barImage.fillMethod = FillMethod::Horizontal;
  barImage.fillAmount = 0;
  barImage.raycastTarget = false;

  GameObject& countdown = Element(e, panel, "AdvertCountdown", {0, -150}, {900, 90});
  auto& countdownText = Label(countdown, "", 56);

  GameObject& close = Element(e, root, "AdvertClose", {-40, -40}, {120, 120});
  auto& closeRect = *close.GetComponent<UIRect>();
  // With anchor and pivot on the same corner, the {-40, -40} offset is a margin from that corner,
  // and the button grows inwards when RefreshCard widens it.
  closeRect.anchor = {1, 1};
  closeRect.pivot = {1, 1};
  auto& closeImage = close.AddComponent<Image>();
  closeImage.color = {0.25f, 0.27f, 0.33f, 1};
  closeImage.cornerRadius = 60;
  close.AddComponent<Button>().AddListener([this] { CloseCard(); });
  GameObject& closeLabel = e.CreateObject("AdvertCloseLabel", &close);
  auto& closeText = Label(closeLabel, "X", 56);
  closeText.bold = true;

  card_.root = root.ref();
  card_.bar = barImage.refAs<Image>();
  card_.countdown = countdownText.refAs<Text>();
  card_.closeLabel = closeText.refAs<Text>();
  RefreshCard();
}

void LocalAdvertService::RefreshCard() {
  if (auto* bar = card_.bar.get())
    bar->fillAmount = static_cast<float>(std::min(1.0, watched_ / kVideoSeconds));
  if (auto* text = card_.countdown.get()) {
    if (rewardEarned_) {
      text->text = "Reward earned";
    } else {
      // Rounds up, so 2.3 seconds left reads 3. The tolerance stops a remainder a hair over 3 from
      // reading 4, and the floor of 1 keeps zero from showing before the reward is earned.
      int left = static_cast<int>(std::ceil(kVideoSeconds - watched_ - 1e-9));
      text->text = "Reward in " + std::to_string(std::max(left, 1));
    }
  }
  if (auto* label = card_.closeLabel.get()) {
    label->text = rewardEarned_ ? "Close" : "X";
    // The label's parent is the close button itself, which is widened to fit the longer word.
    if (auto* rect = label->gameObject().Parent()->GetComponent<UIRect>())
      rect->size = rewardEarned_ ? Vec2{240, 120} : Vec2{120, 120};
  }
}

void LocalAdvertService::CloseCard() {
  // A second tap after the card has closed must not queue another closed notice or restart the
  // load.
  if (!showing_) return;
  if (auto* root = card_.root.get()) engine_.Destroy(*root);
  FinishShow();
}

// Shared by the close button and by a card that vanished. Closed is queued whether or not the
// reward was earned, so listeners must rely on rewarded to grant anything.
void LocalAdvertService::FinishShow() {
  showing_ = false;
  card_ = {};
  if (!rewardEarned_) engine_.Get<Log>().Info("advert service: closed before the reward");
  Queue([](const AdvertListener& l) {
    if (l.closed) l.closed();
  });
  StartLoading();
}

AdvertService& Adverts(Engine& engine) { return engine.Get<LocalAdvertService>(); }

std::string AdAppKeySetting(Log* log) {
  return StringSetting("TETHERED_AD_APP_KEY", "settings/ads.json", "appKey", log);
}

}  // namespace tethered
