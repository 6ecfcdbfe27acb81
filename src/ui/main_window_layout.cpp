/*
 * Builds the main window: the constructor creates the controls inside their containers, then gives
 * them their look and their event handlers. LayOut sets up the form and its four panels, hands the
 * contents to three methods, one per area, and names the controls for screen readers once their
 * captions exist. Small helpers above the class code give controls of one kind the same font and
 * setup order. What is set here is only a starting state: UpdateAll later fills in the selected
 * program and enables or greys controls. Positions are fixed pixels counted from each control's
 * parent, so moving a container moves its children with it.
 */
#include "ui/glyphs.h"
#include "ui/main_window.h"
#include "ui/product_name.h"

namespace veltrane {
namespace {

using widgets::Color;
using widgets::Font;
namespace colors = widgets::colors;

// Starts from a default Font, so attributes not passed in keep the defaults of that type. Size is
// in pixels, not points.
Font FontOf(const char* face, int pixels, bool bold, Color color) {
  Font font;
  font.face = face;
  font.pixels = pixels;
  font.bold = bold;
  font.color = color;
  return font;
}

Font BoldBlack() {
  return FontOf("MS Sans Serif", 11, true, colors::Black);
}

void SetUpLabel(widgets::Label& label, widgets::Place place, const char* caption,
                const std::string& hint = {}) {
  label.SetPlace(place);
  label.SetCaption(caption);
  label.SetFont(BoldBlack());
  label.SetHint(hint);
}

// The colour applies to the caption's font and is blue unless the caller passes another, as
// GroupBox11 does with red. The box's own background is set separately.
void SetUpGroupBox(widgets::GroupBox& box, widgets::Place place, const char* caption,
                   Color captionColor = colors::Blue) {
  box.SetPlace(place);
  box.SetCaption(caption);
  box.SetFont(FontOf("MS Sans Serif", 11, true, captionColor));
  box.SetColor(colors::ButtonFace);
}

void SetUpCheckBox(widgets::CheckBox& box, widgets::Place place, const char* caption,
                   const std::string& hint = {}) {
  box.SetPlace(place);
  box.SetCaption(caption);
  box.SetFont(BoldBlack());
  box.SetHint(hint);
}

void SetUpRadioButton(widgets::RadioButton& radio, widgets::Place place, const char* caption,
                      const char* hint, int tabOrder) {
  radio.SetPlace(place);
  radio.SetCaption(caption);
  radio.SetFont(BoldBlack());
  radio.SetHint(hint);
  radio.SetTabOrder(tabOrder);
}

// A day toggle latches on its own: each one has a group index of its own.
void SetUpDayToggle(widgets::SpeedButton& toggle, widgets::Label& label, int top, int groupIndex,
                    widgets::Place labelPlace, const char* labelText, const std::string& hint) {
  // Every lamp has the same left edge and size, so a day is placed by its top alone. The tops step
  // by 22 for a height of 21: Monday at 14 ends at 35 and Tuesday starts at 36.
  toggle.SetBounds(4, top, 23, 21);
  toggle.SetGlyph(glyphs::DayLamp());
  toggle.SetGroupIndex(groupIndex);
  // Lets a second click release the lamp. As the sole button of its group it would otherwise stay
  // down once pressed, and a day could not be deselected.
  toggle.SetAllowAllUp(true);
  toggle.SetHint(hint);
  SetUpLabel(label, labelPlace, labelText, hint);
}

// Sets the bold black font last, so a caller that wants another font must set it after this call.
void SetUpCommandButton(widgets::SpeedButton& button, widgets::Place place, const char* caption,
                        const char* hint, const widgets::Glyph& glyph,
                        widgets::GlyphLayout layout = widgets::GlyphLayout::Left) {
  button.SetPlace(place);
  button.SetCaption(caption);
  button.SetHint(hint);
  button.SetGlyph(glyph);
  button.SetLayout(layout);
  button.SetFont(BoldBlack());
}

// The three delay boxes split one number of seconds. UpdateAll shows 3725 as 3725 / 3600 = 1 hour,
// (3725 / 60) % 60 = 2 minutes and 3725 % 60 = 5 seconds, and InputAll adds them up again. The
// largest delay within the ranges is 23 hours, 59 minutes and 59 seconds, or 86399 seconds.
void SetUpDelaySpin(widgets::SpinEdit& spin, widgets::Place place, const char* hint, int maxValue) {
  spin.SetPlace(place);
  spin.SetHint(hint);
  spin.SetRange(0, maxValue);
  spin.SetValue(0);
  spin.SetFont(BoldBlack());
  spin.SetColor(colors::Window);
}

// Differs from the delay boxes in its large yellow digits on black and in not selecting its text
// on focus. The range starts at 0, so the maximum passed in is the last valid hour or minute, not
// a count.
void SetUpTimeSpin(widgets::SpinEdit& spin, widgets::Place place, const char* hint, int maxValue) {
  spin.SetPlace(place);
  spin.SetHint(hint);
  spin.SetRange(0, maxValue);
  spin.SetValue(0);
  spin.SetColor(colors::Black);
  spin.SetFont(FontOf("MS Sans Serif", 16, true, colors::Yellow));
  spin.SetAutoSelect(false);
}

void SetUpLogonEdit(widgets::Edit& edit, widgets::Place place, const std::string& hint,
                    int tabOrder) {
  edit.SetPlace(place);
  // This limits what the edit accepts. InputAll cuts the text again at kCountedStringCapacity,
  // which counts bytes, because a character outside ASCII takes more than one byte in UTF-8.
  edit.SetMaxLength(32);
  edit.SetFont(BoldBlack());
  edit.SetHint(hint);
  edit.SetTabOrder(tabOrder);
}

// These hints are shared by a group and the labels or controls inside it, so the same text appears
// wherever the pointer rests in that group.
constexpr const char* kDaysHint = "Click to select one or more days...";
constexpr const char* kTimeHint = "Set shutdown time...";
constexpr const char* kLogonHint =
    "Automatic logon support - Win95/98 only! \r\nPlease read the online help!";
constexpr const char* kDelayHint = "Delays this shutdown for\r\nhours-minutes-seconds.";

}  // namespace

// Members are built in the order the header declares them, whatever the order written here, so a
// container must be declared before the controls that take it as parent. The clock tick receives
// this window twice, as the window it talks to and as the one it asks to end the run. It is
// declared after the controls, so it is built after them and destroyed before them.
TMainWindow::TMainWindow(widgets::Application& app, TAlarm& alarm, System& system,
                         ModuleState& state, TAboutBox& aboutBox)
    : widgets::Form(app, "MainWindow"),
      Panel1(*this, "Panel1"),
      Panel3(*this, "Panel3"),
      Panel4(*this, "Panel4"),
      Panel2(*this, "Panel2"),
      GroupBox10(*this, "GroupBox10"),
      GroupBox9(*this, "GroupBox9"),
      Bevel2(Panel1, "Bevel2"),
      GroupBox1(Panel1, "GroupBox1"),
      GroupBox5(Panel1, "GroupBox5"),
      GroupBox2(Panel1, "GroupBox2"),
      GroupBox3(Panel1, "GroupBox3"),
      GroupBox4(Panel1, "GroupBox4"),
      GroupBox13(Panel1, "GroupBox13"),
      GroupBox11(Panel1, "GroupBox11"),
      GroupBox7(Panel3, "GroupBox7"),
      GroupBox8(Panel4, "GroupBox8"),
      GroupBox6(Panel2, "GroupBox6"),
      Label1(Panel1, "Label1"),
      Label2(Panel1, "Label2"),
      Monday(GroupBox1, "Monday"),
      Label4(GroupBox1, "Label4"),
      Tuesday(GroupBox1, "Tuesday"),
      Label5(GroupBox1, "Label5"),
      Wednesday(GroupBox1, "Wednesday"),
      Label7(GroupBox1, "Label7"),
      Thursday(GroupBox1, "Thursday"),
      Label6(GroupBox1, "Label6"),
      Friday(GroupBox1, "Friday"),
      Label8(GroupBox1, "Label8"),
      Saturday(GroupBox1, "Saturday"),
      Label9(GroupBox1, "Label9"),
      Sunday(GroupBox1, "Sunday"),
      Label10(GroupBox1, "Label10"),
      Label12(GroupBox5, "Label12"),
      Label13(GroupBox5, "Label13"),
      SpinEdit1(GroupBox5, "SpinEdit1"),
      SpinEdit2(GroupBox5, "SpinEdit2"),
      ShutDown(GroupBox2, "ShutDown"),
      Reboot(GroupBox2, "Reboot"),
      PowerOff(GroupBox2, "PowerOff"),
      LogOff(GroupBox2, "LogOff"),
      Forced(GroupBox3, "Forced"),
      SpeedButton3(GroupBox4, "SpeedButton3"),
      CheckBox3(GroupBox13, "CheckBox3"),
      SpeedButton8(GroupBox11, "SpeedButton8"),
      AutoLogon(GroupBox10, "AutoLogon"),
      UsernameLabel(GroupBox10, "UsernameLabel"),
      UsernameEdit(GroupBox10, "UsernameEdit"),
      PasswordLabel(GroupBox10, "PasswordLabel"),
      PasswordEdit(GroupBox10, "PasswordEdit"),
      SpinEdit5(GroupBox9, "SpinEdit5"),
      Label11(GroupBox9, "Label11"),
      SpinEdit4(GroupBox9, "SpinEdit4"),
      Label3(GroupBox9, "Label3"),
      SpinEdit3(GroupBox9, "SpinEdit3"),
      Label14(GroupBox9, "Label14"),
      SpeedButton1(GroupBox7, "SpeedButton1"),
      SpeedButton2(GroupBox7, "SpeedButton2"),
      CheckBox1(GroupBox8, "CheckBox1"),
      CheckBox2(GroupBox8, "CheckBox2"),
      SpeedButton5(GroupBox6, "SpeedButton5"),
      SpeedButton7(GroupBox6, "SpeedButton7"),
      SpeedButton4(GroupBox6, "SpeedButton4"),
      SpeedButton6(GroupBox6, "SpeedButton6"),
      Timer1(*this, "Timer1"),
      RxTrayIcon1(*this, "RxTrayIcon1"),
      app_(app),
      alarm_(alarm),
      system_(system),
      state_(state),
      aboutBox_(aboutBox),
      tick_(alarm, system, *this, state, *this) {
  // Layout comes before wiring, so the ranges, values and captions set here reach no handler.
  LayOut();
  WireEvents();
}

void TMainWindow::LayOut() {
  // The qualified name calls the form's own version directly and bypasses the override in this
  // class.
  widgets::Form::SetCaption(kProductName);
  SetClientSize(351, 382);
  SetBorderStyle(widgets::BorderStyle::Single);
  SetColor(colors::Red);
  SetFont(FontOf("MS Sans Serif", 11, false, colors::WindowText));
  SetIcon(glyphs::ApplicationIcon());

  // Tabbing starts at the command panel at the bottom and reaches the program settings last,
  // unlike the order on screen. The two group boxes appear among the panels because the form is
  // their parent too.
  Panel2.SetTabOrder(0);
  Panel3.SetTabOrder(1);
  GroupBox10.SetTabOrder(2);
  GroupBox9.SetTabOrder(3);
  Panel4.SetTabOrder(4);
  Panel1.SetTabOrder(5);

  // The panels leave 3 or 4 pixels of the red form showing between and around them. Across the
  // middle row, Panel3 ends at 4 + 169 = 173, Panel4 starts at 176 and ends at 347, and the form
  // is 351 wide.
  Panel1.SetBounds(4, 4, 343, 257);
  Panel3.SetBounds(4, 264, 169, 59);
  Panel4.SetBounds(176, 264, 171, 59);
  Panel2.SetBounds(4, 326, 343, 53);
  for (widgets::Panel* panel : {&Panel1, &Panel3, &Panel4, &Panel2}) {
    panel->SetColor(colors::ButtonFace);
  }

  LayOutProgramControls();
  LayOutSideControls();
  LayOutCommands();
  // Has to follow the three layout calls, because the heading's accessible name is put together
  // from captions already set. UpdateAll builds it again whenever it writes the program number.
  NameControlsForScreenReaders();

  Timer1.SetInterval(1000);
  // The timer starts off, so no tick arrives until the window is ready and something enables it.
  Timer1.SetEnabled(false);
  RxTrayIcon1.SetActive(false);
  RxTrayIcon1.SetIcon(glyphs::ApplicationIcon());
  RxTrayIcon1.SetHint(kProductName);

  SetActiveControl(&UsernameEdit);
}

// Panel1: the heading and the groups of the shown program.
void TMainWindow::LayOutProgramControls() {
  Bevel2.SetBounds(4, 4, 335, 23);
  Bevel2.SetCut(widgets::BevelCut::Raised);
  Label1.SetBounds(8, 6, 237, 19);
  // UpdateAll replaces this text with its own heading for a user's or a machine's program, so a
  // change of wording has to be made there as well.
  Label1.SetCaption("Settings for shutdown program #");
  Label1.SetFont(FontOf("Arial", 15, true, colors::Navy));
  // The number is a separate label so that it can be red. It starts where Label1 ends, at about 8
  // + 237 = 245, and gets its caption from UpdateAll.
  Label2.SetBounds(244, 6, 15, 17);
  Label2.SetFont(FontOf("Arial", 15, true, colors::Red));

  SetUpGroupBox(GroupBox1, {4, 28, 65, 173}, "Day(s)");
  GroupBox1.SetHint(kDaysHint);
  // The seven groups in Panel1 use tab positions 0 to 6 once each, in an order that follows
  // neither their creation nor their place on screen. A new group needs the later ones renumbered.
  GroupBox1.SetTabOrder(0);
  SetUpDayToggle(Monday, Label4, 14, 1, {30, 18, 25, 13}, "Mon", kDaysHint);
  SetUpDayToggle(Tuesday, Label5, 36, 2, {30, 38, 23, 13}, "Tue", kDaysHint);
  SetUpDayToggle(Wednesday, Label7, 58, 3, {32, 60, 27, 13}, "Wed", kDaysHint);
  SetUpDayToggle(Thursday, Label6, 80, 4, {30, 82, 23, 13}, "Thu", kDaysHint);
  SetUpDayToggle(Friday, Label8, 102, 5, {32, 104, 15, 13}, "Fri", kDaysHint);
  SetUpDayToggle(Saturday, Label9, 124, 6, {32, 126, 20, 13}, "Sat", kDaysHint);
  SetUpDayToggle(Sunday, Label10, 146, 7, {32, 148, 23, 13}, "Sun", kDaysHint);

  SetUpGroupBox(GroupBox5, {72, 28, 97, 61}, "Time");
  GroupBox5.SetHint(kTimeHint);
  GroupBox5.SetTabOrder(3);
  SetUpLabel(Label12, {6, 12, 28, 13}, "Hour", kTimeHint);
  SetUpLabel(Label13, {50, 12, 39, 13}, "Minute", kTimeHint);
  SetUpTimeSpin(SpinEdit1, {6, 26, 43, 30}, "Set hour (0..23)", 23);
  SetUpTimeSpin(SpinEdit2, {48, 26, 43, 30}, "Set minute (0..59)", 59);

  SetUpGroupBox(GroupBox2, {72, 90, 97, 79}, "Action");
  GroupBox2.SetTabOrder(5);
  // The letter after each & is the control's access key. The keys in this window are all
  // different, and ShowAbortButton adds A for Abort, so a new caption needs a letter not yet
  // taken.
  SetUpRadioButton(ShutDown, {6, 12, 79, 17}, "&ShutDown", "Shuts down the system", 0);
  SetUpRadioButton(Reboot, {6, 28, 63, 17}, "&Reboot", "Shuts down the system and reboots", 1);
  SetUpRadioButton(PowerOff, {6, 44, 73, 17}, "&PowerOff",
                   "Shuts down the system and turns the power \r\noff (only if supported by your "
                   "system)",
                   2);
  SetUpRadioButton(LogOff, {6, 60, 71, 17}, "&LogOff", "Logs off the current user", 3);

  SetUpGroupBox(GroupBox3, {72, 168, 97, 33}, "Mode");
  GroupBox3.SetTabOrder(1);
  SetUpCheckBox(Forced, {6, 14, 69, 17}, "&Forced",
                "Forces all applications to terminate at shutdown time! \r\nThis will result in "
                "loss of any unsaved data!");

  SetUpGroupBox(GroupBox4, {4, 202, 165, 51}, "Timer mode");
  GroupBox4.SetTabOrder(2);
  // The caption matches a button that is up. UpdateAll sets latch and caption together from the
  // program's Active flag, and InputAll reads only the latch.
  SetUpCommandButton(SpeedButton3, {6, 14, 153, 31}, "Deactivated",
                     "Activate/deactivate timer mode\r\nfor this shutdown program?",
                     glyphs::TimerLamp());
  // A group index together with AllowAllUp turns the button into an on/off switch. SpeedButton8
  // and Monday also use index 1, but each of the three sits in a different group box.
  SpeedButton3.SetGroupIndex(1);
  SpeedButton3.SetAllowAllUp(true);

  SetUpGroupBox(GroupBox13, {172, 168, 167, 33}, "When shutting down...");
  GroupBox13.SetTabOrder(6);
  SetUpCheckBox(CheckBox3, {6, 14, 155, 17}, "...brin&g to front",
                "Bring this application to front when \r\nVeltrane initiates a shutdown?");

  SetUpGroupBox(GroupBox11, {172, 202, 167, 51}, "Execute this program...", colors::Red);
  GroupBox11.SetTabOrder(4);
  SetUpCommandButton(SpeedButton8, {6, 14, 155, 31}, "...no&w!",
                     "Shutdown with these\r\nsettings now?", glyphs::RunningFigure());
  // Replaces the black font that SetUpCommandButton has just set, so it must stay after that call.
  SpeedButton8.SetFont(FontOf("MS Sans Serif", 11, true, colors::Red));
  SpeedButton8.SetGroupIndex(1);
  SpeedButton8.SetAllowAllUp(true);
}

// The two groups that lie over the right of Panel1: automatic logon and delay.
void TMainWindow::LayOutSideControls() {
  // The form is the parent, so positions count from the form: 176 here lines up with GroupBox13 at
  // 172 inside Panel1, which itself starts at 4. Moving Panel1 leaves these two groups behind.
  SetUpGroupBox(GroupBox10, {176, 32, 167, 99}, "On next windows startup...");
  GroupBox10.SetHint(kLogonHint);
  SetUpCheckBox(AutoLogon, {6, 12, 89, 17}, "...l&ogon as:", kLogonHint);
  // The check box sits above the two edits but comes after them in tab order, which runs user
  // name, password, check box.
  AutoLogon.SetTabOrder(2);
  SetUpLabel(UsernameLabel, {6, 26, 61, 13}, "Username:", kLogonHint);
  SetUpLogonEdit(UsernameEdit, {6, 38, 155, 21}, kLogonHint, 0);
  SetUpLabel(PasswordLabel, {6, 60, 59, 13}, "Password:", kLogonHint);
  SetUpLogonEdit(PasswordEdit, {6, 72, 155, 21}, kLogonHint, 1);
  // Masks only what is drawn; InputAll still reads the real text and scrambles it before storing.
  PasswordEdit.SetPasswordChar('*');

  SetUpGroupBox(GroupBox9, {176, 132, 167, 41}, "Delay:");
  GroupBox9.SetHint(kDelayHint);
  SetUpDelaySpin(SpinEdit5, {8, 14, 39, 22}, "0..23 hours", 23);
  SetUpLabel(Label11, {50, 18, 8, 13}, "h", kDelayHint);
  SetUpDelaySpin(SpinEdit4, {62, 14, 37, 22}, "0..59 minutes", 59);
  SetUpLabel(Label3, {102, 18, 10, 13}, "m", kDelayHint);
  SetUpDelaySpin(SpinEdit3, {116, 14, 37, 22}, "0..59 seconds", 59);
  SetUpLabel(Label14, {156, 18, 7, 13}, "s", kDelayHint);
}

// Panels 3, 4 and 2: program selection, the general options and the main commands.
void TMainWindow::LayOutCommands() {
  SetUpGroupBox(GroupBox7, {4, 2, 161, 53}, "Select Program #");
  SetUpCommandButton(SpeedButton1, {6, 14, 75, 33}, "&Back", "Previous shutdown program",
                     glyphs::ArrowLeft());
  // The glyph goes to the right of the caption, so the two arrows point outwards from the pair.
  SetUpCommandButton(SpeedButton2, {80, 14, 75, 33}, "&Next", "Next shutdown program",
                     glyphs::ArrowRight(), widgets::GlyphLayout::Right);

  SetUpGroupBox(GroupBox8, {4, 2, 163, 53}, "General options");
  SetUpCheckBox(CheckBox1, {6, 14, 141, 17}, "Star&t minimized");
  SetUpCheckBox(CheckBox2, {6, 32, 137, 17}, "&Disable hints");

  SetUpGroupBox(GroupBox6, {6, 0, 333, 49}, "");
  // Neighbouring buttons overlap by one pixel so that their borders merge: this one ends at 6 + 81
  // = 87 and the next starts at 86. A change of width has to be carried along the row.
  SetUpCommandButton(SpeedButton5, {6, 10, 81, 33}, "&Minimize",
                     "Minimize now? To restore,\r\nclick on the green light in \r\nthe systray!",
                     glyphs::ArrowDown());
  SetUpCommandButton(SpeedButton7, {86, 10, 79, 33}, "&Help", "", glyphs::HelpBook());
  SetUpCommandButton(SpeedButton4, {164, 10, 83, 33}, "&Info", "Some info...", glyphs::InfoDisc());
  // This caption and font are what ShowExitButton brings back after Abort has used the button.
  SetUpCommandButton(SpeedButton6, {246, 10, 81, 33}, "E&xit", "", glyphs::Door());
  SetHelpButton(&SpeedButton7);
}

}  // namespace veltrane
