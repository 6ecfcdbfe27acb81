#pragma once

#include <string>

#include "widgets/control.h"

namespace veltrane::widgets {

// One choice among the radio buttons of the same container: selecting one clears the others,
// clearing one touches none (so none may be selected). Of the Tab-stop radio buttons of a
// container, the Tab key reaches the selected one, or the first in Tab order while none is selected
// (else a group with nothing selected could not be reached at all).
class RadioButton final : public Control {
 public:
  RadioButton(Container& parent, std::string name);
  ~RadioButton() override;

  void SetCaption(std::string caption);
  const std::string& Caption() const { return caption_; }

  void SetChecked(bool checked);
  bool Checked() const { return checked_; }

  // Whether this one is where the Tab key enters its group.
  bool HoldsGroupTabStop() const;

  // A mouse click or the accelerator: this one is selected.
  void userClick() { SetChecked(true); }

 private:
  std::string caption_;
  bool checked_ = false;
};

}  // namespace veltrane::widgets
