// The layout tables of the main window and the Info dialog, held control by control against
// the windows as they are made: every control there is, and nothing else, with its parent,
// place, caption, font, colours, hint, state, keyboard, group, glyph, range and limits.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "main_window_fixture.h"
#include "ui/glyphs.h"

namespace veltrane::testing {
namespace {

using widgets::Color;
using widgets::Control;
using widgets::Font;
using widgets::GlyphLayout;
using widgets::Place;
namespace colors = widgets::colors;

Font FontOf(const char* face, int pixels, bool bold, Color color) {
  Font font;
  font.face = face;
  font.pixels = pixels;
  font.bold = bold;
  font.color = color;
  return font;
}

const Font kPlain = FontOf("MS Sans Serif", 11, false, colors::WindowText);
const Font kBoldBlack = FontOf("MS Sans Serif", 11, true, colors::Black);
const Font kBoldBlue = FontOf("MS Sans Serif", 11, true, colors::Blue);
const Font kBoldRed = FontOf("MS Sans Serif", 11, true, colors::Red);
const Font kTimeDigits = FontOf("MS Sans Serif", 16, true, colors::Yellow);

// These hints belong to whole groups. The group box and its labels repeat the same text; the day
// lamps and the logon controls do so too, while the time and delay boxes have hints of their own
// that name their range.
const char* const kDaysHint = "Click to select one or more days...";
const char* const kTimeHint = "Set shutdown time...";
const char* const kLogonHint =
    "Automatic logon support - Win95/98 only! \r\nPlease read the online help!";
const char* const kDelayHint = "Delays this shutdown for\r\nhours-minutes-seconds.";

// A flat button's own settings.
struct Button {
  widgets::Glyph (*glyph)();
  GlyphLayout side = GlyphLayout::Left;
  bool toggle = false;  // latches, independent of every other toggle
};

struct Range {
  int min;
  int max;
  // False for the two time boxes, which must not select their digits on focus.
  bool autoSelect = true;
};

struct Limit {
  std::size_t maxLength;
  char passwordChar = '\0';
};

// One row of the layout tables. Fields left out take the values most controls have.
struct Row {
  // Rows are written with designated initialisers, which C++ accepts only in the order of
  // declaration. A new field therefore needs a default value and a place that fits the existing
  // rows; moving a field breaks the rows that then name it out of turn.
  const char* name;
  const char* parent;
  Place place;
  // No value and an empty string are different claims: the day lamps have a caption that is empty,
  // a panel or a spin edit has none to ask for.
  std::optional<std::string> caption = std::nullopt;  // none for kinds without one
  Font font = kBoldBlack;
  Color color = colors::ButtonFace;
  std::string hint = "";  // what resting the mouse on it shows
  bool tabStop = false;
  std::optional<int> tabOrder = std::nullopt;  // where the layout gives one
  // This field and the next two also state the kind of control. Left empty, they make ExpectLayout
  // insist that the control is no flat button, no spin edit and no edit.
  std::optional<Button> button = std::nullopt;
  std::optional<Range> range = std::nullopt;
  std::optional<Limit> limit = std::nullopt;
  std::optional<widgets::Alignment> alignment = std::nullopt;
};

// What a control is, in the words of a row; compared and printed as text.
std::string Facts(const Control& control) {
  // Colours are printed in hexadecimal, and std::dec switches back for what follows. Flags print
  // as 0 or 1. The text for Monday's lamp contains "place 4,14 23x21": left and top, then width by
  // height.
  std::ostringstream out;
  const Place& p = control.GetPlace();
  const Font& f = control.GetFont();
  out << "parent " << (control.Parent() ? control.Parent()->Name() : "-") << ", place " << p.left
      << "," << p.top << " " << p.width << "x" << p.height << ", font " << f.face << " "
      << f.PixelHeight() << (f.bold ? " bold" : "") << " #" << std::hex << f.color.value
      << ", colour #" << control.GetColor().value << std::dec << ", hint \"" << control.ShownHint()
      << "\", " << (control.Enabled() ? "enabled" : "disabled") << ", "
      << (control.Visible() ? "visible" : "hidden") << ", tab stop " << control.TabStop();
  return out.str();
}

// Must keep the same words in the same order as the version for a control, since the two texts are
// compared whole; a fact added to one has to be added to the other. In return, one failed
// comparison shows all the differing facts of a control side by side.
std::string Facts(const Row& row) {
  std::ostringstream out;
  // Enabled and visible are written in as fixed words: the tables have no field for them, so each
  // control must start that way.
  out << "parent " << row.parent << ", place " << row.place.left << "," << row.place.top << " "
      << row.place.width << "x" << row.place.height << ", font " << row.font.face << " "
      << row.font.PixelHeight() << (row.font.bold ? " bold" : "") << " #" << std::hex
      << row.font.color.value << ", colour #" << row.color.value << std::dec << ", hint \""
      << row.hint << "\", enabled, visible, tab stop " << row.tabStop;
  return out.str();
}

// The kind decides the cast, and static_cast checks nothing at run time, so Kind has to match the
// control's real class. Another kind of control with a caption needs a case here, or its text goes
// unread and a row that gives one fails.
std::optional<std::string> CaptionOf(const Control& control) {
  using widgets::ComponentKind;
  switch (control.Kind()) {
    case ComponentKind::Label:
      return static_cast<const widgets::Label&>(control).Caption();
    case ComponentKind::GroupBox:
      return static_cast<const widgets::GroupBox&>(control).Caption();
    case ComponentKind::CheckBox:
      return static_cast<const widgets::CheckBox&>(control).Caption();
    case ComponentKind::RadioButton:
      return static_cast<const widgets::RadioButton&>(control).Caption();
    case ComponentKind::SpeedButton:
      return static_cast<const widgets::SpeedButton&>(control).Caption();
    default:
      return std::nullopt;
  }
}

// Gathers the controls at every depth under their names; the form itself is not among them. Names
// must be unique within a form, because a second control of the same name would replace the first
// in the map.
void CollectControls(const widgets::Container& container,
                     std::map<std::string, const Control*>& found) {
  for (const Control* child : container.Children()) {
    found[child->Name()] = child;
    // Only containers have children, so the cast finds where to go deeper: from the form to
    // Panel1, on to GroupBox1 and to the day lamps in it.
    if (const auto* inner = dynamic_cast<const widgets::Container*>(child))
      CollectControls(*inner, found);
  }
}

// Compares the names in both directions first: a control without a row and a row without a control
// both show in the difference of the two sets. Then each row is held against its control. An
// ASSERT in here leaves this function, so the rows after it are not compared, but the calling test
// goes on.
void ExpectLayout(const widgets::Form& form, const std::vector<Row>& rows) {
  std::map<std::string, const Control*> controls;
  CollectControls(form, controls);
  std::set<std::string> listed;
  for (const Row& row : rows) listed.insert(row.name);
  std::set<std::string> made;
  for (const auto& entry : controls) made.insert(entry.first);
  EXPECT_EQ(made, listed) << "controls of " << form.Name();

  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(form.Name()) + "." + row.name);
    const auto found = controls.find(row.name);
    // Already reported by the comparison of the names; without a control there is nothing more to
    // compare.
    if (found == controls.end()) continue;
    const Control& control = *found->second;
    EXPECT_EQ(Facts(control), Facts(row));
    EXPECT_EQ(CaptionOf(control), row.caption);
    if (row.tabOrder) {
      EXPECT_EQ(control.TabOrder(), *row.tabOrder);
    }

