// The two directions between the store and the controls: UpdateAll shows program
// SelectedProgram as it acts, InputAll stores what the controls show once the user has changed
// any of it. The steps keep their order because the data depends on it: the radio buttons'
// priority, the platform asked only when it decides, the user name stored before the password
// is scrambled with it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/main_window.h"

namespace veltrane {
namespace {

std::uint8_t Flag(bool on) {
  return on ? 1 : 0;
}

// The longest start of an edit's text that a counted string holds. The edits hold UTF-8, so
// the cut backs off to the start of a character rather than keep half of one.
std::string_view CountedPrefix(std::string_view text) {
  if (text.size() <= kCountedStringCapacity) return text;
  std::size_t cut = kCountedStringCapacity;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

constexpr const char* kOwnHeading = "Settings for shutdown program #";
constexpr const char* kMachineHeading = "Set for this machine: program #";
constexpr const char* kMachineHint =
    "Set by the administrator for every user\r\nof this machine: it cannot be changed here.";

// What an administrator's program greys: everything that shows its settings. Back, Next, the
// general options and "...now!" stay the user's.
std::array<widgets::Control*, 31> ProgramControls(TMainWindow& w) {
  return {&w.Monday,    &w.Tuesday,   &w.Wednesday, &w.Thursday,  &w.Friday,    &w.Saturday,
          &w.Sunday,    &w.Label4,    &w.Label5,    &w.Label7,    &w.Label6,    &w.Label8,
          &w.Label9,    &w.Label10,   &w.Label12,   &w.Label13,   &w.SpinEdit1, &w.SpinEdit2,
          &w.ShutDown,  &w.Reboot,    &w.PowerOff,  &w.LogOff,    &w.Forced,    &w.SpeedButton3,
          &w.CheckBox3, &w.SpinEdit5, &w.SpinEdit4, &w.SpinEdit3, &w.Label11,   &w.Label3,
          &w.Label14};
}

}  // namespace

void TMainWindow::UpdateAll() {
  ShutdownProgram& shown = state_.EditBuffer;
  // The store alone says whose a program is; the window only shows it.
  const bool machine = alarm_.IsMachineProgram(state_.SelectedProgram);
  Label1.SetCaption(machine ? kMachineHeading : kOwnHeading);
  Label1.SetHint(machine ? kMachineHint : "");
  Label2.SetCaption(std::to_string(state_.SelectedProgram));
  NameHeadingForScreenReaders();
  ShutdownProgram stored;
  alarm_.GetProgram(state_.SelectedProgram, stored);
  // Shown as it acts: what the due check and the countdown make of the same bytes.
  shown = EffectiveProgram(stored);

  Sunday.SetDown(shown.Days[0] != 0);
  Monday.SetDown(shown.Days[1] != 0);
  Tuesday.SetDown(shown.Days[2] != 0);
  Wednesday.SetDown(shown.Days[3] != 0);
  Thursday.SetDown(shown.Days[4] != 0);
  Friday.SetDown(shown.Days[5] != 0);
  Saturday.SetDown(shown.Days[6] != 0);
  Forced.SetChecked(shown.Forced != 0);

  // Selecting one clears the others and clearing touches none, so of several flags the last
  // in this order wins, and with none set none is selected.
  LogOff.SetChecked(shown.LogOff != 0);
  PowerOff.SetChecked(shown.PowerOff != 0);
  Reboot.SetChecked(shown.Reboot != 0);
  ShutDown.SetChecked(shown.ShutDown != 0);

  SpeedButton3.SetDown(shown.Active != 0);
  AutoLogon.SetChecked(shown.AutoLogon != 0);
  const std::string userName = shown.UserName.value();
  UsernameEdit.SetText(userName);
  PasswordEdit.SetText(TAlarm::UnscramblePassword(userName, shown.Password.value()));

  // Short-circuited in this order: the platform is asked only when LogOff is not selected.
  AutoLogon.SetEnabled(!LogOff.Checked() && !alarm_.IsNTPlatform() && !state_.ShutdownInProgress &&
                       !machine);
  UsernameLabel.SetEnabled(AutoLogon.Enabled());
  PasswordLabel.SetEnabled(AutoLogon.Enabled());
  UsernameEdit.SetEnabled(AutoLogon.Enabled());
  PasswordEdit.SetEnabled(AutoLogon.Enabled());

  SpeedButton3.SetCaption(shown.Active != 0 ? "Activated" : "Deactivated");
  // A countdown has greyed them all already, for the rest of its run.
  if (!state_.ShutdownInProgress) {
    for (widgets::Control* control : ProgramControls(*this)) control->SetEnabled(!machine);
  }

  const std::int32_t delay = shown.DelaySeconds.get();
  SpinEdit1.SetValue(shown.Hour.get());
  SpinEdit2.SetValue(shown.Minute.get());
  SpinEdit3.SetValue(delay % 60);
  SpinEdit4.SetValue((delay / 60) % 60);
  SpinEdit5.SetValue(delay / 3600);

  CheckBox1.SetChecked(alarm_.StartMinimized());
  CheckBox2.SetChecked(alarm_.DisableHints());
  app_.SetShowHint(!CheckBox2.Checked());
  CheckBox3.SetChecked(shown.BringToFront != 0);
  app_.UpdateWindow(*this);
}

void TMainWindow::InputAll() {
  ShutdownProgram& edited = state_.EditBuffer;
  edited.Days[0] = Flag(Sunday.Down());
  edited.Days[1] = Flag(Monday.Down());
  edited.Days[2] = Flag(Tuesday.Down());
  edited.Days[3] = Flag(Wednesday.Down());
  edited.Days[4] = Flag(Thursday.Down());
  edited.Days[5] = Flag(Friday.Down());
  edited.Days[6] = Flag(Saturday.Down());
  edited.Forced = Flag(Forced.Checked());
  edited.LogOff = Flag(LogOff.Checked());
  edited.PowerOff = Flag(PowerOff.Checked());
  edited.Reboot = Flag(Reboot.Checked());
  edited.ShutDown = Flag(ShutDown.Checked());
  edited.Active = Flag(SpeedButton3.Down());
  edited.AutoLogon = Flag(AutoLogon.Checked());

  // The password is scrambled with the name as stored, so the pair always unscrambles to the
  // password shown.
  edited.UserName.assign(CountedPrefix(UsernameEdit.Text()));
  edited.Password.assign(
      TAlarm::ScramblePassword(edited.UserName.value(), CountedPrefix(PasswordEdit.Text())));

  edited.Hour.set(SpinEdit1.Value());
  edited.Minute.set(SpinEdit2.Value());
  // Taken in 64 bits: a spin edit reads back what its text says, and the sum must not overflow.
  const std::int64_t delay = std::int64_t{SpinEdit3.Value()} +
                             60 * std::int64_t{SpinEdit4.Value()} +
                             3600 * std::int64_t{SpinEdit5.Value()};
  edited.DelaySeconds.set(static_cast<std::int32_t>(delay));
  edited.BringToFront = Flag(CheckBox3.Checked());

  // A damaged record keeps its bytes until the user edits that program: showing it must not
  // change what it does.
  ShutdownProgram stored;
  alarm_.GetProgram(state_.SelectedProgram, stored);
  if (edited != EffectiveProgram(stored)) alarm_.PutProgram(state_.SelectedProgram, edited);
  alarm_.SetStartMinimized(CheckBox1.Checked());
  alarm_.SetDisableHints(CheckBox2.Checked());
}

}  // namespace veltrane
