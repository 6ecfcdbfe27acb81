#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "widgets/widgets.h"
#include "widgets/win32/win32_application.h"

namespace veltrane::widgets {
namespace {

// The guide of a portable copy in a folder whose name is outside the ANSI code page: its path
// arrives as UTF-8 and must be found there, not reported missing.
TEST(Win32HelpFileTest, AGuideInAFolderNamedOutsideTheAnsiCodePageIsFoundAndShown) {
  wchar_t temporary[MAX_PATH + 1] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH + 1, temporary), 0u);
  const std::wstring folder = std::wstring(temporary) + L"Programy \u0141ukasza \u5c71\u7530\\";
  const std::wstring guide = folder + L"VELTRANE.HLP";
  CreateDirectoryW(folder.c_str(), nullptr);
  const HANDLE file =
      CreateFileW(guide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  char utf8[4 * MAX_PATH] = {};
  ASSERT_GT(WideCharToMultiByte(CP_UTF8, 0, guide.c_str(), -1, utf8, sizeof utf8, nullptr, nullptr),
            0);

  Win32Application app{"TApplication"};
  Form form{app, "MainWindow"};
  std::string shown;
  app.SetHelpViewer([&shown](const std::string& path) {
    shown = path;
    return std::string();
  });
  // A "Cannot find the help file" box would wait for a click: answer it, and count it.
  std::atomic<bool> done{false};
  std::atomic<int> boxes{0};
  std::thread dismisser([&] {
    while (!done) {
      if (const HWND box = FindWindowA("#32770", nullptr)) {
        ++boxes;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
      }
      Sleep(20);
    }
  });
  app.ShowHelp(form, utf8);
  done = true;
  dismisser.join();

  DeleteFileW(guide.c_str());
  RemoveDirectoryW(folder.c_str());
  EXPECT_EQ(shown, utf8);
  EXPECT_EQ(boxes.load(), 0);
}

}  // namespace
}  // namespace veltrane::widgets
