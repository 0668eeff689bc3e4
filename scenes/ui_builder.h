#pragma once
// Small helpers the scene builders use to lay out interface elements.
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
// Stretches an element over its parent.
void Stretch(GameObject& o);

}  // namespace tethered::scenes
