#pragma once

#include <vector>

#include "widgets/control.h"

namespace veltrane::widgets {

// A control that holds others: the form, panels and group boxes. Children are listed in the
// order they were made; a container must outlive its children.
class Container : public Control {
 public:
  const std::vector<Control*>& Children() const { return children_; }

 protected:
  using Control::Control;

 private:
  friend class Control;
  void Adopt(Control& child) { children_.push_back(&child); }
  void Release(Control& child);

  std::vector<Control*> children_;
};

}  // namespace veltrane::widgets