    // The class of the control decides which extra settings the row must have. The ASSERT comes
    // before the first use because reading an empty optional is undefined behaviour.
    if (const auto* button = dynamic_cast<const widgets::SpeedButton*>(&control)) {
      ASSERT_TRUE(row.button.has_value()) << "a flat button has a row of its own settings";
      EXPECT_TRUE(button->GetGlyph() == row.button->glyph()) << "glyph";
      EXPECT_EQ(button->Layout(), row.button->side) << "glyph side";
      // Group 0 marks a plain button that springs back. A toggle needs a group of its own and
      // AllowAllUp, or a second click could not release it.
      EXPECT_EQ(button->GroupIndex() != 0, row.button->toggle) << "latches";
      EXPECT_EQ(button->AllowAllUp(), row.button->toggle) << "comes up at the next click";
      // Toggles of one container release each other when they share a group.
      if (button->GroupIndex() != 0) {
        // Sibling toggles must have different groups: the seven day lamps share GroupBox1, and
        // with one group for two of them, pressing Tuesday would release Monday.
        for (const Control* sibling : control.Parent()->Children()) {
          const auto* other = dynamic_cast<const widgets::SpeedButton*>(sibling);
          if (other != nullptr && other != button) {
            EXPECT_NE(other->GroupIndex(), button->GroupIndex()) << "shares with " << other->Name();
          }
        }
      }
      EXPECT_FALSE(button->Down()) << "starts up";
    } else {
      EXPECT_FALSE(row.button.has_value()) << "not a flat button";
    }
    // The ranges are the bounds the shown values are clamped to, 0 to 23 for hours and 0 to 59 for
    // minutes and seconds.
    if (const auto* spin = dynamic_cast<const widgets::SpinEdit*>(&control)) {
      ASSERT_TRUE(row.range.has_value()) << "a spin edit has a range";
      EXPECT_EQ(spin->MinValue(), row.range->min);
      EXPECT_EQ(spin->MaxValue(), row.range->max);
      EXPECT_EQ(spin->AutoSelect(), row.range->autoSelect) << "text selected on focus";
      EXPECT_EQ(spin->Value(), 0) << "starts at 0";
    } else {
      EXPECT_FALSE(row.range.has_value()) << "not a spin edit";
    }
    // Spin edits must not pass this cast: their rows carry no limit, so one that did would end the
    // check at the ASSERT.
    if (const auto* edit = dynamic_cast<const widgets::Edit*>(&control)) {
      ASSERT_TRUE(row.limit.has_value()) << "an edit has a limit";
      EXPECT_EQ(edit->MaxLength(), row.limit->maxLength);
      EXPECT_EQ(edit->PasswordChar(), row.limit->passwordChar);
      EXPECT_EQ(edit->Text(), "") << "starts empty";
    } else {
      EXPECT_FALSE(row.limit.has_value()) << "not an edit";
    }
    if (const auto* label = dynamic_cast<const widgets::Label*>(&control)) {
      EXPECT_EQ(label->GetAlignment(), row.alignment.value_or(widgets::Alignment::Left));
    }
    if (const auto* check = dynamic_cast<const widgets::CheckBox*>(&control)) {
      EXPECT_FALSE(check->Checked()) << "starts unticked";
    }
    if (const auto* radio = dynamic_cast<const widgets::RadioButton*>(&control)) {
      EXPECT_FALSE(radio->Checked()) << "starts unselected";
    }
  }
}

