#pragma once
// Sharing the game: on a desktop the text goes to the clipboard (the game tells the player it
// was copied), on a phone the platform's share sheet shows it. Headless keeps the request.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tethered {

class Engine;

enum class ShareOutcome {
  Copied,  // on the clipboard
  Shown,   // handed to the platform's share sheet
  Failed,
};

// Shares the text through the platform's means (set by the window loop); headless, or with no
// means set, it is only recorded and counts as copied. Records it in the event trace as a
// "share" event either way.
ShareOutcome ShareText(Engine& engine, std::string_view text);

// Every request of this engine, in order.
const std::vector<std::string>& ShareRequests(Engine& engine);

// How the platform shares; the window loop installs the clipboard.
using ShareMeans = std::function<ShareOutcome(const std::string& text)>;
void UseShareMeans(Engine& engine, ShareMeans means);

}  // namespace tethered
