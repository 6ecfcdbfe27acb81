#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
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

// The dots per inch of the desktop. The program is not DPI-aware: Windows hands it 96 and
// scales the whole window, while Wine hands it the real value, so that there the system's own
// parts (the check mark, the arrows) grow and the layout's pixel fonts do not.
int SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// The check mark and the gap before the caption, as the BUTTON class draws them.
int CheckMarkWidth() {
  return MulDiv(17, SystemDpi(), 96);
}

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

bool IsTrueType(HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return (metrics.tmPitchAndFamily & TMPF_TRUETYPE) != 0;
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

// For each row of the control's picture, the rightmost column (left of the right edge) where it
// differs from its background at that edge; -1 for a row with none. The control paints itself
// into a bitmap of its own, so that nothing on the screen is needed.
std::vector<int> RightmostInkOfRows(HWND control, int fromColumn) {
  RECT client{};
  GetClientRect(control, &client);
  const int width = client.right;
  const int height = client.bottom;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP picture = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, picture);
  SendMessageA(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  GdiFlush();
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  std::vector<int> rightmost(height, -1);
  for (int y = 0; y < height; ++y) {
    const std::uint32_t background = pixels[y * width + width - 1];
    for (int x = fromColumn; x < width - 1; ++x) {
      if (pixels[y * width + x] != background) rightmost[y] = x;
    }
  }
  SelectObject(dc, old);
  DeleteObject(picture);
  DeleteDC(dc);
  return rightmost;
}

// The control's picture as it paints itself into a bitmap of its own, top-down rows.
std::vector<std::uint32_t> PictureOf(HWND control, int& width, int& height) {
  RECT client{};
  GetClientRect(control, &client);
  width = client.right;
  height = client.bottom;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP picture = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, picture);
  SendMessageA(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  GdiFlush();
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  std::vector<std::uint32_t> copy(pixels, pixels + static_cast<std::size_t>(width) * height);
  SelectObject(dc, old);
  DeleteObject(picture);
  DeleteDC(dc);
  return copy;
}

// The smallest rectangle, in the container's coordinates, that holds every pixel of the
// label's text: the pixels that differ from its background (the colour it fills at its top
// left corner, which no caption here reaches). Empty when nothing is drawn.
RECT InkOf(HWND label) {
  int width = 0;
  int height = 0;
  const std::vector<std::uint32_t> pixels = PictureOf(label, width, height);
  RECT ink{width, height, 0, 0};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (pixels[static_cast<std::size_t>(y) * width + x] == pixels[0]) continue;
      ink.left = std::min<LONG>(ink.left, x);
      ink.top = std::min<LONG>(ink.top, y);
      ink.right = std::max<LONG>(ink.right, x + 1);
      ink.bottom = std::max<LONG>(ink.bottom, y + 1);
    }
  }
  if (ink.left >= ink.right) return RECT{};
  MapWindowPoints(label, GetParent(label), reinterpret_cast<POINT*>(&ink), 2);
  return ink;
}

RECT PlaceInParent(HWND control) {
  RECT frame{};
  GetWindowRect(control, &frame);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&frame), 2);
  return frame;
}

// Whether the first window lies above the second among their siblings.
bool Above(HWND upper, HWND lower) {
  for (HWND w = GetWindow(upper, GW_HWNDNEXT); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == lower) return true;
  }
  return false;
}

// The faces the layout is checked in: as the layout names them (MS Sans Serif, a bitmap face on
// Windows and in a Wine prefix with Wine's own fonts), and a TrueType stand-in of the same
// size (Arial; Liberation Sans under Wine), which is what a Wine prefix without Wine's own
// fonts picks for MS Sans Serif and draws wider.
enum class Faces { AsTheLayoutNamesThem, TrueTypeStandIn };

std::string NameOf(const ::testing::TestParamInfo<Faces>& info) {
  return info.param == Faces::AsTheLayoutNamesThem ? "AsTheLayoutNamesThem" : "TrueTypeStandIn";
}

// The main window as veltrane.exe shows it, in the fonts that the font mapper really picks for
// the faces: every caption and every spin edit's widest value fits its control.
class Win32LayoutFitTest : public ::testing::TestWithParam<Faces> {
 protected:
  void SetUp() override {
    app.SetTitle("Veltrane 2.0.2");
    if (GetParam() == Faces::TrueTypeStandIn) {
      for (widgets::Control* control : Toggles()) InStandIn(*control);
      for (widgets::Control* control : Labels()) InStandIn(*control);
      for (widgets::Control* control : Spins()) InStandIn(*control);
    }
    window.Show();
    app.ProcessMessages();
    // Without a graphics driver no window is made, and every check below would pass.
    ASSERT_NE(Window(window), nullptr) << "no window was made (no graphics driver?)";
  }

