/*
 * A mouse click enters at userClick, which settles the latch through SetDown before Click runs
 * OnClick; a program's Click leaves the latch alone. No list of the group is kept: SetDown looks
 * for it among the parent's children when a button goes down. Group index 0 means no latch.
 */
#include "widgets/speed_button.h"

#include "widgets/container.h"

namespace veltrane::widgets {

SpeedButton::SpeedButton(Container& parent, std::string name)
    : Control(parent, std::move(name), ComponentKind::SpeedButton) {
  SetTabStop(true);
  AttachPeer();
}

SpeedButton::~SpeedButton() = default;

void SpeedButton::SetCaption(std::string caption) {
  if (caption_ == caption) return;
  caption_ = std::move(caption);
  Changed(Property::Caption);
}

void SpeedButton::SetGlyph(const Glyph& glyph) {
  if (glyph_ == glyph) return;
  glyph_ = glyph;
  Changed(Property::Glyph);
}

void SpeedButton::SetLayout(GlyphLayout layout) {
  if (layout_ == layout) return;
  layout_ = layout;
  Changed(Property::Layout);
}

void SpeedButton::SetGroupIndex(int index) {
  if (groupIndex_ == index) return;
  groupIndex_ = index;
  // At index 0 a click no longer touches the latch, so a button left down would stay down under
  // the mouse.
  if (groupIndex_ == 0) down_ = false;
  Changed(Property::Down);
}

void SpeedButton::SetAllowAllUp(bool allow) {
  allowAllUp_ = allow;
}

void SpeedButton::SetDown(bool down) {
  if (down_ == down || (down && groupIndex_ == 0)) return;
  down_ = down;
  Changed(Property::Down);
  if (!down) return;
  for (Control* sibling : Parent()->Children()) {
    if (sibling == this || sibling->Kind() != ComponentKind::SpeedButton) continue;
    auto* other = static_cast<SpeedButton*>(sibling);
    // The nested call returns before its own loop because it passes false, so a release goes no
    // further.
    if (other->groupIndex_ == groupIndex_) other->SetDown(false);
  }
}

void SpeedButton::Click() {
  if (OnClick) OnClick();
}

void SpeedButton::userClick() {
  if (groupIndex_ != 0) {
    if (!down_) {
      SetDown(true);
    } else if (allowAllUp_) {
      SetDown(false);
    }
  }
  Click();
}

}  // namespace veltrane::widgets
