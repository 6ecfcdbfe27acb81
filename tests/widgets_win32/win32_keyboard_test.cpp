// The main window as veltrane.exe shows it, planned with the keyboard alone: real key events
// (SendInput) through the message loop and the dialog manager, the result read from the
// controls and from the focus.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/module_state.h"
#include "store/alarm.h"
#include "support/fake_system.h"
#include "ui/about_box.h"
#include "ui/main_window.h"
#include "widgets/win32/win32_application.h"

namespace veltrane {
namespace {

using widgets::Control;

void Keys(std::initializer_list<std::pair<WORD, bool>> strokes) {
  std::vector<INPUT> keys;
  for (const auto& [code, up] : strokes) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = code;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    keys.push_back(input);
  }
  SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
}

// A key pressed and let go, with Shift or Alt held where asked.
void Press(WORD code, WORD modifier = 0) {
  if (modifier != 0) {
    Keys({{modifier, false}, {code, false}, {code, true}, {modifier, true}});
  } else {
    Keys({{code, false}, {code, true}});
  }
}

// What the window shows on the screen now, row by row: read back from it, not painted afresh.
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
  SelectObject(copy, old);
  DeleteObject(picture);
  DeleteDC(copy);
  ReleaseDC(window, screen);
  return shown;
}

class Win32KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.SetTitle("Veltrane 2.0.2");
    app.SetBeepHook([this] { ++beeps; });
    window.Show();
    app.ProcessMessages();
    ASSERT_NE(Window(window), nullptr) << "no window was made (no graphics driver?)";
    ASSERT_TRUE(::SetForegroundWindow(Window(window)));
    app.ProcessMessages();
    // The first control, the user name, is greyed on NT: the walk starts at the first command.
    SetFocus(Window(window.SpeedButton5));
    ASSERT_EQ(Focused(), &window.SpeedButton5) << FocusedName();
  }

  HWND Window(const widgets::Component& component) {
    return widgets::Win32Application::WindowOf(component);
  }

  // The control whose window has the focus, or null.
  const Control* Focused() {
    HWND focus = GetFocus();
    for (const Control* control : window.TabChain()) {
      if (focus != nullptr && Window(*control) == focus) return control;
    }
    return nullptr;
  }
  std::string FocusedName() {
    const Control* control = Focused();
    if (control != nullptr) return control->Name();
    char className[64] = "(no window)";
    if (HWND focus = GetFocus()) GetClassNameA(focus, className, sizeof(className));
    return std::string("(none: ") + className + ")";
  }

  void Send(WORD code, WORD modifier = 0) {
    Press(code, modifier);
    app.ProcessMessages();
  }

  // Tab (or Shift+Tab) until the control has the focus, at most once round the window.
  bool Reach(const Control& control, bool backwards = false) {
    for (int i = 0; i < 40 && Focused() != &control; ++i) {
      Send(VK_TAB, backwards ? VK_SHIFT : 0);
    }
    return Focused() == &control;
  }

  std::vector<std::string> Walk(bool backwards) {
    std::vector<std::string> seen;
    if (!Reach(window.SpeedButton5)) return seen;
    seen.push_back(FocusedName());
    for (int i = 0; i < 40; ++i) {
      Send(VK_TAB, backwards ? VK_SHIFT : 0);
      if (Focused() == &window.SpeedButton5) break;
      seen.push_back(FocusedName());
    }
    return seen;
  }

  testing::FakeSystem fake;
  TAlarm alarm{fake};
  ModuleState state;
  widgets::Win32Application app{"TApplication"};
  TAboutBox aboutBox{app};
  TMainWindow window{app, alarm, fake, state, aboutBox};
  int beeps = 0;
};

// Every enabled control, in the window's order (the automatic logon is greyed on NT).
const std::vector<std::string> kTabCycle = {
    "SpeedButton5", "SpeedButton7", "SpeedButton4", "SpeedButton6", "SpeedButton1",
    "SpeedButton2", "SpinEdit5",    "SpinEdit4",    "SpinEdit3",    "CheckBox1",
    "CheckBox2",    "Monday",       "Tuesday",      "Wednesday",    "Thursday",
    "Friday",       "Saturday",     "Sunday",       "Forced",       "SpeedButton3",
    "SpinEdit1",    "SpinEdit2",    "SpeedButton8", "ShutDown",     "CheckBox3"};

