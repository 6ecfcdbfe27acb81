/*
 * Stands in for a window system: requests on windows are logged as text in effects, and
 * foreground_ tracks the form that would be in front. No real window is touched.
 */
#include "widgets/form.h"
#include "widgets/plain/plain_application.h"

namespace veltrane::widgets {

void PlainApplication::formShown(Form& form) {
  FormShown(form);
  if (!form.Activated()) {
    // First activation is posted, so it comes after formShown() has returned. The flag is tested
    // again when the item runs, because the form may have been activated in between.
    post([this, &form] {
      if (form.Activated()) return;
      effects.push_back("Activate(" + form.Name() + ")");
      form.FirstActivation();
    });
  }
}

void PlainApplication::formHidden(Form& form) {
  FormHidden(form);
  if (foreground_ == &form) foreground_ = nullptr;
}

bool PlainApplication::clickTaskbarEntry() {
  if (loopEnded_ || !IsMinimized() || TaskbarEntryHidden()) return false;
  RestoredFromOutside();
  turn();
  return true;
}

void PlainApplication::MinimizeWindows() {
  foreground_ = nullptr;
  effects.push_back("Minimize");
}

void PlainApplication::HideWindows() {
  effects.push_back("HideTaskbarEntry");
}

void PlainApplication::RestoreWindows(Form* active) {
  effects.push_back("Restore");
  // A form that is not on screen cannot come to the front; foreground_ then keeps its value.
  if (active != nullptr && OnScreen(*active)) foreground_ = active;
}

void PlainApplication::ActivateWindow(Form& form) {
  foreground_ = &form;
  effects.push_back("Foreground(" + form.Name() + ")");
}

void PlainApplication::UpdateWindow(Form& form) {
  effects.push_back("UpdateWindow(" + form.Name() + ")");
}

}  // namespace veltrane::widgets
