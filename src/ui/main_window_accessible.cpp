#include <string>
#include <utility>

#include "ui/main_window.h"

namespace veltrane {

namespace {
using widgets::AccessibleRole;
}  // namespace

// On screen a lamp, a number box or a delay box is told apart by where it sits beside its
// short label; a screen reader reads each control alone, so each gets a name that says it all.
// Flat buttons are announced by what they do, not by Qt's or Windows' guess from their latch.
void TMainWindow::NameControlsForScreenReaders() {
  const std::pair<widgets::SpeedButton*, const char*> days[] = {
      {&Monday, "Monday"},     {&Tuesday, "Tuesday"}, {&Wednesday, "Wednesday"},
      {&Thursday, "Thursday"}, {&Friday, "Friday"},   {&Saturday, "Saturday"},
      {&Sunday, "Sunday"}};
  for (const auto& [lamp, name] : days) {
    lamp->SetAccessibleName(name);
    lamp->SetAccessibleRole(AccessibleRole::CheckBox);
  }
  SpinEdit1.SetAccessibleName("Hour");
  SpinEdit2.SetAccessibleName("Minute");
  SpinEdit5.SetAccessibleName("Delay hours");
  SpinEdit4.SetAccessibleName("Delay minutes");
  SpinEdit3.SetAccessibleName("Delay seconds");
  UsernameEdit.SetAccessibleName("Username");
  PasswordEdit.SetAccessibleName("Password");
  // Its caption, "Activated" or "Deactivated", is its latch said in words: read as a name it
  // would change under the reader's feet, and readers drop name changes of Qt 6.4.
  SpeedButton3.SetAccessibleName("Timer mode");
  SpeedButton3.SetAccessibleRole(AccessibleRole::ToggleButton);
  // It latches only while its program runs, which locks it anyway.
  SpeedButton8.SetAccessibleRole(AccessibleRole::PushButton);
  // The heading's number is read as part of Label1's name.
  Label2.SetAccessibleRole(AccessibleRole::Hidden);
  NameHeadingForScreenReaders();
}

void TMainWindow::NameHeadingForScreenReaders() {
  Label1.SetAccessibleName(Label1.Caption() + Label2.Caption());
}

}  // namespace veltrane
