/*
 * Holds the state common to visible controls and links them into the tree of containers. Font and
 * hint are inherited: readers climb the parent links to the nearest control that has its own, and
 * setters walk down to tell the peers that depend on the change. Other setters report to this
 * control's own peer only.
 */
#include "widgets/control.h"

#include <algorithm>

#include "widgets/container.h"
#include "widgets/form.h"

namespace veltrane::widgets {

Control::Control(Container& parent, std::string name, ComponentKind kind)
    : Component(parent.App(), &parent.OwnerForm(), std::move(name), kind), parent_(&parent) {
  // Runs before the derived constructor's body, so the parent already lists a child that is not
  // fully built and has no peer.
  parent.Adopt(*this);
}

Control::Control(Application& app, Form& self, std::string name, ComponentKind kind)
    : Component(app, &self, std::move(name), kind), parent_(nullptr) {}

Control::~Control() {
  // Reaches into the parent, which is why a container has to outlive its children.
  if (parent_ != nullptr) parent_->Release(*this);
}

void Container::Release(Control& child) {
  std::erase(children_, &child);
}

void Control::SetPlace(const Place& place) {
  if (place_ == place) return;
  place_ = place;
  Changed(Property::Place);
}

void Control::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Changed(Property::Enabled);
}

bool Control::EnabledInTree() const {
  for (const Control* c = this; c != nullptr; c = c->parent_) {
    if (!c->enabled_) return false;
  }
  return true;
}

void Control::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  Changed(Property::Visible);
}

void Control::SetHint(std::string hint) {
  if (hint_ == hint) return;
  hint_ = std::move(hint);
  Changed(Property::Hint);
  TellInheritors(Property::Hint);
}

void Control::SetAccessibleName(std::string name) {
  if (accessibleName_ == name) return;
  accessibleName_ = std::move(name);
  Changed(Property::Accessible);
}

void Control::SetAccessibleRole(AccessibleRole role) {
  if (accessibleRole_ == role) return;
  accessibleRole_ = role;
  Changed(Property::Accessible);
}

void Control::TellInheritors(Property what) {
  const auto* container = dynamic_cast<const Container*>(this);
  if (container == nullptr) return;
  for (Control* child : container->Children()) {
    const bool own = what == Property::Font ? child->ownFont_ : !child->hint_.empty();
    // Stops the whole branch: controls below this child inherit from it, not from the container
    // that changed.
    if (own) continue;
    child->Changed(what);
    child->TellInheritors(what);
  }
}

std::string Control::ShownHint() const {
  for (const Control* c = this; c != nullptr; c = c->parent_) {
    if (!c->hint_.empty()) return c->hint_;
  }
  return {};
}

void Control::SetFont(const Font& font) {
  // Equality alone is not enough: a first SetFont with the default font must still set ownFont_,
  // or the control would go on showing its container's font.
  if (ownFont_ && font_ == font) return;
  font_ = font;
  ownFont_ = true;
  Changed(Property::Font);
  TellInheritors(Property::Font);
}

const Font& Control::GetFont() const {
  for (const Control* c = this; c != nullptr; c = c->parent_) {
    if (c->ownFont_) return c->font_;
  }
  // Nobody up to the form has a font of its own, so this is still the default-constructed Font.
  return font_;
}

void Control::SetColor(Color color) {
  if (color_ == color) return;
  color_ = color;
  Changed(Property::Color);
}

void Control::SetTabStop(bool tabStop) {
  if (tabStop_ == tabStop) return;
  tabStop_ = tabStop;
  Changed(Property::TabStop);
}

void Control::SetTabOrder(int order) {
  if (tabOrder_ == order) return;
  tabOrder_ = order;
  Changed(Property::TabOrder);
}

}  // namespace veltrane::widgets
