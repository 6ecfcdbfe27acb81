#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "widgets/widgets.h"
#include "widgets/win32/win32_application.h"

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
    SetTimer(nullptr, 0, milliseconds, [](HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(nullptr, id);
      PostQuitMessage(1);
    });
    app.Run(main);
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
  EXPECT_NE(GetFocus(), Window(button)) << "a flat button never takes the focus";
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

TEST_F(Win32WidgetsTest, AnEscapedErrorShowsTheErrorBoxWhileTheTimerSkipsItsTicks) {
  Timer timer{form, "Timer1"};
  timer.SetInterval(10);
  int ticks = 0;
  static std::string shown;
  shown.clear();
  timer.OnTimer = [&] {
    if (++ticks == 2) {
      app.Terminate();
      return;
    }
    // Answers the box from within its own loop, after a few of the timer's intervals.
    SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR id, DWORD) {
      HWND box = FindWindowA("#32770", "Veltrane 2.0.2");
      if (box == nullptr) return;
      KillTimer(nullptr, id);
      char text[256] = {};
      GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
      shown = text;
      PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    throw std::runtime_error("Registry key not found");
  };
  RunFor(form, 5000);
  EXPECT_EQ(shown, "Registry key not found.");
  EXPECT_EQ(ticks, 2) << "no tick behind the box";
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
  tray.SetActive(false);
  explorerRestarts();
  EXPECT_EQ(calls, (std::vector<DWORD>{NIM_ADD, NIM_ADD, NIM_DELETE}));
}

}  // namespace
}  // namespace veltrane::widgets
