/*
 * Records the text of each share request, emits a "share" event, then hands the text to the
 * installed means, if there is one. The free functions all reach one Sharer through engine.Get, so
 * means must be set before the first share that should use them.
 */
#include "platform/share.h"

#include "platform/engine.h"

namespace tethered {

namespace {

class Sharer : public EngineSystem {
 public:
  explicit Sharer(Engine& engine) : engine_(engine) {}

  ShareOutcome Share(std::string_view text) {
    std::string t(text);
    requests_.push_back(t);
    engine_.Get<EventLog>().Emit("share", {{"text", t}});
    // Without means the request has still been recorded and emitted, and the caller gets Copied.
    if (!means_) return ShareOutcome::Copied;
    const ShareOutcome r = means_(t);
    if (r == ShareOutcome::Failed) engine_.Get<Log>().Warning("could not share the game's address");
    return r;
  }
  const std::vector<std::string>& Requests() const { return requests_; }
  void SetMeans(ShareMeans means) { means_ = std::move(means); }

 private:
  Engine& engine_;
  ShareMeans means_;
  std::vector<std::string> requests_;
};

}  // namespace

ShareOutcome ShareText(Engine& engine, std::string_view text) {
  return engine.Get<Sharer>().Share(text);
}

const std::vector<std::string>& ShareRequests(Engine& engine) {
  return engine.Get<Sharer>().Requests();
}

void UseShareMeans(Engine& engine, ShareMeans means) {
  engine.Get<Sharer>().SetMeans(std::move(means));
}

}  // namespace tethered
