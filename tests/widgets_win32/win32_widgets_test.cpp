#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "widgets/widgets.h"
#include "widgets/win32/win32_application.h"
#include "widgets/win32/win32_text.h"

namespace veltrane::widgets {
namespace {

// Counts every message that reaches a window while the count runs.
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR data) {
  ++*reinterpret_cast<int*>(data);
  return DefSubclassProc(window, message, wParam, lParam);
}

std::string TextOf(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof(text));
  return text;
}

// What the window shows on the screen now, as 0xRRGGBB pixels row by row: read back from the
// window, not painted afresh, so that a repaint that never came shows the old picture.
std::vector<std::uint32_t> OnScreen(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = client.right;
  info.bmiHeader.biHeight = -client.bottom;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC screen = GetDC(window);
  HDC copy = CreateCompatibleDC(screen);
  HBITMAP picture = CreateDIBSection(copy, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(copy, picture);
  BitBlt(copy, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
  GdiFlush();
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  std::vector<std::uint32_t> shown(pixels, pixels + client.right * client.bottom);
  for (std::uint32_t& pixel : shown) pixel &= 0xFFFFFF;
  SelectObject(copy, old);
  DeleteObject(picture);
  DeleteDC(copy);
  ReleaseDC(window, screen);
  return shown;
}

std::uint32_t Rgb(COLORREF color) {
  return (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
}

bool Shows(const std::vector<std::uint32_t>& pixels, std::uint32_t rgb) {
  return std::find(pixels.begin(), pixels.end(), rgb) != pixels.end();
}

Bitmap Solid(std::uint32_t argb) {
  return Bitmap{8, 8, std::vector<std::uint32_t>(64, argb)};
}

// One form with a control of each kind, shown, on the real Win32 backend.
class Win32WidgetsTest : public ::testing::Test {
 protected:
  Win32Application app{"TApplication"};
  Form form{app, "MainWindow"};
  Panel panel{form, "Panel1"};
  GroupBox group{panel, "GroupBox1"};
  Label label{group, "Label1"};
  SpeedButton button{group, "SpeedButton1"};
  CheckBox check{group, "CheckBox1"};
  RadioButton radio1{group, "Radio1"};
  RadioButton radio2{group, "Radio2"};
  Edit edit{group, "Edit1"};
  SpinEdit spin{group, "SpinEdit1"};
  int beeps = 0;

  void SetUp() override {
    app.SetTitle("Veltrane 2.0.2");
    app.SetBeepHook([this] { ++beeps; });
    form.SetClientSize(351, 382);
    panel.SetBounds(4, 4, 340, 300);
    group.SetBounds(4, 4, 330, 290);
    label.SetBounds(8, 20, 100, 16);
    button.SetBounds(8, 40, 150, 30);
    check.SetBounds(8, 80, 150, 20);
    radio1.SetBounds(8, 110, 150, 20);
    radio2.SetBounds(8, 140, 150, 20);
    edit.SetBounds(8, 170, 150, 21);
    spin.SetBounds(8, 200, 60, 21);
    spin.SetRange(0, 23);
  }

  // Shows the form outside a run; tests of a run let Run show it.
  void ShowForm() {
    form.Show();
    app.ProcessMessages();
  }

  HWND Window(const Component& component) { return Win32Application::WindowOf(component); }

  // Leaves the run when the handler is done, or after a bound.
  void RunFor(Form& main, UINT milliseconds) {
    const UINT_PTR bound = SetTimer(nullptr, 0, milliseconds, [](HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(nullptr, id);
      PostQuitMessage(1);
    });
    app.Run(main);
    // A run the handler ended leaves no bound behind to end the next test's run early.
    KillTimer(nullptr, bound);
  }
};

TEST_F(Win32WidgetsTest, TheApplicationWindowIsTheInstanceMarkerAndOwnsTheForm) {
  ShowForm();
  EXPECT_EQ(FindWindowA("TApplication", "Veltrane 2.0.2"), app.Handle());
  EXPECT_EQ(GetWindow(Window(form), GW_OWNER), app.Handle());
  RECT client;
  GetClientRect(Window(form), &client);
  EXPECT_EQ(client.right, 351);
  EXPECT_EQ(client.bottom, 382);
  const LONG_PTR style = GetWindowLongPtrA(Window(form), GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
}

TEST_F(Win32WidgetsTest, SettingEveryControlToWhatItHoldsSendsItNothing) {
  ShowForm();
  const std::vector<std::function<void()>> setters = {
      [&] { label.SetCaption("7"); },    [&] { button.SetCaption("&Next"); },
      [&] { check.SetChecked(true); },   [&] { radio2.SetChecked(true); },
      [&] { edit.SetText("admin"); },    [&] { spin.SetValue(12); },
      [&] { group.SetCaption("Time"); }, [&] { form.SetCaption("Tuesday 12:00:00"); },
  };
  for (const auto& set : setters) set();
  app.ProcessMessages();
  std::vector<HWND> windows;
  for (const Component* c : std::vector<const Component*>{&form, &panel, &group, &label, &button,
                                                          &check, &radio1, &radio2, &edit, &spin}) {
    windows.push_back(Window(*c));
  }
  int messages = 0;
  for (HWND w : windows)
    SetWindowSubclass(w, CountingProc, 7, reinterpret_cast<DWORD_PTR>(&messages));
  for (const auto& set : setters) set();
  app.ProcessMessages();
  for (HWND w : windows) RemoveWindowSubclass(w, CountingProc, 7);
  EXPECT_EQ(messages, 0);
  EXPECT_EQ(TextOf(Window(edit)), "admin");
  EXPECT_EQ(TextOf(Window(spin)), "12");
}

TEST_F(Win32WidgetsTest, AMouseClickLatchesAndTheAcceleratorAndTheProgramDoNot) {
  ShowForm();
  SetFocus(Window(edit));
  button.SetCaption("...no&w!");
  button.SetGroupIndex(1);
  button.SetAllowAllUp(true);
  int clicks = 0;
  button.OnClick = [&] { ++clicks; };
  SendMessageA(Window(button), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(Window(button), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_TRUE(button.Down());
  SendMessageA(Window(button), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(Window(button), WM_LBUTTONUP, 0, MAKELPARAM(500, 5));
  EXPECT_TRUE(button.Down()) << "released outside: no click";
  PostMessageA(Window(edit), WM_SYSCHAR, 'w', 1 << 29);
  app.ProcessMessages();
  button.Click();
  EXPECT_EQ(clicks, 3);
  EXPECT_TRUE(button.Down());
  EXPECT_EQ(GetFocus(), Window(edit)) << "a click leaves the focus where it was";
}

// Types the letter as the keyboard does, with Alt held or not, into the focused window.
void Type(char letter, bool alt) {
  std::vector<INPUT> keys;
  const auto key = [&keys](WORD code, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = code;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    keys.push_back(input);
  };
  const auto code = static_cast<WORD>(std::toupper(static_cast<unsigned char>(letter)));
  if (alt) key(VK_MENU, false);
  key(code, false);
  key(code, true);
  if (alt) key(VK_MENU, true);
  SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
}

// With no control focused (the first one, the logon edit, is disabled on NT) a typed letter
// comes as WM_SYSCHAR; on a radio button the dialog manager takes it for a mnemonic. Either
// way only Alt with the letter runs the command.
TEST_F(Win32WidgetsTest, ALetterRunsItsCommandOnlyWithAlt) {
  button.SetCaption("...no&w!");
  check.SetCaption("&Forced");
  radio1.SetCaption("&ShutDown");
  radio2.SetCaption("&Reboot");
  radio1.SetChecked(true);
  int clicks = 0;
  button.OnClick = [&] { ++clicks; };
  ShowForm();
  for (HWND focus : {HWND{nullptr}, Window(radio1)}) {
    const std::string where = focus == nullptr ? "no focus" : "focus on a radio button";
    clicks = 0;
    check.SetChecked(false);
    radio1.SetChecked(true);
    ASSERT_TRUE(::SetForegroundWindow(Window(form)));
    SetFocus(focus);
    ASSERT_EQ(GetFocus(), focus);
    for (char letter : std::string("wfr")) Type(letter, false);
    app.ProcessMessages();
    EXPECT_EQ(clicks, 0) << where;
    EXPECT_FALSE(check.Checked()) << where;
    EXPECT_TRUE(radio1.Checked()) << where;
    for (char letter : std::string("wfr")) Type(letter, true);
    app.ProcessMessages();
    EXPECT_EQ(clicks, 1) << where;
    EXPECT_TRUE(check.Checked()) << where;
    EXPECT_TRUE(radio2.Checked()) << where;
  }
}

// A locked control looks locked at once, with no other repaint of the window: the flat
// buttons and lamps show their greyed picture and caption, a label its greyed text, an edit
// greyed text on the face colour (as the automatic-logon group on NT).
TEST_F(Win32WidgetsTest, AControlLooksGreyedOnTheScreenAsSoonAsItIsDisabled) {
  constexpr std::uint32_t kLampUp = 0x00C000, kLampGreyed = 0xFF00FF, kText = 0x0000FF;
  button.SetGlyph(Glyph{{Solid(0xFF000000 | kLampUp), Solid(0xFF000000 | kLampGreyed),
                         Solid(0xFF0000C0), Solid(0xFFFFFF00)}});
  button.SetCaption("&Back");
  Font font = button.GetFont();
  font.color = Color{kText};
  button.SetFont(font);
  label.SetCaption("Username:");
  label.SetFont(font);
  edit.SetText("admin");
  ShowForm();
  const std::uint32_t grey = Rgb(GetSysColor(COLOR_GRAYTEXT));
  const std::uint32_t face = Rgb(GetSysColor(COLOR_BTNFACE));
  const std::uint32_t white = Rgb(GetSysColor(COLOR_WINDOW));
  const auto editBackground = [&] {
    RECT client{};
    GetClientRect(Window(edit), &client);
    return OnScreen(Window(edit))[static_cast<std::size_t>(client.right * (client.bottom - 2) + 1)];
  };
  std::vector<std::uint32_t> shown = OnScreen(Window(button));
  ASSERT_TRUE(Shows(shown, kLampUp) && Shows(shown, kText)) << "nothing drawn to read back";
  ASSERT_TRUE(Shows(OnScreen(Window(label)), kText));
  ASSERT_EQ(editBackground(), white);

  for (Control* control : std::vector<Control*>{&button, &label, &edit}) control->SetEnabled(false);
  app.ProcessMessages();
  shown = OnScreen(Window(button));
  EXPECT_TRUE(Shows(shown, kLampGreyed));
  EXPECT_FALSE(Shows(shown, kLampUp));
  EXPECT_FALSE(Shows(shown, kText));
  EXPECT_TRUE(Shows(shown, grey));
  shown = OnScreen(Window(label));
  EXPECT_FALSE(Shows(shown, kText));
  EXPECT_TRUE(Shows(shown, grey));
  EXPECT_EQ(editBackground(), face);
  EXPECT_TRUE(Shows(OnScreen(Window(edit)), grey));

  button.SetEnabled(true);
  label.SetEnabled(true);
  app.ProcessMessages();
  EXPECT_TRUE(Shows(OnScreen(Window(button)), kLampUp)) << "enabled again: drawn again";
  EXPECT_TRUE(Shows(OnScreen(Window(label)), kText));
}

TEST_F(Win32WidgetsTest, ARadioClickSelectsItAndClearsTheOthersOnTheScreenToo) {
  ShowForm();
  radio1.SetChecked(true);
  SendMessageA(Window(radio2), BM_CLICK, 0, 0);
  EXPECT_TRUE(radio2.Checked());
  EXPECT_FALSE(radio1.Checked());
  EXPECT_EQ(SendMessageA(Window(radio1), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(Window(radio2), BM_GETCHECK, 0, 0), BST_CHECKED);
  SendMessageA(Window(radio2), BM_CLICK, 0, 0);
  EXPECT_TRUE(radio2.Checked()) << "a click never clears";
  SendMessageA(Window(check), BM_CLICK, 0, 0);
  EXPECT_TRUE(check.Checked());
  EXPECT_EQ(SendMessageA(Window(check), BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(Win32WidgetsTest, ASpinEditRefusesTypingAndPastingWithABeepAndStepsWithinItsRange) {
  ShowForm();
  spin.SetValue(22);
  HWND text = Window(spin);
  SendMessageA(text, WM_CHAR, '5', 0);
  SendMessageA(text, WM_CHAR, 'x', 0);
  SendMessageA(text, WM_PASTE, 0, 0);
  EXPECT_EQ(beeps, 3);
  EXPECT_EQ(TextOf(text), "22");
  for (int i = 0; i < 3; ++i) {
    SendMessageA(text, WM_KEYDOWN, VK_UP, 0);
    SendMessageA(text, WM_KEYUP, VK_UP, 0);
  }
  EXPECT_EQ(spin.Value(), 23);
  EXPECT_EQ(TextOf(text), "23");
}

TEST_F(Win32WidgetsTest, AnEditLimitsTypingButNotTheProgramAndMasksWithItsCharacter) {
  ShowForm();
  edit.SetMaxLength(3);
  edit.SetText("longer than three");
  EXPECT_EQ(TextOf(Window(edit)), "longer than three");
  edit.SetText("");
  for (char c : std::string("abcdef")) SendMessageA(Window(edit), WM_CHAR, c, 0);
  EXPECT_EQ(edit.Text(), "abc");
  edit.SetPasswordChar('*');
  EXPECT_EQ(SendMessageA(Window(edit), EM_GETPASSWORDCHAR, 0, 0), '*');
}

TEST_F(Win32WidgetsTest, AControlWithoutAHintShowsItsContainersInTheTooltip) {
  ShowForm();
  group.SetHint("Delays this shutdown for\r\nhours-minutes-seconds.");
  char text[256] = {};
  TOOLINFOA tool{};
  tool.cbSize = TTTOOLINFOA_V2_SIZE;
  tool.hwnd = Window(group);
  tool.uId = reinterpret_cast<UINT_PTR>(Window(label));
  tool.lpszText = text;
  SendMessageA(app.Tooltip(), TTM_GETTEXTA, sizeof(text), reinterpret_cast<LPARAM>(&tool));
  EXPECT_STREQ(text, "Delays this shutdown for\r\nhours-minutes-seconds.");
}

// The focus that Windows gives the form itself on activation (under Wine's X11 driver, when
// the window manager focuses the window) goes on to a control, so that keys reach one: the
// control that just had it, else the first Tab stop. Keys that find no control with the focus
// come as WM_SYSKEYDOWN to the form, and Tab, Space and the arrows then do nothing.
TEST_F(Win32WidgetsTest, TheFocusGivenToTheFormGoesOnToAControl) {
  ShowForm();
  SetFocus(Window(edit));
  SetFocus(Window(form));
  app.ProcessMessages();
  EXPECT_EQ(GetFocus(), Window(edit));
  // Disabled while it has the focus (the logon edits at the first tick), a control leaves it
  // to the next Tab stop, not to no window at all.
  const HWND next = GetNextDlgTabItem(Window(form), Window(edit), FALSE);
  ASSERT_NE(next, Window(edit));
  edit.SetEnabled(false);
  app.ProcessMessages();
  EXPECT_EQ(GetFocus(), next);
  SetFocus(Window(form));
  app.ProcessMessages();
  EXPECT_EQ(GetFocus(), next) << "the control that just had it";
}

// A run of radio buttons is one group for the arrow keys: the first starts it, the control
// after the run starts the next.
TEST_F(Win32WidgetsTest, RadioButtonsAreOneGroupForTheArrowKeys) {
  ShowForm();
  const auto starts = [&](const Control& c) {
    return (GetWindowLongPtrA(Window(c), GWL_STYLE) & WS_GROUP) != 0;
  };
  EXPECT_TRUE(starts(radio1));
  EXPECT_FALSE(starts(radio2));
  EXPECT_TRUE(starts(edit));
  EXPECT_EQ(GetNextDlgGroupItem(Window(group), Window(radio1), FALSE), Window(radio2));
  EXPECT_EQ(GetNextDlgGroupItem(Window(group), Window(radio2), FALSE), Window(radio1));
}

// The tooltip hears of the pointer from the message loop: a control's hint shows when the
// pointer rests on it.
TEST_F(Win32WidgetsTest, AHintShowsWhenThePointerRestsOnItsControl) {
  label.SetCaption("Hours");
  label.SetHint("Delays this shutdown for\r\nhours-minutes-seconds.");
  ShowForm();
  RECT place{};
  GetWindowRect(Window(label), &place);
  SetCursorPos(place.left + 5, place.top + 5);
  PostMessageA(Window(label), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  const ULONGLONG until = GetTickCount64() + 5000;
  while (!IsWindowVisible(app.Tooltip()) && GetTickCount64() < until) {
    app.ProcessMessages();
    Sleep(20);
  }
  ASSERT_TRUE(IsWindowVisible(app.Tooltip()));
  char text[256] = {};
  TOOLINFOA tool{};
  tool.cbSize = TTTOOLINFOA_V2_SIZE;
  tool.lpszText = text;
  ASSERT_TRUE(SendMessageA(app.Tooltip(), TTM_GETCURRENTTOOLA, 0, reinterpret_cast<LPARAM>(&tool)));
  EXPECT_EQ(reinterpret_cast<HWND>(tool.uId), Window(label));
  EXPECT_STREQ(text, "Delays this shutdown for\r\nhours-minutes-seconds.");
}

// A hidden window is not asked to paint; what changed meanwhile is on the screen once the
// form is shown again.
TEST_F(Win32WidgetsTest, WhatChangesWhileTheFormIsHiddenIsOnTheScreenWhenItComesBack) {
  constexpr std::uint32_t kText = 0x0000FF, kOtherText = 0x00FF00;
  Font font = label.GetFont();
  font.color = Color{kText};
  label.SetFont(font);
  label.SetCaption("Username:");
  ShowForm();
  ASSERT_TRUE(Shows(OnScreen(Window(label)), kText)) << "nothing drawn to read back";
  form.Hide();
  app.ProcessMessages();
  font.color = Color{kOtherText};
  label.SetFont(font);
  button.SetCaption("&Back");
  button.SetFont(font);
  Font bold = check.GetFont();
  bold.bold = true;
  check.SetFont(bold);
  ShowForm();
  EXPECT_TRUE(Shows(OnScreen(Window(label)), kOtherText));
  EXPECT_FALSE(Shows(OnScreen(Window(label)), kText));
  EXPECT_TRUE(Shows(OnScreen(Window(button)), kOtherText));
  LOGFONTA shape{};
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(Window(check), WM_GETFONT, 0, 0)), sizeof(shape),
             &shape);
  EXPECT_EQ(shape.lfWeight, FW_BOLD);
}

TEST_F(Win32WidgetsTest, TimersTickInTheLoopAndInAModalDialogsLoop) {
  Form dialog{app, "AboutBox"};
  dialog.SetBorderStyle(BorderStyle::Dialog);
  dialog.SetClientSize(334, 139);
  Timer timer{form, "Timer1"};
  timer.SetInterval(10);
  int ticks = 0;
  int ticksAfterModal = -1;
  bool mainEnabledInModal = true;
  timer.OnTimer = [&] {
    if (++ticks != 5) return;
    mainEnabledInModal = IsWindowEnabled(Window(form)) != FALSE;
    dialog.Close();
  };
  form.OnActivate = [&] {
    app.ShowModal(dialog);
    ticksAfterModal = ticks;
    app.Terminate();
  };
  RunFor(form, 5000);
  EXPECT_EQ(ticksAfterModal, 5);
  EXPECT_FALSE(mainEnabledInModal);
  EXPECT_TRUE(IsWindowEnabled(Window(form)));
  EXPECT_FALSE(IsWindowVisible(Window(dialog)));
}

// A timer sleeping for a minute waits for a moment on the wall clock: a clock change or a
// resume makes it tick at once; a timer of a second, or a stopped one, is left alone.
TEST_F(Win32WidgetsTest, AClockChangeOrAResumeWakesTheTimersThatSleepLong) {
  Timer minute{form, "Timer1"};
  Timer second{form, "Timer2"};
  Timer stopped{form, "Timer3"};
  minute.SetInterval(60000);
  second.SetInterval(1000);
  stopped.SetInterval(60000);
  stopped.SetEnabled(false);
  std::vector<std::string> ticks;
  minute.OnTimer = [&] { ticks.push_back("minute"); };
  second.OnTimer = [&] { ticks.push_back("second"); };
  stopped.OnTimer = [&] { ticks.push_back("stopped"); };

  SendMessageA(app.Handle(), WM_TIMECHANGE, 0, 0);
  EXPECT_EQ(ticks, std::vector<std::string>{"minute"});
  SendMessageA(app.Handle(), WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
  EXPECT_EQ(ticks, (std::vector<std::string>{"minute", "minute"}));
  SendMessageA(app.Handle(), WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
  EXPECT_EQ(ticks.size(), 2u) << "going to sleep is no reason to look";
}

// The boxes of the program's own, with the caption given, on the screen now.
std::vector<HWND> OwnBoxes(const char* caption) {
  std::vector<HWND> boxes;
  for (HWND box = FindWindowExA(nullptr, nullptr, "#32770", caption); box != nullptr;
       box = FindWindowExA(nullptr, box, "#32770", caption))
    boxes.push_back(box);
  return boxes;
}

// Nobody may be there to click OK: the error box of a tick is up while the timer goes on
// ticking, an error of every tick makes one box, and the end of the run takes it away.
TEST_F(Win32WidgetsTest, AnEscapedErrorOfATickShowsABoxThatHoldsNoTick) {
  Timer timer{form, "Timer1"};
  timer.SetInterval(10);
  int ticks = 0;
  std::vector<HWND> boxesAtTheEnd;
  std::string shown;
  timer.OnTimer = [&] {
    if (++ticks < 30) throw std::runtime_error("Registry key not found");
    boxesAtTheEnd = OwnBoxes("Veltrane 2.0.2");
    if (!boxesAtTheEnd.empty()) {
      char text[256] = {};
      GetDlgItemTextA(boxesAtTheEnd[0], 0xFFFF, text, sizeof(text));
      shown = text;
    }
    app.Terminate();
  };
  RunFor(form, 5000);
  EXPECT_EQ(ticks, 30) << "every tick came with the box open";
  ASSERT_EQ(boxesAtTheEnd.size(), 1u);
  EXPECT_EQ(shown, "Registry key not found.");
  EXPECT_FALSE(IsWindow(boxesAtTheEnd[0])) << "the end of the run closed it";
  EXPECT_TRUE(app.OpenModelessMessages().empty());
}

// A box the program shows on its own (a start-up notice, asked for before the loop) comes up
// once the main form is shown and holds neither the loop nor a timer; OK closes it.
TEST_F(Win32WidgetsTest, AModelessBoxComesUpWithTheLoopAndOkClosesIt) {
  Timer timer{form, "Timer1"};
  timer.SetInterval(10);
  app.ShowModelessMessage("The settings file C:\\x\\VRN20.VRN cannot be read.", "Veltrane 2.0.2",
                          MessageIcon::Warning);
  EXPECT_TRUE(OwnBoxes("Veltrane 2.0.2").empty()) << "not before the main form";
  // Nor before the form's first activation has put the focus on a control: the box would
  // take the activation first.
  std::size_t boxesAtTheFirstActivation = 99;
  form.OnActivate = [&] { boxesAtTheFirstActivation = OwnBoxes("Veltrane 2.0.2").size(); };
  int ticks = 0;
  int ticksWithTheBox = 0;
  bool pressed = false;
  bool endedByTheTick = false;
  timer.OnTimer = [&] {
    ++ticks;
    const std::vector<HWND> boxes = OwnBoxes("Veltrane 2.0.2");
    if (!boxes.empty()) {
      EXPECT_TRUE(IsWindowEnabled(Window(form))) << "the main form still takes input";
      if (++ticksWithTheBox == 5 && !pressed) {
        PostMessageA(boxes[0], WM_COMMAND, IDOK, 0);
        pressed = true;
      }
    }
    if (pressed && app.OpenModelessMessages().empty()) {
      endedByTheTick = true;
      app.Terminate();
    }
  };
  RunFor(form, 5000);
  EXPECT_EQ(boxesAtTheFirstActivation, 0u);
  EXPECT_GE(ticksWithTheBox, 5);
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(app.OpenModelessMessages().empty()) << "OK reported back to the application";
  EXPECT_TRUE(endedByTheTick) << "OK's report came to the loop before the bound";
}

// The box is a dialog of the program's loop: its OK is the default button and Esc cancels, as
// in a message box, and either closes it.
TEST_F(Win32WidgetsTest, EnterAndEscCloseABoxThatWaitsForNobody) {
  Timer timer{form, "Timer1"};
  timer.SetInterval(10);
  struct Case {
    std::string text;
    WPARAM key;
  };
  const std::vector<Case> cases = {{"Closed by Enter.", VK_RETURN}, {"Closed by Esc.", VK_ESCAPE}};
  for (const Case& c : cases) app.ShowModelessMessage(c.text, "Veltrane 2.0.2", MessageIcon::Error);
  std::vector<HWND> pressed;
  bool ended = false;
  timer.OnTimer = [&] {
    if (pressed.empty()) {
      for (HWND box : OwnBoxes("Veltrane 2.0.2")) {
        char text[256] = {};
        GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
        HWND ok = GetDlgItem(box, IDOK);
        EXPECT_EQ(WindowText(ok), "OK");
        EXPECT_TRUE(GetWindowLongPtrA(ok, GWL_STYLE) & BS_DEFPUSHBUTTON);
        const auto c = std::find_if(cases.begin(), cases.end(),
                                    [&text](const Case& c) { return c.text == text; });
        if (c == cases.end()) continue;
        // The key goes to the focused OK, as a keyboard would send it, through the loop.
        PostMessageA(ok, WM_KEYDOWN, c->key, 1);
        pressed.push_back(box);
      }
      EXPECT_EQ(pressed.size(), cases.size());
    } else if (app.OpenModelessMessages().empty()) {
      ended = true;
      app.Terminate();
    }
  };
  RunFor(form, 5000);
  EXPECT_TRUE(ended) << "the keys closed the boxes";
  for (HWND box : pressed) EXPECT_FALSE(IsWindow(box));
  EXPECT_TRUE(app.OpenModelessMessages().empty());
}

TEST(Win32Text, UnicodeTextsAreWideAndAnsiOnesReadInTheAnsiCodePage) {
  struct Case {
    std::string text;
    std::wstring wide;
  };
  const std::vector<Case> cases = {
      {"", L""},
      {"Exit", L"Exit"},
      {"Ung\xc3\xbcltiger Datentyp f\xc3\xbcr 'Hour'", L"Ung\u00fcltiger Datentyp f\u00fcr 'Hour'"},
      {"\xe5\xb1\xb1\xe7\x94\xb0", L"\u5c71\u7530"},
  };
  for (const Case& c : cases) EXPECT_EQ(WideText(c.text), c.wide) << c.text;
  // Not UTF-8: a user name in the ANSI code page.
  if (GetACP() == 1252) {
    EXPECT_EQ(WideText("J\xfcrgen"), L"J\u00fcrgen");
  }
}

// The German registry errors reach the box as their letters, not as the UTF-8 bytes.
TEST_F(Win32WidgetsTest, AMessageBoxShowsTheLettersOfAUtf8Text) {
  static std::wstring shown, caption;
  shown.clear();
  ShowForm();
  SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) {
    HWND box = FindWindowW(L"#32770", nullptr);
    if (box == nullptr) return;
    KillTimer(nullptr, id);
    wchar_t text[256] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 256);
    shown = text;
    GetWindowTextW(box, text, 256);
    caption = text;
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  app.ShowMessage("Fehler beim Holen der Daten f\xc3\xbcr 'VRN'.", "Veltrane \xc3\xbc",
                  MessageIcon::Error);
  EXPECT_EQ(shown, L"Fehler beim Holen der Daten f\u00fcr 'VRN'.");
  EXPECT_EQ(caption, L"Veltrane \u00fc");
}

TEST_F(Win32WidgetsTest, TheSessionEndAsksTheCloseQueryAndTheTaskbarRestoreEndsMinimised) {
  int queries = 0;
  bool allow = false;
  form.OnCloseQuery = [&](bool& canClose) {
    ++queries;
    canClose = allow;
  };
  form.OnActivate = [&] {
    EXPECT_EQ(SendMessageA(app.Handle(), WM_QUERYENDSESSION, 0, 0), FALSE);
    allow = true;
    EXPECT_EQ(SendMessageA(app.Handle(), WM_QUERYENDSESSION, 0, 0), TRUE);
    app.Minimize();
    EXPECT_FALSE(IsWindowVisible(Window(form)));
    SendMessageA(app.Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(app.IsMinimized());
    EXPECT_TRUE(IsWindowVisible(Window(form)));
    SendMessageA(app.Handle(), WM_ENDSESSION, TRUE, 0);
  };
  RunFor(form, 5000);
  EXPECT_EQ(queries, 2);
  EXPECT_TRUE(app.Terminated());
}

// Explorer forgets every icon when it restarts and then broadcasts TaskbarCreated; the icon
// is added again, once, while it is active.
TEST_F(Win32WidgetsTest, TheTrayIconIsAddedAgainOnTaskbarCreatedAndItsClickReachesTheHandler) {
  std::vector<DWORD> calls;
  app.SetNotifyIconHook([&](DWORD action, const NOTIFYICONDATAA& data) {
    // The first time in the tray also says where the icon went (a balloon, below).
    if ((data.uFlags & NIF_INFO) != 0) return true;
    calls.push_back(action);
    EXPECT_EQ(data.hWnd, app.Handle());
    EXPECT_EQ(data.uID, 1u);
    if (action != NIM_DELETE) {
      EXPECT_NE(data.hIcon, nullptr);
      EXPECT_EQ(data.uCallbackMessage, Win32Application::kTrayMessage);
      EXPECT_STREQ(data.szTip, "Veltrane 2.0.2");
    }
    return true;
  });
  const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
  const auto explorerRestarts = [&] {
    PostMessageA(HWND_BROADCAST, taskbarCreated, 0, 0);
    app.ProcessMessages();
  };
  TrayIcon tray{form, "TrayIcon1"};
  int clicks = 0;
  tray.OnClick = [&] { ++clicks; };
  tray.SetIcon(Bitmap{16, 16, std::vector<std::uint32_t>(256, 0xFF0000FFu)});
  tray.SetHint("Veltrane 2.0.2");
  ShowForm();
  explorerRestarts();
  EXPECT_EQ(calls, std::vector<DWORD>{}) << "no icon while inactive";
  tray.SetActive(true);
  EXPECT_EQ(calls, std::vector<DWORD>{NIM_ADD});
  explorerRestarts();
  EXPECT_EQ(calls, (std::vector<DWORD>{NIM_ADD, NIM_ADD}));

  SendMessageA(app.Handle(), Win32Application::kTrayMessage, 1, WM_LBUTTONDOWN);
  EXPECT_EQ(clicks, 0) << "the press alone is no click";
  SendMessageA(app.Handle(), Win32Application::kTrayMessage, 1, WM_LBUTTONUP);
  EXPECT_EQ(clicks, 1);
  SendMessageA(app.Handle(), Win32Application::kTrayMessage, 1, WM_RBUTTONDOWN);
  SendMessageA(app.Handle(), Win32Application::kTrayMessage, 1, WM_RBUTTONUP);
  EXPECT_EQ(clicks, 2) << "the right button clicks too";
  SendMessageA(app.Handle(), Win32Application::kTrayMessage, 2, WM_LBUTTONUP);
  EXPECT_EQ(clicks, 2) << "another icon's click";
  tray.SetActive(false);
  explorerRestarts();
  EXPECT_EQ(calls, (std::vector<DWORD>{NIM_ADD, NIM_ADD, NIM_DELETE}));
}

// A countdown changes the tooltip once a second: the shown icon's tip alone is changed, the
// icon is not made again; an icon not shown is left alone until it is added, with the tip.
TEST_F(Win32WidgetsTest, ANewTooltipChangesOnlyTheTipOfTheShownIcon) {
  struct Call {
    DWORD action;
    UINT flags;
    std::string tip;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;
  app.SetNotifyIconHook([&](DWORD action, const NOTIFYICONDATAA& data) {
    if ((data.uFlags & NIF_INFO) == 0) calls.push_back({action, data.uFlags, data.szTip});
    return true;
  });
  TrayIcon tray{form, "TrayIcon1"};
  tray.SetIcon(Bitmap{16, 16, std::vector<std::uint32_t>(256, 0xFF0000FFu)});
  ShowForm();
  tray.SetHint("Veltrane 2.0.2\r\nRestart in 10 s");
  EXPECT_TRUE(calls.empty()) << "no icon while inactive";
  tray.SetActive(true);
  tray.SetHint("Veltrane 2.0.2\r\nRestart in 9 s");
  tray.SetHint("Veltrane 2.0.2\r\nRestart in 9 s");
  tray.SetHint("Veltrane 2.0.2");
  const UINT added = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  EXPECT_EQ(calls, (std::vector<Call>{{NIM_ADD, added, "Veltrane 2.0.2\r\nRestart in 10 s"},
                                      {NIM_MODIFY, NIF_TIP, "Veltrane 2.0.2\r\nRestart in 9 s"},
                                      {NIM_MODIFY, NIF_TIP, "Veltrane 2.0.2"}}));
}

// Accessibility clients (oleacc's standard proxies) read a window's text as its name.
TEST_F(Win32WidgetsTest, DrawnControlsGiveAccessibilityClientsTheirNamesAsWindowTexts) {
  SpeedButton lamp{group, "Lamp"};
  lamp.SetAccessibleName("Monday");
  button.SetCaption("&Back");
  label.SetCaption("Hour");
  group.SetCaption("Ti&me && date");
  ShowForm();
  struct Row {
    const Control& control;
    const char* name;
  };
  const Row rows[] = {{lamp, "Monday"}, {button, "Back"}, {label, "Hour"}, {group, "Time & date"}};
  for (const Row& row : rows) {
    EXPECT_EQ(TextOf(Window(row.control)), row.name) << row.control.Name();
  }
  // A caption read within another control's name is left out; a native control keeps its text.
  label.SetAccessibleRole(AccessibleRole::Hidden);
  check.SetCaption("&Forced");
  EXPECT_EQ(TextOf(Window(label)), "");
  EXPECT_EQ(TextOf(Window(check)), "&Forced");
}

struct NotifyCall {
  DWORD action;
  UINT id;
  UINT flags;
  std::string infoTitle;
  std::string info;
};

// The notification area as the program's calls leave it: the icons there by id, and the
// balloon each shows.
struct NotificationArea {
  std::map<UINT, std::string> balloons;
  std::vector<NotifyCall> calls;
  bool Record(DWORD action, const NOTIFYICONDATAA& data) {
    calls.push_back({action, data.uID, data.uFlags, data.szInfoTitle, data.szInfo});
    if (action == NIM_ADD) {
      if (balloons.count(data.uID) != 0) return false;
      balloons[data.uID] = "";
    } else if (action == NIM_DELETE) {
      return balloons.erase(data.uID) != 0;
    } else if (balloons.count(data.uID) == 0) {
      return false;
    }
    if ((data.uFlags & NIF_INFO) != 0) balloons[data.uID] = data.szInfo;
    return true;
  }
};

// A notice is the balloon of the program's one tray icon: put there for the notice while the
// window is on the screen (covered, perhaps), the icon of the tray otherwise. Minimize during
// the notice adds no second icon and leaves its balloon; the icon goes with the notice unless
// the window is in the tray. A click on the balloon reaches the notice's handler, one on the
// icon the icon's.
TEST_F(Win32WidgetsTest, NoticesComeFromTheOneTrayIconWhetherOrNotTheWindowIsInTheTray) {
  NotificationArea area;
  app.SetNotifyIconHook(
      [&](DWORD action, const NOTIFYICONDATAA& data) { return area.Record(action, data); });
  int noticeClicks = 0;
  int iconClicks = 0;
  app.OnNoticeClick = [&] { ++noticeClicks; };
  TrayIcon tray{form, "TrayIcon1"};
  tray.OnClick = [&] { ++iconClicks; };
  tray.SetIcon(Bitmap{16, 16, std::vector<std::uint32_t>(256, 0xFF0000FFu)});
  ShowForm();
  const std::string text = "Power off in 5 min 0 s \u2014 shutdown program 3";
  // The dash in the ANSI code page of the prefix.
  std::string ansi(8, '\0');
  const wchar_t dash[] = L"\u2014";
  ansi.resize(static_cast<std::size_t>(
      WideCharToMultiByte(CP_ACP, 0, dash, 1, ansi.data(), 8, nullptr, nullptr)));
  const std::string ansiText = "Power off in 5 min 0 s " + ansi + " shutdown program 3";
  using Area = std::map<UINT, std::string>;

  app.ShowNotice({"Veltrane 2.0.2", text, true, true});
  EXPECT_EQ(area.balloons, (Area{{1u, ansiText}}));
  ASSERT_FALSE(area.calls.empty());
  EXPECT_EQ(area.calls.back().infoTitle, "Veltrane 2.0.2");
  tray.SetHint("Veltrane 2.0.2\r\nPower off in 4 min 59 s");
  EXPECT_EQ(area.calls.back().flags, static_cast<UINT>(NIF_TIP)) << "the time left in the tip";
  SendMessageA(app.Handle(), Win32Application::kTrayMessage, 1, NIN_BALLOONUSERCLICK);
  EXPECT_EQ(noticeClicks, 1);
  SendMessageA(app.Handle(), Win32Application::kTrayMessage, 1, WM_LBUTTONUP);
  EXPECT_EQ(iconClicks, 1) << "the icon put there for the notice answers a click";

  // Minimize and back during the countdown.
  tray.SetActive(true);
  EXPECT_EQ(area.balloons, (Area{{1u, ansiText}})) << "no second icon, the balloon stays";
  tray.SetActive(false);
  EXPECT_EQ(area.balloons, (Area{{1u, ansiText}})) << "the notice keeps the icon";
  app.CloseNotice();
  EXPECT_EQ(area.balloons, Area{}) << "the window is shown: the icon goes with the notice";

  // In the tray: the first time says once where the icon went; a notice's balloon then comes
  // from the same icon, which stays when it goes.
  tray.SetActive(true);
  ASSERT_EQ(area.balloons.size(), 1u);
  EXPECT_NE(area.balloons[1].find("arrow"), std::string::npos) << area.balloons[1];
  EXPECT_EQ(area.calls.back().infoTitle, "Veltrane 2.0.2 is still running");
  tray.SetActive(false);
  const std::size_t before = area.calls.size();
  tray.SetActive(true);
  EXPECT_EQ(area.calls.size(), before + 1) << "said once only";
  app.ShowNotice({"Veltrane 2.0.2", "The system refused to turn the power off: x.", true, false});
  EXPECT_EQ(area.balloons, (Area{{1u, "The system refused to turn the power off: x."}}));
  app.CloseNotice();
  EXPECT_EQ(area.balloons, (Area{{1u, ""}}));
  for (const NotifyCall& call : area.calls) EXPECT_EQ(call.id, 1u) << "one icon only";
}

// Without a tray icon to come from, a notice is dropped.
TEST_F(Win32WidgetsTest, WithoutATrayIconANoticeIsDropped) {
  NotificationArea area;
  app.SetNotifyIconHook(
      [&](DWORD action, const NOTIFYICONDATAA& data) { return area.Record(action, data); });
  ShowForm();
  app.ShowNotice({"Veltrane 2.0.2", "Restart in 10 s", true, true});
  app.CloseNotice();
  EXPECT_TRUE(area.calls.empty());
}

// Whether the first window is above the second in the stacking order.
bool Above(HWND upper, HWND lower) {
  for (HWND window = GetTopWindow(nullptr); window != nullptr;
       window = GetWindow(window, GW_HWNDNEXT)) {
    if (window == upper) return true;
    if (window == lower) return false;
  }
  return false;
}

// A countdown brings the window to the front while the user types in another program: it
// comes back from the tray and shows above that program, which keeps the keyboard. A click
// on the tray icon is the user's own: the window takes the keyboard then.
TEST_F(Win32WidgetsTest, BroughtToTheFrontByTheProgramTheWindowLeavesTheKeyboardToTheUser) {
  TrayIcon tray{form, "TrayIcon1"};
  app.SetNotifyIconHook([](DWORD, const NOTIFYICONDATAA&) { return true; });
  std::vector<std::string> calls;
  app.SetRaiseCallHook([&calls](const std::string& call) { calls.push_back(call); });
  const auto bringBack = [&] {
    app.Restore();
    app.BringToFront();
    tray.SetActive(false);
    app.SetForegroundWindow(form);
    app.ProcessMessages();
  };
  tray.OnClick = bringBack;
  ShowForm();
  HWND users = CreateWindowExA(0, "STATIC", "the user's program", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(users, nullptr);
  const auto toTheTray = [&] {
    app.Minimize();
    app.HideTaskbarEntry();
    tray.SetActive(true);
    ASSERT_TRUE(::SetForegroundWindow(users));
    app.ProcessMessages();
    calls.clear();
  };

  // On the screen behind the user's program.
  ASSERT_TRUE(::SetForegroundWindow(users));
  app.ProcessMessages();
  calls.clear();
  bringBack();
  const std::vector<std::string> raised = {"SetWindowPos HWND_TOPMOST",
                                           "SetWindowPos HWND_NOTOPMOST", "FlashWindowEx"};
  std::vector<std::string> twice = raised;
  twice.insert(twice.end(), raised.begin(), raised.end());
  EXPECT_EQ(calls, twice);
  EXPECT_EQ(GetForegroundWindow(), users);
  EXPECT_TRUE(Above(Window(form), users));
  EXPECT_FALSE(GetWindowLongPtrA(Window(form), GWL_EXSTYLE) & WS_EX_TOPMOST) << "on top for good";

  // From the tray the windows are shown without activation. (Wine, unlike Windows, activates
  // a minimised window that it shows again; what follows is then what the test above holds.)
  toTheTray();
  bringBack();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "ShowWindow SW_SHOWNOACTIVATE");
  EXPECT_EQ(calls[1], "ShowWindow SW_SHOWNA");
  EXPECT_TRUE(IsWindowVisible(Window(form)));

  toTheTray();
  SendMessageA(app.Handle(), Win32Application::kTrayMessage, 1, WM_LBUTTONUP);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "FlashWindowEx"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetForegroundWindow"), 3);
  EXPECT_EQ(GetForegroundWindow(), Window(form));
  DestroyWindow(users);
}

}  // namespace
}  // namespace veltrane::widgets
