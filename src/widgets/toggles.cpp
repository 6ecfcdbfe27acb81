/*
 * Check boxes change alone, while radio buttons act on their siblings in the same parent.
 * Selecting a radio button clears the others through their own SetChecked, so each reports its
 * change itself. The Tab stop is not stored but worked out by HoldsGroupTabStop from the whole
 * group, which is why SetChecked compares it before and after.
 */
#include <utility>
#include <vector>

#include "widgets/check_box.h"
#include "widgets/container.h"
#include "widgets/radio_button.h"

namespace veltrane::widgets {

CheckBox::CheckBox(Container& parent, std::string name)
    : Control(parent, std::move(name), ComponentKind::CheckBox) {
  SetTabStop(true);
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
  // The group's first button holds the Tab stop while none is selected: a button whose own
  // state stays may gain or lose it here, and its peer must hear of that.
  std::vector<std::pair<RadioButton*, bool>> others;
  // Taken before checked_ changes, since the answers depend on it.
  for (Control* sibling : Parent()->Children()) {
    if (sibling != this && sibling->Kind() == ComponentKind::RadioButton) {
      auto* radio = static_cast<RadioButton*>(sibling);
      others.emplace_back(radio, radio->HoldsGroupTabStop());
    }
  }
  // Set before the others are cleared, so the group is not briefly without a selection, which
  // would move the Tab stop to its first button.
  checked_ = checked;
  Changed(Property::Checked);
  if (checked) {
    for (const auto& [radio, held] : others) radio->SetChecked(false);
  }
  for (const auto& [radio, held] : others) {
    // With A first in Tab order and none selected, A holds the stop; selecting B takes it from A,
    // and clearing B gives it back, though A stays unchecked both times.
    if (!radio->Checked() && radio->HoldsGroupTabStop() != held) radio->Changed(Property::TabStop);
  }
}

bool RadioButton::HoldsGroupTabStop() const {
  if (checked_) return true;
  const RadioButton* first = nullptr;
  for (const Control* sibling : Parent()->Children()) {
    if (sibling->Kind() != ComponentKind::RadioButton) continue;
    const auto* radio = static_cast<const RadioButton*>(sibling);
    if (radio->Checked()) return false;
    // On equal Tab orders the earlier child stays first, so just one button holds the stop.
    if (first == nullptr || radio->TabOrder() < first->TabOrder()) first = radio;
  }
  return first == this;
}

}  // namespace veltrane::widgets
