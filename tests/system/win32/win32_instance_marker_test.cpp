#include <gtest/gtest.h>

#include <string>

#include "app/startup.h"
#include "system/win32/win32_system.h"
#include "system/win32/windows_api.h"

namespace veltrane {
namespace {

// The marker of another instance: the hidden application window that the window toolkit's
// application object creates, stood in for here by a plain window of that class and title.
class MarkerWindow {
 public:
  MarkerWindow() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ::DefWindowProcA;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kApplicationClassName;
    ::RegisterClassA(&windowClass);
    window_ = ::CreateWindowExA(0, kApplicationClassName, kApplicationTitle, WS_POPUP, 0, 0, 0, 0,
                                nullptr, nullptr, windowClass.hInstance, nullptr);
  }
  ~MarkerWindow() {
    if (window_ != nullptr) ::DestroyWindow(window_);
  }
  MarkerWindow(const MarkerWindow&) = delete;
  MarkerWindow& operator=(const MarkerWindow&) = delete;
  HWND get() const { return window_; }

 private:
  HWND window_;
};

TEST(Win32InstanceMarker, HiddenApplicationWindowIsFoundUntilItIsGone) {
  Win32System system;
  EXPECT_FALSE(system.FindWindowA(kApplicationClassName, kApplicationTitle));
  {
    MarkerWindow marker;
    ASSERT_NE(marker.get(), nullptr);
    EXPECT_FALSE(::IsWindowVisible(marker.get()));
    EXPECT_TRUE(system.FindWindowA(kApplicationClassName, kApplicationTitle));
    EXPECT_FALSE(system.FindWindowA(kApplicationClassName, "Veltrane 2.0.1"));
    EXPECT_FALSE(system.FindWindowA("TForm", kApplicationTitle));
  }
  EXPECT_FALSE(system.FindWindowA(kApplicationClassName, kApplicationTitle));
}

}  // namespace
}  // namespace veltrane
