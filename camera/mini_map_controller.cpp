/*
 * Keeps one static list pairing marked objects with their cloned icons, and moves the icons over
 * the map panel every frame. MakeMapObject adds a record in Start and removes it on disable or
 * destroy, while MiniMapController::Update places the records once SetPlayer has found a vehicle.
 * The records' references can go empty, so Place checks them before use.
 */
#include "camera/mini_map_controller.h"

#include <algorithm>

#include "level/game_manager.h"

namespace tethered {

std::vector<MapObject> MiniMapController::mapObjects;

void MiniMapController::RegisterMapObject(GameObject& owner, Image& icon) {
  GameObject& source = icon.gameObject();
  // The clone begins beside its template; Place moves it under the map panel the first time it is
  // positioned.
  GameObject& clone = owner.engine().CreateObject(source.Name(), source.Parent());
  clone.SetLayer(source.Layer());
  clone.transform().SetLocalPosition(source.transform().LocalPosition());
  clone.transform().SetLocalRotation(source.transform().LocalRotation());
  clone.transform().SetLocalScale(source.transform().LocalScale());
  if (auto* rect = source.GetComponent<UIRect>()) {
    auto& r = clone.AddComponent<UIRect>();
    r.size = rect->size;
    r.anchor = rect->anchor;
    r.pivot = rect->pivot;
  }
  auto& image = clone.AddComponent<Image>();
  image.color = icon.color;
  image.raycastTarget = false;  // icons must not take the touches meant for the controls
  image.picture = icon.picture;
  image.cornerRadius = icon.cornerRadius;
  image.preserveAspect = icon.preserveAspect;
  MapObject record;
  record.set_icon(&image);
  record.set_owner(&owner);
  mapObjects.push_back(record);
}

void MiniMapController::RemoveMapObject(GameObject& owner) {
  std::erase_if(mapObjects, [&](const MapObject& m) {
    if (!m.OwnedBy(owner)) return false;
    // The icon may already be gone; its record is dropped all the same.
    if (Image* icon = m.icon()) icon->engine().Destroy(icon->gameObject());
    return true;
  });
}

void MiniMapController::SetPlayer() {
  GameManager* gm = GameManager::_instance.get();
  if (!gm) return;
  // The body is what moves; the vehicle's entry stays where it was built.
  GameObject* v = gm->PlayerBody();
  if (!v) v = gm->myVehicle.get();
  if (v) playerPos = v->ref();
}

void MiniMapController::Update() {
  // playerPos only decides whether placing runs; the positions come from each record's owner.
  if (!playerPos) return;
  for (MapObject& record : mapObjects) Place(record);
}

void MiniMapController::Place(MapObject& record) {
  Image* icon = record.icon();
  GameObject* owner = record.owner();
  Camera* cam = mapCamera.get();
  if (!icon || !owner || !cam) return;
  Vec3 p = cam->WorldToViewportPoint(owner->transform().Position());
  GameObject& iconObject = icon->gameObject();
  if (iconObject.Parent() != &gameObject()) iconObject.SetParent(&gameObject(), true);
  // Placed in the panel's own reference pixels, from its bottom-left corner, so the icon lands
  // on the same spot of the map whatever scale the interface is drawn at.
  Vec2 size = kReferenceResolution;
  if (auto* rect = gameObject().GetComponent<UIRect>()) size = rect->size;
  if (auto* r = iconObject.GetComponent<UIRect>()) r->anchor = {0, 0};
  // Viewport 0 to 1 spans the panel: on a 200 by 100 panel, (1.2, 0.5) gives x 240, held to 200,
  // and y 50.
  float x = std::clamp(p.x * size.x, 0.0f, size.x);
  float y = std::clamp(p.y * size.y, 0.0f, size.y);
  iconObject.transform().SetLocalPosition({x, y, 0});
}

void MakeMapObject::Start() {
  if (Image* i = image.get())
    MiniMapController::RegisterMapObject(gameObject(), *i);
  else
    engine().Get<Log>().Warning("MakeMapObject on " + gameObject().Name() + ": no icon to clone");
}

void MakeMapObject::OnDisable() { MiniMapController::RemoveMapObject(gameObject()); }
// After a disable has removed the records this finds none and does nothing, so both hooks can run
// for one object.
void MakeMapObject::OnDestroy() { MiniMapController::RemoveMapObject(gameObject()); }

}  // namespace tethered