// The lamps stand in one column, 22 apart from 14 to 146; at 21 high, each leaves a gap of one
// pixel. The true at the end of Button makes them latch. No tab order is given, so none is
// checked.
Row DayToggle(const char* name, int top) {
  return {.name = name,
          .parent = "GroupBox1",
          .place = {4, top, 23, 21},
          .caption = "",
          .font = kBoldBlue,
          .hint = kDaysHint,
          .tabStop = true,
          .button = Button{glyphs::DayLamp, GlyphLayout::Left, true}};
}

Row DayLabel(const char* name, Place place, const char* text) {
  return {.name = name, .parent = "GroupBox1", .place = place, .caption = text, .hint = kDaysHint};
}

// A group box is no tab stop itself, so that field keeps its false. Blue bold is the usual title;
// only GroupBox11, around the button that runs the program now, passes red.
Row Group(const char* name, const char* parent, Place place, const char* caption,
          std::string hint = "", std::optional<int> tabOrder = std::nullopt,
          Font font = kBoldBlue) {
  return {.name = name,
          .parent = parent,
          .place = place,
          .caption = caption,
          .font = font,
          .hint = std::move(hint),
          .tabOrder = tabOrder};
}

// No caption is given because CaptionOf has no case for panels. The parent is fixed, so the Info
// dialog's own Panel1 is written out in its table instead.
Row Panel(const char* name, Place place, int tabOrder) {
  return {
      .name = name, .parent = "MainWindow", .place = place, .font = kPlain, .tabOrder = tabOrder};
}

