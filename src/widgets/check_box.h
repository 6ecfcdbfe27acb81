#pragma once

#include <string>

#include "widgets/control.h"

namespace veltrane::widgets {

// A box that is ticked or not; the caption may carry an "&" accelerator.
class CheckBox final : public Control {
 public:
  CheckBox(Container& parent, std::string name);
  ~CheckBox() override;

  void SetCaption(std::string caption);
  const std::string& Caption() const { return caption_; }

  void SetChecked(bool checked);
  bool Checked() const { return checked_; }

  // A mouse click or the accelerator: the tick flips.
  void userClick() { SetChecked(!checked_); }

 private:
  std::string caption_;
  bool checked_ = false;
};

}  // namespace veltrane::widgets
