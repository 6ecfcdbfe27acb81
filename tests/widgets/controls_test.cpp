/*
 * Tests the controls' own rules and what they pass on to the backend. Setters leave entries named
 * "Control.Property" in app.peerCalls, so a test clears that list, acts, and compares it with the
 * exact calls expected. User input takes a separate path, through methods such as click, type and
 * userSetText, because it obeys rules that the program's setters do not: disabled controls, length
 * limits and latching. Font, hint, enabled state and accelerators also depend on the containers
 * around a control, so the nesting of the fixture's controls matters to the expected results.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "widgets/plain/plain_application.h"
#include "widgets/widgets.h"

namespace veltrane::widgets {
namespace {

// A form with one control of each kind on the plain backend.
class ControlsTest : public ::testing::Test {
 protected:
  // The nesting carries the inheritance tests: the group lies in the panel and the panel in the
  // form, the bevel lies in the panel but outside the group, and the image sits directly on the
  // form. The order of declaration matters as well, since the expected lists of peer calls name
  // siblings in the order they were created.
  PlainApplication app;
  Form form{app, "Form1"};
  Panel panel{form, "Panel1"};
  GroupBox group{panel, "GroupBox1"};
  Bevel bevel{panel, "Bevel1"};
  Label label{group, "Label1"};
  Image image{form, "Image1"};
  SpeedButton button{group, "SpeedButton1"};
  CheckBox check{group, "CheckBox1"};
  RadioButton radio1{group, "Radio1"};
  RadioButton radio2{group, "Radio2"};
  RadioButton radio3{group, "Radio3"};
  Edit edit{group, "Edit1"};
  SpinEdit spin{group, "SpinEdit1"};
  Timer timer{form, "Timer1"};
  TrayIcon tray{form, "Tray1"};

  void SetUp() override {
    // The range 0..23 is what the clamping, stepping and paging values below are worked out from.
    spin.SetRange(0, 23);
    app.Run(form);
    // Drops the calls made while the controls were built and shown, so that a test sees only its
    // own.
    app.peerCalls.clear();
  }
};

TEST_F(ControlsTest, EverySetterTellsThePeerOnceAndNothingWhenTheValueIsUnchanged) {
  const Bitmap picture{1, 1, {0xFF00FF00u}};
  const Glyph glyph{{picture, picture}};
  Font bold;
  bold.bold = true;
  struct Case {
    std::string expectedCall;
    std::function<void()> set;
  };
  // The cases run in this order on the same controls. The group index is set before SetDown(true)
  // because a button in group 0 does not latch, and the change of group is itself reported under
  // "Down".
  const std::vector<Case> cases = {
      {"Form1.Caption", [&] { form.SetCaption("Tuesday 12:00:00"); }},
      {"Form1.Place", [&] { form.SetClientSize(351, 382); }},
      {"Form1.Color", [&] { form.SetColor(colors::Red); }},
      {"Form1.Icon", [&] { form.SetIcon(picture); }},
      {"Form1.BorderStyle", [&] { form.SetBorderStyle(BorderStyle::Dialog); }},
      {"Form1.ActiveControl", [&] { form.SetActiveControl(&edit); }},
      {"Panel1.Bevel", [&] { panel.SetBevels(BevelCut::Lowered, BevelCut::Raised); }},
      {"GroupBox1.Caption", [&] { group.SetCaption("Time"); }},
      {"Bevel1.Hint", [&] { bevel.SetHint("Set shutdown time..."); }},
      {"Bevel1.Bevel", [&] { bevel.SetCut(BevelCut::Lowered); }},
      {"Label1.Caption", [&] { label.SetCaption("7"); }},
      {"Label1.Font", [&] { label.SetFont(bold); }},
      {"Label1.Alignment", [&] { label.SetAlignment(Alignment::Center); }},
      {"Image1.Picture", [&] { image.SetPicture(picture); }},
      {"SpeedButton1.Caption", [&] { button.SetCaption("Activated"); }},
      {"SpeedButton1.Glyph", [&] { button.SetGlyph(glyph); }},
      {"SpeedButton1.Layout", [&] { button.SetLayout(GlyphLayout::Right); }},
      {"SpeedButton1.Down", [&] { button.SetGroupIndex(1); }},
      {"SpeedButton1.Down", [&] { button.SetDown(true); }},
      {"SpeedButton1.Enabled", [&] { button.SetEnabled(false); }},
      {"SpeedButton1.Place", [&] { button.SetBounds(6, 14, 153, 31); }},
      {"CheckBox1.Checked", [&] { check.SetChecked(true); }},
      {"Radio1.Checked", [&] { radio1.SetChecked(true); }},
      {"Edit1.Text", [&] { edit.SetText("user"); }},
      {"Edit1.MaxLength", [&] { edit.SetMaxLength(32); }},
      {"Edit1.PasswordChar", [&] { edit.SetPasswordChar('*'); }},
      {"SpinEdit1.Value", [&] { spin.SetValue(12); }},
      {"SpinEdit1.AutoSelect", [&] { spin.SetAutoSelect(false); }},
      {"Timer1.Enabled", [&] { timer.SetEnabled(false); }},
      {"Timer1.Interval", [&] { timer.SetInterval(500); }},
      {"Tray1.Active", [&] { tray.SetActive(true); }},
      {"Tray1.Hint", [&] { tray.SetHint("Veltrane 2.0.2"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectedCall);
    app.peerCalls.clear();
    // The setter runs twice with the same value. The first run must give exactly one call, and the
    // second, after the list is cleared, none.
    c.set();
    EXPECT_EQ(app.peerCalls, std::vector<std::string>{c.expectedCall});
    app.peerCalls.clear();
    c.set();
    EXPECT_TRUE(app.peerCalls.empty());
  }
}

TEST_F(ControlsTest, SpinEditShowsOutOfRangeValuesAsTheNearestBoundAndReadsBackWhatItShows) {
  struct Case {
    int set;
    int shown;
  };
  // The number and the text are both checked, so a value clamped only on reading would not pass:
  // after SetValue(24) the control must show "23" as well as return 23.
  for (const Case c : {Case{24, 23}, Case{-5, 0}, Case{7, 7}, Case{1 << 30, 23}}) {
    spin.SetValue(c.set);
    EXPECT_EQ(spin.Value(), c.shown) << c.set;
    EXPECT_EQ(spin.Text(), std::to_string(c.shown));
  }
  // A value beyond the range that clamps to what is shown already changes nothing.
  spin.SetValue(23);
  app.peerCalls.clear();
  spin.SetValue(99);
  EXPECT_TRUE(app.peerCalls.empty());
}

TEST_F(ControlsTest, SpinEditStepsWithinItsRangeWithoutWrapping) {
  spin.SetValue(22);
  EXPECT_TRUE(app.stepUp(spin));
  EXPECT_EQ(spin.Value(), 23);
  // The step is accepted although the value is at its upper bound, so a true result means that the
  // control took the input, not that the value changed.
  EXPECT_TRUE(app.stepUp(spin));
  EXPECT_EQ(spin.Value(), 23);
  spin.SetValue(0);
  EXPECT_TRUE(app.stepDown(spin));
  EXPECT_EQ(spin.Value(), 0);
  EXPECT_TRUE(app.stepUp(spin));
  EXPECT_EQ(spin.Value(), 1);
}

// Page Up/Down and Home/End, in turn on one control: its range is 0..23 here.
TEST_F(ControlsTest, SpinEditPagesByTenAndGoesToTheEndsOfItsRange) {
  spin.SetValue(0);
  // Each row starts from the value the row before it left, so rows cannot be moved alone. From 20
  // a page up would reach 30 and stops at 23; the pages down give 13 and 3, and the next would
  // reach -7 and stops at 0.
  const struct {
    const char* key;
    void (SpinEdit::*press)();
    int after;
  } presses[] = {
      {"Page Up", &SpinEdit::userPageUp, 10},       {"Page Up", &SpinEdit::userPageUp, 20},
      {"Page Up at 20", &SpinEdit::userPageUp, 23}, {"Page Down", &SpinEdit::userPageDown, 13},
      {"Page Down", &SpinEdit::userPageDown, 3},    {"Page Down at 3", &SpinEdit::userPageDown, 0},
      {"End", &SpinEdit::userGoToMaximum, 23},      {"Home", &SpinEdit::userGoToMinimum, 0},
  };
  for (const auto& press : presses) {
    (spin.*press.press)();
    EXPECT_EQ(spin.Value(), press.after) << press.key;
    EXPECT_EQ(spin.Text(), std::to_string(press.after)) << press.key;
  }
}

TEST_F(ControlsTest, SpinEditRefusesTypedCharactersWithABeep) {
  spin.SetValue(5);
  app.peerCalls.clear();
  // The string holds four characters, a digit, a letter, a minus sign and a backspace, and each
  // costs one beep. Even the digit is refused, and typeChar still returns true because the key
  // reached the control.
  for (char c : std::string("7a-\b")) EXPECT_TRUE(app.typeChar(spin, c));
  EXPECT_EQ(app.beeps, 4);
  EXPECT_EQ(spin.Value(), 5);
  EXPECT_TRUE(app.peerCalls.empty());
}

TEST_F(ControlsTest, SpinEditTextThatIsNoNumberReadsAsTheMinimumAndIsReplacedBySetValue) {
  // A minimum other than zero tells "reads as the minimum" apart from "reads as zero". The text
  // "1x" shows that a leading digit is not enough to make a number.
  spin.SetRange(3, 23);
  for (const char* text : {"", "x", "1x", "-"}) {
    spin.userSetText(text);
    EXPECT_EQ(spin.Value(), 3) << '"' << text << '"';
  }
  spin.userSetText("");
  // This looks like setting the value it already has, but the control shows an empty text while
  // Value returns 3. The setter has to compare with the text shown, or the field would stay empty.
  spin.SetValue(spin.Value());
  EXPECT_EQ(spin.Text(), "3");
}

TEST_F(ControlsTest, EditMaximumLengthLimitsTypingButNotTheProgram) {
  edit.SetMaxLength(4);
  EXPECT_TRUE(app.type(edit, "abcdef"));
  EXPECT_EQ(edit.Text(), "abcd");
  // Characters count, not bytes.
  edit.SetText("");
  // Five characters are typed, and the four that fit take six bytes, so a limit counted in bytes
  // would cut the text too early. A hex escape in a literal runs on as long as hex digits follow
  // it, so a letter from a to f placed right after \xA9 would change the byte.
  edit.userType("\xC3\xA9t\xC3\xA9s!");
  EXPECT_EQ(edit.Text(), "\xC3\xA9t\xC3\xA9s");
  const std::string longName(36, 'n');
  // The program may set 36 characters against a limit of 4. Typing then adds nothing, and the text
  // already there is not cut down to the limit.
  edit.SetText(longName);
  EXPECT_EQ(edit.Text(), longName);
  EXPECT_EQ(edit.userType("x"), 0u);
  EXPECT_EQ(edit.Text(), longName);
}

TEST_F(ControlsTest, RadioButtonsOfOneContainerExcludeEachOtherOnlyWhenOneIsSelected) {
  // This button lies in the panel, not in the group, so the selections made in the group must
  // leave it selected.
  RadioButton elsewhere{panel, "Radio4"};
  elsewhere.SetChecked(true);
  radio1.SetChecked(true);
  radio2.SetChecked(true);
  EXPECT_FALSE(radio1.Checked());
  EXPECT_TRUE(radio2.Checked());
  EXPECT_TRUE(elsewhere.Checked());
  // Clearing the selected button selects no other, so a container may be left with none selected.
  radio2.SetChecked(false);
  EXPECT_FALSE(radio1.Checked());
  EXPECT_FALSE(radio2.Checked());
  EXPECT_FALSE(radio3.Checked());
  // The order of a show: the last selected wins.
  radio3.SetChecked(true);
  radio1.SetChecked(true);
  EXPECT_TRUE(radio1.Checked());
  EXPECT_FALSE(radio3.Checked());
  EXPECT_TRUE(app.click(radio2));
  EXPECT_TRUE(radio2.Checked());
  EXPECT_FALSE(radio1.Checked());
}

TEST_F(ControlsTest, AMouseClickLatchesBeforeTheHandlerAndAProgramClickRunsOnlyTheHandler) {
  button.SetGroupIndex(1);
  button.SetAllowAllUp(true);
  std::vector<bool> seen;
  // Records the state at the moment the handler runs. The first user click latches the button and
  // the second releases it, each before the handler, giving true and false. Click leaves the state
  // alone and gives false again; had it toggled, the third entry would be true.
  button.OnClick = [&] { seen.push_back(button.Down()); };
  EXPECT_TRUE(app.click(button));
  EXPECT_TRUE(app.click(button));
  button.Click();
  EXPECT_EQ(seen, (std::vector<bool>{true, false, false}));
  EXPECT_FALSE(button.Down());
}

TEST_F(ControlsTest, LatchingButtonsReleaseOnlyTheirOwnGroup) {
  SpeedButton monday{group, "Monday"};
  SpeedButton tuesday{group, "Tuesday"};
  SpeedButton sameGroup{group, "SameGroup"};
  for (SpeedButton* b : {&monday, &tuesday, &sameGroup}) b->SetAllowAllUp(true);
  monday.SetGroupIndex(2);
  tuesday.SetGroupIndex(3);
  // All three buttons share one container and differ only by group number, so pressing this one
  // releases monday, also in group 2, and leaves tuesday in group 3 down.
  sameGroup.SetGroupIndex(2);
  EXPECT_TRUE(app.click(monday));
  EXPECT_TRUE(app.click(tuesday));
  EXPECT_TRUE(monday.Down());
  EXPECT_TRUE(tuesday.Down());
  EXPECT_TRUE(app.click(sameGroup));
  EXPECT_FALSE(monday.Down());
  EXPECT_TRUE(tuesday.Down());
}

TEST_F(ControlsTest, WithoutAllUpAClickOnADownButtonKeepsItDownAndAPlainButtonNeverLatches) {
  button.SetGroupIndex(1);
  int clicks = 0;
  button.OnClick = [&] { ++clicks; };
  app.click(button);
  // Without AllowAllUp the second click cannot release the button, yet its handler still runs,
  // which makes two clicks.
  app.click(button);
  EXPECT_TRUE(button.Down());
  EXPECT_EQ(clicks, 2);
  // Leaving the group releases a button that was down. In group 0 neither SetDown(true) nor a
  // click makes it stay down.
  button.SetGroupIndex(0);
  EXPECT_FALSE(button.Down());
  button.SetDown(true);
  app.click(button);
  EXPECT_FALSE(button.Down());
}

TEST_F(ControlsTest, DisabledControlsAndTheirChildrenTakeNoInput) {
  int clicks = 0;
  button.OnClick = [&] { ++clicks; };
  button.SetEnabled(false);
  EXPECT_FALSE(app.click(button));
  button.SetEnabled(true);
  // The button and the check box are enabled themselves here, so it is the disabled container that
  // refuses the clicks. The final count of one shows that refused clicks did not reach the
  // handler.
  group.SetEnabled(false);
  EXPECT_FALSE(app.click(button));
  EXPECT_FALSE(app.click(check));
  group.SetEnabled(true);
  EXPECT_TRUE(app.click(button));
  EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, AnEmptyHintShowsTheNearestContainersHint) {
  panel.SetHint("panel hint");
  group.SetHint("Delays this shutdown for\r\nhours-minutes-seconds.");
  spin.SetHint("0..23 hours");
  EXPECT_EQ(spin.ShownHint(), "0..23 hours");
  EXPECT_EQ(label.ShownHint(), "Delays this shutdown for\r\nhours-minutes-seconds.");
  // The bevel lies outside the group, so it passes over the group's hint and takes the panel's.
  // The image has only the form above it, which has no hint, and shows none.
  EXPECT_EQ(bevel.ShownHint(), "panel hint");
  EXPECT_EQ(image.ShownHint(), "");
}

TEST_F(ControlsTest, AControlWithoutAFontOfItsOwnUsesItsContainersFont) {
  Font caption;
  caption.bold = true;
  caption.color = colors::Blue;
  group.SetFont(caption);
  Font abort = caption;
  abort.points = 13;
  abort.color = colors::Red;
  button.SetFont(abort);
  EXPECT_EQ(label.GetFont(), caption);
  // At 96 dots an inch, 13 points come to 13 * 96 / 72, about 17.3, and the expected height is 17
  // pixels.
  EXPECT_EQ(button.GetFont().PixelHeight(), 17);
  // The group's font goes down to its children only. The bevel is the group's sibling and keeps
  // the default font.
  EXPECT_EQ(bevel.GetFont().face, "MS Sans Serif");
  EXPECT_EQ(bevel.GetFont().PixelHeight(), 11);
}

TEST_F(ControlsTest, AContainersFontAndHintReachTheChildrenThatHaveNoneOfTheirOwn) {
  Font own;
  own.bold = true;
  label.SetFont(own);
  spin.SetHint("0..23 hours");
  app.peerCalls.clear();

  Font caption;
  caption.color = colors::Blue;
  panel.SetFont(caption);
  // The calls go down the tree, each container before its children: the panel, then the group with
  // its children, and the bevel last. The label is missing because it has a font of its own.
  EXPECT_EQ(app.peerCalls,
            (std::vector<std::string>{"Panel1.Font", "GroupBox1.Font", "SpeedButton1.Font",
                                      "CheckBox1.Font", "Radio1.Font", "Radio2.Font", "Radio3.Font",
                                      "Edit1.Font", "SpinEdit1.Font", "Bevel1.Font"}));
  app.peerCalls.clear();
  group.SetHint("Delays this shutdown");
  // A font and a hint are inherited separately: the label, which has its own font, still hears of
  // the new hint, while the edit spin is left out because its hint is its own.
  EXPECT_EQ(app.peerCalls,
            (std::vector<std::string>{"GroupBox1.Hint", "Label1.Hint", "SpeedButton1.Hint",
                                      "CheckBox1.Hint", "Radio1.Hint", "Radio2.Hint", "Radio3.Hint",
                                      "Edit1.Hint"}));
  app.peerCalls.clear();
  panel.SetHint("Set shutdown time");
  EXPECT_EQ(app.peerCalls, (std::vector<std::string>{"Panel1.Hint", "Bevel1.Hint"}))
      << "the group's own hint stops it";
}

TEST_F(ControlsTest, ATextTheUserLeftInTheControlIsNotSentBackToIt) {
  spin.SetValue(3);
  app.peerCalls.clear();
  // The text is now in the control, so writing it back would be needless. The program must still
  // read the new text, and a later setter with a different value must reach the peer as usual.
  edit.userSetText("admin");
  spin.userSetText("7");
  EXPECT_TRUE(app.peerCalls.empty());
  EXPECT_EQ(edit.Text(), "admin");
  EXPECT_EQ(spin.Value(), 7);
  edit.SetText("root");
  spin.SetValue(8);
  EXPECT_EQ(app.peerCalls, (std::vector<std::string>{"Edit1.Text", "SpinEdit1.Value"}));
}

TEST(AcceleratorOfTest, FindsTheLetterAfterASingleAmpersand) {
  struct Case {
    std::string caption;
    char letter;
  };
  // A double ampersand stands for a plain one and is skipped as a pair, so "A&&B &Cd" goes on to
  // the C. The result is in lower case, and '\0' means that the caption has no accelerator, as
  // when the ampersand is its last character.
  const std::vector<Case> cases = {
      {"&Next", 'n'},    {"...no&w!", 'w'},   {"Star&t minimized", 't'}, {"&&Help", '\0'},
      {"A&&B &Cd", 'c'}, {"Trailing&", '\0'}, {"No accelerator", '\0'},  {"", '\0'},
  };
  for (const Case& c : cases) EXPECT_EQ(AcceleratorOf(c.caption), c.letter) << c.caption;
}

TEST_F(ControlsTest, AcceleratorsClickWithoutLatching) {
  button.SetCaption("...no&w!");
  button.SetGroupIndex(1);
  int clicks = 0;
  button.OnClick = [&] { ++clicks; };
  check.SetCaption("Star&t minimized");
  radio2.SetCaption("&Reboot");
  // The key is matched without regard to case. The button runs its handler but stays up although
  // it is in a latching group, while the check box and the radio button do change their state.
  EXPECT_TRUE(app.pressAccelerator(form, 'W'));
  EXPECT_TRUE(app.pressAccelerator(form, 't'));
  EXPECT_TRUE(app.pressAccelerator(form, 'r'));
  EXPECT_FALSE(app.pressAccelerator(form, 'q'));
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button.Down());
  EXPECT_TRUE(check.Checked());
  EXPECT_TRUE(radio2.Checked());

  button.SetEnabled(false);
  check.SetVisible(false);
  // Three different causes are set up at once: the button is disabled, the check box hidden, and
  // the radio button hidden only through its group. Showing the group again must bring back the
  // radio button alone.
  group.SetVisible(false);
  EXPECT_EQ(form.AcceleratorTarget('r'), nullptr) << "in a hidden container";
  group.SetVisible(true);
  EXPECT_EQ(form.AcceleratorTarget('r'), &radio2);
  EXPECT_EQ(form.AcceleratorTarget('w'), nullptr) << "disabled";
  EXPECT_EQ(form.AcceleratorTarget('t'), nullptr) << "hidden itself";
}

TEST(TabChainTest, VisitsContainersInTabOrderWithTheirChildrenRightAfterThem) {
  PlainApplication app;
  Form form{app, "Form1"};
  Panel left{form, "Left"};
  Edit name{left, "Name"};
  SpeedButton button{left, "Button"};
  Panel right{form, "Right"};
  SpinEdit hours{right, "Hours"};
  RadioButton reboot{right, "Reboot"};
  RadioButton logOff{right, "LogOff"};
  CheckBox start{form, "Start"};
  Label label{form, "Label"};
  // The right panel comes first with order 0, and its buttons are ordered among themselves, so
  // numbers count only within one container. Name and Button are given no order and stay as
  // created. The panels and the label do not appear in the chain.
  left.SetTabOrder(1);
  right.SetTabOrder(0);
  start.SetTabOrder(2);
  logOff.SetTabOrder(0);
  hours.SetTabOrder(1);
  reboot.SetTabOrder(2);

  std::vector<std::string> chain;
  for (const Control* control : form.TabChain()) chain.push_back(control->Name());
  EXPECT_EQ(chain,
            (std::vector<std::string>{"LogOff", "Hours", "Reboot", "Name", "Button", "Start"}));

  // Keeps the controls of the chain at which the Tab key stops. The chain itself holds all the
  // radio buttons of a container, and StopsTab leaves one of them.
  const auto stops = [&form] {
    std::vector<std::string> names;
    for (const Control* control : form.TabChain()) {
      if (StopsTab(*control)) names.push_back(control->Name());
    }
    return names;
  };
  // The group's first button in the Tab order holds the stop while none is selected.
  EXPECT_EQ(stops(), (std::vector<std::string>{"LogOff", "Hours", "Name", "Button", "Start"}))
      << "every control that takes input stops; of radio buttons the first while none is selected";
  reboot.SetChecked(true);
  EXPECT_EQ(stops(), (std::vector<std::string>{"Hours", "Reboot", "Name", "Button", "Start"}));
  app.peerCalls.clear();
  // With none selected the stop returns from Reboot to LogOff, which is first by Tab order
  // although it was created second. Its own checked state did not change, so it needs the separate
  // TabStop call to learn of this.
  reboot.SetChecked(false);
  EXPECT_EQ(stops(), (std::vector<std::string>{"LogOff", "Hours", "Name", "Button", "Start"}));
  EXPECT_EQ(app.peerCalls, (std::vector<std::string>{"Reboot.Checked", "LogOff.TabStop"}))
      << "the peer of the button that takes the stop back hears of it";
  name.SetTabStop(false);
  EXPECT_EQ(stops(), (std::vector<std::string>{"LogOff", "Hours", "Button", "Start"}));
}

}  // namespace
}  // namespace veltrane::widgets
