#pragma once
// Icons over the map panel: each marked object gets a clone of its icon, kept over its place on
// the map and pinned to the panel's edge when it is off the map.
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace tethered {

class MapObject {
 public:
  Image* icon() const { return icon_.get(); }
  void set_icon(Image* i) { icon_ = i ? i->refAs<Image>() : Ref<Image>(); }
  GameObject* owner() const { return owner_.get(); }
  void set_owner(GameObject* o) { owner_ = o ? o->ref() : Ref<GameObject>(); }
  // Same owner, whether or not it is still alive.
  bool OwnedBy(GameObject& o) const { return owner_.Same(o.ref()); }

 private:
  Ref<Image> icon_;
  Ref<GameObject> owner_;
};

class MiniMapController : public Component {
 public:
  Ref<GameObject> playerPos;
  Ref<Camera> mapCamera;
  Ref<GameObject> truckIcon;  // declared by the scene, read by nothing
  bool setP = false;          // declared, read by nothing
  static std::vector<MapObject> mapObjects;

  // Clones `icon` (as a sibling of it) for `owner` and appends the record.
  static void RegisterMapObject(GameObject& owner, Image& icon);
  // Drops every record of `owner`, destroying its icons.
  static void RemoveMapObject(GameObject& owner);

  void Start() override { Invoke("SetPlayer", 0); }
  void Update() override;
  void SetPlayer();

  TETHERED_OPERATIONS(MiniMapController, {"SetPlayer", &MiniMapController::SetPlayer})

 private:
  void Place(MapObject& record);
};

// Put on an object to mark it on the map, with the icon template to clone.
class MakeMapObject : public Component {
 public:
  Ref<Image> image;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;
  bool WantsUpdate() const override { return false; }
};

}  // namespace tethered
