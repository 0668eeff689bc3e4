/*
 * Remembers the camera's starting local placement in Start, then tweens between it and a marker's
 * placement. CameraChange is the toggle: it advances camIndex and picks the view, while
 * DefaultCamera can also be called directly and leaves camIndex alone. Both views work in local
 * space, so they hold relative to the camera's parent.
 */
#include "camera/brix_camera_view.h"

namespace tethered {

void BrixCameraView::Start() {
  defaultPosition = transform().LocalPosition();
  defaultRotation = transform().LocalEulerAngles();
}

void BrixCameraView::CameraChange() {
  camIndex += 1;
  // Starting from 0, repeated calls give 1, 2, 1, 2: the step to 3 wraps to 1, so the starting
  // value 0 is not returned to here.
  if (camIndex >= 3) {
    camIndex = 1;
    LongView();
  } else if (camIndex == 2) {
    DefaultCamera();
  } else if (camIndex == 1) {
    LongView();
  }
}

void BrixCameraView::DefaultCamera() {
  tween::MoveTo(gameObject(), {{"position", defaultPosition},
                               {"islocal", true},
                               {"time", 1},
                               {"easetype", easetypeEffect}});
  tween::RotateTo(gameObject(), {{"rotation", defaultRotation},
                                 {"islocal", true},
                                 {"time", 1},
                                 {"easetype", easetypeEffect}});
}

void BrixCameraView::LongView() {
  GameObject* marker = longViewPos.get();
  // Without a marker no tween starts, though CameraChange has already moved camIndex on.
  if (!marker) {
    engine().Get<Log>().Warning("BrixCameraView: no long-view marker; the view stays as it is");
    return;
  }
  tween::MoveTo(gameObject(), {{"position", marker->transform().LocalPosition()},
                               {"islocal", true},
                               {"time", 0.5},
                               {"easetype", easetypeEffect}});
  // The marker sits beside the camera under the same parent, so its local orientation is the
  // one the pulled-out camera should take to keep the pair in view.
  tween::RotateTo(gameObject(), {{"rotation", marker->transform().LocalEulerAngles()},
                                 {"islocal", true},
                                 {"time", 0.5},
                                 {"easetype", easetypeEffect}});
}

}  // namespace tethered
