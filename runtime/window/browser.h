#pragma once
// The page around the game in a browser build: what the window needs from the browser that SDL
// does not give. Off the browser they do nothing.
#include <string>

#include "platform/engine.h"
#include "platform/share.h"

namespace tethered {

class WindowLoop;

// The renderer as WEBGL_debug_renderer_info names it (GL_RENDERER only says "WebKit WebGL");
// empty off the browser or where the browser keeps it to itself.
std::string BrowserRendererName();

// Shares through the Web Share API where the browser has it, else copies to the clipboard.
ShareOutcome ShareInBrowser(const std::string& text);

// Hands the committed store to the browser's storage (the page coalesces and reports refusals).
void SyncStoreToBrowser();

// The loop the page pauses when the player leaves it (the back gesture); null for none.
void SetPageLoop(WindowLoop* loop);

// Tilt from the page's device orientation: present on a touch device whose browser offers it;
// where the browser asks the player first (iOS), turning tilt steering on shows a button on the
// page whose tap asks, and a refusal says so on the settings page.
void UseBrowserTilt(Engine& engine);

}  // namespace tethered
