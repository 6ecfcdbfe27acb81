#include "widgets/check_box.h"
#include "widgets/container.h"
#include "widgets/radio_button.h"

namespace veltrane::widgets {

CheckBox::CheckBox(Container& parent, std::string name)
    : Control(parent, std::move(name), ComponentKind::CheckBox) {
  AttachPeer();
}

CheckBox::~CheckBox() = default;

void CheckBox::SetCaption(std::string caption) {
  if (caption_ == caption) return;
  caption_ = std::move(caption);
  Changed(Property::Caption);
}

void CheckBox::SetChecked(bool checked) {
  if (checked_ == checked) return;
  checked_ = checked;
  Changed(Property::Checked);
}

RadioButton::RadioButton(Container& parent, std::string name)
    : Control(parent, std::move(name), ComponentKind::RadioButton) {
  SetTabStop(true);
  AttachPeer();
}

RadioButton::~RadioButton() = default;

void RadioButton::SetCaption(std::string caption) {
  if (caption_ == caption) return;
  caption_ = std::move(caption);
  Changed(Property::Caption);
}

void RadioButton::SetChecked(bool checked) {
  if (checked_ == checked) return;
  checked_ = checked;
  Changed(Property::Checked);
  if (!checked) return;
  for (Control* sibling : Parent()->Children()) {
    if (sibling != this && sibling->Kind() == ComponentKind::RadioButton) {
      static_cast<RadioButton*>(sibling)->SetChecked(false);
    }
  }
}

}  // namespace veltrane::widgets