TEST_F(Win32KeyboardTest, TabAndShiftTabVisitEveryEnabledControlInTheWindowsOrder) {
  ASSERT_FALSE(window.AutoLogon.Enabled());
  ASSERT_FALSE(window.UsernameEdit.Enabled());
  EXPECT_EQ(Walk(false), kTabCycle);
  std::vector<std::string> back = {kTabCycle.front()};
  back.insert(back.end(), kTabCycle.rbegin(), kTabCycle.rend() - 1);
  EXPECT_EQ(Walk(true), back);
  for (const widgets::RadioButton* radio :
       {&window.ShutDown, &window.Reboot, &window.PowerOff, &window.LogOff}) {
    EXPECT_FALSE(radio->Checked()) << radio->Name() << ": chosen by passing through with Tab";
  }
}

// control, reached backwards or not, the key that changes it, and the state after.
TEST_F(Win32KeyboardTest, EachControlIsChangedByItsKeyOnceReached) {
  struct Row {
    const char* what;
    Control* control;
    bool backwards;
    WORD key;
    std::function<bool()> after;
  };
  const Row rows[] = {
      {"Space lights a day", &window.Monday, false, VK_SPACE, [&] { return window.Monday.Down(); }},
      {"Space darkens it", &window.Monday, false, VK_SPACE, [&] { return !window.Monday.Down(); }},
      {"Space lights Sunday", &window.Sunday, false, VK_SPACE,
       [&] { return window.Sunday.Down() && !window.Monday.Down(); }},
      {"Space ticks Forced", &window.Forced, false, VK_SPACE,
       [&] { return window.Forced.Checked(); }},
      {"Space switches timer mode", &window.SpeedButton3, false, VK_SPACE,
       [&] { return window.SpeedButton3.Down() && window.SpeedButton3.Caption() == "Activated"; }},
      {"Up steps the hour", &window.SpinEdit1, false, VK_UP,
       [&] { return window.SpinEdit1.Value() == 1; }},
      {"Down steps it back", &window.SpinEdit1, false, VK_DOWN,
       [&] { return window.SpinEdit1.Value() == 0; }},
      {"Down stops at the minimum", &window.SpinEdit1, false, VK_DOWN,
       [&] { return window.SpinEdit1.Value() == 0; }},
      {"Page Up steps the hour by 10", &window.SpinEdit1, false, VK_PRIOR,
       [&] { return window.SpinEdit1.Value() == 10; }},
      {"Page Up again", &window.SpinEdit1, false, VK_PRIOR,
       [&] { return window.SpinEdit1.Value() == 20; }},
      {"Page Up stops at the maximum", &window.SpinEdit1, false, VK_PRIOR,
       [&] { return window.SpinEdit1.Value() == 23; }},
      {"Page Down steps back by 10", &window.SpinEdit1, false, VK_NEXT,
       [&] { return window.SpinEdit1.Value() == 13; }},
      {"Delete leaves the number whole", &window.SpinEdit1, false, VK_DELETE,
       [&] { return window.SpinEdit1.Text() == "13" && beeps == 1; }},
      {"Home goes to the minimum", &window.SpinEdit1, false, VK_HOME,
       [&] { return window.SpinEdit1.Value() == 0; }},
      {"End goes to the maximum", &window.SpinEdit1, false, VK_END,
       [&] { return window.SpinEdit1.Value() == 23; }},
      {"Home again", &window.SpinEdit1, false, VK_HOME,
       [&] { return window.SpinEdit1.Value() == 0; }},
      {"Up steps the delay minutes", &window.SpinEdit4, true, VK_UP,
       [&] { return window.SpinEdit4.Value() == 1; }},
      {"Down selects the next action", &window.ShutDown, false, VK_DOWN,
       [&] { return window.Reboot.Checked() && !window.ShutDown.Checked(); }},
      {"Space ticks bring to front", &window.CheckBox3, false, VK_SPACE,
       [&] { return window.CheckBox3.Checked(); }},
      {"Enter presses Next", &window.SpeedButton2, false, VK_RETURN,
       [&] { return window.Label2.Caption() == "2" && !window.Monday.Down(); }},
      {"Space presses Back", &window.SpeedButton1, true, VK_SPACE,
       [&] { return window.Label2.Caption() == "1" && window.Sunday.Down(); }},
  };
  // Alt+S on the unselected action button selects it, wherever the focus is.
  ASSERT_FALSE(window.ShutDown.Checked());
  Send('S', VK_MENU);
  EXPECT_TRUE(window.ShutDown.Checked()) << "Alt+S";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (Focused() != row.control) {
      ASSERT_TRUE(Reach(*row.control, row.backwards)) << "focus on " << FocusedName();
    }
    Send(row.key);
    EXPECT_TRUE(row.after()) << "focus on " << FocusedName();
  }
  EXPECT_EQ(beeps, 1) << "Delete's beep only";
}

