// The window from the keyboard alone: where the Tab key stops, and that it stops at every
// control a mouse can change.

#include <algorithm>
#include <string>
#include <vector>

#include "main_window_fixture.h"
#include "widgets/check_box.h"
#include "widgets/edit.h"
#include "widgets/radio_button.h"
#include "widgets/speed_button.h"
#include "widgets/spin_edit.h"

namespace veltrane::testing {
namespace {

using widgets::ComponentKind;
using widgets::Control;

// The Tab key's stops, from the first: the window's groups in their order (the commands, the
// program selection, automatic logon, delay, general options, then the program's own groups),
// each group's controls in reading order. The action group is entered at its selected button.
std::vector<std::string> Stops(const widgets::Form& form) {
  std::vector<std::string> stops;
  for (const Control* control : form.TabChain()) {
    if (widgets::StopsTab(*control)) stops.push_back(control->Name());
  }
  return stops;
}

std::vector<std::string> ExpectedStops(const std::string& action) {
  return {"SpeedButton5", "SpeedButton7", "SpeedButton4", "SpeedButton6",  // commands
          "SpeedButton1", "SpeedButton2",                                  // Back, Next
          "UsernameEdit", "PasswordEdit", "AutoLogon",                     // automatic logon
          "SpinEdit5",    "SpinEdit4",    "SpinEdit3",                     // delay h, m, s
          "CheckBox1",    "CheckBox2",                                     // general options
          "Monday",       "Tuesday",      "Wednesday",    "Thursday",
          "Friday",       "Saturday",     "Sunday",  // days
          "Forced",       "SpeedButton3",            // mode, timer mode
          "SpinEdit1",    "SpinEdit2",               // hour, minute
          "SpeedButton8", action,         "CheckBox3"};
}

// Every control that a click changes or presses: what the keyboard must reach.
void CollectClickable(const widgets::Container& container, std::vector<const Control*>& found) {
  for (const Control* child : container.Children()) {
    switch (child->Kind()) {
      case ComponentKind::SpeedButton:
      case ComponentKind::CheckBox:
      case ComponentKind::RadioButton:
      case ComponentKind::SpinEdit:
      case ComponentKind::Edit:
        found.push_back(child);
        break;
      default:
        break;
    }
    if (const auto* inner = dynamic_cast<const widgets::Container*>(child)) {
      CollectClickable(*inner, found);
    }
  }
}

TEST_F(MainWindowTest, TheTabKeyStopsAtEveryControlInTheWindowsOrder) {
  struct Case {
    const char* selected;  // the action radio button selected, "" for none
    const char* entered;   // where Tab enters the action group
  };
  Start();
  for (const Case& c : {Case{"", "ShutDown"}, Case{"Reboot", "Reboot"}, Case{"LogOff", "LogOff"},
                        Case{"ShutDown", "ShutDown"}}) {
    SCOPED_TRACE(std::string("selected: ") + (*c.selected ? c.selected : "none"));
    for (widgets::RadioButton* radio :
         {&window.ShutDown, &window.Reboot, &window.PowerOff, &window.LogOff}) {
      radio->SetChecked(radio->Name() == c.selected);
    }
    EXPECT_EQ(Stops(window), ExpectedStops(c.entered));
  }
}

TEST_F(MainWindowTest, NoControlThatAClickChangesIsOutOfTheTabKeysReach) {
  Start();
  std::vector<const Control*> clickable;
  CollectClickable(window, clickable);
  const std::vector<std::string> stops = Stops(window);
  for (const Control* control : clickable) {
    // Of the action buttons the Tab key reaches one; the arrows go on from there.
    if (control->Kind() == ComponentKind::RadioButton) continue;
    EXPECT_NE(std::find(stops.begin(), stops.end(), control->Name()), stops.end())
        << control->Name() << " is never reached by the Tab key";
  }
  EXPECT_EQ(std::count_if(clickable.begin(), clickable.end(),
                          [&](const Control* c) {
                            return c->Kind() == ComponentKind::RadioButton &&
                                   std::find(stops.begin(), stops.end(), c->Name()) != stops.end();
                          }),
            1)
      << "one action button, and only one, is where Tab enters the group";
}

TEST_F(MainWindowTest, EnterAndEscAnswerTheInfoDialogOnlyNotTheWindow) {
  Start();
  EXPECT_FALSE(app.pressDialogKey(window, widgets::DialogKey::Enter));
  EXPECT_FALSE(app.pressDialogKey(window, widgets::DialogKey::Escape));
  EXPECT_FALSE(app.loopEnded()) << "Esc must not end the program";
  EXPECT_TRUE(window.Visible());
}

}  // namespace
}  // namespace veltrane::testing
