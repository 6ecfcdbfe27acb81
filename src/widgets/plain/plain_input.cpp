/*
 * Simulates user input on the plain backend: clicks, typed text, keys and close requests reach a
 * widget only while its form can take input and the loop has not ended. Each entry point checks
 * that first, runs the action through Dispatch and then calls turn(), so that posted work is done
 * and a termination noticed before it returns. The result says whether the input was delivered,
 * not what the widget made of it.
 */
#include "widgets/check_box.h"
#include "widgets/edit.h"
#include "widgets/form.h"
#include "widgets/plain/plain_application.h"
#include "widgets/radio_button.h"
#include "widgets/speed_button.h"
#include "widgets/spin_edit.h"

namespace veltrane::widgets {

// A modal active form shuts out every other form. With no active form, or a non-modal one, being
// on screen is enough.
bool PlainApplication::formTakesInput(const Form& form) const {
  const Form* active = ActiveForm();
  return OnScreen(form) && (active == &form || active == nullptr || !active->IsModal());
}

bool PlainApplication::takesInput(const Control& control) const {
  return formTakesInput(control.OwnerForm()) && control.Visible() && control.EnabledInTree();
}

bool PlainApplication::deliver(const Control& control, const std::function<void()>& action) {
  if (loopEnded_ || !takesInput(control)) return false;
  Dispatch(action);
  turn();
  return true;
}

bool PlainApplication::click(SpeedButton& button) {
  return deliver(button, [&button] { button.userClick(); });
}

bool PlainApplication::click(CheckBox& box) {
  return deliver(box, [&box] { box.userClick(); });
}

bool PlainApplication::click(RadioButton& button) {
  return deliver(button, [&button] { button.userClick(); });
}

bool PlainApplication::type(Edit& edit, const std::string& text) {
  return deliver(edit, [&edit, &text] { edit.userType(text); });
}

bool PlainApplication::typeChar(SpinEdit& spin, char c) {
  // A refused character only beeps. It still counts as delivered, so typeChar() returns true for
  // it.
  return deliver(spin, [this, &spin, c] {
    if (!spin.userTypeChar(c)) Beep();
  });
}

bool PlainApplication::stepUp(SpinEdit& spin) {
  return deliver(spin, [&spin] { spin.userStepUp(); });
}

bool PlainApplication::stepDown(SpinEdit& spin) {
  return deliver(spin, [&spin] { spin.userStepDown(); });
}

bool PlainApplication::pressAccelerator(Form& form, char letter) {
  // A letter without a target on this form returns false before anything is dispatched, and no
  // turn() runs for it.
  if (loopEnded_ || !formTakesInput(form) || form.AcceleratorTarget(letter) == nullptr) {
    return false;
  }
  Dispatch([&form, letter] { form.PressAccelerator(letter); });
  turn();
  return true;
}

bool PlainApplication::pressDialogKey(Form& form, DialogKey key) {
  if (loopEnded_ || !formTakesInput(form) || form.DialogKeyTarget(key) == nullptr) return false;
  Dispatch([&form, key] { form.PressDialogKey(key); });
  turn();
  return true;
}

bool PlainApplication::closeForm(Form& form) {
  if (loopEnded_ || !formTakesInput(form)) return false;
  Dispatch([&form] { form.Close(); });
  turn();
  return true;
}

}  // namespace veltrane::widgets
