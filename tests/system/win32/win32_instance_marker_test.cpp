#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

// The test and the taking are one step: of starts that take the marker at the same moment
// exactly one gets it, and it is free again once its holder is gone.
TEST(Win32InstanceMarker, ExactlyOneStartTakesTheMarker) {
  constexpr int kStarts = 8;
  struct Start {
    HANDLE go;
    bool taken = false;
    Win32System system;
  };
  const HANDLE go = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(go, nullptr);
  std::vector<std::unique_ptr<Start>> starts;
  std::vector<HANDLE> threads;
  for (int i = 0; i < kStarts; ++i) {
    starts.push_back(std::make_unique<Start>());
    starts.back()->go = go;
    threads.push_back(::CreateThread(
        nullptr, 0,
        [](void* data) -> DWORD {
          auto& start = *static_cast<Start*>(data);
          ::WaitForSingleObject(start.go, INFINITE);
          start.taken =
              start.system.TakeInstanceMarker(kApplicationClassName, kApplicationTitle).state ==
              InstanceMarkerState::Taken;
          return 0;
        },
        starts.back().get(), 0, nullptr));
    ASSERT_NE(threads.back(), nullptr);
  }
  ::SetEvent(go);
  ::WaitForMultipleObjects(kStarts, threads.data(), TRUE, INFINITE);
  for (const HANDLE thread : threads) ::CloseHandle(thread);
  ::CloseHandle(go);

  int taken = 0;
  for (const auto& start : starts) taken += start->taken ? 1 : 0;
  EXPECT_EQ(taken, 1);
  // Another title is another program's marker.
  EXPECT_EQ(Win32System().TakeInstanceMarker(kApplicationClassName, "Veltrane 2.0.1").state,
            InstanceMarkerState::Taken);

  starts.clear();
  Win32System again;
  EXPECT_EQ(again.TakeInstanceMarker(kApplicationClassName, kApplicationTitle).state,
            InstanceMarkerState::Taken);
  EXPECT_EQ(Win32System().TakeInstanceMarker(kApplicationClassName, kApplicationTitle).state,
            InstanceMarkerState::HeldByAnother);
}

}  // namespace
}  // namespace veltrane