  static void InStandIn(widgets::Control& control) {
    widgets::Font font = control.GetFont();
    font.face = "Arial";
    control.SetFont(font);
  }

  std::vector<widgets::Control*> Toggles() {
    return {&window.ShutDown,  &window.Reboot,    &window.PowerOff,
            &window.LogOff,    &window.Forced,    &window.CheckBox3,
            &window.AutoLogon, &window.CheckBox1, &window.CheckBox2};
  }
  std::vector<widgets::Label*> Labels() {
    return {&window.Label4,  &window.Label5,        &window.Label7,        &window.Label6,
            &window.Label8,  &window.Label9,        &window.Label10,       &window.Label12,
            &window.Label13, &window.UsernameLabel, &window.PasswordLabel, &window.Label11,
            &window.Label3,  &window.Label14};
  }
  std::vector<widgets::SpinEdit*> Spins() {
    return {&window.SpinEdit1, &window.SpinEdit2, &window.SpinEdit3, &window.SpinEdit4,
            &window.SpinEdit5};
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

INSTANTIATE_TEST_SUITE_P(Faces, Win32LayoutFitTest,
                         ::testing::Values(Faces::AsTheLayoutNamesThem, Faces::TrueTypeStandIn),
                         NameOf);

TEST_P(Win32LayoutFitTest, TheWindowAndItsControlsHaveTheLayoutsSizesAtTheScreensResolution) {
  const int dpi = SystemDpi();
  RECT client{};
  GetClientRect(Window(window), &client);
  EXPECT_EQ(client.right, MulDiv(window.ClientWidth(), dpi, 96));
  EXPECT_EQ(client.bottom, MulDiv(window.ClientHeight(), dpi, 96));
  // A control's edges are scaled, not its size, so that neighbours stay neighbours.
  for (widgets::Control* toggle : Toggles()) {
    const widgets::Place& place = toggle->GetPlace();
    RECT frame{};
    GetWindowRect(Window(*toggle), &frame);
    MapWindowPoints(nullptr, GetParent(Window(*toggle)), reinterpret_cast<POINT*>(&frame), 2);
    EXPECT_EQ(frame.left, MulDiv(place.left, dpi, 96)) << toggle->Name();
    EXPECT_EQ(frame.right, MulDiv(place.left + place.width, dpi, 96)) << toggle->Name();
    EXPECT_EQ(frame.bottom, MulDiv(place.top + place.height, dpi, 96)) << toggle->Name();
  }
}

// The forms and every container in them, at any depth.
std::vector<const widgets::Container*> ContainersOf(
    std::initializer_list<const widgets::Container*> forms) {
  std::vector<const widgets::Container*> found(forms);
  for (std::size_t i = 0; i < found.size(); ++i) {
    for (const widgets::Control* child : found[i]->Children()) {
      if (const auto* inner = dynamic_cast<const widgets::Container*>(child))
        found.push_back(inner);
    }
  }
  return found;
}

bool PaintsOnly(const widgets::Control& control) {
  const widgets::ComponentKind kind = control.Kind();
  return kind == widgets::ComponentKind::Label || kind == widgets::ComponentKind::Bevel ||
         kind == widgets::ComponentKind::Image;
}

// Every text of the window and of the Info dialog is as much larger as its place, to a pixel:
// a bitmap face that lacks the size gives way to a TrueType one.
TEST_P(Win32LayoutFitTest, EveryFontHasTheLayoutsSizeAtTheScreensResolution) {
  const int dpi = SystemDpi();
  int controls = 0;
  for (const widgets::Container* container : ContainersOf({&window, &aboutBox})) {
    for (const widgets::Control* control : container->Children()) {
      ++controls;
      HDC dc = GetDC(nullptr);
      HGDIOBJ old = SelectObject(dc, FontOf(*control));
      TEXTMETRICA metrics{};
      GetTextMetricsA(dc, &metrics);
      char face[LF_FACESIZE] = {};
      GetTextFaceA(dc, sizeof(face), face);
      SelectObject(dc, old);
      ReleaseDC(nullptr, dc);
      EXPECT_NEAR(metrics.tmHeight - metrics.tmInternalLeading,
                  MulDiv(control->GetFont().PixelHeight(), dpi, 96), 1)
          << control->Name() << " in " << face;
      // The weight the mapper gave, not the one asked for. A bitmap face has no bold design:
      // the mapper overstrikes it by a pixel (its overhang), which looks bold at the face's
      // 96-dpi sizes only; above them a bold text needs a face with a bold of its own.
      const bool bold = control->GetFont().bold;
      EXPECT_EQ(metrics.tmWeight >= FW_BOLD, bold)
          << control->Name() << " in " << face << ", weight " << metrics.tmWeight;
      if (bold && dpi > 96) {
        EXPECT_EQ(metrics.tmOverhang, 0)
            << control->Name() << " in " << face << " is bold by overstriking only";
      }
      // The weight the mapper gave, not the one asked for: a face without a bold form at the
      // size is drawn regular.
      EXPECT_EQ(metrics.tmWeight >= FW_BOLD, control->GetFont().bold)
          << control->Name() << " in " << face << ", weight " << metrics.tmWeight;
    }
  }
  EXPECT_GT(controls, 40);
}

// Where a label, bevel or picture overlaps another control of its container, the control is
// the one seen and clicked there (the Username label's last line lies over the edit's top).
TEST_P(Win32LayoutFitTest, WhatOnlyPaintsLiesBeneathTheControlsItOverlaps) {
  const int dpi = SystemDpi();
  int overlaps = 0;
  for (const widgets::Container* container : ContainersOf({&window})) {
    for (const widgets::Control* beneath : container->Children()) {
      if (!PaintsOnly(*beneath)) continue;
      for (const widgets::Control* above : container->Children()) {
        if (PaintsOnly(*above) || !above->Visible()) continue;
        const widgets::Place& a = beneath->GetPlace();
        const widgets::Place& b = above->GetPlace();
        const int left = std::max(a.left, b.left);
        const int right = std::min(a.left + a.width, b.left + b.width);
        const int top = std::max(a.top, b.top);
        const int bottom = std::min(a.top + a.height, b.top + b.height);
        if (left >= right || top >= bottom) continue;
        ++overlaps;
        const POINT inBoth{MulDiv(left, dpi, 96), MulDiv(top, dpi, 96)};
        EXPECT_EQ(ChildWindowFromPointEx(Window(*container), inBoth, CWP_SKIPINVISIBLE),
                  Window(*above))
            << above->Name() << " under " << beneath->Name();
      }
    }
  }
  EXPECT_GT(overlaps, 0);
}

TEST_P(Win32LayoutFitTest, EveryCheckBoxAndRadioCaptionFitsBesideItsMark) {
  for (widgets::Control* toggle : Toggles()) {
    const HWND handle = Window(*toggle);
    char caption[64] = {};
    GetWindowTextA(handle, caption, sizeof(caption));
    const SIZE extent = TextExtent(handle, FontOf(*toggle), Shown(caption));
    EXPECT_LE(CheckMarkWidth() + extent.cx, ClientWidth(handle))
        << toggle->Name() << " \"" << caption << "\" in " << FaceOf(handle, FontOf(*toggle));
  }
}

TEST_P(Win32LayoutFitTest, EveryLabelCaptionFitsItsPlace) {
  for (widgets::Label* label : Labels()) {
    const HWND handle = Window(*label);
    const SIZE extent = TextExtent(handle, FontOf(*label), Shown(label->Caption()));
    EXPECT_LE(extent.cx, ClientWidth(handle)) << label->Name() << " \"" << label->Caption() << "\"";
  }
}

// A label wraps its caption at spaces where the caption is wider than the label: every line
// it then needs must fit its height, or the words after the break are never seen (the
// heading's "#" at 144 dpi).
TEST_P(Win32LayoutFitTest, EveryLabelsCaptionFitsOnTheLinesItHas) {
  aboutBox.Show();
  app.ProcessMessages();
  int labels = 0;
  for (const widgets::Container* container : ContainersOf({&window, &aboutBox})) {
    for (const widgets::Control* control : container->Children()) {
      const auto* label = dynamic_cast<const widgets::Label*>(control);
      if (label == nullptr || label->Caption().empty()) continue;
      ++labels;
      const HWND handle = Window(*label);
      ASSERT_NE(handle, nullptr) << label->Name();
      // The font the label draws with, which may be narrower than the layout's.
      const auto drawn = reinterpret_cast<HFONT>(SendMessageA(handle, WM_GETFONT, 0, 0));
      ASSERT_NE(drawn, nullptr) << label->Name();
      HDC dc = GetDC(handle);
      HGDIOBJ old = SelectObject(dc, drawn);
      RECT needed{0, 0, ClientWidth(handle), 0};
      DrawTextA(dc, label->Caption().c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK);
      SelectObject(dc, old);
      ReleaseDC(handle, dc);
      RECT client{};
      GetClientRect(handle, &client);
      EXPECT_LE(needed.bottom, client.bottom)
          << label->Name() << " \"" << label->Caption() << "\" in " << FaceOf(handle, drawn)
          << " needs " << needed.bottom << " rows, is " << client.bottom << "; one line is "
          << TextExtent(handle, drawn, label->Caption()).cx << " wide, the label " << client.right;
    }
  }
  EXPECT_GT(labels, 10);
}

// A label fills its whole place before it draws its caption, so where two labels overlap, the
// upper one must not cover any of the lower one's text.
TEST_P(Win32LayoutFitTest, NoLabelCoversTheTextOfAnother) {
  aboutBox.Show();
  app.ProcessMessages();
  for (const widgets::Container* container : ContainersOf({&window, &aboutBox})) {
    for (const widgets::Control* upper : container->Children()) {
      if (upper->Kind() != widgets::ComponentKind::Label) continue;
      for (const widgets::Control* lower : container->Children()) {
        if (lower == upper || lower->Kind() != widgets::ComponentKind::Label) continue;
        if (!Above(Window(*upper), Window(*lower))) continue;
        const RECT cover = PlaceInParent(Window(*upper));
        const RECT ink = InkOf(Window(*lower));
        RECT covered{};
        EXPECT_FALSE(IntersectRect(&covered, &cover, &ink))
            << upper->Name() << " covers rows " << covered.top << " to " << covered.bottom
            << ", columns " << covered.left << " to " << covered.right << " of " << lower->Name()
            << "'s text";
      }
    }
  }
}

TEST_P(Win32LayoutFitTest, EverySpinEditShowsItsWidestValueBesideItsArrows) {
  for (widgets::SpinEdit* spin : Spins()) {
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

// During a countdown the check boxes and radio buttons are greyed. The greyed caption is drawn
// through a picture of the caption's measured size: no column of the caption may be lost to it.
// Checked in the faces as the layout names them only: Wine's greyed drawing of a TrueType face
// cuts the pixels of a last letter that reach past its advance (the "f" of PowerOff).
class Win32GreyedCaptionTest : public Win32LayoutFitTest {};

INSTANTIATE_TEST_SUITE_P(Faces, Win32GreyedCaptionTest,
                         ::testing::Values(Faces::AsTheLayoutNamesThem), NameOf);

TEST_P(Win32GreyedCaptionTest, AGreyedCaptionKeepsEveryColumnOfItsLetters) {
  int checked = 0;
  for (widgets::Control* toggle : Toggles()) {
    const HWND handle = Window(*toggle);
    // Above 96 dpi the bold captions are drawn in Arial, for the reason above.
    if (IsTrueType(FontOf(*toggle))) continue;
    ++checked;
    toggle->SetEnabled(true);
    app.ProcessMessages();
    const std::vector<int> shown = RightmostInkOfRows(handle, CheckMarkWidth());
    toggle->SetEnabled(false);
    app.ProcessMessages();
    ASSERT_FALSE(IsWindowEnabled(handle)) << toggle->Name();
    const std::vector<int> greyed = RightmostInkOfRows(handle, CheckMarkWidth());
    ASSERT_EQ(shown.size(), greyed.size());
    int rowsWithInk = 0;
    // The greyed caption is drawn where the caption is, with a light copy one pixel to the
    // right and below: no row of it ends left of where the caption's row ends.
    for (std::size_t row = 0; row < shown.size(); ++row) {
      if (shown[row] >= 0) ++rowsWithInk;
      EXPECT_GE(greyed[row], shown[row])
          << toggle->Name() << ", row " << row << ", in " << FaceOf(handle, FontOf(*toggle));
    }
    EXPECT_GT(rowsWithInk, 4) << toggle->Name() << ": no caption drawn";
  }
  if (checked == 0) GTEST_SKIP() << "every caption is drawn in a TrueType face";
}

// The run at a given desktop resolution (VELTRANE_TEST_DPI, set by the script that runs the
// suites) is really at that resolution.
TEST(Win32LayoutDpiTest, TheDesktopHasTheResolutionTheRunAskedFor) {
  const char* asked = std::getenv("VELTRANE_TEST_DPI");
  if (asked == nullptr) GTEST_SKIP() << "VELTRANE_TEST_DPI is not set";
  // The application declares the process DPI-aware; Windows hands an unaware one 96.
  widgets::Win32Application app{"TApplication"};
  EXPECT_EQ(SystemDpi(), std::atoi(asked));
  EXPECT_EQ(app.Gdi().Dpi(), std::atoi(asked));
}

}  // namespace
}  // namespace veltrane
