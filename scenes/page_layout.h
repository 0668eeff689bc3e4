#pragma once
// Pages described by layout files (assets/ui/*.json, format in docs/layouts.md): the objects of
// a page with their names, rectangles, looks, captions, pictures, the operations their buttons
// call and the motions that run when they show. The scene code loads the files in drawing order,
// then adds what a file cannot say (the game's components and their references) and binds the
// operations.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace tethered::scenes {

// What a click does for a button whose file names this operation. `button` is the button's
// object, `arg` the text after a colon in the file ("SelectLevel:3" gives "3"), else empty.
using LayoutOperation = std::function<void(GameObject& button, const std::string& arg)>;
using LayoutOperations = std::map<std::string, LayoutOperation, std::less<>>;

// The operation of that name on `target` (declared with TETHERED_OPERATIONS), while it lives.
LayoutOperation CallOperation(Component& target, std::string operation);

// The layout files of one scene's interface. What they build is found by id, or by name, across
// every file loaded. A fault in a file (bad JSON, an unknown key, a wrong type, an unknown
// style, colour, motion or operation, a missing picture) is an error in the log that names the
// file and the object; the rest of the page is built, the faulty part left at its default.
class PageLayouts {
 public:
  explicit PageLayouts(Engine& engine);
  ~PageLayouts();
  PageLayouts(const PageLayouts&) = delete;
  PageLayouts& operator=(const PageLayouts&) = delete;

  // How many copies an object marked `"repeat": name` gets, numbered 1..count through "{n}" in
  // its strings; one when not set.
  void SetRepeat(const std::string& name, int count);

  // Builds the objects of the layout asset ("ui/level_hud.json") under `parent` (null: at the
  // scene's root), in the file's order, and returns the first (an inactive stand-in if none).
  GameObject& Load(std::string_view asset, GameObject* parent);
  // The same from text; `name` stands for the file in messages.
  GameObject& LoadText(std::string_view name, std::string_view json, GameObject* parent);

  // Gives the buttons loaded since the last call their operations. An operation missing from
  // `operations` is an error, and its button does nothing for it.
  void Bind(const LayoutOperations& operations);

  // The object with this id, else the only object of this name, then children by name:
  // "levelFailPage/Panel/TotalRow". One the layouts lack is an error, answered with an
  // inactive stand-in so that wiring never dereferences null.
  GameObject& Object(std::string_view path);
  Text& TextAt(std::string_view path);
  Image& ImageAt(std::string_view path);
  bool Has(std::string_view path) const;

  // Every fault reported so far, as logged.
  const std::vector<std::string>& Errors() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tethered::scenes