// Button is filled without its third field, so toggle stays false and the button must have group 0
// and come up by itself.
Row Command(const char* name, const char* parent, Place place, const char* caption,
            const char* hint, widgets::Glyph (*glyph)(), GlyphLayout side = GlyphLayout::Left) {
  return {.name = name,
          .parent = parent,
          .place = place,
          .caption = caption,
          .hint = hint,
          .tabStop = true,
          .button = Button{glyph, side}};
}

Row Radio(const char* name, Place place, const char* caption, const char* hint, int tabOrder) {
  return {.name = name,
          .parent = "GroupBox2",
          .place = place,
          .caption = caption,
          .hint = hint,
          .tabStop = true,
          .tabOrder = tabOrder};
}

Row Check(const char* name, const char* parent, Place place, const char* caption,
          std::string hint = "", std::optional<int> tabOrder = std::nullopt) {
  return {.name = name,
          .parent = parent,
          .place = place,
          .caption = caption,
          .hint = std::move(hint),
          .tabStop = true,
          .tabOrder = tabOrder};
}

// Large yellow digits on black, and with false as the third value of Range the text is not
// selected on focus.
Row TimeSpin(const char* name, Place place, const char* hint, int max) {
  return {.name = name,
          .parent = "GroupBox5",
          .place = place,
          .font = kTimeDigits,
          .color = colors::Black,
          .hint = hint,
          .tabStop = true,
          .range = Range{0, max, false}};
}

// Range keeps its default here, so unlike the time boxes these select their text on focus. The
// bounds 23, 59 and 59 put the longest delay that can be set at 86399 seconds.
Row DelaySpin(const char* name, Place place, const char* hint, int max) {
  return {.name = name,
          .parent = "GroupBox9",
          .place = place,
          .color = colors::Window,
          .hint = hint,
          .tabStop = true,
          .range = Range{0, max}};
}

Row Label(const char* name, const char* parent, Place place, const char* text,
          std::string hint = "") {
  return {.name = name, .parent = parent, .place = place, .caption = text, .hint = std::move(hint)};
}

// Both edits have a limit of 32, below the 36 bytes a record holds for each text. The null
// character given for the name leaves it readable; the asterisk hides the password.
Row LogonEdit(const char* name, Place place, int tabOrder, char passwordChar) {
  return {.name = name,
          .parent = "GroupBox10",
          .place = place,
          .color = colors::Window,
          .hint = kLogonHint,
          .tabStop = true,
          .tabOrder = tabOrder,
          .limit = Limit{32, passwordChar}};
}

