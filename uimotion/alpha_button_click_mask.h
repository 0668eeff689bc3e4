#pragma once
// Lets only the opaque pixels of an element's picture take touches: a point counts when the
// picture's alpha there, sampled bilinearly, is above 0.1.
//
// The point is placed on the picture from the element's pivot: local (lx, ly) maps to
// u = (1 + lx / width) of the picture and v = (1 + ly / height), which covers the picture
// exactly when the pivot is the rectangle's top-right corner; with any other pivot the picture
// appears shifted (edge texels repeat beyond it).
//
// When the object has no Image, or the Image's picture is missing or cannot be decoded, the mask
// says so in the log once and then lets every point through, so a misconfigured button stays
// usable rather than dead. Until it has taken its picture (before its first frame) it lets
// every point through too.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/pictures.h"
#include "platform/ui.h"

namespace tethered {

class AlphaButtonClickMask : public Component, public RaycastFilter {
 public:
  Ref<Image> _image;  // the image on the same object, taken before the first frame

  void Start() override;
  bool WantsUpdate() const override { return false; }
  bool IsRaycastLocationValid(Vec2 screenPoint) override;

  static constexpr double kAlphaThreshold = 0.1;

 private:
  // Reads the image's picture; `report` logs what is wrong with it.
  void Load(bool report);
  double AlphaAt(double u, double v) const;

  bool started_ = false;
  bool readable_ = false;
  std::string loaded_;  // the picture name the pixels belong to
  std::vector<uint8_t> pixels_;
  PictureInfo info_;
};

}  // namespace tethered
