#pragma once

#include "widgets/bitmap.h"
#include "widgets/control.h"

namespace veltrane::widgets {

// A picture, drawn at its size or stretched to fill the control.
class Image final : public Control {
 public:
  Image(Container& parent, std::string name);
  ~Image() override;

  void SetPicture(const Bitmap& picture);
  const Bitmap& Picture() const { return picture_; }

  void SetStretch(bool stretch);
  bool Stretch() const { return stretch_; }

 private:
  Bitmap picture_;
  bool stretch_ = false;
};

}  // namespace veltrane::widgets