// The table is built at the first call, when the fonts and hints above are ready, and is shared by
// later calls. Its order is free, since rows are found by name.
const std::vector<Row>& MainWindowRows() {
  // Places count from the parent's corner. GroupBox10 and GroupBox9 belong to the window and not
  // to Panel1, though they lie over it: their left edge, 176, is the 172 of GroupBox13 plus the 4
  // at which Panel1 starts. Moving Panel1 would therefore leave these two behind.
  static const std::vector<Row> rows = {
      Panel("Panel1", {4, 4, 343, 257}, 5),
      Panel("Panel3", {4, 264, 169, 59}, 1),
      Panel("Panel4", {176, 264, 171, 59}, 4),
      Panel("Panel2", {4, 326, 343, 53}, 0),
      Group("GroupBox10", "MainWindow", {176, 32, 167, 99}, "On next windows startup...",
            kLogonHint, 2),
      Group("GroupBox9", "MainWindow", {176, 132, 167, 41}, "Delay:", kDelayHint, 3),
      {.name = "Bevel2", .parent = "Panel1", .place = {4, 4, 335, 23}, .font = kPlain},
      Group("GroupBox1", "Panel1", {4, 28, 65, 173}, "Day(s)", kDaysHint, 0),
      Group("GroupBox5", "Panel1", {72, 28, 97, 61}, "Time", kTimeHint, 3),
      Group("GroupBox2", "Panel1", {72, 90, 97, 79}, "Action", "", 5),
      Group("GroupBox3", "Panel1", {72, 168, 97, 33}, "Mode", "", 1),
      Group("GroupBox4", "Panel1", {4, 202, 165, 51}, "Timer mode", "", 2),
      Group("GroupBox13", "Panel1", {172, 168, 167, 33}, "When shutting down...", "", 6),
      Group("GroupBox11", "Panel1", {172, 202, 167, 51}, "Execute this program...", "", 4,
            kBoldRed),
      Group("GroupBox7", "Panel3", {4, 2, 161, 53}, "Select Program #"),
      Group("GroupBox8", "Panel4", {4, 2, 163, 53}, "General options"),
      Group("GroupBox6", "Panel2", {6, 0, 333, 49}, ""),
      // The heading row.
      {.name = "Label1",
       .parent = "Panel1",
       .place = {8, 6, 237, 19},
       .caption = "Settings for shutdown program #",
       .font = FontOf("Arial", 15, true, colors::Navy)},
      {.name = "Label2",
       .parent = "Panel1",
       .place = {244, 6, 15, 17},
       .caption = "",
       .font = FontOf("Arial", 15, true, colors::Red)},
      // Day(s): the lamps with their labels.
      DayToggle("Monday", 14),
      DayLabel("Label4", {30, 18, 25, 13}, "Mon"),
      DayToggle("Tuesday", 36),
      DayLabel("Label5", {30, 38, 23, 13}, "Tue"),
      DayToggle("Wednesday", 58),
      DayLabel("Label7", {32, 60, 27, 13}, "Wed"),
      DayToggle("Thursday", 80),
      DayLabel("Label6", {30, 82, 23, 13}, "Thu"),
      DayToggle("Friday", 102),
      DayLabel("Label8", {32, 104, 15, 13}, "Fri"),
      DayToggle("Saturday", 124),
      DayLabel("Label9", {32, 126, 20, 13}, "Sat"),
      DayToggle("Sunday", 146),
      DayLabel("Label10", {32, 148, 23, 13}, "Sun"),
      // Time.
      Label("Label12", "GroupBox5", {6, 12, 28, 13}, "Hour", kTimeHint),
      Label("Label13", "GroupBox5", {50, 12, 39, 13}, "Minute", kTimeHint),
      TimeSpin("SpinEdit1", {6, 26, 43, 30}, "Set hour (0..23)", 23),
      TimeSpin("SpinEdit2", {48, 26, 43, 30}, "Set minute (0..59)", 59),
      // Action.
      Radio("ShutDown", {6, 12, 79, 17}, "&ShutDown", "Shuts down the system", 0),
      Radio("Reboot", {6, 28, 63, 17}, "&Reboot", "Shuts down the system and reboots", 1),
      Radio("PowerOff", {6, 44, 73, 17}, "&PowerOff",
            "Shuts down the system and turns the power \r\noff (only if supported by your "
            "system)",
            2),
      Radio("LogOff", {6, 60, 71, 17}, "&LogOff", "Logs off the current user", 3),
      // The other groups of Panel1.
      Check("Forced", "GroupBox3", {6, 14, 69, 17}, "&Forced",
            "Forces all applications to terminate at shutdown time! \r\nThis will result in loss "
            "of any unsaved data!"),
      {.name = "SpeedButton3",
       .parent = "GroupBox4",
       .place = {6, 14, 153, 31},
       .caption = "Deactivated",
       .hint = "Activate/deactivate timer mode\r\nfor this shutdown program?",
       .tabStop = true,
       .button = Button{glyphs::TimerLamp, GlyphLayout::Left, true}},
      Check("CheckBox3", "GroupBox13", {6, 14, 155, 17}, "...brin&g to front",
            "Bring this application to front when \r\nVeltrane initiates a shutdown?"),
      {.name = "SpeedButton8",
       .parent = "GroupBox11",
       .place = {6, 14, 155, 31},
       .caption = "...no&w!",
       .font = kBoldRed,
       .hint = "Shutdown with these\r\nsettings now?",
       .tabStop = true,
       .button = Button{glyphs::RunningFigure, GlyphLayout::Left, true}},
      // On next windows startup...
      Check("AutoLogon", "GroupBox10", {6, 12, 89, 17}, "...l&ogon as:", kLogonHint, 2),
      Label("UsernameLabel", "GroupBox10", {6, 26, 61, 13}, "Username:", kLogonHint),
      LogonEdit("UsernameEdit", {6, 38, 155, 21}, 0, '\0'),
      Label("PasswordLabel", "GroupBox10", {6, 60, 59, 13}, "Password:", kLogonHint),
      LogonEdit("PasswordEdit", {6, 72, 155, 21}, 1, '*'),
      // Delay:
      DelaySpin("SpinEdit5", {8, 14, 39, 22}, "0..23 hours", 23),
      Label("Label11", "GroupBox9", {50, 18, 8, 13}, "h", kDelayHint),
      DelaySpin("SpinEdit4", {62, 14, 37, 22}, "0..59 minutes", 59),
      Label("Label3", "GroupBox9", {102, 18, 10, 13}, "m", kDelayHint),
      DelaySpin("SpinEdit3", {116, 14, 37, 22}, "0..59 seconds", 59),
      Label("Label14", "GroupBox9", {156, 18, 7, 13}, "s", kDelayHint),
      // Select Program #, General options and the commands.
      Command("SpeedButton1", "GroupBox7", {6, 14, 75, 33}, "&Back", "Previous shutdown program",
              glyphs::ArrowLeft),
      Command("SpeedButton2", "GroupBox7", {80, 14, 75, 33}, "&Next", "Next shutdown program",
              glyphs::ArrowRight, GlyphLayout::Right),
      Check("CheckBox1", "GroupBox8", {6, 14, 141, 17}, "Star&t minimized"),
      Check("CheckBox2", "GroupBox8", {6, 32, 137, 17}, "&Disable hints"),
      Command("SpeedButton5", "GroupBox6", {6, 10, 81, 33}, "&Minimize",
              "Minimize now? To restore,\r\nclick on the green light in \r\nthe systray!",
              glyphs::ArrowDown),
      Command("SpeedButton7", "GroupBox6", {86, 10, 79, 33}, "&Help", "", glyphs::HelpBook),
      Command("SpeedButton4", "GroupBox6", {164, 10, 83, 33}, "&Info", "Some info...",
              glyphs::InfoDisc),
      Command("SpeedButton6", "GroupBox6", {246, 10, 81, 33}, "E&xit", "", glyphs::Door),
  };
  return rows;
}

