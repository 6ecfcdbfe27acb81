#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/module_state.h"
#include "store/alarm.h"
#include "support/fake_system.h"
#include "ui/about_box.h"
#include "ui/main_window.h"
#include "widgets/win32/win32_application.h"

namespace veltrane {
namespace {

// The check mark and the gap before the caption, as the BUTTON class draws them at 96 dpi.
constexpr int kCheckMarkWidth = 17;

SIZE TextExtent(HWND window, HFONT font, const std::string& text) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return size;
}

// The face that the font mapper picked, for the failure message.
std::string FaceOf(HWND window, HFONT font) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, font);
  char face[LF_FACESIZE] = {};
  GetTextFaceA(dc, sizeof(face), face);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return face;
}

// The caption as drawn: without the accelerator's marker.
std::string Shown(const std::string& caption) {
  std::string shown;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    shown += caption[i];
  }
  return shown;
}

// The up-down control whose buddy the edit is.
HWND ArrowsOf(HWND edit) {
  for (HWND sibling = GetWindow(GetParent(edit), GW_CHILD); sibling != nullptr;
       sibling = GetWindow(sibling, GW_HWNDNEXT)) {
    char className[32] = {};
    GetClassNameA(sibling, className, sizeof(className));
    if (std::string(className) != UPDOWN_CLASSA) continue;
    if (reinterpret_cast<HWND>(SendMessageA(sibling, UDM_GETBUDDY, 0, 0)) == edit) return sibling;
  }
  return nullptr;
}

int ClientWidth(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return client.right - client.left;
}

// The main window as veltrane.exe shows it, in the fonts that the font mapper really picks for
// the layout's faces: every caption and every spin edit's widest value fits its control.
class Win32LayoutFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.SetTitle("Veltrane 2.0.2");
    window.Show();
    app.ProcessMessages();
  }

  HWND Window(const widgets::Component& component) {
    return widgets::Win32Application::WindowOf(component);
  }
  HFONT FontOf(const widgets::Control& control) { return app.Gdi().FontHandle(control.GetFont()); }

  testing::FakeSystem fake;
  TAlarm alarm{fake};
  ModuleState state;
  widgets::Win32Application app{"TApplication"};
  TAboutBox aboutBox{app};
  TMainWindow window{app, alarm, fake, state, aboutBox};
};

TEST_F(Win32LayoutFitTest, EveryCheckBoxAndRadioCaptionFitsBesideItsMark) {
  const std::vector<widgets::Control*> toggles = {
      &window.ShutDown,  &window.Reboot,    &window.PowerOff,  &window.LogOff,   &window.Forced,
      &window.CheckBox3, &window.AutoLogon, &window.CheckBox1, &window.CheckBox2};
  for (widgets::Control* toggle : toggles) {
    const HWND handle = Window(*toggle);
    char caption[64] = {};
    GetWindowTextA(handle, caption, sizeof(caption));
    const SIZE extent = TextExtent(handle, FontOf(*toggle), Shown(caption));
    EXPECT_LE(kCheckMarkWidth + extent.cx, ClientWidth(handle))
        << toggle->Name() << " \"" << caption << "\" in " << FaceOf(handle, FontOf(*toggle));
  }
}

TEST_F(Win32LayoutFitTest, EveryLabelCaptionFitsItsPlace) {
  const std::vector<widgets::Label*> labels = {
      &window.Label4,  &window.Label5,        &window.Label7,        &window.Label6,
      &window.Label8,  &window.Label9,        &window.Label10,       &window.Label12,
      &window.Label13, &window.UsernameLabel, &window.PasswordLabel, &window.Label11,
      &window.Label3,  &window.Label14};
  for (widgets::Label* label : labels) {
    const HWND handle = Window(*label);
    const SIZE extent = TextExtent(handle, FontOf(*label), Shown(label->Caption()));
    EXPECT_LE(extent.cx, ClientWidth(handle)) << label->Name() << " \"" << label->Caption() << "\"";
  }
}

TEST_F(Win32LayoutFitTest, EverySpinEditShowsItsWidestValueBesideItsArrows) {
  const std::vector<widgets::SpinEdit*> spins = {&window.SpinEdit1, &window.SpinEdit2,
                                                 &window.SpinEdit3, &window.SpinEdit4,
                                                 &window.SpinEdit5};
  for (widgets::SpinEdit* spin : spins) {
    spin->SetValue(spin->MaxValue());
    app.ProcessMessages();
    const HWND edit = Window(*spin);
    RECT text{};
    SendMessageA(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
    const SIZE extent = TextExtent(edit, FontOf(*spin), spin->Text());
    EXPECT_LE(extent.cx, text.right - text.left)
        << spin->Name() << " \"" << spin->Text() << "\" in " << FaceOf(edit, FontOf(*spin));
    // The arrows do not cover the text.
    RECT arrowsRect{};
    GetWindowRect(ArrowsOf(edit), &arrowsRect);
    POINT textRight{text.right, 0};
    ClientToScreen(edit, &textRight);
    EXPECT_LE(textRight.x, arrowsRect.left) << spin->Name();
  }
}

}  // namespace
}  // namespace veltrane
