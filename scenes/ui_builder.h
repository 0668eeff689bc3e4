#pragma once
// Small helpers the scene builders use to lay out interface elements.
#include <algorithm>
#include <functional>
#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace tethered::scenes {

// An element with a rectangle of `size` at `pos` (offset from the anchor, reference pixels).
GameObject& Element(Engine& e, GameObject& parent, std::string name, Vec2 pos, Vec2 size,
                    Vec2 anchor = {0.5f, 0.5f});
Image& AddImage(GameObject& o, Color color, std::string picture = {}, float corner = 0);
Text& AddText(Engine& e, GameObject& parent, std::string name, std::string text, Vec2 pos,
              Vec2 size, float fontSize, Color color = {1, 1, 1, 1}, Vec2 anchor = {0.5f, 0.5f});
// A full-screen canvas root.
GameObject& MakeCanvas(Engine& e, std::string name, int sortOrder = 0);

}  // namespace tethered::scenes

namespace tethered::scenes {

// Palette of the interface.
namespace palette {
inline constexpr Color kPanel{0.07f, 0.1f, 0.18f, 0.86f};
inline constexpr Color kGreen{0.2f, 0.72f, 0.32f, 1};
inline constexpr Color kBlue{0.16f, 0.5f, 0.9f, 1};
inline constexpr Color kOrange{0.98f, 0.58f, 0.12f, 1};
inline constexpr Color kRed{0.86f, 0.22f, 0.2f, 1};
inline constexpr Color kGrey{0.35f, 0.38f, 0.45f, 1};
inline constexpr Color kGold{1, 0.82f, 0.2f, 1};
inline constexpr Color kWhite{1, 1, 1, 1};
}  // namespace palette

// A rounded button with a caption; `onClick` runs on a completed press.
GameObject& MakeButton(Engine& e, GameObject& parent, std::string name, std::string caption,
                       Vec2 pos, Vec2 size, Color color, std::function<void()> onClick,
                       Vec2 anchor = {0.5f, 0.5f}, float fontSize = 56);
// A coin badge with the balance label; returns the label.
Text& CoinBadge(Engine& e, GameObject& parent, Vec2 pos, Vec2 anchor);
// A panel of one colour covering its parent (the whole screen on a canvas, any aspect ratio).
GameObject& Overlay(Engine& e, GameObject& parent, std::string name, Color color);

}  // namespace tethered::scenes