// The arrows in the Action group move the focus and the choice together, and the chosen
// action shows the focus frame as a fresh painting of it does.
TEST_F(Win32KeyboardTest, TheFocusFrameFollowsTheArrowsThroughTheActions) {
  ASSERT_TRUE(Reach(window.ShutDown));
  for (Control* next : std::initializer_list<Control*>{&window.Reboot, &window.PowerOff}) {
    SCOPED_TRACE(next->Name());
    Send(VK_DOWN);
    ASSERT_EQ(Focused(), next) << FocusedName();
    EXPECT_EQ(SendMessageA(Window(*next), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS, 0);
    const std::vector<std::uint32_t> shown = OnScreen(Window(*next));
    RedrawWindow(Window(*next), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_TRUE(shown == OnScreen(Window(*next))) << "the screen differs from a fresh painting";
  }
}

// Enter or Esc on the Info dialog closes it; a key queued behind the one that opens it reaches
// the dialog's own loop. A bounded rescue closes a dialog that would not go.
// F1, wherever the focus is, runs Help as its button does; with Shift it is not Help.
TEST_F(Win32KeyboardTest, F1ShowsTheHelpFromAnyControl) {
  std::vector<std::string> shown;
  app.SetHelpViewer([&shown](const std::string& path) {
    shown.push_back(path);
    return std::string();
  });
  // The guide beside the executable, in a folder of the test's own.
  char temporary[MAX_PATH + 1] = {};
  ASSERT_GT(GetTempPathA(MAX_PATH + 1, temporary), 0u);
  char folder[MAX_PATH + 1] = {};
  ASSERT_NE(GetTempFileNameA(temporary, "vrn", 0, folder), 0u);
  DeleteFileA(folder);
  ASSERT_TRUE(CreateDirectoryA(folder, nullptr));
  // The fake system splits its path at slashes, which Windows takes as well.
  const std::string guide = std::string(folder) + "/VELTRANE.HLP";
  CloseHandle(CreateFileA(guide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  fake.executablePath = std::string(folder) + "/veltrane.exe";

  ASSERT_TRUE(Reach(window.SpinEdit1));
  Send(VK_F1);
  Send(VK_F1, VK_SHIFT);
  ASSERT_TRUE(Reach(window.Monday));
  Send(VK_F1);
  DeleteFileA(guide.c_str());
  RemoveDirectoryA(folder);
  EXPECT_EQ(shown, (std::vector<std::string>{guide, guide}));
}

TEST_F(Win32KeyboardTest, TheInfoDialogClosesWithEnterAndWithEsc) {
  int closeQueries = 0;
  aboutBox.OnCloseQuery = [&](bool&) { ++closeQueries; };
  for (WORD closer : {WORD{VK_ESCAPE}, WORD{VK_RETURN}}) {
    SCOPED_TRACE(closer == VK_ESCAPE ? "Esc" : "Enter");
    ASSERT_TRUE(Reach(window.SpeedButton4));
    static TAboutBox* rescueBox = nullptr;
    static bool rescued = false;
    rescueBox = &aboutBox;
    rescued = false;
    const UINT_PTR rescue = SetTimer(nullptr, 0, 3000, [](HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(nullptr, id);
      rescued = true;
      rescueBox->Close();
    });
    const int before = closeQueries;
    Keys({{VK_RETURN, false}, {VK_RETURN, true}, {closer, false}, {closer, true}});
    for (int i = 0; i < 50 && closeQueries == before; ++i) {
      app.ProcessMessages();
      Sleep(20);
    }
    KillTimer(nullptr, rescue);
    EXPECT_TRUE(aboutBox.Activated()) << "the dialog was shown";
    EXPECT_FALSE(rescued) << "the key left the dialog open";
    EXPECT_EQ(closeQueries, before + 1);
    EXPECT_FALSE(aboutBox.Visible());
  }
}

}  // namespace
}  // namespace veltrane
