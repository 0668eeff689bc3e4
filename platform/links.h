#pragma once
// The link opener: app-store and web addresses handed to the platform's opener.
#include <string>
#include <string_view>
#include <vector>

#include "platform/signal.h"

namespace tethered {

class Engine;
class Log;

// Longest address the opener accepts.
inline constexpr size_t kMaxLinkLength = 2048;

// True for a "market://" or "https://" address with something after the scheme, free of
// control characters, spaces and characters that must be percent-encoded, and not too long.
// `reason` says why not.
bool IsAcceptableLink(std::string_view url, std::string* reason = nullptr);

// Opens the address: checks it (a refusal is a warning and false), records it in the event
// trace as a "link" event, then headless only keeps it in LinkRequests; with the desktop opener
// on, starts the opener without waiting for it. False when refused or the opener cannot start.
bool OpenLink(Engine& engine, std::string_view url);

// Every accepted request of this engine, in order.
const std::vector<std::string>& LinkRequests(Engine& engine);

// Raised with the address when the desktop's opener cannot start or reports that it failed
// (no browser, no store app): the player should hear of it. Never raised headless.
Signal<const std::string&>& LinkFailed(Engine& engine);

// Off by default (headless); the window loop turns it on.
void UseDesktopLinkOpener(Engine& engine, bool on);

// Letters, digits, '.' and '_', in dot-separated non-empty parts.
bool IsValidPackageName(std::string_view packageName);

// "market://details?id=<packageName>"; empty when the package name is not valid.
std::string StoreDetailsUrl(std::string_view packageName);

// The game's package name: $TETHERED_PACKAGE_NAME, else "packageName" of
// assets/settings/links.json; empty when neither is set.
std::string PackageNameSetting(Log* log = nullptr);

// The store page listing the maker's games: $TETHERED_STORE_URL, else "storePageUrl" of
// assets/settings/links.json; empty when neither is set.
std::string MakerStoreUrl(Log* log = nullptr);

}  // namespace tethered