// Panel1 and Label1 are names the main window uses too; they do not clash because each form is
// collected and compared by itself.
const std::vector<Row>& AboutBoxRows() {
  static const std::vector<Row> rows = {
      {.name = "Panel1", .parent = "AboutBox", .place = {2, 0, 331, 71}, .font = kPlain},
      {.name = "Image1", .parent = "Panel1", .place = {4, 4, 61, 63}, .font = kPlain},
      {.name = "ProductName",
       .parent = "Panel1",
       .place = {92, 4, 227, 25},
       .caption = "Veltrane 2.0.2",
       .font = FontOf("MS Sans Serif", 19, false, colors::Red),
       .alignment = widgets::Alignment::Center},
      {.name = "Label1",
       .parent = "Panel1",
       .place = {98, 26, 229, 13},
       .caption = "For Win9x/ME/NT4/2000 (TM)",
       .font = FontOf("MS Sans Serif", 11, false, colors::Black),
       .alignment = widgets::Alignment::Center},
      {.name = "OKButton",
       .parent = "AboutBox",
       .place = {2, 112, 329, 25},
       .caption = "&OK",
       .font = kPlain,
       .tabStop = true,
       .button = Button{glyphs::RedTick}},
  };
  return rows;
}

// Start is not called, so this is the window as constructed: the timer is off, the tray icon is
// not active, SpeedButton3 says Deactivated and the number in the heading is still empty.
TEST_F(MainWindowTest, EveryControlFollowsTheLayoutTables) {
  ExpectLayout(window, MainWindowRows());

  EXPECT_EQ(window.Caption(), "Veltrane 2.0.2");
  // The wide panels take 343 with 4 free on either side, which makes 351.
  EXPECT_EQ(window.GetPlace().width, 351);
  EXPECT_EQ(window.GetPlace().height, 382);
  EXPECT_EQ(window.GetBorderStyle(), widgets::BorderStyle::Single);
  EXPECT_EQ(window.GetColor(), colors::Red);
  EXPECT_EQ(window.GetFont(), kPlain);
  EXPECT_TRUE(window.GetIcon() == glyphs::ApplicationIcon());
  EXPECT_EQ(window.ActiveControl(), &window.UsernameEdit);
  EXPECT_EQ(window.Bevel2.Cut(), widgets::BevelCut::Raised);

  // One tick a second; the waits of 1000 ms in the window's other tests count on it.
  EXPECT_EQ(window.Timer1.Interval(), 1000u);
  EXPECT_FALSE(window.Timer1.Enabled());
  EXPECT_FALSE(window.RxTrayIcon1.Active());
  EXPECT_TRUE(window.RxTrayIcon1.GetIcon() == glyphs::ApplicationIcon());
  EXPECT_EQ(window.RxTrayIcon1.Hint(), "Veltrane 2.0.2");
}

// After the table come the settings that no row has a field for: the bevels, the picture and the
// form's own.
TEST_F(MainWindowTest, TheInfoDialogFollowsItsLayoutTable) {
  ExpectLayout(aboutBox, AboutBoxRows());

  EXPECT_EQ(aboutBox.Caption(), "Info");
  EXPECT_EQ(aboutBox.GetPlace().width, 334);
  EXPECT_EQ(aboutBox.GetPlace().height, 139);
  EXPECT_EQ(aboutBox.GetBorderStyle(), widgets::BorderStyle::Dialog);
  EXPECT_EQ(aboutBox.GetColor(), colors::ButtonFace);
  EXPECT_EQ(aboutBox.GetFont(), kPlain);
  EXPECT_TRUE(aboutBox.GetIcon() == glyphs::ApplicationIcon());
  EXPECT_EQ(aboutBox.Panel1.BevelOuter(), widgets::BevelCut::Lowered);
  EXPECT_EQ(aboutBox.Panel1.BevelInner(), widgets::BevelCut::Raised);
  EXPECT_TRUE(aboutBox.Image1.Stretch());
  EXPECT_TRUE(aboutBox.Image1.Picture() == glyphs::ApplicationIcon());
}

}  // namespace
}  // namespace veltrane::testing
